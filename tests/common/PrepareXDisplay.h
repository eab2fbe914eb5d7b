#pragma once

#include <dlfcn.h>

#include <cstdlib>
#include <initializer_list>

/**
    A bare X server (Xvfb, as the GUI tests use) has no window manager, so the
    atom WM_PROTOCOLS does not exist yet. JUCE looks it up without creating it
    and then sets a property named by atom 0 on every new window, which ends
    the program with BadAtom. Interning the window-manager atoms first, as any
    window manager would, avoids that. Call before JUCE opens the display; it
    does nothing without a display or libX11.

    It also moves the X server's own pointer to the screen's far corner. Xvfb
    starts it at the centre, inside most test windows, where the server sends
    each new window an enter event of its own; read late on a loaded machine,
    that event overrules the pointer a test moves through the window's peer.
*/
inline void prepareXDisplayForWindows()
{
    const char* displayName = std::getenv ("DISPLAY");

    if (displayName == nullptr || *displayName == 0)
        return;

    void* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);

    if (x11 == nullptr)
        return;

    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    using RootWindow = unsigned long (*) (void*);
    using DefaultScreen = int (*) (void*);
    using ScreenSize = int (*) (void*, int);
    using WarpPointer = int (*) (void*, unsigned long, unsigned long, int, int, unsigned int, unsigned int, int, int);
    using Sync = int (*) (void*, int);

    auto open = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    auto intern = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
    auto root = reinterpret_cast<RootWindow> (dlsym (x11, "XDefaultRootWindow"));
    auto screen = reinterpret_cast<DefaultScreen> (dlsym (x11, "XDefaultScreen"));
    auto width = reinterpret_cast<ScreenSize> (dlsym (x11, "XDisplayWidth"));
    auto height = reinterpret_cast<ScreenSize> (dlsym (x11, "XDisplayHeight"));
    auto warp = reinterpret_cast<WarpPointer> (dlsym (x11, "XWarpPointer"));
    auto sync = reinterpret_cast<Sync> (dlsym (x11, "XSync"));

    if (open == nullptr || intern == nullptr)
        return;

    // The connection stays open for the life of the program: an X server that
    // loses its last client resets and forgets the atoms.
    static void* const display = open (nullptr);

    if (display == nullptr)
        return;

    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                              "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                              "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE_NORMAL" })
        intern (display, name, 0);

    if (root != nullptr && screen != nullptr && width != nullptr && height != nullptr && warp != nullptr && sync != nullptr)
    {
        const int s = screen (display);
        warp (display, 0, root (display), 0, 0, 0, 0, width (display, s) - 1, height (display, s) - 1);
        sync (display, 0);
    }
}
