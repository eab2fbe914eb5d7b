#include "gui/PendingWindowEvents.h"

// JUCE's own X11 declarations (its table of libX11 functions), as its modules
// see them; the header declares them on Linux only.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
namespace juce
{
    // JUCE's own input-only window for clipboard and client messages (defined in its X11 window system).
    extern ::Window juce_messageWindowHandle;
}
#endif

int PendingWindowEvents::countWaiting()
{
   #if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return 0;

    // Only what is already read: asking the server here would read more of it.
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    return juce::jmax (0, juce::X11Symbols::getInstance()->xEventsQueued (windowSystem->getDisplay(), QueuedAlready));
   #else
    return 0;
   #endif
}

bool PendingWindowEvents::deliver()
{
   #if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (juce::ComponentPeer::getNumPeers() == 0 || windowSystem == nullptr || windowSystem->getDisplay() == nullptr
         || juce::juce_messageWindowHandle == 0)
        return false;

    if (countWaiting() == 0)
        return false;

    auto* display = windowSystem->getDisplay();
    auto& x11 = *juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;

    // A client message of a type nobody handles.
    static ::Display* internedFor = nullptr;
    static Atom wakeType = 0;

    if (internedFor != display)
    {
        wakeType = x11.xInternAtom (display, "PLIX_DELIVER_QUEUED_EVENTS", False);
        internedFor = display;
    }

    // Sent to JUCE's own message window, which its reader passes over: unlike an
    // editor's window, which may sit inside a host's window that the host has
    // just destroyed, it lives as long as the connection, so the request can
    // never fail (a GTK host ends on any X error).
    XEvent wake {};
    wake.xclient.type = ClientMessage;
    wake.xclient.display = display;
    wake.xclient.window = juce::juce_messageWindowHandle;
    wake.xclient.message_type = wakeType;
    wake.xclient.format = 32;

    x11.xSendEvent (display, wake.xclient.window, False, NoEventMask, &wake);
    x11.xFlush (display);
    return true;
   #else
    return false;
   #endif
}
