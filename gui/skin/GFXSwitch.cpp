/*
 * Sets up a slider from 0 to 1 whose drag direction comes from the skin's "style", with setStyle
 * keeping the stored style and the JUCE slider style in step.
 */
#include "gui/skin/GFXSwitch.h"

#include "gui/skin/SkinXml.h"

GFXSwitch::GFXSwitch (const juce::String& componentName) : SkinSlider (componentName)
{
    // The step of 0.005 gives 201 positions, both ends included.
    setRange (0.0, 1.0, 0.005);
    setValue (0.0, juce::dontSendNotification);
    setStyle (rotary);
}

void GFXSwitch::loadFromXml (const juce::XmlElement& element, Skin& skin)
{
    const auto text = SkinXml::getString (element, "style");

    if (text.equalsIgnoreCase ("Rotary"))
        setStyle (rotary);
    else if (text.equalsIgnoreCase ("Horizontal"))
        setStyle (horizontal);
    else if (text.equalsIgnoreCase ("Vertical"))
        setStyle (vertical);

    SkinSlider::loadFromXml (element, skin);
}

void GFXSwitch::setStyle (Style newStyle)
{
    style = newStyle;
    // Rotary is the fallback here, and it too is dragged up and down.
    setSliderStyle (style == vertical     ? juce::Slider::LinearVertical
                    : style == horizontal ? juce::Slider::LinearHorizontal
                                          : juce::Slider::RotaryVerticalDrag);
}

juce::String GFXSwitch::getUnboundText()
{
    // Uses the slider's own formatting, so no parameter is needed for the text.
    return getTextFromValue (getValue());
}
