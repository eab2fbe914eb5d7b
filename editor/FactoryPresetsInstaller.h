#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

class BasePlugin;
class ZipDirectory;

/**
    Unpacks the factory preset archive into the user data folder on a thread of
    its own, "InstallFactoryPresetsThread", and then has the five preset
    collections scan their folders again. The first-run installer window starts
    it with its "Start" button and reads it from its 50 ms timer.

    Each archive entry lands at its own path below the user data folder, and only
    where the archive is meant to put things: a preset file of one of the five kinds
    "Presets", "Timbres", "Arpe", "Reverb" and "Delay" (by its extension) in that
    kind's folder or a folder below it. The archive lies in a shared folder that
    others may write, so any other entry (the settings file, a skin, a stray file,
    a name that is no plain relative path) is skipped and counted, and the user's
    files outside the kind folders are never touched. Failed entries are counted
    too, the others still install.

    Such an archive may also be built to cost time, memory, folders or the disk, so
    it is bounded before any work: the file's size and, read from its last bytes, its
    directory's (juce::ZipFile would read a file without an end record whole); the
    number of entries; each name's length, the length of each of its parts and the
    folders it lies in; the folders the archive would make; each preset's size as
    declared and as stored, and all presets' together; and the free space it needs on
    the volume. What presets really inflate to is counted while they are read
    (declared sizes lie).

    A run keeps nothing until it has read the last entry. Each preset goes first to
    a hidden staging folder in the data folder, outside the kind folders, and all are
    put in place only at the end, in one short step that does not stop: a run that is
    stopped, passes a ceiling or is killed before that step leaves the kind folders as
    they were, so they still look empty and the bank is offered again. The staging folder goes with
    the run, or at the next run when the process was killed; a lock on the data
    folder keeps two runs (two instances) from sharing it. A file already where a
    preset goes is never replaced: it is kept and counted.

    The thread is never killed: stop() asks it to end and waits. It looks for that
    after each entry and within one, at least every 64 KiB inflated and after each
    folder made, so it ends within milliseconds. Once stop() is called it posts
    nothing: stopped, it does not have the collections rescan (the processor may be
    freeing them), and after stop() returns nothing of it runs.

    Progress, the done flag and the counts are atomics; the current entry
    name and the reason of a failure are shared under a lock. The result is read
    once the thread has ended. The collections hand a rescan asked from this
    thread over to the message thread, so a browser never sees a list half-built.
*/
class FactoryPresetsInstaller : private juce::Thread
{
public:
    static constexpr const char* threadName = "InstallFactoryPresetsThread";

    // Ceilings: generous multiples of the shipped bank (162 files, 11 MB inflated in an archive
    // of 0.8 MB with a 13 KB directory; its largest preset 150 KB, its longest name 53 bytes,
    // its longest part 27, 2 folders in a path counting the kind's own, 23 folders in all).
    static constexpr int defaultMaxEntries = 4096;                              // 25 x its files
    static constexpr juce::int64 defaultMaxPresetBytes = 1024 * 1024;           // 7 x its largest preset
    static constexpr juce::int64 defaultMaxTotalBytes = 256 * 1024 * 1024;      // 24 x the whole bank
    static constexpr juce::int64 defaultFreeSpaceMargin = 32 * 1024 * 1024;     // left free on the volume
    static constexpr juce::int64 defaultMaxArchiveBytes = 64 * 1024 * 1024;     // 6 x the bank inflated
    static constexpr juce::int64 defaultMaxDirectoryBytes = 4 * 1024 * 1024;    // 4,096 entries of long names
    static constexpr int defaultMaxNameBytes = 512;                             // 10 x its longest name
    static constexpr int defaultMaxPartBytes = 233;                             // a file system's 255, less the 22
                                                                                // a preset's temporary name adds
                                                                                // (copied to a kind folder on another volume)
    static constexpr int defaultMaxFolderDepth = 8;                             // 4 x its deepest path
    static constexpr int defaultMaxFolders = 256;                               // 11 x its folders

    struct Limits
    {
        int maxEntries = defaultMaxEntries;                     // in the archive, presets or not
        juce::int64 maxPresetBytes = defaultMaxPresetBytes;     // one preset, inflated (and nearly as much stored)
        juce::int64 maxTotalBytes = defaultMaxTotalBytes;       // every entry inflated, refused ones too
        juce::int64 freeSpaceMargin = defaultFreeSpaceMargin;   // beyond what the presets declare
        juce::int64 maxArchiveBytes = defaultMaxArchiveBytes;   // the file, and all presets' stored data together
        juce::int64 maxDirectoryBytes = defaultMaxDirectoryBytes; // the directory and what follows it
        int maxNameBytes = defaultMaxNameBytes;                 // any entry's name, in UTF-8
        int maxPartBytes = defaultMaxPartBytes;                 // each part of a name between slashes
        int maxFolderDepth = defaultMaxFolderDepth;             // folders in an entry's path, the kind's own included
        int maxFolders = defaultMaxFolders;                     // distinct folders the presets' paths name
    };

