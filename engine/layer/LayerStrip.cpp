/*
 * Processes one layer's stereo signal in place: a filter steered by a single value, a strip with
 * peak dynamics, volume and pan, and a three-band equaliser. The setters store targets and derived
 * factors; the sample loops glide towards the targets and carry filter memory, envelope and delay
 * position from block to block. When pan and volume have come to rest and neither dynamics nor
 * test tone is on, the strip takes a shorter route that must give the same samples as the general
 * loop. setTables has to supply the lookup tables before the dynamics or the equaliser run, and
 * prepare derives what depends on the sample rate and clears the signal memory.
 */
#include "engine/layer/LayerStrip.h"

#include "engine/dsp/Float4.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
    constexpr double twoPi = 6.283185307179586476925;
    // Highest index read from the lookup tables, so each of them must hold at least 32768 floats.
    constexpr int lastEntry = 32767;

    // Attack and release time constants (ms) per speed.
    constexpr float attackMs[3] = { 15.5f, 5.15f, 1.4f };
    constexpr float releaseMs[3] = { 27.0f, 51.0f, 107.5f };
    // Ratio factor and make-up factor per mode.
    constexpr float ratioFactors[3] = { 0.1f, 0.25f, 0.5f };
    constexpr float makeUpFactors[3] = { 2.0f, 1.6f, 1.0f };

    // Brings a choice into 0..last so that it can index the three-entry arrays above; 7 with a
    // last of 2 becomes 2.
    int clampChoice (int v, int last) noexcept { return v < 0 ? 0 : (v > last ? last : v); }
}

LayerStrip::LayerStrip()
{
    // Allocates the delay lines and sets the coefficients at a default rate, so that the object
    // has valid buffers before a caller prepares it for the real one.
    prepare (44100.0);
}

void LayerStrip::setTables (const float* dbTable, const float* attenuationTable, const float* gainTable,
                            const float* inverseGainTable, const float* cosineTerm, const float* bandwidthTerm) noexcept
{
    // Only the pointers are kept, so the tables have to outlive the strip.
    amplitudeToDb = dbTable;
    attenuation = attenuationTable;
    eqGainTable = gainTable;
    inverseEqGainTable = inverseGainTable;
    cosineTable = cosineTerm;
    bandwidthTable = bandwidthTerm;
}

int LayerStrip::tableIndex (float x) noexcept
{
    // NaN falls to entry 0 as well.
    if (! (x > 0.0f))
        return 0;
    if (x > 1.0f)
        return lastEntry;
    // The cast truncates: 0.5 gives 16383.5 and reads entry 16383.
    return (int) (x * (float) lastEntry);
}

void LayerStrip::prepare (double sampleRate)
{
    context.setSampleRate (sampleRate);
    const double rate = context.sampleRate;

    // The length is 60 samples at 44.1 kHz and scales with the rate, so 48 kHz gives 65. The
    // minimum of 1 keeps the modulo and wrap arithmetic valid at very low rates.
    delayLength = std::max (1, (int) (60.0 * rate / 44100.0));
    // Twice the length, because each sample is stored at its index and again one length higher. A
    // read behind the write position then stays inside the buffer without wrapping.
    delayLeft.reset (new float[(size_t) (2 * delayLength)]);
    delayRight.reset (new float[(size_t) (2 * delayLength)]);
    writeIndex = 0;

    toneIncrement = twoPi * context.belowNyquist (440.0) / rate + 1.0e-20;

    // Shelves above Nyquist (8 kHz at 11,025 Hz) would have unstable poles.
    const double high = context.belowNyquist (8000.0), low = context.belowNyquist (100.0);
    sin8000 = (float) std::sin (twoPi * high / rate);
    cos8000 = (float) std::cos (twoPi * high / rate);
    sin100 = (float) std::sin (twoPi * low / rate);
    cos100 = (float) std::cos (twoPi * low / rate);

    // The time constants follow the rate.
    setDynamicsSpeed (dynamicsSpeed);
    filterCoefficientTarget = (float) context.timeConstantCoefficient (filterTarget);
    filterCoefficient = (float) context.timeConstantCoefficient (filterSmoothed);
    // The new buffers hold indeterminate values until this call clears them, so it has to follow
    // both the allocation and the new length.
    reset();
}

