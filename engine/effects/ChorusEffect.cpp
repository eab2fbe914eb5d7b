/*
 * Turns a stereo input into two modulated delay taps per side, mixed by level and passed through
 * an optional equaliser; the dry input is not added. Each sample is filtered, written to its
 * side's line together with feedback from the first tap, then read back at delays swept by the
 * LFOs. Setters mostly store a value or a smoothing target, and process glides towards the targets
 * sample by sample. prepare derives everything that depends on the rate and ends the glides of the
 * voices, while reset only silences the stored signal. When both gates are inactive, the taps and
 * LFOs are skipped.
 */
#include "engine/effects/ChorusEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/dsp/EffectLfoRate.h"
#include "engine/dsp/EffectLfoShape.h"

namespace
{
    constexpr int sineSize = 32768;

    // 0.5 + 0.5 sin over one cycle; shared and never written after it is built.
    const float* sharedSineTable()
    {
        static const std::unique_ptr<float[]> table = []
        {
            std::unique_ptr<float[]> t (new float[sineSize]);
            // The values run from 0 to 1, not -1 to 1, so the LFO only adds to the delay set by
            // the offset.
            for (int i = 0; i < sineSize; ++i)
                t[(size_t) i] = (float) (0.5 + 0.5 * std::sin (2.0 * 3.141592653589793 * i / sineSize));
            return t;
        }();
        return table.get();
    }
}

ChorusEffect::ChorusEffect() : ChorusEffect (nullptr, nullptr, nullptr, nullptr) {}

ChorusEffect::ChorusEffect (const float* eqGainTable, const float* inverseEqGainTable,
                            const float* filterCosineTable, const float* filterBandwidthTable)
    : interpolator (WindowedSincInterpolator::getShared()), sineTable (sharedSineTable())
{
    // Each line is twice lineSize long because process writes every sample twice, which lets a
    // read window run on without wrapping.
    for (auto& line : lines)
        line.reset (new float[2 * lineSize]());
    equaliser.setTables (eqGainTable, inverseEqGainTable, filterCosineTable, filterBandwidthTable);

    // The rates are stored directly because the prepare call at the end turns them into
    // increments; it also snaps the voices to the targets set here, so the first block starts
    // without a glide.
    voices[0].rateValue = 0.244;
    voices[1].rateValue = 0.344;
    setDepth (0.316f);
    setDelayOffset (0.278f);
    setDepth2 (0.964f);
    setDelayOffset2 (0.19f);
    setPhaseOffset (1.0f);
    setPhaseOffset2 (1.0f);
    setLevel (1.0f);
    setLevel2 (0.0f);
    setWaveform (0.0f);
    setWaveform2 (0.0f);
    setLfosLinked (0.0f);
    setFeedback (0.0f);
    lowCutHz = 33.0f;
    prepare (512, 44100.0);
}

void ChorusEffect::prepare (int blockSize, double requestedRate)
{
    buffer.setSize (blockSize);
    context.setSampleRate (requestedRate);    // ignores a rate that is not positive and finite
    // Later steps use the rate the context accepted, not the requested one, so an ignored rate
    // leaves the previous one in force throughout.
    const double sampleRate = context.sampleRate;
    // Above about 200 kHz a 0.03 s sweep would reach past the line with its 32-sample window.
    sweepLength = std::min ((int) (0.03 * sampleRate), lineSize - 1);

    for (int v = 0; v < 2; ++v)
    {
        updateIncrement (v);
        waveform[v] = waveformFor (waveformValue[v]);
        phase[v] = rightAccumulator[v] = 0.0f;
    }
    lfoSmoothing = (float) context.timeConstantCoefficient (0.01);
    for (auto& gate : gates)
    {
        gate.prepare (context);
        // The hold covers the longest sweep plus the 32-tap window, 1323 + 32 = 1355 at 44100 Hz.
        gate.setHold (sweepLength + 32);
    }

    reset();
    writeIndex = 0;

    // The low-cut keeps the user's setting across a rate change.
    setHighPass (lowCutHz);
    lowPass1Pole = std::exp (-2.0 * 3.141592653589793 * 88.5 / sampleRate);
    lowPass2Pole = std::exp (-2.0 * 3.141592653589793 * 6000.0 / sampleRate);
    for (auto& chain : chains)
        chain = InputChain();
    for (auto& smoother : lfoSmoothers)
        smoother[0] = smoother[1] = 0.0f;

    // This has to follow updateIncrement, which sets the increment targets for the new rate;
    // snapping earlier would keep the old speed and glide away from it.
    for (auto& voice : voices)
    {
        voice.increment.snap();
        voice.depth.snap();
        voice.offset.snap();
        voice.phaseOffset.snap();
        voice.level.snap();
    }
    equaliser.prepare (sampleRate);
}

