/*
 * Runs a five-slot vowel formant filter through its setters and process, and checks the smoothed
 * formant values it reports before judging any sound. Position picks a slot or a blend of two
 * neighbours, and the smoothed values then glide to that target while samples are processed. Most
 * checks therefore set a value, run silence and read the getters. The later tests measure real
 * audio for gain, allocations and boundedness, down to sample rates of a few Hz.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <juce_core/juce_core.h>

#include "engine/effects/VowelFilterEffect.h"
#include "tests/common/AllocationCounter.h"
#include "tests/engine/effects/EffectTestSignals.h"

namespace
{
    // Silence is enough here, because the glide advances with processed samples and not with the
    // signal. The default 20000 samples let it finish, while a short count such as 200 catches it
    // midway.
    void settle (VowelFilterEffect& vf, int samples = 20000)
    {
        std::vector<float> l ((size_t) samples, 0.0f), r ((size_t) samples, 0.0f);
        effecttest::run (vf, l, r);
    }

    // Taking the array by reference to its exact size lets callers pass a braced list, and a list
    // of more than four values fails to compile.
    void expectFormants (const VowelFilterEffect& vf, const float (&hz)[4], float tolerance)
    {
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR (vf.getSmoothedFrequency (j), hz[j], tolerance) << "formant " << j;
    }
}

TEST (VowelFilterEffect, SettlesOnTheSlotVowelAndWrapsAtPositionOne)
{
    VowelFilterEffect vf;
    vf.setVocalType (1);   // Soprano
    vf.setLfoDepth (0.0f);
    // Position is scaled by five slots: 0.8 gives p = 4, exactly on a slot, so no neighbour is
    // blended in.
    vf.setPosition (false, 0.8f);
    settle (vf);
    expectFormants (vf, { 325, 700, 2700, 3800 }, 0.5f);   // slot 4: u

    vf.setPosition (false, 0.0f);
    settle (vf);
    expectFormants (vf, { 800, 1150, 2900, 3900 }, 0.5f);  // slot 0: a
    // 0.501 is -6 dB as a linear gain, which shows that amplitudes come from the vowel along with
    // the frequencies.
    EXPECT_NEAR (vf.getSmoothedAmplitude (1), 0.501f, 1e-4f);

    // The blend is linear in Hz: 270 for i and 450 for o give 360 for the first formant.
    vf.setPosition (false, 0.5f);   // p = 2.5: halfway between i and o
    settle (vf);
    expectFormants (vf, { 360, 1470, 2890, 3850 }, 0.5f);

    vf.setPosition (false, 1.0f);   // p = 5 wraps to slot 0
    settle (vf);
    expectFormants (vf, { 800, 1150, 2900, 3900 }, 0.5f);
}

TEST (VowelFilterEffect, ResonanceScalesQ)
{
    VowelFilterEffect vf;
    const float q1 = 9.0f * 0.69f + 1.0f;   // Soprano a, first formant
    vf.setResonance (0.0f);
    // With true as first argument the new values must be in place at once, since Q is read below
    // without processing a sample.
    vf.setPosition (true, 0.0f);
    // The base Q is 9 x 0.69 + 1 = 7.21, so the knob's ends expect about 3.6 and 32.4.
    EXPECT_NEAR (vf.getSmoothedQ (0), q1 * 0.5f, 1e-4f);
    vf.setResonance (1.0f);
    vf.setPosition (true, 0.0f);
    EXPECT_NEAR (vf.getSmoothedQ (0), q1 * 4.5f, 1e-4f);
}

TEST (VowelFilterEffect, VowelChangesGlideAndBadValuesAreIgnored)
{
    VowelFilterEffect vf;
    vf.setVocalType (5);   // Bass
    vf.setVowel (0, 2);    // slot 0: i, 250 Hz
    settle (vf, 200);
    // 200 samples are about 4.5 ms at 44.1 kHz, too short for the glide to finish, so a jump
    // straight to 250 Hz would fail the lower bound.
    const float midway = vf.getSmoothedFrequency (0);
    EXPECT_GT (midway, 300.0f);   // still gliding from Soprano a at 800 Hz
    EXPECT_LT (midway, 800.0f);
    settle (vf);
    EXPECT_NEAR (vf.getSmoothedFrequency (0), 250.0f, 0.5f);

    // Valid types run from 0 to 5, valid slots and vowels from 0 to 4, so these calls sit just
    // outside the ends. NaN needs its own care: it compares false with everything, and a check
    // such as v < 0 || v > 1 lets it through.
    vf.setVocalType (6);
    vf.setVocalType (-1);
    vf.setVowel (0, 5);
    vf.setVowel (5, 0);
    vf.setPosition (true, NAN);
    vf.setPosition (true, 2.0f);
    vf.setLfoRate (INFINITY);
    vf.setLfoDepth (NAN);
    vf.setResonance (-3.0f);
    EXPECT_EQ (vf.getVocalType(), 5);
    settle (vf);
    EXPECT_NEAR (vf.getSmoothedFrequency (0), 250.0f, 0.5f);
}

TEST (VowelFilterEffect, LfoMorphPassesEverySlot)
{
    VowelFilterEffect vf;
    vf.setPosition (true, 0.5f);
    vf.setLfoDepth (1.0f);
    vf.setLfoRate (0.5f);   // 0.5 Hz: one cycle in 88200 samples
    float lowest = 1e9f, highest = 0.0f;
    // One sample per call, because the getter shows just the value at the end of a block and a
    // longer block could hide the extremes.
    for (int i = 0; i < 88200; ++i)
    {
        float l = 0.0f, r = 0.0f;
        vf.process (&l, &r, 1);
        lowest = std::min (lowest, vf.getSmoothedFrequency (0));
        highest = std::max (highest, vf.getSmoothedFrequency (0));
    }
    // The first formant passes i (270 Hz) and a (800 Hz) of Soprano once per cycle.
    EXPECT_LT (lowest, 290.0f);
    // The smoothing trails the moving target, so both bounds leave 20 Hz of slack.
    EXPECT_GT (highest, 780.0f);
}

TEST (VowelFilterEffect, BoostsTheFormantsAndStaysFiniteAtEveryRate)
{
    for (double rate : { 22050.0, 44100.0, 192000.0 })
    {
        VowelFilterEffect vf;
        vf.prepare (rate);
        vf.setResonance (1.0f);
        const int count = (int) rate;
        // 800 Hz is the first formant of Soprano a, and 2000 Hz falls in the gap between its
        // second at 1150 and its third at 2900. Each goes to its own side, so one pass measures
        // both.
        auto atFormant = effecttest::sine (800.0, rate, count, 0.1);
        auto between = effecttest::sine (2000.0, rate, count, 0.1);
        auto l = atFormant, r = between;
        {
            // The scope closes before the noise buffers below are created, or their allocations
            // would be counted too.
            plixtest::ScopedAllocationCounter allocations;
            effecttest::run (vf, l, r, 1 + (int) (rate / 1000));
            EXPECT_EQ (allocations.count(), 0u);
        }
        // Measuring from the middle skips the first half second, in which the sharp resonance is
        // still building up.
        const double gainAtFormant = effecttest::amplitudeAt (l, 800.0, rate, count / 2) / 0.1;
        const double gainBetween = effecttest::amplitudeAt (r, 2000.0, rate, count / 2) / 0.1;
        EXPECT_GT (effecttest::toDb (gainAtFormant / gainBetween), 20.0) << rate;

        // Full-scale noise at the sharpest setting stays finite.
        effecttest::Noise noise;
        std::vector<float> nl ((size_t) count), nr ((size_t) count);
        for (int i = 0; i < count; ++i)
            nl[(size_t) i] = nr[(size_t) i] = noise.next();
        vf.setLfoDepth (1.0f);
        vf.setLfoRate (1.0f);
        effecttest::run (vf, nl, nr);
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE (std::isfinite (nl[(size_t) i]) && std::abs (nl[(size_t) i]) < 1000.0f);
    }
}

// A host may run the engine at a few Hz: the LFO then steps more than a cycle per sample and
// the formants lie above Nyquist. The morph stays among the five vowels and the sound bounded.
TEST (VowelFilterEffect, StaysAmongTheVowelsAndBoundedAtLowRates)
{
    // A fixed seed makes a failing round repeatable.
    juce::Random random (1152);
    for (double rate : { 1.0, 3.0, 8.0, 100.0, 4000.0, 11025.0 })
        for (int round = 0; round < 8; ++round)
        {
            VowelFilterEffect vf;
            vf.prepare (rate);
            vf.setVocalType (random.nextInt (6));
            vf.setPosition (random.nextBool(), random.nextFloat());
            vf.setResonance (random.nextFloat());
            vf.setLfoDepth (random.nextFloat());
            vf.setLfoRate (0.5f + 0.5f * random.nextFloat());

            effecttest::Noise noise;
            float peak = 0.0f, lowest = 1.0e9f, highest = 0.0f;
            for (int i = 0; i < 4096; ++i)
            {
                float l = noise.next(), r = noise.next();
                vf.process (&l, &r, 1);
                // std::max can drop a NaN because comparisons with it are false. Turning any
                // non-finite output into infinity makes it stick in peak until the final check.
                peak = std::isfinite (l) && std::isfinite (r) ? std::max ({ peak, std::abs (l), std::abs (r) }) : INFINITY;
                // Formant 0 is the lowest and formant 3 the highest, so these two bound the whole
                // set.
                lowest = std::min (lowest, vf.getSmoothedFrequency (0));
                highest = std::max (highest, vf.getSmoothedFrequency (3));
            }
            // Every vocal type's formants lie between 250 and 3900 Hz.
            EXPECT_GE (lowest, 249.0f) << rate << " Hz, round " << round;
            EXPECT_LE (highest, 3901.0f) << rate << " Hz, round " << round;
            EXPECT_LT (peak, 1000.0f) << rate << " Hz, round " << round;
        }
}
