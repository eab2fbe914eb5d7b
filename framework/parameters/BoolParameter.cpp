/*
 * Holds a switch as an atomic 0 or 1. Each setter reduces its input to a bool and passes it to
 * setBoolValue, the one place that writes the value after construction. From there valueChanged is
 * reached only when the state really flips.
 */
#include "framework/parameters/BoolParameter.h"

#include "framework/parameters/ParameterText.h"

#include <cmath>

BoolParameter::BoolParameter (int parameterIndex, const juce::String& parameterName)
    : Parameter (parameterIndex, parameterName)
{
}

BoolParameter::BoolParameter (int parameterIndex, const juce::String& parameterName, const juce::String& defaultText)
    : BoolParameter (parameterIndex, parameterName)
{
    BoolParameter::setText (defaultText, true);
}

// The state goes straight into the new object's value, so copying does not pass through
// valueChanged.
BoolParameter::BoolParameter (const BoolParameter& source, int newIndex, const juce::String& newName)
    : Parameter (source, newIndex, newName), value (source.getBoolValue() ? 1u : 0u)
{
}

Parameter* BoolParameter::clone (int newIndex, const juce::String& newName) const
{
    return new BoolParameter (*this, newIndex, newName);
}

juce::String BoolParameter::getText() const
{
    return getBoolValue() ? "true" : "false";
}

void BoolParameter::setFloatValue (float newValue, bool notify) noexcept
{
    // Any non-zero number is on: 0.2 switches on here, but off through setNormalisedValue.
    setBoolValue (newValue != 0.0f, notify);
}

void BoolParameter::setNormalisedValue (float newValue, bool notify) noexcept
{
    const float x = std::isnan (newValue) ? 0.0f : juce::jlimit (0.0f, 1.0f, newValue);
    // The midpoint belongs to on: 0.5 switches on, 0.49 off, and NaN, taken as 0 above, off.
    setBoolValue (x >= 0.5f, notify);
}

void BoolParameter::setIntValue (int newValue, bool notify) noexcept
{
    setBoolValue (newValue != 0, notify);
}

void BoolParameter::setBoolValue (bool newValue, bool notify) noexcept
{
    // Setting the state it already has ends here, so repeated writes cause no further change
    // calls.
    if (exchangeIfDifferent (value, newValue ? 1u : 0u))
        valueChanged (notify);
}

void BoolParameter::setText (const juce::String& text, bool notify)
{
    // Keywords are case-sensitive; anything else is read as a normalised number.
    if (text == "true" || text == "1" || text == "on" || text == "yes")
        setBoolValue (true, notify);
    else if (text == "false" || text == "0" || text == "off" || text == "no")
        setBoolValue (false, notify);
    else
        setNormalisedValue (ParameterText::readFloat (text), notify);
}

void BoolParameter::setFromParameter (const Parameter& other, bool notify)
{
    setBoolValue (other.getBoolValue(), notify);
}
