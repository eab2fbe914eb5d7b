/*
 * Reads the size and decoding cost of PNG, JPEG and GIF data from their headers, and decodes them
 * into images within pixel and side limits and an optional work budget. decode() picks a format by
 * the first bytes; each decoder then learns the size, checks it, charges the meter, and only after
 * that allocates the image and writes pixels straight into it. PNG goes through libpng after a
 * pass that drops chunks not needed for pixels, JPEG through libjpeg with its own error and scan
 * handling, GIF through the parser here. Every failure gives a null image.
 */
#include "framework/resources/ImageDecoder.h"

#include "framework/resources/WorkMeter.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

// libjpeg's header needs FILE and size_t declared first.
#include <jpeglib.h>

namespace
{
    // The caller's limits can only tighten the class's own. The sides are tested before the
    // product and fit in an int, so the product stays within 64 bits.
    bool isAcceptableSize (juce::int64 width, juce::int64 height, juce::int64 pixelLimit, int sideLimit)
    {
        const auto side = (juce::int64) juce::jmin (sideLimit, ImageDecoder::maxSide);
        return width > 0 && height > 0 && width <= side && height <= side
                && width * height <= juce::jmin (pixelLimit, ImageDecoder::maxPixels);
    }

    juce::Rectangle<int> claimedSize (juce::int64 width, juce::int64 height)
    {
        // PNG sides are unsigned 32-bit numbers: 0xffffffff would turn into -1 in an int, so it is
        // held at the largest int and still reads as huge.
        constexpr juce::int64 largest = std::numeric_limits<int>::max();
        return { (int) juce::jlimit ((juce::int64) 0, largest, width), (int) juce::jlimit ((juce::int64) 0, largest, height) };
    }

    juce::uint32 readBigEndian32 (const uint8_t* b)
    {
        // Each byte is widened to unsigned first; shifted as a plain int, a top byte of 0x80 or
        // more would run into the sign bit.
        return ((juce::uint32) b[0] << 24) | ((juce::uint32) b[1] << 16) | ((juce::uint32) b[2] << 8) | b[3];
    }

    // Bit depth, then interlacing: both multiply what inflating and converting a pixel costs.
    int pngUnitsPerPixel (int bitDepth, bool interlaced)
    {
        if (bitDepth > 8)
            return interlaced ? ImageDecoder::png16BitInterlacedUnits : ImageDecoder::png16BitUnits;

        return interlaced ? ImageDecoder::pngInterlacedUnits : ImageDecoder::pngUnits;
    }

    int pngChannels (int colourType)
    {
        // Samples per pixel: RGB has 3, grey with alpha 2, RGB with alpha 4. Plain grey and
        // palette images have one.
        switch (colourType)
        {
            case 2:  return 3;
            case 4:  return 2;
            case 6:  return 4;
            default: return 1;
        }
    }

    // The rows of each pass with their filter bytes: all that inflating the image data gives
    // (libpng stops at the image's end). Sides are counted to 2^24 at most: past maxSide the
    // image is refused anyway, and the products stay within 64 bits.
    juce::int64 pngDataBytes (juce::int64 width, juce::int64 height, int bitsPerPixel, bool interlaced)
    {
        width = juce::jmin (width, (juce::int64) 1 << 24);
        height = juce::jmin (height, (juce::int64) 1 << 24);

        // Each row is one filter byte plus its pixels rounded up to whole bytes: 10 pixels of 1
        // bit take 1 + 17 / 8 = 3 bytes. An empty pass has no rows, so it has no filter bytes
        // either.
        const auto rows = [bitsPerPixel] (juce::int64 w, juce::int64 h)
        {
            return w > 0 && h > 0 ? h * (1 + (w * bitsPerPixel + 7) / 8) : 0;
        };

        if (! interlaced)
            return rows (width, height);

        // Per pass: first column, first row, column step, row step.
        static const int passes[7][4] = { { 0, 0, 8, 8 }, { 4, 0, 8, 8 }, { 0, 4, 4, 8 }, { 2, 0, 4, 4 },
                                          { 0, 2, 2, 4 }, { 1, 0, 2, 2 }, { 0, 1, 1, 2 } };
        juce::int64 total = 0;

        // Counts the columns and rows a pass really has, rounding up. For the second pass, from
        // column 4 in steps of 8, a width of 5 gives (5 - 4 + 7) / 8 = 1 column and a width of 4
        // gives none.
        for (const auto& p : passes)
            total += rows ((width - p[0] + p[2] - 1) / p[2], (height - p[1] + p[3] - 1) / p[3]);

        return total;
    }

