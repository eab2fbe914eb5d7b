// The skin's value displays: numeric, note, pattern number, MIDI channel and
// the animation strip, read from a skin package and driven by mouse events
// and parameter changes.

#include "GuiTestSupport.h"
#include "SkinWidgetFixture.h"
#include "framework/parameters/FloatParameter.h"
#include "framework/parameters/IntParameter.h"
#include "gui/skin/GFXAnimation.h"
#include "gui/skin/GFXMidiChannelDisplay.h"
#include "gui/skin/NoteDisplay.h"
#include "gui/skin/NumericDisplay.h"
#include "gui/skin/PatternNumberDisplay.h"

using namespace plixtest;

namespace
{
    // The size of one frame in digit.png. Expected bounds and mouse positions below are worked out
    // from these two numbers, so they follow when the strip changes.
    constexpr int digitW = 6, digitH = 10;

    // The tests find a widget by its skin name, set a value or send mouse events, then compare the
    // drawn pixels with the strip's frame colours. That way they check what is shown as well as
    // what the getters return.
    class ValueDisplayTest : public SkinWidgetFixture
    {
    protected:
        // Parameters, images and skin text refer to one another by name: a link's param must match
        // a parameter added here, and a resource must match an image in the package.
        void SetUp() override
        {
            host.parameters.addParameter (new FloatParameter (0, "Transpose", -12.0f, 12.0f, 0.0f));
            host.parameters.addParameter (new IntParameter (1, "Key", 0, 127, 60));
            // The range is wider than what the pattern display can show, so that a value such as
            // 200 tests how the display limits it to 127.
            host.parameters.addParameter (new IntParameter (2, "Pattern", 0, 255, 0));
            host.parameters.addParameter (new FloatParameter (3, "Channel", 0.0f, 1.0f, 0.0f));
            // Level and Channel run from 0 to 1, so their normalised and plain values are the same
            // number in the tests below.
            host.parameters.addParameter (new FloatParameter (4, "Level", 0.0f, 1.0f, 0.0f));

            package.addImage ("digit.png", makeStrip (digitW, digitH, 11))
                   .addImage ("sign.png", makeStrip (4, digitH, 2))
                   .addImage ("notes.png", makeStrip (8, 12, 9))
                   .addImage ("tones.png", makeStrip (5, 12, 3))
                   .addImage ("octaves.png", makeStrip (7, 12, 13))
                   .addImage ("p1.png", makeStrip (8, 12, 12))
                   .addImage ("p2.png", makeStrip (8, 12, 19))
                   .addImage ("p3.png", makeStrip (8, 12, 13))
                   .addImage ("p4.png", makeStrip (8, 12, 11))
                   .addImage ("channel.png", makeStrip (10, 10, 18))
                   .addImage ("light.png", makeStrip (5, 5, 4))
                   .addImage ("short.png", makeStrip (6, 1, 5));

            // The names ending in a plain look have no strip and get a size instead, while most
            // strip widgets take their size from their images. In "tenths" the first digit stands
            // for 10, so its three digits are tens, units and tenths. "shortStrip" names an image
            // only 5 pixels high, too low for 11 digit frames.
            panel = buildSkin (host, package,
                "<NumericDisplay name=\"tenths\" digitsNum=\"3\" firstDigitOrder=\"10\" maxValue=\"99\"><digits resource=\"digit.png\"/></NumericDisplay>"
                "<NumericDisplay name=\"odd\" digitsNum=\"3\" firstDigitOrder=\"20\" maxValue=\"999\"><digits resource=\"digit.png\"/></NumericDisplay>"
                "<NumericDisplay name=\"transpose\" digitsNum=\"2\" firstDigitOrder=\"10\" minValue=\"-12\" maxValue=\"12\">"
                "  <pos left=\"30\" top=\"40\"/><sign><gfx resource=\"sign.png\"/></sign>"
                "  <digits><gfx resource=\"digit.png\"/><gfx resource=\"digit.png\"/></digits>"
                "  <links><link as=\"connectedTo\" param=\"Transpose\"/></links></NumericDisplay>"
                "<NumericDisplay name=\"plainNumber\" digitsNum=\"3\" firstDigitOrder=\"10\" minValue=\"-50\" maxValue=\"50\">"
                "  <size width=\"80\" height=\"24\"/></NumericDisplay>"
                "<NumericDisplay name=\"shortStrip\" digitsNum=\"2\" maxValue=\"99\"><size width=\"20\" height=\"16\"/>"
                "  <digits resource=\"short.png\"/></NumericDisplay>"
                "<NoteDisplay name=\"key\"><gfx><notes resource=\"notes.png\"/><tones resource=\"tones.png\"/>"
                "  <octaves resource=\"octaves.png\"/></gfx><pos left=\"5\" top=\"6\"/>"
                "  <links><link as=\"connectedTo\" param=\"Key\"/></links></NoteDisplay>"
                "<NoteDisplay name=\"plainKey\"><size width=\"60\" height=\"20\"/></NoteDisplay>"
                "<PatternNumberDisplay name=\"pattern\"><gfx firstDigit=\"p1.png\" secondDigit=\"p2.png\" thirdDigit=\"p3.png\""
                "  fourthDigit=\"p4.png\"/><links><link as=\"connectedTo\" param=\"Pattern\"/></links></PatternNumberDisplay>"
                "<PatternNumberDisplay name=\"plainPattern\"><size width=\"80\" height=\"24\"/></PatternNumberDisplay>"
                "<MidiChannelDisplay name=\"channel\"><gfx resource=\"channel.png\" framesNum=\"18\"/>"
                "  <links><link as=\"connectedTo\" param=\"Channel\"/></links></MidiChannelDisplay>"
                "<MidiChannelDisplay name=\"plainChannel\"><size width=\"40\" height=\"20\"/></MidiChannelDisplay>"
                "<Animation name=\"light\"><gfx resource=\"light.png\" framesNum=\"4\"/><pos left=\"3\" top=\"4\"/>"
                "  <links><link as=\"connectedTo\" param=\"Level\"/></links></Animation>"
                "<Animation name=\"plainLight\"><gfx framesNum=\"5\"/><size width=\"30\" height=\"20\"/></Animation>");
            // A fatal failure in SetUp keeps googletest from running the test body, so the tests
            // use the panel without checking it again.
            ASSERT_NE (panel, nullptr);
        }

