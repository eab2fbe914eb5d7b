#pragma once

#include <algorithm>
#include <cmath>

/** Decides when a global effect may stop running: its input has been silent and its output
    has stayed far below hearing for longer than the effect's longest recirculation, so what
    is left inside cannot rise back to -120 dBFS. The owner then resets the effect, which
    restarts exactly as from a reset when input returns.
    The output limit sits 20 dB under -120 dBFS: a return level and the master gain may lift
    the wet signal a little, and the diffusers may gather what is spread over their lines. */
class EffectTailGate
{
public:
    static constexpr float outputLimit = 1.0e-7f;   // -140 dBFS

    /** Samples of quiet output, input silent throughout, before the effect may stop. */
    void setHold (int samples) noexcept { hold = std::max (1, samples); }

    /** Whether the effect runs this block; fed is whether any layer sends into it. */
    bool shouldRun (bool fed) noexcept
    {
        if (fed)
        {
            idle = false;
            quiet = 0;
        }
        return ! idle;
    }

    /** Takes the block's wet output; true when the effect has just gone idle (reset it now). */
    bool follow (const float* left, const float* right, int count, bool fed) noexcept
    {
        // Fed, the output does not matter. Quiet means no sample at or above the limit (a NaN
        // sample is neither): counted across the block in lanes, not as a running peak.
        int loud = 0;
        if (! fed)
            for (int i = 0; i < count; ++i)
                loud |= (std::abs (left[i]) >= outputLimit ? 1 : 0) | (std::abs (right[i]) >= outputLimit ? 1 : 0);
        if (fed || loud != 0)
        {
            quiet = 0;
            return false;
        }
        quiet += count;
        if (quiet < hold)
            return false;
        idle = true;
        return true;
    }

    /** The effect was cleared (reset or prepared): nothing inside, so it rests until fed. */
    void effectCleared() noexcept
    {
        idle = true;
        quiet = 0;
    }

    /** Runs from the next block on, whatever is inside. */
    void wake() noexcept
    {
        idle = false;
        quiet = 0;
    }

    bool isIdle() const noexcept { return idle; }

private:
    int hold = 1;
    int quiet = 0;
    bool idle = false;
};