void ChorusEffect::reset() noexcept
{
    // Lines start zeroed: clearing them again before anything was written would only cost time.
    if (linesWritten)
        for (auto& line : lines)
            std::fill (line.get(), line.get() + 2 * lineSize, 0.0f);
    // process sets the flag again as soon as it handles a sample, so repeated resets in between
    // skip the clearing.
    linesWritten = false;
    // The input filters and the feedback tap hold the last signal too: with feedback, one
    // stale sample written back into the cleared line would ring on after a stop.
    for (auto& chain : chains)
        chain = InputChain();
    voice1Out[0] = voice1Out[1] = 0.0f;
    equaliser.clear();
}

void ChorusEffect::updateIncrement (int v) noexcept
{
    voices[v].increment.setTarget ((float) effectLfoIncrement (voices[v].rateValue, context));
}

void ChorusEffect::setWaveform (float v) noexcept
{
    if (! isNormalisedValue (v))
        return;
    // The raw value is kept so that prepare can map it to a waveform again.
    waveformValue[0] = v;
    waveform[0] = waveformFor (v);
}

void ChorusEffect::setWaveform2 (float v) noexcept
{
    if (! isNormalisedValue (v))
        return;
    waveformValue[1] = v;
    waveform[1] = waveformFor (v);
}

void ChorusEffect::setFeedback (float v) noexcept
{
    if (! isNormalisedValue (v))
        return;
    // Full feedback is 0.95, which keeps the loop gain below 1 for a sign of 1 or -1. Amount and
    // sign are stored apart, so the two setters may be called in either order.
    feedback = 0.95f * v;
    feedbackTarget.setTarget (feedback * feedbackSign);
}

void ChorusEffect::setFeedbackSign (float v) noexcept
{
    if (! std::isfinite (v))
        return;
    feedbackSign = v;
    feedbackTarget.setTarget (feedback * feedbackSign);
}

void ChorusEffect::setLfoRate (float v) noexcept
{
    if (! isNormalisedValue (v))
        return;
    voices[0].rateValue = v;
    updateIncrement (0);
}

void ChorusEffect::setLfoRate2 (float v) noexcept
{
    if (! isNormalisedValue (v))
        return;
    voices[1].rateValue = v;
    updateIncrement (1);
}

void ChorusEffect::setHighPass (double hz) noexcept
{
    // The gain makes the response exactly 1 at Nyquist. For 33 Hz at 44100 Hz the pole is about
    // 0.9953 and the gain about 0.9977. The pole depends on the context's rate, so prepare calls
    // this after setting it.
    highPassPole = std::exp (-2.0 * 3.141592653589793 * hz / context.sampleRate);
    highPassGain = (1.0 + highPassPole) / 2.0;
}

void ChorusEffect::setLowCutFrequency (float v) noexcept
{
    if (! isNormalisedValue (v))
        return;
    // Maps 0..1 to 1..800 Hz, so the cut never reaches 0 Hz.
    lowCutHz = 799.0f * v + 1.0f;
    setHighPass (lowCutHz);
    for (auto& chain : chains)
        chain.highPass = chain.previousInput = 0.0;
}

void ChorusEffect::resyncPhases() noexcept
{
    // Left and right phases wrap at different moments and can drift apart by rounding; after this
    // copy they differ by the phase offset alone.
    rightAccumulator[0] = phase[0];
    rightAccumulator[1] = phase[1];
}

inline float ChorusEffect::lfoValue (float phi) const noexcept
{
    switch (waveform[0])
    {
        case 0:
            return (float) effectTriangle (phi);
        case 2:
            // The factor puts a phase of 2 pi at about 32767, the last entry; the clamp catches
            // rounding beyond either end.
            return sineTable[std::clamp ((int) (phi * 5215.03f), 0, sineSize - 1)];
        default:
            // With no LFO value the delay settles at the offset alone.
            return 0.0f;
    }
}

float ChorusEffect::sweepDelay (float depth, float lfo, float offset) const noexcept
{
    // Below about 1067 Hz the sweep is shorter than the interpolator's window: the taps then
    // stand at the window's own delay instead of reaching ahead of the newest sample.
    const float span = (float) std::max (sweepLength - 32, 0);
    // fmin/fmax also send a NaN to the near end: no read may leave the line.
    return std::fmin (std::fmax ((depth * lfo + offset) * 0.5f * span, 0.0f), span);
}

inline float ChorusEffect::readTap (const float* line, int w, float depth, float lfo, float offset) const noexcept
{
    // Reading from the upper copy leaves room below for the delay and the window; a delay of 0
    // ends the window on the sample just written.
    return interpolator.read (line, (double) (w + lineSize) - (double) sweepDelay (depth, lfo, offset));
}

