// Reverb (FX1), delay (FX2) and chorus (FX3): cost per sample of 10 s of noise in 512-sample
// blocks with settled settings (the engine resets an effect after a preset and when it stops),
// and the cost of a reset (taken under the engine lock after a preset load).
// Repeatable figures: valgrind --tool=callgrind with --benchmark_min_time=0.001 runs one
// iteration; the effect's process() inclusive count over 10 x rate is its cost per sample.
#include <benchmark/benchmark.h>

#include <random>
#include <type_traits>
#include <vector>

#include "engine/effects/ChorusEffect.h"
#include "engine/effects/DelayEffect.h"
#include "engine/effects/ReverbCore.h"
#include "tests/engine/EffectTables.h"

namespace
{
    // Both the size given to prepare() and the length of every process call below, so no call asks
    // for more samples than were prepared.
    constexpr int blockSize = 512;

    // The generator starts from a fixed seed, so each benchmark gets the same samples for a given
    // length and its figures can be compared between builds.
    std::vector<float> makeNoise (int length)
    {
        std::mt19937 rng (1);
        std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
        std::vector<float> noise ((size_t) length);
        for (auto& x : noise)
            x = dist (rng);
        return noise;
    }

    // Left and right get the same noise, copied afresh into the effect's own buffer before each
    // block; the copies are inside the timing.
    template <typename Effect>
    void runNoise (benchmark::State& state, Effect& effect, double rate)
    {
        const int total = (int) (10.0 * rate);
        const auto noise = makeNoise (total);
        auto& buffer = effect.getBuffer();
        for (auto _ : state)
        {
            // Whole blocks only: at 44,100 Hz the 441,000 samples give 861 blocks, and the last
            // 168 samples are not run.
            for (int done = 0; done + blockSize <= total; done += blockSize)
            {
                std::copy (noise.begin() + done, noise.begin() + done + blockSize, buffer.getLeft());
                std::copy (noise.begin() + done, noise.begin() + done + blockSize, buffer.getRight());
                // Decided at compile time, so an effect needs to have only the call chosen for it.
                if constexpr (std::is_same_v<Effect, ChorusEffect>)
                    effect.processOwnBuffer (blockSize);
                else
                    effect.process (blockSize);
            }
            // Reading a result sample through the library keeps the optimiser from dropping the
            // work as unused.
            benchmark::DoNotOptimize (buffer.getLeft()[0]);
        }
        // Rate and invert together turn the count into elapsed time divided by samples run, the
        // iterations times the length of the noise.
        state.counters["ns_per_sample"] = benchmark::Counter ((double) state.iterations() * total,
                                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    // The first argument is the sample rate, the second switches the return EQ. The tables are
    // declared before the effect and so destroyed after it: the pointers passed in stay valid for
    // its whole life.
    void BM_ReverbNoise (benchmark::State& state)
    {
        const double rate = (double) state.range (0);
        LookupTables tables = tablesAt (rate);
        MORVANTA::ReverbCore reverb (tables.eqGain.data(), tables.inverseEqGain.data(), tables.cosineTerm.data(), tables.bandwidthTerm.data());
        reverb.setReturnEqEnabled (state.range (1) != 0);
        reverb.prepare (blockSize, rate);
        runNoise (state, reverb, rate);
    }

    // The settings are made before prepare(), and reset() comes last, so the noise meets the delay
    // with its settings already in place.
    void BM_DelayNoise (benchmark::State& state)
    {
        const double rate = (double) state.range (0);
        LookupTables tables = tablesAt (rate);
        DelayEffect delay (tables.eqGain.data(), tables.inverseEqGain.data(), tables.cosineTerm.data(), tables.bandwidthTerm.data());
        delay.setOption234 (1);
        delay.setStereoOffset (0.3f);
        delay.setReturnEqEnabled (state.range (1) != 0);
        delay.prepare (blockSize, rate);
        delay.reset();
        runNoise (state, delay, rate);
    }

    void BM_ChorusNoise (benchmark::State& state)
    {
        const double rate = (double) state.range (0);
        LookupTables tables = tablesAt (rate);
        ChorusEffect chorus (tables.eqGain.data(), tables.inverseEqGain.data(), tables.cosineTerm.data(), tables.bandwidthTerm.data());
        chorus.setReturnEqEnabled (state.range (1) != 0);
        chorus.prepare (blockSize, rate);
        runNoise (state, chorus, rate);
    }

    // Reset with the longest lengths, after the lines were filled.
    void BM_ReverbReset (benchmark::State& state)
    {
        const double rate = (double) state.range (0);
        LookupTables tables = tablesAt (rate);
        MORVANTA::ReverbCore reverb (tables.eqGain.data(), tables.inverseEqGain.data(), tables.cosineTerm.data(), tables.bandwidthTerm.data());
        reverb.setSize216 (1.0f);
        reverb.setSize222 (1.0f);
        reverb.setPreDelay (1.0f);
        reverb.setValue220 (1.0f);
        reverb.prepare (blockSize, rate);
        for (auto _ : state)
            reverb.reset();
    }

    // The settings come before prepare(), outside the loop, so that the timing holds nothing but
    // the resets.
    void BM_DelayReset (benchmark::State& state)
    {
        const double rate = (double) state.range (0);
        LookupTables tables = tablesAt (rate);
        DelayEffect delay (tables.eqGain.data(), tables.inverseEqGain.data(), tables.cosineTerm.data(), tables.bandwidthTerm.data());
        delay.setTime (1.0f);
        delay.setStereoOffset (1.0f);
        delay.prepare (blockSize, rate);
        for (auto _ : state)
            delay.reset();
    }
}

// Each pair is the rate and the return EQ flag: 44,100 Hz without and with the EQ, whose
// difference is the EQ's cost, then 192,000 Hz without it.
BENCHMARK (BM_ReverbNoise)->Args ({ 44100, 0 })->Args ({ 44100, 1 })->Args ({ 192000, 0 })->Unit (benchmark::kMillisecond);
BENCHMARK (BM_DelayNoise)->Args ({ 44100, 0 })->Args ({ 44100, 1 })->Args ({ 192000, 0 })->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ChorusNoise)->Args ({ 44100, 0 })->Args ({ 44100, 1 })->Args ({ 192000, 0 })->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ReverbReset)->Arg (44100)->Arg (192000)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_DelayReset)->Arg (44100)->Arg (192000)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
