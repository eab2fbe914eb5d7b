#pragma once

#include <juce_core/juce_core.h>

#include "engine/core/CoreThread.h"
#include "engine/core/ThreadWorkQueue.h"

namespace MORVANTA
{

/** The engine's worker threads and the queue they share with the audio thread.

    One worker per processor core (at most 256), and only with at least two cores; if not
    every worker starts, none is kept. A run is shared by the audio thread and the first
    (cores - 1) workers, so the threads that render never outnumber the cores: the last
    worker stands by. The audio thread sets the elements out, wakes only as many workers as
    it has work for, takes elements itself like any worker, and waits only for those still
    under way; a worker out of elements sleeps at once rather than spin. Nothing allocates after
    construction. */
class CoreThreadPool
{
public:
    static constexpr int maxWorkers = 256;

    /** processorCores is normally the CPUs the process may run on; tests pass their own. */
    explicit CoreThreadPool (int processorCores);
    /** Tells every worker to stop at once, then deletes them. */
    ~CoreThreadPool();

    CoreThreadPool (const CoreThreadPool&) = delete;
    CoreThreadPool& operator= (const CoreThreadPool&) = delete;

    int getNumWorkers() const noexcept { return workers.size(); }
    const CoreThread& getWorker (int i) const noexcept { return *workers.getUnchecked (i); }

    /** Threads that share a run: the audio thread and the workers it wakes (1 without workers). */
    int getNumParticipants() const noexcept { return numParticipants; }

    /** Wakes every worker a run has elements for. */
    static constexpr int allParticipants = maxWorkers + 1;

    /** Runs every element once (and each successor once all its predecessors are done),
        spread over the participants, and returns when all are done. Participant p (the
        caller is 0, worker i is i + 1) starts with the elements from rangeStarts[p] to the
        next range's start (ThreadWorkQueue); without ranges the caller owns all elements and
        the workers take what it has not reached. Without workers the calling thread runs
        them all, in order. At most participantsToWake - 1 sleeping workers are woken; others
        join in only if still awake. With anotherRunFollows,
        workers may look for the next run before they sleep (ThreadWorkQueue::SpinLimits). */
    void run (ThreadProcessingElement* const* elements, int numElements,
              const int* rangeStarts = nullptr, int numRanges = 0,
              int participantsToWake = allParticipants, bool anotherRunFollows = false) noexcept;

    /** How long the threads spin before they sleep (ThreadWorkQueue::sleepEarly unless set). */
    void setSpinLimits (ThreadWorkQueue::SpinLimits limits) noexcept { queue.setSpinLimits (limits); }
    ThreadWorkQueue::SpinLimits getSpinLimits() const noexcept { return queue.getSpinLimits(); }

    /** Workers asleep at this moment (tests). */
    int getNumSleepingWorkers() const noexcept { return queue.getNumSleepingWorkers(); }

    /** The CPU time the workers have used since they started, in nanoseconds (0 where the
        system cannot tell): with the caller's own CPU time, what a render really costs. */
    double getWorkersCpuNanoseconds() const noexcept;

private:
    int numParticipants = 1;
    ThreadWorkQueue queue;
    juce::OwnedArray<CoreThread> workers;
};

} // namespace MORVANTA
