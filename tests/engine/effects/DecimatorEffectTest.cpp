/*
 * Exercises a band-limited step table and the sample-and-hold effect that reduces rate and word
 * length with it. The table is checked on its own first, because the step-width test later takes
 * its expected figures from that table at 128 positions per sample. Tests that watch the hold feed
 * one sample per process call and read getHeldValue after it; tests that judge the sound run whole
 * buffers and measure the output. Input passes through a ring that starts out as zeros, so early
 * output and the first held value say nothing about the signal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <set>

#include "engine/effects/BandLimitedStep.h"
#include "engine/effects/DecimatorEffect.h"
#include "tests/common/AllocationCounter.h"
#include "tests/engine/effects/EffectTestSignals.h"

TEST (BandLimitedStep, HasTheShapeOfAMinimumPhaseStepResidual)
{
    // Each entry is the smooth step minus an ideal one: -1 while the ideal step is already at 1
    // and the smooth one still at 0, then 0 once they agree.
    const double* b = BandLimitedStep::residual();
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR (b[i], -1.0, 1e-3) << i;   // the step has not begun
    for (int i = 4223; i < BandLimitedStep::size; ++i)
        EXPECT_EQ (b[i], 0.0) << i;

    // It rises without wobbling to its first zero crossing, then overshoots by about a fifth.
    int firstZero = 1;
    while (b[firstZero] < 0.0)
    {
        ASSERT_GE (b[firstZero], b[firstZero - 1] - 1e-9) << firstZero;
        ++firstZero;
    }
    int peak = 0;
    for (int i = 0; i < BandLimitedStep::size; ++i)
        if (b[i] > b[peak])
            peak = i;
    EXPECT_GT (peak, firstZero);
    EXPECT_LT (peak, firstZero + 128);
    EXPECT_NEAR (b[peak], 0.21, 0.03);
    // Positions divide by 128 to give samples, so the crossing has to lie between 2 and 8 samples
    // in.
    EXPECT_GT (firstZero, 2 * 128);   // minimum phase: the step lands within a few samples
    EXPECT_LT (firstZero, 8 * 128);

    // Rings and dies away within the 33 samples.
    int signChanges = 0;
    for (int i = peak; i < 3000; ++i)
        if ((b[i] < 0.0) != (b[i + 1] < 0.0))
            ++signChanges;
    EXPECT_GE (signChanges, 6);
    // From sample 24 on, the ringing has to stay below 0.2 % of the step.
    for (int i = 24 * 128; i < BandLimitedStep::size; ++i)
        ASSERT_LT (std::abs (b[i]), 2e-3) << i;

    // Band-limited: the step's derivative keeps the band and rejects images beyond 0.55 fs.
    auto gainDb = [b] (double f)
    {
        // Adding the ideal step back turns the residual into the step itself, so the first
        // increment is b[0] + 1 and the later ones are differences of neighbours. At f = 0 they
        // add up to 1 plus the final entry, which is 0, hence 0 dB. Here f is in cycles per
        // sample.
        std::complex<double> s = b[0] + 1.0;
        for (int i = 1; i < BandLimitedStep::size; ++i)
            s += (b[i] - b[i - 1]) * std::polar (1.0, -effecttest::twoPi * f * i / 128.0);
        return effecttest::toDb (std::abs (s));
    };
    EXPECT_NEAR (gainDb (0.2), 0.0, 0.1);
    for (double f : { 0.55, 0.7, 1.0, 1.5, 3.0 })
        EXPECT_LT (gainDb (f), -70.0) << f;
}

TEST (DecimatorEffect, FrequencyMap)
{
    // The result is a fraction of 44.1 kHz: 0.001 means 44.1 holds a second.
    EXPECT_DOUBLE_EQ (DecimatorEffect::mapFrequency (0.0), 0.001);
    EXPECT_NEAR (DecimatorEffect::mapFrequency (0.5), 0.176514, 1e-6);
    EXPECT_NEAR (DecimatorEffect::mapFrequency (1.0), 1.0, 1e-12);
}

namespace
{
    // Hold events in `count` samples of a rising ramp: the held value changes at each one.
    int countEvents (DecimatorEffect& d, int count)
    {
        int events = 0;
        double last = d.getHeldValue (0);
        for (int i = 0; i < count; ++i)
        {
            float l = (float) i / (float) count, r = l;
            d.process (&l, &r, 1);
            if (d.getHeldValue (0) != last)
                ++events;
            last = d.getHeldValue (0);
        }
        return events;
    }
}

TEST (DecimatorEffect, EventRateFollowsTheReducedRateAndNeverExceedsTheHostRate)
{
    // Expected events are samples times reduced rate over host rate: 100000 * 44.1 / 44100 = 100,
    // and 10000 * 44100 / 88200 = 5000.
    struct Case { double hostRate, v; int samples, events; };
    const Case cases[] = {
        { 44100.0, 0.0, 100000, 100 },     // 44.1 Hz
        { 44100.0, 1.0, 5000, 4999 },      // every sample (the first holds the ring's zeros)
        { 88200.0, 1.0, 10000, 5000 },     // 44.1 kHz at twice the rate
        { 22050.0, 1.0, 5000, 4999 },      // limited to the host rate
        { 22050.0, 0.9, 5000, 4999 },
    };
    for (const auto& c : cases)
    {
        DecimatorEffect d;
        d.prepare (c.hostRate);
        d.setFrequency (c.v);
        // The step is the number of holds per host sample. At 22050 Hz the full 44.1 kHz would
        // need 2, so the cap has to bring it down to 1.
        EXPECT_LE (d.getStep(), 1.0);
        EXPECT_NEAR (countEvents (d, c.samples), c.events, 1) << c.hostRate << " " << c.v;
    }
}

TEST (DecimatorEffect, FullRateFollowsTheInputDelayed)
{
    DecimatorEffect d;
    const int count = 44100;
    auto in = effecttest::sine (500.0, 44100.0, count, 0.5);
    auto l = in, r = in;
    effecttest::run (d, l, r);
    EXPECT_NEAR (effecttest::toDb (effecttest::amplitudeAt (l, 500.0, 44100.0, 4410) / 0.5), 0.0, 0.05);

    // The interpolator delays by 15 samples, the band-limited steps by a few more.
    int bestLag = 0;
    double bestError = 1e9;
    // A 500 Hz period is 88.2 samples, so this 20-sample window can hold just one true alignment.
    // Starting the sum at 4410 skips the start-up and keeps i - lag inside the input.
    for (int lag = 10; lag < 30; ++lag)
    {
        double error = 0.0;
        for (int i = 4410; i < count; ++i)
            error += std::abs (l[(size_t) i] - in[(size_t) (i - lag)]);
        if (error < bestError)
        {
            bestError = error;
            bestLag = lag;
        }
    }
    EXPECT_GE (bestLag, 15);
    EXPECT_LE (bestLag, 22);
}

TEST (DecimatorEffect, OneBitQuantisationHoldsOnlyZeroOrOne)
{
    DecimatorEffect d;
    d.setQuantize (0.0);
    d.setFrequency (0.5);
    std::set<double> heldValues;
    auto in = effecttest::sine (100.0, 44100.0, 20000, 0.8);
    for (int i = 0; i < (int) in.size(); ++i)
    {
        // The inverted right side puts both polarities through the quantiser at the same moment.
        float l = in[(size_t) i], r = -l;
        d.process (&l, &r, 1);
        // At this setting a hold comes about every 5.7 samples (1 / 0.176514), so the skipped
        // stretch covers some 17 holds and the ring's zeros are gone.
        if (i > 100)
        {
            heldValues.insert (d.getHeldValue (0));
            heldValues.insert (d.getHeldValue (1));
        }
    }
    EXPECT_EQ (heldValues, (std::set<double> { 0.0, 1.0 }));

    // 3 levels: steps of 2 / 3, rounded toward zero, so the sine's troughs (-0.8) hold 0.
    d.setQuantize (1.0 / 16.0);
    // The same effect carries on with its old held value, so the skip is needed again here to keep
    // a leftover 1.0 out of the set.
    heldValues.clear();
    for (int i = 0; i < (int) in.size(); ++i)
    {
        float l = in[(size_t) i], r = l;
        d.process (&l, &r, 1);
        if (i > 100)
            heldValues.insert (d.getHeldValue (0));
    }
    // Stops the test before an empty set is dereferenced. The set is sorted, so begin is the
    // lowest held value and rbegin the highest.
    ASSERT_EQ (heldValues.size(), 2u);
    EXPECT_EQ (*heldValues.begin(), 0.0);
    EXPECT_NEAR (*heldValues.rbegin(), 2.0 / 3.0, 1e-12);
}

TEST (DecimatorEffect, AntiAliasModeStretchesTheSteps)
{
    const double* b = BandLimitedStep::residual();
    int from = 0, to = 0;
    // Entries are the step minus 1, so -0.9 marks 10 % of the rise and -0.1 marks 90 %.
    while (b[from] < -0.9)
        ++from;
    for (to = from; b[to] < -0.1; ++to) {}
    const double tableRise = to - from;   // 10 % to 90 % in table positions

    for (bool antiAlias : { false, true })
    {
        DecimatorEffect d;
        d.setAntiAliasMode (antiAlias);
        d.setFrequency (0.0);   // an event every 1000 samples
        std::vector<float> l (8000, 0.5f), r = l;
        effecttest::run (d, l, r);
        // The first event holds 0 (the ring was empty); the one at sample 1000 steps to 0.5.
        double t10 = -1.0, t90 = -1.0;
        // Ends at the 90 % crossing, so the ringing after it cannot move either time.
        for (int i = 1000; i < 8000 && t90 < 0.0; ++i)
        {
            // Neighbouring outputs as fractions of the 0.5 input, interpolated for a crossing
            // between samples: a = 0.05 and c = 0.15 at i = 1001 put t10 at 1000.5.
            const double a = l[(size_t) i - 1] / 0.5, c = l[(size_t) i] / 0.5;
            if (t10 < 0.0 && c >= 0.1)
                t10 = i - 1 + (0.1 - a) / (c - a);
            if (c >= 0.9)
                t90 = i - 1 + (0.9 - a) / (c - a);
        }
        // Normally the table advances 128 positions per sample; stretched, it advances 128 * 0.001
        // = 0.128, so the same rise takes 1000 times as long.
        const double expected = tableRise / (antiAlias ? 128.0 * 0.001 : 128.0);
        // The plain rise spans so few samples that interpolation is coarse, hence half a sample of
        // tolerance; the long one can be held to 1 %.
        EXPECT_NEAR (t90 - t10, expected, antiAlias ? expected * 0.01 : 0.5) << antiAlias;
    }
}

TEST (DecimatorEffect, FiniteAndAllocationFreeAtExtremes)
{
    for (double rate : { 22050.0, 32000.0, 192000.0 })
        for (bool antiAlias : { false, true })
        {
            DecimatorEffect d;
            d.prepare (rate);
            d.setAntiAliasMode (antiAlias);
            d.setPreamp (1.0);
            d.setQuantize (0.5);
            effecttest::Noise noise;
            std::vector<float> l (30000), r (30000);
            for (size_t i = 0; i < l.size(); ++i)
            {
                l[i] = noise.next();
                // The right side is driven 10000 times harder, which is why the held-value limit
                // below is checked on channel 1.
                r[i] = 1.0e4f * noise.next();
            }
            // One effect runs through all three settings, so each change of rate meets the state
            // left by the one before.
            for (double v : { 1.0, 0.0, 0.7 })
            {
                d.setFrequency (v);
                // These copies allocate, so they have to be made before the counter starts.
                auto bl = l, br = r;
                plixtest::ScopedAllocationCounter allocations;
                effecttest::run (d, bl, br, 1 + (int) (v * 300));
                EXPECT_EQ (allocations.count(), 0u);
                // Held values stay in -1..1; band-limited full-scale steps overshoot between them.
                float peak = 0.0f;
                for (size_t i = 0; i < bl.size(); ++i)
                    peak = std::max ({ peak, std::abs (bl[i]), std::abs (br[i]) });
                EXPECT_LT (peak, 4.0f) << rate << " " << v;
                EXPECT_LE (std::abs (d.getHeldValue (1)), 1.0);
            }
        }
}
