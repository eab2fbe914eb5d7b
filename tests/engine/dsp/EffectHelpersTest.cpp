#include <gtest/gtest.h>

#include <cmath>

#include "engine/dsp/ActivityGate.h"
#include "engine/dsp/EffectLfoRate.h"
#include "engine/dsp/ReturnEqualiser.h"
#include "engine/dsp/Smoother.h"
#include "tests/engine/EffectTables.h"

TEST (EffectHelpers, LfoRateMapEndpoints)
{
    EXPECT_NEAR (effectLfoRateHz (0.0), 0.01, 1e-9);
    EXPECT_NEAR (effectLfoRateHz (0.5), 0.5, 1e-3);
    EXPECT_NEAR (effectLfoRateHz (1.0), 20.0, 1e-6);
    EXPECT_NEAR (effectLfoRateHz (0.244), 0.0736, 1e-4);
}

TEST (EffectHelpers, SmootherReachesTargetWithItsTimeConstant)
{
    Smoother s;
    s.setTarget (1.0f);
    int steps = 0;
    while (s.current < 1.0f - (float) std::exp (-1.0) && steps < 100000)
    {
        s.next (0.001f);
        ++steps;
    }
    EXPECT_NEAR (steps, 1000, 2);   // one time constant is 1 / c samples

    s.snap();
    EXPECT_EQ (s.current, 1.0f);
}

TEST (EffectHelpers, ActivityGateDecaysAndHolds)
{
    SampleRateContext context;
    ActivityGate gate;
    gate.prepare (context);

    gate.retrigger();
    int quietAfter = 0;
    while (gate.isActive() && quietAfter < 1000000)
    {
        gate.follow (0.0);
        ++quietAfter;
    }
    EXPECT_NEAR (quietAfter, 108190, 5);   // ln(2e-5) / ln(0.9999)

    // Without a follower the side stops at once; a hold keeps it for that many samples.
    gate.markActive();
    gate.follow (0.0);
    EXPECT_FALSE (gate.isActive());

    gate.setHold (100);
    gate.markActive();
    for (int i = 0; i < 100; ++i)
    {
        gate.follow (0.0);
        EXPECT_TRUE (gate.isActive());
    }
    gate.follow (0.0);
    EXPECT_FALSE (gate.isActive());

    // Only positive excursions raise the follower.
    gate.setHold (0);
    gate.markActive();
    gate.follow (-1.0);
    EXPECT_FALSE (gate.isActive());
}

namespace
{
    // Steady-state gain in dB of the equaliser's left side for a sine of f Hz.
    double gainDb (ReturnEqualiser& eq, double f, double sampleRate)
    {
        eq.clear();
        const int settle = (int) (sampleRate * 0.5), measure = (int) sampleRate / 2;
        double in2 = 0.0, out2 = 0.0;
        for (int i = 0; i < settle + measure; ++i)
        {
            const float x = f == 0.0 ? 1.0f : (float) std::sin (2.0 * M_PI * f * i / sampleRate);
            float l = x, r = x;
            eq.processSample (l, r);
            if (i >= settle)
            {
                in2 += (double) x * x;
                out2 += (double) l * l;
            }
        }
        return 10.0 * std::log10 (out2 / in2);
    }
}

TEST (EffectHelpers, ReturnEqualiserFlatAtMiddleAndShelvesAtExtremes)
{
    for (double rate : { 44100.0, 192000.0 })
    {
        LookupTables tables = tablesAt (rate);
        ReturnEqualiser eq;
        eq.setTables (tables.eqGain.data(), tables.inverseEqGain.data(), tables.cosineTerm.data(), tables.bandwidthTerm.data());
        eq.prepare (rate);
        eq.setEnabled (true);
        eq.setLowShelfGain (0.5f);
        eq.setMidGain (0.5f);
        eq.setMidFrequency (0.5f);
        eq.setHighShelfGain (0.5f);

        for (double f : { 0.0, 50.0, 1000.0, 9000.0 })
            EXPECT_NEAR (gainDb (eq, f, rate), 0.0, 0.01) << f << " Hz at " << rate;

        eq.setLowShelfGain (1.0f);
        EXPECT_NEAR (gainDb (eq, 0.0, rate), 24.0, 0.05) << rate;
        EXPECT_NEAR (gainDb (eq, 5000.0, rate), 0.0, 0.2) << rate;
        eq.setLowShelfGain (0.0f);
        EXPECT_NEAR (gainDb (eq, 0.0, rate), -24.0, 0.05) << rate;
        eq.setLowShelfGain (0.5f);

        eq.setHighShelfGain (1.0f);
        EXPECT_NEAR (gainDb (eq, 0.0, rate), 0.0, 0.05) << rate;
        EXPECT_NEAR (gainDb (eq, 20000.0, rate), 24.0, 1.5) << rate;
        eq.setHighShelfGain (0.5f);

        // Mid frequency value 0.5 is x = 0.5 / 5.5, a centre of 100 + 900 Hz.
        eq.setMidGain (1.0f);
        EXPECT_NEAR (gainDb (eq, 1000.0, rate), 24.0, 0.1) << rate;
        EXPECT_LT (gainDb (eq, 50.0, rate), 3.0) << rate;
    }
}

TEST (EffectHelpers, ReturnEqualiserWithoutTablesStaysOff)
{
    ReturnEqualiser eq;
    eq.setEnabled (true);
    EXPECT_FALSE (eq.isEnabled());
    EXPECT_EQ (ReturnEqualiser::tableIndex (std::nanf ("")), 0);
    EXPECT_EQ (ReturnEqualiser::tableIndex (2.0f), 32767);
    EXPECT_EQ (ReturnEqualiser::tableIndex (0.5f), 16383);
}
