#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    The one typeface family the GUI draws with, built into the plug-in so text
    has the same shapes and metrics on every machine: DejaVu Sans Condensed,
    regular and bold (a Verdana-like design of Tahoma's narrow proportions).

    Fonts made here carry their typeface with them, so they never go through
    the system's font lookup (which would fall back to whatever is installed).
*/
namespace EmbeddedFonts
{
    /** The family name the typefaces report. */
    juce::String getFamilyName();

    juce::Typeface::Ptr getRegularTypeface();
    juce::Typeface::Ptr getBoldTypeface();

    /** A font of the embedded family with the given height. */
    juce::Font makeFont (float height, bool bold = false);

    /** True for the names that stand for the GUI's family: the family itself,
        the name the layouts were designed with ("Tahoma") and JUCE's default
        sans-serif placeholder. */
    bool isGuiFamilyName (const juce::String& typefaceName);
}
