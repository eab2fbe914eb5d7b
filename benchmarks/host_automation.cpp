#include <benchmark/benchmark.h>

#include "framework/plugin/BasePlugin.h"
#include "framework/plugin/PluginCreation.h"
#include "processor/Morvanta.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// What one automation value costs on the audio thread: a host write to a
// mapped slot, the echo of a change made by the plug-in (MIDI learn, editor),
// and a change of a parameter that holds no slot (the slot search finds
// nothing). The parameter sits in the last slot, the search's worst case.

namespace
{
    struct StartedPlugin
    {
        StartedPlugin()
            : processor (createPluginFilter()),
              plugin (dynamic_cast<BasePlugin&> (*processor)),
              master (plugin.getParameterManager().getParameterByName ("Master Level")),
              unmapped (plugin.getParameterManager().getParameterByName ("FX 1 Level"))
        {
            plugin.clearHostParametersMap();
            plugin.assignHostParameterToParameter (127, master, false);
        }

        juce::ScopedJuceInitialiser_GUI juce;
        std::unique_ptr<juce::AudioProcessor> processor;
        BasePlugin& plugin;
        Parameter* master;
        Parameter* unmapped;
    };
}

static void BM_HostWriteToMappedSlot (benchmark::State& state)
{
    StartedPlugin p;
    auto* slot = p.plugin.getParameters()[127];
    float v = 0.0f;

    for (auto _ : state)
    {
        v = v > 0.9f ? 0.0f : v + 0.01f;
        slot->setValue (v);
    }
}
BENCHMARK (BM_HostWriteToMappedSlot);

static void BM_EchoOfAPluginChange (benchmark::State& state)
{
    StartedPlugin p;
    float v = 0.0f;

    for (auto _ : state)
    {
        v = v > 0.9f ? 0.0f : v + 0.01f;
        p.master->setNormalisedValue (v);
    }
}
BENCHMARK (BM_EchoOfAPluginChange);

static void BM_ChangeOfAnUnmappedParameter (benchmark::State& state)
{
    StartedPlugin p;
    float v = 0.0f;

    for (auto _ : state)
    {
        v = v > 0.9f ? 0.0f : v + 0.01f;
        p.unmapped->setNormalisedValue (v);
    }
}
BENCHMARK (BM_ChangeOfAnUnmappedParameter);

// The whole creation function: product construction and start-up.
static void BM_CreatePluginFilter (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;

    for (auto _ : state)
        std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
}
BENCHMARK (BM_CreatePluginFilter)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