        /** The frame each digit of a numeric display shows (-1 for the sign slot when absent). */
        static std::vector<int> digitFrames (NumericDisplay& display)
        {
            std::vector<int> frames;
            // The digits are read from left to right against the 11 frames of digit.png, one dark
            // and ten for 0 to 9. The sign is a separate component and is read through
            // getSignComponent.
            for (int i = 0; i < display.getNumDigitComponents(); ++i)
                frames.push_back (shownFrame (*display.getDigitComponent (i), 11));
            return frames;
        }

    };
}

TEST_F (ValueDisplayTest, NumericDigitsBlankLeadingZerosUpToTheUnitsDigit)
{
    // Frame 0 is dark, frame d + 1 shows digit d.
    struct Case { const char* display; double value; std::vector<int> frames; };
    // With orders 10, 1 and 0.1, the value 5.2 has no tens (frame 0), units 5 (frame 6) and tenths
    // 2 (frame 3). Zero still lights the units and tenths as frame 1, since blanking stops at the
    // units. In 407 the middle zero is frame 1, not blank, because a higher digit is lit. 12.34
    // loses its hundredths.
    const Case cases[] = {
        { "tenths", 5.2, { 0, 6, 3 } },    // tens blank, units 5, tenths 2
        { "tenths", 0.0, { 0, 1, 1 } },
        { "tenths", 12.34, { 2, 3, 4 } },
        { "odd", 5.2, { 0, 0, 6 } },      // 20 is no power of ten: the leftmost digit is the hundreds
        { "odd", 407.0, { 5, 1, 8 } },
    };

    // The same widget takes several values in turn, so a digit lit by one case must go blank again
    // in a later one.
    for (const auto& c : cases)
    {
        auto& display = widget<NumericDisplay> (c.display);
        display.setValue (c.value, false);
        EXPECT_EQ (digitFrames (display), c.frames) << c.display << " " << c.value;
    }

    auto& tenths = widget<NumericDisplay> ("tenths");
    // No size is given in the skin, so the bounds come from the strip: three digits of 6 pixels
    // make 18 by 10.
    EXPECT_EQ (tenths.getBounds(), juce::Rectangle<int> (0, 0, 3 * digitW, digitH));
    // Three digits ending in the units start at the hundreds, so the order of 20 asked for in the
    // skin becomes 100.
    EXPECT_EQ (widget<NumericDisplay> ("odd").getFirstDigitOrder(), 100.0);

    // Disabled: each shown digit dimmed over the dark frame (a value shown for another setting,
    // such as a linked delay time); a blank digit stays dark.
    auto dimmedColour = [] (int frame) { return frameColour (0).interpolatedWith (frameColour (frame), NumericDisplayDigit::dimmedOpacity); };
    // Blending two colours rounds each 8-bit channel, so a difference of up to 2 is accepted.
    auto near = [] (juce::Colour a, juce::Colour b) { return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
                                                             && std::abs (a.getBlue() - b.getBlue()) <= 2; };
    // The same frame numbers as in the enabled cases: disabling changes how strongly a digit is
    // drawn, not which digit is chosen.
    const std::pair<double, std::vector<int>> disabledCases[] = { { 12.34, { 2, 3, 4 } }, { 5.2, { 0, 6, 3 } } };
    tenths.setEnabled (false);
    for (const auto& [value, frames] : disabledCases)
    {
        tenths.setValue (value, false);
        for (int i = 0; i < 3; ++i)
        {
            // The digit is drawn on its own, so pixel (1, 1) lies in that digit's frame whatever
            // its place in the row.
            auto& digit = *tenths.getDigitComponent (i);
            const auto shown = digit.createComponentSnapshot (digit.getLocalBounds(), false).getPixelAt (1, 1);
            EXPECT_TRUE (near (shown, frames[(size_t) i] == 0 ? frameColour (0) : dimmedColour (frames[(size_t) i])))
                << value << " digit " << i << " shows " << shown.toString();
        }
    }
    // Dimmed digits have blended colours that are not those of the strip, so the display is
    // enabled again before digitFrames reads it.
    tenths.setEnabled (true);

    // Values beyond the range are clamped, not wrapped into the digits.
    tenths.setValue (1.0e12, false);
    EXPECT_EQ (tenths.getValue(), 99.0);
    // The limit is 99, not 99.9: both upper digits show 9 (frame 10) and the tenths show 0 (frame
    // 1).
    EXPECT_EQ (digitFrames (tenths), (std::vector<int> { 10, 10, 1 }));
}

