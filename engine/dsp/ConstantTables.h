#pragma once

/** The large constant tables, computed while the plug-in is built (tools/tablegen runs the
    builders named below and writes them out exactly) and compiled in as read-only data: no
    instance, not even the first of a process, spends time on them, and every process maps
    the same pages. Their builders stay the reference; a test checks that each table is
    bit-identical to what its builder returns. */
namespace ConstantTables
{
    /** DecimatorInterpolation::build(): the windowed sinc's lower half, centre included. */
    constexpr int decimatorInterpolationSize = 32 * 16384 / 2 + 1;
    extern const double decimatorInterpolation[decimatorInterpolationSize];

    /** BandLimitedStep::build(): the decimator's step residual. */
    constexpr int decimatorStepResidualSize = 4229;
    extern const double decimatorStepResidual[decimatorStepResidualSize];

    /** OscillatorStep::generate(): the oscillators' band-limited step, minus 1. */
    constexpr int oscillatorStepSize = 77048;
    extern const float oscillatorStep[oscillatorStepSize];

    /** LookupTables::buildFixedTables(): the engine's rate-independent curves. */
    constexpr int noteFrequencySize = 736;
    constexpr int finePitchSize = 1024;
    constexpr int curveSize = 32768;
    extern const float noteFrequency[noteFrequencySize];
    extern const float finePitchRatio[finePitchSize];
    extern const float amplitudeCurve[curveSize];
    extern const float cutoffGain[curveSize];
    extern const float resonanceGain[curveSize];
    extern const float saturation[curveSize];
    extern const float amplitudeToDb[curveSize];
    extern const float attenuation[curveSize];
    extern const float eqGain[curveSize];
    extern const float inverseEqGain[curveSize];
    extern const float gainCompensation[curveSize];
    extern const float highCutoffScale[curveSize];

    /** DistortionCurves::build(): the distortion's soft clip and level curves. */
    constexpr int distortionTanhSize = 128000;
    constexpr int distortionCurveSize = 32768;
    extern const float distortionTanh[distortionTanhSize];
    extern const float distortionLevelDb[distortionCurveSize];
    extern const float distortionGainReduction[distortionCurveSize];
}
