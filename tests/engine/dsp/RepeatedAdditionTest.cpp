#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "engine/dsp/RepeatedAddition.h"

namespace
{
    constexpr float twoPi = 6.2831853f;

    /** An LFO's silent run, one addition at a time or in runs: the phases after each wrap and
        at the end, as bit patterns. */
    std::vector<uint32_t> run (float phase, float increment, int n, bool inRuns)
    {
        std::vector<uint32_t> trace;
        auto bits = [] (float x) { uint32_t b; std::memcpy (&b, &x, sizeof b); return b; };
        for (int i = 0; i < n;)
        {
            if (inRuns)
                i += addRepeatedly (phase, increment, n - i, twoPi);
            else
            {
                phase += increment;
                ++i;
            }
            if (phase > twoPi)
            {
                phase -= twoPi;
                trace.push_back (bits (phase));
                trace.push_back ((uint32_t) i);
            }
        }
        trace.push_back (bits (phase));
        return trace;
    }
}

TEST (RepeatedAddition, RunsGiveTheSameFloatsAndWrapsAsOneAdditionAtATime)
{
    struct Case { float phase, increment; int n; };
    const float halfway = std::ldexp (1.5f, -23);   // 1.5 spacings of [1, 2): every sum rounds halfway
    const Case cases[] = {
        { 0.0f, 0.001f, 20000 },          // from zero through every binade to the wrap and on
        { 6.28f, 0.01f, 100 },            // a wrap within a few additions
        { 1.0f, halfway, 5000 },          // ties to even
        { 3.0f, 1.0e-9f, 100000 },        // too small to move the phase
        { 1.0e-30f, 1.0e-7f, 100000 },    // tiny start
        { 7.0f, 0.5f, 10 },               // above the limit at the start
        { 2.0f, 5.0f, 50 },               // an increment beyond the limit
        { 0.5f, 0.0f, 1000 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (run (c.phase, c.increment, c.n, true), run (c.phase, c.increment, c.n, false))
            << c.phase << " + " << c.increment;

    // LFO-like rates at audio rates, from any phase.
    std::mt19937 random (4);
    std::uniform_real_distribution<float> phase (0.0f, twoPi);
    std::uniform_real_distribution<float> exponent (-12.0f, -1.0f);
    for (int i = 0; i < 2000; ++i)
    {
        const float p = phase (random), increment = std::pow (10.0f, exponent (random));
        ASSERT_EQ (run (p, increment, 4096, true), run (p, increment, 4096, false)) << p << " + " << increment;
    }
}

TEST (RepeatedAddition, DoublePositionsAddUpAsOneAdditionAtATime)
{
    struct Case { double value, increment; int n; };
    const double halfway = std::ldexp (1.5, -52);   // every sum from [1, 2) rounds halfway
    const Case cases[] = {
        { 0.0, 120.0 / (48000.0 * 60.0), 200000 },  // a beat position from the start
        { 3.999, 1.0e-3, 5000 },                    // across binades
        { 1.0, halfway, 5000 },                     // ties to even
        { 1.0e6, 1.0e-12, 100000 },                 // too small to move it
        { -2.0, 0.25, 100 },                        // from below zero
        { 5.0, 0.0, 100 },
    };
    auto oneByOne = [] (double v, double increment, int n) { for (int i = 0; i < n; ++i) v += increment; return v; };
    auto bits = [] (double x) { uint64_t b; std::memcpy (&b, &x, sizeof b); return b; };
    for (const auto& c : cases)
    {
        double v = c.value;
        addRepeatedly (v, c.increment, c.n);
        EXPECT_EQ (bits (v), bits (oneByOne (c.value, c.increment, c.n))) << c.value << " + " << c.increment;
    }

    std::mt19937 random (9);
    std::uniform_real_distribution<double> start (0.0, 5000.0), exponent (-9.0, -2.0);
    for (int i = 0; i < 2000; ++i)
    {
        const double v0 = start (random), increment = std::pow (10.0, exponent (random));
        double v = v0;
        addRepeatedly (v, increment, 4096);
        ASSERT_EQ (bits (v), bits (oneByOne (v0, increment, 4096))) << v0 << " + " << increment;
    }
}
