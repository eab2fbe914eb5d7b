#pragma once

#include <algorithm>

/** One discontinuous waveform's naive accumulator and the read positions of the
    band-limited step corrections still running after its recent jumps. The step
    table holds step - 1 sampled 1024 times per output sample, so each correction
    lasts about 75 samples; the entries run oldest first, so only live ones are read. */
struct BandLimitedStepRing
{
    static constexpr int capacity = 20;
    static constexpr int stride = 1024;
    static constexpr int endPosition = 76018;

    float accumulator = 0.0f;
    int first = 0;
    int count = 0;
    int positions[capacity] {};

    void clear() noexcept { first = 0; count = 0; }

    /** A jump happened `position` table steps (1/1024 sample) before the current sample.
        A full ring drops its oldest correction, as a ring of fixed size overwrites it. */
    void addJump (int position) noexcept
    {
        if (count == capacity)
        {
            first = first + 1 == capacity ? 0 : first + 1;
            --count;
        }
        int slot = first + count;
        if (slot >= capacity)
            slot -= capacity;
        positions[slot] = std::min (std::max (position, 0), endPosition);
        ++count;
    }

    /** What `samples` calls of nextCorrection leave behind, without their sums. */
    void advance (int samples) noexcept
    {
        if (samples <= 0 || count == 0)
            return;
        int slot = first;
        for (int j = 0; j < count; ++j)
        {
            // A live position steps until it first reaches the end, then stays.
            int& p = positions[slot];
            if (p < endPosition)
                p += std::min (samples, (endPosition - p + stride - 1) / stride) * stride;
            slot = slot + 1 == capacity ? 0 : slot + 1;
        }
        while (count > 0 && positions[first] >= endPosition)
        {
            first = first + 1 == capacity ? 0 : first + 1;
            --count;
        }
    }

    /** This sample's correction sum; advances every live position by one sample. */
    float nextCorrection (const float* table) noexcept
    {
        if (count == 0)
            return 0.0f;
        float sum = 0.0f;
        int slot = first;
        for (int j = 0; j < count; ++j)
        {
            int& p = positions[slot];
            if (p < endPosition)
            {
                sum -= table[p];
                p += stride;
            }
            slot = slot + 1 == capacity ? 0 : slot + 1;
        }
        while (count > 0 && positions[first] >= endPosition)
        {
            first = first + 1 == capacity ? 0 : first + 1;
            --count;
        }
        return sum;
    }
};
