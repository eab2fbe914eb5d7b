#include <gtest/gtest.h>

#include "common/AllocationCounter.h"
#include "processor/Morvanta.h"
#include "tests/processor/LayerParameterIds.h"

#include <memory>

// A host slot shows one text for every value of its parameter (the current one,
// an automation point, a value typed into the host's field), and reads back
// what it shows.
namespace
{
    using MORVANTA::Morvanta;

    struct SlotCase
    {
        int index;
        float value;           // normalised
        const char* text;      // what the slot shows for it
    };

    const SlotCase cases[] = {
        { layerId (0, 12), 0.5f, "200 ms" },                 // time, ms and s
        { layerId (2, 12), 1.0f, "2.00 s" },
        { layerId (1, 103), 0.0f, "1 ms" },                  // envelope time
        { layerId (1, 104), 0.5f, "4.0 s" },
        { layerId (0, 178), 0.0f, "-320.0 dB" },             // level
        { layerId (0, 185), 0.75f, "+12.0 dB" },             // gain, signed
        { layerId (0, 182), 0.5f, "-24 dB" },
        { layerId (0, 187), 0.5f, "1000 Hz" },               // frequency
        { layerId (0, 24), 0.5f, "0.50 Hz" },
        { layerId (0, 22), 0.25f, "75/25 % (Dry/Wet)" },     // balance
        { layerId (0, 18), 1.0f / 8.0f, "Chorus" },          // enum
        { layerId (0, 11), 1.0f, "on" },                     // on/off
        { 225, 0.5f, "49.5 %" },                             // the reverb's own figures
        { 219, 0.5f, "89.8 ms (30.6 m)" },
        { 230, 0.5f, "500 ms" },
    };

    class HostSlotText : public ::testing::Test
    {
    protected:
        HostSlotText()
        {
            for (int i = 0; i < (int) std::size (cases); ++i)
                plugin->assignHostParameter (i, cases[i].index, true);
        }

        juce::AudioProcessorParameter& slot (int i) { return *plugin->getParameters()[i]; }
        Parameter& parameter (int i) { return *plugin->getParameterManager().getParameter (cases[i].index); }

        std::unique_ptr<Morvanta> plugin { dynamic_cast<Morvanta*> (createPluginFilter()) };
    };
}

TEST_F (HostSlotText, TheCurrentValueAndAnyOtherValueReadAlike)
{
    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (juce::String (c.index) + " at " + juce::String (c.value));

        parameter (i).setNormalisedValue (c.value);
        EXPECT_EQ (slot (i).getCurrentValueAsText(), c.text);

        parameter (i).setNormalisedValue (c.value > 0.5f ? 0.1f : 0.9f);
        EXPECT_EQ (slot (i).getText (c.value, 100), c.text);

        // A sweep: the text of a value is the same whether the parameter holds it or not.
        for (float v = 0.0f; v <= 1.0f; v += 0.0625f)
        {
            const auto asAutomationPoint = slot (i).getText (v, 100);
            parameter (i).setNormalisedValue (v);
            EXPECT_EQ (slot (i).getCurrentValueAsText(), asAutomationPoint) << v;
            parameter (i).setNormalisedValue (v > 0.5f ? 0.0f : 1.0f);
        }
    }
}

TEST_F (HostSlotText, TheTextOfAnotherValueCostsNoMoreThanTheCurrentOne)
{
    // Only the text is built: no copy of the parameter is made per call.
    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        SCOPED_TRACE (cases[i].index);
        parameter (i).setNormalisedValue (cases[i].value);
        juce::String current, other;
        std::size_t currentAllocations = 0, otherAllocations = 0;

        {
            plixtest::ScopedAllocationCounter counter;
            current = slot (i).getCurrentValueAsText();
            currentAllocations = counter.count();
        }

        parameter (i).setNormalisedValue (cases[i].value > 0.5f ? 0.0f : 1.0f);

        {
            plixtest::ScopedAllocationCounter counter;
            other = slot (i).getText (cases[i].value, 100);
            otherAllocations = counter.count();
        }

        EXPECT_EQ (other, current);
        EXPECT_LE (otherAllocations, currentAllocations);
    }
}

TEST_F (HostSlotText, TheReverbFiguresOfOtherValuesMatchTheEngine)
{
    // The reverb shows what the engine keeps for the value it holds; other values
    // are worked out without the engine and must read the same.
    for (int id = 216; id <= 225; ++id)
    {
        SCOPED_TRACE (id);
        plugin->assignHostParameter (120, id, true);
        auto& reverbParameter = *plugin->getParameterManager().getParameter (id);

        for (float v = 0.0f; v <= 1.0f; v += 0.125f)
        {
            reverbParameter.setNormalisedValue (v > 0.5f ? 0.0f : 1.0f);
            const auto asAutomationPoint = slot (120).getText (v, 100);
            reverbParameter.setNormalisedValue (v);
            EXPECT_EQ (slot (120).getCurrentValueAsText(), asAutomationPoint) << v;
        }
    }
}

TEST_F (HostSlotText, TypedTextGivesTheValueShowingIt)
{
    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        SCOPED_TRACE (cases[i].index);
        parameter (i).setNormalisedValue (0.3f);

        // What follows " (" is a label or a second figure derived from the first
        // (the pre-delay in metres), which may round the other way.
        const auto figure = [] (const juce::String& text) { return text.upToFirstOccurrenceOf (" (", false, false); };

        for (float v = 0.0f; v <= 1.0f; v += 0.0625f)
        {
            const auto text = slot (i).getText (v, 100);
            EXPECT_EQ (figure (slot (i).getText (slot (i).getValueForText (text), 100)), figure (text)) << v;
        }
    }

    // Typed as a person would: without the unit, in another unit, out of range.
    struct Typed { int caseIndex; const char* typed; const char* shown; };
    const Typed typed[] = {
        { 0, "200", "200 ms" }, { 0, "0.2 s", "200 ms" }, { 0, "5 s", "2.00 s" },
        { 5, "12", "+12.0 dB" }, { 5, "-6", "-6.0 dB" },
        { 7, "1000 Hz", "1000 Hz" },
        { 9, "75", "75/25 % (Dry/Wet)" },
        { 10, "Flanger", "Flanger" },
        { 11, "off", "off" },
        { 6, "12", "-12 dB" }, { 6, "-12 dB", "-12 dB" },
        { 14, "1.0 s", "1.0 s" },
    };

    for (const auto& t : typed)
    {
        SCOPED_TRACE (t.typed);
        EXPECT_EQ (slot (t.caseIndex).getText (slot (t.caseIndex).getValueForText (t.typed), 100), t.shown);
    }

    // A bare number is read in the unit that the current value shows.
    parameter (1).setNormalisedValue (1.0f);   // "2.00 s"
    EXPECT_EQ (slot (1).getText (slot (1).getValueForText ("1.5"), 100), "1.50 s");
}

TEST_F (HostSlotText, AnEmptySlotShowsAndReadsItsPlainNumber)
{
    plugin->clearHostParameter (100);
    auto& empty = slot (100);
    EXPECT_EQ (empty.getText (0.25f, 100), "0.25");
    EXPECT_FLOAT_EQ (empty.getValueForText ("0.25"), 0.25f);
    EXPECT_EQ (empty.getValueForText ("7"), 1.0f);
}
