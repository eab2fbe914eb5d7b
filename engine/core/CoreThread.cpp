#include "engine/core/CoreThread.h"

#include <cstdio>

#include "engine/core/ThreadWorkQueue.h"

namespace MORVANTA
{

CoreThread::CoreThread (int index, ThreadWorkQueue& queueToServe)
    : juce::Thread ("Plix Thread No." + juce::String (index + 1)),
      queue (queueToServe),
      participant (index + 1),
      seen (queueToServe.getRunNumber())
{
    // At most 256 workers: the number never needs more than three digits.
    std::snprintf (systemName, sizeof (systemName), "Plix Thread %u", (unsigned) (index + 1) % 1000u);
}

CoreThread::~CoreThread()
{
    signalThreadShouldExit();
    notify();
    // A worker that looked for the stop request just before it went to sleep misses a single
    // wake, and one running an element must finish it (the run cannot end without it): wake
    // it until it has gone, never kill it.
    do
        queue.wakeAll();
    while (! waitForThreadToExit (1));
}

bool CoreThread::start()
{
    juce::Thread::RealtimeOptions options;
    options.priority = 10;
    if (startRealtimeThread (options))
        return true;

    // Without the right to real-time scheduling the start fails: run as a normal thread.
    return startThread (juce::Thread::Priority::highest);
}

void CoreThread::run()
{
    juce::Thread::setCurrentThreadName (systemName);

    // A worker beyond the queue's participants stands by: the audio thread takes its share.
    if (participant >= queue.getNumParticipants())
    {
        while (! threadShouldExit())
            wait (-1);
        return;
    }

    bool anotherRunComing = false;
    while (! threadShouldExit())
    {
        // The run after the layers is small and the next block's is milliseconds away: a
        // spin would mostly take a CPU from the host's other tracks.
        auto newRun = [&] { return queue.getRunNumber() != seen || threadShouldExit(); };
        const double spin = anotherRunComing ? queue.getSpinLimits().worker : 0.0;
        if (! newRun() && ! (spin > 0.0 && ThreadWorkQueue::spinUntil (newRun, spin)))
        {
            anotherRunComing = false;
            queue.waitForRun (seen);
            continue;
        }
        if (threadShouldExit())
            break;

        seen = queue.getRunNumber();
        anotherRunComing = queue.isAnotherRunComing();
        queue.processAvailable (participant);
    }
}

} // namespace MORVANTA
