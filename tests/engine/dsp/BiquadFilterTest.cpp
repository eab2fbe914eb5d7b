#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "engine/dsp/BiquadFilter.h"
#include "tests/engine/effects/EffectTestSignals.h"

namespace
{
    // Steady-state gain of a sine of f Hz through the filter, measured on its output.
    double measuredGain (BiquadFilter& filter, double f, double sampleRate)
    {
        filter.reset();
        const int count = (int) sampleRate;
        auto x = effecttest::sine (f, sampleRate, count);
        for (auto& s : x)
            s = (float) filter.processSample (s);
        return effecttest::amplitudeAt (x, f, sampleRate, count / 2);
    }

    double magnitude (const BiquadFilter& filter, double f, double sampleRate)
    {
        double b0, b1, b2, a1, a2;
        filter.getCoefficients (b0, b1, b2, a1, a2);
        const auto z = std::polar (1.0, -effecttest::twoPi * f / sampleRate);
        return std::abs ((b0 + b1 * z + b2 * z * z) / (1.0 + a1 * z + a2 * z * z));
    }
}

TEST (BiquadFilter, LowPassHasUnityDcAndQAtCutoff)
{
    BiquadFilter lp;
    lp.setup (BiquadFilter::lowPass, 150.0f, 44100.0, 0.5f);
    EXPECT_NEAR (magnitude (lp, 0.0, 44100.0), 1.0, 1e-9);
    EXPECT_NEAR (measuredGain (lp, 150.0, 44100.0), 0.5, 1e-3);
    EXPECT_NEAR (measuredGain (lp, 5.0, 44100.0), 1.0, 2e-3);
    EXPECT_LT (measuredGain (lp, 5000.0, 44100.0), 0.002);
}

TEST (BiquadFilter, TypesAtTheirCentreFrequency)
{
    struct Case { unsigned int type; double dc, atF0, nearNyquist; };
    const Case cases[] = {
        { BiquadFilter::lowPass,  1.0, 0.707, 0.0 },
        { BiquadFilter::highPass, 0.0, 0.707, 1.0 },
        { BiquadFilter::bandPass, 0.0, 1.0,   0.0 },
        { BiquadFilter::notch,    1.0, 0.0,   1.0 },
    };
    for (double rate : { 22050.0, 44100.0, 192000.0 })
        for (const auto& c : cases)
        {
            BiquadFilter f;
            f.setup (c.type, 1000.0f, rate, 0.70710678f);
            EXPECT_NEAR (magnitude (f, 0.0, rate), c.dc, 1e-6) << c.type << " at " << rate;
            EXPECT_NEAR (measuredGain (f, 1000.0, rate), c.atF0, 2e-3) << c.type << " at " << rate;
            EXPECT_NEAR (magnitude (f, rate * 0.5, rate), c.nearNyquist, 1e-6) << c.type << " at " << rate;
        }
}

TEST (BiquadFilter, UnknownTypeKeepsTheCoefficientsAndBadValuesAreSafe)
{
    BiquadFilter f;
    f.setup (BiquadFilter::bandPass, 1000.0f, 44100.0, 2.0f);
    double before[5], after[5];
    f.getCoefficients (before[0], before[1], before[2], before[3], before[4]);

    f.setup (4, 3000.0f, 44100.0, 0.3f);
    f.getCoefficients (after[0], after[1], after[2], after[3], after[4]);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (before[i], after[i]);

    // Zero Q, NaN and frequencies beyond Nyquist never give a non-finite or unstable section.
    for (float q : { 0.0f, -1.0f, NAN })
        for (float fr : { 0.0f, 30000.0f, NAN, INFINITY })
        {
            BiquadFilter g;
            g.setup (BiquadFilter::lowPass, fr, 44100.0, q);
            double y = 0.0;
            for (int i = 0; i < 1000; ++i)
                y = g.processSample (i == 0 ? 1.0 : 0.0);
            EXPECT_TRUE (std::isfinite (y));
        }
}
