#pragma once

#include <juce_core/juce_core.h>

/** The kind of file a page reads and writes: its extension (with the dot)
    and the wildcard pattern its open dialog filters with. */
class FileType
{
public:
    virtual ~FileType() = default;

    void setFileType (const juce::String& newExtension, const juce::String& newWildcard)
    {
        extension = newExtension;
        wildcard = newWildcard;
        fileTypeChanged();
    }

    const juce::String& getFileExtension() const noexcept { return extension; }
    const juce::String& getFileWildcard() const noexcept  { return wildcard; }

protected:
    /** The page hands the new wildcard on to its fields. */
    virtual void fileTypeChanged() {}

private:
    juce::String extension, wildcard;
};
