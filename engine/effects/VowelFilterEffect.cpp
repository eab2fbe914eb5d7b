/*
 * Gives a stereo signal vowel-like resonances by summing parallel band-pass chains, one per
 * formant, with some low-passed input. Each slot holds one set of formants; position plus a
 * triangle LFO picks a point between two neighbouring slots, computeTargets interpolates there,
 * and process smooths the result and rebuilds the coefficients for each sample. Both sides share
 * those coefficients but keep their own filter states. prepare sets up the trig tables that
 * process reads, and it also interpolates the slots, so they must be filled first.
 */
#include "engine/effects/VowelFilterEffect.h"

#include <cmath>

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/dsp/EffectLfoRate.h"
#include "engine/dsp/Smoother.h"
#include "engine/dsp/EffectLfoShape.h"
#include "engine/dsp/NormalisedValue.h"
#include "engine/dsp/SharedRateTables.h"
#include "engine/dsp/TableIndex.h"
#include "engine/effects/VowelFormantTable.h"

namespace
{
    constexpr double twoPi = 6.283185307179586;
}

VowelFilterEffect::VowelFilterEffect()
{
    vocalType = 0;
    for (int slot = 0; slot < numSlots; ++slot)
        for (int j = 0; j < numFormants; ++j)
        {
            const auto& row = vowelFormantTable[1][slot];
            slots[slot][j] = { row.frequency[j], 9.0f * row.q[j] + 1.0f, row.amplitude[j] };
        }

    // Has to follow the slot fill, because prepare ends by interpolating the slots.
    prepare (44100.0);
    // Start the smoothed formants at the first vowel: from zero their Q would give 0/0.
    setPosition (true, 0.0f);
}

void VowelFilterEffect::prepare (double sampleRate)
{
    context.setSampleRate (sampleRate);
    dryLeft.setup (BiquadFilter::lowPass, 150.0f, sampleRate, 0.5f);
    dryRight.setup (BiquadFilter::lowPass, 150.0f, sampleRate, 0.5f);

    // A type local to this function gives the effect its own instantiation of the shared tables.
    struct Tag {};
    const TrigTables& tables = SharedRateTables<Tag, TrigTables>::get (context.sampleRate, buildTrigTables);
    sineTable = tables.sine.data();
    cosineTable = tables.cosine.data();
    updateIncrement();
    // The formants start where the position puts them, not swept up from zero frequencies.
    settle();
}

void VowelFilterEffect::settle() noexcept
{
    computeTargets (position * 5.0f, smoothedFrequency, smoothedQ, smoothedAmplitude);
}

VowelFilterEffect::TrigTables VowelFilterEffect::buildTrigTables (double sampleRate)
{
    TrigTables t { std::vector<float> ((size_t) trigTableSize), std::vector<float> ((size_t) trigTableSize) };
    SampleRateContext context;
    context.setSampleRate (sampleRate);
    for (int i = 0; i < trigTableSize; ++i)
    {
        // Formants above Nyquist (3.9 kHz at a rate of 4 kHz) stay just below it: past it the
        // sine turns negative and the band-pass sections unstable.
        const double w = twoPi * context.belowNyquist (i * 0.15258789) / sampleRate;
        t.sine[(size_t) i] = (float) std::sin (w);
        t.cosine[(size_t) i] = (float) std::cos (w);
    }
    return t;
}

void VowelFilterEffect::setVocalType (int t) noexcept
{
    if (t < 0 || t >= numVocalTypes)
        return;
    // Stored before the loop because setVowel reads it. Each slot returns to the vowel of its own
    // index, so earlier setVowel choices are lost: set the type first, then the vowels.
    vocalType = t;
    for (int slot = 0; slot < numSlots; ++slot)
        setVowel (slot, slot);
}

void VowelFilterEffect::setVowel (int slot, int vowel) noexcept
{
    if (slot < 0 || slot >= numSlots || vowel < 0 || vowel >= numVowels)
        return;
    const auto& row = vowelFormantTable[vocalType][vowel];
    // The table's q is mapped linearly, so 0.5 becomes 5.5. Only the slots change here; process
    // glides to them.
    for (int j = 0; j < numFormants; ++j)
        slots[slot][j] = { row.frequency[j], 9.0f * row.q[j] + 1.0f, row.amplitude[j] };
}

void VowelFilterEffect::setPosition (bool immediate, float p) noexcept
{
    if (! isNormalisedValue (p))
        return;
    position = p;
    // Skips the glide by overwriting the smoothed values. The LFO's share is left out, so process
    // still moves from here to the modulated point.
    if (immediate)
        computeTargets (position * 5.0f, smoothedFrequency, smoothedQ, smoothedAmplitude);
}

void VowelFilterEffect::setResonance (float v) noexcept
{
    // The square makes low settings finer: 0 gives 0.5, 0.5 gives 1.5 and 1 gives 4.5. The 0.5
    // keeps the factor above zero, which matters because process divides by Q.
    if (isNormalisedValue (v))
        resonance = 4.0f * v * v + 0.5f;
}

