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
    worker stands by. The audio thread sets the elements out, wakes the workers that sleep,
    takes elements itself like any worker, and waits only for those still under way.
    Nothing allocates after construction. */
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

    /** Runs every element once (and each successor once all its predecessors are done),
        spread over the participants, and returns when all are done. Participant p (the
        caller is 0, worker i is i + 1) starts with the elements from rangeStarts[p] to the
        next range's start (ThreadWorkQueue); without ranges the caller owns all elements and
        the workers take what it has not reached. Without workers the calling thread runs
        them all, in order. Without wakeSleepingWorkers, only workers still awake from the
        last run join in; with anotherRunFollows, workers look for the next run for a while
        before they sleep. */
    void run (ThreadProcessingElement* const* elements, int numElements,
              const int* rangeStarts = nullptr, int numRanges = 0,
              bool wakeSleepingWorkers = true, bool anotherRunFollows = false) noexcept;

private:
    int numParticipants = 1;
    ThreadWorkQueue queue;
    juce::OwnedArray<CoreThread> workers;
};

} // namespace MORVANTA
