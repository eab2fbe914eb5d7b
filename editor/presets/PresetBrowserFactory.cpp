#include "editor/presets/PresetBrowserFactory.h"

#include "editor/presets/GlobalPresetBrowserComponent.h"
#include "editor/presets/TimbrePresetBrowserComponent.h"
#include "processor/Morvanta.h"

namespace MORVANTA
{
    std::unique_ptr<PresetBrowserWindow> createPresetBrowserWindow (Morvanta* processor, PresetCollection* collection)
    {
        if (processor == nullptr || collection == nullptr)
            return nullptr;

        const auto& kind = collection->getName();

        if (kind == "Presets")
            return std::make_unique<GlobalPresetBrowserComponent> (processor, collection);

        if (kind == "Timbres")
            return std::make_unique<TimbrePresetBrowserComponent> (processor, collection);

        if (kind == "Arpe")
            return std::make_unique<ArpePresetBrowserComponent> (processor, collection);

        return std::make_unique<PresetBrowserWindow> (processor, collection);
    }
}
