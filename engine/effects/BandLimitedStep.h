#pragma once

#include <vector>

#include "engine/dsp/ConstantTables.h"

/** The decimator's step residual: a minimum-phase band-limited unit step minus the unit step,
    sampled 128 times per sample over 33 samples. It starts at -1 and ends at exactly 0.
    Built when the plug-in is built: a constant table shared read-only. */
class BandLimitedStep
{
public:
    static constexpr int oversampling = 128;
    static constexpr int size = 4229;
    static constexpr int lastPhase = 4227;   // phases stop here, so index + 1 stays in the table

    static_assert (size == ConstantTables::decimatorStepResidualSize, "the constant table has the residual's size");

    static const double* residual() noexcept { return ConstantTables::decimatorStepResidual; }

    /** Computes the residual (what the constant table holds). */
    static std::vector<double> build();
};
