#pragma once

// A preset file of one kind loaded as the preset browser loads it: put in the kind's folder,
// found by a rescan and loaded through the collection. Two files take turns, since the file
// that sounds already is not loaded again.

#include "FuzzSupport.h"

#include "framework/presets/PresetCollection.h"

namespace plixfuzz
{
    inline int loadPresetOfKind (const char* kind, const std::uint8_t* data, std::size_t size)
    {
        auto& plugin = sharedPlugin();
        auto* collection = plugin.getPresetCollectionByKind (kind);
        static int turn = 0;
        const auto file = collection->getRootFolder().getChildFile ((++turn % 2 == 0 ? "Fuzzed A" : "Fuzzed B") + collection->getExtension());

        writeInput (file, data, size);
        collection->rescan();
        plugin.loadPreset (collection, file);
        dispatchPendingMessages();
        return 0;
    }
}
