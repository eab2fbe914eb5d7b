/*
 * Tests the last stages of a layer (pan, gain, dynamics, equaliser, layer filter and test tone)
 * against levels worked out by hand. The strip reads shared lookup tables through raw pointers, so
 * the fixture fills the tables, hands them over and then prepares the strip, in that order. Each
 * stage has its own process call that works in place on a stereo pair. Most tests feed a constant
 * or a sine, wait for the smoothing to settle, then compare the resulting gain.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/dsp/LookupTables.h"
#include "engine/layer/LayerStrip.h"
#include "tests/engine/effects/EffectTestSignals.h"

namespace
{
    struct StripFixture : ::testing::Test
    {
        // Also called inside tests to change the rate. The pointers are handed over again each
        // time, because refilling the tables may move their storage.
        void prepare (double rate)
        {
            tables.prepare (rate);
            strip.setTables (tables.amplitudeToDb.data(), tables.attenuation.data(), tables.eqGain.data(),
                             tables.inverseEqGain.data(), tables.cosineTerm.data(), tables.bandwidthTerm.data());
            strip.prepare (rate);
        }

        void SetUp() override { prepare (44100.0); }

        /** Runs the strip stage over constant inputs and returns the last output pair. */
        std::pair<float, float> settle (float inLeft, float inRight, int samples)
        {
            std::vector<float> l ((size_t) samples, inLeft), r ((size_t) samples, inRight);
            strip.processStrip (l.data(), r.data(), samples);
            return { l.back(), r.back() };
        }

        // Declared before the strip, so the tables are destroyed after the object that points into
        // them.
        LookupTables tables;
        LayerStrip strip;
    };
}

TEST_F (StripFixture, PanLawMovesBothChannelsToOneSideAndCentrePassesThem)
{
    struct Row { float pan, left, right; };
    // Pan runs from 0 to 2 with 1 in the centre. Off centre, the far channel is moved over and not
    // just turned down: pan 0.5 keeps half of the right (0.05) and adds the other half to the
    // left, 0.3 + 0.05 = 0.35. At 0 the left holds the full sum, 0.4.
    const Row rows[] = { { 1.0f, 0.3f, 0.1f }, { 0.0f, 0.4f, 0.0f }, { 2.0f, 0.0f, 0.4f }, { 0.5f, 0.35f, 0.05f } };
    for (const auto& row : rows)
    {
        strip.setPan (row.pan);
        // The strip is not reset between rows, so each run must be long enough to glide from the
        // previous pan.
        const auto out = settle (0.3f, 0.1f, 20000);
        EXPECT_NEAR (out.first, row.left, 1.0e-4) << "pan " << row.pan;
        EXPECT_NEAR (out.second, row.right, 1.0e-4) << "pan " << row.pan;
    }
}

TEST_F (StripFixture, OutputLagsTheInputByOneSampleAndMutingFadesIt)
{
    // An impulse at a different index on each side shows the lag: left moves from 0 to 1, right
    // from 1 to 2.
    std::vector<float> l { 1.0f, 0.0f, 0.0f, 0.0f }, r { 0.0f, 0.5f, 0.0f, 0.0f };
    strip.processStrip (l.data(), r.data(), 4);
    EXPECT_NEAR (l[0], 0.0f, 1.0e-6);
    EXPECT_NEAR (l[1], 1.0f, 1.0e-3);
    EXPECT_NEAR (r[2], 0.5f, 1.0e-3);

    strip.setLayerGain (0.0f);
    const auto out = settle (0.5f, 0.5f, 20000);
    EXPECT_NEAR (out.first, 0.0f, 1.0e-4);
}

TEST_F (StripFixture, DynamicsModeZeroReducesASteadyMinus4DbSignalBy18Db)
{
    strip.setDynamicsEnabled (true);
    strip.setDynamicsSpeed (0);
    strip.setDynamicsMode (0);
    strip.setDynamicsThreshold (0.5f);   // -24 dB
    // About 0.631. This is 20 dB over the threshold, and mode 0 keeps a tenth of that, so 18 dB
    // must go.
    const float in = (float) std::pow (10.0, -4.0 / 20.0);
    const auto out = settle (in, in, 44100);

    EXPECT_NEAR (strip.getGainReductionDb(), 18.0f, 0.1f);
    const double makeUpDb = effecttest::toDb (strip.getMakeUpGain());
    // The divisor is about 0.567, so the make-up gain is about 3.53 or 10.9 dB, and the output
    // ends near 7 dB below the input.
    EXPECT_NEAR (makeUpDb, effecttest::toDb (2.0 / (-24.0 * 0.016221108 + 0.956517)), 1.0e-3);
    EXPECT_NEAR (effecttest::toDb (out.first / in), -18.0 + makeUpDb, 0.1);
}