void LayerStrip::reset() noexcept
{
    // Clears signal memory only; the volume, pan and filter glides, the envelope and the write
    // position carry on from where they are.
    std::fill (delayLeft.get(), delayLeft.get() + 2 * delayLength, 0.0f);
    std::fill (delayRight.get(), delayRight.get() + 2 * delayLength, 0.0f);
    for (auto& channel : filterStates)
        std::fill (std::begin (channel), std::end (channel), 0.0f);
    clearEqualiser();
}

void LayerStrip::clearEqualiser() noexcept
{
    for (auto& s : sections)
        s = Section();
}

void LayerStrip::setLayerFilter (float v, bool immediate) noexcept
{
    // The square gives finer steps near the bottom and the offset keeps the target above 0: v = 0
    // gives 0.001, 0.5 gives 0.0635 and 1 gives 0.251.
    filterTarget = (v * 0.5f) * (v * 0.5f) + 0.001f;
    filterCoefficientTarget = (float) context.timeConstantCoefficient (filterTarget);
    if (immediate)
    {
        // Value and coefficient have to jump together: in the sample loop the first sets the
        // output gain and the second the speed of the stages.
        filterSmoothed = filterTarget;
        filterCoefficient = filterCoefficientTarget;
    }
}

void LayerStrip::setDynamicsEnabled (bool on) noexcept
{
    dynamicsEnabled = on;
    if (on)
    {
        setDynamicsSpeed (dynamicsSpeed);
        setDynamicsMode (dynamicsMode);
    }
    updateMakeUp();
}

void LayerStrip::setDynamicsSpeed (int speed) noexcept
{
    dynamicsSpeed = clampChoice (speed, 2);
    const double rate = context.sampleRate;
    // Share of the distance covered per sample so that about 63 percent is covered in the time
    // constant. At 44.1 kHz, speed 0 has an attack of 15.5 ms, which gives about 0.00146.
    attack = (float) (1.0 - std::exp (-1000.0 / (attackMs[dynamicsSpeed] * rate)));
    release = (float) (1.0 - std::exp (-1000.0 / (releaseMs[dynamicsSpeed] * rate)));
}

void LayerStrip::setDynamicsMode (int mode) noexcept
{
    dynamicsMode = clampChoice (mode, 2);
    ratioFactor = ratioFactors[dynamicsMode];
    makeUpFactor = makeUpFactors[dynamicsMode];
    updateMakeUp();
}

void LayerStrip::setDynamicsThreshold (float v) noexcept
{
    thresholdValue = v;
    // Maps 0..1 onto 0 to -48 dB.
    thresholdDb = -48.0f * v;
    updateMakeUp();
}

void LayerStrip::updateMakeUp() noexcept
{
    // The divisor shrinks as the threshold falls, so a lower threshold is made up with more gain.
    // With a factor of 2 the gain is about 2.09 at 0 dB and 11.2 at -48 dB. The divisor would
    // reach 0 near -59 dB, which a v within 0..1 does not get to.
    makeUpGain = makeUpFactor / (thresholdDb * 0.016221108f + 0.956517f);
}

void LayerStrip::setEqEnabled (bool on) noexcept
{
    eqEnabled = on;
    // Drops the old samples held in the sections, which would otherwise sound when the equaliser
    // is switched back on.
    clearEqualiser();
}

void LayerStrip::setEqMidFrequency (float v) noexcept
{
    // 10 - 9v never reaches 0 inside 0..1; outside it the value is only stored.
    const float d = 10.0f - 9.0f * v;
    // Spreads the low end of the frequency tables over most of the control's travel: 0.5 gives 0.5
    // / 5.5 = 0.091, which tableIndex turns into entry 2978, while 1 still reaches the last entry.
    eqMidFrequency = d != 0.0f ? v / d : 1.0f;
}

