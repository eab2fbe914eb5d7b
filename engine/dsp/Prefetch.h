#pragma once

#include <cstdint>

/** Asks the processor to fetch the cache lines of a span of floats ahead of use. A long
    delay line is written a few samples at a time at a place untouched for up to a second,
    often longer than the caches hold it: without a hint each new cache line stalls the
    audio thread for a trip to memory, in every line at once. Fetched during the work that
    comes between two calls, those trips cost next to nothing. Only a hint: the values never
    change. The span must lie inside one array. */
namespace Prefetch
{
    constexpr int floatsPerCacheLine = 16;

    inline void forWriting (const float* start, int count) noexcept
    {
       #if defined (__GNUC__) || defined (__clang__)
        // From the first float's line to the last's, one hint per line.
        const auto first = reinterpret_cast<std::uintptr_t> (start) & ~(std::uintptr_t) 63;
        const auto last = reinterpret_cast<std::uintptr_t> (start + (count > 0 ? count - 1 : 0));
        for (auto line = first; line <= last; line += 64)
            __builtin_prefetch (reinterpret_cast<const void*> (line), 1, 3);
       #else
        (void) start; (void) count;
       #endif
    }

    inline void forReading (const float* start, int count) noexcept
    {
       #if defined (__GNUC__) || defined (__clang__)
        const auto first = reinterpret_cast<std::uintptr_t> (start) & ~(std::uintptr_t) 63;
        const auto last = reinterpret_cast<std::uintptr_t> (start + (count > 0 ? count - 1 : 0));
        for (auto line = first; line <= last; line += 64)
            __builtin_prefetch (reinterpret_cast<const void*> (line), 0, 3);
       #else
        (void) start; (void) count;
       #endif
    }
}