// The sign covers x 0 to 3, the tens 4 to 9 and the units 10 to 15. Ten pixels of vertical travel
// make one step, and the digit under the press decides the size of that step.
TEST_F (ValueDisplayTest, NumericDragStepsByTheDigitUnderTheMouseWithOneGesture)
{
    auto& display = widget<NumericDisplay> ("transpose");
    ASSERT_NE (display.getSignComponent(), nullptr);
    EXPECT_EQ (display.getBounds(), juce::Rectangle<int> (30, 40, 4 + 2 * digitW, digitH));

    // The parameter's -4 shows the sign and the digits of 4.
    parameter ("Transpose").setFloatValue (-4.0f);
    // A parameter change reaches the widgets through a deferred update. Without this call the
    // display would still show the old value when it is read.
    LockFreeAsyncUpdater::dispatchAllPendingUpdates();
    EXPECT_EQ (shownFrame (*display.getSignComponent(), 2), 1);
    EXPECT_EQ (digitFrames (display), (std::vector<int> { 0, 5 }));

    // Besides turning the sign off again, this sets the value 3 from which the first drag starts.
    parameter ("Transpose").setFloatValue (3.0f);
    LockFreeAsyncUpdater::dispatchAllPendingUpdates();
    EXPECT_EQ (shownFrame (*display.getSignComponent(), 2), 0);

    ControllerLog editor;
    ParameterCounter counter;
    // Both listeners are added after the parameter has been set up, so the counts and the log hold
    // only what the drags cause.
    parameter ("Transpose").addListener (&counter);
    panel->addListener (&editor);

    // On the units digit, 35 pixels up: three whole steps of 1.
    const juce::Point<float> units (4.0f + digitW + 3.0f, 5.0f);
    // The press is at x 13, in the middle of the units. Dragging 35 pixels up is 3.5 steps, cut to
    // 3, which takes the value from 3 to 6.
    Mouse::press (display, units);
    Mouse::dragTo (display, units, units.translated (0.0f, -35.0f));
    EXPECT_EQ (display.getValue(), 6.0);
    EXPECT_EQ (parameter ("Transpose").getFloatValue(), 6.0f);

    // Far up stops at the maximum; the release ends the one gesture.
    Mouse::dragTo (display, units, units.translated (0.0f, -500.0f));
    Mouse::release (display, units, units.translated (0.0f, -500.0f));
    EXPECT_EQ (display.getValue(), 12.0);
    EXPECT_EQ (counter.begins, 1);
    EXPECT_EQ (counter.ends, 1);
    // The press and the release add no "changed" entry of their own; the two entries come from the
    // two drag moves, to 6 and to 12.
    EXPECT_EQ (editor.log, juce::StringArray ({ "began", "changed", "changed", "ended" }));

    // On the tens digit (also its right half) a step is 10.
    const juce::Point<float> tens (4.0f + digitW - 1.0f, 5.0f);
    // The press at x 9 is on the last pixel column of the tens. Ten pixels up is one step of 10,
    // from -12 to -2.
    display.setValue (-12.0, false);
    Mouse::drag (display, tens, tens.translated (0.0f, -10.0f));
    EXPECT_EQ (display.getValue(), -2.0);

    // Downward drags truncate toward zero too.
    Mouse::drag (display, units, units.translated (0.0f, 19.0f));
    // 19 pixels down is 1.9 steps, cut to 1, so -2 becomes -3. Rounding down instead would take
    // two steps and give -4.
    EXPECT_EQ (display.getValue(), -3.0);
}