void LayerStrip::processLayerFilter (float* left, float* right, float* copyLeft, float* copyRight, int count) noexcept
{
    const float c = context.slowSmoothingF;
    float value = filterSmoothed, coefficient = filterCoefficient;
    // With both glides at their fixed point the value and the coefficient stay all block.
    const bool settled = glide (value, filterTarget, c) == value && glide (coefficient, filterCoefficientTarget, c) == coefficient;

    // The two channels side by side in the first two lanes of one vector, the same arithmetic
    // lane by lane: the pairs are interleaved; a sample's load also reads the next pair, its
    // store writes two lanes of no use where the next sample's store goes.
    alignas (16) float state[4][4] {};
    for (int k = 0; k < 4; ++k)
    {
        state[k][0] = filterStates[0][k];
        state[k][1] = filterStates[1][k];
    }
    Float4 y0 = Float4::load (state[0]), y1 = Float4::load (state[1]), y2 = Float4::load (state[2]), y3 = Float4::load (state[3]);
    const Float4 tiny = Float4::broadcast (1.0e-20f), pointSeven = Float4::broadcast (0.7f);

    constexpr int chunk = 64;
    // The two extra floats are for the last sample of a full chunk, whose four-wide load and store
    // touch indices 126 to 129.
    float pairs[2 * chunk + 2] {}, filtered[2 * chunk + 2];
    for (int start = 0; start < count; start += chunk)
    {
        const int n = std::min (chunk, count - start);
        for (int i = 0; i < n; ++i)
        {
            pairs[2 * i] = left[start + i];
            pairs[2 * i + 1] = right[start + i];
        }
        for (int i = 0; i < n; ++i)
        {
            if (! settled)
            {
                value = value - ((value - filterTarget) * c + 1.0e-20f);
                // The stage coefficient glides beside the value, already converted, so the corner holds at any rate.
                coefficient = coefficient - ((coefficient - filterCoefficientTarget) * c + 1.0e-20f);
            }
            const Float4 f = Float4::broadcast (coefficient);
            // The output gain rises with the filter value, from 1.002 at the lowest setting to
            // 1.502 at the highest.
            const Float4 g = Float4::broadcast (2.0f * value + 1.0f);
            const Float4 x = Float4::loadUnaligned (pairs + 2 * i);
            // Every stage reads the outputs of the previous sample, y0 to y3, so all four results
            // are worked out before any is stored. Storing y0 early would feed this sample's value
            // into the second stage and change the response.
            const Float4 s1 = y0 - (y0 - x) * f + tiny;
            const Float4 s2 = y1 - (y1 - (x - y0)) * f + tiny;
            const Float4 s3 = y2 - (y2 - y1) * f + tiny;
            const Float4 s4 = y3 - (y3 - y2) * f + tiny;
            y0 = s1;
            y1 = s2;
            y2 = s3;
            y3 = s4;
            (((x - s1) * pointSeven - s2 - s3 + s4) * g + tiny).storeUnaligned (filtered + 2 * i);
        }
        for (int i = 0; i < n; ++i)
        {
            // The copies receive the same filtered samples, so a later stage can alter one pair
            // and still have the other, as LayerInsertEffects::process does for its chorus block.
            left[start + i] = copyLeft[start + i] = filtered[2 * i];
            right[start + i] = copyRight[start + i] = filtered[2 * i + 1];
        }
    }

    filterSmoothed = value;
    filterCoefficient = coefficient;
    y0.store (state[0]);
    y1.store (state[1]);
    y2.store (state[2]);
    y3.store (state[3]);
    for (int k = 0; k < 4; ++k)
    {
        filterStates[0][k] = state[k][0];
        filterStates[1][k] = state[k][1];
    }
}

