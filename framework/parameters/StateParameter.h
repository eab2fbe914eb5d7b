#pragma once

#include "framework/parameters/BoolParameter.h"

/** A switch shown as "on" / "off" (read in any case). */
class StateParameter : public BoolParameter
{
public:
    StateParameter (int index, const juce::String& name, const juce::String& defaultText);
    StateParameter (const StateParameter& source, int newIndex, const juce::String& newName);

    Parameter* clone (int newIndex, const juce::String& newName) const override;

    juce::String getText() const override;
    void setText (const juce::String& text, bool notify = true) override;
};
