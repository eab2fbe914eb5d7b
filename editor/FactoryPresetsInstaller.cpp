#include "editor/FactoryPresetsInstaller.h"

#include "framework/plugin/BasePlugin.h"
#include "framework/resources/ArchiveReader.h"
#include "framework/resources/BoundedFileReader.h"
#include "framework/resources/SafeFileWriter.h"

#include <limits>

namespace
{
    constexpr const char* installedKindFolders[] = { "Presets", "Timbres", "Arpe", "Reverb", "Delay" };
}

//==============================================================================
/** The presets of one run, each in a hidden temporary file beside its place until commit()
    renames them all there; discard() removes them and every folder the run made. */
class FactoryPresetsInstaller::Staging
{
public:
    explicit Staging (const juce::File& folder) : dataFolder (folder) {}
    ~Staging() { removeFiles(); }

    /** Creates the folder and its missing parents below the data folder, noting which it made. */
    bool createFolder (const juce::File& folder)
    {
        juce::Array<juce::File> missing;
        for (auto f = folder; f != dataFolder && f != f.getParentDirectory() && ! f.exists(); f = f.getParentDirectory())
            missing.insert (0, f);

        // Noted before they are made: a failure half-way may have made some.
        createdFolders.addArray (missing);
        return folder.createDirectory().wasOk();
    }

    bool addFile (const juce::File& target, const juce::MemoryBlock& data)
    {
        if (target.isDirectory() || ! createFolder (target.getParentDirectory()))
            return false;

        const auto temporary = SafeFileWriter::getTemporaryFileFor (target);

        if (! SafeFileWriter::writeNewFile (temporary, data.getData(), data.getSize()))
            return false;

        files.emplace_back (temporary, target);
        return true;
    }

    /** Puts every file in place, a same-named one replaced; gives how many could not be. */
    int commit()
    {
        int failures = 0;

        for (const auto& [temporary, target] : files)
        {
            if (! SafeFileWriter::replaceWith (temporary, target))
            {
                temporary.deleteFile();
                ++failures;
            }
        }

        files.clear();
        return failures;
    }

    void discard()
    {
        removeFiles();

        // Innermost first; a folder someone put something into meanwhile stays.
        for (int i = createdFolders.size(); --i >= 0;)
            if (createdFolders[i].isDirectory() && createdFolders[i].getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*") == 0)
                createdFolders[i].deleteFile();

        createdFolders.clear();
    }

private:
    void removeFiles()
    {
        for (const auto& file : files)
            file.first.deleteFile();

        files.clear();
    }

    const juce::File dataFolder;
    std::vector<std::pair<juce::File, juce::File>> files;   // temporary, target
    juce::Array<juce::File> createdFolders;                 // outermost first
};

//==============================================================================
FactoryPresetsInstaller::FactoryPresetsInstaller (BasePlugin& p, const juce::File& archiveFile)
    : FactoryPresetsInstaller (p, archiveFile, Limits())
{
}

FactoryPresetsInstaller::FactoryPresetsInstaller (BasePlugin& p, const juce::File& archiveFile, const Limits& l)
    : juce::Thread (threadName), plugin (p), archive (archiveFile), limits (l)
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
    const juce::ScopedLock sl (textLock);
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

        case Failure::pastCeiling:
        {
            const juce::ScopedLock sl (textLock);
            return getFailedText() + "\n" + failureReason + "\nNothing was installed.";
        }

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
    bytesInflated = 0;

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

    const auto reason = findReasonToRefuse (zip, dataFolder);

    if (reason.isNotEmpty())
    {
        failPastCeiling (reason);
        return;
    }

    Staging staging (dataFolder);

