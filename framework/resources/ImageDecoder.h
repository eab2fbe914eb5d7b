#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

/**
    Decodes PNG, JPEG and GIF data into an image, or gives a null image.

    JUCE's own readers (built against the system's libpng and libjpeg) return
    from the libraries' fatal-error hooks and its GIF reader trusts the LZW
    codes, so a damaged file crashes them; these decoders fail cleanly instead.
    Images above maxPixels or maxSide are refused from their headers.
*/
struct ImageDecoder
{
    static constexpr int maxSide = 16384;
    static constexpr juce::int64 maxPixels = (juce::int64) 1 << 24;
    /** Each scan of a JPEG walks every block of its components however few bytes it holds: a
        file whose scans walk the image more often than this is refused. Encoders' progressive
        scripts walk it five or six times. */
    static constexpr int maxJpegPasses = 12;

    /** The size the header of PNG, JPEG or GIF data claims (a GIF's first frame), read without
        decoding or allocating a pixel, in time linear in the bytes at most; empty when no header
        is found. A header may claim more than the decoder takes, or than the data holds. */
    static juce::Rectangle<int> readSize (const juce::MemoryBlock& bytes);

    /** pixelLimit and sideLimit lower maxPixels and maxSide for one call: a larger image is
        refused from its header, before any pixel is decoded or allocated. */
    static juce::Image decode (const juce::MemoryBlock& bytes, juce::int64 pixelLimit = maxPixels, int sideLimit = maxSide);

    static juce::Image decodePng (const juce::MemoryBlock& bytes, juce::int64 pixelLimit = maxPixels, int sideLimit = maxSide);
    static juce::Image decodeJpeg (const juce::MemoryBlock& bytes, juce::int64 pixelLimit = maxPixels, int sideLimit = maxSide);
    static juce::Image decodeGif (const juce::MemoryBlock& bytes, juce::int64 pixelLimit = maxPixels, int sideLimit = maxSide);
};
