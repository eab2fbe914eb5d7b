/*
 * Sweeps a chain of two filter sections over each channel in place and mixes its output with the
 * high-passed input and a feedback-dependent boost. process() glides the settings, advances two
 * triangle LFOs per side and calls renderSide(), which turns their values into a sweep position, a
 * frequency and then coefficients. The sides share the settings but keep their own filter states,
 * gates and LFO phases. prepare() must run again when the sample rate changes, since increments,
 * poles and rate factor derive from it.
 */
#include "engine/effects/PhaserEffect.h"

#include <cmath>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/dsp/EffectLfoRate.h"
#include "engine/dsp/Smoother.h"
#include "engine/dsp/EffectLfoShape.h"
#include "engine/dsp/NormalisedValue.h"
#include "engine/dsp/TableIndex.h"

namespace
{
    constexpr double pi = 3.141592653589793;
    constexpr double twoPi = 6.283185307179586;

    // Three octaves of exponential sweep mapped to 0..1, built once per process.
    const double* sharedSweepTable()
    {
        static const std::vector<double> table = []
        {
            std::vector<double> t ((size_t) PhaserEffect::sweepTableSize);
            for (int i = 0; i < PhaserEffect::sweepTableSize; ++i)
                t[(size_t) i] = (std::pow (2.0, 3.0 * i / PhaserEffect::sweepTableSize) - 1.0) / 7.0 + 1.0e-20;
            return t;
        }();
        return table.data();
    }
}

PhaserEffect::PhaserEffect()
    : sweepTable (sharedSweepTable())
{
    prepare (44100.0);
}

double PhaserEffect::rateFactorFor (double sampleRate) noexcept
{
    struct Point { double rate, factor; };
    static constexpr Point points[] = {
        { 44100.0, 1.0 }, { 48000.0, 1.034 }, { 88200.0, 1.0625 }, { 96000.0, 1.0681 }, { 192000.0, 1.1363 }
    };
    // The negated test also sends NaN to the first factor. Between points the factor is
    // interpolated linearly: 46050 Hz lies halfway from 44100 to 48000 and gives 1.017. Rates
    // beyond the last point keep its factor.
    if (! (sampleRate > points[0].rate))
        return points[0].factor;
    for (size_t i = 1; i < sizeof (points) / sizeof (points[0]); ++i)
        if (sampleRate <= points[i].rate)
        {
            const auto& a = points[i - 1];
            const auto& b = points[i];
            return a.factor + (b.factor - a.factor) * (sampleRate - a.rate) / (b.rate - a.rate);
        }
    return points[4].factor;
}

void PhaserEffect::prepare (double sampleRate) noexcept
{
    context.setSampleRate (sampleRate);
    rateFactor = rateFactorFor (sampleRate);

    lfo1Phase = lfo2Phase = 0.0;
    rightAccumulator1 = rightAccumulator2 = 0.0;
    updateIncrements();

    lowCutPole = std::exp (-twoPi * 50.0 / sampleRate);
    lowCutGain = (1.0 + lowCutPole) * 0.5;
    boostPole = std::exp (-twoPi * 5000.0 / sampleRate);
    boostGain = (1.0 + boostPole) * 0.5;
    feedback = 0.95 * feedbackValue;

    for (auto& side : sides)
    {
        side.lowCut = {};
        side.boostHighPass = {};
        for (auto& s : side.sections)
            s = {};
        side.lastChainOutput = 0.0f;
        side.gate.prepare (context);
    }
    sweepSmoothing = context.timeConstantCoefficient (0.01);
    // Its states are cleared, so the settings apply at once rather than fading in from zero.
    settle();
}

void PhaserEffect::settle() noexcept
{
    smoothedOffset = (float) stereoOffset;
    smoothedGain = (float) outputGain;
    smoothedDepth1 = (float) lfoDepth;
    smoothedBase = (float) sweepBase;
    smoothedDepth2 = (float) lfoDepth2;
}

void PhaserEffect::updateIncrements() noexcept
{
    lfo1Increment = effectLfoIncrement (lfoRateValue, context);
    lfo2Increment = effectLfoIncrement (lfoRateValue2, context);
}

void PhaserEffect::setLfoRate (double v) noexcept
{
    if (! isNormalisedValue (v))
        return;
    lfoRateValue = v;
    updateIncrements();
}

void PhaserEffect::setLfoRate2 (double v) noexcept
{
    if (! isNormalisedValue (v))
        return;
    lfoRateValue2 = v;
    updateIncrements();
}

void PhaserEffect::setLfoDepth (double v) noexcept   { if (isNormalisedValue (v)) lfoDepth = v; }
void PhaserEffect::setLfoDepth2 (double v) noexcept  { if (isNormalisedValue (v)) lfoDepth2 = v; }
void PhaserEffect::setSweepBase (double v) noexcept  { if (isNormalisedValue (v)) sweepBase = v; }
void PhaserEffect::setStereo (double v) noexcept     { if (isNormalisedValue (v)) stereoOffset = v * pi; }

void PhaserEffect::setFeedback (double v) noexcept
{
    if (! isNormalisedValue (v))
        return;
    feedbackValue = v;
    feedback = 0.95 * v;
}

void PhaserEffect::setOutputGain (double v) noexcept
{
    if (! isNormalisedValue (v))
        return;
    outputGainValue = v;
    // A setting of 0.5 gives unity gain and 1 gives 4, about 12 dB.
    outputGain = 4.0 * v * v;
}

