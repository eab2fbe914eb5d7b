// A host parameters map file loaded as the Options page loads one.

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& plugin = plixfuzz::sharedPlugin();
    const auto file = plixfuzz::writeInput (plugin.getUserDataFolder().getChildFile ("Maps").getChildFile ("Fuzzed.mvhpmap"), data, size);
    plugin.loadHostParametersMapFile (file);
    plixfuzz::dispatchPendingMessages();
    return 0;
}
