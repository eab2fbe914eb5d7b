#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace plixtest
{
    /** What the X server shows of a desktop window, child windows of other
        toolkits included (a hosted plug-in draws into its own X window, which
        a snapshot of the host's components never sees). An invalid image when
        the window has no peer, is not mapped, or there is no display. */
    juce::Image captureDesktopWindow (juce::Component& window);

    /** What the X server shows in an area of the screen, whichever windows
        cover it: what a person sees there. Invalid without a display. Asked
        on a connection of its own, so the process's windows receive no event
        through it. */
    juce::Image captureScreenArea (juce::Rectangle<int> area);

    /** A window of another program over an area of the screen, such as the frame a
        window manager draws around a dialog and takes away a moment after the dialog
        itself is gone: plain grey, on a connection of its own, above every window. */
    class ForeignWindow
    {
    public:
        explicit ForeignWindow (juce::Rectangle<int> area);
        ~ForeignWindow();

        /** Takes the window off the screen and waits until the X server has done it. */
        void unmap();

    private:
        struct Connection;
        std::unique_ptr<Connection> connection;
    };

    /** How varied a picture is: the number of distinct colours (at 5 bits per
        channel) and the share of the pixels that the commonest one covers. */
    struct ColourSpread
    {
        int distinctColours = 0;
        double commonestShare = 1.0;
    };

    ColourSpread measureColourSpread (const juce::Image&);
}
