#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "benchmarks/EngineCounters.h"
#include "benchmarks/PairedRender.h"
#include "tests/engine/core/ShippedPatch.h"

// The whole engine at 44.1 kHz with eight layers each holding a 32-note chord through a chorus
// insert, rendered on the calling thread and with the worker threads, in the same run.
// Arguments: block size, 0 calling thread / 1 workers. Wall-clock time: the calling thread
// sleeps while the workers render. Counters: ns per sample and per voice-sample, workers.
namespace
{
    /** cores 0: the system's count, as the plug-in makes it. */
    std::unique_ptr<MORVANTA::MorvantaCore> makeLoadedCore (int blockSize, int cores = 0)
    {
        auto core = cores > 0 ? std::make_unique<MORVANTA::MorvantaCore> (cores) : std::make_unique<MORVANTA::MorvantaCore>();
        core->prepare (blockSize, 44100.0);
        plixtest::applyFullLoadPatch (*core);
        core->setSoundQuality (1);
        for (int layer = 0; layer < MORVANTA::MorvantaCore::numLayers; ++layer)
            plixtest::holdChord (*core, layer, SynthLayer::numVoices);
        return core;
    }

    void CoreRenderThreads (benchmark::State& state)
    {
        const int blockSize = (int) state.range (0);
        const bool workers = state.range (1) != 0;
        auto core = makeLoadedCore (blockSize);
        plixtest::CoreOutputs outputs (blockSize);
        const auto render = [&] {
            if (workers)
                core->renderMultiThreaded (outputs.pointers, blockSize);
            else
                core->renderSingleThreaded (outputs.pointers, blockSize);
        };
        for (int i = 0; i < 20000 / blockSize; ++i)     // past the attacks
            render();

        for (auto _ : state)
        {
            render();
            benchmark::DoNotOptimize (outputs.pointers[0][0]);
            benchmark::ClobberMemory();
        }

        setEngineCounters (state, *core, blockSize);
        state.counters["workers"] = workers ? core->getThreadCount() : 0;
    }

    /** Both renders in one loop, on two cores fed alike, block for block: the fastest and the
        median block time of each and their ratios. On a shared machine the minimum is the
        figure least disturbed by other processes. Arguments: block size, processor cores
        given to the pool (0: the system's count). */
    void CoreRenderSpeedUp (benchmark::State& state)
    {
        const int blockSize = (int) state.range (0);
        auto single = makeLoadedCore (blockSize);
        auto multi = makeLoadedCore (blockSize, (int) state.range (1));
        PairedBlockTimes::warmUp (*single, *multi, blockSize, 20000 / blockSize);
        PairedBlockTimes times;
        times.measure (state, *single, *multi, blockSize);

        const auto median = PairedBlockTimes::median;
        state.counters["single_us_min"] = times.single.front();
        state.counters["multi_us_min"] = times.multi.front();
        state.counters["single_us_median"] = median (times.single);
        state.counters["multi_us_median"] = median (times.multi);
        state.counters["speedup_min"] = times.single.front() / times.multi.front();
        state.counters["speedup_median"] = median (times.single) / median (times.multi);
        state.counters["workers"] = multi->getThreadCount();
    }
}

BENCHMARK (CoreRenderSpeedUp)->ArgsProduct ({ { 512, 64 }, { 0, 2 } })->ArgNames ({ "block", "cores" })->MinTime (4.0)->Unit (benchmark::kMicrosecond);
BENCHMARK (CoreRenderThreads)->ArgsProduct ({ { 512, 64 }, { 0, 1 } })->ArgNames ({ "block", "workers" })
    ->UseRealTime()->MinTime (2.0)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
