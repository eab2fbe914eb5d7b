#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/core/ShippedPatch.h"

using MORVANTA::MorvantaCore;

// Every rate a host can set, with any value the parameters can hold: where a block cannot
// work at a rate it stays in range or falls silent, and the sound stays finite and bounded.
namespace
{
    constexpr double oddRates[] = { 1.0, 8.0, 100.0, 4000.0, 11025.0, 22050.0, 768000.0 };
    const char* const insertTypeNames[] = { "Bypass", "Chorus", "Flanger", "String Ensemble", "Phaser",
                                            "Vowel Filter", "Distortion", "Decimator", "Tremolo" };

    // +120 dBFS: above any sound the editor's values make (the decimator's +48 dB preamp with
    // its quantiser off, the strip's and the return EQs' +24 dB shelves and full sends drive a
    // chord to about +112 dBFS), far below where a filter or feedback loop running away goes.
    constexpr float boundedPeak = 1.0e6f;

    /** The shipped patch with the insert type on every layer, random values for the layer
        values k from firstK to lastK (voice counts aside; each layer draws its own) and for
        the global effects (193-248). */
    struct RandomPatch
    {
        int insertType = 0;
        int firstK = 19, lastK = 60;
        juce::int64 seed = 1;

        void applyTo (MorvantaCore& core) const
        {
            plixtest::applyShippedDefaults (core);
            juce::Random random (seed);
            const auto values = plixtest::readShippedDefaults();

            for (int layer = 0; layer < MorvantaCore::numLayers; ++layer)
            {
                int polyphony = 16, unison = 1;
                for (const auto& v : values)
                {
                    if (v.index < firstK || v.index > lastK || v.index == 10 || v.index == 14 || v.index == 18)
                        continue;
                    const float x = random.nextFloat();
                    plixtest::sendLayerValue (core, layer, v.index, x, v.intValueFor (x), polyphony, unison);
                }
                core.setLayerParameter (layer, 18, false, (float) insertType / 8.0f);
            }

            for (const auto& v : values)
                if (v.index >= 193 && v.index <= 248)
                    core.setGlobalParameter (v.index, random.nextFloat());
        }
    };

    /** The largest magnitude over every output of a chord of four notes per layer, rendered in
        blocks of 64; infinity as soon as a sample is not finite. The core is reset first. */
    float chordPeak (MorvantaCore& core, const RandomPatch& patch, int length)
    {
        patch.applyTo (core);
        core.resetAll();
        for (int layer = 0; layer < MorvantaCore::numLayers; ++layer)
            plixtest::holdChord (core, layer, 4);

        plixtest::CoreOutputs out (64);
        float peak = 0.0f;
        for (int done = 0; done < length && std::isfinite (peak); done += 64)
        {
            out.clear();
            core.renderSingleThreaded (out.pointers, 64);
            for (const auto& channel : out.channels)
                for (float x : channel)
                    peak = std::isfinite (x) ? std::max (peak, std::abs (x)) : INFINITY;
        }
        return peak;
    }
}

TEST (EngineRates, EveryInsertAndTheGlobalEffectsStayFiniteAndBoundedAtOddRates)
{
    MorvantaCore core;
    for (const double rate : oddRates)
    {
        core.prepare (64, rate);
        for (int insert = 0; insert <= 8; ++insert)
        {
            const RandomPatch patch { insert, 19, 60, 1100 + insert };
            EXPECT_LT (chordPeak (core, patch, 4096), boundedPeak) << insertTypeNames[insert] << " at " << rate << " Hz";
        }
    }
}

// Every value of every layer, the voice's included (voice counts aside).
TEST (EngineRates, TheVoiceStaysFiniteAndBoundedAtOddRatesWithAnyLayerValues)
{
    MorvantaCore core;
    for (const double rate : oddRates)
    {
        core.prepare (64, rate);
        for (juce::int64 seed : { 21, 22, 23, 24 })
        {
            const RandomPatch patch { (int) (seed % 9), 11, 192, seed };
            EXPECT_LT (chordPeak (core, patch, 4096), boundedPeak) << rate << " Hz, seed " << seed;
        }
    }
}