    // The chunks that pixels depend on: header, palette, transparency, data and end. Others, such
    // as compressed text or colour profiles, would cost work that the header does not foretell.
    bool isPixelChunk (const uint8_t* type)
    {
        for (const char* kept : { "IHDR", "PLTE", "tRNS", "IDAT", "IEND" })
            if (std::memcmp (type, kept, 4) == 0)
                return true;

        return false;
    }

    // libpng takes unknown ancillary chunks before IHDR, so they are stepped over here too.
    ImageDecoder::Header readPngHeader (const uint8_t* b, size_t size)
    {
        static const uint8_t signature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

        if (size < 8 || std::memcmp (b, signature, 8) != 0)
            return {};

        // Each turn needs the 8 bytes of a chunk's length and type; the chunk's data may still be
        // cut off.
        for (size_t position = 8; position + 8 <= size;)
        {
            const auto length = readBigEndian32 (b + position);
            const auto* type = b + position + 4;

            if (std::memcmp (type, "IHDR", 4) == 0)
            {
                // Width and height are the least a usable header holds: 8 bytes after the 8 of
                // length and type.
                if (length < 8 || position + 16 > size)
                    return {};

                // A header cut before its depth or interlace byte is charged as the costliest.
                const bool whole = length >= 13 && position + 21 <= size;
                const int bitDepth = whole ? b[position + 16] : 16;
                const bool interlaced = ! whole || b[position + 20] != 0;
                const auto width = (juce::int64) readBigEndian32 (b + position + 8), height = (juce::int64) readBigEndian32 (b + position + 12);
                ImageDecoder::Header header { claimedSize (width, height), pngUnitsPerPixel (bitDepth, interlaced) };
                // 64 bits is the widest pixel there is, four channels of 16, in keeping with the
                // costliest case assumed for a cut header.
                header.inflatedBytes = pngDataBytes (width, height, whole ? bitDepth * pngChannels (b[position + 17]) : 64, interlaced);
                return header;
            }

            // Any other critical chunk first: libpng refuses the file.
            if ((type[0] & 0x20) == 0)
                return {};

            // The length counts the data alone; 12 more bytes hold the length itself, the type and
            // the checksum.
            position += (size_t) length + 12;
        }

        return {};
    }

    const uint8_t* bytesOf (const juce::MemoryBlock& block)
    {
        return static_cast<const uint8_t*> (block.getData());
    }

    //==============================================================================
    struct JpegErrors
    {
        // Must stay the first member: the error handler is given a pointer to the manager and
        // casts it back to the whole struct.
        jpeg_error_mgr manager;
        std::jmp_buf jump;
    };

    // libjpeg does not expect this handler to return, so it leaves by jumping back to the setjmp
    // in runJpegDecoder(), which cleans up and fails.
    void jumpOnJpegError (j_common_ptr info)    { std::longjmp (reinterpret_cast<JpegErrors*> (info->err)->jump, 1); }
    void ignoreJpegMessage (j_common_ptr)        {}
    void ignoreJpegWarning (j_common_ptr, int)   {}

    // The blocks the scans read so far walk: each scan walks all blocks of its components,
    // however few bytes it holds.
    struct JpegScanBudget
    {
        jpeg_progress_mgr manager;  // first: libjpeg hands back a pointer to it
        // The number of the scan counted last. It starts at 0 and libjpeg numbers scans from 1, so
        // the first scan is counted too.
        int scansCounted;
        juce::int64 blocksWalked;
    };

    juce::int64 blocksOf (const jpeg_component_info& component)
    {
        return (juce::int64) component.width_in_blocks * component.height_in_blocks;
    }

