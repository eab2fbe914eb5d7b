#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/engine/layer/LayerTestRig.h"

namespace
{
    /** Seconds from the note off until the layer's output first stays 40 dB below its held level. */
    double releaseSeconds (double sampleRate, bool prepareTwice)
    {
        LayerTestRig rig (prepareTwice ? 22050.0 : sampleRate, 64);
        if (prepareTwice)
        {
            rig.tables.prepare (sampleRate);
            rig.layer->prepare (64, sampleRate);
        }
        rig.setPlainPatch();
        rig.layer->setEnvelope106 (0.4f);   // a release long enough to measure
        rig.layer->noteOn (60, 0.8f);
        rig.render ((int) (0.3 * sampleRate));
        float held = 0.0f;
        for (float v : rig.left)
            held = std::max (held, std::abs (v));
        const size_t noteOff = rig.left.size();
        rig.layer->noteOff (60);
        rig.render ((int) (2.0 * sampleRate));

        // The last sample above -40 dB, so a passing zero crossing does not count as the end.
        size_t last = noteOff;
        for (size_t i = noteOff; i < rig.left.size(); ++i)
            if (std::abs (rig.left[i]) > held * 0.01f)
                last = i;
        return (double) (last - noteOff) / sampleRate;
    }
}

TEST (SynthLayerRate, ReleaseTakesTheSameTimeAtEveryRate)
{
    const double reference = releaseSeconds (44100.0, false);
    ASSERT_GT (reference, 0.3);
    ASSERT_LT (reference, 1.5);
    for (double rate : { 48000.0, 96000.0, 192000.0 })
        for (bool again : { false, true })
            EXPECT_NEAR (releaseSeconds (rate, again), reference, reference * 0.03) << rate << (again ? " after 22050" : "");
}
