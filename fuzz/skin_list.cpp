// A skin package listed as the GUI settings page lists every package of the skins folder
// (its background's size and thumbnails), by a cache of its own so each input is read.

#include "FuzzSupport.h"

#include "editor/pages/SkinListCache.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& host = plixfuzz::skinHost();
    plixfuzz::writeInput (host.getSkinPackageFile (plixfuzz::fuzzedSkinName), data, size);

    SkinListCache cache;
    cache.get (host, plixfuzz::fuzzedSkinName);
    return 0;
}
