#pragma once

#include <juce_core/juce_core.h>

namespace plixtest
{
    /** Types text on the X server's own keyboard, through its test extension: the server
        hands the keys to whichever window holds its input focus, as it does a person's
        typing (shift held for the characters that need it). Printable ASCII only. False
        when there is no display, no test extension or a character has no key. */
    bool typeOnServerKeyboard (const juce::String& text);

    /** Presses and releases one key named as X names it ("Return", "Escape"). */
    bool pressServerKey (const char* keyName);
}
