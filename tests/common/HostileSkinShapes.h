#pragma once

// Skin packages shaped to cost the most per byte, each from a seed: PNGs written by
// hand in any bit depth, colour type and interlacing (no image library writes 16-bit
// Adam7 data on request), the package of two 4,096 x 4,096 16-bit interlaced PNGs
// that is half a megabyte on disk, and inner archives of stored zeros of any size.
// Shared by the hostile tests and the benchmarks.

#include "LyingImages.h"
#include "RawNameZip.h"
#include "SkinPackageBuilder.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// libjpeg's header needs FILE and size_t declared first.
#include <jpeglib.h>

namespace plixtest
{
    /** What a hand-written PNG holds. colourType: 0 grey, 2 RGB, 4 grey and alpha, 6 RGBA;
        bitDepth 8 or 16; interlaced: Adam7. noisy: every sample seeded noise (the slowest to
        inflate), else one seeded colour (the smallest file). */
    struct PngShape
    {
        int width = 4096, height = 4096;
        int bitDepth = 16;
        int colourType = 6;
        bool interlaced = true;
        bool noisy = false;
    };

    namespace shapes
    {
        inline int samplesPerPixel (int colourType)
        {
            switch (colourType)
            {
                case 0:  return 1;
                case 2:  return 3;
                case 4:  return 2;
                default: return 4;
            }
        }

        inline void writeChunk (juce::MemoryOutputStream& png, const char* type, const void* data, size_t size)
        {
            juce::MemoryBlock typed (type, 4);
            typed.append (data, size);
            png.writeIntBigEndian ((int) size);
            png.write (typed.getData(), typed.getSize());
            png.writeIntBigEndian ((int) lying::crc32 (static_cast<const char*> (typed.getData()), typed.getSize()));
        }

        /** Adam7's seven passes: first column and row, then the steps between them. */
        struct Pass { int x0, y0, dx, dy; };
        inline const Pass adam7[7] = { { 0, 0, 8, 8 }, { 4, 0, 8, 8 }, { 0, 4, 4, 8 }, { 2, 0, 4, 4 },
                                       { 0, 2, 2, 4 }, { 1, 0, 2, 2 }, { 0, 1, 1, 2 } };

        inline int passExtent (int size, int start, int step)
        {
            return size > start ? (size - start + step - 1) / step : 0;
        }
    }

    /** A PNG of that shape, filter type 0 on every row, its zlib stream in chunks of 1 MiB. */
    inline juce::MemoryBlock handWrittenPng (const PngShape& shape, juce::uint32 seed)
    {
        juce::Random random ((juce::int64) seed);
        const int bytesPerPixel = shapes::samplesPerPixel (shape.colourType) * shape.bitDepth / 8;

        std::vector<char> colour ((size_t) bytesPerPixel);
        for (auto& b : colour)
            b = (char) random.nextInt (256);

        juce::MemoryOutputStream zlib;

        {
            juce::GZIPCompressorOutputStream compressor (zlib, shape.noisy ? 1 : 9);
            std::vector<char> row;

            const auto writeImage = [&] (int width, int height)
            {
                if (width <= 0 || height <= 0)
                    return;

                row.assign ((size_t) width * (size_t) bytesPerPixel + 1, 0);

                for (int x = 0; x < width; ++x)
                    std::copy (colour.begin(), colour.end(), row.begin() + 1 + (ptrdiff_t) x * bytesPerPixel);

                for (int y = 0; y < height; ++y)
                {
                    if (shape.noisy)
                        for (size_t i = 1; i < row.size(); ++i)
                            row[i] = (char) random.nextInt (256);

                    compressor.write (row.data(), row.size());
                }
            };

            if (shape.interlaced)
                for (const auto& pass : shapes::adam7)
                    writeImage (shapes::passExtent (shape.width, pass.x0, pass.dx), shapes::passExtent (shape.height, pass.y0, pass.dy));
            else
                writeImage (shape.width, shape.height);
        }

        juce::MemoryOutputStream png;
        const juce::uint8 signature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
        png.write (signature, 8);

        juce::MemoryOutputStream header;
        header.writeIntBigEndian (shape.width);
        header.writeIntBigEndian (shape.height);
        for (const int b : { shape.bitDepth, shape.colourType, 0, 0, shape.interlaced ? 1 : 0 })
            header.writeByte ((char) b);
        shapes::writeChunk (png, "IHDR", header.getData(), header.getDataSize());

        const auto* data = static_cast<const char*> (zlib.getData());
        constexpr size_t chunkSize = 1 << 20;

        for (size_t at = 0; at < zlib.getDataSize(); at += chunkSize)
            shapes::writeChunk (png, "IDAT", data + at, juce::jmin (chunkSize, zlib.getDataSize() - at));

        shapes::writeChunk (png, "IEND", nullptr, 0);
        return png.getMemoryBlock();
    }

