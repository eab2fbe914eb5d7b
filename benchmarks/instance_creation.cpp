#include <benchmark/benchmark.h>

#include "engine/core/MorvantaCore.h"
#include "framework/plugin/PluginCreation.h"
#include "processor/Morvanta.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <fstream>
#include <memory>
#include <unistd.h>
#include <vector>

// Creating the plug-in and preparing it at 48 kHz, as a host does when it scans, loads a
// project with several instances or re-creates an instance on prepare. The first instance of
// the process builds the shared constant tables; every further one should only copy state.
// Instruction counts (repeatable on a shared machine):
//   valgrind --tool=callgrind --toggle-collect='*createAndPrepare*' bench_instance_creation
//       --benchmark_filter=InstanceCreation/first   (one call: the first instance)
//   valgrind --tool=callgrind --toggle-collect='*createFurtherInstance*' bench_instance_creation
//       --benchmark_filter=InstanceCreation/further   (inclusive cost / calls: a further one)
// A second prepare at the same rate (JUCE's hosting re-prepares): preparedAgain.
// InstanceMemory: resident megabytes each further instance adds.
// Measured (callgrind instructions, 48 kHz, 512 samples): first instance 368 M before the
// constant tables were compiled in and shared, 115 M after; a further one 53.8 M -> 27.0 M and
// 8.8 -> 5.0 MB resident; a second prepare at the same rate 2.1 M -> 1.2 M.
namespace
{
    struct Instance
    {
        std::unique_ptr<juce::AudioProcessor> plugin;
    };

    __attribute__ ((noinline)) Instance createAndPrepare()
    {
        Instance instance { std::unique_ptr<juce::AudioProcessor> (createPluginFilter()) };
        instance.plugin->prepareToPlay (48000.0, 512);
        return instance;
    }

    /** The same, once the process has made an instance: what a further one costs. */
    __attribute__ ((noinline)) Instance createFurtherInstance()
    {
        return createAndPrepare();
    }

    __attribute__ ((noinline)) void prepareAgainAtTheSameRate (juce::AudioProcessor& plugin)
    {
        plugin.prepareToPlay (48000.0, 512);
    }

    double residentMegabytes()
    {
        long pages = 0, resident = 0;
        std::ifstream ("/proc/self/statm") >> pages >> resident;
        return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
    }

    /** Resident memory each further instance adds, created and prepared, before it plays. */
    void InstanceMemory (benchmark::State& state)
    {
        auto first = createAndPrepare();
        for (auto _ : state)
        {
            constexpr int count = 4;
            std::vector<Instance> more;
            const double before = residentMegabytes();
            for (int i = 0; i < count; ++i)
                more.push_back (createFurtherInstance());
            state.counters["MB_per_further_instance"] = (residentMegabytes() - before) / count;
        }
    }

    void InstanceCreation (benchmark::State& state)
    {
        const int which = (int) state.range (0);
        if (which == 0)
        {
            // Only the very first instance of the process builds the tables: one iteration.
            for (auto _ : state)
                benchmark::DoNotOptimize (createAndPrepare().plugin.get());
            return;
        }

        auto warm = createAndPrepare();
        for (auto _ : state)
        {
            if (which == 1)
                benchmark::DoNotOptimize (createFurtherInstance().plugin.get());
            else
                prepareAgainAtTheSameRate (*warm.plugin);
        }
    }
}

BENCHMARK (InstanceCreation)->Name ("InstanceCreation/first")->Arg (0)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (InstanceCreation)->Name ("InstanceCreation/further")->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (InstanceCreation)->Name ("InstanceCreation/preparedAgain")->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (InstanceMemory)->Iterations (1)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
