#pragma once

#include <vector>

/** The decimator's interpolation filter: a 32-tap, 16384-phase Blackman-windowed sinc, tap t
    of phase p at t x phases + p. It is even about its centre (taps x phases / 2), so only
    the lower half is stored: entry i above the centre is entry 2 x centre - i. */
namespace DecimatorInterpolation
{
    constexpr int taps = 32;
    constexpr int phases = 16384;
    constexpr int centre = taps * phases / 2;

    /** Entries 0..centre (what ConstantTables::decimatorInterpolation holds). */
    std::vector<double> build();
}
