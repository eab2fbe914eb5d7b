#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace plixtest
{
    /** Moves the X server's own pointer to a point of the screen and clicks
        the left button there, through the server's test extension: the server
        delivers the press and release to whatever window lies under the
        point, a hosted plug-in's own window included, as for a person's
        mouse. False when there is no display or no test extension. */
    bool clickWithServerPointer (juce::Point<int> screenPosition);
}
