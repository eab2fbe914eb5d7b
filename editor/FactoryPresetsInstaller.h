#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

class BasePlugin;

/**
    Unpacks the factory preset archive into the user data folder on a thread of
    its own, "InstallFactoryPresetsThread", and then has the five preset
    collections scan their folders again. The first-run installer window starts
    it with its "Start" button and reads it from its 50 ms timer.

    Each archive entry lands at its own path below the user data folder (the
    archive holds the kind folders "Presets", "Timbres", "Arpe", "Reverb" and
    "Delay"). Entries are read whole and written through a temporary file, so a
    failed entry never leaves a half-written preset in place of an old one. An
    entry whose path would leave the data folder (absolute, "..", a link) is
    refused; refused and failed entries are counted, the others still install.
    Stopped mid-way, it still has the collections list what it wrote.

    Progress, the done flag and the failure count are atomics; the current entry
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
    int getNumFailedEntries() const noexcept { return failedEntries.load(); }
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

    void run() override;
    bool installEntry (juce::ZipFile& zip, int index, const juce::File& dataFolder);
    void rescanCollections();

    BasePlugin& plugin;
    const juce::File archive;

    juce::CriticalSection entryNameLock;
    juce::String currentEntryName;
    std::atomic<int> progress { 0 }, done { 0 }, failedEntries { 0 };
    std::atomic<Failure> failure { Failure::none };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FactoryPresetsInstaller)
};
