// Skins are downloaded by users: the displays and the keyboard meet absurd
// counts, sizes and ranges, and strips too small for what they must show.
// Every widget is built, painted, clicked and dragged; nothing may crash or
// read outside its images (this runs in the sanitizer build too).

#include "GuiTestSupport.h"
#include "SkinWidgetFixture.h"
#include "framework/parameters/FloatParameter.h"
#include "gui/skin/GFXDisplay.h"
#include "gui/skin/ImageMidiKeyboard.h"
#include "gui/skin/NoteDisplay.h"
#include "gui/skin/NumericDisplay.h"
#include "gui/skin/PatternNumberDisplay.h"

using namespace plixtest;

namespace
{
    // Adds nothing of its own: host, package, panel, widget() and parameter() all come from the
    // base fixture. The separate type gives the test its own suite name.
    class DisplayRobustnessTest : public SkinWidgetFixture {};
}

TEST_F (DisplayRobustnessTest, HostileDisplayAttributesAreClampedAndPaintSafely)
{
    // Both ends are finite floats but far outside an int's range of about 2.1e9, so a display that
    // turns its value into digits or a frame index meets numbers no int can hold.
    host.parameters.addParameter (new FloatParameter (0, "Value", -1.0e30f, 1.0e30f, 0.0f));
    package.addImage ("tiny.png", makeStrip (2, 1, 3))
           .addImage ("big.png", makeStrip (3, 1, 8000));

    // Every display below carries this link, so a single setFloatValue in the paint loop drives
    // them all. The two keyboards have none.
    const juce::String link = "<links><link as=\"connectedTo\" param=\"Value\"/></links>";
    // The markup mixes reversed ranges, negative and huge counts, a NaN limit and an image,
    // missing.png, that the package does not hold. The names matter, because the checks below look
    // the widgets up by them.
    panel = buildSkin (host, package,
        "<NumericDisplay name=\"n1\" digitsNum=\"100000\" firstDigitOrder=\"1e308\" minValue=\"-1e308\" maxValue=\"nan\">"
        "  <size width=\"-5\" height=\"99999999\"/><digits resource=\"tiny.png\"/><sign><gfx resource=\"tiny.png\"/></sign>" + link + "</NumericDisplay>"
        "<NumericDisplay name=\"n2\" digitsNum=\"-3\" firstDigitOrder=\"1e-300\" minValue=\"5\" maxValue=\"-5\"><digits/>" + link + "</NumericDisplay>"
        "<NumericDisplay name=\"n3\" digitsNum=\"4\" firstDigitOrder=\"0.001\" maxValue=\"1e300\"><digits><x/><gfx/><gfx resource=\"big.png\"/></digits>" + link + "</NumericDisplay>"
        "<NoteDisplay name=\"note\"><gfx><notes resource=\"tiny.png\"/><tones resource=\"big.png\"/><octaves resource=\"tiny.png\"/></gfx>" + link + "</NoteDisplay>"
        "<PatternNumberDisplay name=\"pattern\" notePatternMin=\"-500\" notePatternMax=\"99999\" slotMax=\"1000\">"
        "  <gfx firstDigit=\"tiny.png\" secondDigit=\"big.png\" thirdDigit=\"missing.png\"/>" + link + "</PatternNumberDisplay>"
        "<Display name=\"d\"><gfx resource=\"big.png\" fontHeight=\"1\" firstASCII=\"\"/><size width=\"40\" height=\"10\"/>" + link + "</Display>"
        "<DisplayFloat name=\"f\"><gfx resource=\"tiny.png\" fontHeight=\"-4\"/><size width=\"1\" height=\"1\"/>" + link + "</DisplayFloat>"
        "<MidiChannelDisplay name=\"c\"><gfx resource=\"tiny.png\" framesNum=\"99999\"/>" + link + "</MidiChannelDisplay>"
        "<Animation name=\"a\"><gfx resource=\"tiny.png\" framesNum=\"-7\"/>" + link + "</Animation>"
        "<MidiKeyboard name=\"k\" firstKey=\"200\" lastKey=\"-4\"><size width=\"300\" height=\"40\"/><Keys>"
        "  <Key left=\"1000\" right=\"-9\"><gfx resource=\"big.png\" framesNum=\"0\"/></Key>"
        "  <Key left=\"3\" right=\"3\"><gfx resource=\"tiny.png\"/><size width=\"99999\" height=\"99999\"/></Key></Keys></MidiKeyboard>"
        "<MidiKeyboard name=\"k2\" firstKey=\"90\" lastKey=\"20\"><size width=\"300\" height=\"40\"/></MidiKeyboard>");
    ASSERT_NE (panel, nullptr);
    // One child for each of the eleven elements: a bad attribute may be corrected, but it must not
    // cost the panel its widget.
    ASSERT_EQ (panel->getNumChildComponents(), 11);

    auto& n1 = widget<NumericDisplay> ("n1");
    // The digit count is clamped at both ends: 100000 comes down to maxDigits, and -3 in n2 comes
    // up to 1.
    EXPECT_EQ (n1.getDigitsNum(), NumericDisplay::maxDigits);
    EXPECT_EQ (widget<NumericDisplay> ("n2").getDigitsNum(), 1);
    EXPECT_EQ (widget<NumericDisplay> ("n2").getNumDigitComponents(), 0);     // "digits" with neither children nor resource
    EXPECT_EQ (widget<NumericDisplay> ("n3").getNumDigitComponents(), 2);     // only "gfx" children make digits
    EXPECT_EQ (widget<PatternNumberDisplay> ("pattern").getValue(), 0);
    EXPECT_FALSE (widget<GFXDisplay> ("f").hasFontStrip());

    auto& keyboard = widget<ImageMidiKeyboard> ("k");
    // firstKey 200 is cut to 127. lastKey -4 would then lie below the start, so it is raised to it
    // and the range holds the single key 127. In k2 the same rule turns 90..20 into 90..90.
    EXPECT_EQ (keyboard.getRangeStart(), 127);
    EXPECT_EQ (keyboard.getRangeEnd(), 127);
    EXPECT_FALSE (keyboard.hasKeyImage (127));   // L = 6 needs 128 frames of the full height given
    EXPECT_EQ (widget<ImageMidiKeyboard> ("k2").getRangeEnd(), 90);

    PLIX_REQUIRE_DISPLAY();
    // The desktop is a local and the panel a fixture member, so the desktop is destroyed first and
    // the panel is still there when its parent lets go of it.
    GuiTest::TestDesktop desktop { 500, 400 };
    desktop.addAndMakeVisible (*panel);
    desktop.putOnScreen();

    // Zero, both ends of the range, a fraction, the highest MIDI note number, and a negative so
    // small that it rounds to zero yet keeps its sign.
    for (float value : { 0.0f, -1.0e30f, 1.0e30f, 0.5f, 127.0f, -0.0001f })
    {
        parameter ("Value").setFloatValue (value);
        // The widgets hear of a parameter change through the asynchronous updater. Without this
        // call the snapshots below could still paint the previous value.
        LockFreeAsyncUpdater::dispatchAllPendingUpdates();

        for (auto* child : panel->getChildren())
        {
            // Some sizes in the skin are enormous (n1 asks for a height of 99999999). Capping each
            // side at 600 keeps an image to 360000 pixels at most.
            child->createComponentSnapshot (child->getLocalBounds().withSize (juce::jmin (600, child->getWidth()),
                                                                              juce::jmin (600, child->getHeight())), false);

            // An empty widget has no point to press. For the others the drag runs 401 pixels up,
            // far past the top edge, so values are pushed hard against their limits.
            if (child->getWidth() > 0 && child->getHeight() > 0)
                Mouse::drag (*child, { 1.0f, 1.0f }, { 1.0f, -400.0f });
        }
    }

    // Blinking adds another way of drawing, so both displays are switched over, messages get a
    // chance to run, and the whole panel is painted once more.
    n1.setBlinking (true);
    widget<NoteDisplay> ("note").setBlinking (true);
    GuiTest::pumpMessages();
    panel->createComponentSnapshot (panel->getLocalBounds(), false);
}
