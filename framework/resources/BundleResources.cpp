/*
 * Finds a resource by its flat file name, first in an optional override folder and then in the
 * data embedded in the binary, and turns it into bytes, text, XML or an image. Text and images go
 * through getBundleResourceData(); XML does its own lookup, because it must know where the bytes
 * came from: only embedded documents are cached. The override folder and the cache are shared by
 * the process, each behind its own lock.
 */
#include "framework/resources/BundleResources.h"
#include "framework/resources/ImageDecoder.h"
#include "framework/resources/XmlReader.h"

#include <map>
#include <mutex>

#if PLIX_HAS_BINARY_DATA
 #include "PlixBinaryData.h"
#endif

namespace
{
    // Guards overrideFolder, which is copied in and out under it; no file is touched while it is
    // held.
    juce::SpinLock overrideLock;
    juce::File overrideFolder;

    // The platform rule: split at the last "." into base name and extension.
    bool isServableName (const juce::String& name)
    {
        // "events" gives -1, ".xml" gives 0 and "events." gives the last position, and all three
        // are refused; "a.b.png" passes.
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

        // Null here sends the caller on to the embedded data, so an override file that cannot be
        // loaded does not hide the shipped one.
        if (! file.loadFileAsData (*block))
            return nullptr;

        return block;
    }

    std::unique_ptr<juce::MemoryBlock> readEmbedded (const juce::String& name)
    {
       #if PLIX_HAS_BINARY_DATA
        // The resource getter wants the generated identifier, not the file name, so the original
        // names are searched and the same position is used in the identifier list.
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

    struct ParsedEmbeddedFiles
    {
        std::mutex lock;
        std::map<juce::String, std::shared_ptr<const juce::XmlElement>> documents;   // null: not XML
    };

    ParsedEmbeddedFiles& parsedEmbeddedFiles()
    {
        // JUCE's count of live XmlElements (debug builds) is made with the first of them; the
        // cache is made after it, so it lets its documents go before that count is checked at exit.
        static const juce::XmlElement madeFirst ("first");
        static ParsedEmbeddedFiles files;
        return files;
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

std::shared_ptr<const juce::XmlElement> getBundleResourceAsXml (const juce::String& resourceFileName)
{
    // Checked here as well, because this function does not go through getBundleResourceData().
    if (! isServableName (resourceFileName))
        return nullptr;

    // Asked before the cache, so an override set later takes effect even for a name already
    // cached. A file found here that is not XML gives null; the embedded one is not tried.
    if (auto block = readFromOverrideFolder (resourceFileName))
        return XmlReader::parse (XmlReader::textFromBytes (*block));

    // Embedded files never change: each is parsed by the first caller only.
    auto& parsed = parsedEmbeddedFiles();
    // Held through the parsing too: a second caller for the same name waits and then finds the
    // document instead of parsing it again.
    const std::lock_guard<std::mutex> guard (parsed.lock);
    const auto found = parsed.documents.find (resourceFileName);
    if (found != parsed.documents.end())
        return found->second;

    std::shared_ptr<const juce::XmlElement> document;
    if (auto block = readEmbedded (resourceFileName))
        document = XmlReader::parse (XmlReader::textFromBytes (*block));
    // A null result is stored as well, so a missing or malformed file is not looked up and parsed
    // on each call.
    parsed.documents.emplace (resourceFileName, document);
    return document;
}

juce::Image getBundleResourceAsImage (const juce::String& resourceFileName)
{
    auto block = getBundleResourceData (resourceFileName);

    if (block == nullptr || block->getSize() == 0)
        return {};

    return ImageDecoder::decode (*block);
}
