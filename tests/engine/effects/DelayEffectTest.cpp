#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/dsp/WindowedSincInterpolator.h"
#include "engine/effects/DelayEffect.h"
#include "tests/common/AllocationCounter.h"
#include "tests/engine/EffectTables.h"

namespace
{
    struct DelayFixture
    {
        LookupTables tables;
        std::unique_ptr<DelayEffect> delay;

        explicit DelayFixture (double rate = 44100.0) : tables (tablesAt (rate))
        {
            delay = std::make_unique<DelayEffect> (tables.eqGain.data(), tables.inverseEqGain.data(),
                                                   tables.cosineTerm.data(), tables.bandwidthTerm.data());
            delay->prepare (512, rate);
        }

        // Left output of an impulse (both sides) followed by silence, in blocks of `block`.
        std::vector<float> impulse (int total, int block = 512, std::vector<float>* right = nullptr)
        {
            std::vector<float> out;
            for (int done = 0; done < total; done += block)
            {
                const int n = std::min (block, total - done);
                auto& b = delay->getBuffer();
                std::fill (b.getLeft(), b.getLeft() + n, 0.0f);
                std::fill (b.getRight(), b.getRight() + n, 0.0f);
                if (done == 0)
                    b.getLeft()[0] = b.getRight()[0] = 1.0f;
                delay->process (n);
                out.insert (out.end(), b.getLeft(), b.getLeft() + n);
                if (right != nullptr)
                    right->insert (right->end(), b.getRight(), b.getRight() + n);
            }
            return out;
        }
    };

    size_t peakIndex (const std::vector<float>& x, size_t from, size_t to)
    {
        size_t best = from;
        for (size_t i = from; i < std::min (to, x.size()); ++i)
            if (std::abs (x[i]) > std::abs (x[best]))
                best = i;
        return best;
    }
}

TEST (WindowedSincInterpolator, RowsSumToOneAndCentreOnTapSixteen)
{
    const auto& sinc = WindowedSincInterpolator::getShared();
    for (int p = 0; p < 512; p += 37)
    {
        double sum = 0.0;
        for (int j = 0; j < 32; ++j)
            sum += sinc.getRow (p)[j];
        EXPECT_NEAR (sum, 1.0, 1e-3) << "phase " << p;
    }
    // Phase 0 puts (almost) all weight on the sample 16 behind the read position.
    EXPECT_NEAR (sinc.getRow (0)[31 - 16], 1.0f, 1e-4f);
}

TEST (DelayEffect, FreeAndSyncedLengths)
{
    DelayFixture f;
    auto& d = *f.delay;
    d.setTime (1.0f);
    EXPECT_NEAR (d.getLeftLengthTarget(), 44092.65, 0.01);
    EXPECT_EQ (d.getRightLengthTarget(), d.getLeftLengthTarget());
    d.setStereoOffset (1.0f);
    EXPECT_NEAR (d.getOffsetTarget(), 0.5 * 44092.65, 0.01);
    d.setStereoOffset (0.0f);

    d.setSync (true);
    d.setTempo (120.0);
    d.setLeftNominator (1);
    d.setLeftDenominator (4);
    d.setRightLinked (true);
    for (auto [scale, length] : { std::pair { 2, 22050.0 }, { 0, 14700.0 }, { 1, 33075.0 } })
    {
        d.setLeftScale (scale);
        EXPECT_NEAR (d.getLeftLengthTarget(), length, 1e-3) << scale;
        EXPECT_EQ (d.getRightLengthTarget(), d.getLeftLengthTarget());
    }

    // Unlinked, the right side has its own fraction.
    d.setRightLinked (false);
    d.setRightScale (2);
    d.setRightNominator (1);
    d.setRightDenominator (8);
    EXPECT_NEAR (d.getRightLengthTarget(), 11025.0, 1e-3);

    // Tempo that is zero, negative, infinite or NaN gives the longest length.
    for (double bpm : { 0.0, -120.0, std::numeric_limits<double>::infinity(), std::nan ("") })
    {
        d.setTempo (bpm);
        EXPECT_EQ (d.getLeftLengthTarget(), 191968.0f) << bpm;
        EXPECT_EQ (d.getRightLengthTarget(), 191968.0f) << bpm;
    }
    d.setTempo (1.0);    // a very slow tempo is capped too
    EXPECT_EQ (d.getLeftLengthTarget(), 191968.0f);
}

