// The LV2 UI entry point of the plug-in, in front of JUCE's LV2 UI.
//
// JUCE's UI (built with its entry renamed, see cmake/PlixPlugin.cmake) reaches
// the plug-in through the host's instance-access feature and never writes a
// port, so the host's controls of the slot ports would not follow what the
// user changes in the plug-in. This entry forwards everything to JUCE's UI and
// gives each UI an LV2SlotPortWriter, which writes the slots' changes to their
// ports through the host's write function (float protocol) and brackets the
// editor's gestures with the host's touch feature, when it offers one.
//
// The UI handle stays JUCE's own (its extension interfaces take it), so the
// writers live in a list keyed by it. Every UI call comes on the host's UI
// thread, which JUCE makes its message thread.

#include "framework/plugin/BasePlugin.h"
#include "framework/plugin/LV2Instances.h"
#include "framework/plugin/LV2SlotPortWriter.h"

#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

extern "C" const LV2UI_Descriptor* juceLv2UiDescriptor (uint32_t index);

namespace
{
    struct UiEntry
    {
        LV2UI_Handle handle = nullptr;
        std::unique_ptr<LV2SlotPortWriter> writer;
    };

    std::vector<UiEntry> uis;

    const LV2UI_Descriptor& juceDescriptor() { return *juceLv2UiDescriptor (0); }

    const void* findFeatureData (const LV2_Feature* const* features, const char* uri) noexcept
    {
        for (auto* f = features; f != nullptr && *f != nullptr; ++f)
            if (std::strcmp ((*f)->URI, uri) == 0)
                return (*f)->data;

        return nullptr;
    }

    std::vector<UiEntry>::iterator findUi (LV2UI_Handle handle)
    {
        return std::find_if (uis.begin(), uis.end(), [handle] (const UiEntry& ui) { return ui.handle == handle; });
    }

    LV2UI_Handle instantiate (const LV2UI_Descriptor*, const char* pluginUri, const char* bundlePath,
                              LV2UI_Write_Function writeFunction, LV2UI_Controller controller,
                              LV2UI_Widget* widget, const LV2_Feature* const* features)
    {
        auto& juce = juceDescriptor();
        auto handle = juce.instantiate (&juce, pluginUri, bundlePath, writeFunction, controller, widget, features);

        if (handle == nullptr || writeFunction == nullptr)
            return handle;

        const auto instance = LV2Instances::find (findFeatureData (features, LV2_INSTANCE_ACCESS_URI));

        if (instance.plugin == nullptr)
            return handle;

        auto write = [writeFunction, controller] (uint32_t port, float value)
        {
            writeFunction (controller, port, sizeof (float), 0, &value);
        };

        LV2SlotPortWriter::TouchPort touch;

        if (const auto* feature = static_cast<const LV2UI_Touch*> (findFeatureData (features, LV2_UI__touch));
            feature != nullptr && feature->touch != nullptr)
        {
            touch = [hostTouch = *feature] (uint32_t port, bool grabbed) { hostTouch.touch (hostTouch.handle, port, grabbed); };
        }

        uis.push_back ({ handle, std::make_unique<LV2SlotPortWriter> (*instance.plugin, instance.firstSlotPort, instance.seen,
                                                                      std::move (write), std::move (touch)) });
        return handle;
    }

    void cleanup (LV2UI_Handle handle)
    {
        // The writer goes first: it listens to the plug-in, which outlives the UI.
        if (auto ui = findUi (handle); ui != uis.end())
            uis.erase (ui);

        juceDescriptor().cleanup (handle);
    }

    void portEvent (LV2UI_Handle handle, uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer)
    {
        if (format == 0 && bufferSize == sizeof (float) && buffer != nullptr)
            if (auto ui = findUi (handle); ui != uis.end())
            {
                float value;
                std::memcpy (&value, buffer, sizeof (value));
                ui->writer->portChangedByHost (port, value);
            }

        juceDescriptor().port_event (handle, port, bufferSize, format, buffer);
    }
}

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    if (index != 0)
        return nullptr;

    static const LV2UI_Descriptor descriptor
    {
        juceDescriptor().URI,
        instantiate,
        cleanup,
        portEvent,
        juceDescriptor().extension_data
    };

    return &descriptor;
}
