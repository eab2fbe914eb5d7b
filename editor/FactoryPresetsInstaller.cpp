#include "editor/FactoryPresetsInstaller.h"

#include "framework/plugin/BasePlugin.h"
#include "framework/resources/ArchiveReader.h"
#include "framework/resources/SafeFileWriter.h"

namespace
{
    // A preset is a few hundred kilobytes at most; anything far larger is not ours.
    constexpr juce::int64 maxEntrySize = 64 * 1024 * 1024;

    // The entry's place below the data folder, or no file when its path would
    // leave the folder.
    juce::File findTarget (const juce::ZipFile::ZipEntry& entry, const juce::File& dataFolder)
    {
        const auto& name = entry.filename;

        if (entry.isSymbolicLink || name.isEmpty() || name.startsWithChar ('/') || name.startsWithChar ('\\')
             || juce::File::isAbsolutePath (name) || (name.length() > 1 && name[1] == ':'))
            return {};

        for (const auto& part : juce::StringArray::fromTokens (name, "/\\", {}))
            if (part == ".." || part == ".")
                return {};

        const auto target = dataFolder.getChildFile (name.replaceCharacter ('\\', '/'));
        return target.isAChildOf (dataFolder) ? target : juce::File();
    }
}

FactoryPresetsInstaller::FactoryPresetsInstaller (BasePlugin& p, const juce::File& archiveFile)
    : juce::Thread (threadName), plugin (p), archive (archiveFile)
{
}

FactoryPresetsInstaller::~FactoryPresetsInstaller()
{
    stop (5000);
}

void FactoryPresetsInstaller::start()
{
    if (! isThreadRunning())
        startThread (juce::Thread::Priority::normal);
}

bool FactoryPresetsInstaller::stop (int timeoutMilliseconds)
{
    return stopThread (timeoutMilliseconds);
}

juce::String FactoryPresetsInstaller::getCurrentEntryName() const
{
    const juce::ScopedLock sl (entryNameLock);
    return currentEntryName;
}

juce::String FactoryPresetsInstaller::getResultText() const
{
    if (isDone())
    {
        const int failed = failedEntries.load();

        if (failed == 0)
            return getCompletedText();

        return getCompletedText() + " " + juce::String (failed)
             + (failed == 1 ? " preset could not be installed." : " presets could not be installed.");
    }

    switch (failure.load())
    {
        case Failure::missingFile:
            return "Error: Factory presets bank installation file not found.\n" + archive.getFullPathName();

        case Failure::unreadableArchive:
            return "Error: Factory presets bank installation file is damaged or empty.\n" + archive.getFullPathName();

        case Failure::none:
        default:
            return getInterruptedText();
    }
}

void FactoryPresetsInstaller::run()
{
    done = 0;
    failure = Failure::none;
    failedEntries = 0;
    progress = 0;

    const auto dataFolder = plugin.getUserDataFolder();

    if (! archive.existsAsFile() || ! dataFolder.isDirectory())
    {
        failure = Failure::missingFile;
        return;
    }

    juce::ZipFile zip (archive);
    const int numEntries = zip.getNumEntries();

    // juce::ZipFile reads a file that is not a zip archive as one without entries.
    if (numEntries == 0)
    {
        failure = Failure::unreadableArchive;
        return;
    }

    for (int i = 0; i < numEntries; ++i)
    {
        if (const auto* entry = zip.getEntry (i))
        {
            {
                const auto& name = entry->filename;
                const juce::ScopedLock sl (entryNameLock);
                currentEntryName = name.containsChar ('.') ? name.upToLastOccurrenceOf (".", false, false) : juce::String();
            }

            if (! installEntry (zip, i, dataFolder))
                ++failedEntries;
        }
        else
        {
            ++failedEntries;
        }

        progress = juce::jlimit (0, 100, (int) ((juce::int64) (i + 1) * 100 / numEntries));

        if (onEntryFinished)
            onEntryFinished (i);

        // Stopped mid-way, what did land is listed all the same: the folders are
        // no longer empty, so the installer is not offered again.
        if (threadShouldExit())
        {
            rescanCollections();
            return;
        }
    }

    rescanCollections();
    done = 1;
}

bool FactoryPresetsInstaller::installEntry (juce::ZipFile& zip, int index, const juce::File& dataFolder)
{
    const auto* entry = zip.getEntry (index);
    const auto target = findTarget (*entry, dataFolder);

    if (target == juce::File())
        return false;

    if (entry->filename.endsWithChar ('/') || entry->filename.endsWithChar ('\\'))
        return target.createDirectory().wasOk();

    juce::MemoryBlock data;

    if (! ArchiveReader::readEntry (zip, index, maxEntrySize, data) || (juce::int64) data.getSize() != entry->uncompressedSize)
        return false;

    return target.getParentDirectory().createDirectory().wasOk()
        && SafeFileWriter::write (target, data.getData(), data.getSize());
}

void FactoryPresetsInstaller::rescanCollections()
{
    for (const char* kind : { "Presets", "Timbres", "Arpe", "Reverb", "Delay" })
        if (auto* collection = plugin.getPresetCollectionByKind (kind))
            collection->rescan();
}
