/*
 * Drives a phaser with seeded noise and a very quiet sine, then checks what it reports (rate
 * factor, sweep frequency, LFO phase) and what it writes back. Processing is in place, so a test
 * that compares output with input keeps its own copy. The tests are independent, each building its
 * own phasers, and gliding settings are given time to settle before exact values are expected.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/effects/PhaserEffect.h"
#include "tests/common/AllocationCounter.h"
#include "tests/engine/effects/EffectTestSignals.h"

namespace
{
    void runNoise (PhaserEffect& p, int count, float level = 0.5f)
    {
        // The generator restarts from its fixed seed on each call, so repeated calls feed the same
        // sequence. The sides take alternate draws and therefore differ.
        effecttest::Noise noise;
        std::vector<float> l ((size_t) count), r ((size_t) count);
        for (int i = 0; i < count; ++i)
        {
            l[(size_t) i] = noise.next() * level;
            r[(size_t) i] = noise.next() * level;
        }
        effecttest::run (p, l, r);
    }
}

TEST (PhaserEffect, RateFactorAtListedAndUnlistedRates)
{
    struct Case { double rate, factor; };
    // 88200 needs its own entry: a straight line from 48000 to 96000 would give about 1.06256,
    // outside the 1e-9 tolerance. 176400 does lie on the line from 96000 to 192000, at about
    // 1.1252. Above 192000 the factor holds, and NaN gives 1.
    const Case cases[] = {
        { 8000.0, 1.0 }, { 22050.0, 1.0 }, { 32000.0, 1.0 }, { 44100.0, 1.0 }, { 48000.0, 1.034 },
        { 88200.0, 1.0625 }, { 96000.0, 1.0681 }, { 176400.0, 1.0681 + 0.0682 * 80400.0 / 96000.0 },
        { 192000.0, 1.1363 }, { 384000.0, 1.1363 }, { NAN, 1.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (PhaserEffect::rateFactorFor (c.rate), c.factor, 1e-9) << c.rate;
}

TEST (PhaserEffect, SweepEndsSetTheSectionFrequency)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        PhaserEffect p;
        p.prepare (rate);
        const double rf = p.getRateFactor();
        // With both depths at zero the base alone places the sweep, so the two sides must agree.
        // At 48000 Hz the ends are 44.3 * 1.034 = 45.8 Hz and 659.9 * 1.034 = 682.3 Hz.
        p.setLfoDepth (0.0);
        p.setLfoDepth2 (0.0);
        p.setSweepBase (0.0);
        runNoise (p, (int) rate);
        EXPECT_NEAR (p.getSweepFrequencyHz (0), 44.3 * rf, 0.05) << rate;
        EXPECT_NEAR (p.getSweepFrequencyHz (1), 44.3 * rf, 0.05) << rate;

        p.setSweepBase (1.0);
        runNoise (p, (int) rate);
        EXPECT_NEAR (p.getSweepFrequencyHz (0), 659.9 * rf, 0.15) << rate;
        EXPECT_NEAR (p.getSweepFrequencyHz (1), 659.9 * rf, 0.15) << rate;
    }
}

TEST (PhaserEffect, QuietInputPassesUnchangedWithTheLfoFrozen)
{
    PhaserEffect p;
    runNoise (p, 1000);
    // Followers decay below 2e-5 after about ln(2e-5 / peak) / ln(0.9999) samples.
    std::vector<float> l (160000), r (160000);
    for (size_t i = 0; i < l.size(); ++i)   // the full mix of this sine stays below 2e-5 too
        l[i] = r[i] = (float) (1.0e-5 * std::sin (0.01 * (double) i));
    auto inL = l, inR = r;
    effecttest::run (p, l, r);
    const double frozenPhase = p.getLfoPhase();
    // By the formula above, a follower peak of 0.5 needs about 101000 samples; starting at 130000
    // leaves room for peaks up to about 8.8.
    for (size_t i = 130000; i < l.size(); ++i)
    {
        ASSERT_EQ (l[i], inL[i]) << i;
        ASSERT_EQ (r[i], inR[i]) << i;
    }

    effecttest::run (p, inL, inR);
    EXPECT_EQ (p.getLfoPhase(), frozenPhase);
}

TEST (PhaserEffect, StereoZeroGivesIdenticalSides)
{
    PhaserEffect p;
    p.setStereo (0.0);
    p.setLfoRate (1.0);
    p.setFeedback (0.8);
    effecttest::Noise noise;
    float l[256], r[256];
    for (int block = 0; block < 400; ++block)
    {
        for (int i = 0; i < 256; ++i)
            l[i] = r[i] = noise.next() * 0.5f;
        p.process (l, r, 256);
        // Skips 20 * 256 = 5120 samples.
        if (block < 20)
            continue;   // the right side's block-start settings lag while they glide
        ASSERT_EQ (p.getSweepFrequencyHz (0), p.getSweepFrequencyHz (1)) << block;
        // The float sections keep their own rounding noise, well below audibility.
        for (int i = 0; i < 256; ++i)
            ASSERT_NEAR (l[i], r[i], 1e-3f) << block;
    }
}

TEST (PhaserEffect, FullFeedbackStaysBoundedForAMinuteAtEveryRate)
{
    for (double rate : { 22050.0, 32000.0, 44100.0, 192000.0 })
    {
        PhaserEffect p;
        p.prepare (rate);
        p.setFeedback (1.0);
        p.setLfoRate (0.9);
        p.setLfoDepth (1.0);
        p.setLfoRate2 (0.8);
        p.setLfoDepth2 (0.1);
        p.setSweepBase (0.0);
        p.setStereo (1.0);
        p.setOutputGain (1.0);   // gain 4

        effecttest::Noise noise;
        std::vector<float> l (4096), r (4096);
        float peak = 0.0f;
        const long total = (long) (60.0 * rate);
        // Constructed after the vectors so that their storage is not counted.
        plixtest::ScopedAllocationCounter allocations;
        for (long done = 0; done < total; done += (long) l.size())
        {
            for (size_t i = 0; i < l.size(); ++i)
            {
                l[i] = noise.next();
                r[i] = noise.next();
            }
            p.process (l.data(), r.data(), (int) l.size());
            for (size_t i = 0; i < l.size(); ++i)
                peak = std::max ({ peak, std::abs (l[i]), std::abs (r[i]) });
            ASSERT_TRUE (std::isfinite (peak)) << rate;
        }
        EXPECT_EQ (allocations.count(), 0u);
        EXPECT_LT (peak, 100.0f) << rate;
        // The input never exceeds 1 in magnitude, so a higher peak shows that the effect is really
        // adding level and the upper bound is not met by silence.
        EXPECT_GT (peak, 1.0f) << rate;
    }
}
