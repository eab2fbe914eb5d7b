/*
 * Feeds sines through the ladder filter and compares output levels, then checks its chunk-wise
 * coefficient pass against the per-sample one. For a level, the cutoff becomes coefficients,
 * cutoff and resonance become factors, both go into a control block with the input, and process
 * turns that block into output for toneLevelDb. Most level checks compare two measurements, so the
 * overall gain of a path drops out. The last test uses no audio and compares the stored
 * coefficients bit for bit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/engine/voice/VoiceTestRig.h"

namespace
{
    /** Runs a sine of frequency hz through a fresh filter and returns its level in dB. */
    double filteredLevelDb (const LookupTables& tables, const VoiceLookupTables& t, double rate, bool economy,
                            int type, float cutoff, float resonance, double hz)
    {
        VoiceLadderFilter filter;
        // Each path has its own pair of decay tables, so the pair chosen here has to agree with
        // the economy flag passed to process.
        const float* coarse = economy ? t.coarseDecay : t.quarterCoarseDecay;
        const float* fine = economy ? t.fineDecay : t.quarterFineDecay;
        const auto k = VoiceLadderFilter::coefficients (cutoff, t, coarse, fine, true);
        const auto factors = economy ? VoiceLadderFilter::economyFactors (k.warped, cutoff, resonance, type, tables.getRateIndex(), t)
                                     : VoiceLadderFilter::fineFactors (cutoff, resonance, type, t);
        VoiceLadderFilter::Control control;
        float chunk[VoiceLadderFilter::Control::size];
        std::vector<float> out;
        // At 44.1 kHz the first 11,025 samples let the filter settle, and at least 16,384 minus
        // one chunk remain to be measured.
        const int settle = (int) rate / 4, total = settle + 16384;
        for (int start = 0; start < total; start += VoiceLadderFilter::Control::size)
        {
            // Counting time as start + j keeps the sine continuous from chunk to chunk; restarting
            // it would add clicks to the spectrum.
            for (int j = 0; j < VoiceLadderFilter::Control::size; ++j)
                control.set (j, (float) std::sin (2.0 * M_PI * hz * (start + j) / rate), k, factors);
            filter.process (control, chunk, VoiceLadderFilter::Control::size, type, economy, t.saturation);
            if (start >= settle)
                out.insert (out.end(), chunk, chunk + VoiceLadderFilter::Control::size);
        }
        return toneLevelDb (out, hz, rate);
    }

    struct VoiceLadderFilterTest : ::testing::Test
    {
        VoiceTestRig rig;
        VoiceLookupTables t;
        void SetUp() override
        {
            // Built from tables the rig prepared for its default 44.1 kHz, the same rate that
            // level passes on. Another rate would need tables prepared for it.
            t = VoiceLookupTables::of (rig.tables);
        }
        double level (bool economy, int type, float cutoff, float resonance, double hz)
        {
            return filteredLevelDb (rig.tables, t, 44100.0, economy, type, cutoff, resonance, hz);
        }
    };
}

TEST_F (VoiceLadderFilterTest, ResonanceZeroGivesAFourPoleLowPass)
{
    const float cutoff = 71.0f;  // about 500 Hz
    // Takes the cutoff in hertz from the filter itself, so the probe tones sit at exact multiples
    // of it whatever the table's rounding.
    const double hz = VoiceLadderFilter::coefficients (cutoff, t, t.quarterCoarseDecay, t.quarterFineDecay, false).warped;
    ASSERT_NEAR (hz, 500.0, 60.0);
    // A tone three octaves below the cutoff passes almost unchanged and serves as the 0 dB
    // reference.
    const double pass = level (false, 0, cutoff, 0.0f, hz / 8.0);
    // One pole at twice its cutoff loses 10 * log10 (1 + 4) = 7.0 dB, and four poles lose 28. At
    // four times the cutoff it is 10 * log10 (1 + 16) = 12.3 dB per pole, 49.2 in total.
    const double octave = level (false, 0, cutoff, 0.0f, 2.0 * hz) - pass;
    const double twoOctaves = level (false, 0, cutoff, 0.0f, 4.0 * hz) - pass;
    // Four one-pole stages: -28 dB an octave above the cutoff, -49 dB two octaves above
    // (measured at 489 Hz: -27.7 and -49.0 dB).
    EXPECT_NEAR (octave, -28.0, 3.0);
    EXPECT_NEAR (twoOctaves, -49.2, 3.0);
    EXPECT_NEAR (twoOctaves - octave, -21.2, 2.0);

    // The economy path has the same slope.
    const double economyPass = level (true, 0, cutoff, 0.0f, hz / 8.0);
    EXPECT_NEAR (level (true, 0, cutoff, 0.0f, 4.0 * hz) - economyPass, -49.2, 4.0);
}

TEST_F (VoiceLadderFilterTest, FineAndEconomyPathsRoughlyAgreeAt44100)
{
    const float cutoff = 88.0f;  // about 1.4 kHz; measured within 0.4 dB of each other
    for (float resonance : { 0.0f, 1.0f, 2.5f })
        for (double hz : { 110.0, 440.0, 880.0, 3000.0 })
        {
            EXPECT_NEAR (level (false, 0, cutoff, resonance, hz), level (true, 0, cutoff, resonance, hz), 3.0)
                << "resonance " << resonance << " at " << hz << " Hz";
        }
}

