/*
 * Modulates the volume of a stereo signal with a low-frequency oscillator, sample by sample. The
 * setters store targets; process glides the phase increment and the stereo offset towards them,
 * reads the LFO once per side and smooths it before turning it into a gain. The increment and the
 * smoothing coefficients depend on the sample rate, so prepare comes before process. While neither
 * side's gate is active, the output is zero and the LFO stands still.
 */
#include "engine/effects/TremoloEffect.h"

#include <cmath>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/dsp/EffectLfoRate.h"
#include "engine/dsp/Smoother.h"
#include "engine/dsp/NormalisedValue.h"
#include "engine/dsp/TableIndex.h"

namespace
{
    constexpr float twoPi = 6.2831853f;
    constexpr float pi = 3.14159265f;

    // 0.5 + 0.5 sin over one cycle, built once per process and shared by every tremolo.
    const float* sharedSineTable()
    {
        // Built on the first call and not changed afterwards, so the pointer handed out stays
        // valid for later instances too.
        static const std::vector<float> table = []
        {
            std::vector<float> t ((size_t) TremoloEffect::sineTableSize);
            for (int i = 0; i < TremoloEffect::sineTableSize; ++i)
                t[(size_t) i] = (float) (0.5 + 0.5 * std::sin (6.283185307179586 * i / TremoloEffect::sineTableSize));
            return t;
        }();
        return table.data();
    }
}

TremoloEffect::TremoloEffect()
    : sineTable (sharedSineTable())
{
    prepare (44100.0);
}

void TremoloEffect::prepare (double sampleRate) noexcept
{
    context.setSampleRate (sampleRate);
    setRate (rateValue);
    waveform = waveformValue != 0.0 ? 1 : 0;
    phase = 0.0f;
    for (auto& side : lfoSmoothers)
        side[0] = side[1] = 0.0f;
    targetOffset = (float) (spreadValue * M_PI);
    // Jumps to the targets instead of gliding; setRate must already have computed the increment
    // from the new context.
    smoothedIncrement = targetIncrement;
    smoothedOffset = targetOffset;
    lfoSmoothing = (float) context.timeConstantCoefficient (0.01);
    for (auto& gate : gates)
        gate.prepare (context);
}

void TremoloEffect::setRate (double v) noexcept
{
    if (! isNormalisedValue (v))
        return;
    rateValue = v;
    rateHz = effectLfoRateHz (v);
    targetIncrement = (float) effectLfoIncrement (v, context);
}

void TremoloEffect::setWaveform (bool sine) noexcept
{
    waveformValue = sine ? 1.0 : 0.0;
    waveform = sine ? 1 : 0;
}

void TremoloEffect::setDepth (double v) noexcept
{
    if (isNormalisedValue (v))
        depth = v;
}

void TremoloEffect::setStereoSpread (double v) noexcept
{
    if (! isNormalisedValue (v))
        return;
    spreadValue = v;
    targetOffset = (float) (v * M_PI);
}

float TremoloEffect::lfoValue (float phi) const noexcept
{
    if (waveform == 0)
    {
        // Triangle with its low at phase 0: u runs from -pi/2 up to pi/2 and back, and 2/pi scales
        // it to -1..1. At phase pi/2, u is 0 and the result 0.5.
        const float u = phi < pi ? phi - 0.5f * pi : 1.5f * pi - phi;
        return (u * 0.63661975f + 1.0f) * 0.5f + 1.0e-20f;
    }
    // 5215.03 is about 32767 / (2 pi), so a full cycle ends on the last entry.
    return sineTable[tableIndex (phi * 5215.03, sineTableSize - 1)];
}

void TremoloEffect::process (float* left, float* right, int count) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    const float slow = context.slowSmoothingF;
    const float d = (float) depth;

    for (int n = 0; n < count; ++n)
    {
        smoothedIncrement = smoothTowards (smoothedIncrement, targetIncrement, slow);
        smoothedOffset = smoothTowards (smoothedOffset, targetOffset, slow);

        const float x[2] = { left[n], right[n] };
        for (int side = 0; side < 2; ++side)
            if (std::abs (x[side]) > (float) ActivityGate::threshold)
                gates[side].markActive();

        if (! gates[0].isActive() && ! gates[1].isActive())
        {
            left[n] = right[n] = 0.0f;
            continue;
        }

        phase += smoothedIncrement;
        // Uses phase before it wraps: 6.0 plus an offset of pi is 9.14, which one subtraction
        // brings to 2.86.
        float rightPhase = phase + smoothedOffset;
        if (phase > twoPi)
            phase -= twoPi;
        if (rightPhase > twoPi)
            rightPhase -= twoPi;
        else if (rightPhase < 0.0f)
            rightPhase += twoPi;

        const float values[2] = { lfoValue (phase), lfoValue (rightPhase) };
        float out[2];
        for (int side = 0; side < 2; ++side)
        {
            auto& z = lfoSmoothers[side];
            // Two stages in series round off the triangle's corners and the step when the waveform
            // changes.
            z[0] = smoothTowards (z[0], std::max (values[side], 0.0f), lfoSmoothing);
            z[1] = smoothTowards (z[1], z[0], lfoSmoothing);
            // With z[1] at 0.5 and a depth of 0.8 the gain is 0.6.
            out[side] = x[side] * (1.0f - z[1] * d);
            gates[side].follow (out[side]);
        }
        left[n] = out[0];
        right[n] = out[1];
    }
}
