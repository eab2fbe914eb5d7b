/*
 * Checks at two levels that work done in vector lanes gives what the same work gives one voice at
 * a time. The first test sets up two equal sets of voice rigs, renders one set voice by voice and
 * the other through renderGroup, and compares outputs and result codes after every block. The
 * second leaves the voices out and feeds random control chunks to scalar ladder filters and to
 * lanes of several vector types. Voices and filters live on from block to block and chunk to
 * chunk, so an early difference can carry into later output.
 */
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "tests/common/AllocationCounter.h"
#include "tests/engine/voice/VoiceTestRig.h"

// Voices rendered as a group, with their filters side by side in vector lanes, must sound
// exactly as each voice rendered alone.

namespace
{
    struct GroupCase
    {
        const char* name;
        bool economy;
        int filterType;
        bool sync;
        int blocks;  ///< the peak follower takes ~2.5 s to stop a released voice: one case waits for it
        int voices;  ///< up to four fill one vector, more take two
    };

    // Blocks are 256 samples at 48 kHz, so 520 of them last 2.77 s and 40 last 0.21 s. Each case
    // needs at least three voices, because the test releases voice 2 without asking whether it
    // exists.
    const GroupCase groupCases[] = {
        { "fine low-pass", false, 0, false, 520, 5 },
        { "fine band-pass", false, 1, false, 40, 8 },
        { "fine high-pass", false, 2, false, 40, 4 },
        { "economy low-pass", true, 0, false, 40, 8 },
        { "fine sync", false, 0, true, 40, 3 },
    };

    constexpr int groupSize = SynthVoice::maxGroupSize;
    // One note per voice index. If maxGroupSize grew beyond eight, the added entries would be note
    // 0 until filled in.
    constexpr int notes[groupSize] = { 40, 52, 59, 67, 45, 71, 83, 36 };

    /** Swept, resonant patch; voice 1 plays with a different cutoff (held filter), voice 2
        is released early with a short release so it stops mid-render, voice 3 stays silent.
        A group takes up to eight. */
    void setUp (VoiceTestRig& rig, const GroupCase& c, int index)
    {
        auto& s = rig.settings;
        s.economyFilter = c.economy ? 1 : 0;
        s.filterType = c.filterType;
        s.hardSync = c.sync ? 1 : 0;
        rig.header.syncVariant = c.sync ? 1 : 0;
        s.syncPitch = 5.0f;
        s.cutoff = index == 1 ? 90.0f : 70.0f;
        s.resonance = 0.5f;
        s.envelope2CutoffDepth = index == 1 ? 0.0f : 30.0f;
        s.amplitudeSource = 0;
        rig.setLevels (1.0f, 0.5f, 0.4f, 0.0f);
        rig.setEnvelope (0, 0.1f, 0.4f, 0.6f, index == 2 ? 0.0f : 0.3f);
        rig.setEnvelope (1, 0.2f, 0.5f, 0.3f, 0.3f);
        rig.syncKnobs();
        // The knobs get the values just put in the settings, so neither starts away from its
        // target.
        rig.voice->setKnobValue (SynthVoice::envelope2CutoffKnob, s.envelope2CutoffDepth);
        rig.voice->setKnobValue (SynthVoice::syncPitchKnob, s.syncPitch);
        // Two sub-blocks per block, as a clock-locked LFO restart cuts them.
        rig.lengths = { 100, 156 };
        // One flag per sub-block: no restart at the block's start, one after sample 100. Both LFOs
        // share the array and so restart together.
        rig.flags = { 0, 1 };
        // The header only points into the rig's members, so the pointers are taken once those are
        // filled, and the rig has to outlive its renders. The lengths must add up to the block:
        // 100 + 156 = 256.
        rig.header.subBlockLengths = rig.lengths.data();
        rig.header.restartLfo1 = rig.header.restartLfo2 = rig.flags.data();
        rig.header.subBlockCount = 2;
        if (index != 3)
            rig.play (notes[index]);
    }
}

