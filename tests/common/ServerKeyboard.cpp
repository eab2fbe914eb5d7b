/*
 * Injects key, motion and button events through the XTest extension, so they reach windows by way
 * of the X server as input from a real device would. The functions share one lazily opened
 * connection and end their requests with XSync, which waits for the server to process them but not
 * for the receiving program to react. Success therefore means the events were sent, not that a
 * window handled them.
 */
#include "common/ServerKeyboard.h"

// Xlib last: its macros (None, Bool, Status) would clash with JUCE's headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

namespace plixtest
{
    namespace
    {
        /** A connection of its own, kept for the program's life: JUCE's is used by its message loop. */
        Display* testDisplay()
        {
            // Initialised on the first call only; a null result is kept too, so a failed
            // connection is not tried again.
            static Display* const display = [] () -> Display*
            {
                auto* d = XOpenDisplay (nullptr);
                int eventBase = 0, errorBase = 0, major = 0, minor = 0;
                return d != nullptr && XTestQueryExtension (d, &eventBase, &errorBase, &major, &minor) ? d : nullptr;
            }();
            return display;
        }

        bool strikeKey (Display* display, KeySym symbol)
        {
            const KeyCode code = XKeysymToKeycode (display, symbol);

            if (code == 0)
                return false;

            // A symbol on the key's second level needs shift held.
            const bool shifted = XkbKeycodeToKeysym (display, code, 0, 0) != symbol;
            const KeyCode shift = XKeysymToKeycode (display, XK_Shift_L);

            // With a US layout, 'A' shares its key with 'a', which is the first level, so the
            // order is shift down, key down, key up, shift up.
            if (shifted && shift != 0)
                XTestFakeKeyEvent (display, shift, True, CurrentTime);

            XTestFakeKeyEvent (display, code, True, CurrentTime);
            XTestFakeKeyEvent (display, code, False, CurrentTime);

            // Same condition as the press, so shift is not left held for the next key.
            if (shifted && shift != 0)
                XTestFakeKeyEvent (display, shift, False, CurrentTime);

            XSync (display, False);
            return true;
        }
    }

    bool typeOnServerKeyboard (const juce::String& text)
    {
        auto* display = testDisplay();

        if (display == nullptr)
            return false;

        // Stops at the first character that fails, with the earlier ones already typed: "a"
        // followed by a newline types the a, then gives false.
        for (auto character : text)
        {
            // Printable Latin-1 characters are their own key symbols.
            if (character < 0x20 || character > 0x7e || ! strikeKey (display, (KeySym) character))
                return false;
        }

        return true;
    }

    // Takes an X key symbol name such as "Return" or "Escape", which reaches keys that have no
    // printable character.
    bool pressServerKey (const char* keyName)
    {
        auto* display = testDisplay();
        const KeySym symbol = XStringToKeysym (keyName);
        return display != nullptr && symbol != NoSymbol && strikeKey (display, symbol);
    }

    bool moveServerPointer (juce::Point<int> screenPosition)
    {
        auto* display = testDisplay();

        if (display == nullptr)
            return false;

        // The position is in pixels from the screen's top left corner, not relative to a window.
        XTestFakeMotionEvent (display, DefaultScreen (display), screenPosition.x, screenPosition.y, CurrentTime);
        XSync (display, False);
        return true;
    }

    // Clicks the left button wherever the pointer is, so move it first.
    bool clickServerPointer()
    {
        auto* display = testDisplay();

        if (display == nullptr)
            return false;

        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XSync (display, False);
        return true;
    }

    void parkServerPointer()
    {
        if (auto* display = testDisplay())
        {
            const int screen = DefaultScreen (display);
            // Coordinates start at 0: on a 1280 x 720 screen the last pixel is (1279, 719).
            moveServerPointer ({ DisplayWidth (display, screen) - 1, DisplayHeight (display, screen) - 1 });
        }
    }
}
