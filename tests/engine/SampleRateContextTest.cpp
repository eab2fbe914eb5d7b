/*
 * Checks that a rate context recomputes its constants when the rate changes, and that sample
 * buffers zero themselves on resize and clear. The rate tests take one context through a list of
 * rates, so state carried over from the previous rate is tested too. 44100 Hz is the reference:
 * there the ratios are 1 and the smoothing coefficients equal their written values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/dsp/SampleBuffer.h"
#include "engine/dsp/SampleRateContext.h"

TEST (SampleRateContext, DerivedConstantsAtKnownRates)
{
    SampleRateContext c;
    EXPECT_DOUBLE_EQ (c.inverseRatio, 1.0);
    EXPECT_DOUBLE_EQ (c.k, 1.0);
    EXPECT_DOUBLE_EQ (c.growth, 1.0);
    EXPECT_DOUBLE_EQ (c.kCubed, 1.0);
    EXPECT_EQ (c.rateIndex, 0);

    c.setSampleRate (88200.0);
    EXPECT_DOUBLE_EQ (c.inverseRatio, 0.5);
    // The expected k values fit 2 * (1 - 0.5^inverseRatio): a ratio of 1 gives 1, 0.5 gives 0.5858
    // and 2 gives 1.5.
    EXPECT_NEAR (c.k, 0.58578644, 1e-8);
    EXPECT_EQ (c.rateIndex, 2);

    // An unlisted rate keeps the previous index.
    c.setSampleRate (22050.0);
    EXPECT_DOUBLE_EQ (c.k, 1.5);
    EXPECT_EQ (c.rateIndex, 2);

    for (auto [rate, index] : { std::pair { 48000.0, 1 }, { 96000.0, 3 }, { 192000.0, 4 }, { 44100.0, 0 } })
    {
        c.setSampleRate (rate);
        EXPECT_EQ (c.rateIndex, index) << rate;
    }

    for (double bad : { 0.0, -48000.0, std::nan (""), HUGE_VAL })
    {
        c.setSampleRate (bad);
        EXPECT_DOUBLE_EQ (c.sampleRate, 44100.0) << bad;
        EXPECT_DOUBLE_EQ (c.k, 1.0) << bad;
    }
}

// The smoothers are one-pole glides written for 44100 Hz: exact there, and as long in seconds
// at other rates (1 - (1 - c)^(44100 / rate)), not k c.
TEST (SampleRateContext, SmoothingCoefficientsKeepTheirTimeInSeconds)
{
    SampleRateContext c;
    EXPECT_EQ (c.slowSmoothingF, 0.002f);
    EXPECT_EQ (c.mediumSmoothingF, 0.005f);
    EXPECT_EQ (c.verySlowSmoothingF, 0.0005f);
    EXPECT_EQ (c.timeConstantCoefficient (0.1), 0.1);

    for (double rate : { 22050.0, 48000.0, 96000.0, 192000.0 })
    {
        c.setSampleRate (rate);
        const double r = 44100.0 / rate;
        // At 22050 Hz r is 2, so 0.002 becomes 1 - 0.998^2 = 0.003996, slightly less than double.
        EXPECT_NEAR (c.slowSmoothing, 1.0 - std::pow (0.998, r), 1e-12) << rate;
        EXPECT_NEAR (c.slowSmoothing2F, c.slowSmoothingF, 0.0f) << rate;
        EXPECT_NEAR (c.mediumSmoothingF, 1.0 - std::pow (0.995, r), 1e-8) << rate;
        EXPECT_NEAR (c.verySlowSmoothingF, 1.0 - std::pow (0.9995, r), 1e-9) << rate;
        // After one second of samples a glide has gone as far at every rate.
        EXPECT_NEAR (std::pow (1.0 - c.slowSmoothing, rate), std::pow (0.998, 44100.0), 1e-12) << rate;
        // A coefficient of 1 reaches its target in one sample, and 1 - 0^r stays 1 at each of
        // these rates.
        EXPECT_EQ (c.timeConstantCoefficient (1.0), 1.0);
    }
}

TEST (SampleBuffer, SameSizeKeepsStorageAndZeroes)
{
    SampleBuffer b (64);
    float* before = b.get();
    b.get()[10] = 1.0f;
    b.setSize (64);
    // A resize to the same size must keep the pointer valid but not the old contents.
    EXPECT_EQ (b.get(), before);
    EXPECT_EQ (b.get()[10], 0.0f);

    StereoSampleBuffer s (16);
    s.getLeft()[3] = 2.0f;
    s.getRight()[4] = 3.0f;
    s.clear();
    EXPECT_EQ (s.getLeft()[3], 0.0f);
    EXPECT_EQ (s.getRight()[4], 0.0f);
}
