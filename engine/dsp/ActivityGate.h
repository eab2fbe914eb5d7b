#pragma once

#include "engine/dsp/SampleRateContext.h"

/** Per-side silence detector of the effects: while inactive an effect skips its work and
    outputs exact zeros. A follower tracks the (signed) output and decays by 1 - 0.0001 per
    sample at 44100 Hz, as fast in seconds at any rate; the side goes quiet once the follower
    is below 2e-5.
    The optional hold keeps a side active for that many more samples after the follower fell
    below the threshold, so an echo still travelling through a delay line is not cut off. */
class ActivityGate
{
public:
    static constexpr double threshold = 2.0e-5;

    void prepare (const SampleRateContext& context) noexcept { decay = 1.0 - context.timeConstantCoefficient (0.0001); }

    /** Samples to stay active after the follower fell below the threshold (0: none). */
    void setHold (int samples) noexcept { hold = samples > 0 ? samples : 0; }

    /** Input arrived: the side runs, the follower keeps its value. */
    void markActive() noexcept
    {
        active = true;
        holdLeft = hold;
    }

    /** Input arrived: the side runs and the follower restarts at full scale. */
    void retrigger() noexcept
    {
        markActive();
        follower = 1.0;
    }

    /** Feeds one output sample (only positive excursions raise the follower). */
    void follow (double out) noexcept
    {
        follower *= decay + 1.0e-20;
        if (out > follower)
            follower = out;

        if (follower >= threshold)
            holdLeft = hold;
        else if (holdLeft > 0)
            --holdLeft;
        else
            active = false;
    }

    /** follow() for each of count output samples; without a hold, only the lowest follower
        value matters and the loop keeps no per-sample state besides the follower. */
    void followBlock (const float* out, int count) noexcept
    {
        if (hold != 0 || holdLeft != 0)
        {
            for (int i = 0; i < count; ++i)
                follow (out[i]);
            return;
        }
        const double d = decay + 1.0e-20;
        double f = follower, lowest = threshold;
        for (int i = 0; i < count; ++i)
        {
            f *= d;
            f = (double) out[i] > f ? (double) out[i] : f;
            lowest = f < lowest ? f : lowest;
        }
        follower = f;
        if (lowest < threshold)
            active = false;
    }

    void reset() noexcept
    {
        active = false;
        follower = 0.0;
        holdLeft = 0;
    }

    bool isActive() const noexcept { return active; }
    /** Whether the side stays active through the next `samples` calls of follow(), whatever they bring. */
    bool staysActiveFor (int samples) const noexcept { return active && holdLeft >= samples; }
    double getFollower() const noexcept { return follower; }

private:
    bool active = false;
    double follower = 0.0;
    double decay = 0.9999;
    int hold = 0;
    int holdLeft = 0;
};
