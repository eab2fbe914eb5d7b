// A preset of the kind "Timbres" (see FuzzPresetTarget.h).

#include "FuzzPresetTarget.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    return plixfuzz::loadPresetOfKind ("Timbres", data, size);
}