void LayerStrip::processStrip (float* left, float* right, int count) noexcept
{
    const float c = context.slowSmoothingF;
    // A glide that returns its own input has reached its fixed point, so the comparison is meant
    // to be exact: a value still creeping towards its target takes the general loop. Dynamics and
    // the test tone need work per sample and always take that loop.
    if (! dynamicsEnabled && ! testTone && glide (volumeSmoothed, volumeTarget * layerGain, c) == volumeSmoothed
        && glide (panSmoothed, panTarget, c) == panSmoothed)
    {
        processSettledStrip (left, right, count);
        return;
    }

    const int length = delayLength;
    float* const dl = delayLeft.get();
    float* const dr = delayRight.get();

    for (int n = 0; n < count; ++n)
    {
        // The layer gain is part of the target, so a change of it glides just like a change of
        // volume.
        volumeSmoothed = glide (volumeSmoothed, volumeTarget * layerGain, c);
        panSmoothed = glide (panSmoothed, panTarget, c);

        const float inLeft = left[n], inRight = right[n];
        dl[writeIndex] = dl[writeIndex + length] = inLeft;
        dr[writeIndex] = dr[writeIndex + length] = inRight;

        float d = 1.0f;
        if (dynamicsEnabled)
        {
            const float peak = std::max (std::abs (inLeft), std::abs (inRight));
            // NaN reads entry 0 (silence) rather than an index out of the table.
            int index = peak > 1.0f ? lastEntry : (peak > 0.0f ? (int) (peak * (float) lastEntry + 1.0e-20f) : 0);
            index = std::min (index, lastEntry);
            envelope = nextEnvelope (amplitudeToDb[index]);
            // Both the ratio term and the scale are negative, so a positive envelope gives a
            // positive table index: factor 0.5 and envelope 10 give 4096. An envelope of 0 or less
            // ends on entry 0.
            const float reduction = (ratioFactor - 1.0f) * envelope * -819.2f + 1.0e-20f;
            // Compared as a float first: casting a huge value to int is undefined.
            const int a = reduction > 0.0f ? (reduction < (float) lastEntry ? (int) reduction : lastEntry) : 0;
            d = attenuation[a] * makeUpGain;
        }

        // Reads the sample written one step earlier. With a length of 60 and a write index of 5
        // this is 64, the second copy of slot 4; at index 0 it is 59, the slot filled last before
        // the wrap.
        const int r = writeIndex + length - 1;
        const float leftDelayed = dl[r], rightDelayed = dr[r];
        // Pan runs from 0 to 2 with 1 as the centre, where a and b are both 1 and the channels
        // pass straight through. At 0.5 half of the right channel moves to the left output; at 0
        // the left output carries the sum and the right one is silent, and 2 mirrors this.
        const float a = std::min (panSmoothed, 1.0f);
        const float b = std::min (2.0f - panSmoothed, 1.0f);
        const float gain = d * volumeSmoothed;
        float outLeft = ((1.0f - a) * rightDelayed + b * leftDelayed) * gain + 1.0e-20f;
        float outRight = ((1.0f - b) * leftDelayed + a * rightDelayed) * gain + 1.0e-20f;

        if (testTone)
        {
            tonePhase += toneIncrement;
            if (tonePhase >= twoPi)
                tonePhase -= twoPi;
            const float tone = 0.25f * (float) std::sin (tonePhase);
            // Added after the gain, so the tone is heard equally on both sides whatever the volume
            // and pan.
            outLeft += tone;
            outRight += tone;
        }

        left[n] = outLeft;
        right[n] = outRight;
        if (++writeIndex >= length)
            writeIndex = 0;
    }
}

void LayerStrip::processSettledStrip (float* left, float* right, int count) noexcept
{
    // Pan and volume at rest, no dynamics: each output is its fixed mix of the pair one sample
    // earlier, the same arithmetic as the general loop without its per-sample state.
    const int length = delayLength;
    float* const dl = delayLeft.get();
    float* const dr = delayRight.get();
    const float a = std::min (panSmoothed, 1.0f);
    const float b = std::min (2.0f - panSmoothed, 1.0f);
    const float gain = 1.0f * volumeSmoothed;
    // Has to be read before the loop below writes new input into the delay lines.
    float previousLeft = dl[writeIndex + length - 1], previousRight = dr[writeIndex + length - 1];

    // Only the last `length` inputs stay in the delay pairs.
    for (int n = std::max (0, count - length), w = (writeIndex + std::max (0, count - length)) % length; n < count; ++n)
    {
        dl[w] = dl[w + length] = left[n];
        dr[w] = dr[w + length] = right[n];
        if (++w >= length)
            w = 0;
    }
    // Advances by the full count even when only the tail was stored, so the general loop can take
    // over at the right place: length 60, index 50 and count 128 give 178 % 60 = 58.
    writeIndex = (writeIndex + count) % length;

    constexpr int chunk = 64;
    for (int start = 0; start < count; start += chunk)
    {
        const int n = std::min (chunk, count - start);
        float* const x = left + start;
        float* const y = right + start;
        float delayedLeft[chunk], delayedRight[chunk];
        delayedLeft[0] = previousLeft;
        delayedRight[0] = previousRight;
        // The outputs overwrite x and y, so the inputs are first copied one place later, behind
        // the sample carried over from the previous chunk. The last input is saved for the next
        // chunk for the same reason.
        std::copy (x, x + n - 1, delayedLeft + 1);
        std::copy (y, y + n - 1, delayedRight + 1);
        previousLeft = x[n - 1];
        previousRight = y[n - 1];
        for (int i = 0; i < n; ++i)
        {
            x[i] = ((1.0f - a) * delayedRight[i] + b * delayedLeft[i]) * gain + 1.0e-20f;
            y[i] = ((1.0f - b) * delayedLeft[i] + a * delayedRight[i]) * gain + 1.0e-20f;
        }
    }
}

