/*
 * Remembers the last toggle state that came from or went to the parameter, and writes only when
 * the button differs from it and no parameter update is running.
 */
#include "gui/BoolParameterBinding.h"

void BoolParameterBinding::updateFromParameter (Parameter* parameter)
{
    if (parameter == nullptr)
        return;

    const juce::ScopedValueSetter<bool> guard (updating, true);
    lastToggleState = parameter->getBoolValue();
    button.setToggleState (lastToggleState, juce::dontSendNotification);
}

void BoolParameterBinding::writeToggleStateToParameter()
{
    const bool state = button.getToggleState();

    if (updating || state == lastToggleState)
        return;

    lastToggleState = state;
    setParameterBoolValue (state);
}
