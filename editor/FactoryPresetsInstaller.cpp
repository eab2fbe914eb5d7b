#include "editor/FactoryPresetsInstaller.h"

#include "framework/plugin/BasePlugin.h"
#include "framework/resources/ArchiveReader.h"
#include "framework/resources/BoundedFileReader.h"
#include "framework/resources/SafeFileWriter.h"
#include "framework/resources/ZipDirectory.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace
{
    constexpr const char* installedKindFolders[] = { "Presets", "Timbres", "Arpe", "Reverb", "Delay" };

    /** Where a run stages its presets: in the data folder, so a rename puts them in place, but
        outside the kind folders, so that while it is there (or left by a killed process) the
        folders still look empty and the bank is offered again. Hidden. */
    constexpr const char* stagingFolderName = ".FactoryPresetsInstall";

    /** Only a real folder: a file or a link of that name is not the installer's. */
    void removeStagingFolder (const juce::File& folder)
    {
        if (folder.isDirectory() && ! folder.isSymbolicLink())
            folder.deleteRecursively();
    }

    bool isDirectory (const std::string& path)
    {
        struct stat info {};
        return ::stat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode);
    }

    enum class Made { ok, failed, stopped };

    /** Creates base/relative (a plain relative path) and its missing parents, one level at a time
        from the top, in one path that grows: time and memory linear in the path. madeOne is called
        after each folder made; false from it stops there. */
    Made createFolders (const std::string& base, const std::string& relative, const std::function<bool()>& madeOne)
    {
        std::string path = base;
        path.reserve (path.size() + relative.size() + 1);

        for (size_t start = 0; start < relative.size();)
        {
            const auto slash = std::min (relative.find ('/', start), relative.size());
            path += '/';
            path.append (relative, start, slash - start);
            start = slash + 1;

            if (::mkdir (path.c_str(), 0777) == 0)
            {
                if (! madeOne())
                    return Made::stopped;
            }
            else if (errno != EEXIST || ! isDirectory (path))
            {
                return Made::failed;
            }
        }

        return Made::ok;
    }

    enum class Placed { moved, exists, failed };

    /** Renames a file to a name that must not exist yet: never over a file someone else made. */
    Placed placeNew (const juce::File& from, const juce::File& to)
    {
        const auto source = from.getFullPathName(), target = to.getFullPathName();

       #if defined (__linux__)
        if (::renameat2 (AT_FDCWD, source.toRawUTF8(), AT_FDCWD, target.toRawUTF8(), RENAME_NOREPLACE) == 0)
            return Placed::moved;

        if (errno == EEXIST)
            return Placed::exists;
       #else
        errno = ENOSYS;   // no renameat2 here: the link below never replaces either
       #endif

        if (errno == EINVAL || errno == ENOSYS)
        {
            // A file system without it: a hard link does not replace either.
            if (::link (source.toRawUTF8(), target.toRawUTF8()) == 0)
            {
                ::unlink (source.toRawUTF8());
                return Placed::moved;
            }

            return errno == EEXIST ? Placed::exists : Placed::failed;
        }

        if (errno == EXDEV)
        {
            // A kind folder that links to another volume: copied beside its place first.
            const auto temporary = SafeFileWriter::getTemporaryFileFor (to);
            juce::MemoryBlock data;

            if (! from.loadFileAsData (data) || ! SafeFileWriter::writeNewFile (temporary, data.getData(), data.getSize()))
                return Placed::failed;

            const auto placed = placeNew (temporary, to);
            temporary.deleteFile();
            return placed;
        }

        return Placed::failed;
    }
}

//==============================================================================
/** The presets of one run, staged below the staging folder at their paths from the data folder
    until commit() puts them all in place. Whatever is still there when it goes is removed:
    nothing of a stopped or refused run is left. */
class FactoryPresetsInstaller::Staging
{
public:
    Staging (const juce::File& dataFolderToUse, std::function<bool()> keepGoingCheck)
        : dataFolder (dataFolderToUse), folder (dataFolder.getChildFile (stagingFolderName)),
          keepGoing (std::move (keepGoingCheck)),
          // Only a folder this run made: a file or a link of that name left there is not the installer's.
          ownFolder (::mkdir (folder.getFullPathName().toRawUTF8(), 0777) == 0)
    {
    }

    ~Staging()
    {
        if (ownFolder)
            removeStagingFolder (folder);
    }

