#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/effects/ReverbCore.h"
#include "tests/common/AllocationCounter.h"
#include "tests/engine/EffectTables.h"

using MORVANTA::ReverbCore;

namespace
{
    struct ReverbFixture
    {
        LookupTables tables;
        ReverbCore reverb;

        explicit ReverbFixture (double rate = 44100.0)
            : tables (tablesAt (rate)),
              reverb (tables.eqGain.data(), tables.inverseEqGain.data(), tables.cosineTerm.data(), tables.bandwidthTerm.data())
        {
            reverb.prepare (512, rate);
        }

        // Runs `total` samples in blocks of `block`; the first sample of the input is `impulse`.
        std::vector<float> run (int total, int block = 512, float impulse = 1.0f, std::vector<float>* right = nullptr)
        {
            std::vector<float> out;
            out.reserve ((size_t) total);
            for (int done = 0; done < total; done += block)
            {
                const int n = std::min (block, total - done);
                auto& b = reverb.getBuffer();
                std::fill (b.getLeft(), b.getLeft() + n, 0.0f);
                std::fill (b.getRight(), b.getRight() + n, 0.0f);
                if (done == 0)
                    b.getLeft()[0] = b.getRight()[0] = impulse;
                reverb.process (n);
                out.insert (out.end(), b.getLeft(), b.getLeft() + n);
                if (right != nullptr)
                    right->insert (right->end(), b.getRight(), b.getRight() + n);
            }
            return out;
        }
    };

    double energyBetween (const std::vector<float>& x, size_t from, size_t to)
    {
        double e = 0.0;
        for (size_t i = from; i < std::min (to, x.size()); ++i)
            e += (double) x[i] * x[i];
        return e;
    }

    // Share of an impulse response's energy that arrives after its first second.
    double lateEnergyShare (const std::vector<float>& x, double rate)
    {
        const size_t second = (size_t) rate;
        return energyBetween (x, second, x.size()) / energyBetween (x, 0, x.size());
    }
}

TEST (ReverbCore, LineLengthsAndDampingAt44100)
{
    ReverbFixture f;
    auto& r = f.reverb;
    r.setSize216 (0.0f);
    EXPECT_NEAR (r.getEarlyStage (0).getLength(), 300.34, 0.01);
    EXPECT_NEAR (r.getEarlyStage (1).getLength(), 300.34 * 0.9448743126826654, 0.01);
    r.setSize216 (1.0f);
    EXPECT_NEAR (r.getEarlyStage (0).getLength(), 5394.0, 1.0);

    r.setSize222 (1.0f);
    EXPECT_NEAR (r.getLateStage (0).getLength(), 9610.96, 0.01);
    EXPECT_NEAR (r.getFeedbackDelay (0).getLength(), 15464.06, 0.01);
    EXPECT_NEAR (r.getFeedbackDelay (1).getLength(), 14502.84, 0.01);
    EXPECT_NEAR (r.getDisplayValue (222), 9610.96 / 44100.0, 1e-5);

    r.setPreDelay (1.0f);
    EXPECT_NEAR (r.getPreDelay (0).getLength(), 13230.0, 0.01);
    EXPECT_NEAR (r.getDisplayValue (219), 0.3, 1e-6);
    r.setPreDelay (0.0f);
    EXPECT_EQ (r.getPreDelay (1).getLength(), 1.0f);

    for (auto [v, hz] : { std::pair { 0.0f, 20.0 }, { 0.5f, 1700.0 }, { 1.0f, 16600.0 } })
    {
        r.setDamping218 (v);
        r.setDamping224 (v);
        EXPECT_NEAR (r.getDisplayValue (218), hz, hz * 0.002) << v;
        EXPECT_NEAR (r.getDisplayValue (224), hz, hz * 0.002) << v;
        EXPECT_NEAR (r.getEarlyDampingCoefficient(), std::exp (-2.0 * M_PI * hz / 44100.0), 2e-3) << v;
    }

    r.setDecay225 (1.0f);
    EXPECT_NEAR (r.getDisplayValue (225), 0.99, 1e-6);
    r.setEarlyLateBalance (0.25f);
    EXPECT_EQ (r.getDisplayValue (221), 0.25f);
}

