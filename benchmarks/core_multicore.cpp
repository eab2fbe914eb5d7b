#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <vector>

#include "benchmarks/EngineCounters.h"
#include "benchmarks/PairedRender.h"
#include "tests/engine/core/ShippedPatch.h"

// The whole engine at 44.1 kHz with eight layers each holding a 32-note chord through a chorus
// insert, rendered on the calling thread and with the worker threads, in the same run.
// Arguments: block size, 0 calling thread / 1 workers. Wall-clock time: the calling thread
// sleeps while the workers render. Counters: ns per sample and per voice-sample, workers.
// CoreRenderCpuBill: what multi-core rendering costs in CPU against the calling thread alone,
// with the workers sleeping early (as shipped) and spinning long, block for block in one loop.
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

    double nanosecondsOf (clockid_t clock)
    {
        timespec t {};
        clock_gettime (clock, &t);
        return (double) t.tv_sec * 1.0e9 + (double) t.tv_nsec;
    }

    /** The CPU (calling thread and the core's own workers) and wall time of one render. */
    struct RenderBill
    {
        double cpu = 0.0, wall = 0.0;

        void add (MORVANTA::MorvantaCore& core, float* const* outputs, int blockSize, bool multi)
        {
            const double c0 = nanosecondsOf (CLOCK_THREAD_CPUTIME_ID), w0 = nanosecondsOf (CLOCK_MONOTONIC);
            const double workers0 = core.getThreadPool().getWorkersCpuNanoseconds();
            if (multi)
                core.renderMultiThreaded (outputs, blockSize);
            else
                core.renderSingleThreaded (outputs, blockSize);
            wall += nanosecondsOf (CLOCK_MONOTONIC) - w0;
            cpu += nanosecondsOf (CLOCK_THREAD_CPUTIME_ID) - c0;
            // A worker still finishing its wind-down is counted with the next block: the sum holds.
            cpu += core.getThreadPool().getWorkersCpuNanoseconds() - workers0;
        }
    };

    /** Three cores fed alike render in turn, block for block: on the calling thread, with the
        workers as shipped (sleeping as soon as they run out of work) and with the workers
        spinning long for the next run, every block handed out. Counters: CPU of each multi-core render over the
        single-threaded one (all threads of that core) and their wall-time speed-ups.
        Arguments: block size, processor cores given to the pools (0: the system's count). */
    void CoreRenderCpuBill (benchmark::State& state)
    {
        const int blockSize = (int) state.range (0);
        const int cores = (int) state.range (1);
        auto single = makeLoadedCore (blockSize);
        auto sleeping = makeLoadedCore (blockSize, cores);
        auto spinning = makeLoadedCore (blockSize, cores);
        sleeping->getThreadPool().setSpinLimits (MORVANTA::ThreadWorkQueue::sleepEarly);
        spinning->getThreadPool().setSpinLimits (MORVANTA::ThreadWorkQueue::spinLong);
        // Every block to the workers: the hand-off decision, which follows the machine's load,
        // would otherwise keep some blocks on the calling thread in one core and not the other.
        sleeping->setAlwaysHandOff (true);
        spinning->setAlwaysHandOff (true);

        plixtest::CoreOutputs outputs (blockSize);
        RenderBill bills[3];
        for (int i = 0; i < 20000 / blockSize; ++i)     // past the attacks; the hand-off settles
        {
            single->renderSingleThreaded (outputs.pointers, blockSize);
            sleeping->renderMultiThreaded (outputs.pointers, blockSize);
            spinning->renderMultiThreaded (outputs.pointers, blockSize);
        }
        for (auto _ : state)
        {
            bills[0].add (*single, outputs.pointers, blockSize, false);
            bills[1].add (*sleeping, outputs.pointers, blockSize, true);
            bills[2].add (*spinning, outputs.pointers, blockSize, true);
            benchmark::ClobberMemory();
        }

        const double samples = (double) state.iterations() * blockSize;
        state.counters["single_cpu_ns"] = bills[0].cpu / samples;
        state.counters["sleep_cpu_ratio"] = bills[1].cpu / bills[0].cpu;
        state.counters["spin_cpu_ratio"] = bills[2].cpu / bills[0].cpu;
        state.counters["sleep_speedup"] = bills[0].wall / bills[1].wall;
        state.counters["spin_speedup"] = bills[0].wall / bills[2].wall;
        state.counters["workers"] = sleeping->getThreadCount();
    }
}

BENCHMARK (CoreRenderSpeedUp)->ArgsProduct ({ { 512, 64 }, { 0, 2 } })->ArgNames ({ "block", "cores" })->MinTime (4.0)->Unit (benchmark::kMicrosecond);
BENCHMARK (CoreRenderCpuBill)->ArgsProduct ({ { 256, 64 }, { 0, 4, 2 } })->ArgNames ({ "block", "cores" })
    ->MinTime (4.0)->Unit (benchmark::kMicrosecond);
BENCHMARK (CoreRenderThreads)->ArgsProduct ({ { 512, 64 }, { 0, 1 } })->ArgNames ({ "block", "workers" })
    ->UseRealTime()->MinTime (2.0)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
