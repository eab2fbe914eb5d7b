#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

/**
    JUCE's Linux windows repaint from a timer at the display's refresh rate, and it
    wakes the message loop at that rate for as long as the window exists, also when
    nothing changes: 100 times a second on a display that states no rate (virtual
    and remote X servers), 60 or 144 on a monitor. The editor's live display changes
    at most 40 times a second (its 25 ms tick), so its displays are given that rate at
    most: a knob dragged with the mouse follows at 40 pictures a second. A window
    reads the rate when it is made or moved; displays JUCE rereads later are capped
    again at the next call.
*/
namespace DisplayRefreshCap
{
    constexpr double maxRepaintsPerSecond = 40.0;

    inline void apply()
    {
        // Displays keeps its list public; the desktop hands it out read-only only to
        // stop callers from replacing it.
        auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());

        for (auto& display : displays.displays)
        {
            const double rate = display.verticalFrequencyHz.value_or (0.0);
            if (! std::isfinite (rate) || rate < 1.0 || rate > maxRepaintsPerSecond)
                display.verticalFrequencyHz = maxRepaintsPerSecond;
        }
    }
}
