#pragma once

#include <cstddef>

// Counts heap allocations made by the calling thread (or by every thread)
// while a scope is alive. The test programs replace global operator new
// so that audio-thread code can be proven allocation-free.
namespace plixtest
{
    /** Allocations made on this thread since the program started. */
    std::size_t threadAllocationCount() noexcept;

    /** Allocations made on any thread since the program started. */
    std::size_t globalAllocationCount() noexcept;

    /** Counts allocations on the current thread during its lifetime. */
    class ScopedAllocationCounter
    {
    public:
        ScopedAllocationCounter() noexcept : start (threadAllocationCount()) {}
        std::size_t count() const noexcept { return threadAllocationCount() - start; }

    private:
        std::size_t start;
    };
}