TEST (SynthVoiceGroup, VoicesTogetherSoundAsEachAlone)
{
    for (const auto& c : groupCases)
    {
        std::array<std::unique_ptr<VoiceTestRig>, groupSize> alone, grouped;
        const int voices = c.voices;
        for (int v = 0; v < voices; ++v)
        {
            alone[(size_t) v] = std::make_unique<VoiceTestRig> (48000.0, 256);
            grouped[(size_t) v] = std::make_unique<VoiceTestRig> (48000.0, 256);
            setUp (*alone[(size_t) v], c, v);
            setUp (*grouped[(size_t) v], c, v);
        }

        SynthVoice* group[groupSize] {};
        for (int v = 0; v < voices; ++v)
            group[v] = grouped[(size_t) v]->voice.get();

        double peak = 0.0, worst = 0.0;
        bool voice2Stopped = false;
        for (int b = 0; b < c.blocks; ++b)
        {
            // Both sets release voice 2 at the same block edge, 768 samples (16 ms) in, while its
            // neighbours play on.
            if (b == 3)
                for (auto* rigs : { &alone, &grouped })
                    (*rigs)[2]->voice->noteOff (0, -1);

            uint8_t results[groupSize] {};
            {
                // The inner scope confines the count to renderGroup, which must not allocate at
                // all; the solo renders below stay outside it.
                plixtest::ScopedAllocationCounter allocations;
                // The whole group reads the header of rig 0. That works because setUp writes the
                // same sync variant and sub-blocks into every header of a case; what differs
                // between voices goes into their settings.
                SynthVoice::renderGroup (group, voices, &grouped[0]->header, results);
                EXPECT_EQ (allocations.count(), 0u) << c.name;
            }
            for (int v = 0; v < voices; ++v)
            {
                uint8_t result = 0;
                alone[(size_t) v]->voice->render (&alone[(size_t) v]->header, &result);
                EXPECT_EQ (results[v], result) << c.name << " voice " << v << " block " << b;
                // The full block is compared for silent and stopped voices as well, so their
                // output buffers must also match.
                const float* a = alone[(size_t) v]->voice->getOutput();
                const float* g = group[v]->getOutput();
                for (int i = 0; i < 256; ++i)
                {
                    peak = std::max (peak, (double) std::abs (a[i]));
                    worst = std::max (worst, (double) std::abs (a[i] - g[i]));
                }
            }
            voice2Stopped = voice2Stopped || results[2] == 0;
        }
        // A silent case would pass the next check with 0 <= 0, so there has to be sound.
        EXPECT_GT (peak, 0.1) << c.name;
        // Lanes run the scalar arithmetic in the same order; only a fused multiply-add that one
        // path gets and the other does not could tell them apart.
        EXPECT_LE (worst, 1.0e-6 * peak) << c.name;
        // In the 40-block cases the released voice may still be running at the end, so its
        // stopping is asked for only in the long one.
        if (c.blocks > 500)
        {
            EXPECT_TRUE (voice2Stopped) << c.name << ": the released voice must stop within the render";
        }
        // The three-voice case has no voice 3, and group[3] is null there. Elsewhere it was never
        // played, and sharing a vector with sounding voices must not start it.
        if (voices > 3)
        {
            EXPECT_FALSE (group[3]->isSounding()) << c.name;
        }
    }
}

