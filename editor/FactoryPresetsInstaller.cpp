#include "editor/FactoryPresetsInstaller.h"

#include "framework/plugin/BasePlugin.h"
#include "framework/resources/ArchiveReader.h"
#include "framework/resources/BoundedFileReader.h"
#include "framework/resources/SafeFileWriter.h"

#include <limits>

namespace
{
    // A preset is a few hundred kilobytes at most; anything far larger is not ours.
    constexpr juce::int64 maxEntrySize = 64 * 1024 * 1024;

    constexpr const char* installedKindFolders[] = { "Presets", "Timbres", "Arpe", "Reverb", "Delay" };
}

FactoryPresetsInstaller::FactoryPresetsInstaller (BasePlugin& p, const juce::File& archiveFile)
    : juce::Thread (threadName), plugin (p), archive (archiveFile)
{
    for (const char* kind : installedKindFolders)
        if (auto* collection = plugin.getPresetCollectionByKind (kind))
            kindFolders.emplace_back (kind, collection->getExtension());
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
        auto text = getCompletedText();
        const int failed = failedEntries.load(), skipped = skippedEntries.load();

        if (failed > 0)
            text << " " << failed << (failed == 1 ? " preset could not be installed." : " presets could not be installed.");

        if (skipped > 0)
            text << "\n" << skipped << (skipped == 1 ? " archive entry was not a preset and was skipped."
                                                     : " archive entries were not presets and were skipped.");

        return text;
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
    skippedEntries = 0;
    progress = 0;

    const auto dataFolder = plugin.getUserDataFolder();

    // Only a regular file is handed to the zip reader: it would wait on a pipe.
    if (! BoundedFileReader::isRegularFileWithin (archive, std::numeric_limits<juce::int64>::max()) || ! dataFolder.isDirectory())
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
                // A name that is no plain path is not shown: it may not even be text.
                const auto& name = entry->filename;
                const juce::ScopedLock sl (entryNameLock);
                currentEntryName = ArchiveReader::isSafeEntryName (name) && name.containsChar ('.')
                                     ? name.upToLastOccurrenceOf (".", false, false) : juce::String();
            }

            switch (installEntry (zip, i, dataFolder))
            {
                case Outcome::installed: break;
                case Outcome::skipped:   ++skippedEntries; break;
                case Outcome::failed:    ++failedEntries; break;
            }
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

juce::File FactoryPresetsInstaller::findTarget (const juce::ZipFile::ZipEntry& entry, const juce::File& dataFolder) const
{
    const auto& name = entry.filename;

    if (entry.isSymbolicLink || ! ArchiveReader::isSafeEntryName (name))
        return {};

    const auto isFolder = name.endsWithChar ('/');
    const auto kindFolder = name.upToFirstOccurrenceOf ("/", false, false);

    for (const auto& [folderName, extension] : kindFolders)
    {
        if (kindFolder != folderName)
            continue;

        // Every part of a safe name is a real name, so the target lies below the kind's
        // folder without asking the file system (whose parents a strange name may not end).
        const juce::File target (dataFolder.getFullPathName() + "/" + name);

        if (isFolder || (name.length() > folderName.length() + 1 && target.hasFileExtension (extension)))
            return target;
    }

    return {};
}

FactoryPresetsInstaller::Outcome FactoryPresetsInstaller::installEntry (juce::ZipFile& zip, int index, const juce::File& dataFolder)
{
    const auto* entry = zip.getEntry (index);
    const auto target = findTarget (*entry, dataFolder);

    if (target == juce::File())
        return Outcome::skipped;

    if (entry->filename.endsWithChar ('/'))
        return target.createDirectory().wasOk() ? Outcome::installed : Outcome::failed;

    juce::MemoryBlock data;

    if (! ArchiveReader::readEntry (zip, index, maxEntrySize, data) || (juce::int64) data.getSize() != entry->uncompressedSize)
        return Outcome::failed;

    return target.getParentDirectory().createDirectory().wasOk()
               && SafeFileWriter::write (target, data.getData(), data.getSize())
           ? Outcome::installed : Outcome::failed;
}

void FactoryPresetsInstaller::rescanCollections()
{
    for (const char* kind : installedKindFolders)
        if (auto* collection = plugin.getPresetCollectionByKind (kind))
            collection->rescan();
}
