#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

class WorkMeter;

/**
    Decodes PNG, JPEG and GIF data into an image, or gives a null image.

    JUCE's own readers (built against the system's libpng and libjpeg) return
    from the libraries' fatal-error hooks and its GIF reader trusts the LZW
    codes, so a damaged file crashes them; these decoders fail cleanly instead.
    Images above maxPixels or maxSide are refused from their headers.

    Only what draws pixels is decoded: a PNG reaches libpng with its IHDR, PLTE, tRNS, IDAT and
    IEND chunks alone (text, profiles and private chunks would be inflated in full before the
    first pixel), so what it inflates is fixed by its size; JPEGs in arithmetic coding, which no
    skin needs and which decode 7-10 times slower per pixel than Huffman coding, are refused. A
    decode given a WorkMeter is charged there before it starts (decode units, and for a PNG the
    bytes its image data inflates to) and refused when they pass what is left.
*/
struct ImageDecoder
{
    static constexpr int maxSide = 16384;
    static constexpr juce::int64 maxPixels = (juce::int64) 1 << 24;
    /** Each scan of a JPEG walks every block of its components however few bytes it holds: a
        file whose scans walk the image more often than this is refused. Encoders' progressive
        scripts walk it five or six times. */
    static constexpr int maxJpegPasses = 12;

    /** What decoding an image costs, in decode units per pixel, from what its header says. One
        unit is about 8 ns of decoding in Release on our build machine under a full build's load;
        per pixel, measured on 2048 x 2048 images of one colour (the slowest to inflate) and of noise:
        PNG of 8 bits or fewer 31-37 ns, Adam7 46-52 ns; PNG of 16 bits 38-62 ns, Adam7 49-68 ns;
        JPEG baseline 13 ns grey, 21 ns colour, progressive 34 ns grey, 43 ns colour; GIF 15-21 ns
        (only the first frame is decoded, interlaced or not). */
    static constexpr int pngUnits = 5, pngInterlacedUnits = 7, png16BitUnits = 8, png16BitInterlacedUnits = 9;
    /** Per JPEG pixel: baseline 1 + 1 per component, progressive 3 + 2 per component. */
    static constexpr int jpegUnits = 1, jpegComponentUnits = 1, jpegProgressiveUnits = 3, jpegProgressiveComponentUnits = 2;
    /** A GIF pixel decodes in 2-3 units; it is charged 4 so that the largest one the decoding
        ceiling lets through, with alpha, keeps within the memory of an 8-bit PNG at the ceiling. */
    static constexpr int gifUnits = 4;

    /** What a header claims: the size (a GIF's first frame) and what decoding it costs. */
    struct Header
    {
        juce::Rectangle<int> size;
        /** 0 when no header is found, or when the image is in a coding that is refused (then size is set). */
        int unitsPerPixel = 0;
        /** What decoding it inflates: a PNG's image data (its rows with their filter bytes), else 0. */
        juce::int64 inflatedBytes = 0;

        juce::int64 getPixels() const noexcept       { return (juce::int64) size.getWidth() * size.getHeight(); }
        /** Claims past 2^48 pixels (past every ceiling) count as 2^48, so no product overflows. */
        juce::int64 getDecodeUnits() const noexcept  { return juce::jmin (getPixels(), (juce::int64) 1 << 48) * unitsPerPixel; }
    };

    /** The header of PNG, JPEG or GIF data, read as readSize reads it. */
    static Header readHeader (const juce::MemoryBlock& bytes);

    /** The size the header of PNG, JPEG or GIF data claims (a GIF's first frame), read without
        decoding or allocating a pixel, in time linear in the bytes at most; empty when no header
        is found. A header may claim more than the decoder takes, or than the data holds. */
    static juce::Rectangle<int> readSize (const juce::MemoryBlock& bytes);

    /** pixelLimit and sideLimit lower maxPixels and maxSide for one call: a larger image is
        refused from its header, before any pixel is decoded or allocated. */
    static juce::Image decode (const juce::MemoryBlock& bytes, juce::int64 pixelLimit = maxPixels, int sideLimit = maxSide,
                               WorkMeter* meter = nullptr);

    static juce::Image decodePng (const juce::MemoryBlock& bytes, juce::int64 pixelLimit = maxPixels, int sideLimit = maxSide,
                                  WorkMeter* meter = nullptr);
    static juce::Image decodeJpeg (const juce::MemoryBlock& bytes, juce::int64 pixelLimit = maxPixels, int sideLimit = maxSide,
                                   WorkMeter* meter = nullptr);
    static juce::Image decodeGif (const juce::MemoryBlock& bytes, juce::int64 pixelLimit = maxPixels, int sideLimit = maxSide,
                                  WorkMeter* meter = nullptr);

    /** The chunks of PNG data that draw pixels (IHDR, PLTE, tRNS, IDAT, IEND), in order after the
        signature, up to IEND: what decodePng hands libpng. Empty when there is no signature. */
    static juce::MemoryBlock pixelChunksOfPng (const juce::MemoryBlock& bytes);
};
