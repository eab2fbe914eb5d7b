/*
 * Checks that lookup tables shared between cores hold the same bits as tables a LookupTables
 * object builds for itself, and that sharing them is harmless across threads. One helper compares
 * two sets of tables; the first two tests use it on cores prepared concurrently and on one core
 * taken through a series of rates. The last test compares finished audio instead, rendering once
 * alone and once while a second core keeps changing rate.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "engine/core/MorvantaCore.h"
#include "tests/engine/core/ShippedPatch.h"

using MORVANTA::MorvantaCore;

namespace
{
    /** Every table of a against b, bit for bit. */
    void expectSameTables (const LookupTables& a, const LookupTables& b, const char* what)
    {
        const std::vector<float> LookupTables::* tables[] = {
            &LookupTables::noteFrequency, &LookupTables::finePitchRatio, &LookupTables::amplitudeCurve,
            &LookupTables::cutoffGain, &LookupTables::resonanceGain, &LookupTables::saturation,
            &LookupTables::amplitudeToDb, &LookupTables::attenuation, &LookupTables::eqGain,
            &LookupTables::inverseEqGain, &LookupTables::cosineTerm, &LookupTables::bandwidthTerm,
            &LookupTables::quarterRateCoarseDecay, &LookupTables::quarterRateFineDecay, &LookupTables::coarseDecay,
            &LookupTables::fineDecay, &LookupTables::envelopeRateA, &LookupTables::envelopeRateB,
            &LookupTables::feedbackCorrection, &LookupTables::resonanceCorrection, &LookupTables::gainCompensation,
            &LookupTables::gainCorrection, &LookupTables::highCutoffScale, &LookupTables::bandLimitedStep,
        };
        for (size_t i = 0; i < std::size (tables); ++i)
        {
            const auto& x = a.*tables[i];
            const auto& y = b.*tables[i];
            // The sizes must match before the memcmp, which would otherwise read past the end of a
            // shorter y. A failed ASSERT leaves only this helper, so the calling test carries on.
            ASSERT_EQ (x.size(), y.size()) << what << ", table " << i;
            EXPECT_EQ (std::memcmp (x.data(), y.data(), x.size() * sizeof (float)), 0) << what << ", table " << i;
        }
        EXPECT_EQ (a.getSampleRate(), b.getSampleRate()) << what;
        EXPECT_EQ (a.getRateIndex(), b.getRateIndex()) << what;
    }
}

TEST (MorvantaCoreTables, CoresMadeOnSeveralThreadsAtOnceShareOneCopyPerRateEqualToAPrivateOne)
{
    // Rates no other test prepares, so the threads race to build their shared tables.
    const double rates[] = { 47250.0, 47250.0, 91000.0, 47250.0, 91000.0, 47250.0 };
    constexpr int count = (int) std::size (rates);
    // Sized before any thread starts, so each thread writes only its own element and the vector
    // never reallocates under them.
    std::vector<std::unique_ptr<MorvantaCore>> cores ((size_t) count);
    {
        std::vector<std::thread> threads;
        for (int i = 0; i < count; ++i)
            threads.emplace_back ([&cores, &rates, i]
            {
                auto core = std::make_unique<MorvantaCore> (1);
                core->prepare (256, rates[i]);
                cores[(size_t) i] = std::move (core);
            });
        for (auto& t : threads)
            t.join();
    }

    for (int i = 0; i < count; ++i)
    {
        LookupTables own;
        own.prepare (rates[i]);
        expectSameTables (cores[(size_t) i]->getTables(), own, "core made on its own thread");
        // Compares addresses, not contents. Index 0 is the first core at 47250 and index 2 the
        // first at 91000, so core 4, at 91000, must point to the same tables as core 2.
        EXPECT_EQ (&cores[(size_t) i]->getTables(), &cores[rates[i] == rates[0] ? 0 : 2]->getTables()) << "one copy per rate";
    }
}

