#include <benchmark/benchmark.h>

#include "editor/presets/PresetBrowserWindow.h"
#include "framework/plugin/PluginCreation.h"
#include "gui/DefaultLookAndFeel.h"
#include "processor/Morvanta.h"

#include <cstdlib>
#include <memory>

// A folder of 5,000 presets must open in the preset browser well under 200 ms:
// the rebuild finds the folder in the collection's tree and the list builds
// row components only for the rows in view. The second figure adds the full
// rescan of the folder from disk, which the "Rescan" button and every change
// made outside the browser cost.

namespace
{
    constexpr int numPresets = 5000;

    struct Scene
    {
        Scene()
        {
            dataFolder.createDirectory();
            ::setenv ("PLIX_DATA_DIR", dataFolder.getFullPathName().toRawUTF8(), 1);
            plugin.reset (dynamic_cast<MORVANTA::Morvanta*> (createPluginFilter()));
            collection = plugin->getPresetCollectionByKind ("Reverb");

            // One real preset, copied under 5,000 names.
            folder = collection->getRootFolder().getChildFile ("Big");
            folder.createDirectory();
            const auto first = folder.getChildFile ("Preset 0" + collection->getExtension());
            plugin->createPreset (collection)->saveToFile (first, &plugin->getParameterManager());
            juce::MemoryBlock bytes;
            first.loadFileAsData (bytes);

            for (int i = 1; i < numPresets; ++i)
                folder.getChildFile ("Preset " + juce::String (i) + collection->getExtension()).replaceWithData (bytes.getData(), bytes.getSize());

            collection->rescan();
            window = std::make_unique<PresetBrowserWindow> (plugin.get(), collection);
            window->setLookAndFeel (&lookAndFeel);
            window->setContentSize (820, 380);
            window->refresh();
        }

        ~Scene()
        {
            window->setLookAndFeel (nullptr);
            window.reset();
            plugin.reset();
            dataFolder.deleteRecursively();
        }

        /** The rebuild that showPath triggers, run now, and the first paint. */
        void openFolder()
        {
            window->showPath (folder);
            window->getBrowser().handleUpdateNowIfNeeded();
            auto image = window->createComponentSnapshot (window->getLocalBounds());
            benchmark::DoNotOptimize (image);
        }

        void close()
        {
            window->showPath ({});
            window->getBrowser().handleUpdateNowIfNeeded();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);   // closed columns go on the next message
        }

        juce::ScopedJuceInitialiser_GUI juce;
        juce::File dataFolder { juce::File::createTempFile ("plix-bench") };
        std::unique_ptr<MORVANTA::Morvanta> plugin;
        PresetCollection* collection = nullptr;
        juce::File folder;
        DefaultLookAndFeel lookAndFeel;
        std::unique_ptr<PresetBrowserWindow> window;
    };
}

static void BM_OpenFolderOf5000Presets (benchmark::State& state)
{
    Scene scene;

    for (auto _ : state)
    {
        scene.openFolder();

        state.PauseTiming();
        scene.close();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_OpenFolderOf5000Presets)->Unit (benchmark::kMillisecond);

static void BM_RescanAndOpenFolderOf5000Presets (benchmark::State& state)
{
    Scene scene;

    for (auto _ : state)
    {
        scene.collection->rescan();
        scene.openFolder();

        state.PauseTiming();
        scene.close();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_RescanAndOpenFolderOf5000Presets)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
