#pragma once

#include <vector>

/** The distortion's rate-independent curves: the soft clip tanh((i - 64000) / 6400) (offset
    by 1e-20), the level in dB 20 log10(i / 32767) (entry 0 = -320) and the gain reduction
    10^(-2i / 32767). */
namespace DistortionCurves
{
    constexpr int tanhSize = 128000;
    constexpr int curveSize = 32768;

    struct Curves
    {
        std::vector<float> tanh, levelDb, gainReduction;
    };

    /** Computes the curves (what the ConstantTables::distortion tables hold). */
    Curves build();
}