    // Called for every row of input while the scans of a progressive or multi-scan file are read,
    // so each scan is counted before its data is.
    void refuseExtraJpegScans (j_common_ptr common)
    {
        auto* info = reinterpret_cast<j_decompress_ptr> (common);
        auto* budget = reinterpret_cast<JpegScanBudget*> (info->progress);

        // Called many times during one scan; only the first call with a new scan number adds to
        // the budget.
        if (info->input_scan_number == budget->scansCounted)
            return;

        budget->scansCounted = info->input_scan_number;
        juce::int64 imageBlocks = 0;

        for (int c = 0; c < info->num_components; ++c)
            imageBlocks += blocksOf (info->comp_info[c]);

        for (int c = 0; c < info->comps_in_scan; ++c)
            budget->blocksWalked += blocksOf (*info->cur_comp_info[c]);

        // With components of 100, 25 and 25 blocks the image has 150, and the budget is 150 times
        // maxJpegPasses. A scan of the first component alone uses 100 of it, one of all three 150.
        if (budget->blocksWalked > imageBlocks * ImageDecoder::maxJpegPasses)
            jumpOnJpegError (common);
    }

    // Plain C calls only between setjmp and longjmp: no C++ object lives in this frame.
    // Without a pixel buffer it only reads the header's size; with one it decodes RGB rows of that size.
    struct JpegLayout
    {
        int components = 0;
        bool progressive = false, arithmetic = false;
    };

    // width and height are results when firstRow is null, and the expected size when it is not. An
    // error in the header or in the pixels comes back as false through the jump; rows written
    // before it stay in the buffer.
    bool runJpegDecoder (const juce::MemoryBlock& bytes, uint8_t* firstRow, size_t lineStride, JDIMENSION& width, JDIMENSION& height,
                         JpegLayout* layout = nullptr)
    {
        jpeg_decompress_struct info;
        JpegErrors errors;
        JpegScanBudget budget;
        budget.manager.progress_monitor = refuseExtraJpegScans;
        budget.scansCounted = 0;
        budget.blocksWalked = 0;
        info.err = jpeg_std_error (&errors.manager);
        // Set after jpeg_std_error(), which fills the manager with its defaults, among them an
        // error exit that ends the process.
        errors.manager.error_exit = jumpOnJpegError;
        errors.manager.output_message = ignoreJpegMessage;
        errors.manager.emit_message = ignoreJpegWarning;
        jpeg_create_decompress (&info);
        // Set after jpeg_create_decompress(), which clears the struct and would wipe the pointer.
        info.progress = &budget.manager;

        // Gives 0 when first called; any other value means an error handler has jumped here, and
        // what libjpeg allocated is released.
        if (setjmp (errors.jump) != 0)
        {
            jpeg_destroy_decompress (&info);
            return false;
        }

        // libjpeg reads straight from this memory, so the block must stay unchanged until the
        // decoder is destroyed.
        jpeg_mem_src (&info, bytesOf (bytes), (unsigned long) bytes.getSize());
        bool ok = jpeg_read_header (&info, TRUE) == JPEG_HEADER_OK;

        if (ok && firstRow == nullptr)
        {
            width = info.image_width;
            height = info.image_height;

            if (layout != nullptr)
            {
                layout->components = info.num_components;
                layout->progressive = info.progressive_mode != FALSE;
                layout->arithmetic = info.arith_code != FALSE;
            }
        }
        else if (ok && info.arith_code != FALSE)
        {
            ok = false;
        }
        else if (ok)
        {
            // Straight into the image's rows, in the byte order of its RGB pixels.
            info.out_color_space = juce::PixelRGB::indexR == 0 ? JCS_RGB : JCS_EXT_BGR;
            jpeg_start_decompress (&info);
            // The caller's buffer was made for exactly this size with 3 bytes per pixel; any other
            // output could write outside it.
            ok = info.output_width == width && info.output_height == height && info.output_components == 3;

            while (ok && info.output_scanline < info.output_height)
            {
                JSAMPROW row = firstRow + (size_t) info.output_scanline * lineStride;
                ok = jpeg_read_scanlines (&info, &row, 1) == 1;
            }

            // Abort rather than finish: jpeg_finish_decompress() would raise an error if rows were
            // still unread, which is the case when the loop stopped early.
            jpeg_abort_decompress (&info);
        }

        jpeg_destroy_decompress (&info);
        return ok;
    }

