/*
 * Puts "yes" and "no" in front of the text handling of BoolParameter, which keeps the value and
 * does the notifying.
 */
#include "framework/parameters/AnswerParameter.h"

AnswerParameter::AnswerParameter (int parameterIndex, const juce::String& parameterName, const juce::String& defaultText)
    : BoolParameter (parameterIndex, parameterName)
{
    // The base constructor used here reads no default text, so it is read once, by this class's
    // own rules.
    AnswerParameter::setText (defaultText, true);
}

AnswerParameter::AnswerParameter (const AnswerParameter& source, int newIndex, const juce::String& newName)
    : BoolParameter (source, newIndex, newName)
{
}

Parameter* AnswerParameter::clone (int newIndex, const juce::String& newName) const
{
    return new AnswerParameter (*this, newIndex, newName);
}

juce::String AnswerParameter::getText() const
{
    return getBoolValue() ? "yes" : "no";
}

// Other texts go on to the base, so "on" or "0.7" also switches it on.
void AnswerParameter::setText (const juce::String& text, bool notify)
{
    if (text == "yes")
        setBoolValue (true, notify);
    else if (text == "no")
        setBoolValue (false, notify);
    else
        BoolParameter::setText (text, notify);
}
