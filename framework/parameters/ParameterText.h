#pragma once

#include <juce_core/juce_core.h>

/** Locale-free number text for parameters: what is stored in presets and
    settings must read back the same on every machine, whatever its locale. */
class ParameterText
{
public:
    /** Reads a plain decimal: leading white space, optional sign, digits,
        optional fraction and exponent, a point as separator. Stops at the first
        character that does not fit; text without digits reads as 0. Values
        beyond the double range saturate to the largest finite double. */
    static double readNumber (const juce::String& text) noexcept;

    /** readNumber limited to the float range. */
    static float readFloat (const juce::String& text) noexcept;

    /** The leading decimal integer (white space, optional sign, digits),
        0 when there is none, saturated to the int range. */
    static int readInteger (const juce::String& text) noexcept;

    /** printf's "%.<digits>g" form, with a point whatever the locale. */
    static juce::String printNumber (double value, int significantDigits);

private:
    ParameterText() = delete;
};