// Every line's ring holds its longest setting with the deepest modulation, and no more: a
// ring of a whole second per line streams megabytes through the caches at every sample.
TEST (ReverbCore, RingsHoldTheLongestSettingsAndLittleMore)
{
    for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        ReverbFixture f (rate);
        auto& r = f.reverb;
        r.setSize216 (1.0f);
        r.setSize222 (1.0f);
        r.setPreDelay (1.0f);
        r.setValue220 (1.0f);

        std::vector<const ReverbDelayLine*> lines { &r.getPreDelay (0), &r.getPreDelay (1),
                                                    &r.getFeedbackDelay (0), &r.getFeedbackDelay (1) };
        for (int s = 0; s < ReverbCore::earlyStageCount; ++s)
            lines.push_back (&r.getEarlyStage (s));
        for (int s = 0; s < ReverbCore::lateStageCount; ++s)
            lines.push_back (&r.getLateStage (s));

        long totalRing = 0;
        for (size_t i = 0; i < lines.size(); ++i)
        {
            const auto& line = *lines[i];
            EXPECT_LE (line.getLength() * 1.1f + 1.0f, (float) line.getSize() - 1.0f) << rate << " Hz, line " << i;
            totalRing += line.getSize();
        }
        // The settings' longest lines add up to about 5 s at most: a sixth of 32 seconds.
        EXPECT_LT (totalRing, (long) (6.0 * std::max (rate, 44100.0))) << rate;
    }
}

TEST (ReverbCore, ImpulseAfterResetWaitsForFifoAndPreDelay)
{
    ReverbFixture f;
    f.run (20000);    // leave a tail in the lines and the FIFO
    f.reverb.setPreDelay (0.0f);
    f.reverb.reset();

    for (int block : { 1, 7, 32, 512 })
    {
        f.reverb.reset();
        const auto out = f.run (4096, block);
        // The FIFO gives exact zeros; the pre-delay of one sample (read with linear
        // interpolation, so two samples) adds nothing but the 1e-20 denormal guards.
        for (int i = 0; i < 32; ++i)
            ASSERT_EQ (out[(size_t) i], 0.0f) << "sample " << i << ", block " << block;
        for (int i = 32; i < 34; ++i)
            ASSERT_LT (std::abs (out[(size_t) i]), 1e-15f) << "sample " << i << ", block " << block;
        EXPECT_GT (std::abs (out[34]), 1e-4f) << block;
    }
}

TEST (ReverbCore, BalanceChoosesEarlyOrLatePath)
{
    auto render = [] (float balance, float lateSize, float decay)
    {
        ReverbFixture f;
        f.reverb.setEarlyLateBalance (balance);
        f.reverb.setSize222 (lateSize);
        f.reverb.setDecay225 (decay);
        f.reverb.prepare (512, 44100.0);
        return f.run (3 * 44100);
    };

    // Balance 0 is the early signal alone: the late settings do not change it.
    const auto earlyA = render (0.0f, 0.2f, 0.3f);
    const auto earlyB = render (0.0f, 0.9f, 1.0f);
    // (Only the 1e-20 denormal guard of the balance smoother lets the late path through.)
    for (size_t i = 0; i < earlyA.size(); ++i)
        ASSERT_NEAR (earlyA[i], earlyB[i], 1e-12f) << i;

    // Balance 1 is the late signal: long-lived with full decay, unlike the early one.
    const auto late = render (1.0f, 0.9f, 1.0f);
    const double tailLate = energyBetween (late, 88200, 132300), tailEarly = energyBetween (earlyB, 88200, 132300);
    EXPECT_GT (tailLate, 100.0 * tailEarly + 1e-12);

    // Halfway is the mean of the two.
    const auto half = render (0.5f, 0.9f, 1.0f);
    for (size_t i = 0; i < 20000; i += 97)
        EXPECT_NEAR (half[i], 0.5f * (earlyB[i] + late[i]), 1e-5f) << i;
}

TEST (ReverbCore, TailLengthensWithLateSizeAtEveryRate)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        std::vector<double> times;    // late-energy shares
        for (float size : { 0.1f, 0.5f, 0.9f })
        {
            ReverbFixture f (rate);
            f.reverb.setSize222 (size);
            f.reverb.setDecay225 (0.8f);
            f.reverb.setEarlyLateBalance (1.0f);
            f.reverb.prepare (512, rate);
            times.push_back (lateEnergyShare (f.run ((int) (2.0 * rate)), rate));
        }
        EXPECT_LT (times[0], times[1]) << rate;
        EXPECT_LT (times[1], times[2]) << rate;
    }
}

