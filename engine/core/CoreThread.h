#pragma once

#include <juce_core/juce_core.h>

namespace MORVANTA
{

class ThreadProcessingTask;

/** A worker of the engine's pool: sleeps on its own event, runs the task the audio thread
    hands it, and signals its done event.

    The name is "Plix Thread No." followed by the number from 1, as getThreadName() reports it.
    Linux keeps at most 15 characters of a thread's name, so the system sees the shorter
    "Plix Thread " followed by the number.

    A task is either refused (the worker is stopping or not running: the caller does the work
    itself) or is certain to be processed and signalled, even when the stop arrives first; so
    waiting for an accepted task can never hang on a stopped worker. */
class CoreThread final : public juce::Thread
{
public:
    /** index counts from 0; the name counts from 1. */
    explicit CoreThread (int index);
    /** Lets a task still out finish, then stops the thread (200 ms grace). */
    ~CoreThread() override;

    /** Starts the worker as a real-time thread where the system allows it, else at the
        highest normal priority. Returns false when neither start succeeds. */
    bool start();

    /** Audio thread: gives the worker its task and wakes it, carrying the caller's
        denormal mode so the work flushes exactly as it would on the caller.
        Returns false (and keeps nothing) when the worker is not running or is stopping. */
    bool handOut (ThreadProcessingTask& task, bool denormalsDisabled) noexcept;
    /** Audio thread: waits, without time-out, for the task accepted by handOut;
        returns at once when none is out. */
    void waitUntilDone() noexcept;

    /** The name the operating system shows (at most 15 characters). */
    const char* getSystemThreadName() const noexcept { return systemName; }

    void run() override;

private:
    void runPendingTask() noexcept;

    ThreadProcessingTask* task = nullptr;
    bool taskDenormalsDisabled = false;
    juce::WaitableEvent done;
    juce::CriticalSection lock;
    bool taskOut = false; // touched only by the thread that hands out and waits
    char systemName[16] {};
};

} // namespace MORVANTA
