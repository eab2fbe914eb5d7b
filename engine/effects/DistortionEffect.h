#pragma once

#include "engine/dsp/DcBlocker.h"
#include "engine/dsp/SampleRateContext.h"

/** Insert effect "Distortion": preamp, a stereo-linked 10:1 compressor with make-up gain
    ("Dynamics") and a tanh soft clip above a threshold, run at four times the sample rate.
    Processes in place and returns the full result. The clip is symmetric, but a wave that
    is not (a narrow pulse, a saw over its sub) comes out of it with a DC offset, which
    eats headroom and clicks at note starts: each side ends in a DC blocker at 3 Hz. */
class DistortionEffect
{
public:
    static constexpr int tanhTableSize = 128000;
    static constexpr int curveTableSize = 32768;
    static constexpr int numTaps = 64;
    static constexpr int branchTaps = 16;
    static constexpr double dcBlockerCornerHz = 3.0;

    DistortionEffect();

    /** Recomputes the rate-dependent coefficients only; nothing is cleared. */
    void prepare (double sampleRate) noexcept;
    /** The smoothed settings jump to their targets (nothing fades in from older values). */
    void settle() noexcept;

    void setDynamics (float v) noexcept;
    void setPreamp (float v) noexcept;
    void setThreshold (float v) noexcept;
    void setShape (float v) noexcept;

    void process (float* left, float* right, int count) noexcept;

    /** Make-up gain in dB for a "Dynamics" value. */
    static double makeupGainDb (double v) noexcept;

private:
    struct Tables;
    struct Side
    {
        bool active = false;
        float input[2 * branchTaps] {};              // mirrored: 16 contiguous entries from index + 1
        int inputIndex = 0;
        float shaped[2 * branchTaps * 4] {};         // mirrored groups of four shaped values
        int shapedIndex = 0;
        DcBlocker dcBlocker;
    };

    static const Tables& sharedTables();
    float oversample (Side& side, float x, float threshold, float shape) noexcept;

    SampleRateContext context;
    const Tables* tables = nullptr;   // shared, read-only

    // Shape starts at its softest setting, never 0: the clip divides by it.
    float preamp = 0.0f, threshold = 0.0f, shape = 1.0f, dynamicsThreshold = 0.0f;
    float smoothedPreamp = 0.0f, smoothedThreshold = 0.0f, smoothedShape = 1.0f;
    float makeupGain = 0.0f, smoothedMakeupGain = 0.0f;

    float makeupSmoothing = 0.001f;
    float attack = 0.0f, release = 0.0f;
    float envelope = 0.0f;

    Side sides[2];
};