    /** A skin document of an 800 x 600 main panel with one widget per image name, in order. */
    inline juce::String documentNamingImages (const std::vector<juce::String>& imageNames)
    {
        juce::MemoryOutputStream controls;

        for (size_t i = 0; i < imageNames.size(); ++i)
            controls << "<Panel name=\"w" << (int) i << "\"><gfx resource=\"" << imageNames[i]
                     << "\"/><size width=\"8\" height=\"8\"/></Panel>";

        return skinDocument ("<Panel name=\"MainPanel\"><size width=\"800\" height=\"600\"/><controls>"
                             + controls.toString() + "</controls></Panel>");
    }

    /** numImages PNGs of one shape, "p0.png" and on, each drawn by a widget of its own; the
        inner archive stores them (deflating PNG data again gains nothing). */
    inline SkinPackage pngPackage (const PngShape& shape, int numImages, juce::uint32 seed)
    {
        SkinPackage package;
        package.compressionLevel = 0;
        std::vector<juce::String> names;

        for (int i = 0; i < numImages; ++i)
        {
            names.push_back ("p" + juce::String (i) + ".png");
            package.add (names.back(), handWrittenPng (shape, seed + (juce::uint32) i));
        }

        package.addText ("skin.xml", documentNamingImages (names));
        return package;
    }

    /** Two 4,096 x 4,096 RGBA PNGs of 16 bits a sample, Adam7 interlaced: 33.5 million pixels,
        268 MB of samples to inflate, in a package of about a quarter of a megabyte. */
    inline SkinPackage deepInterlacedPngPackage (juce::uint32 seed)
    {
        return pngPackage (PngShape(), 2, seed);
    }

    /** An inner archive of exactly innerArchiveBytes (at least 1 KiB): "skin.xml", then the rest
        in one to four stored entries of zeros (as many as the seed says), each drawn by a
        widget, so a load digests all of it and reads each entry as an image. The outer archive
        deflates it: the package file is a small fraction of a percent of that. */
    inline SkinPackage storedZerosPackage (juce::int64 innerArchiveBytes, juce::uint32 seed)
    {
        juce::Random random ((juce::int64) seed);
        const int numEntries = 1 + random.nextInt (4);
        std::vector<juce::String> names;

        for (int i = 0; i < numEntries; ++i)
            names.push_back ("z" + juce::String (i) + ".png");

        const auto document = documentNamingImages (names).toStdString();

        // The archive's own bytes: a local header and a directory record per entry, and the end record.
        juce::int64 overhead = 22 + 30 + 46 + 2 * 8 + (juce::int64) document.size();
        for (const auto& name : names)
            overhead += 30 + 46 + 2 * name.length();

        const auto zeros = juce::jmax ((juce::int64) 0, innerArchiveBytes - overhead);
        std::vector<RawZipEntry> entries { { "skin.xml", document } };

        for (int i = 0; i < numEntries; ++i)
        {
            const auto each = zeros / numEntries + (i == 0 ? zeros % numEntries : 0);
            entries.emplace_back (names[(size_t) i].toStdString(), std::string ((size_t) each, '\0'));
        }

        SkinPackage package;
        package.innerOverride = zipWithRawNames (entries);
        return package;
    }

