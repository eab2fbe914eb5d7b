/*
 * Feeds CoreMeters layer peaks and blocks of effect samples and checks the levels and clip flags
 * it gives back. takeLayerPeak() and advance() change the running state; the tests call publish()
 * before they read display levels or flags. A layer's right value sits 8 places after its left, so
 * layer 3 is at 3 and 11.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/CoreMeters.h"

namespace
{
    /** Steps the meters one sample at a time with silent effect returns and counts the samples
        until the layer's published clip flag goes out, and how many of them the peak spent above 1.5. */
    struct ClipRun { int samplesUntilOut = -1; int samplesAbovePeakLimit = 0; };

    // Publishes after each single sample, so the flag is seen to go out on the exact sample.
    // samplesAbovePeakLimit is overwritten while the peak stays above 1.5 and ends as the last
    // such sample; samplesUntilOut stays -1 if the limit runs out first.
    ClipRun runUntilClipGoesOut (CoreMeters& meters, int index, int limit)
    {
        static const float silence[1] {};
        const float* fx[CoreMeters::numFxValues] = { silence, silence, silence, silence, silence, silence };
        ClipRun run;
        // The hold is counted down in floats: allow half a percent of rounding.
        for (int n = 1; n <= limit; ++n)
        {
            meters.advance (fx, 1);
            if (meters.getPeak (index) > 1.5f)
                run.samplesAbovePeakLimit = n;
            meters.publish();
            uint8_t flags[CoreMeters::numLayerValues] {};
            meters.getLayerClipFlags (flags);
            if (flags[index] == 0)
            {
                run.samplesUntilOut = n;
                return run;
            }
        }
        return run;
    }
}

TEST (CoreMeters, LayerClipFlagHoldsForItsTimeAfterThePeakFalls)
{
    struct Row { double rate; int holdSamples; };
    for (const Row row : { Row { 44100.0, 25000 }, Row { 88200.0, 50000 } })
    {
        SampleRateContext context;
        context.setSampleRate (row.rate);
        CoreMeters meters;
        meters.prepare (context);

        meters.takeLayerPeak (3, 1.6f, 0.2f);     // layer 3 left; its right stays quiet
        const ClipRun run = runUntilClipGoesOut (meters, 3, 200000);
        ASSERT_GT (run.samplesAbovePeakLimit, 0) << row.rate;
        // The hold counts from the fall of the peak, so the samples spent above 1.5 are taken off.
        // 25000 samples at 44100 Hz and 50000 at 88200 Hz are the same 0.567 seconds.
        EXPECT_NEAR (run.samplesUntilOut - run.samplesAbovePeakLimit, row.holdSamples, row.holdSamples / 200) << row.rate;

        uint8_t flags[CoreMeters::numLayerValues] {};
        meters.getLayerClipFlags (flags);
        EXPECT_EQ (flags[3 + 8], 0);
    }
}

TEST (CoreMeters, PeaksAreSignedAndShapedForTheDisplay)
{
    CoreMeters meters;
    SampleRateContext context;
    meters.prepare (context);

    // Taken as a magnitude, 1.8 would outlast the later 0.25 and light the clip flag; neither may
    // happen.
    meters.takeLayerPeak (0, -1.8f, 0.5f);   // a negative sample raises nothing
    meters.takeLayerPeak (0, 0.25f, 0.1f);   // lower than the held right: the right stays
    meters.publish();

    float levels[CoreMeters::numLayerValues] {};
    meters.getLayerMeterLevels (levels);
    EXPECT_NEAR (levels[0], CoreMeters::displayValue (0.25f), 1.0e-6f);
    EXPECT_NEAR (levels[8], CoreMeters::displayValue (0.5f), 1.0e-6f);
    // A layer with no peak shows displayValue (0), which is about 0.051 and not 0.
    EXPECT_NEAR (levels[1], CoreMeters::displayValue (0.0f), 1.0e-6f);
    EXPECT_NEAR (CoreMeters::displayValue (0.0f), 0.0510851f, 1.0e-6f);
    EXPECT_LT (CoreMeters::displayValue (1.0f), 1.0f);

    uint8_t clips[CoreMeters::numLayerValues] {};
    meters.getLayerClipFlags (clips);
    for (auto c : clips)
        EXPECT_EQ (c, 0);
}

TEST (CoreMeters, EffectClipLightsAboveOneAndGoesOutAfterItsHold)
{
    SampleRateContext context;
    CoreMeters meters;
    meters.prepare (context);

    std::vector<float> quiet (1000, 0.9f), loud (1000, 0.9f);
    loud[500] = 1.01f;
    const float* fx[CoreMeters::numFxValues] = { quiet.data(), quiet.data(), quiet.data(), loud.data(), quiet.data(), quiet.data() };
    meters.advance (fx, 1000);
    meters.publish();

    uint8_t flags[CoreMeters::numFxValues] {};
    meters.getFxClipFlags (flags);
    EXPECT_EQ (flags[3], 1);     // FX2 right
    for (int j : { 0, 1, 2, 4, 5 })
        EXPECT_EQ (flags[j], 0) << j;

    const float* silent[CoreMeters::numFxValues] = { quiet.data(), quiet.data(), quiet.data(), quiet.data(), quiet.data(), quiet.data() };
    // 25 blocks add 25000 samples to the 499 after the loud one, enough for the hold to run out.
    // The 0.9 samples stay below 1 and do not light the flag again.
    for (int n = 0; n < 25; ++n)
        meters.advance (silent, 1000);
    meters.publish();
    meters.getFxClipFlags (flags);
    EXPECT_EQ (flags[3], 0);
}
