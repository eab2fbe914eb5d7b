/*
 * Ties a preset's name to its file: loading and saving both end in setFile, which replaces
 * whatever the base class left in the name, even after a failure.
 */
#include "framework/presets/FilePreset.h"

FilePreset::FilePreset (const juce::File& presetFile)
{
    setFile (presetFile);
}

void FilePreset::setFile (const juce::File& newFile)
{
    file = newFile;
    name = newFile.getFileNameWithoutExtension();
}

bool FilePreset::loadFromFile (const juce::File& fileToLoad, const ParameterManager* parameterManager, bool headerOnly)
{
    const bool loaded = Preset::loadFromFile (fileToLoad, parameterManager, headerOnly);
    setFile (fileToLoad);
    return loaded;
}

bool FilePreset::saveToFile (const juce::File& fileToWrite, const ParameterManager* parameterManager)
{
    // Emptied first because toXml skips an empty name; setFile restores it once the file is
    // written.
    name = {};
    const bool saved = Preset::saveToFile (fileToWrite, parameterManager);
    setFile (fileToWrite);
    return saved;
}

bool FilePreset::loadFromOwnFile (const ParameterManager* parameterManager)
{
    return loadFromFile (file, parameterManager, false);
}

bool FilePreset::saveToOwnFile (const ParameterManager* parameterManager)
{
    return saveToFile (file, parameterManager);
}