void ChorusEffect::process (float* left, float* right, int count) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    const float k = context.mediumSmoothingF;
    const float k2 = lfoSmoothing;
    float* const line[2] = { lines[0].get(), lines[1].get() };
    linesWritten = linesWritten || count > 0;
    Voice& v1 = voices[0];
    Voice& v2 = voices[1];

    for (int n = 0; n < count; ++n)
    {
        float x[2] = { left[n], right[n] };
        for (int side = 0; side < 2; ++side)
        {
            if (x[side] != 0.0f)
                gates[side].markActive();
            if (! std::isfinite (x[side]))    // counts as input, enters as silence
                x[side] = 0.0f;
        }

        // The glides run even while the gates are idle, so parameters have already moved on when
        // sound returns.
        for (auto& voice : voices)
        {
            voice.increment.next (k);
            voice.depth.next (k);
            voice.offset.next (k);
            voice.phaseOffset.next (k);
            voice.level.next (k);
        }
        const float fb = feedbackTarget.next (k);

        const int w = writeIndex;
        for (int side = 0; side < 2; ++side)
        {
            auto& c = chains[side];
            const double in = x[side];
            c.highPass = highPassPole * c.highPass + highPassGain * (in - c.previousInput) + 1.0e-20;
            c.previousInput = in;
            c.lowPass1 = c.highPass - (c.highPass - c.lowPass1) * lowPass1Pole + 1.0e-20;
            // Well below 88.5 Hz lowPass1 follows its input and the result is 1 - 1.24 = -0.24
            // times it; well above, the signal passes almost unchanged.
            const double shelf = c.highPass - 1.24 * c.lowPass1;
            c.lowPass2 = shelf - (shelf - c.lowPass2) * lowPass2Pole + 1.0e-20;
            // The write comes before the taps are read, so the feedback is the first voice's tap
            // from the previous sample.
            line[side][w] = line[side][w + lineSize] = (float) c.lowPass2 + fb * voice1Out[side];
        }

        float y[2] = { 0.0f, 0.0f };
        if (! gates[0].isActive() && ! gates[1].isActive())
        {
            // Clearing the tap stops an old value from being fed into the line on every idle
            // sample.
            voice1Out[0] = voice1Out[1] = 0.0f;
        }
        else
        {
            phase[0] += v1.increment.current;
            if (phase[0] > twoPi)
                phase[0] -= twoPi;
            phase[1] += v2.increment.current;
            if (phase[1] > twoPi)
                phase[1] -= twoPi;
            if (linked)
                phase[1] = phase[0];

            rightAccumulator[0] += v1.increment.current;
            rightAccumulator[1] = linked ? rightAccumulator[0] : rightAccumulator[1] + v2.increment.current;
            float rightPhase[2];
            for (int i = 0; i < 2; ++i)
            {
                rightPhase[i] = rightAccumulator[i] + voices[i].phaseOffset.current;
                // The sum decides the wrap, but the accumulator is lowered too and may go
                // negative: 5.0 with an offset of 1.5 gives 6.5, which becomes a phase of 0.217
                // and an accumulator of -1.283.
                if (rightPhase[i] > twoPi)
                {
                    rightAccumulator[i] -= twoPi;
                    rightPhase[i] -= twoPi;
                }
                // A falling offset can leave the sum below 0; only the phase used for the lookup
                // is lifted, not the accumulator.
                if (rightPhase[i] < 0.0f)
                    rightPhase[i] += twoPi;
            }

            const float raw[4] = { lfoValue (phase[0]), lfoValue (phase[1]), lfoValue (rightPhase[0]), lfoValue (rightPhase[1]) };
            float lfo[4];
            for (int i = 0; i < 4; ++i)
            {
                auto& z = lfoSmoothers[i];
                // Two one-pole stages in a row round off the corners of the waveform, so the delay
                // time changes its direction gradually.
                z[0] = z[0] - (z[0] - std::max (raw[i], 0.0f)) * k2 + 1.0e-20f;
                z[1] = z[1] - (z[1] - z[0]) * k2 + 1.0e-20f;
                lfo[i] = z[1];
            }

            // lfo: left 1, left 2, right 1, right 2.
            for (int side = 0; side < 2; ++side)
            {
                const float tap1 = readTap (line[side], w, v1.depth.current, lfo[2 * side], v1.offset.current);
                const float tap2 = readTap (line[side], w, v2.depth.current, lfo[2 * side + 1], v2.offset.current);
                voice1Out[side] = tap1;
                y[side] = tap1 * v1.level.current + tap2 * v2.level.current;
            }
        }

        // The equaliser also runs on the zeros of idle samples, so its own tail can fade out.
        if (equaliser.isEnabled())
            equaliser.processSample (y[0], y[1]);
        left[n] = y[0];
        right[n] = y[1];

        if (++writeIndex >= lineSize)
            writeIndex = 0;
        // The gates follow the finished output, after the equaliser, and not the bare taps.
        gates[0].follow (y[0]);
        gates[1].follow (y[1]);
    }
}
