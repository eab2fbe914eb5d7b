#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

namespace plixtest
{
    /** Moves the X server's own pointer to a point of the screen, through its test
        extension: the server sends the windows there its enter and motion events, as
        it does for a person's mouse, and JUCE reads the pointer where it is. False when
        there is no display or no test extension. */
    bool moveServerPointer (juce::Point<int> screenPosition);

    /** Presses and releases the server's first mouse button where its pointer is. */
    bool clickServerPointer();

    /** The pointer back in the screen's far corner, outside every test window. */
    void parkServerPointer();
}
