/*
 * Changes only the text form and the cloning of a BoolParameter; it adds no state.
 */
#pragma once

#include "framework/parameters/BoolParameter.h"

/** A switch shown as "yes" / "no" (case-sensitive). */
class AnswerParameter : public BoolParameter
{
public:
    AnswerParameter (int index, const juce::String& name, const juce::String& defaultText);
    AnswerParameter (const AnswerParameter& source, int newIndex, const juce::String& newName);

    /* Without this override a copy would be a plain BoolParameter and show "true" or "false". */
    Parameter* clone (int newIndex, const juce::String& newName) const override;

    juce::String getText() const override;
    void setText (const juce::String& text, bool notify = true) override;
};
