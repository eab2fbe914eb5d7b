// The user settings file, read when an instance is made (with the maps it names).

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const auto settings = plixfuzz::createPlugin()->getUserSettingsFile();
    plixfuzz::writeInput (settings, data, size);
    plixfuzz::createPlugin().reset();
    plixfuzz::dispatchPendingMessages();
    return 0;
}
