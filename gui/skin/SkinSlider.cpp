/*
 * Keeps a slider and its bound parameter in step. User movement goes out through valueChanged,
 * bracketed by the drag callbacks as one gesture, while parameter changes come back through
 * updateFromParameter without notification, so the two directions never feed each other. Painting
 * picks a strip frame from the slider's value, or falls back to a stock slider with text.
 */
#include "gui/skin/SkinSlider.h"

SkinSlider::SkinSlider (const juce::String& componentName) : juce::Slider (componentName)
{
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setRange (0.0, 1.0, 0.0);
    setValue (0.0, juce::dontSendNotification);
}

void SkinSlider::loadFromXml (const juce::XmlElement& element, Skin& skin)
{
    // The base must read the element first: the bounds below use the position and frame size it
    // leaves in the shared fields.
    BaseGFXController::loadFromXml (element, skin);
    setBounds (left, top, frameWidth, frameHeight);
    repaint();
}

void SkinSlider::updateFromParameter (Parameter* changed)
{
    // A null parameter leaves the slider where it stands.
    if (changed != nullptr)
        setValue (changed->getNormalisedValue(), juce::dontSendNotification);
}

void SkinSlider::valueChanged()
{
    setNormalisedValueFromUser ((float) getValue());
}

void SkinSlider::startedDragging()
{
    beginGesture();
}

void SkinSlider::stoppedDragging()
{
    endGesture();
}

double SkinSlider::getProportion() const
{
    const double range = getMaximum() - getMinimum();
    // An empty range gives 0 instead of dividing by zero; with the constructor's range of 0 to 1,
    // a value of 0.25 gives 0.25.
    return range > 0.0 ? (getValue() - getMinimum()) / range : 0.0;
}

juce::String SkinSlider::getUnboundText()
{
    return juce::String::formatted ("%f", getValue());
}

void SkinSlider::paint (juce::Graphics& g)
{
    if (! hasFrameImage())
    {
        paintPlainLook (g);
        return;
    }

    // Any disabled parent disables the widget too.
    drawFrame (g, isEnabled() ? getFrameForProportion (getProportion()) : 0);
}

void SkinSlider::paintPlainLook (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    g.setColour (juce::Colour::greyLevel (0.7f));
    g.drawRect (bounds, 1);

    // Qualified because paint is overridden here; it runs before the texts so that they lie on
    // top.
    juce::Slider::paint (g);

    auto* bound = getParameter();
    g.setColour (juce::Colours::black);
    g.setFont (juce::Font (13.0f));
    g.drawFittedText (bound != nullptr ? bound->getText() : getUnboundText(), bounds, juce::Justification::centredTop, 2, 0.7f);
    g.drawFittedText (bound != nullptr ? bound->getName() : juce::String(), bounds, juce::Justification::centredBottom, 2, 0.7f);
}