    /** With the default limits. */
    FactoryPresetsInstaller (BasePlugin& plugin, const juce::File& archive);
    FactoryPresetsInstaller (BasePlugin& plugin, const juce::File& archive, const Limits& limits);
    /** Stops the thread (see stop()). */
    ~FactoryPresetsInstaller() override;

    /** Starts the thread (at the normal priority: 5 of 10); nothing while it runs. */
    void start();
    /** Asks the thread to stop and waits until it has ended, which it does at its next look
        (milliseconds away); it is never killed. From the call on it posts nothing, and a run
        stopped before its last step keeps nothing. Nothing when it does not run. */
    void stop();
    bool isRunning() const          { return isThreadRunning(); }

    /** 0 to 100: the integer part of (entries handled) / (entries) x 100. */
    int getProgress() const noexcept        { return progress.load(); }
    /** The entry being installed, without what follows its last "." (empty without one). */
    juce::String getCurrentEntryName() const;
    int getNumFailedEntries() const noexcept  { return failedEntries.load(); }
    int getNumSkippedEntries() const noexcept { return skippedEntries.load(); }
    /** Presets not put in place because a file of that name was already there (and was kept). */
    int getNumKeptFiles() const noexcept     { return keptFiles.load(); }
    bool isDone() const noexcept             { return done.load() != 0; }
    /** What this run inflated from the archive, entries it refused included: at most the total
        ceiling and the one byte that shows an entry passing it. */
    juce::int64 getNumBytesInflated() const noexcept { return bytesInflated.load(); }
    /** The folders this run made in the kind folders when it put its presets in place. */
    int getNumFoldersCreated() const noexcept { return foldersCreated.load(); }

    /** What the status line says once the thread has ended. */
    juce::String getResultText() const;

    /** The installation's own texts. */
    static juce::String getCompletedText()   { return "Operation completed."; }
    static juce::String getInterruptedText() { return "Operation has been interrupted."; }
    /** The first line when the archive passed a ceiling; the reason follows. */
    static juce::String getFailedText()      { return "Error: Factory presets bank installation failed."; }
    /** When another instance is installing the bank into the same data folder. */
    static juce::String getAnotherRunText()  { return "Error: Another instance is installing the factory presets bank."; }

    /** Called on the installer thread after each entry (tests watch the steps with it). */
    std::function<void (int entryIndex)> onEntryFinished;

    /** Where the thread looks for its exit within an entry or a check of the whole archive. */
    enum class Step { checkingNames, inflating, creatingFolders, staging };
    /** Called on the installer thread each time it is about to look for its exit within a step
        (tests stop it there). */
    std::function<void (Step)> onCheckForExit;

private:
    enum class Failure { none, missingFile, unreadableArchive, pastCeiling, anotherRun };
    enum class Outcome { installed, skipped, failed, pastCeiling, stopped };
    class Staging;
    class RunLock;

    void run() override;
    bool keepGoing (Step step);
    juce::String findReasonToRefuseFile();
    juce::String findReasonToRefuseDirectory (const ZipDirectory& directory) const;
    juce::File findTarget (const juce::ZipFile::ZipEntry& entry, const juce::File& dataFolder) const;
    juce::String findReasonToRefuse (juce::ZipFile& zip, const ZipDirectory& directory, const juce::File& dataFolder);
    juce::String findReasonToRefuseName (const juce::String& name) const;
    Outcome stageEntry (juce::ZipFile& zip, int index, const juce::File& dataFolder, Staging& staging);
    juce::String presetTooLargeReason() const;
    juce::String pastTotalReason() const;
    void failPastCeiling (const juce::String& reason);
    void rescanCollections();

    BasePlugin& plugin;
    const juce::File archive;
    const Limits limits;
    /** Each kind's folder name and preset extension, read before the thread starts. */
    std::vector<std::pair<juce::String, juce::String>> kindFolders;

    juce::CriticalSection textLock;
    juce::CriticalSection postLock;    // held by the thread while it posts, and by stop() while it asks
    juce::String currentEntryName, failureReason;
    std::atomic<int> progress { 0 }, done { 0 }, failedEntries { 0 }, skippedEntries { 0 }, keptFiles { 0 },
                     foldersCreated { 0 };
    std::atomic<juce::int64> bytesInflated { 0 };
    std::atomic<Failure> failure { Failure::none };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FactoryPresetsInstaller)
};
