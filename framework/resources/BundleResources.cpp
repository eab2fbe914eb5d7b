#include "framework/resources/BundleResources.h"
#include "framework/resources/ImageDecoder.h"
#include "framework/resources/XmlReader.h"

#if PLIX_HAS_BINARY_DATA
 #include "PlixBinaryData.h"
#endif

namespace
{
    juce::SpinLock overrideLock;
    juce::File overrideFolder;

    // The platform rule: split at the last "." into base name and extension.
    bool isServableName (const juce::String& name)
    {
        const int dot = name.lastIndexOfChar ('.');

        if (dot <= 0 || dot == name.length() - 1)
            return false;

        // Resources live in one flat folder: no sub-folders, no way out of it.
        return ! name.containsAnyOf ("/\\");
    }

    std::unique_ptr<juce::MemoryBlock> readFromOverrideFolder (const juce::String& name)
    {
        const auto folder = getBundleResourceOverrideFolder();

        if (folder == juce::File())
            return nullptr;

        const auto file = folder.getChildFile (name);

        if (! file.existsAsFile())
            return nullptr;

        auto block = std::make_unique<juce::MemoryBlock>();

        if (! file.loadFileAsData (*block))
            return nullptr;

        return block;
    }

    std::unique_ptr<juce::MemoryBlock> readEmbedded (const juce::String& name)
    {
       #if PLIX_HAS_BINARY_DATA
        for (int i = 0; i < PlixBinaryData::namedResourceListSize; ++i)
        {
            if (name != juce::String::fromUTF8 (PlixBinaryData::originalFilenames[i]))
                continue;

            int size = 0;

            if (const char* data = PlixBinaryData::getNamedResource (PlixBinaryData::namedResourceList[i], size))
                return std::make_unique<juce::MemoryBlock> (data, (size_t) size);

            return nullptr;
        }
       #else
        juce::ignoreUnused (name);
       #endif

        return nullptr;
    }
}

void setBundleResourceOverrideFolder (const juce::File& folder)
{
    const juce::SpinLock::ScopedLockType sl (overrideLock);
    overrideFolder = folder;
}

juce::File getBundleResourceOverrideFolder()
{
    const juce::SpinLock::ScopedLockType sl (overrideLock);
    return overrideFolder;
}

std::unique_ptr<juce::MemoryBlock> getBundleResourceData (const juce::String& resourceFileName)
{
    if (! isServableName (resourceFileName))
        return nullptr;

    if (auto block = readFromOverrideFolder (resourceFileName))
        return block;

    return readEmbedded (resourceFileName);
}

juce::String getBundleResourceAsString (const juce::String& resourceFileName)
{
    auto block = getBundleResourceData (resourceFileName);

    if (block == nullptr)
        return {};

    return XmlReader::textFromBytes (*block);
}

juce::Image getBundleResourceAsImage (const juce::String& resourceFileName)
{
    auto block = getBundleResourceData (resourceFileName);

    if (block == nullptr || block->getSize() == 0)
        return {};

    return ImageDecoder::decode (*block);
}
