#include <benchmark/benchmark.h>

#include "framework/plugin/PluginCreation.h"
#include "framework/presets/PresetCollection.h"
#include "processor/Morvanta.h"

#include <cstdlib>
#include <memory>

// A host state holds one sound. A crafted one of 2.6 MB repeats its sound block
// 32,767 times; with 1,000 presets in each kind's folder its restore must stay
// under 200 ms, about what a state of the same size with one block costs.
// Arguments: sound blocks, presets per kind.

namespace
{
    constexpr int stateBytes = 2600000;

    struct StateScene
    {
        StateScene (int blocks, int presetsPerKind)
        {
            dataFolder.createDirectory();
            ::setenv ("PLIX_DATA_DIR", dataFolder.getFullPathName().toRawUTF8(), 1);
            plugin.reset (dynamic_cast<MORVANTA::Morvanta*> (createPluginFilter()));

            for (const char* kind : { "Presets", "Timbres", "Arpe", "Reverb", "Delay" })
            {
                auto* collection = plugin->getPresetCollectionByKind (kind);
                collection->getRootFolder().createDirectory();

                for (int i = 0; i < presetsPerKind; ++i)
                    collection->getRootFolder().getChildFile ("Preset " + juce::String (i) + collection->getExtension())
                        .replaceWithText ("<Preset/>");

                collection->rescan();
            }

            // Every block sets the master level; a one-block state is padded to the same size.
            const juce::String head ("<Preset name=\"ParametersState\"><param name=\"Master Level\" value=\"0.");
            const juce::String tail ("\"/></Preset>");
            const int digits = juce::jmax (1, stateBytes / blocks - head.length() - tail.length());
            juce::MemoryOutputStream text;
            text << "<PluginState application=\"" << plugin->getPluginName() << "\">";

            for (int b = 0; b < blocks; ++b)
                text << head << juce::String::repeatedString (juce::String (b % 9 + 1), digits) << tail;

            text << "</PluginState>";
            juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (text.toString()), state);
        }

        ~StateScene()
        {
            plugin.reset();
            dataFolder.deleteRecursively();
        }

        juce::ScopedJuceInitialiser_GUI juce;
        juce::File dataFolder { juce::File::createTempFile ("plix-bench") };
        std::unique_ptr<MORVANTA::Morvanta> plugin;
        juce::MemoryBlock state;
    };
}

static void BM_RestoreStateOfRepeatedSoundBlocks (benchmark::State& state)
{
    StateScene scene ((int) state.range (0), (int) state.range (1));
    state.counters["bytes"] = (double) scene.state.getSize();

    for (auto _ : state)
        scene.plugin->setStateInformation (scene.state.getData(), (int) scene.state.getSize());
}
BENCHMARK (BM_RestoreStateOfRepeatedSoundBlocks)
    ->Args ({ 1, 1000 })->Args ({ 32767, 0 })->Args ({ 32767, 100 })->Args ({ 32767, 1000 })
    ->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
