#include <gtest/gtest.h>

#include <cmath>

#include "engine/effects/TremoloEffect.h"
#include "tests/common/AllocationCounter.h"
#include "tests/engine/effects/EffectTestSignals.h"

namespace
{
    // Constant input on both sides, so the output is the gain curve itself.
    struct GainCurve
    {
        std::vector<float> left, right;
    };

    GainCurve render (TremoloEffect& t, int count, int blockSize = 256)
    {
        GainCurve g { std::vector<float> ((size_t) count, 1.0f), std::vector<float> ((size_t) count, 1.0f) };
        effecttest::run (t, g.left, g.right, blockSize);
        return g;
    }

    // Phase in radians of the f Hz component of x over [from, from + length).
    double phaseAt (const std::vector<float>& x, double f, double rate, int from, int length)
    {
        double re = 0.0, im = 0.0;
        for (int i = from; i < from + length; ++i)
        {
            re += x[(size_t) i] * std::cos (effecttest::twoPi * f * i / rate);
            im += x[(size_t) i] * std::sin (effecttest::twoPi * f * i / rate);
        }
        return std::atan2 (im, re);
    }

    // Mean period in samples between upward crossings of the curve's mean, from sample `from` on.
    double meanPeriod (const std::vector<float>& x, int from)
    {
        double mean = 0.0;
        for (size_t i = (size_t) from; i < x.size(); ++i)
            mean += x[i];
        mean /= (double) (x.size() - (size_t) from);
        double first = -1.0, last = -1.0;
        int crossings = 0;
        for (size_t i = (size_t) from + 1; i < x.size(); ++i)
            if (x[i - 1] < mean && x[i] >= mean)
            {
                const double t = (double) (i - 1) + (mean - x[i - 1]) / (x[i] - x[i - 1]);
                if (first < 0.0)
                    first = t;
                last = t;
                ++crossings;
            }
        return crossings > 1 ? (last - first) / (crossings - 1) : 0.0;
    }

    double rateValueFor (double hz)   // inverse of the effect LFO rate map
    {
        return std::log ((hz + 0.00263019462995602) / 0.01263019463426548) / 7.367528706904771;
    }
}

TEST (TremoloEffect, DepthZeroPassesTheInputBitIdentically)
{
    TremoloEffect t;
    t.setRate (1.0);
    t.setWaveform (true);
    effecttest::Noise noise;
    std::vector<float> l (20000), r (20000);
    for (size_t i = 0; i < l.size(); ++i)
    {
        l[i] = noise.next();
        r[i] = noise.next() * 0.5f;
    }
    auto ol = l, orr = r;
    effecttest::run (t, ol, orr, 37);
    EXPECT_EQ (ol, l);
    EXPECT_EQ (orr, r);
}

TEST (TremoloEffect, FullDepthSwingsBetweenFullLevelAndSilence)
{
    for (bool sine : { false, true })
    {
        TremoloEffect t;
        t.setRate (rateValueFor (2.0));   // 22050 samples per cycle
        t.setWaveform (sine);
        t.setDepth (1.0);
        const auto g = render (t, 66150);
        float lo = 1.0f, hi = 0.0f;
        for (size_t i = 22050; i < g.left.size(); ++i)
        {
            lo = std::min (lo, g.left[i]);
            hi = std::max (hi, g.left[i]);
        }
        EXPECT_LT (lo, 0.01f) << sine;
        EXPECT_GT (hi, 0.99f) << sine;

        // The triangle starts at full level (LFO 0), the sine half way (LFO 0.5).
        TremoloEffect slow;
        slow.setRate (0.0);   // 0.01 Hz
        slow.setWaveform (sine);
        slow.setDepth (1.0);
        EXPECT_NEAR (render (slow, 3000).left[2999], sine ? 0.5f : 1.0f, 0.005f) << sine;
    }
}

