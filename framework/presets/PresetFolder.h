#pragma once

#include <juce_core/juce_core.h>

/**
    One folder of a preset collection's tree: its directory, its sub-folders
    (owned) and the preset files directly in it, each list in file order
    (compareFileOrder). Browser columns number the items sub-folders first:
    the item index of preset i is getNumSubFolders() + i.

    Files are equal when juce::File says so: on Linux "Pad" and "pad" are two files.
*/
class PresetFolder
{
public:
    PresetFolder() = default;
    explicit PresetFolder (const juce::File& directory) : file (directory) {}

    const juce::File& getFile() const noexcept    { return file; }
    void setFile (const juce::File& directory)    { file = directory; }

    int getNumPresets() const noexcept            { return presets.size(); }
    int getNumSubFolders() const noexcept         { return subFolders.size(); }

    /** The file of preset i; the empty file when out of range. */
    juce::File getPresetName (int i) const;
    bool containsPreset (const juce::File& presetFile) const { return presets.contains (presetFile); }
    /** Sub-folder count + the file's position; -1 when absent. */
    int getItemIndexOfPreset (const juce::File& presetFile) const;

    PresetFolder* getSubFolder (int i) const noexcept { return subFolders[i]; }
    int getSubFolderIndex (const juce::File& directory) const;
    PresetFolder* findSubFolder (const juce::File& directory) const;
    /** The directory of sub-folder i; the empty file when out of range. */
    juce::File getSubFolderName (int i) const;

    /** Ignores the empty file and a file already listed. */
    void addPreset (const juce::File& presetFile, bool sort);
    /** The presets of one directory listing (unique by nature): appended without the
        one-by-one duplicate search, which costs a large folder seconds, then sorted. */
    void addListedPresets (const juce::Array<juce::File>& listing);
    void removePreset (const juce::File& presetFile);
    /** Takes ownership; null is ignored. */
    void addSubFolder (PresetFolder* node, bool sort);
    /** Deletes the node. */
    void removeSubFolder (PresetFolder* node);
    void clear();
    void sort (bool recursive);

private:
    void sortPresets();
    void sortSubFolders();

    juce::File file;
    juce::OwnedArray<PresetFolder> subFolders;
    juce::Array<juce::File> presets;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetFolder)
};
