#pragma once

#include <algorithm>
#include <cstring>

/** Delay lines that store every sample twice (at w and w + size) so reads never wrap.
    Zeroes the `span` samples written last before position w, in both copies, so a reset
    costs what the current delay can reach rather than the whole line. */
inline void clearRecentSamples (float* storage, int size, int writePos, int span) noexcept
{
    span = std::clamp (span, 0, size);
    auto zero = [storage] (int from, int to) { std::memset (storage + from, 0, sizeof (float) * (size_t) (to - from)); };
    const int start = writePos - span;
    if (start >= 0)
    {
        zero (start, writePos);
        zero (start + size, writePos + size);
    }
    else
    {
        zero (0, writePos);
        zero (size + start, size + writePos);
        zero (2 * size + start, 2 * size);
    }
}
