#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "tests/engine/core/ShippedPatch.h"

using MORVANTA::MorvantaCore;

// Silent layers and effects whose tails have died stop running. Each case renders the same
// script on two single-threaded cores, one with skipping off as the reference.
namespace
{
    constexpr int numEffects = 3;

    std::unique_ptr<MorvantaCore> makeCore (double rate, int blockSize, bool skipping)
    {
        auto core = std::make_unique<MorvantaCore> (1);
        core->prepare (blockSize, rate);
        plixtest::applyShippedDefaults (*core);
        for (int fxOn : { 215, 227, 242 })
            core->setGlobalParameter (fxOn, 1.0f);
        for (int l = 0; l < MorvantaCore::numLayers; ++l)
        {
            for (int send : { 190, 191, 192 })                  // into every effect
                core->setLayerParameter (l, send, false, 0.3f);
            for (int v = 0; v < SynthLayer::numVoices; ++v)
            {
                core->getLayer (l).getVoice (v).setRandomSeed ((uint64_t) (77 + 32 * l + v));
                core->getLayer (l).getVoice (v).setTuningScatter (0.0f);
            }
        }
        core->setGlobalParameter (231, 0.0f);
        core->setSilenceSkipping (skipping);
        core->resetAll();
        return core;
    }

    struct Pair
    {
        Pair (double rate, int block) : blockSize (block), skipping (makeCore (rate, block, true)),
                                        reference (makeCore (rate, block, false)), a (block), b (block) {}

        template <typename Fn> void both (Fn&& fn) { fn (*skipping); fn (*reference); }

        /** One block on each (of the pair's size, or shorter); the largest difference between
            them over all 22 channels. */
        float render (int count = 0)
        {
            a.clear();
            b.clear();
            count = count > 0 ? std::min (count, blockSize) : blockSize;
            skipping->renderSingleThreaded (a.pointers, count);
            reference->renderSingleThreaded (b.pointers, count);
            float worst = 0.0f;
            for (size_t c = 0; c < a.channels.size(); ++c)
                for (int i = 0; i < blockSize; ++i)
                    worst = std::max (worst, std::abs (a.channels[c][(size_t) i] - b.channels[c][(size_t) i]));
            return worst;
        }

        bool identicalBlock() const
        {
            for (size_t c = 0; c < a.channels.size(); ++c)
                if (std::memcmp (a.channels[c].data(), b.channels[c].data(), sizeof (float) * (size_t) blockSize) != 0)
                    return false;
            return true;
        }

        bool sameMeters() const
        {
            float la[16], lb[16];
            uint8_t ca[16], cb[16], fa[6], fb[6];
            skipping->getLayerMeterLevels (la);
            reference->getLayerMeterLevels (lb);
            skipping->getLayerClipFlags (ca);
            reference->getLayerClipFlags (cb);
            skipping->getFxClipFlags (fa);
            reference->getFxClipFlags (fb);
            return std::memcmp (la, lb, sizeof (la)) == 0 && std::memcmp (ca, cb, sizeof (ca)) == 0
                && std::memcmp (fa, fb, sizeof (fa)) == 0;
        }

        int blockSize;
        std::unique_ptr<MorvantaCore> skipping, reference;
        plixtest::CoreOutputs a, b;
    };

    /** Note-offs for plixtest::holdChord's notes. */
    void releaseChord (MorvantaCore& core, int layer, int n)
    {
        for (int i = 0; i < n; ++i)
            core.noteOff (layer, 36 + (i * 7 + layer) % 60);
    }

    bool allIdle (const MorvantaCore& core)
    {
        for (int j = 0; j < numEffects; ++j)
            if (! core.isEffectIdle (j))
                return false;
        for (int l = 0; l < MorvantaCore::numLayers; ++l)
            if (! core.getLayer (l).isResting())
                return false;
        return true;
    }

    struct Setting { double rate; int blockSize; };
    const Setting settings[] = { { 44100.0, 256 }, { 96000.0, 37 }, { 22050.0, 512 } };
}

