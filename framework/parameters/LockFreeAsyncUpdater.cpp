#include "framework/parameters/LockFreeAsyncUpdater.h"

/** The registry of every updater and the one timer that drains them. */
class LockFreeAsyncUpdater::Dispatcher : private juce::Timer
{
public:
    Dispatcher()
    {
        // Without a message manager nothing would ever run the updates.
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            startTimer (refreshIntervalMs);
    }

    ~Dispatcher() override { stopTimer(); }

    void addExternalDrain()
    {
        if (externalDrains++ == 0)
            stopTimer();
    }

    void removeExternalDrain()
    {
        if (--externalDrains == 0 && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            startTimer (refreshIntervalMs);
    }

    void add (LockFreeAsyncUpdater& updater)
    {
        const juce::ScopedLock sl (lock);
        updaters.add (&updater);
    }

    void remove (LockFreeAsyncUpdater& updater)
    {
        const juce::ScopedLock sl (lock);

        // Owners tend to die newest first: search from the end.
        for (int i = updaters.size(); --i >= 0;)
        {
            if (updaters.getUnchecked (i) == &updater)
            {
                updaters.remove (i);
                // A drain further up this thread's stack may now skip an entry:
                // make the next tick look again.
                markPending();
                break;
            }
        }
    }

    void markPending() noexcept { anyPending.store (true, std::memory_order_release); }

    bool dispatch()
    {
        // Cleared before the scan: a flag raised meanwhile is seen now or next tick.
        if (! anyPending.exchange (false, std::memory_order_acq_rel))
            return false;

        const juce::ScopedLock sl (lock);

        for (int i = 0; i < updaters.size(); ++i)
            updaters.getUnchecked (i)->handleUpdateNowIfNeeded();

        return true;
    }

private:
    void timerCallback() override { dispatch(); }

    juce::CriticalSection lock;
    juce::Array<LockFreeAsyncUpdater*> updaters;
    std::atomic<bool> anyPending { false };
    int externalDrains = 0;   // message thread only
};

LockFreeAsyncUpdater::LockFreeAsyncUpdater()
{
    dispatcher->add (*this);
}

LockFreeAsyncUpdater::~LockFreeAsyncUpdater()
{
    stopAsyncUpdates();
}

void LockFreeAsyncUpdater::stopAsyncUpdates() noexcept
{
    pending.store (false, std::memory_order_release);

    // The drain holds the list's lock while it calls: removal waits for it.
    if (! stopped.exchange (true, std::memory_order_acq_rel))
        dispatcher->remove (*this);
}

void LockFreeAsyncUpdater::triggerAsyncUpdate() noexcept
{
    if (stopped.load (std::memory_order_acquire))
        return;

    if (! pending.exchange (true, std::memory_order_acq_rel))
        dispatcher->markPending();
}

void LockFreeAsyncUpdater::cancelPendingUpdate() noexcept
{
    pending.store (false, std::memory_order_release);
}

void LockFreeAsyncUpdater::handleUpdateNowIfNeeded()
{
    if (pending.load (std::memory_order_acquire) && pending.exchange (false, std::memory_order_acq_rel))
        handleAsyncUpdate();
}

bool LockFreeAsyncUpdater::dispatchAllPendingUpdates()
{
    juce::SharedResourcePointer<Dispatcher> shared;
    return shared->dispatch();
}

LockFreeAsyncUpdater::ExternalDrain::ExternalDrain()
{
    dispatcher->addExternalDrain();
}

LockFreeAsyncUpdater::ExternalDrain::~ExternalDrain()
{
    dispatcher->removeExternalDrain();
}
