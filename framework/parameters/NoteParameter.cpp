/*
 * Puts note names in front of the whole number 0..127 that IntParameter stores, so only text
 * conversion and cloning differ from the base class.
 */
#include "framework/parameters/NoteParameter.h"

#include "framework/notes/NoteNames.h"
#include "framework/parameters/ParameterText.h"

// A default text with a negative note number is clamped, so the parameter starts at 0.
NoteParameter::NoteParameter (int parameterIndex, const juce::String& parameterName, const juce::String& defaultText)
    : IntParameter (parameterIndex, parameterName, 0, 127, juce::jlimit (0, 127, noteNameToNumber (defaultText)))
{
}

NoteParameter::NoteParameter (const NoteParameter& source, int newIndex, const juce::String& newName)
    : IntParameter (source, newIndex, newName)
{
}

Parameter* NoteParameter::clone (int newIndex, const juce::String& newName) const
{
    return new NoteParameter (*this, newIndex, newName);
}

juce::String NoteParameter::getText() const
{
    return noteNumberToName (getIntValue());
}

void NoteParameter::setText (const juce::String& text, bool notify)
{
    const int note = noteNameToNumber (text);

    // A negative result means no note was recognised: the text is then read as a float and stored
    // as a normalised value.
    if (note < 0)
        setNormalisedValue (ParameterText::readFloat (text), notify);
    else
        setIntValue (note, notify);
}