TEST (SilenceSkipping, OutputAndMetersAreBitIdenticalWhileAnythingSounds)
{
    for (const auto& setting : settings)
    {
        Pair pair (setting.rate, setting.blockSize);
        const int second = (int) setting.rate / setting.blockSize;

        // Layer 0 holds a chord throughout, so every effect stays fed. Layer 5 starts silent and
        // settles, then plays; layer 2 plays, is released and settles again.
        pair.both ([] (MorvantaCore& c) { plixtest::holdChord (c, 0, 3); plixtest::holdChord (c, 2, 4); });
        bool layer5Rested = false, layer2Rested = false;
        for (int block = 0; block < 5 * second; ++block)
        {
            if (block == second / 2)
                pair.both ([] (MorvantaCore& c) { releaseChord (c, 2, 4); });
            if (block == 2 * second)
            {
                layer5Rested = pair.skipping->getLayer (5).isResting();
                pair.both ([] (MorvantaCore& c) { plixtest::holdChord (c, 5, 2, 1.0f); c.setLayerParameter (5, 176, false, 1.0f); });
            }
            if (block == 3 * second)
                pair.both ([] (MorvantaCore& c) { c.setLayerParameter (0, 190, false, 0.9f); });
            pair.render();
            ASSERT_TRUE (pair.identicalBlock()) << setting.rate << " Hz, block " << block;
            ASSERT_TRUE (pair.sameMeters()) << setting.rate << " Hz, block " << block;
            layer2Rested = layer2Rested || pair.skipping->getLayer (2).isResting();
        }

        // The skipping really happened, and the effects kept running while fed.
        EXPECT_TRUE (layer5Rested) << setting.rate;
        EXPECT_TRUE (layer2Rested) << setting.rate;
        for (int j = 0; j < numEffects; ++j)
            EXPECT_FALSE (pair.skipping->isEffectIdle (j)) << setting.rate << " effect " << j;
    }
}

TEST (SilenceSkipping, EffectTailsStopOnlyBelowMinus120DecibelsAndEverythingComesToRest)
{
    constexpr float minus120dB = 1.0e-6f;
    for (const auto& setting : settings)
    {
        Pair pair (setting.rate, setting.blockSize);
        const int second = (int) setting.rate / setting.blockSize;
        pair.both ([] (MorvantaCore& c)
        {
            c.setGlobalParameter (229, 0.6f);    // delay feedback: echoes that take a while to die
            plixtest::holdChord (c, 0, 3, 1.0f);
            plixtest::holdChord (c, 3, 2, 1.0f);
        });

        float worst = 0.0f;
        int restedAt = -1;
        for (int block = 0; block < 60 * second && restedAt < 0; ++block)
        {
            if (block == second)
                pair.both ([] (MorvantaCore& c) { releaseChord (c, 0, 3); releaseChord (c, 3, 2); });
            worst = std::max (worst, pair.render());
            ASSERT_TRUE (pair.sameMeters()) << setting.rate << " Hz, block " << block;
            if (allIdle (*pair.skipping))
                restedAt = block;
        }
        ASSERT_GE (restedAt, 0) << setting.rate << ": still running after a minute";
        EXPECT_LT (worst, minus120dB) << setting.rate;

        // Long after: the reference's leftovers are still below -120 dBFS, the skipping core
        // adds nothing at all.
        for (int block = 0; block < 2 * second; ++block)
        {
            EXPECT_LT (pair.render(), minus120dB);
            for (const auto& channel : pair.a.channels)
                for (float s : channel)
                    ASSERT_EQ (s, 0.0f);
        }
    }
}

