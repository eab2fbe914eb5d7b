#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

/** WCAG contrast ratio of two opaque colours, from 1 (the same) to 21 (black on white):
    text and icons need 4.5 against the surface under them. */
inline double contrastRatio (juce::Colour a, juce::Colour b)
{
    auto luminance = [] (juce::Colour c)
    {
        auto channel = [] (juce::uint8 v)
        {
            const double x = v / 255.0;
            return x <= 0.03928 ? x / 12.92 : std::pow ((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
    };
    const double la = luminance (a), lb = luminance (b);
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}
