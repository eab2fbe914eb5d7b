#pragma once

// What the fuzz targets share. Each target feeds one outside input to the public entry point
// that reads it in the product, as a host, a user's folder or a download would hand it over.
// The plug-in is made once per process and reused (making one costs more than most inputs);
// its data folder is a scratch one (benchmarks/support/ScratchDataFolder.cpp sets
// PLIX_DATA_DIR before main unless it is given).
//
// Built with libFuzzer (clang, -fsanitize=fuzzer) by scripts/fuzz.sh, or with any compiler
// against fuzz/ReplayMain.cpp, which feeds saved corpora to the same function (CTest).

#include "common/SkinPackageBuilder.h"   // tests/common
#include "processor/Morvanta.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace plixfuzz
{
    using MORVANTA::Morvanta;

    /** JUCE's message manager and shutdown, for the process's whole life (never deleted: the
        fuzzer ends the process with exit(), past which nothing of the plug-in should run). */
    inline void initialiseJuce()
    {
        static auto* juce = new juce::ScopedJuceInitialiser_GUI();
        juce::ignoreUnused (juce);
    }

    inline std::unique_ptr<Morvanta> createPlugin()
    {
        initialiseJuce();
        return std::unique_ptr<Morvanta> (dynamic_cast<Morvanta*> (createPluginFilter()));
    }

    /** The process's plug-in, prepared to play. */
    inline Morvanta& sharedPlugin()
    {
        static auto* plugin = []
        {
            auto* made = createPlugin().release();
            made->prepareToPlay (48000.0, 512);
            return made;
        }();
        return *plugin;
    }

    /** Runs what the input's reading posted to the message thread (rescans, change messages). */
    inline void dispatchPendingMessages()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
    }

    /** The input as a file, where the product would find such a file. */
    inline juce::File writeInput (const juce::File& file, const std::uint8_t* data, std::size_t size)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithData (data, size);
        return file;
    }

    inline juce::File scratchFolder()
    {
        return juce::File (juce::SystemStats::getEnvironmentVariable ("PLIX_DATA_DIR", juce::File::getSpecialLocation (
                                                                       juce::File::tempDirectory).getFullPathName()))
            .getChildFile ("fuzz");
    }

    /** The editor's stand-in for skins (the product's parameters), its skins folder in the scratch folder. */
    inline plixtest::TestSkinHost& skinHost()
    {
        static auto* host = []
        {
            initialiseJuce();
            auto* made = new plixtest::TestSkinHost();
            made->skinsFolder.deleteRecursively();
            made->skinsFolder = scratchFolder().getChildFile ("Skins");
            made->skinsFolder.createDirectory();
            made->parameters.loadDefinitionsFromResource ("parameters.xml");
            return made;
        }();
        return *host;
    }

    /** The name the skin targets give their package. */
    inline const char* const fuzzedSkinName = "Fuzzed";
}