TEST_F (StripFixture, DynamicsModesAndSpeedsSettleToTheirRatios)
{
    // Threshold -24 dB, input -4 dB: 20 dB over, reduced by (1 - r) of it.
    const float ratios[3] = { 0.1f, 0.25f, 0.5f };
    for (int mode = 0; mode < 3; ++mode)
        for (int speed = 0; speed < 3; ++speed)
        {
            prepare (48000.0);
            strip.setDynamicsEnabled (true);
            strip.setDynamicsSpeed (speed);
            strip.setDynamicsMode (mode);
            strip.setDynamicsThreshold (0.5f);
            // The sides differ in size and sign, so the detector has to follow the larger
            // magnitude. An average of the two would sit near -7.6 dB and give about 14.7 dB in
            // mode 0 instead of 18.
            settle (0.631f, -0.2f, 48000);
            EXPECT_NEAR (strip.getGainReductionDb(), (1.0f - ratios[mode]) * 20.0f, 0.15f) << mode << " " << speed;
        }
}

TEST_F (StripFixture, EqualiserMidBandPeaksNearOneKilohertz)
{
    strip.setEqEnabled (true);
    strip.setEqMidGain (1.0f);            // +24 dB
    strip.setEqMidFrequency (0.5f);       // 0.0909: 100 + 9900 x = 1000 Hz
    EXPECT_NEAR (strip.getEqMidFrequencyValue(), 0.5f / 5.5f, 1.0e-6);

    // Gain at one frequency, taken from the second half of the run after the filter has settled.
    // The input is 0.01, so even a 24 dB boost, about 16 times, stays well below full scale.
    auto gainDb = [this] (double hz)
    {
        // Without this, the ringing of the previous frequency would leak into the next
        // measurement.
        strip.setEqEnabled (true);   // clears the sections
        auto l = effecttest::sine (hz, 44100.0, 22050, 0.01);
        auto r = l;
        strip.processEqualiser (l.data(), r.data(), (int) l.size());
        return effecttest::toDb (effecttest::amplitudeAt (l, hz, 44100.0, 11025) / 0.01);
    };

    const double centre = gainDb (1000.0);
    EXPECT_NEAR (centre, 24.0, 0.5);
    // The nearest probes are about half an octave from the centre, which pins the peak between 700
    // and 1400 Hz.
    for (double hz : { 250.0, 500.0, 700.0, 1400.0, 2000.0, 4000.0 })
        EXPECT_LT (gainDb (hz), centre - 1.0) << hz;
    EXPECT_NEAR (gainDb (100.0), 0.0, 1.5);
}

TEST_F (StripFixture, EqualiserShelvesLiftTheirEnds)
{
    strip.setEqEnabled (true);
    // The gain knobs span -24 dB at 0 to +24 dB at 1, so the shelves are pushed to opposite ends
    // and cannot be mistaken for an overall level change.
    strip.setEqLowGain (1.0f);
    strip.setEqHighGain (0.0f);
    auto gainDb = [this] (double hz)
    {
        strip.setEqEnabled (true);
        auto l = effecttest::sine (hz, 44100.0, 22050, 0.01);
        auto r = l;
        strip.processEqualiser (l.data(), r.data(), (int) l.size());
        return effecttest::toDb (effecttest::amplitudeAt (l, hz, 44100.0, 11025) / 0.01);
    };
    EXPECT_NEAR (gainDb (30.0), 24.0, 1.0);
    EXPECT_NEAR (gainDb (16000.0), -24.0, 2.0);
    EXPECT_NEAR (gainDb (1000.0), 0.0, 1.5);
}

