// A factory preset archive installed as the first-run window installs it, into kind folders
// emptied before each input.

#include "FuzzSupport.h"

#include "editor/FactoryPresetsInstaller.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& plugin = plixfuzz::sharedPlugin();

    for (const auto* kind : { "Presets", "Timbres", "Arpe", "Reverb", "Delay" })
        plugin.getUserDataFolder().getChildFile (kind).deleteRecursively();

    const auto archive = plixfuzz::writeInput (plixfuzz::scratchFolder().getChildFile ("archive.zip"), data, size);

    {
        FactoryPresetsInstaller installer (plugin, archive);
        installer.start();

        while (installer.isRunning())
            juce::Thread::sleep (1);
    }

    plixfuzz::dispatchPendingMessages();
    return 0;
}