TEST (SilenceSkipping, AnIdleEffectStartsAgainAsSoonAsALayerSendsIntoIt)
{
    Pair pair (48000.0, 128);
    for (int block = 0; block < 3000 && ! allIdle (*pair.skipping); ++block)
        pair.render();
    ASSERT_TRUE (allIdle (*pair.skipping));

    // A stopped effect starts again from the first block fed. (Not sample for sample with the
    // reference: a reset leaves the reverb's line modulation running on where it was.)
    pair.both ([] (MorvantaCore& c) { c.noteOn (4, 60, 1.0f); });
    float returnPeak[numEffects] {};
    for (int block = 0; block < 400; ++block)
    {
        pair.render();
        for (int j = 0; j < numEffects; ++j)
            for (float s : pair.a.channels[(size_t) (16 + 2 * j)])
                returnPeak[j] = std::max (returnPeak[j], std::abs (s));
    }
    for (int j = 0; j < numEffects; ++j)
    {
        EXPECT_FALSE (pair.skipping->isEffectIdle (j)) << j;
        EXPECT_GT (returnPeak[j], 1.0e-3f) << j;
    }
}

TEST (SilenceSkipping, SilentVoicesThatSkipBlocksCatchUpToTheStateRenderingLeaves)
{
    for (const auto& setting : settings)
    {
        Pair pair (setting.rate, setting.blockSize);
        const int second = (int) setting.rate / setting.blockSize;

        // Layer 1 stays silent with busy LFOs: a fast random LFO 1 that restarts envelope 1 at
        // every wrap, a slower LFO 2, and a cutoff that glides. Layer 0 keeps the effects fed.
        pair.both ([] (MorvantaCore& c)
        {
            plixtest::holdChord (c, 0, 3);
            c.setLayerParameter (1, 113, false, 0.8f);          // LFO 1 random
            c.setLayerParameter (1, 118, false, 1.0f);          // fastest
            c.setLayerParameter (1, 102, false, 1.0f / 3.0f);   // envelope 1 triggered by LFO 1
            c.setLayerParameter (1, 125, false, 0.6f);
        });
        for (int block = 0; block < 3 * second; ++block)
        {
            if (block == second)
                pair.both ([] (MorvantaCore& c) { c.setLayerParameter (1, 86, false, 0.3f); });
            // A stretch of shorter blocks in the middle, as a host may send.
            pair.render (block >= second + 10 && block < second + 30 ? setting.blockSize / 2 + 1 : 0);
            ASSERT_TRUE (pair.identicalBlock()) << setting.rate << " Hz, block " << block;
        }

        const SynthLayer& skipped = pair.skipping->getLayer (1);
        EXPECT_EQ (skipped.getSkippingVoiceCount(), skipped.getVoiceCount()) << setting.rate;
        for (int v = 0; v < SynthLayer::numVoices; ++v)
        {
            const SynthVoice& x = skipped.getVoice (v);
            const SynthVoice& y = pair.reference->getLayer (1).getVoice (v);
            for (int lfo = 0; lfo < 2; ++lfo)
            {
                EXPECT_EQ (x.getLfoPhase (lfo), y.getLfoPhase (lfo)) << setting.rate << " voice " << v;
                EXPECT_EQ (x.getLfoRandomValue (lfo), y.getLfoRandomValue (lfo)) << setting.rate << " voice " << v;
                EXPECT_EQ (x.getEnvelopeStage (lfo), y.getEnvelopeStage (lfo)) << setting.rate << " voice " << v;
            }
            for (int k = 0; k < SynthVoice::knobCount; ++k)
                EXPECT_EQ (x.getKnobValue ((SynthVoice::Knob) k), y.getKnobValue ((SynthVoice::Knob) k))
                    << setting.rate << " voice " << v << " knob " << k;
        }

        // Played after the silence, the layer sounds sample for sample as the reference.
        pair.both ([] (MorvantaCore& c) { plixtest::holdChord (c, 1, 6, 1.0f); });
        float peak = 0.0f;
        for (int block = 0; block < second; ++block)
        {
            pair.render();
            ASSERT_TRUE (pair.identicalBlock()) << setting.rate << " Hz, block " << block << " after the chord";
            for (float s : pair.a.channels[2])
                peak = std::max (peak, std::abs (s));
        }
        EXPECT_GT (peak, 0.01f) << setting.rate;
    }
}
