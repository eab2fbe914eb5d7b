/*
 * Checks the standard buttons in two ways: bound to parameters and driven by a simulated mouse,
 * and on their own through layout and rendered pixels. In the bound test a click travels from
 * button to parameter and a change travels back through the message loop, while a listener counts
 * notifications to expose any echo. The remaining tests render onto a test desktop and count dark
 * or coloured pixels in chosen areas, and the last one lays out a page of controls and saves its
 * picture.
 */
#include "ControlTestSupport.h"

#include "framework/parameters/BoolParameter.h"
#include "gui/CheckBox_V2.h"
#include "gui/ComboBoxButton.h"
#include "gui/DefaultResourceCheckBox.h"
#include "gui/IconLibrary.h"
#include "gui/ModulationSlider.h"
#include "gui/RadioButtons_V2.h"
#include "gui/TextButtonWithIcon.h"
#include "gui/ToolbarDrawableButton.h"

using GuiTest::TestDesktop;

namespace
{
    struct ValueCounter : Parameter::Listener
    {
        void parameterValueChanged (Parameter*) override { ++count; }
        int count = 0;
    };

    // The counter belongs to the fixture and so outlives the parameters made inside a test, which
    // it joins as a listener and never leaves.
    struct BoundButtons : ::testing::Test
    {
        void SetUp() override { desktop.putOnScreen(); }

        /** Lets the parameter's controller refresh run. */
        void deliverParameterUpdate() { GuiTest::pumpMessages(); }

        TestDesktop desktop { 400, 200 };
        // Takes the desktop by reference, so it has to be declared after it: members are
        // constructed in order of declaration.
        GuiTest::ScreenMouse mouse { desktop };
        ValueCounter counter;
    };

    std::unique_ptr<juce::Drawable> icon (int id)
    {
        return DefaultLookAndFeel::createIconDrawable (id);
    }
}

TEST_F (BoundButtons, EachBoundButtonWritesClicksAndNeverEchoesUpdates)
{
    juce::OwnedArray<BoolParameter> parameters;   // outlive the buttons bound to them
    for (int i = 0; i < 3; ++i)
        parameters.add (new BoolParameter (i, "Bound", "false"));

    CheckBox_V2 checkBox ("Enable");
    TextButtonWithIcon iconButton ("Lock");
    ToolbarDrawableButton toolbarButton ("Solo", IconLibrary::locked);
    iconButton.setClickingTogglesState (true);
    toolbarButton.setClickingTogglesState (true);
    // Both drawables are temporaries that are destroyed at the end of this statement.
    iconButton.setIcons (*icon (IconLibrary::locked), icon (IconLibrary::unlocked).get());

    // The same three objects seen through their two base classes. The entries must stay in the
    // same order, because the loop uses one index for both arrays and for the parameters.
    juce::Button* const buttons[] = { &checkBox, &iconButton, &toolbarButton };
    ParameterController* const controllers[] = { &checkBox, &iconButton, &toolbarButton };

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (buttons[i]->getName());
        auto& button = *buttons[i];
        auto& bound = *parameters[i];
        // Listens before the button is attached, so a write caused by attaching would be counted
        // and break the zero expected below.
        bound.addListener (&counter);
        counter.count = 0;

        desktop.addAndMakeVisible (button);
        button.setBounds (10, 10, 120, 22);
        controllers[i]->attachToParameter (&bound);
        EXPECT_FALSE (button.getToggleState());
        EXPECT_EQ (counter.count, 0);

        // A click sets the parameter with notification.
        mouse.clickAt (button, { 60, 11 });
        EXPECT_TRUE (button.getToggleState());
        EXPECT_TRUE (bound.getBoolValue());
        // Exactly one notification for a click, so neither the press nor the release may write a
        // second time.
        EXPECT_EQ (counter.count, 1);

        // A parameter change moves the button and sends nothing back.
        bound.setBoolValue (false, true);
        // One from the click and one from setBoolValue() itself. The count must still be 2 once
        // the refresh has moved the button, or the button has written the value back.
        EXPECT_EQ (counter.count, 2);
        deliverParameterUpdate();
        EXPECT_FALSE (button.getToggleState());
        EXPECT_EQ (counter.count, 2);

        // A value the button has not been shown yet survives the mouse passing
        // over the button (JUCE reports hovering as a state change too).
        bound.setBoolValue (true, false);
        // The parameter is now true while the button still shows false. If hovering wrote the
        // button's state, the parameter would fall back to false. The pointer enters at a corner
        // and then leaves to a point outside the button, so both changes are covered.
        mouse.moveTo (button, { 5, 5 });
        mouse.moveTo (desktop, { 300, 150 });
        EXPECT_TRUE (bound.getBoolValue());
        EXPECT_EQ (counter.count, 2);

        // The next button is placed at the same bounds, so this one has to make way for it to
        // receive the clicks.
        desktop.removeChildComponent (&button);
    }
}

