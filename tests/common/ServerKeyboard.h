#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

namespace plixtest
{
    /** Types text on the X server's own keyboard, through its test extension: the server
        hands the keys to whichever window holds its input focus, as it does a person's
        typing (shift held for the characters that need it). Printable ASCII only. False
        when there is no display, no test extension or a character has no key. */
    bool typeOnServerKeyboard (const juce::String& text);

    /** Presses and releases one key named as X names it ("Return", "Escape"). */
    bool pressServerKey (const char* keyName);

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
