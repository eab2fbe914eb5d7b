// A preset of the kind "Delay" (see FuzzPresetTarget.h).

#include "FuzzPresetTarget.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    return plixfuzz::loadPresetOfKind ("Delay", data, size);
}