TEST_F (ValueDisplayTest, NumericStripsTooShortForTheirFramesFallBackToThePlainLook)
{
    auto& display = widget<NumericDisplay> ("shortStrip");
    ASSERT_EQ (display.getNumDigitComponents(), 2);
    // With the strip unused, the 20 by 16 pixels given in the skin are shared by the two digits,
    // 10 pixels wide each.
    EXPECT_EQ (display.getDigitComponent (0)->getBounds(), juce::Rectangle<int> (0, 0, 10, 16));

    display.setValue (7.0, false);
    const auto image = display.getDigitComponent (1)->createComponentSnapshot ({ 0, 0, 10, 16 }, false);
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colours::white);   // the plain units digit
}

// The range goes below zero, so a sign cell stands before the three digits and the 80 pixels split
// into four cells of 20: sign, tens, units and tenths. For -7.5 only the tens are blank.
TEST_F (ValueDisplayTest, NumericPlainLookShowsDigitsAndSign)
{
    auto& display = widget<NumericDisplay> ("plainNumber");
    display.setValue (-7.5, false);
    ASSERT_EQ (display.getNumDigitComponents(), 3);
    writeRender (display, "numeric_display_plain.png");

    const auto image = display.createComponentSnapshot (display.getLocalBounds(), false);
    const int cell = 80 / 4;
    // Sign white, integer digits white, the tenths light grey; text drawn in black on all but the blank tens.
    EXPECT_EQ (image.getPixelAt (1, 1), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (2 * cell + 1, 1), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (3 * cell + 1, 1), juce::Colour::greyLevel (0.8f));

    // Counts dark pixels, which here means text, in the columns from x0 up to but not including
    // x1.
    auto darkIn = [&image] (int x0, int x1)
    {
        return GuiTest::countPixels (image, { x0, 0, x1 - x0, 24 }, [] (juce::Colour c) { return c.getBrightness() < 0.3f; });
    };

    EXPECT_GT (darkIn (0, cell), 5);
    // A blank digit in the plain look is a light cell without text, unlike the dark frame 0 of a
    // strip.
    EXPECT_EQ (darkIn (cell, 2 * cell), 0);
    EXPECT_GT (darkIn (2 * cell, 3 * cell), 5);
    EXPECT_GT (darkIn (3 * cell, 4 * cell), 5);

    // Blinking: in its dark half every cell (digits and sign, each on its own timer) is black.
    display.setBlinking (true);
    std::vector<juce::Component*> parts { display.getSignComponent() };
    for (int i = 0; i < display.getNumDigitComponents(); ++i)
        parts.push_back (display.getDigitComponent (i));

    // The timers are not in step, so the parts are waited for and drawn one after another. No
    // messages are dispatched between the wait and the snapshot, so the blink phase cannot change
    // before the picture is taken.
    for (auto* part : parts)
    {
        auto& blinking = dynamic_cast<BlinkingComponent&> (*part);
        ASSERT_TRUE (runUntil ([&] { return blinking.isBlinkPhaseDark(); }));
        const auto dark = part->createComponentSnapshot (part->getLocalBounds(), false);
        EXPECT_EQ (GuiTest::countPixels (dark, dark.getBounds(), [] (juce::Colour c) { return c.getBrightness() > 0.1f; }), 0);
    }

    display.setBlinking (false);
}