float PhaserEffect::renderSide (Side& side, float x, double lfo1, double lfo2,
                                float depth1, float base, float depth2) noexcept
{
    const double h = side.lowCut.process (x, lowCutPole, lowCutGain);

    double sweep = base + depth2 * lfo2 + depth1 * lfo1;
    // The sum can leave the table's range: base 0.8, depth1 0.5 and lfo1 0.6 with depth2 at 0 give
    // 1.1, which is held at 1.
    sweep = sweep < 0.0 ? 0.0 : (sweep > 1.0 ? 1.0 : sweep);
    side.sweep = sweep;
    const double z = side.smoothedSweep = smoothTowards (side.smoothedSweep, sweep, sweepSmoothing);

    // Before the rate factor, z = 0 gives 44.3 Hz, 0.5 about 205 Hz and 1 about 660 Hz.
    side.frequency = (sweepTable[tableIndex (z * (sweepTableSize - 1), sweepTableSize - 1)] * 615.7 + 44.3) * rateFactor;
    const double fn = side.frequency * context.halfPeriod;

    // The boost fades as the sweep rises: it is scaled by 7 times the feedback at z = 0, by 1.75
    // times at 0.5 and by nothing at 1.
    const double boost = side.boostHighPass.process (h, boostPole, boostGain) * (1.0 - z) * (1.0 - z) * 7.0 * feedback;

    // The first constant is eight times two pi, so the first radius is the eighth power of the
    // second and its section is far broader. Both radii stay below 1 for a positive frequency.
    const double r[2] = { std::exp (-50.26548245743669 * fn), std::exp (-twoPi * fn) };
    const double k = std::cos (twoPi * fn);
    float a1[2], a2[2];
    for (int j = 0; j < 2; ++j)
    {
        a1[j] = (float) (-2.0 * r[j] * k + 1.0e-20);
        a2[j] = (float) (r[j] * r[j] + 1.0e-20);
    }

    auto chain = [&] (float u)
    {
        for (int j = 0; j < 2; ++j)
            u = side.sections[j].process (u, a1[j], a2[j]);
        return u;
    };

    // The result is dropped but the call is needed: it moves the states of both sections on, so
    // they take two steps per sample, the second with feedback added. Without it they would
    // advance at half the pace and the response would shift.
    chain ((float) h);
    const float p = chain ((float) (h + feedback * side.lastChainOutput));
    side.lastChainOutput = p;

    const double y = ((double) smoothedGain + 1.0e-20) * ((h + p + boost) * 0.75 + 1.0e-20);
    side.gate.follow (std::abs (y));
    return (float) y;
}

void PhaserEffect::process (float* left, float* right, int count) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    const float medium = context.mediumSmoothingF;
    // The right side reads the depths and base as they stood when the block began.
    const float blockDepth1 = smoothedDepth1, blockBase = smoothedBase, blockDepth2 = smoothedDepth2;
    Side& l = sides[0];
    Side& r = sides[1];

    for (int n = 0; n < count; ++n)
    {
        smoothedOffset = smoothTowards (smoothedOffset, (float) stereoOffset, medium);

        if (std::abs (left[n]) > (float) ActivityGate::threshold)
            l.gate.markActive();
        if (std::abs (right[n]) > (float) ActivityGate::threshold)
            r.gate.markActive();

        // The settings glide even while both gates are shut, so a later note does not start from
        // stale values.
        smoothedGain = smoothTowards (smoothedGain, (float) outputGain, medium);
        smoothedDepth1 = smoothTowards (smoothedDepth1, (float) lfoDepth, medium);
        smoothedBase = smoothTowards (smoothedBase, (float) sweepBase, medium);
        smoothedDepth2 = smoothTowards (smoothedDepth2, (float) lfoDepth2, medium);

        // While its gate is shut a side keeps its input sample as it is, and its phases and
        // filters stand still. The LFOs of the two sides can therefore drift apart when their
        // gates differ.
        if (l.gate.isActive())
        {
            lfo1Phase += lfo1Increment;
            if (lfo1Phase > twoPi)
                lfo1Phase -= twoPi;
            lfo2Phase += lfo2Increment;
            if (lfo2Phase > twoPi)
                lfo2Phase -= twoPi;
            left[n] = renderSide (l, left[n], effectTriangle (lfo1Phase), effectTriangle (lfo2Phase),
                                  smoothedDepth1, smoothedBase, smoothedDepth2);
        }

        if (r.gate.isActive())
        {
            auto advance = [this] (double& accumulator, double increment)
            {
                // The accumulator excludes the offset, so a settled stereo setting shifts the
                // phase but not the rate. Wrapping is judged on the shifted phase: 3.2 with an
                // offset of pi gives 6.34, which wraps to 0.058 and leaves the accumulator at
                // -3.08. If the offset then falls to 0 the phase turns negative, and the other
                // branch adds the cycle back.
                accumulator += increment;
                double phase = accumulator + smoothedOffset;
                if (phase > twoPi)
                {
                    accumulator -= twoPi;
                    phase -= twoPi;
                }
                else if (phase < 0.0)
                {
                    accumulator += twoPi;
                    phase += twoPi;
                }
                return phase;
            };
            const double phase1 = advance (rightAccumulator1, lfo1Increment);
            const double phase2 = advance (rightAccumulator2, lfo2Increment);
            // Depths and base step at block edges here, and the sweep smoothing in renderSide()
            // rounds the steps off. While one of them glides, the right output depends on the
            // block length.
            right[n] = renderSide (r, right[n], effectTriangle (phase1), effectTriangle (phase2),
                                   blockDepth1, blockBase, blockDepth2);
        }
    }
}
