/*
 * Amplifies, compresses and clips a stereo block in place, sample by sample. The setters store
 * targets; process() glides towards those of preamp, threshold, shape and make-up, while prepare()
 * derives the rate-dependent coefficients and makes the targets current. The preamp comes first,
 * so it drives both the level detector and the clip. One gain taken from the louder side then
 * scales both, and each side ends in oversample() and its DC blocker.
 */
#include "engine/effects/DistortionEffect.h"

#include <algorithm>
#include <cmath>

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/dsp/ConstantTables.h"
#include "engine/dsp/Smoother.h"
#include "engine/dsp/NormalisedValue.h"
#include "engine/dsp/TableIndex.h"
#include "engine/effects/DistortionCurves.h"

static_assert (DistortionEffect::tanhTableSize == DistortionCurves::tanhSize
                   && DistortionEffect::tanhTableSize == ConstantTables::distortionTanhSize
                   && DistortionEffect::curveTableSize == DistortionCurves::curveSize
                   && DistortionEffect::curveTableSize == ConstantTables::distortionCurveSize,
               "the constant curves have the effect's sizes");

/** The compiled-in curves and the oversampling filter, built once per process. */
struct DistortionEffect::Tables
{
    const float* tanhCurve = ConstantTables::distortionTanh;
    const float* levelDb = ConstantTables::distortionLevelDb;
    const float* gainReduction = ConstantTables::distortionGainReduction;
    float interpolation[4][branchTaps];   // polyphase branch k, oldest input first, times 4
    float decimation[numTaps];            // over the last 16 groups of four, oldest first

    Tables()
    {
        // Low-pass at 0.1125 of the oversampled rate, Blackman-windowed, symmetric.
        double h[numTaps];
        for (int n = 0; n < numTaps; ++n)
        {
            // The centre lies between taps 31 and 32, so t is never zero and the quotient below
            // needs no special case.
            const double t = n - 31.5;
            const double window = 0.42 - 0.5 * std::cos (2.0 * M_PI * n / 63.0) + 0.08 * std::cos (4.0 * M_PI * n / 63.0);
            h[n] = std::sin (t * 0.7068583470577035) / (t * M_PI) * window;
        }
        // The factor 4 makes up for the three zeros that upsampling puts between inputs. Branch k
        // uses every fourth tap: for k = 1 the newest input (i = 15) meets h[1] and the oldest
        // meets h[61].
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < branchTaps; ++i)
                interpolation[k][i] = (float) (4.0 * h[k + 4 * (branchTaps - 1 - i)]);
        // Output = sum over groups g (age) and positions k of h[4g + k] x value 3 - k of group g;
        // laid out oldest first this is h reversed, which for a symmetric h is h itself.
        for (int n = 0; n < numTaps; ++n)
            decimation[n] = (float) h[numTaps - 1 - n];
    }
};

namespace
{
    float dot16 (const float* a, const float* b) noexcept
    {
        float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
        for (int i = 0; i < 16; i += 4)
        {
            s0 += a[i] * b[i];
            s1 += a[i + 1] * b[i + 1];
            s2 += a[i + 2] * b[i + 2];
            s3 += a[i + 3] * b[i + 3];
        }
        return (s0 + s1) + (s2 + s3);
    }
}

const DistortionEffect::Tables& DistortionEffect::sharedTables()
{
    static const Tables tables;
    return tables;
}

DistortionEffect::DistortionEffect()
    : tables (&sharedTables())
{
    prepare (44100.0);
}

void DistortionEffect::prepare (double sampleRate) noexcept
{
    context.setSampleRate (sampleRate);
    makeupSmoothing = (float) context.timeConstantCoefficient (0.001);
    // Time constants of 1 ms and 50 ms: the distance to the target shrinks to 1/e in that time.
    attack = (float) std::exp (-1000.0 / sampleRate);
    release = (float) std::exp (-1000.0 / (50.0 * sampleRate));
    for (auto& side : sides)
        side.dcBlocker.prepare (sampleRate, dcBlockerCornerHz);
    // Before the first sound the settings apply at once: a glide from the constructed zeros
    // would fade the first note in.
    settle();
}

void DistortionEffect::settle() noexcept
{
    smoothedMakeupGain = makeupGain;
    smoothedPreamp = preamp;
    smoothedThreshold = threshold;
    smoothedShape = shape;
}

double DistortionEffect::makeupGainDb (double v) noexcept
{
    // Gives about 0 dB at v = 0, 4 dB at 0.5 and 22 dB at 1.
    return 1.1428571428605396 * std::exp (0.07520386983871591 * 40.0 * v) - 1.1428571428718515;
}

void DistortionEffect::setDynamics (float v) noexcept
{
    if (! isNormalisedValue (v))
        return;
    dynamicsThreshold = -40.0f * v;
    makeupGain = (float) std::pow (10.0, makeupGainDb (v) / 20.0);
}

