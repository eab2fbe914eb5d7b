#pragma once

// The plug-in's LV2 UI embedded as Ardour and jalv embed it: loaded from the
// bundle's UI library (found through lilv), given instance access and an X window
// of the host's as parent, its idle interface called on the host's GUI thread.
// While one exists, JUCE's message thread is the thread that calls idle(); once
// the last one is freed, JUCE's own message thread runs again.

#include "hosting/lilv/LilvHost.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <dlfcn.h>

#include <cstdint>
#include <vector>

namespace lilvhost
{
    class EmbeddedUi
    {
    public:
        /** extraFeatures: the host's own besides URID map and unmap, instance access and the parent. */
        EmbeddedUi (Host& host, Instance& instance, LV2UI_Write_Function write, LV2UI_Controller controller,
                    const std::vector<const LV2_Feature*>& extraFeatures = {})
        {
            display = XOpenDisplay (nullptr);

            if (display == nullptr)
                return;

            parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1400, 900, 0, 0, 0);
            XMapWindow (display, parent);
            XSync (display, False);

            auto* uis = lilv_plugin_get_uis (host.plugin);
            const LilvUI* ui = nullptr;
            LILV_FOREACH (uis, i, uis)
                ui = lilv_uis_get (uis, i);

            if (ui == nullptr)
            {
                lilv_uis_free (uis);
                return;
            }

            char* binaryPath = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr);
            char* bundlePath = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (ui)), nullptr);
            // Stays loaded: the plug-in's instance runs from the same library.
            auto* library = dlopen (binaryPath, RTLD_NOW | RTLD_LOCAL);
            using GetDescriptor = const LV2UI_Descriptor* (*) (uint32_t);
            auto getDescriptor = library != nullptr ? reinterpret_cast<GetDescriptor> (dlsym (library, "lv2ui_descriptor")) : nullptr;
            descriptor = getDescriptor != nullptr ? getDescriptor (0) : nullptr;

            if (descriptor != nullptr)
            {
                LV2_Feature instanceAccess { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (instance.get()) };
                LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> ((uintptr_t) parent) };
                std::vector<const LV2_Feature*> features { &host.mapFeature, &host.unmapFeature, &instanceAccess, &parentFeature };
                features.insert (features.end(), extraFeatures.begin(), extraFeatures.end());
                features.push_back (nullptr);
                LV2UI_Widget widget = nullptr;
                handle = descriptor->instantiate (descriptor, pluginUri.c_str(), bundlePath, write, controller, &widget,
                                                  features.data());

                if (descriptor->extension_data != nullptr)
                    idleInterface = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
            }

            lilv_free (binaryPath);
            lilv_free (bundlePath);
            lilv_uis_free (uis);
        }

        ~EmbeddedUi()
        {
            if (handle != nullptr)
                descriptor->cleanup (handle);

            if (display != nullptr)
            {
                XDestroyWindow (display, parent);
                XCloseDisplay (display);
            }
        }

        EmbeddedUi (const EmbeddedUi&) = delete;
        EmbeddedUi& operator= (const EmbeddedUi&) = delete;

        bool valid() const { return handle != nullptr && idleInterface != nullptr; }

        /** One turn of the UI's timers and messages. */
        void idle() { idleInterface->idle (handle); }

        /** A click of the X server's own pointer at (x, y) on the screen. */
        void click (int x, int y)
        {
            XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
            XTestFakeButtonEvent (display, 1, True, CurrentTime);
            XTestFakeButtonEvent (display, 1, False, CurrentTime);
            XFlush (display);
        }

        Display* display = nullptr;
        Window parent = 0;
        const LV2UI_Descriptor* descriptor = nullptr;
        LV2UI_Handle handle = nullptr;

    private:
        const LV2UI_Idle_Interface* idleInterface = nullptr;
    };
}
