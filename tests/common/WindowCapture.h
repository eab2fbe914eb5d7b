#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace plixtest
{
    /** What the X server shows of a desktop window, child windows of other
        toolkits included (a hosted plug-in draws into its own X window, which
        a snapshot of the host's components never sees). An invalid image when
        the window has no peer, is not mapped, or there is no display. */
    juce::Image captureDesktopWindow (juce::Component& window);

    /** How varied a picture is: the number of distinct colours (at 5 bits per
        channel) and the share of the pixels that the commonest one covers. */
    struct ColourSpread
    {
        int distinctColours = 0;
        double commonestShare = 1.0;
    };

    ColourSpread measureColourSpread (const juce::Image&);
}
