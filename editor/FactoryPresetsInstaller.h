#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

class BasePlugin;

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

    Such an archive may also be built to fill the disk (entries that share one
    deflate stream each inflate in full), so the whole archive is bounded: its
    number of entries, each preset's size, all presets' size together, measured in
    bytes actually inflated (declared sizes lie), and the free space it needs on the
    volume. Counts and declared sizes are checked before anything is written. Each
    preset goes first to a hidden temporary file beside its place, and all are
    renamed into place only at the end: an archive that passes a ceiling half-way
    leaves the folders as they were (its temporary files and the folders it made are
    removed), and the result says the installation failed and why. Stopped mid-way,
    it puts in place what it has read so far and has the collections list it.

    Progress, the done flag and the counts are atomics; the current entry
    name and the reason of a failure are shared under a lock. The result is read
    once the thread has ended. The collections hand a rescan asked from this
    thread over to the message thread, so a browser never sees a list half-built.
*/
class FactoryPresetsInstaller : private juce::Thread
{
public:
    static constexpr const char* threadName = "InstallFactoryPresetsThread";

    // Ceilings: generous multiples of the shipped bank (162 files, 11 MB, its largest preset 150 KB).
    static constexpr int defaultMaxEntries = 4096;                              // 25 x its files
    static constexpr juce::int64 defaultMaxPresetBytes = 1024 * 1024;           // 7 x its largest preset
    static constexpr juce::int64 defaultMaxTotalBytes = 256 * 1024 * 1024;      // 24 x the whole bank
    static constexpr juce::int64 defaultFreeSpaceMargin = 32 * 1024 * 1024;     // left free on the volume

    struct Limits
    {
        int maxEntries = defaultMaxEntries;                     // in the archive, presets or not
        juce::int64 maxPresetBytes = defaultMaxPresetBytes;     // one preset, inflated
        juce::int64 maxTotalBytes = defaultMaxTotalBytes;       // every entry inflated, refused ones too
        juce::int64 freeSpaceMargin = defaultFreeSpaceMargin;   // beyond what the presets declare
    };

    /** With the default limits. */
    FactoryPresetsInstaller (BasePlugin& plugin, const juce::File& archive);
    FactoryPresetsInstaller (BasePlugin& plugin, const juce::File& archive, const Limits& limits);
    /** Asks the thread to stop and waits up to 5000 ms. */
    ~FactoryPresetsInstaller() override;

    /** Starts the thread (at the normal priority: 5 of 10); nothing while it runs. */
    void start();
    /** Asks the thread to stop after the entry it is writing, and waits up to the timeout. */
    bool stop (int timeoutMilliseconds);
    bool isRunning() const          { return isThreadRunning(); }

    /** 0 to 100: the integer part of (entries handled) / (entries) x 100. */
    int getProgress() const noexcept        { return progress.load(); }
    /** The entry being installed, without what follows its last "." (empty without one). */
    juce::String getCurrentEntryName() const;
    int getNumFailedEntries() const noexcept  { return failedEntries.load(); }
    int getNumSkippedEntries() const noexcept { return skippedEntries.load(); }
    bool isDone() const noexcept             { return done.load() != 0; }
    /** What this run inflated from the archive, entries it refused included: at most the total
        ceiling and the one byte that shows an entry passing it. */
    juce::int64 getNumBytesInflated() const noexcept { return bytesInflated.load(); }

    /** What the status line says once the thread has ended. */
    juce::String getResultText() const;

    /** The installation's own texts. */
    static juce::String getCompletedText()   { return "Operation completed."; }
    static juce::String getInterruptedText() { return "Operation has been interrupted."; }
    /** The first line when the archive passed a ceiling; the reason follows. */
    static juce::String getFailedText()      { return "Error: Factory presets bank installation failed."; }

    /** Called on the installer thread after each entry (tests watch the steps with it). */
    std::function<void (int entryIndex)> onEntryFinished;

private:
    enum class Failure { none, missingFile, unreadableArchive, pastCeiling };
    enum class Outcome { installed, skipped, failed, pastCeiling };
    class Staging;

    void run() override;
    juce::File findTarget (const juce::ZipFile::ZipEntry& entry, const juce::File& dataFolder) const;
    juce::String findReasonToRefuse (juce::ZipFile& zip, const juce::File& dataFolder) const;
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
    juce::String currentEntryName, failureReason;
    std::atomic<int> progress { 0 }, done { 0 }, failedEntries { 0 }, skippedEntries { 0 };
    std::atomic<juce::int64> bytesInflated { 0 };
    std::atomic<Failure> failure { Failure::none };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FactoryPresetsInstaller)
};
