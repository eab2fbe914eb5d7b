#pragma once

/**
    Hands the window system's events that wait unread in this process to the
    windows they are for.

    JUCE reads its X events when the connection to the X server has data. Any
    request that waits for an answer (its own window destruction, focus and
    tree queries, a picture of a window) also reads whatever events have come
    in meanwhile and leaves them queued: then the connection has no data and
    they wait for the next event that does come, such as a mouse move. The
    events that tell a window to repaint the area a closed dialog uncovered are
    among them, so the dialog's picture would stay on the window until then.

    deliver() wakes JUCE's reader when events wait queued: it sends JUCE's own
    message window an event of no meaning, whose arrival makes the reader
    take every queued event in order. Message thread only; does nothing off
    Linux, without a display, or while the process has no window.
*/
namespace PendingWindowEvents
{
    /** True when events were waiting (the reader is woken). */
    bool deliver();

    /** The events read from the window system and not yet handed to a window. */
    int countWaiting();
}
