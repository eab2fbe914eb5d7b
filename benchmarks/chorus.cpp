// Nine chorus blocks (eight layer inserts and FX3) on noise, in 512-sample blocks:
// cost per output sample of all nine together, and per block.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "engine/effects/ChorusEffect.h"
#include "engine/effects/ChorusRoles.h"
#include "tests/engine/EffectTables.h"

namespace
{
    constexpr int blockSize = 512;

    void BM_NineChoruses (benchmark::State& state)
    {
        // Arguments: sample rate, then the value given to parameter 209 of the global block.
        const double rate = (double) state.range (0);
        LookupTables tables = tablesAt (rate);
        std::vector<std::unique_ptr<ChorusEffect>> blocks;
        for (int layer = 0; layer < 8; ++layer)
        {
            // Layers 0, 3 and 6 get the chorus, 1, 4 and 7 the flanger, 2 and 5 the ensemble. Each
            // role is set before prepare.
            auto fx = std::make_unique<ChorusEffect>();
            // A mix of the three insert roles.
            if (layer % 3 == 0)
                ChorusRoles::activateChorus (*fx, 0.5f, 1.0f, 0.8f);
            else if (layer % 3 == 1)
                ChorusRoles::activateFlanger (*fx, 0.7f, 0.4f, 0.6f, 0.0f);
            else
                ChorusRoles::activateEnsemble (*fx, 1.0f, 0.7f);
            fx->prepare (blockSize, rate);
            blocks.push_back (std::move (fx));
        }
        // The ninth block takes pointers into tables, which is declared earlier in this function
        // and so outlives it.
        auto global = std::make_unique<ChorusEffect> (tables.eqGain.data(), tables.inverseEqGain.data(),
                                                      tables.cosineTerm.data(), tables.bandwidthTerm.data());
        ChorusRoles::setGlobalParameter (*global, 209, (float) state.range (1));
        global->prepare (blockSize, rate);

        // The fixed seed gives the same noise on every run.
        std::mt19937 rng (1);
        std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
        std::vector<float> noise (blockSize * 64);
        for (auto& x : noise)
            x = dist (rng);
        std::vector<float> left (blockSize), right (blockSize);

        size_t position = 0;
        for (auto _ : state)
        {
            const float* in = noise.data() + position;
            // The noise holds 64 whole blocks, 32768 samples, so a read never runs past its end:
            // after the block at 32256 the position becomes 32768 % 32768 = 0.
            position = (position + blockSize) % noise.size();
            for (auto& fx : blocks)
            {
                // The insert works in place on left and right, so the input is copied again for
                // each one; otherwise each would process the previous one's output. The copies are
                // part of the measured time.
                std::copy (in, in + blockSize, left.begin());
                std::copy (in, in + blockSize, right.begin());
                fx->process (left.data(), right.data(), blockSize);
            }
            // The global block is fed through its own buffer, so its input must be in place before
            // processOwnBuffer runs.
            auto& b = global->getBuffer();
            std::copy (in, in + blockSize, b.getLeft());
            std::copy (in, in + blockSize, b.getRight());
            global->processOwnBuffer (blockSize);
            benchmark::DoNotOptimize (left[0]);
        }
        state.counters["ns_per_sample"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        // Inverting the rate gives time per sample; the factor 9 is the eight inserts plus the
        // global block, so 90 ns for all together reads as 10 ns here.
        state.counters["ns_per_sample_per_block"] = benchmark::Counter ((double) state.iterations() * blockSize * 9,
                                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}

BENCHMARK (BM_NineChoruses)->Args ({ 44100, 0 })->Args ({ 44100, 1 })->Args ({ 192000, 1 });

BENCHMARK_MAIN();