    /** Many names over many entries: an inner archive of numEntries empty stored entries and a
        document whose numNames widgets each name an image that is not there. All names share a
        folder of prefixLength letters, so each comparison of two names walks past it. */
    inline SkinPackage manyNamesPackage (int numEntries, int numNames, int prefixLength = 0)
    {
        const auto folder = prefixLength > 0 ? std::string ((size_t) prefixLength, 'a') + "/" : std::string();
        std::vector<juce::String> names;

        for (int i = 0; i < numNames; ++i)
            names.push_back (folder + "m" + std::to_string (i) + ".png");

        std::vector<RawZipEntry> entries { { "skin.xml", documentNamingImages (names).toStdString() } };

        for (int i = 0; i < numEntries; ++i)
            entries.emplace_back (folder + "e" + std::to_string (i), std::string());

        SkinPackage package;
        package.innerOverride = zipWithRawNames (entries);
        return package;
    }

    /** The PNG with numChunks compressed text chunks right after its header, zTXt and iTXt in
        turn, each a zlib stream of textBytes zeros (about a thousandth of that on disk). A reader
        that inflates text inflates numChunks x textBytes whatever the image's size. */
    inline juce::MemoryBlock withTextChunks (const juce::MemoryBlock& plain, int numChunks, size_t textBytes)
    {
        juce::MemoryOutputStream zeros;
        {
            juce::GZIPCompressorOutputStream compressor (zeros, 9);
            const juce::HeapBlock<char> block (65536, true);

            for (size_t left = textBytes; left > 0;)
            {
                const auto n = juce::jmin (left, (size_t) 65536);
                compressor.write (block.get(), n);
                left -= n;
            }
        }

        constexpr size_t headerEnd = 33;   // signature and IHDR
        juce::MemoryOutputStream png;
        png.write (plain.getData(), headerEnd);

        for (int i = 0; i < numChunks; ++i)
        {
            const bool international = (i % 2) != 0;
            juce::MemoryOutputStream data;
            data.write ("Comment", 8);                 // keyword and its terminating zero
            if (international)
                data.write ("\x01\0\0\0", 4);           // compressed, method 0, no language, no translated keyword
            else
                data.writeByte (0);                     // method 0
            data.write (zeros.getData(), zeros.getDataSize());
            shapes::writeChunk (png, international ? "iTXt" : "zTXt", data.getData(), data.getDataSize());
        }

        png.write (plain.begin() + headerEnd, plain.getSize() - headerEnd);
        return png.getMemoryBlock();
    }

    /** A 1 x 1 RGBA PNG with those text chunks. */
    inline juce::MemoryBlock pngWithTextChunks (int numChunks, size_t textBytes, juce::uint32 seed)
    {
        PngShape shape;
        shape.width = shape.height = 1;
        shape.bitDepth = 8;
        shape.interlaced = false;
        return withTextChunks (handWrittenPng (shape, seed), numChunks, textBytes);
    }

    /** The text-chunk PNG at libpng's default limit on one chunk's text (8,000,000 bytes): 64 chunks,
        about half a megabyte. */
    inline juce::MemoryBlock pngWithLargeText (juce::uint32 seed)
    {
        return pngWithTextChunks (64, 7900000, seed);
    }

    /** A package of that PNG stored under numNames names ("t0.png" and on), each drawn by a widget. */
    inline SkinPackage pngTextPackage (int numNames, juce::uint32 seed)
    {
        SkinPackage package;
        package.compressionLevel = 0;
        const auto png = pngWithLargeText (seed);
        std::vector<juce::String> names;

        for (int i = 0; i < numNames; ++i)
        {
            names.push_back ("t" + juce::String (i) + ".png");
            package.add (names.back(), png);
        }

        package.addText ("skin.xml", documentNamingImages (names));
        return package;
    }

