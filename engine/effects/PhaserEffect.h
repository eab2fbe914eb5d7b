#pragma once

#include "engine/dsp/ActivityGate.h"
#include "engine/dsp/SampleRateContext.h"

/** Insert effect "Phaser" (also behind the string ensemble): per side the high-passed input
    plus a chain of two swept second-order all-passes, run two steps per sample with feedback.
    Returns the full mix in place. */
class PhaserEffect
{
public:
    static constexpr int sweepTableSize = 16384;

    PhaserEffect();

    void prepare (double sampleRate) noexcept;
    /** The smoothed settings jump to their targets (nothing fades in from older values). */
    void settle() noexcept;

    void setLfoRate (double v) noexcept;
    void setLfoRate2 (double v) noexcept;
    void setLfoDepth (double v) noexcept;
    void setLfoDepth2 (double v) noexcept;
    void setSweepBase (double v) noexcept;
    void setFeedback (double v) noexcept;
    void setStereo (double v) noexcept;
    void setOutputGain (double v) noexcept;

    void process (float* left, float* right, int count) noexcept;

    /** Frequency factor of the sweep at a sample rate: listed rates exact, others interpolated. */
    static double rateFactorFor (double sampleRate) noexcept;

    double getRateFactor() const noexcept { return rateFactor; }
    /** Centre frequency of a side's all-pass sections at its last processed sample. */
    double getSweepFrequencyHz (int side) const noexcept { return sides[side].frequency; }
    double getLfoPhase() const noexcept { return lfo1Phase; }

private:
    struct HighPass
    {
        double state = 0.0, previousInput = 0.0;
        double process (double x, double pole, double gain) noexcept
        {
            state = pole * state + gain * x - gain * previousInput + 1.0e-20;
            previousInput = x;
            return state;
        }
    };

    struct AllPass
    {
        float u1 = 0, u2 = 0, y1 = 0, y2 = 0;
        float process (float u, float a1, float a2) noexcept
        {
            const float y = a2 * u + a1 * u1 + u2 - a1 * y1 - a2 * y2 + 1.0e-20f;
            u2 = u1;
            u1 = u;
            y2 = y1;
            y1 = y;
            return y;
        }
    };

    struct Side
    {
        HighPass lowCut, boostHighPass;
        double sweep = 0.0, smoothedSweep = 0.0, frequency = 0.0;
        AllPass sections[2];
        float lastChainOutput = 0.0f;
        ActivityGate gate;
    };

    float renderSide (Side& side, float x, double lfo1, double lfo2,
                      float depth1, float base, float depth2) noexcept;
    void updateIncrements() noexcept;

    SampleRateContext context;
    const double* sweepTable = nullptr;   // shared, read-only

    double lfoRateValue = 0.288, lfoDepth = 0.792, sweepBase = 0.048;
    double lfoRateValue2 = 0.0, lfoDepth2 = 0.0;
    double feedbackValue = 0.0, feedback = 0.0;
    double stereoOffset = 0.056 * 3.141592653589793;
    double outputGainValue = 0.5, outputGain = 1.0;

    double rateFactor = 1.0;
    double lowCutPole = 0.0, lowCutGain = 0.0, boostPole = 0.0, boostGain = 0.0;

    Side sides[2];

    double lfo1Phase = 0.0, lfo1Increment = 0.0, lfo2Phase = 0.0, lfo2Increment = 0.0;
    double rightAccumulator1 = 0.0, rightAccumulator2 = 0.0;
    float smoothedOffset = 0.0f;

    float smoothedGain = 0.0f, smoothedDepth1 = 0.0f, smoothedBase = 0.0f, smoothedDepth2 = 0.0f;
    double sweepSmoothing = 0.01;
};