void VowelFilterEffect::setLfoRate (float v) noexcept
{
    if (! isNormalisedValue (v))
        return;
    lfoRateValue = v;
    updateIncrement();
}

void VowelFilterEffect::setLfoDepth (float v) noexcept
{
    if (isNormalisedValue (v))
        lfoDepth = v;
}

void VowelFilterEffect::updateIncrement() noexcept
{
    lfoIncrement = effectLfoIncrement (lfoRateValue, context);
}

void VowelFilterEffect::computeTargets (float p, float* frequency, float* q, float* amplitude) const noexcept
{
    int i = (int) p;   // p is finite and in 0..10: setters accept only unit values
    const float f = p - (float) i;
    // The LFO can carry p past the last slot. The modulo and the wrap of next turn the slots into
    // a ring, so the sweep runs from the last slot into the first without a jump.
    i %= numSlots;
    const int next = i == numSlots - 1 ? 0 : i + 1;

    for (int j = 0; j < numFormants; ++j)
    {
        const auto& a = slots[i][j];
        const auto& b = slots[next][j];
        // With a at 800, b at 400 and f at 0.25 this gives 700.
        frequency[j] = a.frequency - (a.frequency - b.frequency) * f;
        q[j] = (a.q - (a.q - b.q) * f) * resonance;
        amplitude[j] = a.amplitude - (a.amplitude - b.amplitude) * f;
    }
}

void VowelFilterEffect::process (float* left, float* right, int count) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    const float k = context.slowSmoothingF;
    float* const channels[2] = { left, right };
    BiquadFilter* const dry[2] = { &dryLeft, &dryRight };

    for (int n = 0; n < count; ++n)
    {
        lfoPhase += lfoIncrement;
        if (lfoPhase > twoPi)
            lfoPhase -= twoPi;
        const float t = (float) effectTriangle (lfoPhase);

        float targetFrequency[numFormants], targetQ[numFormants], targetAmplitude[numFormants];
        // Position 0.8 with the LFO at 1 and a depth of 0.5 gives 6.5: halfway between slot 6 %
        // numSlots and its successor.
        computeTargets ((t * lfoDepth + position) * 5.0f, targetFrequency, targetQ, targetAmplitude);

        float b0[numFormants], b2[numFormants], a1[numFormants], a2[numFormants];
        for (int j = 0; j < numFormants; ++j)
        {
            // The formants are smoothed, not the coefficients, so each sample's filter is a proper
            // band-pass for some frequency and Q.
            smoothedFrequency[j] = smoothTowards (smoothedFrequency[j], targetFrequency[j], k);
            smoothedQ[j] = smoothTowards (smoothedQ[j], targetQ[j], k);
            smoothedAmplitude[j] = smoothTowards (smoothedAmplitude[j], targetAmplitude[j], k);

            // Inverts the table's step of 0.15258789 Hz: 1000 Hz lands near entry 6553, built for
            // about 999.9 Hz.
            const int idx = tableIndex (smoothedFrequency[j] * 6.5534, trigTableSize - 1);
            const float sn = sineTable[idx], cs = cosineTable[idx];
            // Band-pass with unity gain at its centre, so the amplitude alone sets a formant's
            // level. A sine of 0.1 and a Q of 5 give an alpha of 0.01 and an a2 of about 0.98.
            const float alpha = sn / (2.0f * smoothedQ[j]) + 1.0e-20f;
            const float norm = 1.0f / (1.0f + alpha);
            b0[j] = alpha * norm + 1.0e-20f;
            b2[j] = -alpha * norm + 1.0e-20f;
            a1[j] = -2.0f * cs * norm + 1.0e-20f;
            a2[j] = (1.0f - alpha) * norm + 1.0e-20f;
        }

        for (int side = 0; side < 2; ++side)
        {
            const float x = channels[side][n];
            float sum = (float) dry[side]->processSample (x) * 0.3f;

            for (int j = 0; j < numFormants; ++j)
            {
                float in = x;
                for (auto& s : sections[side][j])
                {
                    // The x1 term is absent because a band-pass of this form has b1 = 0; x1 is
                    // kept only to become x2. The older states must be shifted before the newer
                    // ones are overwritten.
                    const float y = b0[j] * in + b2[j] * s.x2 - a1[j] * s.y1 - a2[j] * s.y2 + 1.0e-20f;
                    s.x2 = s.x1;
                    s.x1 = in;
                    s.y2 = s.y1;
                    s.y1 = y;
                    in = y;
                }
                sum += smoothedAmplitude[j] * in + 1.0e-20f;
            }
            // The factor also applies to the low-passed input, whose overall gain is therefore 0.3
            // * 10 = 3.
            channels[side][n] = sum * 10.0f;
        }
    }
}