    /** Stages a folder (a plain relative path) and its missing parents, looking for a stop after each made. */
    Made createFolder (const juce::String& relativePath, bool isEntry)
    {
        if (! ownFolder)
            return Made::failed;

        const auto made = createFolders (folder.getFullPathName().toStdString(), relativePath.toStdString(), keepGoing);

        if (made == Made::ok && isEntry)
            entries.push_back ({ relativePath, true });

        return made;
    }

    /** Stages a preset (its folder staged already). */
    bool addFile (const juce::String& relativePath, const juce::MemoryBlock& data)
    {
        if (! SafeFileWriter::writeNewFile (folder.getChildFile (relativePath), data.getData(), data.getSize()))
            return false;

        entries.push_back ({ relativePath, false });
        return true;
    }

    struct Result
    {
        int failed = 0, kept = 0;
    };

    /** Puts every staged folder and preset in place: at most the folders of its paths made and one
        rename per preset, with no look for a stop. A file already in a preset's place is kept. */
    Result commit (std::atomic<int>& foldersMade)
    {
        const auto data = dataFolder.getFullPathName().toStdString();
        const auto countMade = [&foldersMade] { ++foldersMade; return true; };
        Result result;

        for (const auto& [path, isFolder] : entries)
        {
            const auto parent = isFolder ? path : path.upToLastOccurrenceOf ("/", false, false);

            if (createFolders (data, parent.toStdString(), countMade) != Made::ok)
            {
                ++result.failed;
                continue;
            }

            if (isFolder)
                continue;

            switch (placeNew (folder.getChildFile (path), dataFolder.getChildFile (path)))
            {
                case Placed::moved:  break;
                case Placed::exists: ++result.kept; break;
                case Placed::failed: ++result.failed; break;
            }
        }

        entries.clear();
        return result;
    }

private:
    const juce::File dataFolder, folder;
    const std::function<bool()> keepGoing;
    const bool ownFolder;
    std::vector<std::pair<juce::String, bool>> entries;   // relative path, is a folder
};

/** Held on the data folder for a whole run, so two instances never share a staging folder and a
    folder left by a killed run is removed only when no run uses it. The system lets go of it
    when the process ends, however it ends. */
class FactoryPresetsInstaller::RunLock
{
public:
    explicit RunLock (const juce::File& dataFolder)
        : fd (::open (dataFolder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        // A file system that cannot lock (some network ones) is used unlocked.
        takenByAnotherRun = fd >= 0 && ::flock (fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    }

    ~RunLock()
    {
        if (fd >= 0)
            ::close (fd);
    }

    bool isTakenByAnotherRun() const noexcept { return takenByAnotherRun; }

private:
    const int fd;
    bool takenByAnotherRun = false;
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
    // Before the members go: the thread reads and writes them to its end.
    stop();
}

void FactoryPresetsInstaller::start()
{
    if (! isThreadRunning())
        startThread (juce::Thread::Priority::normal);
}

void FactoryPresetsInstaller::stop()
{
    {
        // Once it is asked, the thread posts nothing more (see run()).
        const juce::ScopedLock sl (postLock);
        signalThreadShouldExit();
    }

    // No time-out: a thread killed mid-way would run on in a freed installer, or die holding
    // a lock. It looks for the request at least every few milliseconds.
    waitForThreadToExit (-1);
}

bool FactoryPresetsInstaller::keepGoing (Step step)
{
    if (onCheckForExit)
        onCheckForExit (step);

    return ! threadShouldExit();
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
        const int failed = failedEntries.load(), skipped = skippedEntries.load(), kept = keptFiles.load();

        if (failed > 0)
            text << " " << failed << (failed == 1 ? " preset could not be installed." : " presets could not be installed.");

        if (kept > 0)
            text << "\n" << kept << (kept == 1 ? " file of a preset's name was already there and was kept."
                                               : " files of presets' names were already there and were kept.");

        if (skipped > 0)
            text << "\n" << skipped << (skipped == 1 ? " archive entry was not a preset and was skipped."
                                                     : " archive entries were not presets and were skipped.");

        return text;
    }

    switch (failure.load())
    {
        case Failure::missingFile:
            return "Error: Factory presets bank installation file not found.\n" + archive.getFullPathName();

        case Failure::anotherRun:
            return getAnotherRunText();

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
    foldersCreated = 0;
    progress = 0;
    bytesInflated = 0;

    keptFiles = 0;

    const auto dataFolder = plugin.getUserDataFolder();

    if (! dataFolder.isDirectory())
    {
        failure = Failure::missingFile;
        return;
    }

    const RunLock lock (dataFolder);

    if (lock.isTakenByAnotherRun())
    {
        failure = Failure::anotherRun;
        return;
    }

    // The file and its directory are bounded before juce::ZipFile reads either.
    auto reason = findReasonToRefuseFile();

    if (failure.load() != Failure::none)
        return;

    if (reason.isNotEmpty())
    {
        failPastCeiling (reason);
        return;
    }

    const auto directory = ZipDirectory::read (archive, limits.maxDirectoryBytes);

    if (directory.getStatus() == ZipDirectory::Status::unreadable || directory.getStatus() == ZipDirectory::Status::noEndRecord)
    {
        failure = Failure::unreadableArchive;
        return;
    }

    reason = findReasonToRefuseDirectory (directory);

    if (reason.isNotEmpty())
    {
        failPastCeiling (reason);
        return;
    }

    juce::ZipFile zip (archive);
    const int numEntries = zip.getNumEntries();

    // juce::ZipFile reads a file that is not a zip archive as one without entries; one that
    // changed since its directory was read may not be what was checked.
    if (numEntries == 0 || numEntries != (int) directory.getRecords().size())
    {
        failure = Failure::unreadableArchive;
        return;
    }

    reason = findReasonToRefuse (zip, directory, dataFolder);

    if (threadShouldExit())
        return;

    if (reason.isNotEmpty())
    {
        failPastCeiling (reason);
        return;
    }

    // What a killed run left; nothing else uses it while the lock is held.
    removeStagingFolder (dataFolder.getChildFile (stagingFolderName));

    Staging staging (dataFolder, [this] { return keepGoing (Step::creatingFolders); });
    bool stopped = false;

    for (int i = 0; i < numEntries && ! stopped; ++i)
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
                case Outcome::pastCeiling: return;
                case Outcome::stopped:     stopped = true; continue;
            }
        }
        else
        {
            ++failedEntries;
        }

