#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#if ! defined (_WIN32)
 #include <sys/mman.h>
#endif

/** A float array that starts at zero without being cleared: large blocks are mapped straight
    from the system as untouched zero pages, so creating a long delay line costs no clearing
    time (writeZerosNow brings the pages in where the effect is prepared). (The allocator would
    hand back blocks that an earlier instance freed, and clear them, once its threshold for
    mapping has grown.) */
struct ZeroedFloatsRelease
{
    static constexpr size_t mappedFrom = 64 * 1024;   // bytes; smaller blocks come from calloc

    size_t bytes = 0;

    void operator() (float* p) const noexcept
    {
       #if ! defined (_WIN32)
        if (bytes >= mappedFrom)
        {
            munmap (p, bytes);
            return;
        }
       #endif
        std::free (p);
    }
};

using ZeroedFloats = std::unique_ptr<float[], ZeroedFloatsRelease>;

inline ZeroedFloats makeZeroedFloats (size_t count)
{
    const size_t bytes = count * sizeof (float);
   #if ! defined (_WIN32)
    if (bytes >= ZeroedFloatsRelease::mappedFrom)
    {
        void* p = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        return ZeroedFloats (static_cast<float*> (p), ZeroedFloatsRelease { bytes });
    }
   #endif
    auto* p = static_cast<float*> (std::calloc (count, sizeof (float)));
    if (p == nullptr)
        throw std::bad_alloc();
    return ZeroedFloats (p, ZeroedFloatsRelease { bytes });
}

/** Writes zeros into every float of the array now, on the thread that prepares an effect, so
    that the audio thread never stops for the kernel while a fresh line first fills (a page
    fault each 1024 samples of each line, for seconds after the first note). Mapping the pages
    in alone is not enough: a fresh instance's first pass through pages that no program had
    written yet cost about twice what every later pass costs. */
inline void writeZerosNow (float* data, size_t count) noexcept
{
    if (data == nullptr || count == 0)
        return;
   #if defined (MADV_POPULATE_WRITE)
    // Mapped blocks start on a page; the kernel maps them in one call, faster than a fault per page.
    if (count * sizeof (float) >= ZeroedFloatsRelease::mappedFrom)
        madvise (data, count * sizeof (float), MADV_POPULATE_WRITE);
   #endif
    std::memset (data, 0, count * sizeof (float));
}