TEST (MorvantaCoreTables, SharedTablesFollowTheRateHistoryAsAPrivateCopyDoes)
{
    // Corrections stay with the last recognised rate, the gain term with the last one that has
    // one, and an unusable rate changes nothing.
    const double history[] = { 48000.0, 50000.0, 44100.0, 32000.0, -1.0, 96000.0, 22050.0, 44100.0 };
    MorvantaCore core (1);
    // Lives through the whole history like the core, because the tables depend on earlier rates
    // too; a fresh object for each rate would lose that state.
    LookupTables own;
    for (double rate : history)
    {
        core.prepare (512, rate);
        own.prepare (rate);
        expectSameTables (core.getTables(), own, "after a change of rate");

        // Every reader moves with them: the layers (voices, strip, envelopes) and the returns.
        const LookupTables& tables = core.getTables();
        // The tables' address can change with each prepare, so a layer still holding the previous
        // pointer fails here even if the values happen to agree.
        for (int l = 0; l < MorvantaCore::numLayers; ++l)
            EXPECT_EQ (core.getLayer (l).getSharedTables(), &tables) << "layer " << l << " at " << rate;
        for (const ReturnEqualiser* eq : { &core.getReverb().getReturnEqualiser(), &core.getDelay().getReturnEqualiser(),
                                           &core.getChorus().getReturnEqualiser() })
            EXPECT_EQ (eq->getCosineTermTable(), tables.cosineTerm.data()) << rate;
    }
}

// Another instance moving between rates (and building new shared tables) while this one
// renders on its workers must not change a sample of it: shared tables are never freed or
// written once handed out.
TEST (MorvantaCoreTables, AnotherInstanceChangingRateLeavesARenderingOneUntouched)
{
    // Both renders need cores in an identical state, so everything random in the voices is pinned
    // here to fixed values.
    const auto makeCore = []
    {
        auto core = std::make_unique<MorvantaCore> (2);
        core->setAlwaysHandOff (true);
        core->prepare (256, 48000.0);
        plixtest::applyFullLoadPatch (*core);
        for (int l = 0; l < MorvantaCore::numLayers; ++l)
        {
            // Gives the layers different insert effects: layer 4 gets 5/8, which selects type 5.
            core->setLayerParameter (l, 18, false, (float) (l + 1) / 8.0f);
            for (int v = 0; v < SynthLayer::numVoices; ++v)
            {
                core->getLayer (l).getVoice (v).setRandomSeed ((uint64_t) (1000 + 32 * l + v));
                // Layer 2, voice 3 gets 17 * 0.001 = 0.017; the modulo keeps every value below
                // 0.1.
                core->getLayer (l).getVoice (v).setTuningScatter (0.001f * (float) ((7 * l + v) % 100));
            }
        }
        core->setGlobalParameter (231, 0.0f);
        core->setGlobalParameter (230, 0.05f);
        // Comes after the delay settings so that the effect lengths jump to them rather than glide
        // during the render.
        core->resetAll();
        for (int l = 0; l < MorvantaCore::numLayers; ++l)
            plixtest::holdChord (*core, l, 4);
        return core;
    };
    // 24 * 256 = 6144 samples, or 128 ms at 48 kHz, long enough for the 50 ms echo to be heard.
    constexpr int blocks = 24, blockSize = 256;
    const auto renderAll = [] (MorvantaCore& core)
    {
        plixtest::CoreOutputs out (blocks * blockSize);
        for (int b = 0; b < blocks; ++b)
            core.renderMultiThreaded (out.at (b * blockSize), blockSize);
        return out;
    };

    // Rendered to the end before the other thread exists, so the reference cannot be disturbed.
    auto alone = makeCore();
    const auto expected = renderAll (*alone);

    auto rendering = makeCore();
    std::atomic<bool> finished { false };
    std::thread other ([&finished]
    {
        // Rates no other test prepares, so new shared tables are built while the render runs.
        const double rates[] = { 44100.0, 96000.0, 61000.0, 22050.0, 48000.0, 83000.0, 192000.0 };
        MorvantaCore core (1);
        plixtest::CoreOutputs out (64);
        // The flag is read only between rounds, and at least two full rounds run even if the
        // render finishes first.
        for (int round = 0; ! finished.load() || round < 2; ++round)
            for (double rate : rates)
            {
                // Rounds 0 to 2 add 0, 1 and 2 Hz, so 44100 is followed by 44101 and 44102. Later
                // rounds return to the plain rates, which limits the distinct rates to 21, as
                // shared tables are never freed.
                core.prepare (64, rate + (round < 3 ? round : 0));
                plixtest::holdChord (core, round % 8, 2);
                core.renderSingleThreaded (out.pointers, 64);
            }
    });
    const auto heard = renderAll (*rendering);
    finished = true;
    // Must precede the assertions: a failed ASSERT returns from the test, and destroying a thread
    // that is still joinable would terminate the program.
    other.join();

    for (int c = 0; c < MorvantaCore::numOutputChannels; ++c)
        ASSERT_EQ (std::memcmp (heard.channels[(size_t) c].data(), expected.channels[(size_t) c].data(),
                                sizeof (float) * (size_t) (blocks * blockSize)), 0) << "channel " << c;
}
