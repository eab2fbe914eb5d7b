/*
 * Lays a list of names over an IntParameter, whose value is the index into that list. setNames
 * splits the text and fits the integer range to it; getText and setText then translate between
 * index and name.
 */
#include "framework/parameters/EnumParameter.h"

#include "framework/parameters/ParameterText.h"

EnumParameter::EnumParameter (int parameterIndex, const juce::String& parameterName,
                              const juce::String& namesText, const juce::String& defaultText)
    : IntParameter (parameterIndex, parameterName, 0, 1, 0)
{
    // The names come before the default text: setText looks the text up in them and needs the
    // final range. The 0 to 1 range given to the base is only a start.
    setNames (namesText);
    EnumParameter::setText (defaultText, true);
}

EnumParameter::EnumParameter (const EnumParameter& source, int newIndex, const juce::String& newName)
    : IntParameter (source, newIndex, newName), names (source.names), namesSource (source.namesSource)
{
}

Parameter* EnumParameter::clone (int newIndex, const juce::String& newName) const
{
    return new EnumParameter (*this, newIndex, newName);
}

void EnumParameter::setNames (const juce::String& namesText)
{
    if (namesText == namesSource)
        return;

    namesSource = namesText;
    names.clear();

    if (namesText.isNotEmpty())
    {
        // Plain split without quoting: two ";" side by side give an empty name.
        for (int start = 0;;)
        {
            const int end = namesText.indexOfChar (start, ';');

            if (end < 0)
            {
                names.add (namesText.substring (start));
                break;
            }

            names.add (namesText.substring (start, end));
            start = end + 1;
        }
    }

    // The names are already replaced at this point, so a listener told of a re-clamped value sees
    // the new list. Going from three names to two with index 2 selected moves the value to 1.
    setMinimum (0);
    setMaximum (names.size() - 1);
}

juce::String EnumParameter::getText() const
{
    return names[getIntValue()];
}

void EnumParameter::setText (const juce::String& text, bool notify)
{
    // A name wins over a number, and the first of two equal names is taken. With "Off;Low;High",
    // "High" gives 2, while "0.5" matches no name and lands on index 1 as a normalised value.
    const int found = names.indexOf (text, false);

    if (found >= 0)
        setIntValue (found, notify);
    else
        setNormalisedValue (ParameterText::readFloat (text), notify);
}
