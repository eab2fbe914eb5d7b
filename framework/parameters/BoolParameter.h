/*
 * Declares a two-state parameter whose readings all derive from one atomic integer. The getters
 * load it without a lock, and the setters meet in setBoolValue. Subclasses change the wording by
 * overriding getText, setText and clone.
 */
#pragma once

#include "framework/parameters/Parameter.h"

/** A switch, shown as "true" / "false". */
class BoolParameter : public Parameter
{
public:
    BoolParameter (int index, const juce::String& name, const juce::String& defaultText);
    BoolParameter (const BoolParameter& source, int newIndex, const juce::String& newName);

    Parameter* clone (int newIndex, const juce::String& newName) const override;

    float getFloatValue() const noexcept override { return getBoolValue() ? 1.0f : 0.0f; }
    /* The range is 0 to 1, so the plain and the normalised value are the same number. */
    float getNormalisedValue() const noexcept override { return getFloatValue(); }
    int getIntValue() const noexcept override { return (int) value.load (std::memory_order_acquire); }
    bool getBoolValue() const noexcept override { return value.load (std::memory_order_acquire) == 1; }
    juce::String getText() const override;

    void setFloatValue (float newValue, bool notify = true) noexcept override;
    void setNormalisedValue (float newValue, bool notify = true) noexcept override;
    void setIntValue (int newValue, bool notify = true) noexcept override;
    void setBoolValue (bool newValue, bool notify = true) noexcept override;
    void setText (const juce::String& text, bool notify = true) override;
    void setFromParameter (const Parameter& other, bool notify = true) override;

protected:
    /** For subclasses, which set their default with their own text reading. */
    BoolParameter (int index, const juce::String& name);

private:
    /* Holds 0 or 1 and nothing else: getIntValue returns it as it is, and getBoolValue compares it
       with 1. */
    std::atomic<juce::uint32> value { 0 };
};
