#pragma once

#include <cstdlib>
#include <memory>
#include <new>

/** A float array that starts at zero without being cleared: large blocks come from the system
    as untouched zero pages, so a long delay line costs neither clearing time nor resident
    memory until it is written. */
struct FreeFloats
{
    void operator() (float* p) const noexcept { std::free (p); }
};

using ZeroedFloats = std::unique_ptr<float[], FreeFloats>;

inline ZeroedFloats makeZeroedFloats (size_t count)
{
    auto* p = static_cast<float*> (std::calloc (count, sizeof (float)));
    if (p == nullptr)
        throw std::bad_alloc();
    return ZeroedFloats (p);
}
