#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>
#include <juce_audio_basics/juce_audio_basics.h>

#if JUCE_LINUX
 #include <pthread.h>
#endif

#include "engine/core/CoreThreadPool.h"
#include "tests/common/AllocationCounter.h"

using namespace MORVANTA;

namespace
{
// Records which thread ran it and in which floating-point mode.
struct RecordingElement final : ThreadProcessingElement
{
    void process() noexcept override
    {
        ++timesProcessed;
        thread = std::this_thread::get_id();
        denormalsDisabled = juce::FloatVectorOperations::areDenormalsDisabled();
    }

    std::atomic<int> timesProcessed { 0 };
    std::thread::id thread;
    bool denormalsDisabled = false;
};

struct ElementSet
{
    explicit ElementSet (int n, int costBase = 1) : elements ((size_t) n), order ((size_t) n)
    {
        for (int i = 0; i < n; ++i)
            elements[(size_t) i].cost = costBase + i % 7;
        reset();
    }

    void reset()
    {
        for (size_t i = 0; i < elements.size(); ++i)
            order[i] = &elements[i];
    }

    std::vector<RecordingElement> elements;
    std::vector<ThreadProcessingElement*> order;
};

// Blocks its worker until released, to catch a pool while it is busy.
struct GateElement final : ThreadProcessingElement
{
    void process() noexcept override
    {
        started = true;
        while (! released)
            std::this_thread::yield();
        finished = true;
    }

    std::atomic<bool> started { false }, released { false }, finished { false };
};
} // namespace

TEST (CoreThreadPool, WorkersOnlyWithTwoOrMoreCoresOneTaskPerCoreAtMostEightLayerTasks)
{
    struct Case { int cores, workers, voiceTasks, layerTasks; };
    for (const Case c : { Case { -3, 0, 1, 1 }, Case { 0, 0, 1, 1 }, Case { 1, 0, 1, 1 }, Case { 2, 2, 2, 2 },
                          Case { 12, 12, 12, 8 }, Case { 300, 256, 256, 8 } })
    {
        CoreThreadPool pool (c.cores);
        EXPECT_EQ (pool.getNumWorkers(), c.workers) << c.cores;
        EXPECT_EQ (pool.getNumVoiceTasks(), c.voiceTasks) << c.cores;
        EXPECT_EQ (pool.getNumLayerTasks(), c.layerTasks) << c.cores;
    }
}

TEST (CoreThreadPool, WorkersAreNamedFromOneAndTheSystemSeesAShortenedName)
{
    CoreThreadPool pool (12);
    ASSERT_EQ (pool.getNumWorkers(), 12);

    // One stage through every worker: each has passed the point where it names itself.
    ElementSet set (256);
    pool.runVoiceElements (set.order.data(), 256);

    for (int i = 0; i < 12; ++i)
    {
        const CoreThread& worker = pool.getWorker (i);
        EXPECT_EQ (worker.getThreadName(), "Plix Thread No." + juce::String (i + 1));
        EXPECT_TRUE (worker.isThreadRunning());
        const juce::String systemName (worker.getSystemThreadName());
        EXPECT_EQ (systemName, "Plix Thread " + juce::String (i + 1));
        EXPECT_LE (systemName.length(), 15);
#if JUCE_LINUX
        char seen[32] {};
        ASSERT_EQ (pthread_getname_np ((pthread_t) worker.getThreadId(), seen, sizeof (seen)), 0);
        EXPECT_EQ (juce::String (seen), systemName);
#endif
    }
    EXPECT_EQ (juce::String (CoreThread (255).getSystemThreadName()), "Plix Thread 256");
}

TEST (CoreThreadPool, GreedyDistributionByCostToTheLeastLoadedTask)
{
    // Costs 9 8 7 5 4 3 3 over three tasks: 9 | 8 | 7, then 5 -> 7's task (12), 4 -> 8's
    // task (12), 3 -> 9's task (12), 3 -> the lowest index among equal loads (task 0, 15).
    const int costs[] = { 3, 9, 4, 7, 3, 8, 5 };
    RecordingElement elements[7];
    ThreadProcessingElement* order[7];
    for (int i = 0; i < 7; ++i)
    {
        elements[i].cost = costs[i];
        order[i] = &elements[i];
    }
    ThreadVoiceProcessingTask a, b, c;
    ThreadProcessingTask* tasks[] = { &a, &b, &c };
    ThreadProcessingTask::distribute (order, 7, tasks, 3);

    for (int i = 1; i < 7; ++i)
        EXPECT_GE (order[i - 1]->cost, order[i]->cost);
    EXPECT_EQ (a.getLoad(), 15);
    EXPECT_EQ (b.getLoad(), 12);
    EXPECT_EQ (c.getLoad(), 12);
    EXPECT_EQ (a.getNumElements(), 3);
    EXPECT_EQ (a.getElement (0)->cost, 9);
    EXPECT_EQ (a.getElement (1)->cost, 3);
    EXPECT_EQ (a.getElement (2)->cost, 3);
    EXPECT_EQ (b.getElement (1)->cost, 4);
    EXPECT_EQ (c.getElement (1)->cost, 5);
    // Handed out lightest first.
    EXPECT_EQ (tasks[2], &a);
    EXPECT_EQ (tasks[0]->getLoad() + tasks[1]->getLoad(), 24);

    // A full list takes nothing more.
    ThreadLayerProcessingTask small;
    for (auto& e : elements)
        small.add (e);
    small.add (elements[0]);
    small.add (elements[1]);
    EXPECT_EQ (small.getNumElements(), 8);
}

