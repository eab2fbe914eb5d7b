// The skin's text displays: the bitmap-font display edited in place with
// keys, its float form, and the text field that opens an in-place editor.
// Mouse events go through a real window so focus moves as it does for users.

#include "GuiTestSupport.h"
#include "SkinWidgetFixture.h"
#include "framework/parameters/FloatParameter.h"
#include "framework/parameters/StringParameter.h"
#include "gui/skin/GFXDisplay.h"
#include "gui/skin/TextInput.h"

using namespace plixtest;

namespace
{
    constexpr int glyphW = 8, glyphH = 10, glyphRows = 52;   // "A" to "Z", then their caret forms

    struct DisplayLog : GFXDisplayListener
    {
        void displayTextChanged (GFXDisplay* display) override { log.add (name + " " + display->getText()); }
        juce::String name;
        juce::StringArray& log;
        DisplayLog (juce::String n, juce::StringArray& l) : name (std::move (n)), log (l) {}
    };

    juce::KeyPress typed (juce::juce_wchar character)
    {
        return juce::KeyPress ((int) character, juce::ModifierKeys(), character);
    }

    class TextDisplayTest : public SkinWidgetFixture
    {
    protected:
        void SetUp() override
        {
            host.parameters.addParameter (new StringParameter (0, "Preset Name", "Init"));
            host.parameters.addParameter (new FloatParameter (1, "Tempo", 0.0f, 1000.0f, 120.0f));
            host.parameters.addParameter (new StringParameter (2, "Author", "Nobody"));

            package.addImage ("font.png", makeStrip (glyphW, glyphH, glyphRows));
            panel = buildSkin (host, package,
                "<Display name=\"AB\" backgroundColour=\"FF000000\"><gfx resource=\"font.png\" fontHeight=\"10\" firstASCII=\"A\"/>"
                "  <pos left=\"10\" top=\"10\"/><size width=\"40\" height=\"14\"/></Display>"
                "<Display name=\"Init Patch\"><size width=\"120\" height=\"20\"/><pos left=\"10\" top=\"40\"/></Display>"
                "<Display name=\"fixed\" readonly=\"yes\"><size width=\"60\" height=\"20\"/><pos left=\"10\" top=\"70\"/></Display>"
                "<Display name=\"bad\"><gfx resource=\"font.png\" fontHeight=\"300\"/><size width=\"60\" height=\"20\"/>"
                "  <pos left=\"150\" top=\"70\"/></Display>"
                "<DisplayFloat name=\"tempo\"><size width=\"32\" height=\"20\"/><pos left=\"10\" top=\"100\"/>"
                "  <links><link as=\"connectedTo\" param=\"Tempo\"/></links></DisplayFloat>"
                "<TextInput name=\"Nobody\"><pos left=\"10\" top=\"130\"/><size width=\"140\" height=\"22\"/>"
                "  <links><link as=\"connectedTo\" param=\"Author\"/></links></TextInput>"
                "<TextInput name=\"twice\" editable=\"onDoubleClick\" textColour=\"FF0000C0\"><pos left=\"10\" top=\"160\"/>"
                "  <size width=\"100\" height=\"22\"/><font height=\"17\" style=\"bold\"/></TextInput>"
                "<TextInput name=\"never\" editable=\"no\" outlineColour=\"0\"><pos left=\"10\" top=\"190\"/><size width=\"100\" height=\"22\"/></TextInput>");
            ASSERT_NE (panel, nullptr);
        }

        /** The panel in a real window, for focus and mouse events. */
        void showOnScreen()
        {
            desktop.addAndMakeVisible (*panel);
            desktop.putOnScreen();
        }

        /** The glyph row each cell of the "AB" display draws (26 and up: the caret form). */
        static std::vector<int> cellGlyphs (GFXDisplay& display)
        {
            const auto image = display.createComponentSnapshot (display.getLocalBounds(), false);
            std::vector<int> glyphs;
            for (int k = 0; k < display.getNumCells(); ++k)
                glyphs.push_back (frameOfColour (image.getPixelAt (k * glyphW + 1, 3), glyphRows));
            return glyphs;
        }

        GuiTest::TestDesktop desktop { 400, 300 };
    };
}

