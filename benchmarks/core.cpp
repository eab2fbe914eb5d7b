#include <benchmark/benchmark.h>

#include <memory>

#include "benchmarks/EngineCounters.h"
#include "tests/engine/core/ShippedPatch.h"

// The whole engine on one thread at 44.1 kHz in 512-sample blocks: eight layers of the shipped
// patch, each holding a 32-note chord through a chorus insert, with reverb, delay and chorus on.
// Arguments: quality mode (0 Economy, 1 Fine), the blocks rendered before timing (40: the
// envelopes still move the filter; 400: the chord has settled into its sustain) and whether
// envelope 2 restarts at every wrap of LFO 1 (2.7 Hz), so that it sweeps every voice's cutoff
// for as long as the benchmark runs: the moving filter, measured the same on every run.
// Counters: ns per sample and per voice-sample, and the voice-samples of one block.
// Instructions per voice-sample (repeatable on a shared machine):
//   valgrind --tool=callgrind --toggle-collect='*renderMeasuredBlock*' bench_core
//       --benchmark_filter='CoreRender/1/40/1$' --benchmark_min_time=0.01
// then the collected instructions / calls of renderMeasuredBlock / voice_samples_per_block.
namespace
{
    constexpr int blockSize = 512;
    constexpr int voicesPerLayer = 32;

    std::unique_ptr<MORVANTA::MorvantaCore> makeLoadedCore (int quality, bool sweep = false)
    {
        auto core = std::make_unique<MORVANTA::MorvantaCore>();
        core->prepare (blockSize, 44100.0);
        plixtest::applyFullLoadPatch (*core);
        core->setSoundQuality (quality);
        if (sweep)
            for (int layer = 0; layer < MORVANTA::MorvantaCore::numLayers; ++layer)
            {
                core->setLayerParameter (layer, 118, false, 0.3f);         // LFO 1 at 2.7 Hz
                core->setLayerParameter (layer, 108, false, 1.0f / 3.0f);  // envelope 2 restarts on LFO 1
            }
        for (int layer = 0; layer < MORVANTA::MorvantaCore::numLayers; ++layer)
            plixtest::holdChord (*core, layer, voicesPerLayer);
        return core;
    }

    /** The timed block, kept out of line so that callgrind can collect it alone
        (--toggle-collect='*renderMeasuredBlock*'), without the set-up and the attacks. */
    [[gnu::noinline]] void renderMeasuredBlock (MORVANTA::MorvantaCore& core, float* const* outputs)
    {
        core.renderSingleThreaded (outputs, blockSize);
    }

    void CoreRender (benchmark::State& state)
    {
        auto core = makeLoadedCore ((int) state.range (0), state.range (2) != 0);
        plixtest::CoreOutputs outputs (blockSize);
        for (int i = 0; i < (int) state.range (1); ++i)
            core->renderSingleThreaded (outputs.pointers, blockSize);

        for (auto _ : state)
        {
            renderMeasuredBlock (*core, outputs.pointers);
            benchmark::DoNotOptimize (outputs.pointers[0][0]);
            benchmark::ClobberMemory();
        }

        setEngineCounters (state, *core, blockSize);
        state.counters["voice_samples_per_block"] = countSoundingVoices (*core) * blockSize;
    }

    /** The same engine with no note held: the fixed cost of layers, effects and mixing. */
    void CoreRenderIdle (benchmark::State& state)
    {
        auto core = std::make_unique<MORVANTA::MorvantaCore>();
        core->prepare (blockSize, 44100.0);
        plixtest::applyFullLoadPatch (*core);
        plixtest::CoreOutputs outputs (blockSize);
        for (auto _ : state)
        {
            renderMeasuredBlock (*core, outputs.pointers);
            benchmark::DoNotOptimize (outputs.pointers[0][0]);
        }
        const double samples = (double) state.iterations() * blockSize;
        state.counters["ns_per_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    /** Resets that follow preset loads, under the engine lock: the delay at its longest time. */
    void CoreReset (benchmark::State& state)
    {
        auto core = makeLoadedCore (1);
        core->setGlobalParameter (231, 0.0f);   // free time
        core->setGlobalParameter (230, 1.0f);   // longest
        core->setGlobalParameter (216, 1.0f);
        core->setGlobalParameter (222, 1.0f);
        core->setGlobalParameter (219, 1.0f);
        plixtest::CoreOutputs outputs (blockSize);
        core->renderSingleThreaded (outputs.pointers, blockSize);

        const int which = (int) state.range (0);
        for (auto _ : state)
        {
            switch (which)
            {
                case 0:  core->resetAll(); break;
                case 1:  core->resetReverb(); break;
                case 2:  core->resetDelay(); break;
                default: core->resetLayer (0); break;
            }
            benchmark::ClobberMemory();
        }
    }
}

BENCHMARK (CoreRender)
    ->Args ({ 1, 40, 0 })->Args ({ 1, 400, 0 })->Args ({ 1, 40, 1 })
    ->Args ({ 0, 40, 0 })->Args ({ 0, 400, 0 })->Args ({ 0, 40, 1 })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (CoreRenderIdle)->Unit (benchmark::kMicrosecond);
BENCHMARK (CoreReset)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
