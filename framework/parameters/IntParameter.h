#pragma once

#include "framework/parameters/Parameter.h"

/** A whole number between a minimum and a maximum. */
class IntParameter : public Parameter
{
public:
    IntParameter (int index, const juce::String& name, int minimum, int maximum, int value);
    IntParameter (const IntParameter& source, int newIndex, const juce::String& newName);

    Parameter* clone (int newIndex, const juce::String& newName) const override;

    float getFloatValue() const noexcept override { return (float) getIntValue(); }
    float getNormalisedValue() const noexcept override;
    int getIntValue() const noexcept override { return value.load (std::memory_order_acquire); }
    bool getBoolValue() const noexcept override { return getIntValue() != getMinimum(); }
    juce::String getText() const override;

    void setFloatValue (float newValue, bool notify = true) noexcept override;
    void setNormalisedValue (float newValue, bool notify = true) noexcept override;
    void setIntValue (int newValue, bool notify = true) noexcept override;
    void setBoolValue (bool newValue, bool notify = true) noexcept override;
    void setText (const juce::String& text, bool notify = true) override;
    void setFromParameter (const Parameter& other, bool notify = true) override;

    int getMinimum() const noexcept { return minimum.load (std::memory_order_acquire); }
    int getMaximum() const noexcept { return maximum.load (std::memory_order_acquire); }

    /** Moves one end of the range (ignored if it would pass the other end or
        changes nothing), then re-clamps the value and tells of a change. */
    void setMinimum (int newMinimum);
    void setMaximum (int newMaximum);

protected:
    int clamp (int x) const noexcept;

private:
    std::atomic<int> minimum, maximum, value;
};
