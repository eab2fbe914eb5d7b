#pragma once

#include <cstdint>

class BasePlugin;

/** The plug-ins behind the LV2 instances that live in this process, for the
    plug-in's own LV2 UI (which the host hands the instance's handle through
    its instance-access feature). Kept by LV2Entry.cpp. */
namespace LV2Instances
{
    struct Instance
    {
        BasePlugin* plugin = nullptr;
        uint32_t firstSlotPort = 0;   // the port index of the first host slot
    };

    /** The live instance with this handle; a null plugin for any other handle. */
    Instance find (const void* handle) noexcept;
}
