/*
 * Converts between a tag text such as "Type:Bass|Lead;Mood:Dark" and two parallel lists, where
 * group name i belongs to value list i. Parsing and copying refill both lists together to keep
 * them in step.
 */
#include "framework/presets/PresetTags.h"

namespace
{
    // Every piece counts, empty ones too; an empty text gives no pieces.
    juce::StringArray splitKeepingEmpty (const juce::String& text, juce::juce_wchar separator)
    {
        // "a||b" gives "a", "" and "b", and "a|" gives "a" and "".
        juce::StringArray pieces;

        if (text.isEmpty())
            return pieces;

        int start = 0;

        for (;;)
        {
            const int next = text.indexOfChar (start, separator);

            if (next < 0)
            {
                pieces.add (text.substring (start));
                return pieces;
            }

            pieces.add (text.substring (start, next));
            start = next + 1;
        }
    }
}

PresetTags::PresetTags (const juce::String& text)
{
    parse (text);
}

PresetTags::PresetTags (const PresetTags& other)
{
    *this = other;
}

PresetTags& PresetTags::operator= (const PresetTags& other)
{
    // Without this check, clearing valueLists would destroy the source's values before they are
    // copied.
    if (this == &other)
        return *this;

    groupNames = other.groupNames;
    valueLists.clear();

    // Each list is copied into a new object, so the two instances share no values.
    for (auto* values : other.valueLists)
        valueLists.add (new juce::StringArray (*values));

    return *this;
}

const PresetTags& PresetTags::getEmpty()
{
    static const PresetTags empty;
    return empty;
}

void PresetTags::parse (const juce::String& text)
{
    groupNames.clear();
    valueLists.clear();

    for (const auto& piece : splitKeepingEmpty (text, ';'))
    {
        // Only the first colon splits: "Type:Bass:Sub" has the name "Type" and the value
        // "Bass:Sub". A piece without a colon is all values under an empty name.
        const int colon = piece.indexOfChar (':');
        const auto name = colon < 0 ? juce::String() : piece.substring (0, colon);
        const auto valuesText = colon < 0 ? piece : piece.substring (colon + 1);

        groupNames.add (name);
        valueLists.add (new juce::StringArray (splitKeepingEmpty (valuesText, '|')));
    }
}

juce::String PresetTags::toString() const
{
    juce::String text;

    for (int i = 0; i < groupNames.size(); ++i)
    {
        if (i > 0)
            text << ';';

        // The colon is written even for an empty name, so "x|y" comes back as ":x|y", which parses
        // to the same lists.
        text << groupNames[i] << ':' << valueLists[i]->joinIntoString ("|");
    }

    return text;
}
