/*
 * Resamples, quantises and holds the input in one loop over host samples. A countdown decides when
 * a new value is due; it is then interpolated from the input ring, amplified, quantised and held,
 * and the jump from the old value enters a ring of events. Each output sample is the held value
 * plus the residuals of those jumps. Frequency and anti-alias changes both go through
 * setFrequency, which keeps step, period and residual rate consistent.
 */
#include "engine/effects/DecimatorEffect.h"

#include <algorithm>
#include <cmath>

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/dsp/ConstantTables.h"
#include "engine/dsp/NormalisedValue.h"
#include "engine/dsp/TableIndex.h"
#include "engine/effects/BandLimitedStep.h"

static_assert (ConstantTables::decimatorInterpolationSize == DecimatorInterpolation::centre + 1,
               "the interpolation table holds the lower half and the centre");

DecimatorEffect::DecimatorEffect()
    : interpolationTable (ConstantTables::decimatorInterpolation), stepResidual (BandLimitedStep::residual())
{
    prepare (44100.0);
}

double DecimatorEffect::mapFrequency (double v) noexcept
{
    // At v = 1 the polynomial gives about 1, the full 44100 Hz, and at 0.5 about 0.177. At 0 it is
    // almost zero, and the lower clamp keeps the period finite.
    const double p = ((((1.6276041269302368 * v - 3.2552082538604736) * v + 3.5807292461395264) * v
                       - 1.4322916269302368) * v + 0.4791666567325592) * v + 2.704651904152642e-16;
    return std::clamp (p, 0.001, 1.0);
}

void DecimatorEffect::prepare (double sampleRate) noexcept
{
    context.setSampleRate (sampleRate);
    for (auto& side : inputRing)
        std::fill (std::begin (side), std::end (side), 0.0);
    for (auto& e : events)
        e = {};
    setFrequency (frequencyValue);
}

void DecimatorEffect::setFrequency (double v) noexcept
{
    if (! isNormalisedValue (v))
        return;
    frequencyValue = v;
    // Below 44.1 kHz the reduced rate could exceed the host rate: one event per sample at most.
    step = std::min (mapFrequency (v) * context.inverseRatio, 1.0);
    period = 1.0 / step + 1.0e-20;
    // Table entries a residual advances per host sample: at step 0.25, anti-aliasing gives 32
    // instead of 128, stretching the residual fourfold.
    residualRate = antiAlias ? 128.0 * step : 128.0;
}

void DecimatorEffect::setAntiAliasMode (bool on) noexcept
{
    antiAlias = on;
    setFrequency (frequencyValue);
}

void DecimatorEffect::setPreamp (double v) noexcept
{
    // Linear in decibels: 0.5 gives 24 dB, a gain of about 15.85.
    if (isNormalisedValue (v))
        preamp = std::pow (10.0, 48.0 * v / 20.0);
}

void DecimatorEffect::setQuantize (double v) noexcept
{
    if (isNormalisedValue (v))
        levels = std::pow (2.0, std::round (16.0 * v) + 1.0) - 1.0;
}

void DecimatorEffect::process (float* left, float* right, int count) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    float* const channels[2] = { left, right };
    const double halfLevels = levels * 0.5 + 1.0e-20;
    const double levelStep = 1.0 / halfLevels + 1.0e-20;
    // Noise in -1..1 then shifts a value by at most a quarter of a quantiser step, whatever the
    // level count.
    const double ditherScale = 1.0 / (2.0 * levels) + 1.0e-20;
    const double* const b = stepResidual;

    for (int n = 0; n < count; ++n)
    {
        const double noise = (double) (int32_t) dither.nextUInt32() * (1.0 / 2147483648.0);

        // With period 2.5 and 0.3 left, the count falls to -0.7: the event lies f = 0.7 samples
        // back and 1.8 remain.
        accumulator -= 1.0;
        double f = -1.0;
        if (accumulator < 0.0)
        {
            f = -accumulator;
            accumulator += period;
        }

        for (int side = 0; side < 2; ++side)
            inputRing[side][writeIndex] = inputRing[side][writeIndex + taps] = channels[side][n];

        if (f >= 0.0)
        {
            // A count of exactly 0 gives f = 1, one past the last phase, so it is folded to phase
            // 0.
            if (f >= 1.0)
                f -= 1.0;
            // Taps from the centre on read the stored lower half mirrored (entry 2 centre - i).
            const int phase = tableIndex (f * phases, phases - 1);
            const double* h = interpolationTable;
            eventIndex = (eventIndex + 1) & (numEvents - 1);
            Event& e = events[eventIndex];

            for (int side = 0; side < 2; ++side)
            {
                const double* frames = inputRing[side] + writeIndex + 1;   // oldest first
                double sum = 0.0;
                for (int t = 0; t < taps / 2; ++t)
                    sum += h[t * phases + phase] * frames[t];
                for (int t = taps / 2; t < taps; ++t)
                    sum += h[(taps - t) * phases - phase] * frames[t];
                double v = preamp * sum;

                if (levels <= 65536.0)
                {
                    if (levels != 1.0)
                        v = std::clamp (std::trunc ((v + noise * ditherScale) * halfLevels + 0.5) * levelStep, -1.0, 1.0);
                    else
                        v = std::clamp (std::trunc (v + 0.25 * noise + 0.5), 0.0, 1.0);
                }
                // Must come before held is overwritten: the residual scales with the jump.
                e.stepSize[side] = v - held[side];
                held[side] = v;
            }
            // The event began f samples ago, so its residual starts that far in.
            e.phase = residualRate * f;
        }

        double out[2] = { held[0], held[1] };
        for (auto& e : events)
        {
            const int i = (int) e.phase;   // phases stay in 0..lastPhase
            const double r = b[i] + (b[i + 1] - b[i]) * (e.phase - i) + 1.0e-20;
            out[0] += e.stepSize[0] * r;
            out[1] += e.stepSize[1] * r;
            // Finished events stay at the last phase until their slot is reused.
            e.phase = std::min (e.phase + residualRate, (double) BandLimitedStep::lastPhase);
        }
        left[n] = (float) out[0];
        right[n] = (float) out[1];

        writeIndex = (writeIndex + 1) & (taps - 1);
    }
}
