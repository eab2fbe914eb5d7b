/*
 * Keeps one folder's presets and owned sub-folder nodes as two separately sorted lists, working in
 * memory only. Additions can skip the sort so that a bulk fill sorts once at the end, while
 * removals sort again themselves. Lookups compare whole juce::File values and search linearly.
 */
#include "framework/presets/PresetFolder.h"

#include "framework/presets/CompareNatural.h"

#include <algorithm>

juce::File PresetFolder::getPresetName (int i) const
{
    // juce::Array returns a default-made element for an index out of range, here the empty file.
    return presets[i];
}

int PresetFolder::getItemIndexOfPreset (const juce::File& presetFile) const
{
    const int position = presets.indexOf (presetFile);
    // With 3 sub-folders, the preset at position 1 has item index 4.
    return position < 0 ? -1 : subFolders.size() + position;
}

int PresetFolder::getSubFolderIndex (const juce::File& directory) const
{
    for (int i = 0; i < subFolders.size(); ++i)
        if (subFolders.getUnchecked (i)->getFile() == directory)
            return i;

    return -1;
}

PresetFolder* PresetFolder::findSubFolder (const juce::File& directory) const
{
    // An absent directory gives index -1, for which OwnedArray's operator[] returns null.
    return subFolders[getSubFolderIndex (directory)];
}

juce::File PresetFolder::getSubFolderName (int i) const
{
    if (auto* node = subFolders[i])
        return node->getFile();

    return {};
}

void PresetFolder::addPreset (const juce::File& presetFile, bool shouldSort)
{
    if (presetFile == juce::File() || presets.contains (presetFile))
        return;

    presets.add (presetFile);

    if (shouldSort)
        sortPresets();
}

void PresetFolder::addListedPresets (const juce::Array<juce::File>& listing)
{
    // Taken before the loop, since the list grows inside it. Only a list that started empty may
    // skip the duplicate search.
    const bool wasEmpty = presets.isEmpty();

    for (const auto& presetFile : listing)
        if (presetFile != juce::File() && (wasEmpty || ! presets.contains (presetFile)))
            presets.add (presetFile);

    sortPresets();
}

void PresetFolder::removePreset (const juce::File& presetFile)
{
    presets.removeFirstMatchingValue (presetFile);
    sortPresets();
}

void PresetFolder::addSubFolder (PresetFolder* node, bool shouldSort)
{
    if (node == nullptr)
        return;

    subFolders.add (node);

    if (shouldSort)
        sortSubFolders();
}

void PresetFolder::removeSubFolder (PresetFolder* node)
{
    // The true makes OwnedArray delete the node, and with it all nodes below.
    subFolders.removeObject (node, true);
    sortSubFolders();
}

void PresetFolder::clear()
{
    // The directory in file stays, so the node can be filled again by a new scan.
    subFolders.clear();
    presets.clear();
}

void PresetFolder::sort (bool recursive)
{
    sortPresets();
    sortSubFolders();

    if (recursive)
        for (auto* node : subFolders)
            node->sort (true);
}

// compareFileOrder is a total order, so std::stable_sort is well defined and stays in bounds.
void PresetFolder::sortPresets()
{
    std::stable_sort (presets.begin(), presets.end(),
                      [] (const juce::File& a, const juce::File& b) { return compareFileOrder (a, b) < 0; });
}

void PresetFolder::sortSubFolders()
{
    // Only the pointers change places; the nodes stay at their addresses, so pointers to them held
    // elsewhere remain valid.
    std::stable_sort (subFolders.begin(), subFolders.end(),
                      [] (const PresetFolder* a, const PresetFolder* b) { return compareFileOrder (a->file, b->file) < 0; });
}
