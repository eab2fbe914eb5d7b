#pragma once

#include "framework/parameters/IntParameter.h"

/** A choice among named values, defined by one text of names separated by ";". */
class EnumParameter : public IntParameter
{
public:
    EnumParameter (int index, const juce::String& name, const juce::String& namesText, const juce::String& defaultText);
    EnumParameter (const EnumParameter& source, int newIndex, const juce::String& newName);

    Parameter* clone (int newIndex, const juce::String& newName) const override;

    juce::String getText() const override;
    void setText (const juce::String& text, bool notify = true) override;

    /** Message thread: replaces the names (every piece between ";" counts,
        empty ones too) and sets the range to 0 .. names - 1. */
    void setNames (const juce::String& namesText);

    const juce::StringArray& getNames() const noexcept { return names; }
    const juce::String& getNamesText() const noexcept { return namesSource; }

private:
    juce::StringArray names;
    juce::String namesSource;
};
