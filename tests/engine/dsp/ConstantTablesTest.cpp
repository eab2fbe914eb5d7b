#include <gtest/gtest.h>

#include "engine/dsp/ConstantTables.h"
#include "engine/dsp/LookupTables.h"
#include "engine/dsp/OscillatorStep.h"
#include "engine/effects/BandLimitedStep.h"
#include "engine/effects/DecimatorInterpolation.h"
#include "engine/effects/DistortionCurves.h"

#include <cstring>
#include <utility>
#include <vector>

namespace
{
    /** Bit for bit: a table written by the build must be what its builder computes here. */
    template <typename Value>
    void expectIdentical (const Value* compiledIn, int size, const std::vector<Value>& computed, const char* name)
    {
        ASSERT_EQ (computed.size(), (size_t) size) << name;
        size_t firstDifference = computed.size();
        for (size_t i = 0; i < computed.size() && firstDifference == computed.size(); ++i)
            if (std::memcmp (&compiledIn[i], &computed[i], sizeof (Value)) != 0)
                firstDifference = i;
        EXPECT_EQ (firstDifference, computed.size()) << name << " differs from its builder";
    }
}

TEST (ConstantTablesTest, EveryCompiledInTableIsExactlyWhatItsBuilderComputes)
{
    expectIdentical (ConstantTables::decimatorInterpolation, ConstantTables::decimatorInterpolationSize,
                     DecimatorInterpolation::build(), "decimator interpolation");
    expectIdentical (ConstantTables::decimatorStepResidual, ConstantTables::decimatorStepResidualSize,
                     BandLimitedStep::build(), "decimator step residual");
    expectIdentical (ConstantTables::oscillatorStep, ConstantTables::oscillatorStepSize,
                     OscillatorStep::generate(), "oscillator step");

    const auto distortion = DistortionCurves::build();
    expectIdentical (ConstantTables::distortionTanh, ConstantTables::distortionTanhSize, distortion.tanh, "distortion tanh");
    expectIdentical (ConstantTables::distortionLevelDb, ConstantTables::distortionCurveSize, distortion.levelDb, "distortion level");
    expectIdentical (ConstantTables::distortionGainReduction, ConstantTables::distortionCurveSize,
                     distortion.gainReduction, "distortion gain reduction");

    const auto curves = LookupTables::buildFixedTables();
    expectIdentical (ConstantTables::noteFrequency, ConstantTables::noteFrequencySize, curves.noteFrequency, "note frequency");
    expectIdentical (ConstantTables::finePitchRatio, ConstantTables::finePitchSize, curves.finePitchRatio, "fine pitch");
    const std::pair<const float*, const std::vector<float>*> curveTables[] = {
        { ConstantTables::amplitudeCurve, &curves.amplitudeCurve }, { ConstantTables::cutoffGain, &curves.cutoffGain },
        { ConstantTables::resonanceGain, &curves.resonanceGain }, { ConstantTables::saturation, &curves.saturation },
        { ConstantTables::amplitudeToDb, &curves.amplitudeToDb }, { ConstantTables::attenuation, &curves.attenuation },
        { ConstantTables::eqGain, &curves.eqGain }, { ConstantTables::inverseEqGain, &curves.inverseEqGain },
        { ConstantTables::gainCompensation, &curves.gainCompensation }, { ConstantTables::highCutoffScale, &curves.highCutoffScale },
    };
    for (const auto& [compiledIn, computed] : curveTables)
        expectIdentical (compiledIn, ConstantTables::curveSize, *computed, "engine curve");
}
