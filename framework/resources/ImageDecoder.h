#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

/**
    Decodes PNG, JPEG and GIF data into an image, or gives a null image.

    JUCE's own readers (built against the system's libpng and libjpeg) return
    from the libraries' fatal-error hooks and its GIF reader trusts the LZW
    codes, so a damaged file crashes them; these decoders fail cleanly instead.
    Images above maxPixels are refused.
*/
struct ImageDecoder
{
    static constexpr int maxSide = 16384;
    static constexpr juce::int64 maxPixels = (juce::int64) 1 << 24;

    /** pixelLimit lowers maxPixels for one call: a larger image is refused from its header,
        before any pixel is decoded or allocated. */
    static juce::Image decode (const juce::MemoryBlock& bytes, juce::int64 pixelLimit = maxPixels);

    static juce::Image decodePng (const juce::MemoryBlock& bytes, juce::int64 pixelLimit = maxPixels);
    static juce::Image decodeJpeg (const juce::MemoryBlock& bytes, juce::int64 pixelLimit = maxPixels);
    static juce::Image decodeGif (const juce::MemoryBlock& bytes, juce::int64 pixelLimit = maxPixels);
};
