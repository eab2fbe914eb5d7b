#pragma once

#include "engine/dsp/ActivityGate.h"
#include "engine/dsp/SampleRateContext.h"

/** Insert effect "Tremolo": each side times 1 - depth x LFO (triangle or sine), the right
    side's LFO shifted by the stereo spread. Processes in place. */
class TremoloEffect
{
public:
    static constexpr int sineTableSize = 32768;

    TremoloEffect();

    /** Recomputes everything rate-dependent from the stored values, so the layer may call it
        again whenever the sample rate changes. */
    void prepare (double sampleRate) noexcept;

    void setRate (double v) noexcept;
    void setWaveform (bool sine) noexcept;
    void setDepth (double v) noexcept;
    void setStereoSpread (double v) noexcept;

    void process (float* left, float* right, int count) noexcept;

    double getRateHz() const noexcept { return rateHz; }

private:
    float lfoValue (float phase) const noexcept;

    SampleRateContext context;
    const float* sineTable = nullptr;   // shared, read-only

    double rateValue = 0.244, waveformValue = 0.0;
    int waveform = 0;
    double depth = 0.0, spreadValue = 1.0;

    float smoothedIncrement = 0.0f, smoothedOffset = 0.0f;
    double rateHz = 0.0;
    float targetIncrement = 0.0f, targetOffset = 0.0f;

    float phase = 0.0f;
    float lfoSmoothers[2][2] {};
    float lfoSmoothing = 0.01f;
    ActivityGate gates[2];
};