    //==============================================================================
    // Reads the variable-width codes of a GIF image, least significant bit first.
    class GifCodeReader
    {
    public:
        explicit GifCodeReader (const std::vector<uint8_t>& d) : data (d) {}

        int read (int numBits)
        {
            // Too few bits left for a whole code means the data has ended; -1 cannot be mistaken
            // for a code.
            if (bitPosition + (size_t) numBits > data.size() * 8)
                return -1;

            int code = 0;

            // A 9-bit code read from bit 0 takes all of the first byte as its low 8 bits and the
            // lowest bit of the second byte as its bit 8.
            for (int i = 0; i < numBits; ++i, ++bitPosition)
                code |= ((data[bitPosition >> 3] >> (bitPosition & 7)) & 1) << i;

            return code;
        }

    private:
        const std::vector<uint8_t>& data;
        size_t bitPosition = 0;
    };

    class GifParser
    {
    public:
        GifParser (const juce::MemoryBlock& block, juce::int64 pixels, int side, WorkMeter* workMeter = nullptr)
            : bytes (bytesOf (block)), size (block.getSize()), pixelLimit (pixels), sideLimit (side), meter (workMeter) {}

        juce::Image parse()
        {
            // -1 stands for no transparent colour: no 8-bit index equals it.
            int transparent = -1;
            return findFrame (transparent) ? readFrame (transparent) : juce::Image();
        }

        juce::Rectangle<int> frameSize()
        {
            int transparent = -1;

            if (! findFrame (transparent))
                return {};

            // Past the frame's left and top offsets, to its width and height.
            position += 4;
            const int width = readShort(), height = readShort();
            return width < 0 || height < 0 ? juce::Rectangle<int>() : claimedSize (width, height);
        }

    private:
        // Steps over the screen and the extensions to the first frame's descriptor.
        bool findFrame (int& transparent)
        {
            // 6 bytes of signature and version and 7 of screen description, with the flags at
            // offset 10. Either GIF version passes, as only "GIF8" is compared.
            if (size < 13 || std::memcmp (bytes, "GIF8", 4) != 0)
                return false;

            const uint8_t screenFlags = bytes[10];
            position = 13;

            // The low three bits give the palette's size: 0 means 2 colours, 7 means 256, which is
            // all that palette can hold.
            if ((screenFlags & 0x80) != 0 && ! readPalette (2 << (screenFlags & 7)))
                return false;

            for (;;)
            {
                // At the end of the data this is -1, which leaves the loop as a failure.
                const int blockType = readByte();

                if (blockType != 0x21)
                    return blockType == 0x2C; // else a trailer before any frame, or garbage

                if (! readExtension (transparent))
                    return false;
            }
        }

        int readByte()                  { return position < size ? bytes[position++] : -1; }
        // The low byte comes first in the file, and the two declarators are evaluated in order, so
        // lo is read before hi.
        int readShort()                 { const int lo = readByte(), hi = readByte(); return (lo < 0 || hi < 0) ? -1 : lo | (hi << 8); }

        bool readPalette (int numColours)
        {
            if (position + (size_t) numColours * 3 > size)
                return false;

            // A frame's own palette overwrites the screen's from entry 0; entries past its end
            // keep their former colours.
            for (int i = 0; i < numColours; ++i, position += 3)
                palette[i] = juce::Colour (bytes[position], bytes[position + 1], bytes[position + 2]);

            return true;
        }

        // Appends the sub-blocks up to the zero-length one; false when the data ends first.
        bool readSubBlocks (std::vector<uint8_t>* destination)
        {
            for (;;)
            {
                const int length = readByte();

                if (length < 0 || position + (size_t) length > size)
                    return false;

                if (length == 0)
                    return true;

                // Without a destination the sub-blocks are merely stepped over.
                if (destination != nullptr)
                    destination->insert (destination->end(), bytes + position, bytes + position + length);

                position += (size_t) length;
            }
        }

