#pragma once

/**
    Keeps JUCE's window-tree queries from ending the host on an X error.

    JUCE asks the X server for a window's parent (XQueryTree) to learn whether
    its window holds the keyboard focus: it takes the focused window, which
    may be the host's or the window manager's, and walks up from it. Those
    windows belong to other programs, which destroy them when they like: when
    the host hides a window that holds the focus, the focus falls back on its
    nearest ancestor still shown, such as the window manager's frame, which
    the window manager destroys a moment later. A query that arrives after
    that fails with BadWindow, and a plug-in's JUCE installs no X error handler
    of its own, so the host's handler hears of it; GTK's ends the host.

    Once installed, each of JUCE's tree queries is made under a trap on the
    plug-in's own X connection: the error of that one request is caught and
    the query reports failure, which JUCE already takes as "not a parent".
    The host's handler is back in place as soon as the reply is in, and
    errors of other connections still reach it meanwhile.

    Call on the message thread before a window of the plug-in opens (the
    editor wrapper does); it starts JUCE's window system if need be. A call
    while the guard stands does nothing; one after JUCE's window system was
    shut down and started again puts it back. Nothing happens off Linux or
    without a display.
*/
namespace X11QueryGuard
{
    void install();
}
