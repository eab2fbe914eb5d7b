/*
 * A click and a change from code both end in setSelectedIndex, which stores the index and then
 * makes the toggle state of the whole column match it. A click asks for notification and so
 * reaches the listeners and the parameter; a parameter update does not, so its value is never
 * written back. The buttons take their first size from their text, and resized later gives them
 * all the width of the panel's content.
 */
#include "gui/RadioButtons_V2.h"

#include "gui/ButtonDrawing.h"

RadioButton::RadioButton (const juce::String& text)
    : juce::TextButton (text)
{
    setWantsKeyboardFocus (false);
    // The button flips its own state before the group hears of the click, so pressing the chosen
    // one turns it off until setSelectedIndex turns it on again.
    setClickingTogglesState (true);
    setTriggeredOnMouseDown (true);
    fitToText (18);
}

void RadioButton::fitToText (int height)
{
    const int h = height < 0 ? getHeight() : height;
    // The text's exact width: rounded down first, the box would drop its last letter.
    const float textWidth = getLookAndFeel().getTextButtonFont (*this, h).getStringWidthFloat (getButtonText());
    // With a text 40.5 wide and height 18 this is 40.5 + 21.6, cut to 62; paintButton then starts
    // its text box at 19, leaving 43 pixels for the text.
    setSize ((int) (textWidth + 1.2f * (float) h), h);
}

void RadioButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const int width = getWidth(), height = getHeight();
    const auto base = ButtonDrawing::treatColour (*this, findColour (buttonColourId), isMouseOver, isButtonDown);
    const float d = height - 4 < 1 ? 0.0f : (float) (height - 4);

    if (width > 5 && height > 5)
    {
        juce::Path circle;
        circle.addEllipse (0.5f, 2.5f, d - 1.0f, d - 1.0f);

        const float brightness = base.getBrightness();
        ButtonDrawing::drawRaisedShape (g, circle, base, (float) (height - 5),
                                        brightness * brightness * 0.4f * base.getFloatAlpha());

        if (getToggleState())
        {
            g.setColour (juce::Colours::black);
            // The dot shares the circle's centre: at height 18, d is 14, the circle is 13 wide
            // around (7, 9) and the dot 6 wide from (4, 6).
            g.fillEllipse (0.25f * d + 0.5f, 0.25f * d + 2.5f, 0.5f * d - 1.0f, 0.5f * d - 1.0f);
        }
    }

    if (getButtonText().isNotEmpty())
    {
        const int textX = (int) (1.2f * (float) height);
        const auto colour = findColour (juce::Label::textColourId).withMultipliedAlpha (isEnabled() ? 1.0f : 0.5f);
        // The text runs to the button's right edge: a button fitted to its text
        // is only that wide, and a box 2 pixels short would drop the last letter.
        ButtonDrawing::drawButtonText (g, *this, colour, { textX - 2, 0, juce::jmax (0, width - textX + 2), height },
                                       juce::Justification::centredLeft);
    }
}

//==============================================================================
RadioButtons_V2::RadioButtons_V2 (const juce::String& title, const juce::StringArray& choices)
{
    panel.setTitle (title, false);
    addAndMakeVisible (panel);
    column.setSpacing (2);

    for (const auto& choice : choices)
    {
        auto* button = buttons.add (new RadioButton (choice));
        button->addListener (this);
        column.addAndMakeVisible (button);
    }

    panel.setContentComponent (&column, false);
}

RadioButtons_V2::~RadioButtons_V2()
{
    for (auto* button : buttons)
        button->removeListener (this);
}

void RadioButtons_V2::setSelectedIndex (int index, bool notify)
{
    selectedIndex = juce::isPositiveAndBelow (index, buttons.size()) ? index : -1;

    // The buttons change silently, since this loop is itself the answer to a click.
    for (int i = 0; i < buttons.size(); ++i)
        buttons.getUnchecked (i)->setToggleState (i == selectedIndex, juce::dontSendNotification);

    if (notify)
    {
        // A listener may delete this group, so no member may be touched after the calls until the
        // pointer has been checked.
        const juce::Component::SafePointer<juce::Component> self (this);

        listeners.callBackwards (self, [this] (Listener& l) { l.radioButtonChanged (this); });

        if (self == nullptr)
            return;

        // Reads the member again, so if a listener selected something else meanwhile, the
        // parameter gets that newer index.
        setParameterIntValue (selectedIndex);
    }

    // Runs without notify too, and also when the index stayed the same.
    selectionChanged();
}

void RadioButtons_V2::setSizeToFit (int width, int height)
{
    if (width < 0)
        for (auto* button : buttons)
            button->fitToText (-1);

    panel.setSizeToFit (width, height);
    setSize (panel.getWidth(), panel.getHeight());
    // setSize skips resized when the size is unchanged, yet the buttons may just have been
    // refitted and need the content width again.
    resized();
}

void RadioButtons_V2::buttonClicked (juce::Button* button)
{
    int position = -1;   // a button not in the group selects none

    for (int i = 0; i < buttons.size(); ++i)
        if (buttons.getUnchecked (i) == button)
            position = i;

    setSelectedIndex (position, true);
}

void RadioButtons_V2::updateFromParameter (Parameter* parameter)
{
    if (parameter != nullptr)
        setSelectedIndex (parameter->getIntValue(), false);
}

void RadioButtons_V2::resized()
{
    panel.setSizeToFit (getWidth(), getHeight());
    const int contentWidth = panel.getContentBounds().getWidth();

    for (auto* button : buttons)
        button->setSize (contentWidth, button->getHeight());
}
