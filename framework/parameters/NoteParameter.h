#pragma once

#include "framework/parameters/IntParameter.h"

/** A MIDI note 0..127, shown and read as a note name ("C-5"). */
class NoteParameter : public IntParameter
{
public:
    NoteParameter (int index, const juce::String& name, const juce::String& defaultText);
    NoteParameter (const NoteParameter& source, int newIndex, const juce::String& newName);

    Parameter* clone (int newIndex, const juce::String& newName) const override;

    juce::String getText() const override;
    void setText (const juce::String& text, bool notify = true) override;
};
