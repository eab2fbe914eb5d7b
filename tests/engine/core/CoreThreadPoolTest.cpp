/*
 * Runs small recording elements through CoreThreadPool, CoreThread and ThreadWorkQueue and checks
 * who ran them, how often and in what order. A run publishes an array of element pointers; the
 * caller works on it beside the woken workers, and run() returns once the elements and their
 * successors are done. That return is what lets the tests read plain fields the workers wrote. The
 * CoreThread tests drive a queue by hand to delete a worker while it is busy or about to sleep.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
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

    // Atomic, so that an element run by two threads at once would still be counted twice. The
    // plain fields are read after the run has finished.
    std::atomic<int> timesProcessed { 0 };
    std::thread::id thread;
    bool denormalsDisabled = false;
};

// order points into elements, so the vector gets its full size at once and never grows. The
// elements hold an atomic and can be neither copied nor moved.
struct ElementSet
{
    explicit ElementSet (int n) : elements ((size_t) n), order ((size_t) n)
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

// Starts worker 0 of a two-participant queue and sets out one run of `order`'s single
// element, in the worker's own range; null when the worker does not start.
std::unique_ptr<CoreThread> startWorkerOnItsOwnElement (ThreadWorkQueue& queue, ThreadProcessingElement* const* order)
{
    auto worker = std::make_unique<CoreThread> (0, queue);
    if (! worker->start())
        return nullptr;
    // Entries are range starts: the caller's range 0 to 0 is empty, and the worker's holds the one
    // element.
    const int ranges[] = { 0, 0 };
    queue.publish (order, 1, ranges, 2, false, 2);
    return worker;
}
} // namespace

TEST (CoreThreadPool, WorkersOnlyWithTwoOrMoreCoresAndTheCallerSharesEveryRun)
{
    // Fewer than two cores give no workers, and 256 is the upper limit. The caller counts as a
    // participant, so with 12 of each one worker stays out of the runs.
    struct Case { int cores, workers, participants; };
    for (const Case c : { Case { -3, 0, 1 }, Case { 0, 0, 1 }, Case { 1, 0, 1 }, Case { 2, 2, 2 },
                          Case { 12, 12, 12 }, Case { 300, 256, 256 } })
    {
        CoreThreadPool pool (c.cores);
        EXPECT_EQ (pool.getNumWorkers(), c.workers) << c.cores;
        EXPECT_EQ (pool.getNumParticipants(), c.participants) << c.cores;
    }
}

TEST (CoreThreadPool, WorkersAreNamedFromOneAndTheSystemSeesAShortenedName)
{
    CoreThreadPool pool (12);
    ASSERT_EQ (pool.getNumWorkers(), 12);

    for (int i = 0; i < 12; ++i)
    {
        const CoreThread& worker = pool.getWorker (i);
        EXPECT_EQ (worker.getThreadName(), "Plix Thread No." + juce::String (i + 1));
        EXPECT_TRUE (worker.isThreadRunning());
        const juce::String systemName (worker.getSystemThreadName());
        EXPECT_EQ (systemName, "Plix Thread " + juce::String (i + 1));
        // Linux takes at most 15 characters for a thread name. "Plix Thread No.1" already has 16,
        // while "Plix Thread 256" just fits.
        EXPECT_LE (systemName.length(), 15);
#if JUCE_LINUX
        // The worker names itself as it starts.
        char seen[32] {};
        for (int tries = 0; tries < 2000 && juce::String (seen) != systemName; ++tries)
        {
            ASSERT_EQ (pthread_getname_np ((pthread_t) worker.getThreadId(), seen, sizeof (seen)), 0);
            juce::Thread::sleep (1);
        }
        EXPECT_EQ (juce::String (seen), systemName);
#endif
    }
    ThreadWorkQueue queue;
    // The String copies the text before the temporary thread is destroyed at the end of the
    // expression.
    EXPECT_EQ (juce::String (CoreThread (255, queue).getSystemThreadName()), "Plix Thread 256");
}

TEST (CoreThreadPool, EveryElementRunsOnceInTheCallersModeWithoutAllocating)
{
    CoreThreadPool pool (4);
    ASSERT_EQ (pool.getNumWorkers(), 4);
    ElementSet elements (256);

    for (int round = 0; round < 4; ++round)
    {
        // Alternate rounds run with and without denormals flushed on the caller.
        const bool callerMode = round % 2 == 0;
        // Kept outside the scope, so that the checks, which may allocate, run after the count is
        // taken and the caller's old mode is back.
        size_t allocations = 0;
        {
            const bool before = juce::FloatVectorOperations::areDenormalsDisabled();
            juce::FloatVectorOperations::disableDenormalisedNumberSupport (callerMode);
            plixtest::ScopedAllocationCounter counter;
            pool.run (elements.order.data(), 256);
            pool.run (elements.order.data(), 3);
            allocations = counter.count();
            juce::FloatVectorOperations::disableDenormalisedNumberSupport (before);
        }
        EXPECT_EQ (allocations, 0u);

        for (size_t i = 0; i < elements.elements.size(); ++i)
        {
            const auto& e = elements.elements[i];
            // The first three elements are in both runs: after round 2 they stand at 6 and the
            // rest at 3.
            EXPECT_EQ (e.timesProcessed.load(), (round + 1) * (i < 3 ? 2 : 1)) << i;
            EXPECT_EQ (e.denormalsDisabled, callerMode) << i;
        }
    }
}

TEST (CoreThreadPool, TheCallerAndTheWorkersRunAtOnce)
{
    // Each element waits until all four have started: only four threads at once finish it.
    struct MeetingElement final : ThreadProcessingElement
    {
        void process() noexcept override
        {
            thread = std::this_thread::get_id();
            ++(*arrived);
            // After 5 seconds the element gives up, so too few threads make the test fail instead
            // of hang.
            const auto deadline = juce::Time::getMillisecondCounter() + 5000;
            while (arrived->load() < 4 && juce::Time::getMillisecondCounter() < deadline)
                std::this_thread::yield();
            met = arrived->load() >= 4;
        }

        std::atomic<int>* arrived = nullptr;
        std::thread::id thread;
        bool met = false;
    };

    CoreThreadPool pool (4);
    ASSERT_EQ (pool.getNumParticipants(), 4);
    for (int round = 0; round < 20; ++round)
    {
        std::atomic<int> arrived { 0 };
        MeetingElement elements[4];
        ThreadProcessingElement* order[4];
        for (int i = 0; i < 4; ++i)
        {
            elements[i].arrived = &arrived;
            order[i] = &elements[i];
        }
        pool.run (order, 4);

        std::set<std::thread::id> threads;
        for (auto& e : elements)
        {
            EXPECT_TRUE (e.met);
            threads.insert (e.thread);
        }
        EXPECT_EQ (threads.size(), 4u);
        // Each thread is held by one element until all have arrived, so one of the four must be
        // the caller itself.
        EXPECT_EQ (threads.count (std::this_thread::get_id()), 1u);
    }
}

TEST (CoreThreadPool, ASuccessorRunsOnceAfterAllItsPredecessors)
{
    // Eight successors of four predecessors each, as the layers wait for their voice groups.
    struct SequencedElement final : ThreadProcessingElement
    {
        void process() noexcept override
        {
            juce::Thread::sleep (0);
            // Taking a number from the shared counter gives each element its place in the order in
            // which they ran.
            position = (*clock)++;
            ++timesProcessed;
        }

        std::atomic<int>* clock = nullptr;
        int position = -1;
        std::atomic<int> timesProcessed { 0 };
    };

    CoreThreadPool pool (8);
    for (int round = 0; round < 50; ++round)
    {
        std::atomic<int> clock { 0 };
        SequencedElement predecessors[32], successors[8];
        ThreadProcessingElement* order[32];
        for (auto& s : successors)
        {
            s.clock = &clock;
            s.clearPredecessors();
        }
        for (int i = 0; i < 32; ++i)
        {
            predecessors[i].clock = &clock;
            predecessors[i].setSuccessor (&successors[i / 4]);
            order[i] = &predecessors[i];
        }
        pool.run (order, 32);

        // The order listed 32 elements; 40 shows that the successors were run through their links
        // before run() returned.
        EXPECT_EQ (clock.load(), 40);
        for (int l = 0; l < 8; ++l)
        {
            EXPECT_EQ (successors[l].timesProcessed.load(), 1);
            for (int g = 0; g < 4; ++g)
                EXPECT_LT (predecessors[4 * l + g].position, successors[l].position);
        }
    }
}

TEST (CoreThreadPool, EveryWorkerSleepsAgainAfterARunHoweverManyItWoke)
{
    // Between blocks no worker may spin: after every kind of run all of them are asleep again.
    CoreThreadPool pool (4);
    ASSERT_EQ (pool.getNumWorkers(), 4);   // the fourth stands by, outside the runs
    // Workers may go to sleep some time after run() returns, so this polls for up to 10 seconds
    // and returns the last count seen.
    auto waitForSleepers = [&] (int n) {
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;
        while (pool.getNumSleepingWorkers() < n && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (1);
        return pool.getNumSleepingWorkers();
    };
    ASSERT_EQ (waitForSleepers (3), 3);

    ElementSet elements (64);
    const int ranges[] = { 0, 16, 32, 48 };
    for (int round = 0; round < 10; ++round)
    {
        // Ten rounds take each of the values 0 to 4 twice, once with the last argument true and
        // once with it false: 2 comes in rounds 2 and 7.
        const int woken = round % 5;   // none, one worker ... all three and beyond
        pool.run (elements.order.data(), 64, ranges, 4, woken, round % 2 == 0);
        EXPECT_EQ (waitForSleepers (3), 3) << round;
    }
    for (auto& e : elements.elements)
        EXPECT_EQ (e.timesProcessed.load(), 10);
}

TEST (CoreThreadPool, WithoutWorkersTheCallerDoesTheWorkInOrder)
{
    CoreThreadPool pool (1);
    ElementSet elements (256);
    plixtest::ScopedAllocationCounter counter;
    pool.run (elements.order.data(), 256);
    EXPECT_EQ (counter.count(), 0u);
    for (auto& e : elements.elements)
    {
        EXPECT_EQ (e.timesProcessed.load(), 1);
        EXPECT_EQ (e.thread, std::this_thread::get_id());
    }
}

TEST (CoreThread, ARunFinishesOnTheCallerWhenNoWorkerEverWakes)
{
    // A worker that never started, and one told to stop: the queue still empties.
    ThreadWorkQueue queue (3);
    CoreThread neverStarted (0, queue);
    CoreThread stopping (1, queue);
    ASSERT_TRUE (stopping.start());
    stopping.signalThreadShouldExit();
    // Wakes the worker so that it sees the exit flag; the queue is then left with no live worker.
    stopping.notify();
    stopping.waitForThreadToExit (1000);

    ElementSet elements (16);
    const int ranges[] = { 0, 6, 11 };
    queue.publish (elements.order.data(), 16, ranges, 3, false, 3);
    // The caller's own range is 0 to 5. It must also take 6 to 10 and 11 to 15, which belong to
    // the two absent workers, or waitUntilFinished() would have nothing to end its wait.
    queue.processAvailable (0);
    queue.waitUntilFinished();
    for (auto& e : elements.elements)
        EXPECT_EQ (e.thread, std::this_thread::get_id());
}

TEST (CoreThread, DeletedWhileBusyFinishesTheElementItTook)
{
    for (int run = 0; run < 100; ++run)
    {
        ThreadWorkQueue queue (2);
        GateElement gate;
        ThreadProcessingElement* order[] = { &gate };

        auto worker = startWorkerOnItsOwnElement (queue, order);
        ASSERT_NE (worker, nullptr);
        // The deletion must find the worker inside process(), not still on its way to the element.
        while (! gate.started)
            std::this_thread::yield();

        // Released only once the deletion has begun and told the worker to stop.
        std::thread releaser ([&] { juce::Thread::sleep (1); gate.released = true; });
        // The destructor has to wait for the element, as gate and queue live on this stack frame
        // and the worker is still using them.
        worker.reset();
        releaser.join();
        EXPECT_TRUE (gate.finished);
        // Returns only if the worker also reported the element as done before it stopped.
        queue.waitUntilFinished();
    }
}

TEST (CoreThread, DeletedAsItGoesToSleepStopsWithoutBeingKilled)
{
    // JUCE logs this line when a thread did not stop in time and is killed by force; a worker
    // that misses the stop request and sleeps on is killed and left blocked on the queue.
    struct KillCounter final : juce::Logger
    {
        void logMessage (const juce::String& message) override
        {
            if (message.contains ("killing thread by force"))
                ++kills;
        }
        std::atomic<int> kills { 0 };
    };
    KillCounter logger;
    juce::Logger::setCurrentLogger (&logger);

    for (int i = 0; i < 4000 && logger.kills.load() == 0; ++i)
    {
        ThreadWorkQueue queue (2);
        RecordingElement element;
        ThreadProcessingElement* order[] = { &element };
        auto worker = startWorkerOnItsOwnElement (queue, order);
        ASSERT_NE (worker, nullptr);
        queue.waitUntilFinished();

        // The worker now goes to sleep: delete it around that moment.
        const double delay = 60.0 * (i % 200) / 200.0;
        // The condition is never true, so the full delay passes. It grows from 0 to 59.7 in steps
        // of 0.3 and starts again every 200 runs, which tries the deletion at 200 different
        // moments.
        ThreadWorkQueue::spinUntil ([] { return false; }, delay);
        worker.reset();
    }
    // JUCE keeps a bare pointer to the logger, so it is cleared before the local object goes away.
    juce::Logger::setCurrentLogger (nullptr);
    EXPECT_EQ (logger.kills.load(), 0);
}

TEST (CoreThreadPool, MadeUsedAndDestroyedRepeatedlyIdleOrJustAfterWork)
{
    for (int run = 0; run < 100; ++run)
    {
        CoreThreadPool pool (8);
        ASSERT_EQ (pool.getNumWorkers(), 8);
        // Odd runs destroy the pool right after its workers start; even runs destroy it right
        // after work.
        if (run % 2 == 0)
        {
            // The elements die before the pool does, so no worker may touch them once run() has
            // returned.
            ElementSet elements (256);
            pool.run (elements.order.data(), 256);
            pool.run (elements.order.data(), 8);
        }
    }
}
