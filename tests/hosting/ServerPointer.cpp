#include "hosting/ServerPointer.h"

// Xlib last: its macros (None, Bool, Status) would clash with JUCE's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace plixtest
{
    bool clickWithServerPointer (juce::Point<int> screenPosition)
    {
        // A connection of its own, kept for the program's life: JUCE's is used by its message loop.
        static Display* const display = XOpenDisplay (nullptr);
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;

        if (display == nullptr || ! XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor))
            return false;

        XTestFakeMotionEvent (display, -1, screenPosition.x, screenPosition.y, CurrentTime);
        XSync (display, False);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XSync (display, False);
        return true;
    }
}
