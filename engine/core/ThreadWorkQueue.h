#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <juce_core/juce_core.h>

#if ! JUCE_LINUX
 #include <condition_variable>
 #include <mutex>
#endif

#include "engine/core/ThreadProcessingElement.h"

namespace MORVANTA
{

/** The elements of one run, shared by the audio thread and the workers.

    Every participant has a home range of the element list (participant 0 is the audio
    thread, worker i is participant i + 1). It takes its own elements first, in order, then
    takes elements from the other ranges that their owners have not reached yet. So each
    thread keeps rendering the same voices block after block (their state stays in its
    cache), a worker that wakes late finds its work done by others, and the audio thread
    never waits for a worker to wake: it waits only for elements already under way.

    Each range's next index, end and the run's number sit in one atomic word, so an element
    is taken by exactly one thread, and a thread still looking at an earlier run takes
    nothing from a new one. Nothing allocates after construction and nothing locks, except
    the audio thread's last resort of sleeping when the elements under way take long. */
class ThreadWorkQueue
{
public:
    static constexpr int maxElements = 0xffff;

    /** participants: the audio thread and the workers that may take part (at least 1). */
    explicit ThreadWorkQueue (int participants = 1);

    int getNumParticipants() const noexcept { return numParticipants; }

    /** How long the threads of a run spin before they sleep, in microseconds. A spinning
        thread reacts at once but burns a CPU that the host's other tracks could use; a
        sleeping one costs a system call and a wake-up of some tens of microseconds. */
    struct SpinLimits
    {
        double caller = 0.0;   ///< the audio thread, for elements still under way
        double worker = 0.0;   ///< a worker, for a run the last one announced
    };
    /** Spin only while the wait is likely shorter than waking up. The audio thread waits for
        the elements already under way, each some tens of microseconds, and sleeping would
        cost about as much CPU in system calls and add a late wake on top; a worker waits for
        the small run after the layers or for the next block, milliseconds away: it never spins. */
    static constexpr SpinLimits sleepEarly { 100.0, 0.0 };
    /** Spin long enough to catch the next run without sleeping (benchmarks compare it). */
    static constexpr SpinLimits spinLong { 200.0, 50.0 };

    void setSpinLimits (SpinLimits limits) noexcept;
    SpinLimits getSpinLimits() const noexcept
    {
        return { callerSpin.load (std::memory_order_relaxed), workerSpin.load (std::memory_order_relaxed) };
    }

    /** Audio thread: sets out a run. Participant p's home range is the elements from
        rangeStarts[p] up to rangeStarts[p + 1] (the last range ends at numElements);
        participants beyond numRanges own nothing. With no ranges, all elements are the
        audio thread's, and the others take what it has not reached. The array and its
        elements must stay untouched until waitUntilFinished returns. Workers run in the
        caller's denormal mode. At most participantsToWake - 1 sleeping workers are woken: a
        short run may be left to the audio thread and the workers still awake.
        anotherRunFollows tells the workers to look for the next run for a while
        (SpinLimits::worker) before they sleep. */
    void publish (ThreadProcessingElement* const* elements, int numElements,
                  const int* rangeStarts, int numRanges, bool denormalsDisabled,
                  int participantsToWake, bool anotherRunFollows = false) noexcept;

    /** Whether the run last set out announced another right after it. */
    bool isAnotherRunComing() const noexcept { return anotherRunFollows.load (std::memory_order_relaxed); }

    /** Participant p: runs elements (and the successors they release) of the current run
        until none is left to take. */
    void processAvailable (int participant) noexcept;

    /** Audio thread: returns once every element of the run, successors included, is done.
        It spins for a short while (SpinLimits::caller) and then sleeps, so that a worker on
        the same CPU is never kept from finishing. */
    void waitUntilFinished() noexcept;

    /** Worker: sleeps until it is woken for a run after `seen`, or by wakeAll; may return
        early. */
    void waitForRun (uint32_t seen) noexcept;
    /** Workers asleep at this moment (tests). */
    int getNumSleepingWorkers() const noexcept;
    /** Wakes every sleeping worker (when they are to stop). */
    void wakeAll() noexcept;

    /** Changes with every run set out; workers watch it for new work. */
    uint32_t getRunNumber() const noexcept { return runNumber.load (std::memory_order_seq_cst); }

    /** Spins (pausing the CPU) for up to the given time while the predicate is false;
        returns the predicate's last value. */
    template <typename Predicate>
    static bool spinUntil (Predicate&& done, double microseconds) noexcept
    {
        const auto start = juce::Time::getHighResolutionTicks();
        const auto limit = (juce::int64) ((double) juce::Time::getHighResolutionTicksPerSecond() * microseconds * 1.0e-6);
        for (;;)
        {
            for (int i = 0; i < 32; ++i)
            {
                if (done())
                    return true;
                pause();
            }
            if (juce::Time::getHighResolutionTicks() - start > limit)
                return done();
        }
    }

    static void pause() noexcept;

private:
    /** run number (32 bits) | end (16 bits) | next index (16 bits), on a cache line of its own. */
    struct alignas (64) Range
    {
        std::atomic<uint64_t> word { 0 };
    };

    bool takeFrom (Range& range, uint32_t run) noexcept;
    void wakeSleepers (int participantsToWake) noexcept;

    int numParticipants = 1;
    std::unique_ptr<Range[]> ranges;
    std::atomic<uint32_t> runNumber { 0 };
    std::atomic<int> finished { 0 };
    std::atomic<bool> workersFlushDenormals { false };
    std::atomic<bool> anotherRunFollows { false };
    std::atomic<double> callerSpin { sleepEarly.caller }, workerSpin { sleepEarly.worker };
    ThreadProcessingElement* const* elements = nullptr;
    int count = 0;
    juce::WaitableEvent allFinished;   // auto-reset; signalled by whoever finishes the last element

    // Sleeping workers. On Linux they wait on the run number itself (one system call wakes
    // as many as a run needs); elsewhere on a condition variable.
    std::atomic<int> sleepers { 0 };
   #if ! JUCE_LINUX
    std::mutex sleepLock;
    std::condition_variable wakeUp;
    uint32_t wakeAllCount = 0;
   #endif
};

} // namespace MORVANTA
