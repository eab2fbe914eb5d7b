/*
 * Keeps one juce::String beside a read-write lock and offers it through the float, normalised,
 * int, bool and text accessors of Parameter, so callers need no special case for text.
 */
#pragma once

#include "framework/parameters/Parameter.h"

/** A free text value (not for the audio thread: every access copies text). */
class StringParameter : public Parameter
{
public:
    StringParameter (int index, const juce::String& name, const juce::String& value);
    StringParameter (const StringParameter& source, int newIndex, const juce::String& newName);

    /* Virtual, so code that holds only a Parameter can copy it without knowing its concrete type. */
    Parameter* clone (int newIndex, const juce::String& newName) const override;

    float getFloatValue() const noexcept override;
    float getNormalisedValue() const noexcept override;
    int getIntValue() const noexcept override;
    bool getBoolValue() const noexcept override;
    juce::String getText() const override;

    void setFloatValue (float newValue, bool notify = true) noexcept override;
    void setNormalisedValue (float newValue, bool notify = true) noexcept override;
    void setIntValue (int newValue, bool notify = true) noexcept override;
    void setBoolValue (bool newValue, bool notify = true) noexcept override;
    void setText (const juce::String& text, bool notify = true) override;
    void setFromParameter (const Parameter& other, bool notify = true) override;

private:
    /* Mutable so that const getters can lock it: reading a juce::String while another thread
       assigns it is a data race. */
    mutable juce::ReadWriteLock lock;
    juce::String value;
};
