// The bytes a host hands back to setStateInformation.

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& plugin = plixfuzz::sharedPlugin();
    plugin.setStateInformation (data, (int) juce::jmin (size, (std::size_t) std::numeric_limits<int>::max()));
    plixfuzz::dispatchPendingMessages();
    return 0;
}