    for (int i = 0; i < numEntries; ++i)
    {
        if (const auto* entry = zip.getEntry (i))
        {
            {
                // A name that is no plain path is not shown: it may not even be text.
                const auto& name = entry->filename;
                const juce::ScopedLock sl (textLock);
                currentEntryName = ArchiveReader::isSafeEntryName (name) && name.containsChar ('.')
                                     ? name.upToLastOccurrenceOf (".", false, false) : juce::String();
            }

            switch (stageEntry (zip, i, dataFolder, staging))
            {
                case Outcome::installed:   break;
                case Outcome::skipped:     ++skippedEntries; break;
                case Outcome::failed:      ++failedEntries; break;
                case Outcome::pastCeiling: staging.discard(); return;
            }
        }
        else
        {
            ++failedEntries;
        }

        progress = juce::jlimit (0, 100, (int) ((juce::int64) (i + 1) * 100 / numEntries));

        if (onEntryFinished)
            onEntryFinished (i);

        // Stopped mid-way, what was read is put in place and listed all the same:
        // the folders are no longer empty, so the installer is not offered again.
        if (threadShouldExit())
        {
            failedEntries += staging.commit();
            rescanCollections();
            return;
        }
    }

    failedEntries += staging.commit();
    rescanCollections();
    done = 1;
}

juce::String FactoryPresetsInstaller::findReasonToRefuse (juce::ZipFile& zip, const juce::File& dataFolder) const
{
    const int numEntries = zip.getNumEntries();

    if (numEntries > limits.maxEntries)
        return "The archive holds " + juce::String (numEntries) + " entries, more than " + juce::String (limits.maxEntries) + ".";

    // What the presets declare; what they really inflate to is counted while they are read.
    juce::int64 declared = 0;

    for (int i = 0; i < numEntries; ++i)
    {
        const auto* entry = zip.getEntry (i);

        if (entry == nullptr || entry->filename.endsWithChar ('/') || findTarget (*entry, dataFolder) == juce::File())
            continue;

        if (entry->uncompressedSize > limits.maxPresetBytes)
            return presetTooLargeReason();

        declared += entry->uncompressedSize;
    }

    if (declared > limits.maxTotalBytes)
        return pastTotalReason();

    const auto needed = declared + limits.freeSpaceMargin;
    const auto available = dataFolder.getBytesFreeOnVolume();

    if (available < needed)
        return "Not enough free space: " + juce::File::descriptionOfSizeInBytes (needed) + " needed, "
             + juce::File::descriptionOfSizeInBytes (available) + " free.";

    return {};
}

juce::String FactoryPresetsInstaller::presetTooLargeReason() const
{
    return "An entry is larger than a preset can be (" + juce::File::descriptionOfSizeInBytes (limits.maxPresetBytes) + ").";
}

juce::String FactoryPresetsInstaller::pastTotalReason() const
{
    return "The presets unpack to more than " + juce::File::descriptionOfSizeInBytes (limits.maxTotalBytes) + ".";
}

void FactoryPresetsInstaller::failPastCeiling (const juce::String& reason)
{
    {
        const juce::ScopedLock sl (textLock);
        failureReason = reason;
    }

    failure = Failure::pastCeiling;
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

FactoryPresetsInstaller::Outcome FactoryPresetsInstaller::stageEntry (juce::ZipFile& zip, int index, const juce::File& dataFolder,
                                                                      Staging& staging)
{
    const auto* entry = zip.getEntry (index);
    const auto target = findTarget (*entry, dataFolder);

    if (target == juce::File())
        return Outcome::skipped;

    if (entry->filename.endsWithChar ('/'))
        return staging.createFolder (target) ? Outcome::installed : Outcome::failed;

    // Whatever is inflated counts against the whole archive, a refused entry too.
    const auto left = limits.maxTotalBytes - bytesInflated.load();
    const auto budget = juce::jmin (limits.maxPresetBytes, left);
    juce::MemoryBlock data;
    juce::int64 inflated = 0;
    const bool read = ArchiveReader::readEntry (zip, index, budget, data, &inflated);
    bytesInflated += inflated;

    if (! read && (inflated > budget || entry->uncompressedSize > budget))
    {
        failPastCeiling (budget < limits.maxPresetBytes ? pastTotalReason() : presetTooLargeReason());
        return Outcome::pastCeiling;
    }

    if (! read || (juce::int64) data.getSize() != entry->uncompressedSize)
        return Outcome::failed;

    return staging.addFile (target, data) ? Outcome::installed : Outcome::failed;
}

void FactoryPresetsInstaller::rescanCollections()
{
    for (const char* kind : installedKindFolders)
        if (auto* collection = plugin.getPresetCollectionByKind (kind))
            collection->rescan();
}
