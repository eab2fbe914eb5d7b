#include "gui/skin/GFXKnob.h"

GFXKnob::GFXKnob (const juce::String& componentName) : SkinSlider (componentName)
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
}

//==============================================================================
PitchBender::PitchBender (const juce::String& componentName) : GFXKnob (componentName)
{
    setRange (-1.0, 1.0, 0.0);
    setValue (0.0, juce::dontSendNotification);
}

void PitchBender::updateFromParameter (Parameter* changed)
{
    if (changed != nullptr)
        setValue (2.0 * changed->getNormalisedValue() - 1.0, juce::dontSendNotification);
}

void PitchBender::valueChanged()
{
    setNormalisedValueFromUser ((float) ((getValue() + 1.0) * 0.5));
}

void PitchBender::stoppedDragging()
{
    GFXKnob::stoppedDragging();
    // Right after the gesture end the centre is set like a user's change. (JUCE 7
    // runs valueChanged at once even for an asynchronous notification, so this
    // says so plainly.)
    setValue (0.0, juce::sendNotificationSync);
}

//==============================================================================
ModWheel::ModWheel (const juce::String& componentName) : GFXKnob (componentName) {}

void ModWheel::stoppedDragging()
{
    GFXKnob::stoppedDragging();
    setValue (0.0, juce::sendNotificationSync);
}
