/*
 * Gives a BoolParameter its own text form: only text conversion and cloning are overridden, while
 * storage, the other value forms and change notification stay inherited.
 */
#pragma once

#include "framework/parameters/BoolParameter.h"

/** A switch shown as "1" / "0". */
class LogicParameter : public BoolParameter
{
public:
    LogicParameter (int index, const juce::String& name, const juce::String& defaultText);
    LogicParameter (const LogicParameter& source, int newIndex, const juce::String& newName);

    Parameter* clone (int newIndex, const juce::String& newName) const override;

    juce::String getText() const override;
    void setText (const juce::String& text, bool notify = true) override;
};
