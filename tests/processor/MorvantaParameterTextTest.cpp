/*
 * Compares the text getPluginParameterText gives for a parameter index with the value held by the
 * ParameterManager. Each test creates its own plugin, sets values by index and then reads the
 * text, which follows the value at the time of the call. Layer parameters are addressed through
 * layerId, while plain numbers reach the global parameters and the view of the current layer.
 * Where the plugin has no wording of its own, the manager's text is expected unchanged.
 */
#include <gtest/gtest.h>

#include "processor/Morvanta.h"
#include "tests/processor/LayerParameterIds.h"

#include <memory>

namespace
{
    using MORVANTA::Morvanta;

    // The text is matched exactly, so its decimals, sign and unit are part of the expectation.
    struct TextCase
    {
        int index;
        float value;   // normalised
        const char* text;
    };
}

TEST (MorvantaParameterText, ValuesShowInTheEngineUnits)
{
    std::unique_ptr<Morvanta> plugin (dynamic_cast<Morvanta*> (createPluginFilter()));
    auto& manager = plugin->getParameterManager();

    // Several rows for one parameter pin its curve. For k 12, going from 0.25 to 0.5 to 1.0 gives
    // 20 ms, 200 ms and 2 s, ten times more at each doubling. k 185 is linear: (0.75 - 0.5) x 48 =
    // +12 dB, and 0.25 gives -12 dB.
    const TextCase cases[] = {
        { layerId (0, 12), 0.5f, "200 ms" },
        { layerId (0, 12), 0.25f, "20.00 ms" },
        { layerId (0, 12), 1.0f, "2.00 s" },
        { layerId (1, 22), 0.25f, "75/25 % (Dry/Wet)" },
        { layerId (2, 185), 0.75f, "+12.0 dB" },
        { layerId (2, 185), 0.25f, "-12.0 dB" },
        { layerId (2, 185), 0.5f, "0.0 dB" },
        { layerId (3, 178), 0.0f, "-320.0 dB" },
        { layerId (3, 178), 0.8f, "0.0 dB" },
        { layerId (4, 187), 0.5f, "1000 Hz" },
        { layerId (5, 24), 0.5f, "0.50 Hz" },
        { layerId (5, 24), 1.0f, "20.00 Hz" },
        { layerId (6, 63), 1.0f, "8000.00 Hz" },
        { layerId (7, 103), 0.0f, "1 ms" },
        { layerId (7, 103), 1.0f, "3.5 s" },
        { layerId (7, 104), 0.5f, "4.0 s" },
        { layerId (0, 175), 0.25f, "-50 %" },
        { layerId (0, 182), 0.5f, "-24 dB" },
        { layerId (0, 49), 0.5f, "-24.0 dB" },
        { layerId (0, 190), 0.333f, "33 %" },
        { layerId (0, 96), 0.5f, "6.00 halftones" },
        { 0, 0.5f, "25 %" },
        { 193, 0.75f, "50 %" },
        { 198, 0.5f, "1000 Hz" },
        { 230, 0.5f, "500 ms" },
        { 230, 1.0f, "1.0 s" },
        { 232, 0.5f, "4007 Hz" },
        { 246, 0.25f, "75/25 % (Thin/Fat)" },
        { 247, 1.0f, "800 Hz" },
    };

    for (const auto& c : cases)
    {
        auto* parameter = manager.getParameter (c.index);
        // An ASSERT, because the next line dereferences the pointer.
        ASSERT_NE (parameter, nullptr) << c.index;
        parameter->setNormalisedValue (c.value);
        EXPECT_EQ (plugin->getPluginParameterText (c.index), juce::String (c.text)) << c.index << " at " << c.value;
    }
}

TEST (MorvantaParameterText, UnlistedParametersAndTheViewShowTheirOwnText)
{
    std::unique_ptr<Morvanta> plugin (dynamic_cast<Morvanta*> (createPluginFilter()));
    auto& manager = plugin->getParameterManager();

    manager.setText (layerId (0, 9), "Warm Pad");
    EXPECT_EQ (plugin->getPluginParameterText (layerId (0, 9)), "Warm Pad");

    // The view of the current layer shows the plain text where the layer id has a unit.
    manager.getParameter (layerId (0, 12))->setNormalisedValue (0.5f);
    EXPECT_EQ (plugin->getPluginParameterText (layerId (0, 12)), "200 ms");
    EXPECT_EQ (plugin->getPluginParameterText (12), manager.getText (12));

    // The list reaches from -1 to 300000, so a negative or very large index must be tolerated and
    // still agree with the manager.
    for (int index : { 2, 253, 262, 300000, 99999, -1 })
        EXPECT_EQ (plugin->getPluginParameterText (index), manager.getText (index)) << index;
}

TEST (MorvantaParameterText, ReverbTextsFollowTheEngineAndDependentRangesFollowTheirSwitch)
{
    std::unique_ptr<Morvanta> plugin (dynamic_cast<Morvanta*> (createPluginFilter()));
    auto& manager = plugin->getParameterManager();

    // Every listed reverb parameter shows a finite number with its unit.
    const std::pair<int, const char*> reverb[] = {
        { 216, " m" }, { 217, " %" }, { 218, " Hz" }, { 219, " m)" }, { 220, " %" },
        { 221, " % (Early/Late)" }, { 222, " m" }, { 223, " %" }, { 224, " Hz" }, { 225, " %" },
    };

    for (const auto& [index, unit] : reverb)
    {
        // No value is set first, so the initial values are what gets formatted.
        const auto text = plugin->getPluginParameterText (index);
        EXPECT_TRUE (text.endsWith (unit)) << index << ": " << text;
        EXPECT_FALSE (text.containsIgnoreCase ("nan") || text.containsIgnoreCase ("inf")) << index << ": " << text;
    }

    // The pre-delay in milliseconds and the distance sound travels in that time agree.
    const auto preDelay = plugin->getPluginParameterText (219);
    // The text holds milliseconds before " ms" and metres after the bracket. At 340.3 metres per
    // second, 20 ms would be 20 / 1000 x 340.3 = 6.8 m; the tolerance of 0.1 leaves room for
    // rounded digits.
    const double ms = preDelay.upToFirstOccurrenceOf (" ms", false, false).getDoubleValue();
    const double metres = preDelay.fromFirstOccurrenceOf ("(", false, false).getDoubleValue();
    EXPECT_NEAR (metres, ms / 1000.0 * 340.3, 0.1);

    // k 59: a narrower range once k 60 of the same layer is above 1.
    auto* range = manager.getParameter (layerId (2, 60));
    ASSERT_NE (range, nullptr);
    manager.getParameter (layerId (2, 59))->setNormalisedValue (1.0f);
    // k 59 stays at 1.0 while only k 60 moves, so the two texts differ by range alone.
    range->setIntValue (0);
    const auto wide = plugin->getPluginParameterText (layerId (2, 59));
    range->setNormalisedValue (1.0f);
    const auto narrow = plugin->getPluginParameterText (layerId (2, 59));
    // Confirms that full scale of k 60 really is above 1; otherwise the narrow range would not be
    // under test.
    ASSERT_GT (range->getIntValue(), 1);
    EXPECT_EQ (wide, "48.00 halftones");
    EXPECT_EQ (narrow, "12.00 halftones");
}