        progress = juce::jlimit (0, 100, (int) ((juce::int64) (i + 1) * 100 / numEntries));

        if (onEntryFinished)
            onEntryFinished (i);

        stopped = threadShouldExit();
    }

    // Stopped, it keeps nothing (the staging folder goes with the staging): the kind folders
    // stay as they were, and the bank is offered again.
    if (stopped)
        return;

    // The one step it does not stop in, and a short one: at most one folder made per folder
    // and one rename per preset. A kill before it leaves the kind folders as they were.
    const auto placed = staging.commit (foldersCreated);
    failedEntries += placed.failed;
    keptFiles = placed.kept;

    {
        // Not once asked to stop: the collections may be going, or gone, by then.
        const juce::ScopedLock sl (postLock);

        if (! threadShouldExit())
            rescanCollections();
    }

    done = 1;
}

juce::String FactoryPresetsInstaller::findReasonToRefuseFile()
{
    BoundedFileReader::Failure fileFailure {};

    // Only a regular file is read: the zip reader would wait on a pipe.
    if (BoundedFileReader::isRegularFileWithin (archive, limits.maxArchiveBytes, &fileFailure))
        return {};

    if (fileFailure != BoundedFileReader::Failure::tooLarge)
    {
        failure = Failure::missingFile;
        return {};
    }

    return "The archive file is " + juce::File::descriptionOfSizeInBytes (archive.getSize()) + ", larger than "
         + juce::File::descriptionOfSizeInBytes (limits.maxArchiveBytes) + ".";
}

juce::String FactoryPresetsInstaller::findReasonToRefuseDirectory (const ZipDirectory& directory) const
{
    if (directory.getStatus() == ZipDirectory::Status::directoryTooLarge)
        return "The archive's directory is larger than " + juce::File::descriptionOfSizeInBytes (limits.maxDirectoryBytes) + ".";

    const int numEntries = directory.getNumEntriesDeclared();

    if (numEntries > limits.maxEntries)
        return "The archive holds " + juce::String (numEntries) + " entries, more than " + juce::String (limits.maxEntries) + ".";

    // Before juce::ZipFile turns them into text: a name may be up to 64 KiB.
    for (const auto& record : directory.getRecords())
        if (record.nameBytes > limits.maxNameBytes)
            return "An entry's name is longer than " + juce::String (limits.maxNameBytes) + " bytes.";

    return {};
}

juce::String FactoryPresetsInstaller::findReasonToRefuseName (const juce::String& name) const
{
    // Byte by byte in UTF-8, as the file system counts; each slash ends a folder the entry lies in
    // (a folder entry's last one its own).
    const char* const bytes = name.toRawUTF8();
    const auto size = std::strlen (bytes);
    int folders = 0;
    size_t partStart = 0;

    for (size_t i = 0; i <= size; ++i)
    {
        if (i < size && bytes[i] != '/')
            continue;

        if (i - partStart > (size_t) limits.maxPartBytes)
            return "An entry's name holds a part longer than " + juce::String (limits.maxPartBytes) + " bytes.";

        folders += i < size ? 1 : 0;
        partStart = i + 1;
    }

    if (folders > limits.maxFolderDepth)
        return "An entry lies more than " + juce::String (limits.maxFolderDepth) + " folders deep.";

    return {};
}

