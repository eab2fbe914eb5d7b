#pragma once

#include <atomic>
#include <cstdint>
#include <juce_core/juce_core.h>

namespace MORVANTA
{

class ThreadWorkQueue;

/** A worker of the engine's pool: takes elements from the pool's work queue whenever a run
    is set out for it. When it runs out of elements it sleeps until the queue wakes it for a
    later run; only after a run that announced another, and only when the queue's spin limits
    allow, it first looks for that run for a while.

    The name is "Plix Thread No." followed by the number from 1, as getThreadName() reports it.
    Linux keeps at most 15 characters of a thread's name, so the system sees the shorter
    "Plix Thread " followed by the number. */
class CoreThread final : public juce::Thread
{
public:
    /** index counts from 0; the name counts from 1. The worker is participant index + 1 of
        the queue's runs. */
    CoreThread (int index, ThreadWorkQueue& queue);
    /** Lets an element still running finish, then stops the thread. */
    ~CoreThread() override;

    /** Starts the worker as a real-time thread where the system allows it, else at the
        highest normal priority. Returns false when neither start succeeds. */
    bool start();

    /** The name the operating system shows (at most 15 characters). */
    const char* getSystemThreadName() const noexcept { return systemName; }

    void run() override;

private:
    ThreadWorkQueue& queue;
    const int participant;   // the audio thread is 0
    uint32_t seen = 0;   // the last run looked at; runs set out before the start count as new
    char systemName[16] {};
};

} // namespace MORVANTA