TEST (ReverbCore, SilenceOnceEnvelopesFall)
{
    ReverbFixture f;
    f.reverb.setSize222 (0.3f);
    f.reverb.setDecay225 (0.5f);
    std::vector<float> right;
    const auto out = f.run (6 * 44100, 512, 1.0f, &right);
    // The envelope falls below 2e-5 about 108190 samples after the last input.
    for (size_t i = 150000; i < out.size(); ++i)
        ASSERT_TRUE (out[i] == 0.0f && right[i] == 0.0f) << i;
}

TEST (ReverbCore, PrepareAcrossRatesStaysFiniteAndAllocationFree)
{
    ReverbFixture f (192000.0);
    f.reverb.setSize222 (1.0f);
    f.reverb.setSize216 (1.0f);
    f.reverb.setValue220 (1.0f);
    f.reverb.setPreDelay (1.0f);
    f.reverb.setDecay225 (1.0f);
    f.reverb.setReturnEqEnabled (true);
    f.reverb.setReturnEqGain196 (1.0f);

    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (double rate : { 192000.0, 44100.0, 48000.0, 22050.0 })
    {
        f.tables.prepare (rate);
        f.reverb.prepare (256, rate);
        f.reverb.setSize216 (0.0f);   // glide while running
        auto& b = f.reverb.getBuffer();
        plixtest::ScopedAllocationCounter allocations;
        for (int block = 0; block < 400; ++block)
        {
            for (int i = 0; i < 256; ++i)
                b.getLeft()[i] = b.getRight()[i] = noise (rng);
            if (block == 10)
                b.getLeft()[3] = std::nanf ("");
            f.reverb.process (256);
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE (std::isfinite (b.getLeft()[i]) && std::isfinite (b.getRight()[i])) << rate;
        }
        f.reverb.reset();
        EXPECT_EQ (allocations.count(), 0u) << rate;
    }
}

TEST (ReverbCore, ValuesOutsideTheRangeAreIgnored)
{
    ReverbFixture f, reference;
    for (float bad : { std::nanf (""), -1.0f, 2.0f })
        for (auto setter : { &ReverbCore::setSize216, &ReverbCore::setValue217, &ReverbCore::setDamping218,
                             &ReverbCore::setPreDelay, &ReverbCore::setValue220, &ReverbCore::setEarlyLateBalance,
                             &ReverbCore::setSize222, &ReverbCore::setValue223, &ReverbCore::setDamping224,
                             &ReverbCore::setDecay225 })
            (f.reverb.*setter) (bad);
    for (double badRate : { 0.0, -44100.0, (double) NAN, (double) INFINITY })
        f.reverb.prepare (512, badRate);    // keeps the rate it had
    EXPECT_EQ (f.run (8000), reference.run (8000));
}

// After a stop (reset) or a prepare at another rate (lines kept from 44.1 to 48 kHz) the tail
// of the earlier signal must not come back.
TEST (ReverbCore, NothingOfTheEarlierSignalSurvivesResetOrPrepare)
{
    for (int viaPrepare : { 0, 1 })
    {
        ReverbFixture f;
        auto& b = f.reverb.getBuffer();
        std::mt19937 rng (6);
        std::uniform_real_distribution<float> noise (-0.8f, 0.8f);
        for (int block = 0; block < 100; ++block)
        {
            for (int i = 0; i < 512; ++i)
                b.getLeft()[i] = b.getRight()[i] = noise (rng);
            f.reverb.process (512);
        }

        if (viaPrepare == 1)
            f.reverb.prepare (512, 48000.0);
        else
            f.reverb.reset();
        std::vector<float> right;
        const auto left = f.run (48000, 512, 0.0f, &right);
        float peak = 0.0f;
        for (size_t i = 0; i < left.size(); ++i)
            peak = std::max ({ peak, std::abs (left[i]), std::abs (right[i]) });
        EXPECT_LT (peak, 1.0e-9f) << (viaPrepare == 1 ? "prepare" : "reset");
    }
}
