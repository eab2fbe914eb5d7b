#pragma once

#include <algorithm>
#include <memory>

#include "engine/dsp/ActivityGate.h"
#include "engine/dsp/NormalisedValue.h"
#include "engine/dsp/ReturnEqualiser.h"
#include "engine/dsp/SampleBuffer.h"
#include "engine/dsp/SampleRateContext.h"
#include "engine/dsp/Smoother.h"
#include "engine/dsp/WindowedSincInterpolator.h"

/** The modulated delay block behind the Chorus, Flanger and String Ensemble inserts and the
    global chorus (FX3). Per side one line read by two taps whose delays are swept by two LFOs;
    the right side's LFOs are shifted by a phase offset. Returns only the wet signal, in place. */
class ChorusEffect
{
public:
    static constexpr int lineSize = 6000;
    // Setters taking a normalised value ignore anything outside 0..1 (NaN included).

    /** A layer's instance: no return equaliser. */
    ChorusEffect();
    /** The global instance, with the tables of its return equaliser. */
    ChorusEffect (const float* eqGainTable, const float* inverseEqGainTable,
                  const float* filterCosineTable, const float* filterBandwidthTable);

    void prepare (int blockSize, double sampleRate);
    /** Clears the lines, the input filters, the feedback tap and the equaliser histories. */
    void reset() noexcept;
    void process (float* left, float* right, int count) noexcept;
    /** The global instance's form: processes its own buffer, which holds the FX3 send mix. */
    void processOwnBuffer (int count) noexcept { process (buffer.getLeft(), buffer.getRight(), std::min (count, buffer.getSize())); }

    void setLfoRate (float v) noexcept;
    void setLfoRate2 (float v) noexcept;
    void setDepth (float v) noexcept { if (isNormalisedValue (v)) voices[0].depth.setTarget (v); }
    void setDepth2 (float v) noexcept { if (isNormalisedValue (v)) voices[1].depth.setTarget (v); }
    void setDelayOffset (float v) noexcept { if (isNormalisedValue (v)) voices[0].offset.setTarget (v); }
    void setDelayOffset2 (float v) noexcept { if (isNormalisedValue (v)) voices[1].offset.setTarget (v); }
    void setPhaseOffset (float v) noexcept { if (isNormalisedValue (v)) voices[0].phaseOffset.setTarget (v * pi); }
    void setPhaseOffset2 (float v) noexcept { if (isNormalisedValue (v)) voices[1].phaseOffset.setTarget (v * pi); }
    void setWaveform (float v) noexcept;
    void setWaveform2 (float v) noexcept;
    void setLevel (float v) noexcept { if (isNormalisedValue (v)) voices[0].level.setTarget (v); }
    void setLevel2 (float v) noexcept { if (isNormalisedValue (v)) voices[1].level.setTarget (v); }
    void setFeedback (float v) noexcept;
    /** +1 or -1 (Invert). */
    void setFeedbackSign (float v) noexcept;
    void setLfosLinked (float v) noexcept { linked = v >= 0.5f; }
    /** Low-cut corner 799 v + 1 Hz; clears the high-pass state. */
    void setLowCutFrequency (float v) noexcept;
    /** Right LFO accumulators take the left phases (mono sweep with phase offset 0). */
    void resyncPhases() noexcept;
    /** The return equaliser's tables (the engine's, moved when the engine's tables move). */
    void setReturnEqTables (const float* eqGainTable, const float* inverseEqGainTable,
                            const float* filterCosineTable, const float* filterBandwidthTable) noexcept
    {
        equaliser.setTables (eqGainTable, inverseEqGainTable, filterCosineTable, filterBandwidthTable);
    }
    void setReturnEqEnabled (bool on) noexcept { equaliser.setEnabled (on); }
    void setReturnEqGain210 (float v) noexcept { equaliser.setLowShelfGain (v); }
    void setReturnEqGain211 (float v) noexcept { equaliser.setMidGain (v); }
    void setReturnEqMidFrequency (float v) noexcept { equaliser.setMidFrequency (v); }
    void setReturnEqGain213 (float v) noexcept { equaliser.setHighShelfGain (v); }

    StereoSampleBuffer& getBuffer() noexcept { return buffer; }
    /** Samples the full sweep spans: 0.03 s, limited so the deepest tap stays in the line. */
    int getSweepLength() const noexcept { return sweepLength; }
    float getLowCutFrequency() const noexcept { return lowCutHz; }
    bool isSideActive (int side) const noexcept { return gates[side].isActive(); }
    float getLeftPhase (int lfo) const noexcept { return phase[lfo]; }
    /** The normalised LFO rate value of voice 0 or 1 as last set. */
    double getLfoRateValue (int voice) const noexcept { return voices[voice].rateValue; }
    // Targets of voice 0 or 1 as last set.
    float getDepthTarget (int voice) const noexcept { return voices[voice].depth.target; }
    float getDelayOffsetTarget (int voice) const noexcept { return voices[voice].offset.target; }
    float getLevelTarget (int voice) const noexcept { return voices[voice].level.target; }
    float getPhaseOffsetTarget (int voice) const noexcept { return voices[voice].phaseOffset.target; }
    const ReturnEqualiser& getReturnEqualiser() const noexcept { return equaliser; }
    /** Delay in samples heard from voice 0 or 1 at an LFO value (current smoothed settings). */
    float getTapDelay (int voice, float lfo) const noexcept
    {
        return sweepDelay (voices[voice].depth.current, lfo, voices[voice].offset.current) + 16.0f;
    }

private:
    static constexpr float pi = 3.14159265358979f;
    static constexpr float twoPi = 6.28318530717959f;

    struct Voice
    {
        Smoother increment, depth, offset, phaseOffset, level;
        double rateValue = 0.0;
    };

    static int waveformFor (float v) noexcept { return (int) (5.0f * v + 0.5f); }
    float lfoValue (float phi) const noexcept;
    void updateIncrement (int voice) noexcept;
    void setHighPass (double hz) noexcept;
    /** Read-position distance of a tap, kept inside the sweep whatever the settings. */
    float sweepDelay (float depth, float lfo, float offset) const noexcept;
    float readTap (const float* line, int w, float depth, float lfo, float offset) const noexcept;

    SampleRateContext context;
    int sweepLength = 1323;
    const WindowedSincInterpolator& interpolator;
    const float* sineTable;
    std::unique_ptr<float[]> lines[2];    // each sample stored at w and w + lineSize
    bool linesWritten = false;            // since they were last cleared
    int writeIndex = 0;

    Voice voices[2];
    float waveformValue[2] { 0.0f, 0.0f };
    int waveform[2] { 0, 0 };
    float feedback = 0.0f, feedbackSign = 0.0f;
    Smoother feedbackTarget;
    bool linked = false;
    float lowCutHz = 33.0f;

    float phase[2] {}, rightAccumulator[2] {};
    float lfoSmoothers[4][2] {};    // left 1, left 2, right 1, right 2; two stages each
    float lfoSmoothing = 0.01f;
    float voice1Out[2] {};          // last voice-1 taps, the feedback source

    struct InputChain { double highPass = 0, previousInput = 0, lowPass1 = 0, lowPass2 = 0; };
    InputChain chains[2];
    double highPassPole = 0.0, highPassGain = 0.0, lowPass1Pole = 0.0, lowPass2Pole = 0.0;

    ActivityGate gates[2];
    ReturnEqualiser equaliser;
    StereoSampleBuffer buffer;
};
