#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <vector>

#include "benchmarks/PairedRender.h"

// Whether multi-core rendering ever makes a block slower: the same patch rendered on the
// calling thread and with the worker threads as shipped (each piece handed out only when it
// pays), block for block in one loop. Run it under taskset to give the process 2 or 8 CPUs;
// the pool follows the process's CPUs.
// Arguments: layers sounding, voices per layer, block size, caller (0 normal priority,
// 1 real-time FIFO priority 70 when the system grants it).
// Counters: mean block time of each, speedup = single / multi (below 1: multi slower) and
// its ratio of medians, the share of pieces the workers took, single-threaded ns per sample,
// and the hand-off decision's estimates at the end (ns per unit of work, hand-off ns).
namespace
{
    std::unique_ptr<MORVANTA::MorvantaCore> makeCore (int layers, int voices, int blockSize, int cores)
    {
        auto core = cores > 0 ? std::make_unique<MORVANTA::MorvantaCore> (cores) : std::make_unique<MORVANTA::MorvantaCore>();
        core->prepare (blockSize, 48000.0);
        plixtest::applyFullLoadPatch (*core);
        core->setSoundQuality (1);
        for (int layer = 0; layer < layers; ++layer)
        {
            core->setLayerVoiceCount (layer, voices);
            plixtest::holdChord (*core, layer, voices);
        }
        return core;
    }

    /** Real-time priority for the calling thread while it lives, as a host's audio thread has. */
    struct CallerPriority
    {
        explicit CallerPriority (bool realtime)
        {
            pthread_getschedparam (pthread_self(), &policy, &param);
            if (! realtime)
                return;
            sched_param fifo {};
            fifo.sched_priority = 70;
            granted = pthread_setschedparam (pthread_self(), SCHED_FIFO, &fifo) == 0;
        }
        ~CallerPriority() { pthread_setschedparam (pthread_self(), policy, &param); }

        int policy = SCHED_OTHER;
        sched_param param {};
        bool granted = false;
    };

    void CoreHandOff (benchmark::State& state)
    {
        const int layers = (int) state.range (0);
        const int voices = (int) state.range (1);
        const int blockSize = (int) state.range (2);
        const CallerPriority priority (state.range (3) != 0);

        auto single = makeCore (layers, voices, blockSize, 1);
        auto multi = makeCore (layers, voices, blockSize, 0);
        PairedBlockTimes::warmUp (*single, *multi, blockSize, 24000 / blockSize + 50);
        const int64_t pieces = multi->getMultiThreadedPieces(), handedOut = multi->getHandedOutPieces();
        PairedBlockTimes times;
        times.measure (state, *single, *multi, blockSize);

        // The mean holds the effects' occasional long blocks (the reverb works in blocks of its
        // own); the median shows the typical block.
        const double s = PairedBlockTimes::mean (times.single), m = PairedBlockTimes::mean (times.multi);
        state.counters["single_us"] = s;
        state.counters["multi_us"] = m;
        state.counters["speedup"] = s / m;
        state.counters["speedup_median"] = PairedBlockTimes::median (times.single) / PairedBlockTimes::median (times.multi);
        state.counters["single_ns_per_sample"] = 1000.0 * s / blockSize;
        state.counters["handed_out"] = (double) (multi->getHandedOutPieces() - handedOut)
                                     / (double) std::max<int64_t> (1, multi->getMultiThreadedPieces() - pieces);
        state.counters["workers"] = multi->getThreadCount();
        state.counters["ns_per_unit"] = multi->getHandOff().getNanosecondsPerUnit();
        state.counters["handoff_ns"] = multi->getHandOff().getHandOffNanoseconds();
        state.counters["realtime_caller"] = priority.granted ? 1 : 0;
    }
}

// One layer of 1, 8 and 32 voices at 16, 64 and 256 samples; 8 voices also at 1 and 32
// samples for the fixed cost of a block; eight full layers at 256 samples.
BENCHMARK (CoreHandOff)->ArgsProduct ({ { 1 }, { 1, 8, 32 }, { 16, 64, 256 }, { 0, 1 } })
    ->ArgNames ({ "layers", "voices", "block", "rt" })->MinTime (1.0)->Unit (benchmark::kMicrosecond);
BENCHMARK (CoreHandOff)->ArgsProduct ({ { 1 }, { 8 }, { 1, 32 }, { 0, 1 } })
    ->ArgNames ({ "layers", "voices", "block", "rt" })->MinTime (1.0)->Unit (benchmark::kMicrosecond);
BENCHMARK (CoreHandOff)->ArgsProduct ({ { 8 }, { 32 }, { 256 }, { 0, 1 } })
    ->ArgNames ({ "layers", "voices", "block", "rt" })->MinTime (2.0)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
