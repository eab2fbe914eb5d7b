/*
 * Spreads a list of processing elements over the calling thread and a fixed set of workers. The
 * constructor keeps either all workers or none, in which case the caller works alone. A run
 * publishes its elements to the shared queue, takes part as participant 0 and returns once the
 * last element is finished.
 */
#include "engine/core/CoreThreadPool.h"

#include <algorithm>
#include <juce_audio_basics/juce_audio_basics.h>

#if JUCE_LINUX
 #include <pthread.h>
 #include <time.h>
#endif

namespace MORVANTA
{

CoreThreadPool::CoreThreadPool (int processorCores)
    : numParticipants (juce::jlimit (1, maxWorkers, processorCores)),
      queue (numParticipants)
{
    const int n = numParticipants;
    // Held at 1 until every worker is up, so an early return leaves a pool whose runs use the
    // caller alone.
    numParticipants = 1;
    if (n < 2)
        return;

    for (int i = 0; i < n; ++i)
    {
        auto* worker = workers.add (new CoreThread (i, queue));
        if (! worker->start())
            break;
    }

    // A partial pool means the system is short of threads: render on the calling thread.
    if (workers.size() != n || ! workers.getLast()->isThreadRunning())
    {
        for (auto* worker : workers)
            worker->signalThreadShouldExit();
        workers.clear();
        return;
    }
    numParticipants = n;
}

CoreThreadPool::~CoreThreadPool()
{
    // Every worker is told first, so they wind down together rather than one by one.
    for (auto* worker : workers)
    {
        worker->signalThreadShouldExit();
        worker->notify();
    }
    // A worker asleep in the queue sees the exit signal only once woken, so this comes after the
    // signals and before the deletion.
    queue.wakeAll();
    workers.clear();
}

void CoreThreadPool::run (ThreadProcessingElement* const* elements, int numElements,
                          const int* rangeStarts, int numRanges,
                          int participantsToWake, bool anotherRunFollows) noexcept
{
    if (numElements <= 0)
        return;

    // Floating-point modes belong to a thread, so the caller's denormal setting travels with the
    // run. Ranges are capped at the participants: 8 ranges on 4 cores pass as 4.
    queue.publish (elements, numElements, rangeStarts, std::min (numRanges, numParticipants),
                   juce::FloatVectorOperations::areDenormalsDisabled(), participantsToWake, anotherRunFollows);
    queue.processAvailable (0);
    queue.waitUntilFinished();
}

double CoreThreadPool::getWorkersCpuNanoseconds() const noexcept
{
    double total = 0.0;
   #if JUCE_LINUX
    for (auto* worker : workers)
    {
        clockid_t clock {};
        timespec t {};
        if (pthread_getcpuclockid ((pthread_t) worker->getThreadId(), &clock) == 0 && clock_gettime (clock, &t) == 0)
            total += (double) t.tv_sec * 1.0e9 + (double) t.tv_nsec;
    }
   #endif
    return total;
}

} // namespace MORVANTA
