#pragma once

#include "framework/presets/Preset.h"

/** A preset bound to its file; its name is always the file's name without extension. */
class FilePreset : public Preset
{
public:
    explicit FilePreset (const juce::File& presetFile);

    bool loadFromFile (const juce::File& file, const ParameterManager* parameterManager, bool headerOnly) override;
    /** Writes no "name" attribute: the file name is the name. */
    bool saveToFile (const juce::File& file, const ParameterManager* parameterManager) override;

    void setFile (const juce::File& newFile);
    const juce::File& getFile() const noexcept { return file; }

    bool loadFromOwnFile (const ParameterManager* parameterManager);
    bool saveToOwnFile (const ParameterManager* parameterManager);

private:
    juce::File file;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilePreset)
};
