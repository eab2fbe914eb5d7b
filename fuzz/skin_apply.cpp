// A skin package applied as the editor applies the chosen one: checked, then loaded and built.

#include "FuzzSupport.h"

#include "gui/skin/GFXPanel.h"
#include "gui/skin/Skin.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& host = plixfuzz::skinHost();
    plixfuzz::writeInput (host.getSkinPackageFile (plixfuzz::fuzzedSkinName), data, size);

    if (Skin::isValidSkinPackage (host, plixfuzz::fuzzedSkinName))
    {
        Skin skin (host, plixfuzz::fuzzedSkinName);
        auto panel = skin.createMainPanel();
    }

    return 0;
}
