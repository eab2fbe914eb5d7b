// Cost of the parameter manager's lookups and by-index value access, which
// host automation and MIDI learn reach from the audio thread.

#include "framework/parameters/ParameterManager.h"

#include <benchmark/benchmark.h>

namespace
{
    // The shipped definitions plus the eight layers' clones, as the processor builds them.
    ParameterManager& sharedManager()
    {
        static ParameterManager manager;

        if (manager.getNumParameters() == 0)
        {
            manager.loadDefinitionsFromResource ("parameters.xml");

            for (int layer = 0; layer < 8; ++layer)
                for (int k = 3; k <= 192; ++k)
                    if (auto* p = manager.getParameter (k))
                        manager.addParameter (p->clone (1000 * (layer + 1) + k, "Layer " + juce::String (layer + 1) + " " + p->getName()));
        }

        return manager;
    }

    void getParameterByIndex (benchmark::State& state)
    {
        auto& manager = sharedManager();
        int k = 3;

        for (auto _ : state)
        {
            benchmark::DoNotOptimize (manager.getParameter (8000 + k));
            k = k == 192 ? 3 : k + 1;
        }
    }

    void getNormalisedValueByIndex (benchmark::State& state)
    {
        auto& manager = sharedManager();
        int k = 3;

        for (auto _ : state)
        {
            benchmark::DoNotOptimize (manager.getNormalisedValue (1000 + k));
            k = k == 192 ? 3 : k + 1;
        }
    }

    void getParameterByName (benchmark::State& state)
    {
        auto& manager = sharedManager();
        const juce::String name ("Layer 8 " + manager.getParameterName (40));

        for (auto _ : state)
            benchmark::DoNotOptimize (manager.getParameterByName (name));
    }
}

BENCHMARK (getParameterByIndex);
BENCHMARK (getNormalisedValueByIndex);
BENCHMARK (getParameterByName);
BENCHMARK_MAIN();
