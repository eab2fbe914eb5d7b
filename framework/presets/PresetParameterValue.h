#pragma once

#include <juce_core/juce_core.h>

/** One stored value of a preset: a parameter index and the value in its text form. */
class PresetParameterValue
{
public:
    PresetParameterValue (int parameterIndex, const juce::String& valueText)
        : index (parameterIndex), value (valueText) {}

    PresetParameterValue (const PresetParameterValue&) = default;
    PresetParameterValue& operator= (const PresetParameterValue&) = default;

    int getIndex() const noexcept                   { return index; }
    const juce::String& getValue() const noexcept   { return value; }

private:
    int index;
    juce::String value;

    JUCE_LEAK_DETECTOR (PresetParameterValue)
};
