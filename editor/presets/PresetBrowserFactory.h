#pragma once

#include "editor/presets/PresetBrowserWindow.h"

#include <memory>

namespace MORVANTA
{
    class Morvanta;

    /** The browser window for a collection of the processor: the global, timbre and
        arpeggio kinds get their own windows, the effect kinds the plain one. */
    std::unique_ptr<PresetBrowserWindow> createPresetBrowserWindow (Morvanta* processor, PresetCollection* collection);
}
