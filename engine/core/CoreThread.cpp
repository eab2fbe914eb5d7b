#include "engine/core/CoreThread.h"

#include <cstdio>
#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/core/ThreadProcessingTask.h"

namespace MORVANTA
{

CoreThread::CoreThread (int index)
    : juce::Thread ("Plix Thread No." + juce::String (index + 1))
{
    // At most 256 workers: the number never needs more than three digits.
    std::snprintf (systemName, sizeof (systemName), "Plix Thread %u", (unsigned) (index + 1) % 1000u);
}

CoreThread::~CoreThread()
{
    signalThreadShouldExit();
    notify();
    waitUntilDone();
    stopThread (200);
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

bool CoreThread::handOut (ThreadProcessingTask& taskToRun, bool denormalsDisabled) noexcept
{
    {
        const juce::ScopedLock sl (lock);
        // Checked under the lock the worker takes for its last look before it returns, so a
        // task is either refused here or certainly run.
        if (threadShouldExit() || ! isThreadRunning())
            return false;
        task = &taskToRun;
        taskDenormalsDisabled = denormalsDisabled;
    }
    taskOut = true;
    notify();
    return true;
}

void CoreThread::waitUntilDone() noexcept
{
    if (! taskOut)
        return;
    done.wait (-1);
    taskOut = false;
}

void CoreThread::run()
{
    juce::Thread::setCurrentThreadName (systemName);

    while (! threadShouldExit())
    {
        wait (-1);
        runPendingTask();
    }

    // A task accepted just before the stop was seen still runs, so its waiter returns.
    runPendingTask();
}

void CoreThread::runPendingTask() noexcept
{
    const juce::ScopedLock sl (lock);
    if (task == nullptr)
        return;

    juce::FloatVectorOperations::disableDenormalisedNumberSupport (taskDenormalsDisabled);
    task->process();

    task = nullptr;
    done.signal();
}

} // namespace MORVANTA
