#pragma once

#include "engine/dsp/FastRandom.h"
#include "engine/dsp/SampleRateContext.h"
#include "engine/effects/DecimatorInterpolation.h"

/** Insert effect "Decimator": takes a new value of the input at a reduced rate (read between
    samples by a windowed-sinc interpolator), amplifies and quantises it with dither and holds
    it; each step between held values is rendered band-limited, to the host rate or (anti-alias
    mode) to the reduced rate. Processes in place and returns the full result. */
class DecimatorEffect
{
public:
    static constexpr int taps = DecimatorInterpolation::taps;
    static constexpr int phases = DecimatorInterpolation::phases;
    static constexpr int numEvents = 32;

    DecimatorEffect();

    /** Clears the input ring and the pending steps and re-applies the frequency value. */
    void prepare (double sampleRate) noexcept;

    /** Reduced rate P(v) x 44100 Hz, limited to the host rate. */
    void setFrequency (double v) noexcept;
    void setAntiAliasMode (bool on) noexcept;
    void setPreamp (double v) noexcept;
    /** Quantisation to 2^(round(16 v) + 1) - 1 levels; v = 1 (131071 levels) turns it off. */
    void setQuantize (double v) noexcept;

    void process (float* left, float* right, int count) noexcept;

    /** The frequency map P(v) clamped to 0.001..1 (reduced rate / 44100 Hz). */
    static double mapFrequency (double v) noexcept;

    double getHeldValue (int side) const noexcept { return held[side]; }
    double getStep() const noexcept { return step; }

private:
    struct Event { double stepSize[2]; double phase; };

    SampleRateContext context;
    const double* interpolationTable = nullptr;   // constant: the lower half, centre included
    const double* stepResidual = nullptr;         // shared, read-only

    double inputRing[2][2 * taps] {};   // mirrored: 32 consecutive entries never wrap
    int writeIndex = 0;

    double preamp = 1.0, frequencyValue = 1.0, step = 1.0, period = 1.0;
    bool antiAlias = false;
    double residualRate = 128.0, levels = 65537.0, accumulator = 0.0;

    Event events[numEvents] {};
    int eventIndex = 0;
    double held[2] {};

    FastRandom dither { 1732584193u };
};
