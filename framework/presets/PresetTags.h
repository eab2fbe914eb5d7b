#pragma once

#include <juce_core/juce_core.h>

/**
    The tags of a preset: named groups, each with a list of values, kept exactly
    as read so a preset carries them from file to file unchanged.

    Text form: group:value|value;group:value (no quoting or escaping).
*/
class PresetTags
{
public:
    PresetTags() = default;
    explicit PresetTags (const juce::String& text);
    PresetTags (const PresetTags& other);
    PresetTags& operator= (const PresetTags& other);
    ~PresetTags() = default;

    /** The one shared empty instance; never changed. */
    static const PresetTags& getEmpty();

    juce::String toString() const;

    bool isEmpty() const noexcept                         { return groupNames.isEmpty(); }
    int getNumGroups() const noexcept                     { return groupNames.size(); }
    juce::String getGroupName (int group) const           { return groupNames[group]; }

    /** The values of a group, or null for an index out of range. */
    const juce::StringArray* getGroupValues (int group) const noexcept { return valueLists[group]; }

private:
    void parse (const juce::String& text);

    juce::StringArray groupNames;
    juce::OwnedArray<juce::StringArray> valueLists;

    JUCE_LEAK_DETECTOR (PresetTags)
};
