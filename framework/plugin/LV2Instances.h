#pragma once

#include <array>
#include <atomic>
#include <cstdint>

class BasePlugin;

/** The plug-ins behind the LV2 instances that live in this process, for the
    plug-in's own LV2 UI (which the host hands the instance's handle through
    its instance-access feature). Kept by LV2Entry.cpp. */
namespace LV2Instances
{
    /** What an instance's run() last saw of one slot's control port. Both are
        NaN while not known. */
    struct SlotPortSeen
    {
        /** The port's value the last time run() saw it change (or the declared
            default, or the value saved with a restored state). */
        std::atomic<float> portValue;
        /** The slot's value in the plug-in right after run() applied that port
            value (a stepped slot holds its nearest step); NaN when the port
            value was only taken note of. */
        std::atomic<float> appliedValue;
    };

    using SlotPortsSeen = std::array<SlotPortSeen, 128>;

    struct Instance
    {
        BasePlugin* plugin = nullptr;
        uint32_t firstSlotPort = 0;            // the port index of the first host slot
        const SlotPortsSeen* seen = nullptr;   // lives as long as the instance
    };

    /** The live instance with this handle; a null plugin for any other handle. */
    Instance find (const void* handle) noexcept;
}
