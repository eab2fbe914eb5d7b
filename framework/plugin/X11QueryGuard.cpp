#include "framework/plugin/X11QueryGuard.h"

// JUCE's own X11 declarations (its table of libX11 functions), as its modules
// see them; the header declares them on Linux only.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

#if JUCE_LINUX || JUCE_BSD
namespace
{
    using Symbols = juce::X11Symbols;

    Symbols::XQueryTree jucesQueryTree = nullptr;

    /** The trap open on this thread: the connection it covers and whether an error came. */
    struct Trap
    {
        ::Display* display = nullptr;
        bool failed = false;
    };

    thread_local Trap* openTrap = nullptr;

    // The handler that was in place when the trap opened. A thread of the host
    // may hit an error of its own meanwhile: it goes there, as it would have.
    std::atomic<XErrorHandler> handlerBeforeTrap { nullptr };

    int catchErrorOfTrappedRequest (::Display* display, XErrorEvent* error)
    {
        if (openTrap != nullptr && openTrap->display == display)
        {
            openTrap->failed = true;
            return 0;
        }

        if (auto previous = handlerBeforeTrap.load())
            return previous (display, error);

        return 0;
    }

    Status queryTreeUnderTrap (::Display* display, ::Window window, ::Window* root, ::Window* parent,
                               ::Window** children, unsigned int* numChildren)
    {
        auto& x11 = *Symbols::getInstance();

        // Errors of requests made before this one still reach the host's handler.
        x11.xSync (display, False);

        Trap trap { display, false };
        openTrap = &trap;
        const auto previous = x11.xSetErrorHandler (catchErrorOfTrappedRequest);
        handlerBeforeTrap = previous;

        // A round trip: when it returns, its error (if any) has been handled.
        auto result = jucesQueryTree (display, window, root, parent, children, numChildren);

        x11.xSetErrorHandler (previous);
        openTrap = nullptr;

        if (! trap.failed)
            return result;

        if (children != nullptr)
            *children = nullptr;

        if (numChildren != nullptr)
            *numChildren = 0;

        return 0;
    }
}
#endif

void X11QueryGuard::install()
{
   #if JUCE_LINUX || JUCE_BSD
    // The window system loads JUCE's table of X functions when it starts, over
    // whatever stands there: start it first, so the query below stays ours.
    if (juce::XWindowSystem::getInstance()->getDisplay() == nullptr)
        return;

    auto* x11 = Symbols::getInstance();

    if (x11->xQueryTree != nullptr && x11->xQueryTree != queryTreeUnderTrap)
    {
        jucesQueryTree = x11->xQueryTree;
        x11->xQueryTree = queryTreeUnderTrap;
    }
   #endif
}