TEST_F (StripFixture, LayerFilterBlocksDirectCurrentAndShapesTheLowEnd)
{
    for (float v : { 0.0f, 1.0f })
    {
        strip.reset();
        strip.setLayerFilter (v, true);
        const int n = 88200;
        // The sides carry opposite offsets, and the second pair starts at zero because the filter
        // is expected to write it.
        std::vector<float> l ((size_t) n, 0.5f), r ((size_t) n, -0.5f), cl ((size_t) n), cr ((size_t) n);
        strip.processLayerFilter (l.data(), r.data(), cl.data(), cr.data(), n);
        EXPECT_LT (std::abs (l.back()), 1.0e-3f) << v;
        EXPECT_LT (std::abs (r.back()), 1.0e-3f) << v;
        // The second pair receives the filtered signal itself, hence the exact comparison.
        EXPECT_EQ (cl.back(), l.back());
    }

    // Gains of the filter's response: nearly flat at 0.7 when fully down, a high-pass near 1 kHz at 1.
    struct Row { float v; double hz, gain; };
    const Row rows[] = { { 0.0f, 1000.0, 0.700 }, { 0.0f, 8000.0, 0.700 }, { 1.0f, 100.0, 0.041 },
                         { 1.0f, 1000.0, 0.579 }, { 1.0f, 3000.0, 0.997 } };
    for (const auto& row : rows)
    {
        // Clears what the previous row left in the filter, since its setting may have been the
        // other extreme.
        strip.reset();
        strip.setLayerFilter (row.v, true);
        auto s = effecttest::sine (row.hz, 44100.0, 44100, 0.5);
        auto t = s, cl = s, cr = s;
        strip.processLayerFilter (s.data(), t.data(), cl.data(), cr.data(), (int) s.size());
        EXPECT_NEAR (effecttest::amplitudeAt (s, row.hz, 44100.0, 22050) / 0.5, row.gain, 0.01) << row.v << " " << row.hz;
    }
}

// The layer filter's low cut sits at the same frequencies at every rate.
TEST_F (StripFixture, LayerFilterResponseHoldsAtEveryRate)
{
    // Prepares tables and strip for the given rate and measures over the second half second, which
    // holds whole cycles of each probe, for instance 15 at 30 Hz.
    auto gainDb = [this] (double rate, double hz)
    {
        prepare (rate);
        strip.setLayerFilter (0.3f, true);
        const int n = (int) rate;
        auto s = effecttest::sine (hz, rate, n, 0.5);
        auto t = s, cl = s, cr = s;
        strip.processLayerFilter (s.data(), t.data(), cl.data(), cr.data(), n);
        return 20.0 * std::log10 (effecttest::amplitudeAt (s, hz, rate, n / 2) / 0.5);
    };
    for (double hz : { 30.0, 100.0, 1000.0 })
    {
        // 44.1 kHz serves as the yardstick. Coefficients that ignored the rate would move the cut
        // more than fourfold at 192 kHz, far beyond the 0.6 dB allowed.
        const double reference = gainDb (44100.0, hz);
        for (double rate : { 22050.0, 48000.0, 96000.0, 192000.0 })
            EXPECT_NEAR (gainDb (rate, hz), reference, 0.6) << hz << " Hz at " << rate;
    }
}

TEST_F (StripFixture, DelayLengthFollowsTheRate)
{
    // The length stands for a fixed time, 60 / 44100 s or about 1.36 ms, with the fraction cut
    // off: 96 kHz gives 130.6 and expects 130, not 131.
    const std::pair<double, int> rows[] = { { 44100.0, 60 }, { 96000.0, 130 }, { 22050.0, 30 }, { 192000.0, 261 } };
    for (const auto& row : rows)
    {
        prepare (row.first);
        EXPECT_EQ (strip.getDelayLength(), row.second) << row.first;
    }
}

TEST_F (StripFixture, TestToneAddsA440HzSineAtQuarterLevel)
{
    strip.setTestTone (true);
    // Silent input leaves just the tone, and one second holds exactly 440 cycles of it.
    std::vector<float> l (44100, 0.0f), r (44100, 0.0f);
    strip.processStrip (l.data(), r.data(), (int) l.size());
    EXPECT_NEAR (effecttest::amplitudeAt (l, 440.0, 44100.0, 0), 0.25, 0.005);
    EXPECT_NEAR (effecttest::amplitudeAt (r, 440.0, 44100.0, 0), 0.25, 0.005);
}

TEST_F (StripFixture, LoudOrBrokenInputStaysFinite)
{
    strip.setDynamicsEnabled (true);
    strip.setDynamicsThreshold (1.0f);
    strip.setEqEnabled (true);
    // One value far out of range, one NaN and one infinity, then a normal sample. Converting NaN
    // or infinity to an integer index is undefined in C++, so the level must be limited before a
    // table is read.
    std::vector<float> l { 1.0e30f, NAN, -INFINITY, 0.5f }, r { 0.0f, 0.0f, 1.0f, 0.5f };
    strip.processStrip (l.data(), r.data(), 4);   // must not index outside the tables
    const auto out = settle (0.25f, 0.25f, 4000);
    EXPECT_TRUE (std::isfinite (out.first) && std::isfinite (out.second));
    // A NaN caught in a smoother or detector would persist, so a finite and positive result shows
    // that the strip recovers within 4000 samples and has not gone silent.
    EXPECT_GT (out.first, 0.0f);
}
