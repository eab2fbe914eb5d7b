#include <gtest/gtest.h>

#include "framework/parameters/LockFreeAsyncUpdater.h"

#include <atomic>
#include <thread>

namespace
{
    /** Blocks inside its update until released, to hold a drain in progress. */
    struct BlockingUpdater : public LockFreeAsyncUpdater
    {
        ~BlockingUpdater() override { stopAsyncUpdates(); }

        void handleAsyncUpdate() override
        {
            ++calls;
            entered.signal();
            release.wait();
            finished = true;
        }

        std::atomic<int> calls { 0 };
        std::atomic<bool> finished { false };
        juce::WaitableEvent entered, release;
    };
}

// A plug-in may be destroyed on another thread than the one that drains the
// updates; stopping must wait for an update in progress and prevent any later one.
TEST (LockFreeAsyncUpdater, StoppingWaitsForAnUpdateInProgressAndEndsUpdates)
{
    BlockingUpdater updater;
    std::atomic<bool> finishedWhenStopped { false };

    std::thread stopper ([&]
    {
        updater.entered.wait();
        std::thread releaser ([&]
        {
            // Gives the stopper time to reach the drain's lock; if it has
            // not, the test still passes, it just proves less.
            juce::Thread::sleep (50);
            updater.release.signal();
        });

        updater.stopAsyncUpdates();
        finishedWhenStopped = updater.finished.load();
        releaser.join();
    });

    updater.triggerAsyncUpdate();
    LockFreeAsyncUpdater::dispatchAllPendingUpdates();
    stopper.join();

    EXPECT_TRUE (finishedWhenStopped);
    EXPECT_EQ (updater.calls, 1);

    updater.triggerAsyncUpdate();
    EXPECT_FALSE (updater.isUpdatePending());
    LockFreeAsyncUpdater::dispatchAllPendingUpdates();
    EXPECT_EQ (updater.calls, 1);
}
