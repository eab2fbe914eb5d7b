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

    Call on the message thread before the plug-in's windows exist (the editor
    wrapper does); later calls do nothing. Nothing happens off Linux.
*/
namespace X11QueryGuard
{
    void install();
}
