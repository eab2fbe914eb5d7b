#include <gtest/gtest.h>

#include <cmath>

#include "engine/dsp/DcBlocker.h"
#include "tests/engine/effects/EffectTestSignals.h"

// An offset is gone within a fraction of a second; what is heard passes as it was.
TEST (DcBlocker, RemovesAnOffsetAndKeepsWhatIsHeardAtEveryRate)
{
    for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (double frequency : { 100.0, 1000.0, 0.4 * rate })
        {
            DcBlocker blocker;
            blocker.prepare (rate, 3.0);
            const int count = 2 * (int) rate;
            auto x = effecttest::sine (frequency, rate, count, 0.5);
            for (auto& s : x)
                s = blocker.process (s + 0.25f);   // a quarter of full scale of DC under the tone

            double mean = 0.0;
            for (int i = count / 2; i < count; ++i)
                mean += x[(size_t) i];
            mean /= count / 2;

            const double gainDb = effecttest::toDb (effecttest::amplitudeAt (x, frequency, rate, count / 2) / 0.5);
            EXPECT_NEAR (gainDb, 0.0, 0.1) << rate << " Hz, tone " << frequency;
            EXPECT_LT (std::abs (mean), 1.0e-4) << rate << " Hz, tone " << frequency;
        }
    }
}

TEST (DcBlocker, SilenceStaysExactZeroAndATailEndsInZeroNotDenormals)
{
    DcBlocker blocker;
    blocker.prepare (192000.0, 3.0);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (blocker.process (0.0f), 0.0f);

    blocker.process (1.0f);
    float y = 1.0f;
    for (int i = 0; i < 20 * 192000 && y != 0.0f; ++i)
    {
        y = blocker.process (0.0f);
        ASSERT_TRUE (y == 0.0f || std::abs (y) >= 1.0e-15f) << i;
    }
    EXPECT_EQ (y, 0.0f);
}