        bool readExtension (int& transparent)
        {
            const int label = readByte();

            if (label < 0)
                return false;

            // The graphic control extension is only peeked at: position does not move, so the call
            // below steps over it like any other. After its size byte of 4 come the flags, two
            // bytes of delay and the transparent index.
            if (label == 0xF9 && position + 5 <= size && bytes[position] == 4)
            {
                if ((bytes[position + 1] & 1) != 0)
                    transparent = bytes[position + 4];
            }

            return readSubBlocks (nullptr);
        }

        juce::Image readFrame (int transparent)
        {
            position += 4; // frame position within the screen: not used
            const int width = readShort(), height = readShort(), flags = readByte();

            // Tested before the frame's palette and data are read and before an image of this size
            // is made.
            if (width < 0 || height < 0 || flags < 0 || ! isAcceptableSize (width, height, pixelLimit, sideLimit))
                return {};

            if ((flags & 0x80) != 0 && ! readPalette (2 << (flags & 7)))
                return {};

            const int minCodeSize = readByte();
            std::vector<uint8_t> data;

            // Colour indices are 8 bits wide, so a larger start size could give codes that do not
            // fit in one.
            if (minCodeSize < 1 || minCodeSize > 8)
                return {};

            // A frame cut short still shows what arrived, as other readers do.
            readSubBlocks (&data);

            // Charged before the image is allocated and decoded, so a spent budget costs neither.
            if (meter != nullptr && ! meter->charge (WorkMeter::Work::decodeUnits, (juce::int64) width * height * ImageDecoder::gifUnits))
                return {};

            // Decoded straight into the image: no buffer of indices beside it.
            juce::Image image (transparent >= 0 ? juce::Image::ARGB : juce::Image::RGB, width, height, true);
            bool any = false;

            {
                const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
                const bool interlaced = (flags & 0x40) != 0, alpha = transparent >= 0;
                juce::PixelARGB pixels[256];

                // Converted once per palette entry rather than once per pixel.
                for (int i = 0; i < 256; ++i)
                    pixels[i] = palette[i].getPixelARGB();

                // sequence counts the rows completed so far in file order, which for an interlaced
                // frame is not the order on screen.
                int x = 0, sequence = 0;
                auto* line = bitmap.getLinePointer (0);

                const auto decoded = decodeLzw (data, minCodeSize, (size_t) width * (size_t) height, [&] (uint8_t index)
                {
                    auto* pixel = line + x * bitmap.pixelStride;

                    // A transparent pixel is left as the cleared image has it.
                    if (index != transparent)
                    {
                        if (alpha)
                            *reinterpret_cast<juce::PixelARGB*> (pixel) = pixels[index];
                        else
                            reinterpret_cast<juce::PixelRGB*> (pixel)->set (pixels[index]);
                    }

                    if (++x == width)
                    {
                        x = 0;
                        // After the last pixel sequence equals height, which is no row; both
                        // branches then fall back to the last row, so the pointer stays inside the
                        // image.
                        line = bitmap.getLinePointer (interlaced ? interlacedRow (++sequence, height) : juce::jmin (++sequence, height - 1));
                    }
                });

                // One decoded pixel is enough to show the frame; rows that never arrived stay
                // cleared.
                any = decoded > 0;
            }

            return any ? image : juce::Image();
        }

        // Rows come in four passes: every 8th from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
        static int interlacedRow (int sequence, int height)
        {
            // For height 10 the passes hold 2, 1, 2 and 5 rows: 0 and 8, then 4, then 2 and 6,
            // then the odd ones. Sequence 3 loses 2 and then 1, and so becomes the first row of
            // the third pass, row 2.
            const int passRows[4] = { (height + 7) / 8, (height + 3) / 8, (height + 1) / 4, height / 2 };
            const int starts[4] = { 0, 4, 2, 1 }, steps[4] = { 8, 8, 4, 2 };

            for (int pass = 0; pass < 4; ++pass)
            {
                if (sequence < passRows[pass])
                    return starts[pass] + sequence * steps[pass];

                sequence -= passRows[pass];
            }

            return height - 1;
        }