TEST_F (TextDisplayTest, TheStripSetsTheCharacterRangeAndClampsWhatItCannotDraw)
{
    auto& display = widget<GFXDisplay> ("AB");
    EXPECT_EQ (display.getFirstASCII(), (juce::juce_wchar) 'A');
    EXPECT_EQ (display.getLastASCII(), (juce::juce_wchar) 'Z');
    EXPECT_EQ (display.getNumCells(), 5);
    EXPECT_TRUE (display.isOpaque());

    // A space and lower case fall outside A..Z: drawn with the nearest glyph.
    display.setText ("A Zz");
    EXPECT_EQ (cellGlyphs (display), (std::vector<int> { 0, 0, 25, 25, 0 }));

    // A strip too short for one glyph and its caret form is not used: the system font draws.
    auto& bad = widget<GFXDisplay> ("bad");
    EXPECT_FALSE (bad.hasFontStrip());
    EXPECT_EQ (bad.getLastASCII(), (juce::juce_wchar) 160);
}

TEST_F (TextDisplayTest, TypingEditsAtTheCaretAndEscapeRevertsSilently)
{
    PLIX_REQUIRE_DISPLAY();
    showOnScreen();

    auto& display = widget<GFXDisplay> ("AB");
    juce::StringArray log;
    DisplayLog first ("first", log), second ("second", log);
    display.addListener (&first);
    display.addListener (&second);
    display.addListener (&second);

    GuiTest::click (display);
    ASSERT_TRUE (display.hasKeyboardFocus (false));
    EXPECT_EQ (display.getCaretPosition(), 2);
    EXPECT_EQ (cellGlyphs (display), (std::vector<int> { 0, 1, 26 + 0, 0, 0 }));   // caret on the space after "AB"

    // Typed characters, not key codes: lower case is outside the strip.
    EXPECT_TRUE (display.keyPressed (typed ('b')));
    EXPECT_TRUE (display.keyPressed (typed ('C')));
    EXPECT_TRUE (display.keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_TRUE (display.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
    EXPECT_TRUE (display.keyPressed (juce::KeyPress (juce::KeyPress::F5Key)));
    EXPECT_EQ (display.getText(), "AC");
    EXPECT_EQ (display.getCaretPosition(), 1);

    display.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (display.getText(), "AB");
    EXPECT_FALSE (display.hasKeyboardFocus (false));
    EXPECT_TRUE (log.isEmpty());

    // Return tells every listener once, last added first; a later focus loss tells nobody again.
    GuiTest::click (display);
    display.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
    display.keyPressed (juce::KeyPress (juce::KeyPress::homeKey));
    display.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
    display.keyPressed (typed ('Q'));
    EXPECT_EQ (display.getText(), "QB");
    display.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (log, juce::StringArray ({ "second QB", "first QB" }));
    display.focusLost (juce::Component::focusChangedDirectly);
    EXPECT_EQ (log.size(), 2);

    // A changed text left by clicking elsewhere is told too.
    log.clear();
    GuiTest::click (display);
    display.keyPressed (typed ('X'));
    GuiTest::click (widget<TextInput> ("Nobody"));
    EXPECT_EQ (log, juce::StringArray ({ "second QBX", "first QBX" }));
    display.removeListener (&first);
    display.removeListener (&second);
}

TEST_F (TextDisplayTest, TheRowScrollsToKeepTheCaretInsideTheCells)
{
    PLIX_REQUIRE_DISPLAY();
    showOnScreen();

    auto& display = widget<GFXDisplay> ("AB");
    display.setText ("ABCDEFG");
    GuiTest::click (display);
    ASSERT_TRUE (display.hasKeyboardFocus (false));

    display.keyPressed (juce::KeyPress (juce::KeyPress::endKey));
    EXPECT_EQ (display.getScrollOffset(), 3);
    EXPECT_EQ (cellGlyphs (display), (std::vector<int> { 3, 4, 5, 6, 26 + 0 }));

    display.keyPressed (juce::KeyPress (juce::KeyPress::homeKey));
    EXPECT_EQ (display.getScrollOffset(), 0);
    EXPECT_EQ (cellGlyphs (display), (std::vector<int> { 26 + 0, 1, 2, 3, 4 }));

    display.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (display.getScrollOffset(), 0);
    EXPECT_EQ (display.getCaretPosition(), 0);
}

TEST_F (TextDisplayTest, APlainDisplayShowsItsNameThenItsParameterAndReadOnlyTakesNoFocus)
{
    auto& display = widget<GFXDisplay> ("Init Patch");
    EXPECT_EQ (display.getShownText(), "Init Patch");
    EXPECT_EQ (display.getBounds(), juce::Rectangle<int> (10, 40, 120, 20));
    EXPECT_FALSE (display.isOpaque());
    writeRender (display, "display_plain.png");

    const auto image = display.createComponentSnapshot (display.getLocalBounds(), false);
    EXPECT_GT (GuiTest::countPixels (image, image.getBounds(), [] (juce::Colour c) { return c.getAlpha() > 128 && c.getBrightness() < 0.3f; }), 20);

    display.connectToParameter (&parameter ("Preset Name"));
    display.refreshFromParameter();
    EXPECT_EQ (display.getText(), "Init");
    parameter ("Preset Name").setText ("Warm Pad");
    LockFreeAsyncUpdater::dispatchAllPendingUpdates();
    EXPECT_EQ (display.getText(), "Warm Pad");

    // Blinking: the dark half shows nothing.
    display.startBlinking (40);
    ASSERT_TRUE (runUntil ([&] { return display.isBlinkPhaseDark(); }));
    EXPECT_EQ (display.getShownText(), "");
    display.stopBlinking();

    PLIX_REQUIRE_DISPLAY();
    showOnScreen();
    auto& fixed = widget<GFXDisplay> ("fixed");
    EXPECT_FALSE (fixed.isEnabled());
    GuiTest::click (fixed);
    EXPECT_FALSE (fixed.hasKeyboardFocus (false));
    fixed.grabKeyboardFocus();
    EXPECT_FALSE (fixed.hasKeyboardFocus (false));
}

TEST_F (TextDisplayTest, AFloatDisplayKeepsThePointOutOfTheLastCell)
{
    auto& display = widget<GFXDisplayFloat> ("tempo");
    ASSERT_EQ (display.getNumCells(), 4);

    struct Case { float value; const char* text; };
    for (const auto& c : { Case { 12.5f, "12.5" }, Case { 123.5f, " 123.5" }, Case { 7.25f, "7.25" }, Case { 999.0f, "999" }, Case { 1000.0f, "1000" } })
    {
        parameter ("Tempo").setFloatValue (c.value);
        LockFreeAsyncUpdater::dispatchAllPendingUpdates();
        EXPECT_EQ (display.getText(), c.text) << c.value;
    }
}

TEST_F (TextDisplayTest, ATextInputCommitsAChangedTextOnceThroughItsEditor)
{
    PLIX_REQUIRE_DISPLAY();
    showOnScreen();

    auto& input = widget<TextInput> ("Nobody");
    EXPECT_EQ (input.getText(), "Nobody");
    EXPECT_EQ (input.getEditor(), nullptr);

    ControllerLog editorLog;
    ParameterCounter counter;
    parameter ("Author").addListener (&counter);
    panel->addListener (&editorLog);

    // Leaving with the same text sets nothing.
    GuiTest::click (input);
    ASSERT_TRUE (input.isEditing());
    auto* editor = input.getEditor();
    EXPECT_EQ (editor->getText(), "Nobody");
    EXPECT_EQ (editor->getHighlightedRegion().getLength(), 6);
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    GuiTest::pumpMessages();
    EXPECT_FALSE (input.isEditing());
    EXPECT_EQ (counter.values, 0);
    EXPECT_TRUE (editorLog.log.isEmpty());

    // A changed text sets the parameter from its text once.
    GuiTest::click (input);
    editor->insertTextAtCaret ("Jane");
    GuiTest::pumpMessages();
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    GuiTest::pumpMessages();
    EXPECT_EQ (parameter ("Author").getText(), "Jane");
    EXPECT_EQ (counter.values, 1);
    EXPECT_EQ (editorLog.log, juce::StringArray ({ "changed" }));
    EXPECT_EQ (input.getText(), "Jane");

    // Escape puts the old text back and sets nothing.
    GuiTest::click (input);
    editor->insertTextAtCaret ("Kim");
    GuiTest::pumpMessages();
    editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    GuiTest::pumpMessages();
    EXPECT_EQ (input.getText(), "Jane");
    EXPECT_EQ (counter.values, 1);

    // A host change reaches the field.
    parameter ("Author").setText ("Lee");
    LockFreeAsyncUpdater::dispatchAllPendingUpdates();
    EXPECT_EQ (input.getText(), "Lee");
}

TEST_F (TextDisplayTest, TextInputEditModesDecideWhichClicksOpenTheEditor)
{
    PLIX_REQUIRE_DISPLAY();
    showOnScreen();

    auto& twice = widget<TextInput> ("twice");
    EXPECT_FALSE (twice.editsOnClick());
    GuiTest::click (twice);
    EXPECT_FALSE (twice.isEditing());
    twice.mouseDoubleClick (Mouse::event (twice, { 5.0f, 5.0f }, { 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier, false, 2));
    EXPECT_TRUE (twice.isEditing());

    // The editor takes the field's font and colours, not the look-and-feel's.
    EXPECT_EQ (twice.getEditor()->getFont().getHeight(), 17.0f);
    EXPECT_TRUE (twice.getEditor()->getFont().isBold());
    EXPECT_EQ (twice.getEditor()->findColour (juce::TextEditor::textColourId), juce::Colour (0xFF0000C0));

    // "no": clicks go to what lies behind it.
    auto& never = widget<TextInput> ("never");
    const auto centre = never.getBounds().getCentre();
    EXPECT_EQ (panel->getComponentAt (centre), panel.get());
    GuiTest::click (never);
    EXPECT_EQ (never.getEditor(), nullptr);

    // Only click editing on wins when both are asked for.
    never.setEditMode (true, true);
    EXPECT_TRUE (never.editsOnClick());
    EXPECT_FALSE (never.editsOnDoubleClick());
    EXPECT_EQ (panel->getComponentAt (centre), &never);
}

TEST_F (TextDisplayTest, TextInputDrawsARoundedBoxAndItsText)
{
    auto& input = widget<TextInput> ("Nobody");
    writeRender (input, "text_input.png");
    const auto image = input.createComponentSnapshot (input.getLocalBounds(), false);

    EXPECT_EQ (image.getPixelAt (70, 2), juce::Colour (0xFFE3E3E3));
    EXPECT_EQ (image.getPixelAt (70, 0), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);          // the rounded corner stays clear
    const auto dark = [] (juce::Colour c) { return c.getAlpha() > 128 && c.getBrightness() < 0.3f; };
    EXPECT_GT (GuiTest::countPixels (image, { 5, 0, 60, 22 }, dark), 20);
    EXPECT_EQ (GuiTest::countPixels (image, { 0, 0, 5, 22 }, dark), 0);   // the indent

    // No outline colour: the background alone.
    auto& never = widget<TextInput> ("never");
    const auto plain = never.createComponentSnapshot (never.getLocalBounds(), false);
    EXPECT_EQ (plain.getPixelAt (50, 0), juce::Colour (0xFFE3E3E3));
}

TEST (GFXDisplayTraversal, KeyboardTraversalPassesOverDisplaysAndNeverCirclesForever)
{
    PLIX_REQUIRE_DISPLAY();

    GuiTest::TestDesktop desktop { 400, 100 };
    desktop.putOnScreen();
    juce::TextEditor before ("before"), after ("after");
    GFXDisplay first ("first"), second ("second");
    int x = 0;

    for (juce::Component* c : { (juce::Component*) &before, (juce::Component*) &first, (juce::Component*) &second, (juce::Component*) &after })
    {
        desktop.addAndMakeVisible (c);
        c->setBounds (x, 10, 80, 20);
        x += 90;
    }

    // Tab from the editor before them lands on the editor after them.
    before.grabKeyboardFocus();
    ASSERT_TRUE (before.hasKeyboardFocus (false));
    before.moveKeyboardFocusToSibling (true);
    EXPECT_TRUE (after.hasKeyboardFocus (false));

    // With displays alone, traversal comes back round and stops with nobody focused.
    desktop.removeChildComponent (&before);
    desktop.removeChildComponent (&after);
    GuiTest::click (first);
    ASSERT_TRUE (first.hasKeyboardFocus (false));
    first.moveKeyboardFocusToSibling (true);
    EXPECT_FALSE (first.hasKeyboardFocus (false));
    EXPECT_FALSE (second.hasKeyboardFocus (false));
}

TEST (GFXDisplayFocus, AClickOnAWidgetThatTakesNoFocusLeavesTheDisplaysAlone)
{
    PLIX_REQUIRE_DISPLAY();

    // A knob takes no keyboard focus, so JUCE offers the click's focus to the first
    // widget that does: a display must not start an edit then, or the keys the
    // user meant for the host (the space bar) land in a preset name.
    GuiTest::TestDesktop desktop { 300, 100 };
    desktop.putOnScreen();
    juce::Component panel;   // a skin panel: wants no focus itself
    GFXDisplay name ("name");
    juce::Component knob ("knob");
    panel.setBounds (desktop.getLocalBounds());
    name.setBounds (10, 10, 100, 20);
    knob.setBounds (150, 10, 60, 60);
    panel.addAndMakeVisible (name);
    panel.addAndMakeVisible (knob);
    desktop.addAndMakeVisible (panel);

    GuiTest::click (knob);
    EXPECT_FALSE (name.hasKeyboardFocus (false));

    // A click on the display itself still edits it.
    GuiTest::click (name);
    EXPECT_TRUE (name.hasKeyboardFocus (false));
    name.giveAwayKeyboardFocus();

    // Focus handed to the panel by code (a dialog over it closing) reaches no edit either.
    panel.grabKeyboardFocus();
    EXPECT_FALSE (name.hasKeyboardFocus (false));
}

TEST (GFXDisplayFontStrip, APresetNameDrawnFromAGeneratedFontShowsItsCaret)
{
    PLIX_REQUIRE_DISPLAY();

    // A font strip drawn from code: " " to "Z", light on dark, then the caret forms dark on light.
    constexpr int w = 9, h = 14, first = ' ', count = 'Z' - ' ' + 1;
    juce::Image strip (juce::Image::ARGB, w, 2 * count * h, true);
    {
        juce::Graphics g (strip);
        g.setFont (juce::Font ((float) h - 2.0f, juce::Font::bold));

        for (int form = 0; form < 2; ++form)
            for (int i = 0; i < count; ++i)
            {
                const juce::Rectangle<int> cell (0, (form * count + i) * h, w, h);
                g.setColour (form == 0 ? juce::Colour (0xFF101820) : juce::Colour (0xFFFF6C00));
                g.fillRect (cell);
                g.setColour (form == 0 ? juce::Colour (0xFFFFB070) : juce::Colours::black);
                g.drawFittedText (juce::String::charToString ((juce::juce_wchar) (first + i)), cell, juce::Justification::centred, 1, 0.5f);
            }
    }

    GuiTest::TestDesktop desktop { 200, 60 };
    desktop.putOnScreen();
    GFXDisplay display ("preset");
    desktop.addAndMakeVisible (display);
    display.setBounds (10, 10, 12 * w + 4, h + 6);
    display.setColour (GFXDisplay::backgroundColourId, juce::Colour (0xFF101820));
    display.setFontStrip (strip, h, (juce::juce_wchar) first);
    display.setText ("WARM PAD");
    ASSERT_EQ (display.getNumCells(), 12);

    GuiTest::click (display);
    ASSERT_TRUE (display.hasKeyboardFocus (false));
    writeRender (display, "display_font_strip.png");

    // Cells start 2 pixels in and 3 down; the caret sits on the cell after the text.
    const auto image = display.createComponentSnapshot (display.getLocalBounds(), false);
    auto cellPixels = [&] (int cell, std::function<bool (juce::Colour)> matches)
    {
        return GuiTest::countPixels (image, { 2 + cell * w, 3, w, h }, matches);
    };
    const auto caretOrange = [] (juce::Colour c) { return c.getRed() > 200 && c.getBlue() < 60; };
    const auto glyphInk = [] (juce::Colour c) { return c.getBrightness() > 0.6f; };

    EXPECT_GT (cellPixels (8, caretOrange), w * h / 2);
    EXPECT_EQ (cellPixels (0, caretOrange), 0);
    EXPECT_GT (cellPixels (0, glyphInk), 5);     // "W"
    EXPECT_EQ (cellPixels (4, glyphInk), 0);     // the space
    EXPECT_EQ (cellPixels (10, glyphInk), 0);    // past the end
}