TEST_F (ValueDisplayTest, NoteDisplayShowsLetterAccidentalAndOctaveAndDragsInSemitones)
{
    auto& display = widget<NoteDisplay> ("key");
    // Parts side by side; the height is the sum of the parts' heights.
    EXPECT_EQ (display.getBounds(), juce::Rectangle<int> (5, 6, 8 + 5 + 7, 36));

    // The letter, accidental and octave start at x 0, 8 and 13. Each sample point is one pixel
    // inside its part, and the frame count is that of the part's own strip.
    auto frames = [&display]
    {
        return std::vector<int> { shownFrame (display, 9, { 1, 1 }), shownFrame (display, 3, { 9, 1 }),
                                  shownFrame (display, 13, { 14, 1 }) };
    };

    // Letters run from frame 1 for C to 7 for B, accidentals are 1 for a sharp and 2 for none, and
    // the octave frame is note / 12 + 1. Note 61 is 5 * 12 + 1, a C sharp, which gives 1, 1 and 6.
    struct Case { int note; std::vector<int> frames; };
    for (const auto& c : { Case { 61, { 1, 1, 6 } }, Case { 127, { 5, 2, 11 } }, Case { 0, { 1, 2, 1 } }, Case { 71, { 7, 2, 6 } } })
    {
        parameter ("Key").setIntValue (c.note);
        LockFreeAsyncUpdater::dispatchAllPendingUpdates();
        EXPECT_EQ (display.getNote(), c.note);
        EXPECT_EQ (frames(), c.frames) << c.note;
    }

    // 45 pixels down from 61: two whole semitones.
    parameter ("Key").setIntValue (61);
    LockFreeAsyncUpdater::dispatchAllPendingUpdates();
    ParameterCounter counter;
    parameter ("Key").addListener (&counter);
    // The drag ends at y 48, below the 36 pixel high display, and must still change the note and
    // end its gesture.
    Mouse::drag (display, { 3.0f, 3.0f }, { 3.0f, 48.0f });
    EXPECT_EQ (display.getNote(), 59);
    EXPECT_EQ (parameter ("Key").getIntValue(), 59);
    EXPECT_EQ (counter.begins, 1);
    EXPECT_EQ (counter.ends, 1);

    // Blinking shows dashes, dark in the other half; disabled is dark.
    display.setBlinking (true);
    // Read before the message loop runs, so the blink is still in its first, lit half. Frames 8
    // and 12 are the last of their strips and hold the dashes; the accidental shows none.
    EXPECT_EQ (frames(), (std::vector<int> { 8, 2, 12 }));
    ASSERT_TRUE (runUntil ([&] { return display.isBlinkPhaseDark(); }));
    EXPECT_EQ (frames(), (std::vector<int> { 0, 0, 0 }));
    display.setBlinking (false);
    // The note was kept while the dashes were shown: 59 is 4 * 12 + 11, so the letter is B (frame
    // 7) and the octave frame is 5.
    EXPECT_EQ (frames(), (std::vector<int> { 7, 2, 5 }));   // B4
    display.setEnabled (false);
    EXPECT_EQ (frames(), (std::vector<int> { 0, 0, 0 }));

    // Out-of-range notes are clamped.
    display.setNote (300, false);
    EXPECT_EQ (display.getNote(), 127);
}