TEST (DelayEffect, FilterFrequencyRangeAndNyquistLimit)
{
    DelayFixture f;
    f.delay->setFilterFrequency (0.0f);
    EXPECT_NEAR (f.delay->getEffectiveFilterFrequency(), 10.0, 1e-3);
    f.delay->setFilterFrequency (1.0f);
    EXPECT_NEAR (f.delay->getEffectiveFilterFrequency(), 16000.0, 1e-3);

    DelayFixture low (22050.0);
    low.delay->setFilterFrequency (1.0f);
    EXPECT_NEAR (low.delay->getEffectiveFilterFrequency(), 0.45 * 22050.0, 0.01);
}

TEST (DelayEffect, ImpulseReturnsAtLengthPlusSixteen)
{
    DelayFixture f;
    auto& d = *f.delay;
    d.setSync (true);
    d.setLeftDenominator (8);    // 1/8 at 120 bpm: 11025 samples
    d.setRightLinked (true);
    d.setFeedback (0.0f);
    d.reset();

    const auto out = f.impulse (30000, 100);
    const size_t at = peakIndex (out, 0, out.size());
    EXPECT_EQ (at, 11025u + 16u);
    EXPECT_NEAR (out[at], 1.0f, 1e-3f);
    for (size_t i = 0; i < 11000; ++i)
        ASSERT_EQ (out[i], 0.0f) << i;

    // The stereo offset delays the left side by half the left length more.
    d.setStereoOffset (1.0f);
    d.reset();
    std::vector<float> right;
    const auto offsetOut = f.impulse (30000, 512, &right);
    EXPECT_EQ (peakIndex (offsetOut, 0, offsetOut.size()), 11025u + 16u + 5512u);
    EXPECT_EQ (peakIndex (right, 0, right.size()), 11025u + 16u);
}

TEST (DelayEffect, FullFeedbackEchoesDecayByNineTenths)
{
    DelayFixture f;
    auto& d = *f.delay;
    d.setSync (true);
    d.setLeftDenominator (8);    // 11025 samples; each pass adds 17 (sinc centre, one-sample loop)
    d.setFeedback (1.0f);
    d.setOption234 (0);
    d.reset();

    const auto out = f.impulse (6 * 11042);
    double previous = 0.0;
    for (int echo = 0; echo < 5; ++echo)
    {
        const size_t expected = 11041u + (size_t) echo * 11042u;
        const size_t at = peakIndex (out, expected - 100, expected + 100);
        EXPECT_EQ (at, expected) << echo;
        const double peak = std::abs (out[at]);
        if (echo > 0)
        {
            EXPECT_NEAR (peak / previous, 0.9, 0.001) << echo;
        }
        previous = peak;
    }
}

TEST (DelayEffect, SilentOnceEnvelopesFallButPendingEchoesPlay)
{
    DelayFixture f;
    auto& d = *f.delay;
    d.setTime (1.0f);    // the output follower alone would stop the side long before this echo
    d.setFeedback (0.1f);
    d.reset();

    std::vector<float> right;
    const auto out = f.impulse (44100 * 8, 512, &right);
    const size_t first = peakIndex (out, 40000, 50000);
    EXPECT_NEAR ((double) first, 44092.65 + 16.0, 1.0);
    EXPECT_GT (std::abs (out[first]), 0.5f);

    // Once the echoes have died down the output is exact zeros.
    for (size_t i = 44100 * 7; i < out.size(); ++i)
        ASSERT_TRUE (out[i] == 0.0f && right[i] == 0.0f) << i;
}

TEST (DelayEffect, FullFeedbackNoiseAtLowRateStaysFinite)
{
    DelayFixture f (22050.0);
    auto& d = *f.delay;
    d.setFeedback (1.0f);
    d.setFilterFrequency (1.0f);
    d.setFilterAmount (1.0f);
    d.setTime (0.01f);
    d.setReturnEqEnabled (true);
    d.setReturnEqGain206 (1.0f);

    std::mt19937 rng (3);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    auto& b = d.getBuffer();
    plixtest::ScopedAllocationCounter allocations;
    for (int type : { 1, 2, 3 })
    {
        d.setOption234 (type);
        float peak = 0.0f;
        for (int block = 0; block < 60 * 22050 / 512; ++block)    // 60 s per filter type
        {
            for (int i = 0; i < 512; ++i)
                b.getLeft()[i] = b.getRight()[i] = noise (rng);
            if (block == 5)
                b.getRight()[7] = std::numeric_limits<float>::infinity();
            d.process (512);
            for (int i = 0; i < 512; ++i)
            {
                ASSERT_TRUE (std::isfinite (b.getLeft()[i]) && std::isfinite (b.getRight()[i])) << type;
                peak = std::max (peak, std::abs (b.getLeft()[i]));
            }
        }
        EXPECT_LT (peak, 1000.0f) << type;
    }
    d.reset();
    EXPECT_EQ (allocations.count(), 0u);
}

