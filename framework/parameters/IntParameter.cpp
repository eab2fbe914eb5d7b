/*
 * Keeps a whole number inside a range whose ends may move later. Every setter ends in setIntValue,
 * which clamps to the current range and calls valueChanged only on a real change. Moving an end
 * sends the present value through the same path, so it is pulled back inside.
 */
#include "framework/parameters/IntParameter.h"

#include "framework/parameters/ParameterText.h"

#include <cmath>

IntParameter::IntParameter (int parameterIndex, const juce::String& parameterName,
                            int minimumValue, int maximumValue, int initialValue)
    : Parameter (parameterIndex, parameterName),
      minimum (minimumValue), maximum (maximumValue), value (minimumValue)
{
    // clamp reads both limits, so it can run only after the initialiser list has set them.
    value.store (clamp (initialValue));
}

IntParameter::IntParameter (const IntParameter& source, int newIndex, const juce::String& newName)
    : Parameter (source, newIndex, newName),
      minimum (source.getMinimum()), maximum (source.getMaximum()), value (source.getIntValue())
{
}

Parameter* IntParameter::clone (int newIndex, const juce::String& newName) const
{
    return new IntParameter (*this, newIndex, newName);
}

int IntParameter::clamp (int x) const noexcept
{
    const int lo = getMinimum(), hi = getMaximum();
    return x < lo ? lo : (x > hi ? hi : x);
}

float IntParameter::getNormalisedValue() const noexcept
{
    const int lo = getMinimum(), hi = getMaximum();

    // One single value (an enum with one name) sits at 0, not at 0/0.
    if (hi == lo)
        return 0.0f;

    // Subtracted as doubles, since a range from a large negative to a large positive int would
    // overflow. In -2 to 2 the value 1 gives 3 / 4 = 0.75.
    return (float) (((double) getIntValue() - lo) / ((double) hi - lo));
}

juce::String IntParameter::getText() const
{
    return juce::String (getIntValue());
}

void IntParameter::setFloatValue (float newValue, bool notify) noexcept
{
    // Limited before truncation: a float beyond the int range cannot be cast.
    const float lo = (float) getMinimum(), hi = (float) getMaximum();
    const float x = std::isnan (newValue) ? lo : juce::jlimit (lo, hi, newValue);
    // The cast truncates, so 2.9 becomes 2; only setNormalisedValue rounds to the nearest step.
    setIntValue ((int) x, notify);
}

void IntParameter::setNormalisedValue (float newValue, bool notify) noexcept
{
    const int lo = getMinimum(), hi = getMaximum();
    const double x = std::isnan (newValue) ? 0.0 : (double) juce::jlimit (0.0f, 1.0f, newValue);

    // The nearest step, halves going up; the width is taken in floating point
    // so that no range overflows.
    const double width = (double) (float) ((double) hi - (double) lo);
    // With a range of 0 to 4, 0.375 gives 1.5, plus 0.5 is 2, so step 2. Using floor rather than a
    // cast keeps halves going up in the negative range of the sum as well.
    const double target = (double) lo + std::floor (width * x + 0.5);
    setIntValue ((int) juce::jlimit ((double) lo, (double) hi, target), notify);
}

void IntParameter::setIntValue (int newValue, bool notify) noexcept
{
    if (exchangeIfDifferent (value, clamp (newValue)))
        valueChanged (notify);
}

void IntParameter::setBoolValue (bool newValue, bool notify) noexcept
{
    // Off is the minimum, even when that is not 0, which matches getBoolValue testing for a value
    // other than the minimum.
    setIntValue (newValue ? getMaximum() : getMinimum(), notify);
}

void IntParameter::setText (const juce::String& text, bool notify)
{
    // The qualified call stays with this class's setIntValue even if a subclass overrides it.
    IntParameter::setIntValue (ParameterText::readInteger (text), notify);
}

void IntParameter::setFromParameter (const Parameter& other, bool notify)
{
    IntParameter::setIntValue (other.getIntValue(), notify);
}

void IntParameter::setMinimum (int newMinimum)
{
    if (newMinimum > getMaximum() || newMinimum == getMinimum())
        return;

    minimum.store (newMinimum, std::memory_order_release);
    // The new limit must be stored first, because setIntValue clamps against it. Raising the
    // minimum to 4 with a value of 2 moves the value to 4 and notifies; a value of 6 stays as it
    // is, without a change call.
    setIntValue (getIntValue(), true);
}

void IntParameter::setMaximum (int newMaximum)
{
    if (getMinimum() > newMaximum || newMaximum == getMaximum())
        return;

    maximum.store (newMaximum, std::memory_order_release);
    setIntValue (getIntValue(), true);
}
