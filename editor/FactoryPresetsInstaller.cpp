#include "editor/FactoryPresetsInstaller.h"

#include "framework/plugin/BasePlugin.h"
#include "framework/resources/ArchiveReader.h"
#include "framework/resources/BoundedFileReader.h"
#include "framework/resources/SafeFileWriter.h"
#include "framework/resources/ZipDirectory.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace
{
    constexpr const char* installedKindFolders[] = { "Presets", "Timbres", "Arpe", "Reverb", "Delay" };
}

//==============================================================================
/** The presets of one run, each in a hidden temporary file beside its place until commit()
    renames them all there; discard() removes them and every folder the run made, dropEntry()
    what the entry under way made. */
class FactoryPresetsInstaller::Staging
{
public:
    enum class Made { ok, failed, stopped };

    Staging (const juce::File& folder, std::atomic<int>& folderCount, std::function<bool()> keepGoingCheck)
        : dataFolder (folder.getFullPathName().toStdString()), numFoldersCreated (folderCount),
          keepGoing (std::move (keepGoingCheck))
    {
    }

    ~Staging() { removeFiles (0); }

    /** Creates the folder (a plain relative path) and its missing parents below the data folder,
        one level at a time from the top, in one path that grows: time and memory linear in the
        path. Each folder made is noted (before anything else can fail) and counted. */
    Made createFolder (const juce::String& relativePath)
    {
        const std::string relative = relativePath.toStdString();
        std::string path = dataFolder;
        path.reserve (path.size() + relative.size() + 1);
        size_t deepestMade = 0;
        int levelsMade = 0;
        auto result = Made::failed;

        for (size_t start = 0; start < relative.size();)
        {
            const auto slash = std::min (relative.find ('/', start), relative.size());
            path += '/';
            path.append (relative, start, slash - start);
            start = slash + 1;

            if (::mkdir (path.c_str(), 0777) == 0)
            {
                deepestMade = path.size();
                ++levelsMade;
                ++numFoldersCreated;

                if (! keepGoing())
                {
                    result = Made::stopped;
                    break;
                }
            }
            else if (errno != EEXIST || ! isDirectory (path))
            {
                break;
            }

            if (start >= relative.size())
                result = Made::ok;
        }

        if (levelsMade > 0)
            createdFolders.push_back ({ path.substr (0, deepestMade), levelsMade });

        return result;
    }

    bool addFile (const juce::File& target, const juce::MemoryBlock& data)
    {
        const auto temporary = SafeFileWriter::getTemporaryFileFor (target);

        if (! SafeFileWriter::writeNewFile (temporary, data.getData(), data.getSize()))
            return false;

        files.emplace_back (temporary, target);
        return true;
    }

    /** Marks where the entry under way starts, for dropEntry(). */
    void beginEntry() noexcept
    {
        entryFiles = files.size();
        entryFolders = createdFolders.size();
    }

    /** Removes what the entry under way made: its temporary file and its folders. */
    void dropEntry()
    {
        removeFiles (entryFiles);
        removeFolders (entryFolders);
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
        removeFiles (0);
        removeFolders (0);
    }

private:
    /** The folders one createFolder() made: the deepest and how many levels above it with it. */
    struct CreatedFolders
    {
        std::string deepest;
        int levels = 0;
    };

    static bool isDirectory (const std::string& path)
    {
        struct stat info {};
        return ::stat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode);
    }

    void removeFiles (size_t from)
    {
        for (size_t i = from; i < files.size(); ++i)
            files[i].first.deleteFile();

        files.resize (std::min (from, files.size()));
    }

    /** Innermost first; a folder someone put something into meanwhile stays (rmdir refuses it). */
    void removeFolders (size_t from)
    {
        for (auto i = createdFolders.size(); i > from; --i)
        {
            auto& made = createdFolders[i - 1];

            for (int level = 0; level < made.levels; ++level)
            {
                ::rmdir (made.deepest.c_str());
                made.deepest.resize (made.deepest.rfind ('/'));
            }
        }

        createdFolders.resize (std::min (from, createdFolders.size()));
    }

    const std::string dataFolder;
    std::atomic<int>& numFoldersCreated;
    const std::function<bool()> keepGoing;
    std::vector<std::pair<juce::File, juce::File>> files;   // temporary, target
    std::vector<CreatedFolders> createdFolders;             // in the order made
    size_t entryFiles = 0, entryFolders = 0;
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
    // No time-out: a thread killed mid-way would run on in a freed installer, or die holding
    // a lock. It looks for the request at least every few milliseconds.
    signalThreadShouldExit();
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
    foldersCreated = 0;
    progress = 0;
    bytesInflated = 0;

    const auto dataFolder = plugin.getUserDataFolder();

    if (! dataFolder.isDirectory())
    {
        failure = Failure::missingFile;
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

    Staging staging (dataFolder, foldersCreated, [this] { return keepGoing (Step::creatingFolders); });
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

            staging.beginEntry();

            switch (stageEntry (zip, i, dataFolder, staging))
            {
                case Outcome::installed:   break;
                case Outcome::skipped:     ++skippedEntries; break;
                case Outcome::failed:      ++failedEntries; break;
                case Outcome::pastCeiling: staging.discard(); return;
                case Outcome::stopped:     staging.dropEntry(); stopped = true; continue;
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

    // Stopped mid-way, what was read is put in place and listed all the same:
    // the folders are no longer empty, so the installer is not offered again.
    // At most one rename per entry.
    failedEntries += staging.commit();
    rescanCollections();

    if (! stopped)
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

    const auto toOutcome = [] (Staging::Made made)
    {
        return made == Staging::Made::ok ? Outcome::installed : made == Staging::Made::stopped ? Outcome::stopped : Outcome::failed;
    };

    const auto& name = entry->filename;

    if (name.endsWithChar ('/'))
        return toOutcome (staging.createFolder (name.dropLastCharacters (1)));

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

    const auto folderMade = staging.createFolder (name.upToLastOccurrenceOf ("/", false, false));

    if (folderMade != Staging::Made::ok)
        return toOutcome (folderMade);

    if (! staging.addFile (target, data))
        return Outcome::failed;

    return keepGoing (Step::staging) ? Outcome::installed : Outcome::stopped;
}

void FactoryPresetsInstaller::rescanCollections()
{
    for (const char* kind : installedKindFolders)
        if (auto* collection = plugin.getPresetCollectionByKind (kind))
            collection->rescan();
}
