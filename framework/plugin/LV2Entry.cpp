// The LV2 entry point of the plug-in, in front of JUCE's LV2 wrapper.
//
// JUCE's wrapper (built with its own entry renamed, see cmake/PlixPlugin.cmake)
// tells the host of every value the plug-in announces, with a patch:Set on its
// notify output, but it ignores a host's patch:Get, with which lilv hosts ask
// for the current values of all properties. This entry forwards everything to
// JUCE's and answers patch:Get by announcing every slot: JUCE's wrapper sends
// the values at the end of the same run.
//
// The instance handle stays JUCE's own (its UI reaches the instance through the
// host's instance-access feature), so what this entry keeps per instance lives
// in a fixed table keyed by the handle, read lock-free on the audio thread.

#include "framework/plugin/BasePlugin.h"

// The LV2 headers' iteration macros trip -Wparentheses in C++.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>
#pragma GCC diagnostic pop

#include <array>
#include <atomic>
#include <cstring>

extern "C" const LV2_Descriptor* juceLv2Descriptor (uint32_t index);

namespace
{
    struct InstanceEntry
    {
        std::atomic<int> claimed { 0 };
        std::atomic<LV2_Handle> handle { nullptr };   // published last, cleared first
        BasePlugin* plugin = nullptr;
        uint32_t inputPort = 0;
        std::atomic<const LV2_Atom_Sequence*> input { nullptr };
        LV2_URID atomObject = 0, atomBlank = 0, patchGet = 0;
    };

    // More live instances than this in one process only lose the patch:Get answer.
    std::array<InstanceEntry, 256> entries;

    const LV2_Descriptor& juceDescriptor() { return *juceLv2Descriptor (0); }

    InstanceEntry* findEntry (LV2_Handle handle) noexcept
    {
        for (auto& entry : entries)
            if (entry.handle.load (std::memory_order_acquire) == handle)
                return &entry;

        return nullptr;
    }

    const LV2_URID_Map* findUridMap (const LV2_Feature* const* features) noexcept
    {
        for (auto* f = features; f != nullptr && *f != nullptr; ++f)
            if (std::strcmp ((*f)->URI, LV2_URID__map) == 0)
                return static_cast<const LV2_URID_Map*> ((*f)->data);

        return nullptr;
    }

    void registerInstance (LV2_Handle handle, BasePlugin& plugin, const LV2_URID_Map& map) noexcept
    {
        for (auto& entry : entries)
        {
            int expected = 0;

            if (! entry.claimed.compare_exchange_strong (expected, 1, std::memory_order_acq_rel))
                continue;

            entry.plugin = &plugin;
            // JUCE's port order: the audio inputs and outputs, then the atom input.
            entry.inputPort = (uint32_t) (plugin.getTotalNumInputChannels() + plugin.getTotalNumOutputChannels());
            entry.input.store (nullptr, std::memory_order_relaxed);
            entry.atomObject = map.map (map.handle, LV2_ATOM__Object);
            entry.atomBlank = map.map (map.handle, LV2_ATOM__Blank);
            entry.patchGet = map.map (map.handle, LV2_PATCH__Get);
            entry.handle.store (handle, std::memory_order_release);
            return;
        }
    }

    bool holdsPatchGet (const InstanceEntry& entry, const LV2_Atom_Sequence* sequence) noexcept
    {
        if (sequence == nullptr || sequence->atom.size < sizeof (LV2_Atom_Sequence_Body))
            return false;

        for (auto* event = lv2_atom_sequence_begin (&sequence->body);
             ! lv2_atom_sequence_is_end (&sequence->body, sequence->atom.size, event);
             event = lv2_atom_sequence_next (event))
        {
            const auto type = event->body.type;

            if ((type == entry.atomObject || type == entry.atomBlank)
                && reinterpret_cast<const LV2_Atom_Object*> (&event->body)->body.otype == entry.patchGet)
                return true;
        }

        return false;
    }

    LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char* bundlePath,
                            const LV2_Feature* const* features)
    {
        auto& juce = juceDescriptor();
        auto handle = juce.instantiate (&juce, sampleRate, bundlePath, features);

        if (handle != nullptr)
            if (auto* plugin = BasePlugin::getLastConstructedOnThisThread())
                if (auto* map = findUridMap (features))
                    registerInstance (handle, *plugin, *map);

        return handle;
    }

    void connectPort (LV2_Handle handle, uint32_t port, void* data)
    {
        if (auto* entry = findEntry (handle); entry != nullptr && port == entry->inputPort)
            entry->input.store (static_cast<const LV2_Atom_Sequence*> (data), std::memory_order_release);

        juceDescriptor().connect_port (handle, port, data);
    }

    void run (LV2_Handle handle, uint32_t sampleCount)
    {
        if (auto* entry = findEntry (handle))
            if (holdsPatchGet (*entry, entry->input.load (std::memory_order_acquire)))
                entry->plugin->announceHostSlotValues();

        juceDescriptor().run (handle, sampleCount);
    }

    void cleanup (LV2_Handle handle)
    {
        if (auto* entry = findEntry (handle))
        {
            entry->handle.store (nullptr, std::memory_order_release);
            entry->claimed.store (0, std::memory_order_release);
        }

        juceDescriptor().cleanup (handle);
    }
}

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    if (index != 0)
        return nullptr;

    static const LV2_Descriptor descriptor
    {
        juceDescriptor().URI,
        instantiate,
        connectPort,
        juceDescriptor().activate,
        run,
        juceDescriptor().deactivate,
        cleanup,
        juceDescriptor().extension_data
    };

    return &descriptor;
}
