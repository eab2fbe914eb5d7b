// A MIDI control map file loaded as the Options page loads one.

#include "FuzzSupport.h"

#include "framework/midi/MidiControl.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& plugin = plixfuzz::sharedPlugin();
    const auto file = plixfuzz::writeInput (plugin.getUserDataFolder().getChildFile ("Maps").getChildFile ("Fuzzed.mvccmap"), data, size);
    plugin.getMidiControl().loadFromFile (file);
    plixfuzz::dispatchPendingMessages();
    return 0;
}