TEST (CoreThreadPool, EveryElementRunsOnceOnTheWorkersInTheCallersModeWithoutAllocating)
{
    CoreThreadPool pool (4);
    ASSERT_EQ (pool.getNumWorkers(), 4);
    ElementSet voices (256), layers (8, 20);

    for (int round = 0; round < 3; ++round)
    {
        voices.reset();
        layers.reset();
        // Alternate rounds run with and without denormals flushed on the caller.
        const bool callerMode = round % 2 == 0;
        size_t allocations = 0;
        {
            const bool before = juce::FloatVectorOperations::areDenormalsDisabled();
            juce::FloatVectorOperations::disableDenormalisedNumberSupport (callerMode);
            plixtest::ScopedAllocationCounter counter;
            pool.runVoiceElements (voices.order.data(), 256);
            pool.runLayerElements (layers.order.data(), 8);
            allocations = counter.count();
            juce::FloatVectorOperations::disableDenormalisedNumberSupport (before);
        }
        EXPECT_EQ (allocations, 0u);

        std::set<std::thread::id> threads;
        for (auto* set : { &voices, &layers })
            for (auto& e : set->elements)
            {
                EXPECT_EQ (e.timesProcessed.load(), round + 1);
                EXPECT_EQ (e.denormalsDisabled, callerMode);
                EXPECT_NE (e.thread, std::this_thread::get_id());
                threads.insert (e.thread);
            }
        EXPECT_EQ (threads.size(), 4u);

        // Every task got work, and the loads differ by less than the heaviest element.
        for (int i = 0; i < 4; ++i)
            EXPECT_GT (pool.getHandedOutVoiceTask (i).getNumElements(), 0);
        EXPECT_LE (pool.getHandedOutVoiceTask (3).getLoad() - pool.getHandedOutVoiceTask (0).getLoad(), 7);
    }
}

TEST (CoreThreadPool, WithoutWorkersTheCallerDoesTheWork)
{
    CoreThreadPool pool (1);
    ElementSet voices (256);
    plixtest::ScopedAllocationCounter counter;
    pool.runVoiceElements (voices.order.data(), 256);
    EXPECT_EQ (counter.count(), 0u);
    for (auto& e : voices.elements)
    {
        EXPECT_EQ (e.timesProcessed.load(), 1);
        EXPECT_EQ (e.thread, std::this_thread::get_id());
    }
}

TEST (CoreThread, AStoppingOrStoppedWorkerRefusesWorkSoNobodyWaitsOnIt)
{
    ThreadLayerProcessingTask task;
    RecordingElement element;
    task.add (element);

    CoreThread neverStarted (0);
    EXPECT_FALSE (neverStarted.handOut (task, false));
    neverStarted.waitUntilDone(); // returns at once: nothing is out

    CoreThread stopping (1);
    ASSERT_TRUE (stopping.start());
    stopping.signalThreadShouldExit();
    EXPECT_FALSE (stopping.handOut (task, false));
    stopping.waitUntilDone();
    EXPECT_EQ (element.timesProcessed.load(), 0);
}

TEST (CoreThread, DeletedWhileBusyFinishesTheTaskItAccepted)
{
    for (int run = 0; run < 100; ++run)
    {
        GateElement gate;
        ThreadLayerProcessingTask task;
        task.add (gate);
        RecordingElement after;
        ThreadLayerProcessingTask queued;
        queued.add (after);

        auto worker = std::make_unique<CoreThread> (0);
        ASSERT_TRUE (worker->start());
        ASSERT_TRUE (worker->handOut (task, false));
        while (! gate.started)
            std::this_thread::yield();

        // Released only once the deletion has begun and told the worker to stop.
        std::thread releaser ([&] { juce::Thread::sleep (1); gate.released = true; });
        worker.reset();
        releaser.join();
        EXPECT_TRUE (gate.finished);
    }
}

TEST (CoreThreadPool, MadeUsedAndDestroyedRepeatedlyIdleOrJustAfterWork)
{
    for (int run = 0; run < 100; ++run)
    {
        CoreThreadPool pool (8);
        ASSERT_EQ (pool.getNumWorkers(), 8);
        if (run % 2 == 0)
        {
            ElementSet voices (256);
            pool.runVoiceElements (voices.order.data(), 256);
            pool.runLayerElements (voices.order.data(), 8);
        }
    }
}
