/*
 * Drives the X server's pointer with XTest requests sent over one Xlib connection that the
 * functions here share. Moving and clicking both end with XSync, so the server has handled the
 * request when they return, though the program's windows still have to read the resulting events
 * from their own connections.
 */
#include "common/ServerPointer.h"

// Xlib last: its macros (None, Bool, Status) would clash with JUCE's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace plixtest
{
    namespace
    {
        /** A connection of its own, kept for the program's life: JUCE's is used by its message loop. */
        Display* pointerDisplay()
        {
            static Display* const display = [] () -> Display*
            {
                // A failed open or an absent extension is kept as null, so later calls return
                // false without trying again.
                auto* d = XOpenDisplay (nullptr);
                int eventBase = 0, errorBase = 0, major = 0, minor = 0;
                return d != nullptr && XTestQueryExtension (d, &eventBase, &errorBase, &major, &minor) ? d : nullptr;
            }();
            return display;
        }
    }

    bool moveServerPointer (juce::Point<int> screenPosition)
    {
        auto* display = pointerDisplay();

        if (display == nullptr)
            return false;

        XTestFakeMotionEvent (display, DefaultScreen (display), screenPosition.x, screenPosition.y, CurrentTime);
        XSync (display, False);
        return true;
    }

    bool clickServerPointer()
    {
        auto* display = pointerDisplay();

        if (display == nullptr)
            return false;

        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XSync (display, False);
        return true;
    }

    void parkServerPointer()
    {
        if (auto* display = pointerDisplay())
        {
            const int screen = DefaultScreen (display);
            // Coordinates start at 0: on a 1920 by 1080 screen the corner is (1919, 1079).
            moveServerPointer ({ DisplayWidth (display, screen) - 1, DisplayHeight (display, screen) - 1 });
        }
    }
}
