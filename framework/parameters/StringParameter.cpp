/*
 * Keeps a parameter's value as text under a read/write lock and parses the numeric readings from
 * it on each call. The numeric setters print their argument and go through setText, the one place
 * that replaces the text after construction and calls valueChanged.
 */
#include "framework/parameters/StringParameter.h"

#include "framework/parameters/ParameterText.h"

StringParameter::StringParameter (int parameterIndex, const juce::String& parameterName, const juce::String& initialValue)
    : Parameter (parameterIndex, parameterName), value (initialValue)
{
}

// getText holds the source's read lock, so the copy is whole even while another thread sets the
// source.
StringParameter::StringParameter (const StringParameter& source, int newIndex, const juce::String& newName)
    : Parameter (source, newIndex, newName), value (source.getText())
{
}

Parameter* StringParameter::clone (int newIndex, const juce::String& newName) const
{
    return new StringParameter (*this, newIndex, newName);
}

juce::String StringParameter::getText() const
{
    const juce::ScopedReadLock sl (lock);
    return value;
}

float StringParameter::getFloatValue() const noexcept
{
    return ParameterText::readFloat (getText());
}

float StringParameter::getNormalisedValue() const noexcept
{
    // Text "3.5" gives 1 and text without a number gives 0; the stored text stays as it is.
    return juce::jlimit (0.0f, 1.0f, getFloatValue());
}

int StringParameter::getIntValue() const noexcept
{
    return ParameterText::readInteger (getText());
}

bool StringParameter::getBoolValue() const noexcept
{
    // The stored reading: true when the leading integer is 0 (so also for no number).
    return getIntValue() == 0;
}

void StringParameter::setText (const juce::String& text, bool notify)
{
    bool changed = false;

    {
        const juce::ScopedWriteLock sl (lock);

        // Setting equal text ends here without a valueChanged call.
        if (value != text)
        {
            value = text;
            changed = true;
        }
    }

    // Listeners run outside the lock, so they may read this parameter.
    if (changed)
        valueChanged (notify);
}

void StringParameter::setFloatValue (float newValue, bool notify) noexcept
{
    // Six significant digits are kept: 0.1234567 is stored as "0.123457", so reading back can
    // differ slightly.
    setText (ParameterText::printNumber ((double) newValue, 6), notify);
}

void StringParameter::setNormalisedValue (float newValue, bool notify) noexcept
{
    // Nothing is limited on the way in: 2.0 is stored as "2", and getNormalisedValue then returns
    // 1.
    setFloatValue (newValue, notify);
}

void StringParameter::setIntValue (int newValue, bool notify) noexcept
{
    setText (juce::String (newValue), notify);
}

void StringParameter::setBoolValue (bool newValue, bool notify) noexcept
{
    setText (newValue ? "true" : "false", notify);
}

void StringParameter::setFromParameter (const Parameter& other, bool notify)
{
    setText (other.getText(), notify);
}