        // Decodes at most total colour indices, handing each to emit in order; returns how many.
        template <typename Emit>
        static size_t decodeLzw (const std::vector<uint8_t>& data, int minCodeSize, size_t total, Emit&& emit)
        {
            constexpr int maxCodes = 4096;
            // With a minCodeSize of 2 the colours are 0 to 3, clear is 4, end is 5, the first free
            // code is 6, and codes start 3 bits wide.
            const int clearCode = 1 << minCodeSize, endCode = clearCode + 1;
            // A code above endCode stands for the string of its prefix code followed by its suffix
            // colour. The stack has one place more than there are codes, for the colour pushed
            // after the walk below.
            std::vector<uint16_t> prefix (maxCodes, 0);
            std::vector<uint8_t> suffix (maxCodes, 0), stack (maxCodes + 1, 0);

            GifCodeReader reader (data);
            int codeSize = minCodeSize + 1, nextCode = endCode + 1, previous = -1;
            uint8_t firstOfPrevious = 0;
            size_t written = 0;

            while (written < total)
            {
                const int code = reader.read (codeSize);

                if (code < 0 || code == endCode)
                    break;

                // Old table entries need no wiping: with nextCode back at the start, they count as
                // undefined until written again.
                if (code == clearCode)
                {
                    codeSize = minCodeSize + 1;
                    nextCode = endCode + 1;
                    previous = -1;
                    continue;
                }

                // Right after a clear, or at the very start, there is no earlier string to extend,
                // so the code must be a plain colour and adds no entry.
                if (previous < 0)
                {
                    if (code > clearCode)
                        break;

                    emit ((uint8_t) code);
                    ++written;
                    previous = code;
                    firstOfPrevious = (uint8_t) code;
                    continue;
                }

                // Only the entry about to be made may be used ahead of time; anything above it is
                // undefined.
                if (code > nextCode)
                    break;

                size_t depth = 0;
                int current = code;

                // The code names the entry this very step will add: the previous string followed
                // by its own first colour. With minCodeSize 2, codes 1 and 6 give 1, then 1 1. The
                // repeated colour goes on the stack first because it comes out last.
                if (code == nextCode)
                {
                    stack[depth++] = firstOfPrevious;
                    current = previous;
                }

                bool corrupt = false;

                while (current >= clearCode)
                {
                    // Guards the walk along the prefixes: clear and end are no strings, codes from
                    // nextCode up are not defined yet, and the depth must leave room on the stack.
                    if (current <= endCode || current >= nextCode || depth >= (size_t) maxCodes)
                    {
                        corrupt = true;
                        break;
                    }

                    stack[depth++] = suffix[(size_t) current];
                    current = prefix[(size_t) current];
                }

                if (corrupt)
                    break;

                // The walk ends on a plain colour, the first of the string, which the new table
                // entry and a following code may both need.
                stack[depth++] = (uint8_t) current;
                firstOfPrevious = (uint8_t) current;

                // The walk collected the string from its end, so popping gives it in order. A
                // string running past the last pixel is cut.
                for (; depth > 0 && written < total; ++written)
                    emit (stack[--depth]);

                if (nextCode < maxCodes)
                {
                    // The new entry is the previous string plus the first colour of this one. Once
                    // all 4096 codes are taken, the table stays as it is until a clear.
                    prefix[(size_t) nextCode] = (uint16_t) previous;
                    suffix[(size_t) nextCode] = firstOfPrevious;

                    // Codes widen as soon as the next one would not fit: when nextCode reaches 8,
                    // 3 bits become 4. At 12 bits the width stays.
                    if (++nextCode == (1 << codeSize) && codeSize < 12)
                        ++codeSize;
                }

                previous = code;
            }

            return written;
        }