juce::String FactoryPresetsInstaller::findReasonToRefuse (juce::ZipFile& zip, const ZipDirectory& directory, const juce::File& dataFolder)
{
    const int numEntries = zip.getNumEntries();
    const auto& records = directory.getRecords();

    // A deflate stream may hold blocks that give nothing (each costs inflating all the same),
    // so what a preset reads from the archive is bounded too: about its inflated size, as
    // deflate's worst case adds far less than 1/64 to stored data.
    const auto maxPackedPresetBytes = limits.maxPresetBytes + limits.maxPresetBytes / 64 + 64;

    // What the presets declare and store; what they really inflate to is counted while they are read.
    juce::int64 declared = 0, packed = 0;
    std::unordered_set<std::string> folders;

    for (int i = 0; i < numEntries; ++i)
    {
        if (! keepGoing (Step::checkingNames))
            return {};

        const auto* entry = zip.getEntry (i);

        if (entry == nullptr)
            continue;

        const auto nameReason = findReasonToRefuseName (entry->filename);

        if (nameReason.isNotEmpty())
            return nameReason;

        if (findTarget (*entry, dataFolder) == juce::File())
            continue;

        // The folders its path names, deepest first: those above a folder already counted are counted too.
        const std::string name = entry->filename.toStdString();
        const bool isFolder = name.back() == '/';
        std::string folder = name.substr (0, isFolder ? name.size() - 1 : name.rfind ('/'));

        while (folders.insert (folder).second)
        {
            if ((int) folders.size() > limits.maxFolders)
                return "The archive would make more than " + juce::String (limits.maxFolders) + " folders.";

            const auto slash = folder.rfind ('/');

            if (slash == std::string::npos)
                break;

            folder.resize (slash);
        }

        if (isFolder)
            continue;

        if (entry->uncompressedSize > limits.maxPresetBytes || records[(size_t) i].packedSize > maxPackedPresetBytes)
            return presetTooLargeReason();

        declared += entry->uncompressedSize;
        packed += records[(size_t) i].packedSize;
    }

    if (declared > limits.maxTotalBytes)
        return pastTotalReason();

    // Entries may share their data: together they read no more than an archive may hold.
    if (packed > limits.maxArchiveBytes)
        return "The presets read more than " + juce::File::descriptionOfSizeInBytes (limits.maxArchiveBytes) + " from the archive.";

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

    const auto toOutcome = [] (Made made)
    {
        return made == Made::ok ? Outcome::installed : made == Made::stopped ? Outcome::stopped : Outcome::failed;
    };

    const auto& name = entry->filename;

    if (name.endsWithChar ('/'))
        return toOutcome (staging.createFolder (name.dropLastCharacters (1), true));

    // Whatever is inflated counts against the whole archive, a refused entry too.
    const auto left = limits.maxTotalBytes - bytesInflated.load();
    const auto budget = juce::jmin (limits.maxPresetBytes, left);
    juce::MemoryBlock data;
    juce::int64 inflated = 0;
    const bool read = ArchiveReader::readEntry (zip, index, budget, data, &inflated, [this] { return keepGoing (Step::inflating); });
    bytesInflated += inflated;

    if (threadShouldExit())
        return Outcome::stopped;

    if (! read && (inflated > budget || entry->uncompressedSize > budget))
    {
        failPastCeiling (budget < limits.maxPresetBytes ? pastTotalReason() : presetTooLargeReason());
        return Outcome::pastCeiling;
    }

    if (! read || (juce::int64) data.getSize() != entry->uncompressedSize || target.isDirectory())
        return Outcome::failed;

    const auto folderMade = staging.createFolder (name.upToLastOccurrenceOf ("/", false, false), false);

    if (folderMade != Made::ok)
        return toOutcome (folderMade);

    if (! staging.addFile (name, data))
        return Outcome::failed;

    return keepGoing (Step::staging) ? Outcome::installed : Outcome::stopped;
}

void FactoryPresetsInstaller::rescanCollections()
{
    for (const char* kind : installedKindFolders)
        if (auto* collection = plugin.getPresetCollectionByKind (kind))
            collection->rescan();
}
