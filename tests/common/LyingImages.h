#pragma once

// Small images whose headers claim another size: the pixel data stays a few
// hundred bytes whatever the header says, so tests and benchmarks can offer
// the decoder images of any claimed size without making them.

#include <juce_graphics/juce_graphics.h>

#include <cstring>

namespace plixtest
{
    /** A real JPEG of width x height, grey noise from the seed so it does not compress to nothing. */
    inline juce::MemoryBlock smallJpeg (int width, int height, int seed)
    {
        juce::Image image (juce::Image::RGB, width, height, false);
        juce::Random random (seed);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixelAt (x, y, juce::Colour::greyLevel (random.nextFloat()));

        juce::MemoryOutputStream out;
        juce::JPEGImageFormat().writeImageToStream (image, out);
        return out.getMemoryBlock();
    }

    /** Image data as GIF sub-blocks of at most 255 bytes, then the empty one that ends them. */
    inline void writeGifSubBlocks (juce::OutputStream& gif, const juce::uint8* data, size_t size)
    {
        for (size_t i = 0; i < size; i += 255)
        {
            const auto length = juce::jmin ((size_t) 255, size - i);
            gif.writeByte ((char) length);
            gif.write (data + i, length);
        }

        gif.writeByte (0);
    }

    /** A GIF's screen and palette of four colours, then the descriptor of one width x height frame
        with a minimum code size of 2; with transparent, colour 0 is transparent (the frame is
        decoded with alpha). The frame's codes follow. */
    inline void writeGifStart (juce::OutputStream& gif, int width, int height, bool transparent)
    {
        gif.write ("GIF89a", 6);
        gif.writeShort ((short) width);
        gif.writeShort ((short) height);
        gif.writeByte ((char) 0x81);      // a palette of four colours
        gif.writeShort (0);
        for (juce::uint8 c : { 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255 })
            gif.writeByte ((char) c);

        if (transparent)
            for (juce::uint8 b : { 0x21, 0xF9, 4, 1, 0, 0, 0, 0 })
                gif.writeByte ((char) b);

        gif.writeByte (0x2C);
        gif.writeInt (0);
        gif.writeShort ((short) width);
        gif.writeShort ((short) height);
        gif.writeByte (0);
        gif.writeByte (2);
    }

    /** A GIF of one frame of width x height holding only count pixels (each after a clear code). */
    inline juce::MemoryBlock smallGif (int width, int height, int count)
    {
        juce::MemoryOutputStream gif;
        writeGifStart (gif, width, height, false);

        // Three-bit codes: clear (4) then a colour, over and over, so no code ever grows.
        juce::MemoryOutputStream codes;
        juce::uint32 bits = 0;
        int numBits = 0;
        const auto put = [&] (int code)
        {
            bits |= (juce::uint32) code << numBits;
            for (numBits += 3; numBits >= 8; numBits -= 8, bits >>= 8)
                codes.writeByte ((char) (bits & 0xff));
        };

        for (int i = 0; i < count; ++i)
        {
            put (4);
            put (1 + i % 3);
        }

        put (5);
        if (numBits > 0)
            codes.writeByte ((char) (bits & 0xff));

        writeGifSubBlocks (gif, static_cast<const juce::uint8*> (codes.getData()), codes.getDataSize());
        gif.writeByte (0x3B);
        return gif.getMemoryBlock();
    }

    namespace lying
    {
        inline juce::uint32 crc32 (const char* data, size_t size)
        {
            juce::uint32 crc = 0xffffffff;

            for (size_t i = 0; i < size; ++i)
            {
                crc ^= (juce::uint8) data[i];
                for (int k = 0; k < 8; ++k)
                    crc = (crc >> 1) ^ (0xedb88320 & (0u - (crc & 1)));
            }

            return crc ^ 0xffffffff;
        }

        inline void putBigEndian (juce::MemoryBlock& bytes, size_t at, juce::uint32 value, int numBytes)
        {
            for (int i = 0; i < numBytes; ++i)
                bytes[at + (size_t) i] = (char) (value >> (8 * (numBytes - 1 - i)));
        }
    }

    /** The same PNG, JPEG or GIF with its header claiming width x height (a GIF's screen and
        first frame); other data comes back unchanged. */
    inline juce::MemoryBlock withClaimedSize (juce::MemoryBlock bytes, juce::uint32 width, juce::uint32 height)
    {
        const auto* b = static_cast<const juce::uint8*> (bytes.getData());
        const auto size = bytes.getSize();

        if (size >= 33 && std::memcmp (b + 12, "IHDR", 4) == 0)
        {
            lying::putBigEndian (bytes, 16, width, 4);
            lying::putBigEndian (bytes, 20, height, 4);
            lying::putBigEndian (bytes, 29, lying::crc32 (bytes.begin() + 12, 17), 4);
        }
        else if (size >= 4 && b[0] == 0xFF && b[1] == 0xD8)
        {
            // Marker segments up to the frame header: height, then width, after the precision byte.
            for (size_t i = 2; i + 9 <= size && b[i] == 0xFF; i += 2 + (size_t) ((b[i + 2] << 8) | b[i + 3]))
            {
                if (b[i + 1] >= 0xC0 && b[i + 1] <= 0xCF && b[i + 1] != 0xC4 && b[i + 1] != 0xC8 && b[i + 1] != 0xCC)
                {
                    lying::putBigEndian (bytes, i + 5, height, 2);
                    lying::putBigEndian (bytes, i + 7, width, 2);
                    break;
                }
            }
        }
        else if (size >= 13 && std::memcmp (b, "GIF8", 4) == 0)
        {
            // smallGif's layout: the frame descriptor follows the four-colour palette.
            for (const size_t at : { (size_t) 6, (size_t) 13 + 12 + 5 })
            {
                if (at + 4 > size)
                    break;

                bytes[at] = (char) (width & 0xff);
                bytes[at + 1] = (char) ((width >> 8) & 0xff);
                bytes[at + 2] = (char) (height & 0xff);
                bytes[at + 3] = (char) ((height >> 8) & 0xff);
            }
        }

        return bytes;
    }
}