TEST (DelayEffect, ValuesOutsideTheRangeAreIgnored)
{
    DelayFixture f, reference;
    for (float bad : { std::nanf (""), -1.0f, 2.0f })
        for (auto setter : { &DelayEffect::setStereoOffset, &DelayEffect::setFeedback, &DelayEffect::setTime,
                             &DelayEffect::setFilterFrequency, &DelayEffect::setFilterAmount })
            (f.delay.get()->*setter) (bad);
    f.delay->setOption234 (7);    // clamps to the last type
    reference.delay->setOption234 (3);
    for (double badRate : { 0.0, -44100.0, (double) NAN, (double) INFINITY })
        f.delay->prepare (512, badRate);    // keeps the rate it had
    EXPECT_EQ (f.delay->getLeftLengthTarget(), reference.delay->getLeftLengthTarget());
    EXPECT_EQ (f.impulse (8000), reference.impulse (8000));
}

// A stop (reset) or a prepare at another rate reuses the lines: whatever they held, or the
// feedback path still carried, must not be heard again.
TEST (DelayEffect, NothingOfTheEarlierSignalSurvivesResetOrPrepare)
{
    for (int viaPrepare : { 0, 1 })
    {
        DelayFixture f;
        auto& d = *f.delay;
        d.setFeedback (0.8f);
        d.setTime (0.3f);
        auto& b = d.getBuffer();
        std::mt19937 rng (4);
        std::uniform_real_distribution<float> noise (-0.8f, 0.8f);
        for (int block = 0; block < 100; ++block)
        {
            for (int i = 0; i < 512; ++i)
                b.getLeft()[i] = b.getRight()[i] = noise (rng);
            d.process (512);
        }

        if (viaPrepare == 1)
            d.prepare (512, 48000.0);
        else
            d.reset();
        float peak = 0.0f;
        for (int block = 0; block < 200; ++block)
        {
            std::fill (b.getLeft(), b.getLeft() + 512, 0.0f);
            std::fill (b.getRight(), b.getRight() + 512, 0.0f);
            d.process (512);
            for (int i = 0; i < 512; ++i)
                peak = std::max ({ peak, std::abs (b.getLeft()[i]), std::abs (b.getRight()[i]) });
        }
        EXPECT_LT (peak, 1.0e-9f) << (viaPrepare == 1 ? "prepare" : "reset");
    }
}

// Settings that arrive while nothing echoes (a new instance, a loaded sound, the host's first
// tempo) are heard at once: the first echo comes at the new time, not swept up from the old
// one. A change while an echo is under way still glides.
TEST (DelayEffect, TimesSetWhileSilentApplyAtOnceButGlideWhileEchoing)
{
    DelayFixture f;
    auto& d = *f.delay;
    d.setFeedback (0.0f);
    d.setTime (0.25f);    // no reset after the change
    std::vector<float> right;
    auto out = f.impulse (4 * 44100, 256, &right);    // until the delay has fallen silent
    const double quarter = 0.25 * 44092.65 + 16.0;
    EXPECT_NEAR ((double) peakIndex (out, 0, out.size()), quarter, 1.0);
    EXPECT_NEAR ((double) peakIndex (right, 0, right.size()), quarter, 1.0);

    // Synced, at a tempo that arrives while silent: 1/8 at 90 bpm.
    d.setSync (true);
    d.setLeftDenominator (8);
    d.setRightLinked (true);
    d.setTempo (90.0);
    right.clear();
    out = f.impulse (20000, 256, &right);
    EXPECT_EQ (peakIndex (out, 0, out.size()), 14700u + 16u);
    EXPECT_EQ (peakIndex (right, 0, right.size()), 14700u + 16u);

    // Back to 120 bpm (11025 samples) just after an impulse: its echo comes in between.
    auto& b = d.getBuffer();
    std::vector<float> echo;
    for (int done = 0; done < 20000; done += 256)
    {
        std::fill (b.getLeft(), b.getLeft() + 256, 0.0f);
        std::fill (b.getRight(), b.getRight() + 256, 0.0f);
        if (done == 0)
            b.getLeft()[0] = b.getRight()[0] = 1.0f;
        d.process (256);
        if (done == 0)
            d.setTempo (120.0);
        echo.insert (echo.end(), b.getLeft(), b.getLeft() + 256);
    }
    const size_t glided = peakIndex (echo, 0, echo.size());
    EXPECT_GT (glided, 11025u + 16u + 100u);
    EXPECT_LT (glided, 14700u + 16u - 100u);
}
