/*
 * Compares precomputed DSP tables with the formulas and end values they should hold, at chosen
 * entries instead of in full. By calling prepare with different rates and looking at what moves,
 * it separates fixed tables, tables that follow each valid rate and correction curves that change
 * only for certain rates. Several tests share one instance whose contents depend on the rates
 * prepared so far, so the order of the prepare calls within a test matters. The last test measures
 * the shape of the band-limited step and generates it again to show that it is repeatable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "engine/dsp/OscillatorStep.h"
#include "engine/dsp/LookupTables.h"

namespace
{
    // One shared instance: building costs a few milliseconds.
    LookupTables& tables()
    {
        // Built on first use and kept until the process ends, so a test finds the rate an earlier
        // one left behind. Tests that read rate-dependent tables call prepare first; the step
        // table is read without it.
        static LookupTables t;
        return t;
    }

    // Pairs a table with its name for failure messages. The pointer leads into t, so it is good
    // only while t lives, and i has to be from 0 to numTables - 1 because nothing checks it.
    std::pair<const char*, const std::vector<float>*> everyTable (const LookupTables& t, int i)
    {
        const std::pair<const char*, const std::vector<float>*> all[] = {
            { "noteFrequency", &t.noteFrequency }, { "finePitchRatio", &t.finePitchRatio },
            { "amplitudeCurve", &t.amplitudeCurve }, { "cutoffGain", &t.cutoffGain },
            { "resonanceGain", &t.resonanceGain }, { "saturation", &t.saturation },
            { "amplitudeToDb", &t.amplitudeToDb }, { "attenuation", &t.attenuation },
            { "eqGain", &t.eqGain }, { "inverseEqGain", &t.inverseEqGain },
            { "cosineTerm", &t.cosineTerm }, { "bandwidthTerm", &t.bandwidthTerm },
            { "quarterRateCoarseDecay", &t.quarterRateCoarseDecay }, { "quarterRateFineDecay", &t.quarterRateFineDecay },
            { "coarseDecay", &t.coarseDecay }, { "fineDecay", &t.fineDecay },
            { "envelopeRateA", &t.envelopeRateA }, { "envelopeRateB", &t.envelopeRateB },
            { "feedbackCorrection", &t.feedbackCorrection }, { "resonanceCorrection", &t.resonanceCorrection },
            { "gainCompensation", &t.gainCompensation }, { "gainCorrection", &t.gainCorrection },
            { "highCutoffScale", &t.highCutoffScale }, { "bandLimitedStep", &t.bandLimitedStep },
        };
        return all[i];
    }
    // Has to equal the number of rows in everyTable: a larger value reads past the array, a
    // smaller one leaves tables out of the finiteness test.
    constexpr int numTables = 24;
}

TEST (LookupTables, FixedTablesAtKnownEntries)
{
    auto& t = tables();
    t.prepare (44100.0);

    // The index is the MIDI note plus 36: 105 - 36 = 69 is the A at 440 Hz, and entry 36 is note
    // 0. The entries below 36 allow for pitches under the MIDI range.
    EXPECT_NEAR (t.noteFrequency[105], 440.0f, 1e-3);
    EXPECT_NEAR (t.noteFrequency[36], 8.1757989f, 1e-6);
    EXPECT_NEAR (t.noteFrequency[48], 2.0f * 8.1757989f, 1e-5);    // an octave up
    // 12288 is 12 * 1024, so an entry is 1/1024 of a semitone and the last one stops just short of
    // a whole semitone.
    EXPECT_NEAR (t.finePitchRatio[1023], std::pow (2.0, 1023.0 / 12288.0), 1e-6);

    // Entry 0 would be the logarithm of zero, so it holds a finite floor. Entry 16384 stands for
    // 16384 / 32768 = 0.5, which is 20 log10 (0.5) = -6.02 dB.
    EXPECT_FLOAT_EQ (t.amplitudeToDb[0], -320.0f);
    EXPECT_NEAR (t.amplitudeToDb[16384], -6.0206f, 1e-4);
    EXPECT_FLOAT_EQ (t.attenuation[0], 1.0f);
    EXPECT_NEAR (t.attenuation[32767], 0.01f, 1e-7);

    // The ends are 10^(-12/20) and 10^(12/20), a range of 12 dB either way.
    EXPECT_NEAR (t.eqGain[0], 0.2512f, 1e-4);
    EXPECT_NEAR (t.eqGain[32767], 3.981f, 1e-3);
    for (int i : { 0, 1000, 16383, 32767 })
        EXPECT_NEAR (t.eqGain[(size_t) i] * t.inverseEqGain[(size_t) i], 1.0f, 1e-6) << i;

    EXPECT_NEAR (t.saturation[16384], 0.0f, 1e-6);
    EXPECT_NEAR (t.saturation[32767], 0.33333f * std::tanh (5.0f), 1e-4);
    EXPECT_NEAR (t.resonanceGain[32767], 1.0f, 1e-4);              // 1.0 at x = 0.792
    EXPECT_EQ (t.resonanceGain[0], 1.0e-20f);                      // negative stored as the offset
    EXPECT_NEAR (t.gainCompensation[0], 0.0f, 1e-6);
    EXPECT_NEAR (t.gainCompensation[32767], 0.74f, 0.01f);
    EXPECT_FLOAT_EQ (t.highCutoffScale[0], 5.0f);
    EXPECT_NEAR (t.highCutoffScale[32767], 5.0e-30f, 1e-35f);

    EXPECT_EQ (t.noteFrequency.size(), 736u);
    EXPECT_EQ (t.quarterRateCoarseDecay.size(), 4000u);
    EXPECT_EQ (t.fineDecay.size(), 4096u);
    EXPECT_EQ (t.envelopeRateB.size(), 4096u);
    EXPECT_EQ (t.bandwidthTerm.size(), 32768u);
}

TEST (LookupTables, RateTablesFollowPrepare)
{
    auto& t = tables();
    constexpr double twoPi = 6.283185307179586;

    for (double sr : { 44100.0, 96000.0, 22050.0 })
    {
        t.prepare (sr);
        EXPECT_NEAR (t.cosineTerm[0], -2.0 * std::cos (twoPi * 100.0 / sr), 1e-6) << sr;
        EXPECT_NEAR (t.coarseDecay[1], std::exp (-twoPi * 100.0 / sr), 1e-6) << sr;
        // Dividing by 4 sr instead of sr means that four of these decay steps multiply to one step
        // of the full-rate decay.
        EXPECT_NEAR (t.quarterRateFineDecay[4095], std::exp (-twoPi * (100.0 / 4096.0) * 4095.0 / (4.0 * sr)), 1e-6) << sr;
        // A coefficient for 100 j + m (100/4096) Hz is the product of a coarse and a fine entry.
        EXPECT_NEAR (t.coarseDecay[30] * t.fineDecay[2048], std::exp (-twoPi * 3050.0 / sr), 1e-6) << sr;

        // An envelope step takes as long in seconds at every rate: 1 - (1 - c)^(44100 / sr).
        const auto atRate = [sr] (double c) { return 1.0 - std::pow (1.0 - c, 44100.0 / sr); };
        // After k steps (1 - c)^k of the distance is left. At 88200 Hz the exponent would be 0.5,
        // so two steps cover what one covers at 44100 Hz, where c is used as it stands.
        EXPECT_NEAR (t.envelopeRateA[0], atRate (0.015499999999999247), 1e-8) << sr;
        EXPECT_NEAR (t.envelopeRateB[4095], atRate (1.0 / (52.64586955682043 * 584630.0485056847) + 5.157509637010767e-6), 1e-10) << sr;
    }
}

TEST (LookupTables, CorrectionTablesFollowOnlyRecognisedRates)
{
    auto& t = tables();

    t.prepare (44100.0);
    EXPECT_FLOAT_EQ (t.feedbackCorrection[0], 0.117214f);
    EXPECT_FLOAT_EQ (t.feedbackCorrection[32767], 1.0f);
    EXPECT_FLOAT_EQ (t.resonanceCorrection[0], 1.00034f);
    EXPECT_FLOAT_EQ (t.resonanceCorrection[32767], 0.06648f);

    // The curves end where the filter's fixed values above each range take over.
    const struct { double rate; float feedbackEnd, resonanceEnd, gainEnd; } ends[] = {
        { 48000.0, 0.806073f, 0.0995677f, 0.29054594f },
        { 88200.0, 0.716027f, 1.17309f, 0.184742f },
        { 96000.0, 0.522269f, 8.620664e-06f, 0.19587082f },
        { 192000.0, 0.345273f, 0.0001559174f, 0.2058991f },
    };
    // The rows of ends stand in the order of the rate index, which starts at 1 for 48000 Hz; that
    // is why the row is index - 1.
    for (int index = 1; index <= 4; ++index)
    {
        const auto& e = ends[index - 1];
        t.prepare (e.rate);
        EXPECT_NEAR (t.feedbackCorrection[32767], e.feedbackEnd, 1e-3) << e.rate;
        EXPECT_NEAR (t.resonanceCorrection[32767], e.resonanceEnd, 1e-3) << e.rate;
        EXPECT_NEAR (t.gainCorrection[32767], e.gainEnd, 1e-3) << e.rate;
        EXPECT_NEAR (t.gainCorrection[0], 1.0f, 2e-3) << e.rate;
        EXPECT_EQ (t.getRateIndex(), index);
    }

    // 44100 Hz rewrites tables 19 and 20 but keeps the gain curve of the last rate.
    t.prepare (48000.0);
    // These are copies, not references: the next prepare rewrites the tables in place, and a
    // reference would compare a table with itself.
    const auto gain48k = t.gainCorrection;
    const auto feedback48k = t.feedbackCorrection;
    t.prepare (44100.0);
    EXPECT_EQ (t.gainCorrection, gain48k);
    EXPECT_NE (t.feedbackCorrection, feedback48k);

    // An unrecognised rate keeps all three corrections and the rate index.
    t.prepare (96000.0);
    // make_tuple copies the three vectors, so the snapshot keeps its values through the next
    // prepare.
    const auto snapshot = std::make_tuple (t.feedbackCorrection, t.resonanceCorrection, t.gainCorrection);
    const auto decay96k = t.coarseDecay;
    t.prepare (22050.0);
    EXPECT_EQ (std::make_tuple (t.feedbackCorrection, t.resonanceCorrection, t.gainCorrection), snapshot);
    EXPECT_NE (t.coarseDecay, decay96k);
    // 3 is the index of 96000 Hz, the last recognised rate, while getSampleRate already reports
    // the new one. The two can therefore disagree.
    EXPECT_EQ (t.getRateIndex(), 3);
    EXPECT_DOUBLE_EQ (t.getSampleRate(), 22050.0);

    // A rate that cannot be one leaves everything as it was.
    for (double bad : { 0.0, -44100.0, std::nan ("") })
    {
        t.prepare (bad);
        EXPECT_DOUBLE_EQ (t.getSampleRate(), 22050.0);
    }
}

TEST (LookupTables, EveryTableFiniteAtEveryRate)
{
    // A separate instance, so the first rounds see the tables before any of the higher rates has
    // been prepared on it.
    LookupTables t;
    for (double sr : { 8000.0, 11025.0, 16000.0, 20000.0, 22050.0, 32000.0, 44100.0, 48000.0,
                       88200.0, 96000.0, 176400.0, 192000.0 })
    {
        t.prepare (sr);
        for (int n = 0; n < numTables; ++n)
        {
            const auto [name, table] = everyTable (t, n);
            ASSERT_FALSE (table->empty()) << name;
            // Counting the bad entries gives one failure for each table and rate instead of one
            // for each entry.
            int bad = 0;
            for (float v : *table)
                bad += std::isfinite (v) ? 0 : 1;
            EXPECT_EQ (bad, 0) << name << " at " << sr;
        }
        // The equaliser bandwidth stays a usable alpha even when 10 kHz is above Nyquist.
        EXPECT_GT (t.bandwidthTerm[32767], 0.0f) << sr;
    }
}

TEST (OscillatorStep, ShapeAndOffset)
{
    const auto& t = tables();
    const auto& step = t.bandLimitedStep;
    // With 1024 entries to a sample the table covers about 75 samples.
    ASSERT_EQ (step.size(), 77048u);

    // Stored as step - 1: from -1 (no output yet) to exactly 0 once settled.
    EXPECT_NEAR (step[0], -1.0f, 1e-5);
    for (size_t i = OscillatorStep::stepLength - 1; i < step.size(); ++i)
        ASSERT_EQ (step[i], 0.0f) << i;

    size_t peak = 0;
    for (size_t i = 0; i < step.size(); ++i)
        if (step[i] > step[peak])
            peak = i;
    EXPECT_NEAR ((double) peak, 6845.0, 100.0);       // some 6.7 samples in
    EXPECT_NEAR (step[peak], 0.2522571f, 0.03f);      // overshoot about a quarter
    // Minimum phase: silent for two samples, halfway within five, settled after 40.
    EXPECT_LT (step[2048], -0.99f);
    // The search has no bound of its own; it ends because the tail was asserted to be 0, which is
    // above -0.5.
    size_t half = 0;
    while (step[half] < -0.5f)
        ++half;
    EXPECT_GT (half, 4u * 1024u);
    EXPECT_LT (half, 5u * 1024u + 512u);
    for (size_t i = 40 * 1024; i < step.size(); ++i)
        ASSERT_LT (std::abs (step[i]), 1.0e-3f) << i;

    // Summed in double and in table order. Dividing by 1024 turns the sum over entries into an
    // area in samples, and the sign makes the offset cancel the area of the stored residual.
    double sum = 0.0;
    for (float v : step)
        sum += v;
    EXPECT_DOUBLE_EQ (t.bandLimitedStepOffset, -sum / 1024.0);

    // A fresh generation gives the same data.
    EXPECT_EQ (OscillatorStep::generate(), step);
}