TEST_F (VoiceLadderFilterTest, ResonancePeaksNearTheCutoff)
{
    const float cutoff = 88.0f;
    const double hz = VoiceLadderFilter::coefficients (cutoff, t, t.quarterCoarseDecay, t.quarterFineDecay, false).warped;
    // Both levels are taken at the same tone, so the 6 dB can only come from the resonance.
    EXPECT_GT (level (false, 0, cutoff, 3.5f, hz), level (false, 0, cutoff, 0.0f, hz) + 6.0);
}

TEST_F (VoiceLadderFilterTest, HighAndBandPassShapes)
{
    const float cutoff = 88.0f;
    const double hz = VoiceLadderFilter::coefficients (cutoff, t, t.quarterCoarseDecay, t.quarterFineDecay, false).warped;
    for (bool economy : { false, true })
    {
        // Type 2 has to favour the tone two octaves above the cutoff over the one three octaves
        // below it.
        EXPECT_GT (level (economy, 2, cutoff, 0.0f, 4.0 * hz), level (economy, 2, cutoff, 0.0f, hz / 8.0) + 20.0) << economy;
        // Type 1 has to be strongest at the cutoff and at least 10 dB weaker three octaves away on
        // either side.
        const double centre = level (economy, 1, cutoff, 0.0f, hz);
        EXPECT_GT (centre, level (economy, 1, cutoff, 0.0f, hz / 8.0) + 10.0) << economy;
        EXPECT_GT (centre, level (economy, 1, cutoff, 0.0f, hz * 8.0) + 10.0) << economy;
    }
}

namespace
{
    /** The chunk pass against the per-sample lookups for cutoffs across (and beyond) the whole
        range, the edges of the fine path's three cutoff ranges and of every table included,
        with a moving and a held resonance; every entry the fine path reads must carry the same bits. */
    template <int type, typename V>
    void chunkCoefficientsMatchPerSample (const VoiceLookupTables& t)
    {
        using F = VoiceLadderFilter;
        std::vector<float> cutoffs { -80.0f, -36.0f, -35.999f, 0.0f, 133.0f, 133.62756f, 133.62757f, 137.0f, 137.01f,
                                     151.999f, 152.0f, 200.0f, 699.0f, 735.0f, 1.0e6f, std::nanf ("") };
        // The fractional step lands between table entries, so interpolation is covered as well as
        // the edges listed above.
        for (float s = -50.0f; s < 170.0f; s += 0.173f)
            cutoffs.push_back (s);
        const int size = F::Control::size;
        for (size_t start = 0; start < cutoffs.size(); start += (size_t) size)
        {
            // Shortens successive chunks by 0 to 4 entries, so the pass also meets lengths that do
            // not fill its last vector. The final chunk takes whatever is left.
            const int n = std::min (size - (int) (start / (size_t) size) % 5, (int) (cutoffs.size() - start));
            float s[size], r[size], R[size];
            for (int i = 0; i < n; ++i)
            {
                s[i] = cutoffs[start + (size_t) i];
                // Runs from -0.2 up to 3.93 in steps of 0.07, which includes resonances below
                // zero.
                r[i] = 0.07f * (float) ((start + (size_t) i) % 60) - 0.2f;
                R[i] = F::resonanceGain (r[i], t);
            }
            // Every other chunk holds its first resonance.
            const bool holds = (start / (size_t) size) % 2 == 1;
            // Both start zeroed, so arrays that neither side writes for a filter type still
            // compare equal.
            F::Control chunk {}, expected {};
            F::fineControls<type, V> (chunk, s, r, R, holds, n, t);
            for (int i = 0; i < n; ++i)
            {
                const auto k = F::coefficients (s[i], t, t.quarterCoarseDecay, t.quarterFineDecay, type != F::lowPass);
                // With a held resonance, each entry has to use the chunk's first one, even though
                // r goes on changing.
                const int from = holds ? 0 : i;
                expected.setFor<false, type> (i, k, F::fineFactors (s[i], r[from], R[from], type, t));
            }
            // Compares bytes because a float comparison would reject equal NaN results and accept
            // 0 and -0 as the same.
            for (auto member : { &F::Control::ladder, &F::Control::feedback, &F::Control::inputScale,
                                 &F::Control::highPass, &F::Control::outputScale })
                ASSERT_EQ (0, std::memcmp (chunk.*member, expected.*member, sizeof (float) * (size_t) n))
                    << "type " << type << ", chunk from " << s[0];
        }
    }
}

TEST_F (VoiceLadderFilterTest, ChunkCoefficientsCarryThePerSampleBits)
{
    // Float4 and Float4Generic both run against the same scalar reference, so they also have to
    // agree with each other.
    chunkCoefficientsMatchPerSample<VoiceLadderFilter::lowPass, Float4> (t);
    chunkCoefficientsMatchPerSample<VoiceLadderFilter::bandPass, Float4> (t);
    chunkCoefficientsMatchPerSample<VoiceLadderFilter::highPass, Float4> (t);
    chunkCoefficientsMatchPerSample<VoiceLadderFilter::lowPass, Float4Generic> (t);
    chunkCoefficientsMatchPerSample<VoiceLadderFilter::bandPass, Float4Generic> (t);
    chunkCoefficientsMatchPerSample<VoiceLadderFilter::highPass, Float4Generic> (t);
}