TEST_F (ValueDisplayTest, PatternNumberShowsPrefixLetterAccidentalAndOctave)
{
    auto& display = widget<PatternNumberDisplay> ("pattern");
    ASSERT_EQ (display.getNumDigits(), 4);
    // Without a size in the skin this display is 100 by 40, not the 32 by 12 that its four images
    // would add up to.
    EXPECT_EQ (display.getBounds(), juce::Rectangle<int> (0, 0, 100, 40));

    auto frames = [&display]
    {
        std::vector<int> result;
        // The four strips have 12, 19, 13 and 11 frames, so the count is taken from the digit
        // itself.
        for (int i = 0; i < 4; ++i)
            result.push_back (shownFrame (*display.getDigit (i), display.getDigit (i)->getFixedFrameCount()));
        return result;
    };

    // Value 37 is 3 * 12 + 1: the second digit shows C as frame 11, the third a sharp as frame 11,
    // and the fourth the octave as 3 + 1 = 4. For 64 the letter E is two further on, at 13, and 12
    // means no sharp.
    struct Case { int value; int shown; std::vector<int> frames; };
    // 200 is limited to 127, a G in the tenth octave counted from zero. That would be frame 11,
    // one past the end of the 11-frame strip, so the last digit shows the dark frame 0.
    for (const auto& c : { Case { 37, 37, { 11, 11, 11, 4 } }, Case { 200, 127, { 11, 15, 12, 0 } },
                           Case { 64, 64, { 11, 13, 12, 6 } } })
    {
        parameter ("Pattern").setIntValue (c.value);
        LockFreeAsyncUpdater::dispatchAllPendingUpdates();
        EXPECT_EQ (display.getValue(), c.shown);
        EXPECT_EQ (frames(), c.frames) << c.value;
    }

    display.setEnabled (false);
    EXPECT_EQ (frames(), (std::vector<int> { 0, 0, 0, 0 }));
    display.setEnabled (true);
    // Enabling brings back the frames of 64 without setting the value again.
    EXPECT_EQ (frames(), (std::vector<int> { 11, 13, 12, 6 }));

    auto& plain = widget<PatternNumberDisplay> ("plainPattern");
    plain.setValue (37);
    writeRender (plain, "pattern_number_plain.png");
    EXPECT_EQ (plain.getDigit (1)->getFrameText (plain.getDigit (1)->getFrame()), "C");
    EXPECT_EQ (plain.getDigit (2)->getFrameText (plain.getDigit (2)->getFrame()), "#");
    const auto image = plain.createComponentSnapshot (plain.getLocalBounds(), false);
    EXPECT_EQ (image.getPixelAt (3, 3), juce::Colour::greyLevel (0.9f));
    // A cell is 80 / 4 = 20 pixels wide, so this area is the inside of the first one, without its
    // outermost pixels.
    EXPECT_GT (GuiTest::countPixels (image, { 1, 1, 18, 22 }, [] (juce::Colour c) { return c.getBrightness() < 0.3f; }), 5);
}

TEST_F (ValueDisplayTest, MidiChannelShowsAllOrTheNearestChannel)
{
    auto& display = widget<GFXMidiChannelDisplay> ("channel");

    // The channel is the value times 16, rounded, with 0 for all channels. Frame 0 is the dark
    // one, so the frame is the channel plus one: 0.5 gives channel 8 and frame 9, and 1.0 gives
    // the last frame, 17.
    struct Case { float value; int channel; int frame; };
    for (const auto& c : { Case { 0.0f, 0, 1 }, Case { 1.0f, 16, 17 }, Case { 0.5f, 8, 9 }, Case { 1.0f / 16.0f, 1, 2 } })
    {
        parameter ("Channel").setNormalisedValue (c.value);
        LockFreeAsyncUpdater::dispatchAllPendingUpdates();
        EXPECT_EQ (display.getChannel(), c.channel) << c.value;
        EXPECT_EQ (shownFrame (display, 18), c.frame) << c.value;
    }

    display.setEnabled (false);
    EXPECT_EQ (shownFrame (display, 18), 0);

    // Dragged like a knob, one gesture around it.
    display.setEnabled (true);
    ParameterCounter counter;
    parameter ("Channel").addListener (&counter);
    // The drag starts from 1/16, left by the last case, and goes 125 pixels up. Only a lower bound
    // is checked for the channel, so the test does not depend on the exact travel per step.
    Mouse::drag (display, { 5.0f, 5.0f }, { 5.0f, -120.0f });
    EXPECT_GT (display.getChannel(), 8);
    EXPECT_EQ (counter.begins, 1);
    EXPECT_EQ (counter.ends, 1);

    // The plain look writes "ALL" larger than a channel number.
    auto& plain = widget<GFXMidiChannelDisplay> ("plainChannel");
    // The outer two pixels are left out so that a border does not count as text.
    auto inkFor = [&plain] (double value)
    {
        plain.setValue (value, juce::dontSendNotification);
        const auto image = plain.createComponentSnapshot (plain.getLocalBounds(), false);
        return GuiTest::countPixels (image, image.getBounds().reduced (2), [] (juce::Colour c) { return c.getAlpha() > 128 && c.getBrightness() < 0.3f; });
    };

    plain.setValue (0.0, juce::dontSendNotification);
    writeRender (plain, "midi_channel_plain_all.png");
    EXPECT_GT (inkFor (0.0), inkFor (1.0 / 16.0));
    // Makes sure the number itself is drawn; the comparison above would also hold if channel 1
    // showed nothing.
    EXPECT_GT (inkFor (1.0 / 16.0), 5);
}

