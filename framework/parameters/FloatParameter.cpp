/*
 * Keeps a float inside a range that is fixed at construction. Each setter turns its input into a
 * value within the range and hands it to store, which calls valueChanged only when the number
 * differs. The getters derive the normalised, integer and switch readings from that one value.
 */
#include "framework/parameters/FloatParameter.h"

#include "framework/parameters/ParameterText.h"

#include <cmath>
#include <limits>

FloatParameter::FloatParameter (int parameterIndex, const juce::String& parameterName,
                                float minimumValue, float maximumValue, float initialValue)
    : Parameter (parameterIndex, parameterName),
      minimum (minimumValue), maximum (maximumValue), value (minimumValue)
{
    // Written directly rather than through the private store method, so the initial value causes
    // no change call.
    value.store (clamp (initialValue));
}

FloatParameter::FloatParameter (const FloatParameter& source, int newIndex, const juce::String& newName)
    : Parameter (source, newIndex, newName),
      minimum (source.minimum), maximum (source.maximum), value (source.getFloatValue())
{
}

Parameter* FloatParameter::clone (int newIndex, const juce::String& newName) const
{
    return new FloatParameter (*this, newIndex, newName);
}

float FloatParameter::clamp (float x) const noexcept
{
    // NaN would slip through both comparisons and on into the engine.
    if (std::isnan (x))
        return minimum;

    return x < minimum ? minimum : (x > maximum ? maximum : x);
}

void FloatParameter::store (float newValue, bool notify) noexcept
{
    if (exchangeIfDifferent (value, newValue))
        valueChanged (notify);
}

float FloatParameter::getNormalisedValue() const noexcept
{
    // A degenerate range has no position within it.
    if (maximum == minimum)
        return 0.0f;

    // In a range of 2 to 6 the value 3 gives (3 - 2) / (6 - 2) = 0.25.
    return (getFloatValue() - minimum) / (maximum - minimum);
}

int FloatParameter::getIntValue() const noexcept
{
    const float v = getFloatValue();

    // The largest int rounds up to 2147483648 as a float, which no longer fits an int; hence ">="
    // and a return before the cast.
    if (v >= (float) std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();

    if (v <= (float) std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();

    // The cast drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
    return (int) v;
}

bool FloatParameter::getBoolValue() const noexcept
{
    const float v = getFloatValue();
    // On means at least as near to the maximum as to the minimum: in 0 to 10, 5 is on and 4.9 is
    // off.
    return (v - minimum) >= (maximum - v);
}

juce::String FloatParameter::getText() const
{
    return ParameterText::printNumber ((double) getFloatValue(), 9);
}

void FloatParameter::setFloatValue (float newValue, bool notify) noexcept
{
    store (clamp (newValue), notify);
}

void FloatParameter::setNormalisedValue (float newValue, bool notify) noexcept
{
    const float x = std::isnan (newValue) ? 0.0f : juce::jlimit (0.0f, 1.0f, newValue);
    // Clamped again after scaling, because float rounding may carry the result slightly past an
    // end.
    store (clamp (minimum + (maximum - minimum) * x), notify);
}

void FloatParameter::setIntValue (int newValue, bool notify) noexcept
{
    store (clamp ((float) newValue), notify);
}

void FloatParameter::setBoolValue (bool newValue, bool notify) noexcept
{
    // Both ends are in range by definition, so no clamp is needed.
    store (newValue ? maximum : minimum, notify);
}

void FloatParameter::setText (const juce::String& text, bool notify)
{
    store (clamp (ParameterText::readFloat (text)), notify);
}

void FloatParameter::setFromParameter (const Parameter& other, bool notify)
{
    store (clamp (other.getFloatValue()), notify);
}