void DistortionEffect::setPreamp (float v) noexcept
{
    if (isNormalisedValue (v))
        preamp = (float) std::pow (10.0, 48.0 * v / 20.0);
}

void DistortionEffect::setThreshold (float v) noexcept
{
    if (isNormalisedValue (v))
        threshold = (float) std::pow (10.0, -48.0 * v / 20.0);
}

void DistortionEffect::setShape (float v) noexcept
{
    // Runs from 1 to 41, so the reciprocal in oversample() stays finite; 0.5 gives 6.
    if (isNormalisedValue (v))
        shape = 40.0f * v * v * v + 1.0f;
}

float DistortionEffect::oversample (Side& side, float x, float t, float a) noexcept
{
    const auto& tb = *tables;

    side.inputIndex = (side.inputIndex + 1) & (branchTaps - 1);
    // Each input is written twice, 16 entries apart, so the window needs no wrap: at index 3 it
    // spans entries 4 to 19, newest last. The index mask needs branchTaps to be a power of two.
    side.input[side.inputIndex] = side.input[side.inputIndex + branchTaps] = x;
    const float* history = side.input + side.inputIndex + 1;   // oldest first

    side.shapedIndex = (side.shapedIndex + 1) & (branchTaps - 1);
    float* group = side.shaped + 4 * side.shapedIndex;
    float* mirror = side.shaped + 4 * (side.shapedIndex + branchTaps);
    const float inverseShape = 1.0f / a;

    for (int k = 0; k < 4; ++k)
    {
        float u = dot16 (tb.interpolation[k], history);
        // Only the part beyond t is bent. Value and slope stay continuous there because the excess
        // is multiplied by a before tanh and divided by it after, so the output levels off near t
        // + 1/a. With t = 0.5, a = 1 and u = 1.5, z is 1, the index is 70400, tanh gives 0.762 and
        // u becomes 1.262.
        if (u > t || u < -t)
        {
            const float z = u > 0.0f ? (u - t) * a : (u + t) * a;
            const float curve = tb.tanhCurve[(size_t) tableIndex ((z + 10.0f) * 6400.0, tanhTableSize - 1)];
            u = (u > 0.0f ? curve * inverseShape + t : curve * inverseShape - t) + 1.0e-20f;
        }
        group[k] = mirror[k] = u;
    }

    const float* shaped = side.shaped + 4 * (side.shapedIndex + 1);   // oldest group first
    float y = 0.0f;
    // Both filters delay by 31.5 steps and the output falls on the last of four positions, so the
    // whole path lags by (63 - 3) / 4 = 15 samples.
    for (int i = 0; i < numTaps; i += branchTaps)
        y += dot16 (tb.decimation + i, shaped + i);
    return y;
}

void DistortionEffect::process (float* left, float* right, int count) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    const auto& tb = *tables;
    const float medium = context.mediumSmoothingF;
    Side& l = sides[0];
    Side& r = sides[1];

    for (int n = 0; n < count; ++n)
    {
        smoothedMakeupGain = smoothTowards (smoothedMakeupGain, makeupGain, makeupSmoothing);
        smoothedPreamp = smoothTowards (smoothedPreamp, preamp, medium);
        smoothedThreshold = smoothTowards (smoothedThreshold, threshold, medium);
        smoothedShape = smoothTowards (smoothedShape, shape, medium);

        float xl = left[n] * smoothedPreamp;
        float xr = right[n] * smoothedPreamp;
        // The flag latches: nothing in this class clears it, so filter tails keep running through
        // later silence.
        if (std::abs (xl) > 2.0e-5f)
            l.active = true;
        if (std::abs (xr) > 2.0e-5f)
            r.active = true;

        if (l.active && r.active)
        {
            const float m = std::max (std::abs (xl), std::abs (xr));
            const float level = tb.levelDb[(size_t) tableIndex (m * 32767.0 + 1.0e-20, curveTableSize - 1)];
            const float over = std::max (level - dynamicsThreshold, 0.0f);
            const float c = envelope < over ? attack : release;
            envelope = (envelope - over) * c + over + 1.0e-20f;
            // The table falls by 40 dB over its length, so about 819.2 entries make 1 dB, and the
            // factor 0.9 gives the 10:1 ratio. With a threshold of -20 dB and a steady peak of 0
            // dB the envelope settles at 20, the index is 14745 and the gain is -18 dB before
            // make-up.
            const float g = smoothedMakeupGain
                            * tb.gainReduction[(size_t) tableIndex (envelope * 0.9 * 819.2 + 1.0e-20, curveTableSize - 1)];
            xl *= g;
            xr *= g;
        }

        left[n] = l.active ? l.dcBlocker.process (oversample (l, xl, smoothedThreshold, smoothedShape)) : 0.0f;
        right[n] = r.active ? r.dcBlocker.process (oversample (r, xr, smoothedThreshold, smoothedShape)) : 0.0f;
    }
}
