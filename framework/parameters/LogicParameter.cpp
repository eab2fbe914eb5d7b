/*
 * Gives a BoolParameter the text form "1" and "0", leaving the value and its change handling to
 * the base.
 */
#include "framework/parameters/LogicParameter.h"

LogicParameter::LogicParameter (int parameterIndex, const juce::String& parameterName, const juce::String& defaultText)
    : BoolParameter (parameterIndex, parameterName)
{
    // Read here because the base constructor used above takes no default text.
    LogicParameter::setText (defaultText, true);
}

LogicParameter::LogicParameter (const LogicParameter& source, int newIndex, const juce::String& newName)
    : BoolParameter (source, newIndex, newName)
{
}

Parameter* LogicParameter::clone (int newIndex, const juce::String& newName) const
{
    return new LogicParameter (*this, newIndex, newName);
}

juce::String LogicParameter::getText() const
{
    return getBoolValue() ? "1" : "0";
}

// Texts other than the two digits fall through to the base, so "true" and "off" work as well, and
// "0.3" is read as a normalised number and switches off.
void LogicParameter::setText (const juce::String& text, bool notify)
{
    if (text == "1")
        setBoolValue (true, notify);
    else if (text == "0")
        setBoolValue (false, notify);
    else
        BoolParameter::setText (text, notify);
}
