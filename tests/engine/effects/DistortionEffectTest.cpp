#include <gtest/gtest.h>

#include <cmath>

#include "engine/effects/DistortionEffect.h"
#include "tests/common/AllocationCounter.h"
#include "tests/engine/effects/EffectTestSignals.h"

namespace
{
    // The four layer settings, as switching the distortion on applies them.
    void configure (DistortionEffect& d, float dynamics, float preamp, float threshold, float shape)
    {
        d.setDynamics (dynamics);
        d.setPreamp (preamp);
        d.setThreshold (threshold);
        d.setShape (shape);
    }

    // Left-side amplitude of a sine of the given level through the block, after the glides settle.
    double sineGainDb (DistortionEffect& d, double amplitude, bool rightActive = true)
    {
        const double rate = 44100.0;
        const int count = 3 * 44100;
        auto l = effecttest::sine (1000.0, rate, count, amplitude);
        auto r = rightActive ? l : std::vector<float> ((size_t) count, 0.0f);
        effecttest::run (d, l, r);
        return effecttest::toDb (effecttest::amplitudeAt (l, 1000.0, rate, 2 * 44100) / amplitude);
    }
}

TEST (DistortionEffect, BelowTheThresholdOnlyDelays)
{
    DistortionEffect d;
    configure (d, 0.0f, 0.0f, 0.0f, 0.0f);   // preamp 0 dB, t = 1, no dynamics
    const int count = 3 * 44100;
    auto in = effecttest::sine (1000.0, 44100.0, count, 0.5);
    auto l = in, r = in;
    effecttest::run (d, l, r);
    EXPECT_NEAR (effecttest::toDb (effecttest::amplitudeAt (l, 1000.0, 44100.0, 88200) / 0.5), 0.0, 0.1);
    for (int i = 88200; i < count; ++i)   // a pure delay of 15 samples
        ASSERT_NEAR (l[(size_t) i], in[(size_t) i - 15], 2e-3f) << i;
}

TEST (DistortionEffect, ClipTendsToThresholdPlusInverseShape)
{
    // A sine driven far into the clip comes out a square wave of the limit's level
    // (the DC blocker at the end passes it, and takes away a steady input instead),
    // whose fundamental is 4 / pi of that level.
    struct Case { float threshold, shape; };
    const Case cases[] = { { 0.0f, 0.0f }, { 0.0f, 1.0f }, { 0.5f, 0.0f }, { 0.5f, 0.5f }, { 1.0f, 1.0f } };
    for (const auto& c : cases)
        for (double sign : { 1.0, -1.0 })
        {
            DistortionEffect d;
            configure (d, 0.0f, 0.0f, c.threshold, c.shape);
            const double t = std::pow (10.0, -48.0 * c.threshold / 20.0);
            const double a = 40.0 * c.shape * c.shape * c.shape + 1.0;
            auto l = effecttest::sine (100.0, 44100.0, 3 * 44100, 1000.0 * sign);
            std::vector<float> r (l.size(), 0.0f);   // the right side never sounds
            effecttest::run (d, l, r);
            const double level = effecttest::amplitudeAt (l, 100.0, 44100.0, 2 * 44100) * effecttest::twoPi / 8.0;
            EXPECT_NEAR (level, t + 1.0 / a, 0.005 * (t + 1.0 / a)) << c.threshold << " " << c.shape;
            for (float v : r)
                ASSERT_EQ (v, 0.0f);
        }
}

TEST (DistortionEffect, MakeupGainBelowTheDynamicsThreshold)
{
    EXPECT_NEAR (DistortionEffect::makeupGainDb (0.0), 0.0, 1e-9);
    EXPECT_NEAR (DistortionEffect::makeupGainDb (0.5), 4.0, 1e-3);
    EXPECT_NEAR (DistortionEffect::makeupGainDb (1.0), 22.0, 1e-3);

    struct Case { float dynamics; double levelDb, gainDb; };
    const Case cases[] = { { 0.0f, -20.0, 0.0 }, { 0.5f, -30.0, 4.0 }, { 1.0f, -50.0, 22.0 } };
    for (const auto& c : cases)
    {
        DistortionEffect d;
        configure (d, c.dynamics, 0.0f, 0.0f, 0.0f);
        EXPECT_NEAR (sineGainDb (d, std::pow (10.0, c.levelDb / 20.0)), c.gainDb, 0.1) << c.dynamics;
    }
}

