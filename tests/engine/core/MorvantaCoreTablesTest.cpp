#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "engine/core/MorvantaCore.h"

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
        EXPECT_EQ (&cores[(size_t) i]->getTables(), &cores[rates[i] == rates[0] ? 0 : 2]->getTables()) << "one copy per rate";
    }
}

TEST (MorvantaCoreTables, SharedTablesFollowTheRateHistoryAsAPrivateCopyDoes)
{
    // Corrections stay with the last recognised rate, the gain term with the last one that has
    // one, and an unusable rate changes nothing.
    const double history[] = { 48000.0, 50000.0, 44100.0, 32000.0, -1.0, 96000.0, 22050.0, 44100.0 };
    MorvantaCore core (1);
    LookupTables own;
    for (double rate : history)
    {
        core.prepare (512, rate);
        own.prepare (rate);
        expectSameTables (core.getTables(), own, "after a change of rate");

        // Every reader moves with them: the layers (voices, strip, envelopes) and the returns.
        const LookupTables& tables = core.getTables();
        for (int l = 0; l < MorvantaCore::numLayers; ++l)
            EXPECT_EQ (core.getLayer (l).getSharedTables(), &tables) << "layer " << l << " at " << rate;
        for (const ReturnEqualiser* eq : { &core.getReverb().getReturnEqualiser(), &core.getDelay().getReturnEqualiser(),
                                           &core.getChorus().getReturnEqualiser() })
            EXPECT_EQ (eq->getCosineTermTable(), tables.cosineTerm.data()) << rate;
    }
}