TEST_F (ValueDisplayTest, AnimationFollowsItsParameterAndFlashesFrames)
{
    auto& light = widget<GFXAnimation> ("light");
    EXPECT_EQ (light.getBounds(), juce::Rectangle<int> (3, 4, 5, 5));

    parameter ("Level").setNormalisedValue (0.7f);
    LockFreeAsyncUpdater::dispatchAllPendingUpdates();
    EXPECT_EQ (light.getFrame(), 2);
    EXPECT_EQ (shownFrame (light, 4), 2);
    // Showing the nearest of four frames must not write a stepped value back to the parameter.
    EXPECT_EQ (parameter ("Level").getNormalisedValue(), 0.7f);

    // Sets the frame that the display is expected to return to after the flashes below.
    light.setFrame (0);
    light.showFrameFor (1, 100);
    EXPECT_EQ (shownFrame (light, 4), 1);
    EXPECT_TRUE (runUntil ([&] { return light.getFrame() == 0; }));

    // A second call restarts the interval: the long one replaces the short one ...
    light.showFrameFor (1, 20);
    light.showFrameFor (3, 600000);
    // 200 ms is ten times the replaced interval, so a first timer still running would have fired
    // by now, while the ten minutes of the second cannot run out.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_EQ (light.getFrame(), 3);

    // ... and a short one replaces a long one.
    light.showFrameFor (2, 20);
    // It returns to 0 and not to 3: a frame shown by an earlier flash does not become the one to
    // go back to.
    EXPECT_TRUE (runUntil ([&] { return light.getFrame() == 0; }));

    // Dark half of a blink: frame 0.
    light.setFrame (3);
    light.startBlinking (50);
    ASSERT_TRUE (runUntil ([&] { return light.isBlinkPhaseDark(); }));
    // The picture is checked, not getFrame, because the dark half concerns what is drawn while
    // frame 3 is set.
    EXPECT_EQ (shownFrame (light, 4), 0);
    light.stopBlinking();

    // Without a strip: a grey square with a dot that grows with the frame.
    auto& plain = widget<GFXAnimation> ("plainLight");
    // The counted area is centred in the 30 by 20 widget and keeps clear of its edges, so dark
    // pixels there belong to the dot.
    auto dotPixels = [&plain] (int frame)
    {
        plain.setFrame (frame);
        const auto image = plain.createComponentSnapshot (plain.getLocalBounds(), false);
        return GuiTest::countPixels (image, { 8, 3, 14, 14 }, [] (juce::Colour c) { return c.getAlpha() > 128 && c.getBrightness() < 0.5f; });
    };

    EXPECT_EQ (dotPixels (0), 0);
    // Together with the next check this gives a strict order: no dot at frame 0, some at 2 and
    // more at 4, the last of the five frames.
    EXPECT_GT (dotPixels (4), dotPixels (2));
    EXPECT_GT (dotPixels (2), 0);
    writeRender (plain, "animation_plain.png");
}