TEST (TremoloEffect, StereoSpreadShiftsTheRightSide)
{
    const int period = 22050;
    for (double spread : { 0.0, 1.0 })
    {
        TremoloEffect t;
        t.setStereoSpread (spread);
        t.prepare (44100.0);   // the layer prepares on switching: the offset starts at its target
        t.setRate (rateValueFor (2.0));
        t.setDepth (1.0);
        const auto g = render (t, 3 * period);
        const double lag = std::remainder (phaseAt (g.left, 2.0, 44100.0, period, 2 * period)
                                               - phaseAt (g.right, 2.0, 44100.0, period, 2 * period),
                                           effecttest::twoPi);
        EXPECT_NEAR (std::abs (lag), spread * M_PI, 0.02) << spread;
    }
}

TEST (TremoloEffect, KeepsItsRateInHzAfterPrepareAtANewRate)
{
    TremoloEffect t;
    t.setRate (rateValueFor (3.0));
    t.setDepth (1.0);
    for (double rate : { 22050.0, 96000.0, 192000.0 })
    {
        t.prepare (rate);
        EXPECT_NEAR (t.getRateHz(), 3.0, 1e-9);
        const double period = rate / 3.0;
        const auto g = render (t, (int) (6 * period), 1 + (int) (rate / 100));
        // The float phase accumulator rounds each step: allow 0.2 % (inaudible).
        EXPECT_NEAR (meanPeriod (g.left, (int) period), period, period * 0.002) << rate;
    }
}

TEST (TremoloEffect, QuietInputGivesExactZerosAndFreezesTheLfo)
{
    TremoloEffect t;
    t.setDepth (1.0);
    t.setRate (1.0);
    std::vector<float> l (44100, 0.5f), r (44100, 0.5f);
    effecttest::run (t, l, r);

    // Quiet input after a loud one: zeros once the followers have decayed (ln 2e-5 / ln 0.9999 samples).
    std::vector<float> ql (120000, 1.0e-5f), qr (120000, -1.0e-5f);
    effecttest::run (t, ql, qr);
    for (size_t i = 110000; i < ql.size(); ++i)
    {
        ASSERT_EQ (ql[i], 0.0f);
        ASSERT_EQ (qr[i], 0.0f);
    }

    // The LFO stands still while both sides are quiet: after the same signal, a short and a
    // long silence (both longer than the follower decay) leave two tremolos in step.
    TremoloEffect a, b;
    for (auto* e : { &a, &b })
    {
        e->setDepth (1.0);
        e->setRate (0.8);
        std::vector<float> sl (1000, 0.5f), sr (1000, 0.5f);
        effecttest::run (*e, sl, sr);
    }
    std::vector<float> shortL (110000, 0.0f), shortR = shortL, longL (300000, 0.0f), longR = longL;
    effecttest::run (a, shortL, shortR);
    effecttest::run (b, longL, longR);
    std::vector<float> al2 (5000, 0.5f), ar2 (5000, 0.5f), bl2 = al2, br2 = ar2;
    effecttest::run (a, al2, ar2);
    effecttest::run (b, bl2, br2);
    for (size_t i = 0; i < al2.size(); ++i)
        ASSERT_NEAR (al2[i], bl2[i], 1e-6f) << i;
}

TEST (TremoloEffect, AllocationFreeAndFiniteAtOddRatesAndBlockSizes)
{
    for (double rate : { 22050.0, 192000.0 })
    {
        TremoloEffect t;
        t.prepare (rate);
        t.setRate (1.0);
        t.setDepth (1.0);
        t.setWaveform (true);
        effecttest::Noise noise;
        std::vector<float> l (50000), r (50000);
        for (size_t i = 0; i < l.size(); ++i)
            l[i] = r[i] = noise.next();
        plixtest::ScopedAllocationCounter allocations;
        effecttest::run (t, l, r, 1);
        EXPECT_EQ (allocations.count(), 0u);
        for (size_t i = 0; i < l.size(); ++i)
            ASSERT_TRUE (std::isfinite (l[i]) && std::abs (l[i]) <= 1.0f);
    }
}
