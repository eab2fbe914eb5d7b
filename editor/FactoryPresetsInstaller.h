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
    files outside the kind folders are never touched. Entries are read whole and
    written through a temporary file, so a failed entry never leaves a half-written
    preset in place of an old one; failed entries are counted too, the others
    still install. Stopped mid-way, it still has the collections list what it wrote.

    Progress, the done flag and the counts are atomics; the current entry
    name is shared under a lock. The result is read once the thread has ended.
    The collections hand a rescan asked from this thread over to the message
    thread, so a browser never sees a list half-built.
*/
class FactoryPresetsInstaller : private juce::Thread
{
public:
    static constexpr const char* threadName = "InstallFactoryPresetsThread";

    FactoryPresetsInstaller (BasePlugin& plugin, const juce::File& archive);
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

    /** What the status line says once the thread has ended. */
    juce::String getResultText() const;

    /** The installation's own texts. */
    static juce::String getCompletedText()   { return "Operation completed."; }
    static juce::String getInterruptedText() { return "Operation has been interrupted."; }

    /** Called on the installer thread after each entry (tests watch the steps with it). */
    std::function<void (int entryIndex)> onEntryFinished;

private:
    enum class Failure { none, missingFile, unreadableArchive };
    enum class Outcome { installed, skipped, failed };

    void run() override;
    juce::File findTarget (const juce::ZipFile::ZipEntry& entry, const juce::File& dataFolder) const;
    Outcome installEntry (juce::ZipFile& zip, int index, const juce::File& dataFolder);
    void rescanCollections();

    BasePlugin& plugin;
    const juce::File archive;
    /** Each kind's folder name and preset extension, read before the thread starts. */
    std::vector<std::pair<juce::String, juce::String>> kindFolders;

    juce::CriticalSection entryNameLock;
    juce::String currentEntryName;
    std::atomic<int> progress { 0 }, done { 0 }, failedEntries { 0 }, skippedEntries { 0 };
    std::atomic<Failure> failure { Failure::none };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FactoryPresetsInstaller)
};