// Tells whether further silence would leave the strip where it is, by trying one step of each
// glide and of the envelope without storing the result.
bool LayerStrip::isSettledInSilence() const noexcept
{
    if (testTone)
        return false;
    // The stage reads back only the pair written one sample earlier.
    const int last = writeIndex + delayLength - 1;
    if (delayLeft[(size_t) last] != 0.0f || delayRight[(size_t) last] != 0.0f)
        return false;
    const float c = context.slowSmoothingF;
    if (glide (volumeSmoothed, volumeTarget * layerGain, c) != volumeSmoothed || glide (panSmoothed, panTarget, c) != panSmoothed)
        return false;
    // Entry 0 is the level a peak of zero reads, so the envelope counts as settled once that input
    // no longer moves it.
    return ! dynamicsEnabled || nextEnvelope (amplitudeToDb[0]) == envelope;
}

void LayerStrip::processEqualiser (float* left, float* right, int count) noexcept
{
    // The settings cannot change during a render, so one coefficient set per block gives
    // the same result as recomputing it every sample.
    Coefficients k[3];
    {
        // High shelf at 8 kHz.
        const float A = eqGainTable[tableIndex (eqHighGain)];
        // The usual shelf formula at slope 1, where the bandwidth term comes down to this product.
        // At A = 1 the feedforward and feedback coefficients match, so the shelf has no effect on
        // the response.
        const float beta = std::sqrt (2.0f * A) * sin8000;
        const float cs = cos8000;
        const float a0 = (A + 1.0f) - (A - 1.0f) * cs + beta;
        k[0] = { A * ((A + 1.0f) + (A - 1.0f) * cs + beta) / a0,
                 -2.0f * A * ((A - 1.0f) + (A + 1.0f) * cs) / a0,
                 A * ((A + 1.0f) + (A - 1.0f) * cs - beta) / a0,
                 2.0f * ((A - 1.0f) - (A + 1.0f) * cs) / a0,
                 ((A + 1.0f) - (A - 1.0f) * cs - beta) / a0 };
    }
    {
        // Peaking at the mid frequency, one octave wide.
        const int g = tableIndex (eqMidGain);
        const int f = tableIndex (eqMidFrequency);
        const float A = eqGainTable[g], inverseA = inverseEqGainTable[g];
        // The cosine entry goes into b1 and a1 with neither sign nor factor, so the table has to
        // contain -2 cos of the frequency already.
        const float alpha = bandwidthTable[f], cosTerm = cosineTable[f];
        const float a0 = 1.0f + alpha * inverseA;
        k[1] = { (1.0f + alpha * A) / a0, cosTerm / a0, (1.0f - alpha * A) / a0, cosTerm / a0,
                 (1.0f - alpha * inverseA) / a0 };
    }
    {
        // Low shelf at 100 Hz.
        const float A = eqGainTable[tableIndex (eqLowGain)];
        const float beta = std::sqrt (2.0f * A) * sin100;
        const float cs = cos100;
        const float a0 = (A + 1.0f) + (A - 1.0f) * cs + beta;
        k[2] = { A * ((A + 1.0f) - (A - 1.0f) * cs + beta) / a0,
                 2.0f * A * ((A - 1.0f) - (A + 1.0f) * cs) / a0,
                 A * ((A + 1.0f) - (A - 1.0f) * cs - beta) / a0,
                 -2.0f * ((A - 1.0f) + (A + 1.0f) * cs) / a0,
                 ((A + 1.0f) + (A - 1.0f) * cs - beta) / a0 };
    }

    float* const io[2] = { left, right };
    for (int s = 0; s < 3; ++s)
    {
        const Coefficients& c = k[s];
        // The sections run in series, each over the whole block, so the mid band receives the
        // output of the high shelf and the low shelf that of the mid band.
        Section& st = sections[s];
        for (int ch = 0; ch < 2; ++ch)
        {
            float* x = io[ch];
            float x1 = st.x1[ch], x2 = st.x2[ch], y1 = st.y1[ch], y2 = st.y2[ch];
            for (int n = 0; n < count; ++n)
            {
                const float in = x[n];
                // The coefficients were divided by a0 beforehand, so no division is needed here.
                // The small constant stops the feedback from decaying into denormals during
                // silence.
                const float y = c.b0 * in + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2 + 1.0e-20f;
                x2 = x1;
                x1 = in;
                y2 = y1;
                y1 = y;
                x[n] = y;
            }
            // The history goes back into the section so that the next block continues without a
            // break.
            st.x1[ch] = x1;
            st.x2[ch] = x2;
            st.y1[ch] = y1;
            st.y2[ch] = y2;
        }
    }
}
