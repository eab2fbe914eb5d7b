/*
 * Declares a continuous parameter with constant limits and one atomic value. Reads take no lock,
 * and writes go through the private clamp and store pair, so the value stays within the limits.
 */
#pragma once

#include "framework/parameters/Parameter.h"

/** A continuous value between a minimum and a maximum. */
class FloatParameter : public Parameter
{
public:
    FloatParameter (int index, const juce::String& name, float minimum, float maximum, float value);
    FloatParameter (const FloatParameter& source, int newIndex, const juce::String& newName);

    Parameter* clone (int newIndex, const juce::String& newName) const override;

    float getFloatValue() const noexcept override { return value.load (std::memory_order_acquire); }
    float getNormalisedValue() const noexcept override;
    int getIntValue() const noexcept override;
    /* True from the middle of the range upward, whereas setBoolValue writes one of the two ends. */
    bool getBoolValue() const noexcept override;
    juce::String getText() const override;

    void setFloatValue (float newValue, bool notify = true) noexcept override;
    void setNormalisedValue (float newValue, bool notify = true) noexcept override;
    void setIntValue (int newValue, bool notify = true) noexcept override;
    void setBoolValue (bool newValue, bool notify = true) noexcept override;
    void setText (const juce::String& text, bool notify = true) override;
    void setFromParameter (const Parameter& other, bool notify = true) override;

    float getMinimum() const noexcept { return minimum; }
    float getMaximum() const noexcept { return maximum; }

private:
    float clamp (float x) const noexcept;
    /* Does not limit its argument: callers pass a clamped value or one of the ends. */
    void store (float newValue, bool notify) noexcept;

    /* Declared before the value because members are initialised in this order and the value starts
       from the minimum. Being const, the limits can be read from any thread without atomics. */
    const float minimum, maximum;
    std::atomic<float> value;
};
