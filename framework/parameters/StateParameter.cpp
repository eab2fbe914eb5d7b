/*
 * Gives a boolean parameter the text forms "on" and "off"; other text is left to BoolParameter's
 * own reading.
 */
#include "framework/parameters/StateParameter.h"

StateParameter::StateParameter (int parameterIndex, const juce::String& parameterName, const juce::String& defaultText)
    : BoolParameter (parameterIndex, parameterName)
{
    // The qualified call names this class's reader; during construction a further derived class's
    // override could not be reached anyway.
    StateParameter::setText (defaultText, true);
}

StateParameter::StateParameter (const StateParameter& source, int newIndex, const juce::String& newName)
    : BoolParameter (source, newIndex, newName)
{
}

Parameter* StateParameter::clone (int newIndex, const juce::String& newName) const
{
    return new StateParameter (*this, newIndex, newName);
}

juce::String StateParameter::getText() const
{
    return getBoolValue() ? "on" : "off";
}

void StateParameter::setText (const juce::String& text, bool notify)
{
    // The case is ignored, so "OFF" sets false without reaching the base class.
    if (text.equalsIgnoreCase ("on"))
        setBoolValue (true, notify);
    else if (text.equalsIgnoreCase ("off"))
        setBoolValue (false, notify);
    else
        BoolParameter::setText (text, notify);
}
