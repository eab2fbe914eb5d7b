#include "ControlTestSupport.h"

#include "framework/parameters/IntParameter.h"
#include "gui/ImageRadioButtons.h"
#include "gui/ModulationSlider.h"
#include "gui/RadioButtons_V2.h"

using GuiTest::TestDesktop;

namespace
{
    struct RadioLog : RadioButtons_V2::Listener, Parameter::Listener
    {
        void radioButtonChanged (RadioButtons_V2* group) override { log.add ("changed " + juce::String (group->getSelectedIndex())); }
        void parameterValueChanged (Parameter* p) override        { log.add ("parameter " + juce::String (p->getIntValue())); }

        juce::StringArray log;
    };

    juce::Array<bool> toggles (const RadioButtons_V2& group)
    {
        juce::Array<bool> states;
        for (int i = 0; i < group.getNumButtons(); ++i)
            states.add (group.getButton (i)->getToggleState());
        return states;
    }
}

TEST (RadioButtons_V2, SelectionByIndexClickAndParameter)
{
    TestDesktop desktop;
    desktop.putOnScreen();
    GuiTest::ScreenMouse mouse (desktop);
    IntParameter parameter (3, "Retrigger", 0, 2, 0);
    RadioLog log;
    parameter.addListener (&log);

    RadioButtons_V2 group ("Retrigger mode", { "Never", "Always", "Legato" });
    desktop.addAndMakeVisible (group);
    group.setSizeToFit (-1, -1);
    group.addListener (&log);
    group.addListener (&log);
    EXPECT_EQ (group.getSelectedIndex(), -1);

    // Fitted: every button as wide as the panel's content, 18 high, 2 apart.
    const auto content = group.getPanel().getContentBounds();
    const auto font = desktop.lookAndFeel.getTextButtonFont (*group.getButton (0), 18);
    const int widest = juce::jmax (font.getStringWidth ("Never"), font.getStringWidth ("Always"), font.getStringWidth ("Legato")) + 21;
    EXPECT_EQ (group.getWidth(), juce::jmax (group.getPanel().getTitleFont().getStringWidth ("Retrigger mode") + 20, widest + 16));
    EXPECT_EQ (content.getWidth(), group.getWidth() - 16);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (group.getButton (i)->getWidth(), content.getWidth());
        EXPECT_EQ (group.getButton (i)->getHeight(), 18);
        EXPECT_EQ (group.getButton (i)->getY(), 20 * i);
        EXPECT_FALSE (group.getButton (i)->getWantsKeyboardFocus());
    }

    group.attachToParameter (&parameter);
    EXPECT_EQ (group.getSelectedIndex(), 0);
    EXPECT_TRUE (log.log.isEmpty());

    // A click: the listeners, then the parameter; clicking it again notifies again.
    mouse.clickAt (*group.getButton (2), { 10, 9 });
    EXPECT_EQ (toggles (group), juce::Array<bool> ({ false, false, true }));
    mouse.clickAt (*group.getButton (2), { 10, 9 });
    EXPECT_TRUE (group.getButton (2)->getToggleState());
    EXPECT_EQ (log.log, juce::StringArray ({ "changed 2", "parameter 2", "changed 2" }));

    // From the parameter: selected, nobody told, nothing written back.
    log.log.clear();
    parameter.setIntValue (1, false);
    parameter.triggerControllerUpdate();
    GuiTest::pumpMessages();
    EXPECT_EQ (group.getSelectedIndex(), 1);
    EXPECT_TRUE (log.log.isEmpty());

    // Out of range selects none and turns every button off.
    for (int index : { 3, -1, 99 })
    {
        group.setSelectedIndex (1, false);
        group.setSelectedIndex (index, false);
        EXPECT_EQ (group.getSelectedIndex(), -1) << index;
        EXPECT_EQ (toggles (group), juce::Array<bool> ({ false, false, false }));
    }

    plixtest::writeRender (group, "radio_buttons.png");
}

