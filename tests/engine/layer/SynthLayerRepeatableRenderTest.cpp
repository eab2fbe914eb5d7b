/*
 * Renders the same four-note chord in freshly built rigs and compares the left channels sample for
 * sample: seed 3 twice must agree exactly, seed 4 must differ.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dsp/FastRandom.h"
#include "tests/engine/layer/LayerTestRig.h"

namespace
{
    // A chord of saws: every voice's start phase and tuning scatter shows in the sum.
    std::vector<float> renderChordAfterSeed (uint64_t seed)
    {
        // Comes before the rig, so that the layer is built under this seed.
        FastRandom::repeatFreshSeeds (seed);
        LayerTestRig rig;
        rig.setPlainPatch();
        for (int note : { 48, 55, 60, 64 })
            rig.layer->noteOn (note, 0.8f);
        rig.render (8192);
        return rig.left;
    }
}

TEST (SynthLayerRepeatableRender, LayersBuiltAfterTheSameSeedRenderTheSame)
{
    const auto first = renderChordAfterSeed (3);
    const auto again = renderChordAfterSeed (3);
    const auto other = renderChordAfterSeed (4);

    float peak = 0.0f;
    for (float x : first)
        peak = std::max (peak, std::abs (x));
    // Two silent renders would also be equal, so silence fails first.
    ASSERT_GT (peak, 0.01f);
    EXPECT_EQ (first, again);
    EXPECT_NE (first, other);
}
