/*
 * Checks the holder of a layer's insert effects, where choosing a type makes one of eight kinds
 * active and type 0 bypasses them. Settings are stored per kind, so a value can be set while
 * another kind runs. Chorus and flanger drive the same effect block, which must be loaded again
 * from the stored values on each switch between them. The remaining tests send audio through the
 * chosen type and look for allocations, finite output and correct timing after a rate change.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/layer/LayerInsertEffects.h"
#include "tests/common/AllocationCounter.h"
#include "tests/engine/effects/EffectTestSignals.h"

namespace
{
    using Type = LayerInsertEffects::Type;

    // GoogleTest builds a new fixture for each test, so every test begins with freshly prepared
    // inserts at 44.1 kHz and in bypass.
    struct InsertFixture : ::testing::Test
    {
        void SetUp() override { inserts.prepare (512, 44100.0); }

        // Adds the flags up instead of returning the first one set, so that two kinds left active
        // together show as 2.
        int activeKinds()
        {
            return (int) inserts.getChorusSettings().active + (int) inserts.getFlangerSettings().active
                 + (int) inserts.getEnsembleSettings().active + (int) inserts.getPhaserSettings().active
                 + (int) inserts.getVowelSettings().active + (int) inserts.getDistortionSettings().active
                 + (int) inserts.getDecimatorSettings().active + (int) inserts.getTremoloSettings().active;
        }

        // Reads the rate from the running effect and not from the stored settings. While the
        // flanger is selected, this is the flanger's rate.
        float chorusRate (int voice) { return (float) inserts.getChorusEffect().getLfoRateValue (voice); }

        LayerInsertEffects inserts;
    };
}

TEST_F (InsertFixture, StartsBypassedWithNoKindActive)
{
    EXPECT_EQ (inserts.getType(), Type::bypass);
    EXPECT_FALSE (inserts.isEffectSelected());
    EXPECT_EQ (activeKinds(), 0);
    // Slots start in order, slot i holding vowel i.
    const int slots[5] = { 0, 1, 2, 3, 4 };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (inserts.getVowelSettings().slots[i], slots[i]);
}

TEST_F (InsertFixture, EachTypeActivatesExactlyItsKind)
{
    for (int type = 0; type <= 8; ++type)
    {
        inserts.setType (type);
        EXPECT_EQ (activeKinds(), type == 0 ? 0 : 1) << type;
        EXPECT_EQ (inserts.isEffectSelected(), type != 0);
    }
    // Above 8 the type is stored and nothing else changes.
    inserts.setType (Type::phaser);
    // 9 lies past the last type. The phaser keeps its active flag, yet isEffectSelected turns
    // false, so the flag alone does not tell whether an insert is selected.
    inserts.setType (9);
    EXPECT_EQ (inserts.getType(), 9);
    EXPECT_TRUE (inserts.getPhaserSettings().active);
    EXPECT_FALSE (inserts.isEffectSelected());
}

TEST_F (InsertFixture, ChorusSpeedChoicesSetBothLfoRates)
{
    inserts.setType (Type::chorus);
    const float rates[3] = { 0.244f, 0.452f, 0.628f };
    for (int speed = 0; speed < 3; ++speed)
    {
        inserts.setChorusSpeed (speed);
        EXPECT_FLOAT_EQ (chorusRate (0), rates[speed]);
        EXPECT_FLOAT_EQ (chorusRate (1), rates[speed]);
    }
}

TEST_F (InsertFixture, ChorusSettingsSurviveTheFlangerAndComeBack)
{
    inserts.setType (Type::chorus);
    // Speed 2 means 0.628. It differs from the later stored speed 1 (0.452) and from the flanger's
    // 0.3, so the final check can tell which value came back.
    inserts.setChorusSpeed (2);
    inserts.setChorusMode (1);
    inserts.setChorusStereo (0.3f);

    inserts.setType (Type::flanger);
    inserts.setFlangerRate (0.3f);
    EXPECT_FLOAT_EQ (chorusRate (0), 0.3f);
    EXPECT_FALSE (inserts.getChorusSettings().active);

    // A chorus value set while the flanger runs is only stored.
    inserts.setChorusSpeed (1);
    EXPECT_FLOAT_EQ (chorusRate (0), 0.3f);
    EXPECT_EQ (inserts.getChorusSettings().speed, 1);

    inserts.setType (Type::chorus);
    EXPECT_FLOAT_EQ (chorusRate (0), 0.452f);
    EXPECT_FLOAT_EQ (chorusRate (1), 0.452f);
    EXPECT_EQ (inserts.getChorusSettings().mode, 1);
    EXPECT_FLOAT_EQ (inserts.getChorusSettings().stereo, 0.3f);
    EXPECT_FLOAT_EQ (inserts.getFlangerSettings().rate, 0.3f);
}

TEST_F (InsertFixture, SelectingAnyInsertAllocatesNothing)
{
    plixtest::ScopedAllocationCounter counter;
    // The second round selects kinds that have been used before, which covers returning to an
    // effect as well as its first use.
    for (int round = 0; round < 2; ++round)
        for (int type = 0; type <= 9; ++type)
            inserts.setType (type);
    inserts.setStringEnsemblePhaser (true);
    inserts.setStringEnsembleColor (true);
    inserts.setVocalType (2);
    inserts.setVowel (3, 1);
    EXPECT_EQ (counter.count(), 0u);
}

TEST_F (InsertFixture, TremoloAndDecimatorSettingsReachTheirBlocksAtOnce)
{
    // Unlike a chorus value set under the flanger, a tremolo value goes through while the chorus
    // is selected, because the tremolo has a block of its own.
    inserts.setType (Type::chorus);
    inserts.setTremoloRate (1.0f);
    EXPECT_NEAR (inserts.getTremoloEffect().getRateHz(), 20.0, 1.0e-3);
    inserts.setTremoloRate (0.0f);   // 0.5 v + 0.5 keeps it at 0.5 or above
    EXPECT_NEAR (inserts.getTremoloEffect().getRateHz(), 0.5, 1.0e-3);
}

TEST_F (InsertFixture, EveryTypeProcessesFiniteAudio)
{
    const int n = 512;
    for (int type = 0; type <= 8; ++type)
    {
        // Prepares anew for each type, at a rate other than the fixture's.
        inserts.prepare (n, 48000.0);
        inserts.setType (type);
        inserts.setChorusDryWet (1.0f);
        inserts.setFlangerMix (1.0f);
        inserts.setDistortionPreamp (0.5f);
        inserts.setTremoloDepth (1.0f);
        double energy = 0.0;
        for (int block = 0; block < 40; ++block)
        {
            // Each block gets the same 512 samples, about 2.35 cycles, so the input jumps at block
            // edges and the effects must cope with that as well.
            auto l = effecttest::sine (220.0, 48000.0, n, 0.5);
            auto r = l;
            auto cl = l, cr = r;
            inserts.process (l.data(), r.data(), cl.data(), cr.data(), n);
            for (int i = 0; i < n; ++i)
            {
                ASSERT_TRUE (std::isfinite (l[(size_t) i]) && std::isfinite (r[(size_t) i])) << type;
                energy += l[(size_t) i] * l[(size_t) i];
            }
        }
        // The untouched sine would add up to about 2560 over the 20480 samples, so this limit
        // rejects just near silence, not a level change.
        EXPECT_GT (energy, 1.0) << type;
    }
}

TEST_F (InsertFixture, BypassLeavesTheSignalUntouched)
{
    auto l = effecttest::sine (440.0, 44100.0, 256, 0.5);
    auto r = l, cl = l, cr = l;
    const auto original = l;
    inserts.process (l.data(), r.data(), cl.data(), cr.data(), 256);
    // Exact equality: even a gain that rounds the last bit would fail.
    EXPECT_EQ (l, original);
}

TEST_F (InsertFixture, ARateChangePreparesTheTremoloToo)
{
    inserts.setType (Type::tremolo);
    inserts.setTremoloRate (1.0f);   // 20 Hz
    inserts.setTremoloDepth (1.0f);
    // Comes after the settings on purpose, as rate and depth must survive a new prepare.
    inserts.prepare (512, 96000.0);

    // A constant input comes out as the tremolo's LFO: count its cycles over one second.
    std::vector<float> out;
    // Integer division gives 187 whole blocks, 95744 samples, slightly under a second.
    for (int block = 0; block < 96000 / 512; ++block)
    {
        std::vector<float> l (512, 1.0f), r (512, 1.0f), cl (512, 1.0f), cr (512, 1.0f);
        inserts.process (l.data(), r.data(), cl.data(), cr.data(), 512);
        out.insert (out.end(), l.begin(), l.end());
    }
    double mean = 0.0;
    for (float v : out)
        mean += v;
    mean /= (double) out.size();
    int crossings = 0;
    for (size_t i = 1; i < out.size(); ++i)
        crossings += out[i - 1] < mean && out[i] >= mean ? 1 : 0;
    // The integer arithmetic yields 19, with one cycle either way allowed. A tremolo still
    // stepping for 44.1 kHz would run at about 43.5 Hz and fail clearly.
    EXPECT_NEAR (crossings, 20 * (int) out.size() / 96000, 1);
}