        // Points into the caller's block, which must outlive the parser.
        const uint8_t* bytes;
        size_t size;
        juce::int64 pixelLimit;
        int sideLimit;
        WorkMeter* meter;
        size_t position = 0;
        // Default colours are transparent black, so an index no palette has set still reads a
        // defined value.
        juce::Colour palette[256];
    };

    enum class ImageFormat { unknown, png, jpeg, gif };

    // Recognised as loosely as JUCE recognises them, so nothing else reaches its readers.
    ImageFormat formatOf (const juce::MemoryBlock& bytes)
    {
        const auto* b = bytesOf (bytes);
        const auto size = bytes.getSize();

        // The size is tested first in each case, so short or empty data is not read past its end.
        if (size >= 4 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G')
            return ImageFormat::png;

        if (size >= 2 && b[0] == 0xFF && b[1] == 0xD8)
            return ImageFormat::jpeg;

        if (size >= 3 && b[0] == 'G' && b[1] == 'I' && b[2] == 'F')
            return ImageFormat::gif;

        return ImageFormat::unknown;
    }
}

//==============================================================================
ImageDecoder::Header ImageDecoder::readHeader (const juce::MemoryBlock& bytes)
{
    switch (formatOf (bytes))
    {
        case ImageFormat::png:  return readPngHeader (bytesOf (bytes), bytes.getSize());
        case ImageFormat::gif:
        {
            // The limits passed here play no part: frameSize() only reports the size, and the
            // caller judges it.
            const auto size = GifParser (bytes, maxPixels, maxSide).frameSize();
            return { size, size.isEmpty() ? 0 : gifUnits };
        }
        case ImageFormat::jpeg:
        {
            JDIMENSION width = 0, height = 0;
            JpegLayout layout;

            if (! runJpegDecoder (bytes, nullptr, 0, width, height, &layout))
                return {};

            // Refused: its size is said, with no units to decode it in.
            if (layout.arithmetic)
                return { claimedSize (width, height), 0 };

            // The cost per pixel is a base plus a share for each colour component, both from the
            // progressive set when the file is progressive.
            const int units = layout.progressive ? jpegProgressiveUnits + jpegProgressiveComponentUnits * layout.components
                                                 : jpegUnits + jpegComponentUnits * layout.components;
            return { claimedSize (width, height), units };
        }
        case ImageFormat::unknown: break;
    }

    return {};
}

juce::Rectangle<int> ImageDecoder::readSize (const juce::MemoryBlock& bytes)
{
    return readHeader (bytes).size;
}

juce::Image ImageDecoder::decode (const juce::MemoryBlock& bytes, juce::int64 pixelLimit, int sideLimit, WorkMeter* meter)
{
    switch (formatOf (bytes))
    {
        case ImageFormat::png:      return decodePng (bytes, pixelLimit, sideLimit, meter);
        case ImageFormat::jpeg:     return decodeJpeg (bytes, pixelLimit, sideLimit, meter);
        case ImageFormat::gif:      return decodeGif (bytes, pixelLimit, sideLimit, meter);
        case ImageFormat::unknown:  break;
    }

    return {};
}

juce::MemoryBlock ImageDecoder::pixelChunksOfPng (const juce::MemoryBlock& bytes)
{
    const auto* b = bytesOf (bytes);
    const auto size = bytes.getSize();
    juce::MemoryBlock kept;

    if (formatOf (bytes) != ImageFormat::png || size < 8)
        return kept;

    kept.append (b, 8);

    // A chunk cut off by the data's end is kept as far as it goes: libpng then refuses the file.
    for (size_t position = 8; position + 8 <= size;)
    {
        const auto* type = b + position + 4;
        // Worked out in 64 bits, so a length near 2^32 cannot wrap, and held at the end of the
        // data. A header chunk at 8 with 13 bytes of data ends at 33.
        const auto end = juce::jmin ((juce::uint64) size, (juce::uint64) position + 12 + readBigEndian32 (b + position));

        if (isPixelChunk (type))
            kept.append (b + position, (size_t) end - position);

        // Whatever follows the end chunk is dropped.
        if (std::memcmp (type, "IEND", 4) == 0)
            break;

        position = (size_t) end;
    }

    return kept;
}

namespace
{
    // What decoding costs, charged before it starts: the header fixes it once only the chunks
    // that draw pixels are read.
    bool chargeDecode (WorkMeter* meter, const ImageDecoder::Header& header)
    {
        if (meter == nullptr)
            return true;

        // Looked at before the units are charged, so an image that inflates to more than the
        // budget has left takes no decode units either.
        if (header.inflatedBytes > meter->getLeft (WorkMeter::Work::bytesInflated))
            return false;

        if (! meter->charge (WorkMeter::Work::decodeUnits, header.getDecodeUnits()))
            return false;

        return header.inflatedBytes == 0 || meter->charge (WorkMeter::Work::bytesInflated, header.inflatedBytes);
    }
}

juce::Image ImageDecoder::decodePng (const juce::MemoryBlock& bytes, juce::int64 pixelLimit, int sideLimit, WorkMeter* meter)
{
    // Both libpng and the cost estimate below work on this reduced copy, so what is charged
    // matches what is inflated.
    const auto pixelChunks = pixelChunksOfPng (bytes);

    // libpng's simplified API recovers from every error by itself.
    png_image png;
    // libpng's simplified API wants the struct zeroed and its version set before the first call.
    std::memset (&png, 0, sizeof (png));
    png.version = PNG_IMAGE_VERSION;

    if (! png_image_begin_read_from_memory (&png, pixelChunks.getData(), pixelChunks.getSize()))
        return {};

    // Up to here libpng has read only the header. The size and the budget must both pass before
    // the image is allocated.
    if (! isAcceptableSize (png.width, png.height, pixelLimit, sideLimit)
        || ! chargeDecode (meter, readPngHeader (bytesOf (pixelChunks), pixelChunks.getSize())))
    {
        png_image_free (&png);
        return {};
    }

    // Straight into the image's pixels (B, G, R, A in memory, as libpng's BGRA), premultiplied in place.
    png.format = juce::PixelARGB::indexB == 0 ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    const int width = (int) png.width, height = (int) png.height;
    juce::Image image (juce::Image::ARGB, width, height, false);
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readWrite);