namespace
{
    /** Filters random chunks through scalar filters and through the lanes with vector type V,
        lane 1 (or with allHeld every lane) holding its coefficients and the last lane empty, and
        returns the largest difference. */
    template <bool economy, int type, typename V, bool allHeld = false>
    float lanesAgainstScalar (const LookupTables& tables)
    {
        constexpr int n = VoiceLadderFilter::Control::size;
        // A fixed seed gives the same chunks on every run, so a failure can be repeated.
        std::mt19937 random (11);
        std::uniform_real_distribution<float> in (-1.0f, 1.0f), unit (0.0f, 1.0f);
        // One lane fewer than the vector has: 3 of 4, or 7 of 8. The last stays empty, as in a
        // group that does not fill its vector.
        constexpr int used = V::lanes - 1;
        VoiceLadderFilter scalar[used], lanes[used];
        VoiceLadderFilter::Control controls[used];
        // Marks the lanes that hold their coefficients. With four lanes and allHeld off this is
        // false, true, false, false.
        bool steady[V::lanes] {};
        for (int l = 0; l < V::lanes; ++l)
            steady[l] = allHeld || l == 1;
        float worst = 0.0f;
        for (int chunk = 0; chunk < 20; ++chunk)
        {
            // Filled once and read by both paths. Held lanes get changing coefficients too, so
            // holding in one path but not in the other would show up as a difference.
            for (auto& c : controls)
                for (int i = 0; i < n; ++i)
                {
                    c.input[i] = in (random);
                    c.ladder[i] = 0.3f + 0.6f * unit (random);
                    c.highPass[i] = 0.9f + 0.09f * unit (random);
                    c.feedback[i] = 1.5f * unit (random);
                    c.inputScale[i] = 0.125f;
                    c.outputScale[i] = 1.0f + unit (random);
                    c.interpolation[i] = 0.3f + 0.6f * unit (random);
                    c.gain[i] = 0.5f + 0.5f * unit (random);
                    c.hpFeedback[i] = unit (random);
                }
            float scalarOut[used][n], lanesOut[used][n];
            for (int l = 0; l < used; ++l)
            {
                // The scalar filter takes the held flag as a template argument, so a run-time
                // choice between two instantiations is needed; the lanes take the flags as an
                // array.
                const float* saturation = tables.saturation.data();
                if constexpr (economy)
                    steady[l] ? scalar[l].template processEconomy<type, true> (controls[l], scalarOut[l], n, saturation)
                              : scalar[l].template processEconomy<type, false> (controls[l], scalarOut[l], n, saturation);
                else
                    steady[l] ? scalar[l].template processFine<type, true> (controls[l], scalarOut[l], n, saturation)
                              : scalar[l].template processFine<type, false> (controls[l], scalarOut[l], n, saturation);
            }
            // The last entry of all three arrays stays null, which is how the empty lane is
            // presented.
            VoiceLadderFilter* filters[V::lanes] {};
            const VoiceLadderFilter::Control* c[V::lanes] {};
            float* outs[V::lanes] {};
            for (int l = 0; l < used; ++l)
            {
                filters[l] = &lanes[l];
                c[l] = &controls[l];
                outs[l] = lanesOut[l];
            }
            if constexpr (economy)
                VoiceLadderFilter::processEconomyLanes<type, V> (filters, c, steady, outs, n, tables.saturation.data());
            else
                VoiceLadderFilter::processFineLanes<type, V> (filters, c, steady, outs, n, tables.saturation.data());
            for (int l = 0; l < used; ++l)
                for (int i = 0; i < n; ++i)
                    worst = std::max (worst, std::abs (scalarOut[l][i] - lanesOut[l][i]));
        }
        return worst;
    }
}

TEST (SynthVoiceGroup, FilterLanesMatchTheScalarFilterInEveryVectorType)
{
    LookupTables tables;
    // Has to come before the array below, whose initialisers already run the filters on the
    // saturation table.
    tables.prepare (44100.0);
    using F = VoiceLadderFilter;
    // A selection, not every combination: the fine filter meets all three types in both four-lane
    // vectors, the economy filter a spread of them. The last two entries hold every lane.
    const float worst[] = {
        lanesAgainstScalar<false, F::lowPass, Float4Generic> (tables), lanesAgainstScalar<false, F::bandPass, Float4Generic> (tables),
        lanesAgainstScalar<false, F::highPass, Float4Generic> (tables), lanesAgainstScalar<false, F::lowPass, Float4> (tables),
        lanesAgainstScalar<false, F::bandPass, Float4> (tables), lanesAgainstScalar<false, F::highPass, Float4> (tables),
        lanesAgainstScalar<false, F::lowPass, Float8> (tables), lanesAgainstScalar<false, F::bandPass, FloatPair<Float4Generic>> (tables),
        lanesAgainstScalar<true, F::lowPass, Float4Generic> (tables), lanesAgainstScalar<true, F::bandPass, Float4> (tables),
        lanesAgainstScalar<true, F::highPass, Float8> (tables), lanesAgainstScalar<true, F::highPass, Float4Generic> (tables),
        lanesAgainstScalar<false, F::bandPass, Float8, true> (tables), lanesAgainstScalar<true, F::highPass, Float8, true> (tables),
    };
    // This limit is absolute, not scaled by a peak as in the voice test. The index counts the
    // entries above from 0, so case 8 is the first economy one.
    for (size_t i = 0; i < std::size (worst); ++i)
        EXPECT_LE (worst[i], 1.0e-6f) << "case " << i;
}