TEST (CheckBox_V2, TickFollowsStateAndEnablement)
{
    TestDesktop desktop;
    CheckBox_V2 box ("Use my own map file");
    desktop.addAndMakeVisible (box);
    box.setHeightAndFitWidth (20);

    const auto font = desktop.lookAndFeel.getTextButtonFont (box, 20);
    // The 24 is where the text starts, 1.2 x the height of 20, so the box is just wide enough for
    // its label.
    EXPECT_EQ (box.getWidth(), font.getStringWidth ("Use my own map file") + 24);
    EXPECT_EQ (box.getHeight(), 20);
    EXPECT_FALSE (box.getWantsKeyboardFocus());
    EXPECT_FALSE (box.getTick().isVisible());

    box.setChecked (true, juce::dontSendNotification);
    EXPECT_TRUE (box.isChecked());
    EXPECT_TRUE (box.getTick().isVisible());
    // A box 20 high with a margin of 3 on each side leaves a square of 14 for the tick.
    EXPECT_TRUE (juce::Rectangle<int> (3, 3, 14, 14).contains (box.getTick().getBoundsInParent()));
    EXPECT_FLOAT_EQ (box.getTick().getAlpha(), 1.0f);

    box.setEnabled (false);
    // JUCE keeps a component's alpha in eight bits, so 0.5 does not come back exactly and needs
    // the tolerance.
    EXPECT_NEAR (box.getTick().getAlpha(), 0.5f, 0.01f);

    // The drawn box: raised square on the left, text from 1.2 x height.
    box.setEnabled (true);
    const auto image = GuiTest::render (box);
    // Transparent black also has a brightness of 0, so the alpha test keeps the empty background
    // from counting as ink.
    const auto isDark = [] (juce::Colour c) { return c.getAlpha() > 200 && c.getBrightness() < 0.3f; };
    EXPECT_GT (GuiTest::countPixels (image, { 3, 3, 14, 14 }, isDark), 20);                       // the tick
    EXPECT_GT (GuiTest::countPixels (image, { 24, 0, box.getWidth() - 24, 20 }, isDark), 40);    // the text
    // Columns 20 to 22 lie between the box and the text, which starts at 24, and must stay fully
    // transparent.
    EXPECT_EQ (GuiTest::countPixels (image, { 20, 0, 3, 20 }, [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);
}

TEST (TextButtonWithIcon, IconsLayoutAndFit)
{
    TestDesktop desktop;
    TextButtonWithIcon button ("Options");
    desktop.addAndMakeVisible (button);
    EXPECT_EQ (button.getTooltip(), "Options");
    EXPECT_FALSE (button.getWantsKeyboardFocus());

    // Without a toggled icon the normal one shows in both states.
    button.setIcons (*icon (IconLibrary::settings), nullptr);
    button.setText ("Options", false);
    button.fitToText (24);
    const int textWidth = desktop.lookAndFeel.getTextButtonFont (button, 24).getStringWidth ("Options");
    // For a height of 24: an icon side of 22, then 24 x 0.833 = 19.99 cut to 19, then 2, which
    // makes 43 plus the width of the text.
    EXPECT_EQ (button.getWidth(), 22 + (int) (24 * 0.833f) + 2 + textWidth);
    EXPECT_EQ (button.getIconArea(), juce::Rectangle<int> (1, 1, 22, 22));

    // Renders anew at every call, so off keeps the picture from before the toggle for comparison
    // with a later one.
    const auto iconPixels = [&] { return GuiTest::render (button).getClippedImage (button.getIconArea()); };
    const auto off = iconPixels();
    EXPECT_TRUE (button.getNormalIcon()->isVisible());
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_FALSE (button.getNormalIcon()->isVisible());
    EXPECT_TRUE (button.getToggledIcon()->isVisible());
    const auto isDark = [] (juce::Colour c) { return c.getBrightness() < 0.3f; };
    // Equal ink in both states stands for the same icon, and the minimum on the next line rules
    // out two empty pictures passing as equal.
    EXPECT_EQ (GuiTest::countPixels (iconPixels(), off.getBounds(), isDark), GuiTest::countPixels (off, off.getBounds(), isDark));
    EXPECT_GT (GuiTest::countPixels (off, off.getBounds(), isDark), 20);

    // Icon on the right: the square of side height - 8 at x = width - side - 1, y = 3.
    button.setIconBorder ({ 3, 1, 5, 1 });
    button.setIconOnRight (true);
    // Height 24 less 3 above and 5 below gives a side of 16, and the right border of 1 sets x.
    EXPECT_EQ (button.getIconArea(), juce::Rectangle<int> (button.getWidth() - 16 - 1, 3, 16, 16));
    EXPECT_TRUE (button.getIconArea().contains (button.getToggledIcon()->getBoundsInParent()));

    button.setEnabled (false);
    // The button is still toggled on, so the normal icon is hidden here, yet it is dimmed all the
    // same.
    EXPECT_NEAR (button.getNormalIcon()->getAlpha(), 0.5f, 0.01f);
}

TEST (ToolbarDrawableButton, BoxOnlyWhenTogglingOverOrDown)
{
    TestDesktop desktop;
    ToolbarDrawableButton button ("Copy", IconLibrary::copy);
    desktop.addAndMakeVisible (button);
    button.setBounds (0, 0, 28, 28);
    EXPECT_EQ (button.getTooltip(), "Copy");
    EXPECT_EQ (button.getEdgeIndent(), 1);

    // Black icon on a transparent background: no box while idle.
    const auto idle = GuiTest::render (button);
    EXPECT_EQ (idle.getPixelAt (1, 1).getAlpha(), 0);
    EXPECT_GT (GuiTest::countPixels (idle, idle.getBounds(), [] (juce::Colour c) { return c.getAlpha() > 200 && c.getBrightness() < 0.2f; }), 20);

    button.setClickingTogglesState (true);
    // Toggling is enabled but the button is still off and idle, so ink near the left edge, halfway
    // down, comes from the box and not from a pressed state.
    EXPECT_GT (GuiTest::render (button).getPixelAt (4, 14).getAlpha(), 0);

    // The icon takes the button's text colour.
    button.setColour (juce::DrawableButton::textColourId, juce::Colours::red);
    button.sendLookAndFeelChange();
    const auto red = GuiTest::render (button);
    // Asking for much red with little green leaves out both the former black and any white or
    // grey.
    EXPECT_GT (GuiTest::countPixels (red, red.getBounds(), [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 80; }), 20);
}


TEST (StandardControls, OnePageOfEveryControlPaints)
{
    // A settings page as the option pages lay them out, rendered for people to look at.
    struct Page : juce::Component
    {
        // The opaque grey has a brightness of about 0.77, well above the ink limit of 0.3, so only
        // what the controls draw is counted.
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFFC5C5C5)); }
    };

    TestDesktop desktop (520, 260);
    Page page;
    desktop.addAndMakeVisible (page);
    page.setBounds (desktop.getLocalBounds());

    CheckBox_V2 checkBox ("Multi-core rendering");
    TextButtonWithIcon iconButton ("Lock");
    ToolbarDrawableButton toolbarButton ("Copy", IconLibrary::copy);
    ComboBoxButton combo;
    DefaultResourceCheckBox mapFile;
    RadioButtons_V2 radio ("Retrigger mode", { "Never", "Always", "Legato" });
    ModulationSlider slider;

    for (juce::Component* c : std::initializer_list<juce::Component*> { &checkBox, &iconButton, &toolbarButton, &combo, &mapFile, &radio, &slider })
        page.addAndMakeVisible (c);

    // Position and size come from separate calls here: the fitting call works out the width from
    // the label.
    checkBox.setTopLeftPosition (10, 10);
    checkBox.setHeightAndFitWidth (20);
    checkBox.setChecked (true, juce::dontSendNotification);
    iconButton.setIcons (*icon (IconLibrary::locked), icon (IconLibrary::unlocked).get());
    iconButton.setText ("Lock", false);
    iconButton.setTopLeftPosition (10, 40);
    iconButton.fitToText (24);
    toolbarButton.setBounds (120, 40, 24, 24);
    toolbarButton.setClickingTogglesState (true);

    PopupMenuEx qualities ("quality");
    qualities.addItem (0, "Draft");
    qualities.addItem (1, "High quality");
    combo.setPopupMenu (qualities, false);
    combo.setSelectedId (1, false);
    combo.setBounds (10, 74, 150, 22);

    mapFile.setBounds (10, 106, 480, 22);
    mapFile.setFile (juce::File ("/tmp/Plix-562/Default.hpmap"), false);
    radio.setTopLeftPosition (10, 140);
    radio.setSizeToFit (-1, -1);
    radio.setSelectedIndex (1, false);
    slider.setBounds (250, 150, 216, 40);
    slider.setValue (0.5, juce::dontSendNotification);
    slider.setModulationAmount (0.8f);

    const auto image = GuiTest::render (desktop);
    const auto ink = [] (juce::Colour c) { return c.getBrightness() < 0.3f; };

    // The page fills the desktop from its top left corner, so a control's bounds within the page
    // serve directly as coordinates in the image.
    for (juce::Component* c : std::initializer_list<juce::Component*> { &checkBox, &iconButton, &toolbarButton, &combo, &mapFile, &radio, &slider })
        EXPECT_GT (GuiTest::countPixels (image, c->getBounds(), ink), 30) << c->getName();

    EXPECT_EQ (combo.getButton().getButtonText(), "High quality");
    // Nothing checks the saved file; it goes to the renders folder beside the test program.
    plixtest::writeRender (desktop, "standard_controls.png");
}
