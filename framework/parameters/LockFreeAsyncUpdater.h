#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

/** An asynchronous updater that any thread, the audio thread included, may
    trigger: triggering only raises an atomic flag (no lock, no allocation, no
    message posted). One timer shared by every updater of the process drains
    the flags on the message thread, so any number of triggers between two
    ticks gives one handleAsyncUpdate call.

    Used where juce::AsyncUpdater would post from the audio thread, which on
    some platforms takes the message queue's lock and may grow its array. */
class LockFreeAsyncUpdater
{
    class Dispatcher;

public:
    LockFreeAsyncUpdater();
    virtual ~LockFreeAsyncUpdater();

    /** How often the shared timer drains the flags, in milliseconds. */
    static constexpr int refreshIntervalMs = 20;

    /** Message thread: the work asked for by triggerAsyncUpdate. */
    virtual void handleAsyncUpdate() = 0;

    /** Any thread, lock-free and allocation-free. */
    void triggerAsyncUpdate() noexcept;

    /** Drops a pending update without calling it. */
    void cancelPendingUpdate() noexcept;

    /** Message thread: runs a pending update now instead of at the next tick. */
    void handleUpdateNowIfNeeded();

    bool isUpdatePending() const noexcept { return pending.load (std::memory_order_acquire); }

    /** Message thread: runs every pending update of the process now; true when there was any. */
    static bool dispatchAllPendingUpdates();

    /** While one exists, the shared timer rests and whoever holds it drains the flags
        from a timer of its own (the editor's tick), so that the process wakes once per
        tick rather than on two timers out of step. Message thread. */
    class ExternalDrain
    {
    public:
        ExternalDrain();
        ~ExternalDrain();

    private:
        juce::SharedResourcePointer<Dispatcher> dispatcher;
        JUCE_DECLARE_NON_COPYABLE (ExternalDrain)
    };

    /** Takes this updater off the shared timer, waiting for a drain in progress:
        afterwards handleAsyncUpdate is never called again. A class that
        implements handleAsyncUpdate calls it first in its destructor, because a
        plug-in may be destroyed on a thread other than the one that drains (a
        Linux LV2 wrapper runs its own message thread), and the drain must not
        reach a half-destroyed object. */
    void stopAsyncUpdates() noexcept;

private:
    std::atomic<bool> pending { false };
    std::atomic<bool> stopped { false };
    juce::SharedResourcePointer<Dispatcher> dispatcher;

    JUCE_DECLARE_NON_COPYABLE (LockFreeAsyncUpdater)
};
