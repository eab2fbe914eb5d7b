#include <benchmark/benchmark.h>

#include "framework/plugin/PluginCreation.h"
#include "processor/Morvanta.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// What one parameter change costs on the thread that makes it (the audio
// thread for MIDI learn): a layer value of the current layer (matrix, engine,
// view mirror), an arpeggiator setting, a global effect value and a view
// change (mirrored into the layer and back).

namespace
{
    struct StartedProcessor
    {
        StartedProcessor()
            : plugin (dynamic_cast<MORVANTA::Morvanta*> (createPluginFilter())),
              manager (plugin->getParameterManager())
        {
        }

        void alternate (benchmark::State& state, int index)
        {
            auto* parameter = manager.getParameter (index);
            float value = 0.25f;

            for (auto _ : state)
            {
                parameter->setNormalisedValue (value);
                value = 1.0f - value;
            }
        }

        juce::ScopedJuceInitialiser_GUI juce;
        std::unique_ptr<MORVANTA::Morvanta> plugin;
        ParameterManager& manager;
    };
}

static void BM_CurrentLayerCutoff (benchmark::State& state)   { StartedProcessor p; p.alternate (state, 1086); }
static void BM_OtherLayerCutoff (benchmark::State& state)     { StartedProcessor p; p.alternate (state, 5086); }
static void BM_ViewCutoff (benchmark::State& state)           { StartedProcessor p; p.alternate (state, 86); }
static void BM_ArpeggiatorGate (benchmark::State& state)      { StartedProcessor p; p.alternate (state, 1136); }
static void BM_ReverbSetting (benchmark::State& state)        { StartedProcessor p; p.alternate (state, 220); }

BENCHMARK (BM_CurrentLayerCutoff);
BENCHMARK (BM_OtherLayerCutoff);
BENCHMARK (BM_ViewCutoff);
BENCHMARK (BM_ArpeggiatorGate);
BENCHMARK (BM_ReverbSetting);

BENCHMARK_MAIN();