    // The chosen format writes 4 bytes per pixel, so an image laid out otherwise is refused before
    // libpng writes to it.
    if (bitmap.pixelStride != 4 || ! png_image_finish_read (&png, nullptr, bitmap.data, (png_int_32) bitmap.lineStride, nullptr))
    {
        png_image_free (&png);
        return {};
    }

    // libpng delivers colours not multiplied by alpha, while JUCE's ARGB pixels expect them
    // multiplied.
    for (int y = 0; y < height; ++y)
    {
        auto* pixel = reinterpret_cast<juce::PixelARGB*> (bitmap.getLinePointer (y));

        for (int x = 0; x < width; ++x)
            pixel[x].premultiply();
    }

    return image;
}

juce::Image ImageDecoder::decodeJpeg (const juce::MemoryBlock& bytes, juce::int64 pixelLimit, int sideLimit, WorkMeter* meter)
{
    JDIMENSION width = 0, height = 0;

    // The order matters: the header pass fills in the size, the limits are tested on it, and only
    // then is the meter charged.
    if (! runJpegDecoder (bytes, nullptr, 0, width, height) || ! isAcceptableSize (width, height, pixelLimit, sideLimit)
        || ! chargeDecode (meter, readHeader (bytes)))
        return {};

    juce::Image image (juce::Image::RGB, (int) width, (int) height, false);
    bool decoded = false;

    {
        // The inner scope ends the bitmap access before the image is returned.
        const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
        decoded = bitmap.pixelStride == 3 && runJpegDecoder (bytes, bitmap.data, (size_t) bitmap.lineStride, width, height);
    }

    return decoded ? image : juce::Image();
}

juce::Image ImageDecoder::decodeGif (const juce::MemoryBlock& bytes, juce::int64 pixelLimit, int sideLimit, WorkMeter* meter)
{
    // The parser checks the limits and charges the meter itself, because the frame's size is known
    // only once it has stepped to the frame.
    return GifParser (bytes, pixelLimit, sideLimit, meter).parse();
}
