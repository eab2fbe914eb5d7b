/*
 * Replaces the global new and delete operators so that each request through them raises a
 * per-thread and a program-wide count before memory is sought. Failed requests therefore count
 * too, deletes lower nothing, and direct malloc calls go unseen.
 */
#include "common/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
    // Thread-local, so a plain increment needs no synchronisation and other threads cannot disturb
    // a scope's difference.
    thread_local std::size_t threadCount = 0;
    std::atomic<std::size_t> globalCount { 0 };

    void* countedAlloc (std::size_t size)
    {
        ++threadCount;
        // Relaxed order suffices because the count publishes no other data.
        globalCount.fetch_add (1, std::memory_order_relaxed);
        // malloc (0) may return null, which would be mistaken for exhaustion and throw.
        if (size == 0)
            size = 1;
        if (void* p = std::malloc (size))
            return p;
        throw std::bad_alloc();
    }

    void* countedAlignedAlloc (std::size_t size, std::size_t align)
    {
        ++threadCount;
        globalCount.fetch_add (1, std::memory_order_relaxed);
        void* p = nullptr;
        // posix_memalign rejects alignments below pointer size: with 8-byte pointers, 4 becomes 8,
        // while 64 stays.
        if (posix_memalign (&p, align < sizeof (void*) ? sizeof (void*) : align, size == 0 ? 1 : size) != 0)
            throw std::bad_alloc();
        return p;
    }
}

namespace plixtest
{
    std::size_t threadAllocationCount() noexcept { return threadCount; }
    std::size_t globalAllocationCount() noexcept { return globalCount.load(); }
}

void* operator new (std::size_t size) { return countedAlloc (size); }
void* operator new[] (std::size_t size) { return countedAlloc (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The noexcept form must turn bad_alloc into null; an escaping exception would terminate the
    // program.
    try { return countedAlloc (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return countedAlloc (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return countedAlignedAlloc (size, (std::size_t) a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return countedAlignedAlloc (size, (std::size_t) a); }

// free accepts memory from both malloc and posix_memalign, so every delete form can ignore size
// and alignment.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