TEST (RadioButtons_V2, PaintsCirclesDotAndText)
{
    TestDesktop desktop;
    RadioButton on ("Always"), low ("Low");
    for (auto* b : { &on, &low })
        desktop.addAndMakeVisible (*b);
    on.setSize (80, 18);
    on.setToggleState (true, juce::dontSendNotification);

    const auto image = GuiTest::render (on);
    const auto isBlack = [] (juce::Colour c) { return c.getAlpha() > 220 && c.getBrightness() < 0.15f; };
    // d = 14: the dot at (4, 6), 6 wide.
    EXPECT_GE (GuiTest::countPixels (image, { 4, 6, 6, 6 }, isBlack), 16);
    EXPECT_GT (GuiTest::countPixels (image, { 19, 0, 61, 18 }, [] (juce::Colour c) { return c.getAlpha() > 120 && c.getBrightness() < 0.4f; }), 30);   // the text from 1.2 x 18 - 2

    // 5 pixels high: no circle, only the text.
    low.setSize (60, 5);
    const auto flat = GuiTest::render (low);
    EXPECT_EQ (GuiTest::countPixels (flat, { 0, 0, 4, 5 }, [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);
}

TEST (ModulationSlider, RangeAmountClampAndLiveBar)
{
    TestDesktop desktop;
    ModulationSlider slider;
    desktop.addAndMakeVisible (slider);
    slider.setBounds (0, 0, 216, 40);

    EXPECT_EQ (slider.getMinimum(), -1.0);
    EXPECT_EQ (slider.getMaximum(), 1.0);
    EXPECT_EQ (slider.getValue(), 0.0);
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_FLOAT_EQ (slider.getTrackLength(), 200.0f);

    // Clamped; an equal amount stores nothing and repaints nothing.
    slider.setModulationAmount (3.0f);
    EXPECT_EQ (slider.getModulationAmount(), 1.0f);
    slider.setModulationAmount (1.5f);
    EXPECT_EQ (slider.getModulationAmount(), 1.0f);
    slider.setModulationAmount (-7.0f);
    EXPECT_EQ (slider.getModulationAmount(), -1.0f);

    // The bar: slider value x source amount x half the track.
    struct Case { double value; float amount; float expected; };
    for (const auto& c : { Case { 0.0, 1.0f, 0.0f }, Case { -1.0, 1.0f, -100.0f }, Case { 0.5, -0.5f, -25.0f }, Case { 1.0, 1.0f, 100.0f } })
    {
        slider.setValue (c.value, juce::dontSendNotification);
        slider.setModulationAmount (c.amount);
        EXPECT_FLOAT_EQ (slider.getLiveBarLength(), c.expected) << c.value << " x " << c.amount;
    }

    // Drawn: at -1 x 1 the red bar runs from the centre to the left only.
    slider.setValue (-1.0, juce::dontSendNotification);
    slider.setModulationAmount (1.0f);
    const auto image = GuiTest::render (slider);
    const auto isRed = [] (juce::Colour c) { return c.getRed() > 120 && c.getGreen() < 40 && c.getAlpha() > 200; };
    const int barY = 20 + 10;
    EXPECT_GT (GuiTest::countPixels (image, { 10, barY - 2, 96, 4 }, isRed), 150);
    EXPECT_EQ (GuiTest::countPixels (image, { 112, barY - 2, 100, 4 }, isRed), 0);
    plixtest::writeRender (slider, "modulation_slider.png");

    // Narrower than its thumb: a negative track, drawn without complaint.
    slider.setBounds (0, 0, 10, 40);
    EXPECT_LT (slider.getTrackLength(), 0.0f);
    GuiTest::render (slider);
}

TEST (ImageRadioButtons, ThePictureBesideTheChoicesShowsTheChosenOnesFrame)
{
    PLIX_REQUIRE_DISPLAY();
    TestDesktop desktop;
    desktop.putOnScreen();
    GuiTest::ScreenMouse mouse (desktop);

    // Three frames of 40 x 30 in colours of their own; the image's 2 spare rows are no frame.
    const juce::Colour colours[] = { juce::Colours::red, juce::Colours::green, juce::Colours::blue };
    juce::Image strip (juce::Image::ARGB, 40, 3 * 30 + 2, true);
    for (int i = 0; i < 3; ++i)
        strip.clear ({ 0, i * 30, 40, 30 }, colours[i]);

    ImageRadioButtons group ("Curve", { "Convex 3", "Linear", "Concave 1" }, strip);
    desktop.addAndMakeVisible (group);
    group.setSizeToFit (-1, -1);

    // The picture is one frame, beside the buttons, which keep the width of their
    // whole text: the text's box after the circle holds every letter.
    const auto picture = group.getPictureBounds();
    EXPECT_EQ (picture.getWidth(), 40);
    EXPECT_EQ (picture.getHeight(), 30);
    for (int i = 0; i < group.getNumButtons(); ++i)
    {
        auto& b = *group.getButton (i);
        const auto button = group.getLocalArea (&b, b.getLocalBounds());
        EXPECT_LE (button.getRight() + 16, picture.getX()) << i;
        const auto font = desktop.lookAndFeel.getTextButtonFont (b, b.getHeight());
        const int textLeft = (int) (1.2f * (float) b.getHeight()) - 2;
        EXPECT_GE ((float) (b.getWidth() - textLeft), font.getStringWidthFloat (b.getButtonText())) << i;
    }

    const auto shownColour = [&]
    {
        const auto image = GuiTest::render (group);
        return image.getPixelAt (picture.getCentreX(), picture.getCentreY());
    };

    struct Case { int clicked; juce::Colour shown; };
    for (const auto& c : { Case { 2, colours[2] }, Case { 0, colours[0] }, Case { 1, colours[1] } })
    {
        mouse.clickAt (*group.getButton (c.clicked), { 6, 9 });
        EXPECT_EQ (group.getSelectedIndex(), c.clicked);
        EXPECT_EQ (group.getPicture().getFrame(), c.clicked);
        EXPECT_EQ (shownColour(), c.shown) << c.clicked;
    }

    // Selected by code without telling anyone, the picture follows all the same.
    group.setSelectedIndex (2, false);
    EXPECT_EQ (shownColour(), colours[2]);
}