    /** A JPEG of RGB noise in the given coding: arithmetic coding, the costliest per pixel that
        libjpeg decodes (1,550 x 1,550 at quality 100 and 4:4:4, 7 MB, decodes in about 1.2 s), or
        Huffman coding, baseline or progressive. */
    enum class JpegCoding { baseline, progressive, arithmetic };

    inline juce::MemoryBlock noiseJpeg (int width, int height, JpegCoding coding, juce::uint32 seed, int quality = 100)
    {
        jpeg_compress_struct info;
        jpeg_error_mgr errors;
        info.err = jpeg_std_error (&errors);
        jpeg_create_compress (&info);
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest (&info, &buffer, &size);
        info.image_width = (JDIMENSION) width;
        info.image_height = (JDIMENSION) height;
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        jpeg_set_defaults (&info);
        jpeg_set_quality (&info, quality, TRUE);

        for (int c = 0; c < info.num_components; ++c)
            info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;

        if (coding == JpegCoding::progressive)
            jpeg_simple_progression (&info);

        info.arith_code = coding == JpegCoding::arithmetic ? TRUE : FALSE;
        jpeg_start_compress (&info, TRUE);
        juce::Random random ((juce::int64) seed);
        std::vector<unsigned char> row ((size_t) width * 3);

        while (info.next_scanline < info.image_height)
        {
            for (auto& b : row)
                b = (unsigned char) random.nextInt (256);

            JSAMPROW rows[1] = { row.data() };
            jpeg_write_scanlines (&info, rows, 1);
        }

        jpeg_finish_compress (&info);
        jpeg_destroy_compress (&info);
        juce::MemoryBlock result (buffer, size);
        std::free (buffer);
        return result;
    }

    /** A GIF of one width x height frame of one colour, every pixel written (LZW runs of growing
        length, so 16 million pixels take a few kilobytes); with transparent, colour 0 is
        transparent and the frame (in colour 1) is decoded with alpha. */
    inline juce::MemoryBlock flatGif (int width, int height, bool transparent)
    {
        juce::MemoryOutputStream gif;
        writeGifStart (gif, width, height, transparent);

        constexpr int clearCode = 4, endCode = 5, colour = 1;
        juce::MemoryOutputStream codes;
        juce::uint64 bits = 0;
        int numBits = 0, codeSize = 3, nextCode = endCode + 1, runLength = 1;
        bool first = true;

        const auto put = [&] (int code)
        {
            bits |= (juce::uint64) code << numBits;
            for (numBits += codeSize; numBits >= 8; numBits -= 8, bits >>= 8)
                codes.writeByte ((char) (bits & 0xff));
        };

        put (clearCode);

        // Each code is the run one longer than the last (the code the decoder is about to make).
        for (auto left = (juce::int64) width * height; left > 0;)
        {
            const int length = (int) juce::jmin ((juce::int64) runLength++, left);
            put (length == 1 ? colour : endCode - 1 + length);
            left -= length;

            if (! first && ++nextCode == (1 << codeSize) && codeSize < 12)
                ++codeSize;

            first = false;

            if (nextCode == 4096)
            {
                put (clearCode);
                codeSize = 3;
                nextCode = endCode + 1;
                runLength = 1;
                first = true;
            }
        }

        put (endCode);
        if (numBits > 0)
            codes.writeByte ((char) (bits & 0xff));

        writeGifSubBlocks (gif, static_cast<const juce::uint8*> (codes.getData()), codes.getDataSize());
        gif.writeByte (0x3B);
        return gif.getMemoryBlock();
    }

    /** One image stored under "i.<extension>", drawn by one widget. */
    inline SkinPackage oneImagePackage (const juce::MemoryBlock& image, const juce::String& extension)
    {
        SkinPackage package;
        package.compressionLevel = 0;
        package.add ("i." + extension, image);
        package.addText ("skin.xml", documentNamingImages ({ "i." + extension }));
        return package;
    }
}
