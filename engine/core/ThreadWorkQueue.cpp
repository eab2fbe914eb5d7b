#include "engine/core/ThreadWorkQueue.h"

#include <algorithm>
#include <juce_audio_basics/juce_audio_basics.h>

#if JUCE_LINUX
 #include <climits>
 #include <linux/futex.h>
 #include <sys/syscall.h>
 #include <unistd.h>
#endif

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
 #include <immintrin.h>
#endif

namespace MORVANTA
{

namespace
{
    constexpr uint64_t field = 0xffff;
}

ThreadWorkQueue::ThreadWorkQueue (int participants)
    : numParticipants (std::max (1, participants)),
      ranges (new Range[(size_t) std::max (1, participants)])
{
}

void ThreadWorkQueue::setSpinLimits (SpinLimits limits) noexcept
{
    callerSpin.store (std::max (0.0, limits.caller), std::memory_order_relaxed);
    workerSpin.store (std::max (0.0, limits.worker), std::memory_order_relaxed);
}

void ThreadWorkQueue::pause() noexcept
{
   #if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
    _mm_pause();
   #elif defined(__aarch64__) || defined(__arm__)
    asm volatile ("yield");
   #endif
}

void ThreadWorkQueue::publish (ThreadProcessingElement* const* elementsToRun, int numElements,
                               const int* rangeStarts, int numRanges, bool denormalsDisabled,
                               int participantsToWake, bool anotherRunComes) noexcept
{
    numElements = std::clamp (numElements, 0, maxElements);
    elements = elementsToRun;
    count = numElements;
    finished.store (0, std::memory_order_relaxed);
    workersFlushDenormals.store (denormalsDisabled, std::memory_order_relaxed);
    anotherRunFollows.store (anotherRunComes, std::memory_order_relaxed);
    allFinished.reset();

    const uint32_t run = runNumber.load (std::memory_order_relaxed) + 1;
    if (rangeStarts == nullptr)
        numRanges = 0;
    for (int p = 0; p < numParticipants; ++p)
    {
        int begin = numElements, end = numElements;
        if (numRanges == 0)
            begin = p == 0 ? 0 : numElements;
        else if (p < numRanges)
        {
            begin = std::clamp (rangeStarts[p], 0, numElements);
            end = p + 1 < numRanges ? std::clamp (rangeStarts[p + 1], begin, numElements) : numElements;
        }
        ranges[p].word.store (((uint64_t) run << 32) | ((uint64_t) end << 16) | (uint64_t) begin, std::memory_order_relaxed);
    }

    // seq_cst: a worker that goes to sleep after this store sees it, or is seen sleeping and woken.
    runNumber.store (run, std::memory_order_seq_cst);
    wakeSleepers (std::min (participantsToWake, numParticipants));
}

#if JUCE_LINUX
namespace
{
    uint32_t* futexWord (std::atomic<uint32_t>& a) noexcept
    {
        static_assert (sizeof (std::atomic<uint32_t>) == sizeof (uint32_t), "the futex is the atomic's own word");
        return reinterpret_cast<uint32_t*> (&a);
    }
}

void ThreadWorkQueue::wakeSleepers (int participantsToWake) noexcept
{
    // One system call wakes as many sleeping workers as the run has work for (which ones the
    // kernel picks; a worker without a range of its own takes from the others). One call per
    // worker would cost more each and start the last ones later, as would workers waking
    // each other. A worker going to sleep sees the new run first.
    if (participantsToWake > 1 && sleepers.load (std::memory_order_seq_cst) > 0)
        syscall (SYS_futex, futexWord (runNumber), FUTEX_WAKE_PRIVATE, participantsToWake - 1, nullptr, nullptr, 0);
}

void ThreadWorkQueue::wakeAll() noexcept
{
    syscall (SYS_futex, futexWord (runNumber), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

void ThreadWorkQueue::waitForRun (uint32_t seen) noexcept
{
    // The kernel sleeps only while the word still holds `seen`, so a run set out after the
    // check cannot be missed; the counter tells the audio thread whether to make the call.
    sleepers.fetch_add (1, std::memory_order_seq_cst);
    if (runNumber.load (std::memory_order_seq_cst) == seen)
        syscall (SYS_futex, futexWord (runNumber), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
    sleepers.fetch_sub (1, std::memory_order_seq_cst);
}
#else
void ThreadWorkQueue::wakeSleepers (int participantsToWake) noexcept
{
    // One condition variable: every sleeper wakes and joins in, taking from the others' ranges.
    if (participantsToWake > 1 && sleepers.load (std::memory_order_seq_cst) > 0)
    {
        { const std::lock_guard<std::mutex> sl (sleepLock); }
        wakeUp.notify_all();
    }
}

void ThreadWorkQueue::wakeAll() noexcept
{
    {
        const std::lock_guard<std::mutex> sl (sleepLock);
        ++wakeAllCount;
    }
    wakeUp.notify_all();
}

void ThreadWorkQueue::waitForRun (uint32_t seen) noexcept
{
    std::unique_lock<std::mutex> sl (sleepLock);
    const uint32_t wakes = wakeAllCount;
    sleepers.fetch_add (1, std::memory_order_seq_cst);
    wakeUp.wait (sl, [&] { return runNumber.load() != seen || wakeAllCount != wakes; });
    sleepers.fetch_sub (1, std::memory_order_seq_cst);
}
#endif

bool ThreadWorkQueue::takeFrom (Range& range, uint32_t run) noexcept
{
    uint64_t word = range.word.load (std::memory_order_acquire);
    for (;;)
    {
        const int index = (int) (word & field);
        if ((uint32_t) (word >> 32) != run || index >= (int) ((word >> 16) & field))
            return false;
        if (! range.word.compare_exchange_weak (word, word + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            continue;

        // Taken: the run cannot end before this element is counted, so the array and the count
        // stay as they are until then; once it is counted, the audio thread may set out the
        // next run, so nothing of this one is read after that.
        const int total = count;
        elements[index]->processAndFollow();
        if (finished.fetch_add (1, std::memory_order_acq_rel) + 1 == total)
            allFinished.signal();
        return true;
    }
}

void ThreadWorkQueue::processAvailable (int participant) noexcept
{
    const uint32_t run = runNumber.load (std::memory_order_acquire);
    juce::FloatVectorOperations::disableDenormalisedNumberSupport (workersFlushDenormals.load (std::memory_order_relaxed));

    // Home first, then the others' ranges from the next participant on.
    const int home = participant % numParticipants;
    for (int k = 0; k < numParticipants; ++k)
    {
        Range& range = ranges[(home + k) % numParticipants];
        while (takeFrom (range, run))
        {
        }
    }
}

int ThreadWorkQueue::getNumSleepingWorkers() const noexcept
{
    return sleepers.load (std::memory_order_seq_cst);
}

void ThreadWorkQueue::waitUntilFinished() noexcept
{
    auto allDone = [this] { return finished.load (std::memory_order_acquire) >= count; };
    const double spin = callerSpin.load (std::memory_order_relaxed);
    if (spin > 0.0 && spinUntil (allDone, spin))
        return;
    while (! allDone())
        allFinished.wait (-1);
}

} // namespace MORVANTA
