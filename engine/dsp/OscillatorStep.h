#pragma once

#include <vector>

/** The oscillators' band-limited step: a minimum-phase, Kaiser-windowed sinc over
    36 zero crossings each side, integrated into a unit step and sampled 1024 times
    per output sample. Stored as step - 1, so it runs from -1 through the overshoot
    (about +0.23, some 6.7 samples in) to exactly 0; every entry from the end of the
    step on is 0. */
struct OscillatorStep
{
    static constexpr int oversampling = 1024;
    static constexpr int zeroCrossings = 36;
    static constexpr int stepLength = 2 * zeroCrossings * oversampling + 1;   // 73729
    static constexpr int tableSize = 77048;

    /** Computes the table (what ConstantTables::oscillatorStep holds). */
    static std::vector<float> generate();
};