TEST (DistortionEffect, CompressesOnlyOnceBothSidesSound)
{
    DistortionEffect oneSide, bothSides;
    configure (oneSide, 0.5f, 0.0f, 0.0f, 0.0f);   // threshold -20 dB
    configure (bothSides, 0.5f, 0.0f, 0.0f, 0.0f);
    EXPECT_NEAR (sineGainDb (oneSide, 0.8, false), 0.0, 0.1);
    // About 20 dB over: 18 dB less, 4 dB make-up (the envelope follows the waveform, so roughly).
    const double compressed = sineGainDb (bothSides, 0.8, true);
    EXPECT_LT (compressed, -8.0);
    EXPECT_GT (compressed, -18.0);
}

TEST (DistortionEffect, FiniteAndAllocationFreeAtExtremes)
{
    for (double rate : { 22050.0, 192000.0 })
    {
        DistortionEffect d;
        d.prepare (rate);
        configure (d, 1.0f, 1.0f, 1.0f, 1.0f);
        effecttest::Noise noise;
        std::vector<float> l (40000), r (40000);
        for (size_t i = 0; i < l.size(); ++i)
        {
            l[i] = noise.next() * 4.0f;
            r[i] = i % 3 == 0 ? 1.0e6f : -1.0e6f;
        }
        plixtest::ScopedAllocationCounter allocations;
        effecttest::run (d, l, r, 1);
        EXPECT_EQ (allocations.count(), 0u);
        for (size_t i = 0; i < l.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (l[i]) && std::abs (l[i]) < 2.5f) << i;
            ASSERT_TRUE (std::isfinite (r[i]) && std::abs (r[i]) < 2.5f) << i;
        }
    }
}

TEST (DistortionEffect, OversamplingKeepsHarmonicsFromFoldingBack)
{
    DistortionEffect d;
    configure (d, 0.0f, 0.0f, 0.5f, 1.0f);   // a nearly hard clip at -24 dB
    const double rate = 44100.0;
    const int count = 2 * 44100;
    auto l = effecttest::sine (5000.0, rate, count, 1.0);
    auto r = l;
    effecttest::run (d, l, r);
    const double fundamental = effecttest::amplitudeAt (l, 5000.0, rate, 44100);
    const double third = effecttest::amplitudeAt (l, 15000.0, rate, 44100);
    const double foldedSeventh = effecttest::amplitudeAt (l, 44100.0 - 35000.0, rate, 44100);
    EXPECT_GT (effecttest::toDb (third / fundamental), -20.0);
    EXPECT_LT (effecttest::toDb (foldedSeventh / fundamental), -60.0);
}

// The clip is symmetric, but a waveform that is not (a narrow pulse with no DC
// of its own) comes out of it lopsided: the blocker after it takes the offset
// away, at every rate, and leaves the tone's level as it was.
TEST (DistortionEffect, AnAsymmetricWaveLeavesNoDcOffset)
{
    for (double rate : { 22050.0, 44100.0, 96000.0, 192000.0 })
    {
        DistortionEffect d;
        d.prepare (rate);
        configure (d, 0.0f, 0.5f, 0.5f, 0.3f);   // +24 dB into a clip at -24 dB
        const int count = 3 * (int) rate, period = (int) (rate / 110.0);
        std::vector<float> l ((size_t) count), r;
        for (int i = 0; i < count; ++i)   // a 20 % pulse at 110 Hz, zero mean
            l[(size_t) i] = 0.1f * ((i % period < period / 5 ? 1.0f : 0.0f) - (float) (period / 5) / (float) period);
        r = l;
        effecttest::run (d, l, r);

        double mean = 0.0, squares = 0.0;
        for (int i = 2 * (int) rate; i < count; ++i)
        {
            mean += l[(size_t) i];
            squares += (double) l[(size_t) i] * l[(size_t) i];
        }
        mean /= rate;
        const double rms = std::sqrt (squares / rate);
        EXPECT_GT (rms, 0.02) << rate;
        EXPECT_LT (std::abs (mean), 0.002 * rms) << rate << " Hz: DC " << mean << " under an RMS of " << rms;
    }
}
