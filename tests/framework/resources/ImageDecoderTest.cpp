/*
 * Checks that ImageDecoder decodes GIF, JPEG and PNG data, refuses pictures over a pixel, side or
 * scan limit, and reads size and cost from a header alone. The helpers build the input: an LZW
 * encoder feeds the GIF writer, libjpeg makes progressive files with repeated scans, and plixtest
 * functions rewrite the size a header claims. The limit tests pair a value that just fits with one
 * that just fails, which pins the exact boundary. The header tests use claims that the picture
 * data does not match, since the data must not be decoded there.
 */
#include "common/LyingImages.h"
#include "framework/resources/ImageDecoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

// libjpeg's header needs FILE and size_t declared first.
#include <jpeglib.h>

namespace
{
    // A plain GIF LZW encoder, so the decoder meets real dictionary codes.
    std::vector<uint8_t> lzwEncode (const std::vector<uint8_t>& indices, int minCodeSize)
    {
        // Expects at least one index, each below 1 << minCodeSize. Runs seen before are replaced
        // by codes: 1 1 1 1 with a size of 2 gives clear (4), 1, 6, 1, end (5), where 6 is the run
        // 1 1.
        std::vector<uint8_t> out;
        uint32_t bitBuffer = 0;
        int bitCount = 0;

        const auto write = [&] (int code, int size)
        {
            // Codes are packed from the lowest bit up, as GIF asks. At most 7 bits are left over
            // from the call before and a code has at most 12, so 32 bits are enough.
            bitBuffer |= (uint32_t) code << bitCount;
            bitCount += size;

            for (; bitCount >= 8; bitCount -= 8, bitBuffer >>= 8)
                out.push_back ((uint8_t) (bitBuffer & 0xff));
        };

        // For a code size of 2, indices 0 to 3 stand for themselves, 4 clears, 5 ends, and 6 is
        // the first free code; codes start out 3 bits wide.
        const int clearCode = 1 << minCodeSize, endCode = clearCode + 1;
        int size = minCodeSize + 1, next = endCode + 1;
        std::map<std::pair<int, int>, int> dictionary;

        write (clearCode, size);
        int prefix = indices[0];

        for (size_t i = 1; i < indices.size(); ++i)
        {
            const auto key = std::make_pair (prefix, (int) indices[i]);

            if (auto found = dictionary.find (key); found != dictionary.end())
            {
                prefix = found->second;
                continue;
            }

            write (prefix, size);
            dictionary[key] = next++;

            // The decoder adds each entry one code later than this encoder, so the width grows
            // only once next has passed the power of two: from 3 bits at next == 9, not 8. Growing
            // earlier would put the two out of step. Twelve bits is GIF's maximum.
            if (next > (1 << size) && size < 12)
                ++size;

            prefix = indices[i];
        }

        // The last run is still pending when the loop ends; without this write the picture would
        // lack its final pixels.
        write (prefix, size);
        write (endCode, size);

        if (bitCount > 0)
            out.push_back ((uint8_t) (bitBuffer & 0xff));

        return out;
    }

    // A progressive JPEG (grey, or colour with the chroma halved) of the library's own scan
    // script, then its last scan repeated extraScans times: each repeat makes the decoder walk
    // the blocks of that scan again.
    juce::MemoryBlock progressiveJpeg (int width, int height, int extraScans, bool colour = false)
    {
        jpeg_compress_struct info;
        jpeg_error_mgr errors;
        info.err = jpeg_std_error (&errors);
        jpeg_create_compress (&info);

        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        // The library allocates this buffer itself, and the pointer and size are final only after
        // jpeg_finish_compress; the bytes are then copied and the buffer released with free.
        jpeg_mem_dest (&info, &buffer, &size);
        info.image_width = (JDIMENSION) width;
        info.image_height = (JDIMENSION) height;
        info.input_components = colour ? 3 : 1;
        info.in_color_space = colour ? JCS_RGB : JCS_GRAYSCALE;
        // The defaults depend on the colour space and component count set above, and the
        // progressive script on the components the defaults choose, so these calls keep this
        // order.
        jpeg_set_defaults (&info);
        jpeg_simple_progression (&info);
        jpeg_start_compress (&info, TRUE);

        std::vector<JSAMPLE> row ((size_t) (width * info.input_components));
        for (int y = 0; y < height; ++y)
        {
            // x counts samples, not pixels: in colour a pixel takes three. The slanted pattern,
            // such as 10 * 7 + 2 * 13 = 96 at x 10, y 2, gives the scans varying detail to hold.
            for (size_t x = 0; x < row.size(); ++x)
                row[x] = (JSAMPLE) (((int) x * 7 + y * 13) & 0xff);

            JSAMPROW rows[] = { row.data() };
            jpeg_write_scanlines (&info, rows, 1);
        }

        jpeg_finish_compress (&info);
        juce::MemoryBlock file (buffer, size);
        std::free (buffer);
        jpeg_destroy_compress (&info);

        // The last scan runs from its SOS marker to the EOI at the end.
        const auto* b = static_cast<const uint8_t*> (file.getData());
        // In coded data an FF byte is followed by 00 or a restart marker, so FF DA does not turn
        // up inside a scan and the last match is where the final one starts.
        size_t lastScan = 0;
        for (size_t i = 0; i + 1 < file.getSize() - 2; ++i)
            if (b[i] == 0xFF && b[i + 1] == 0xDA)
                lastScan = i;

        juce::MemoryOutputStream out;
        // The two-byte end marker is held back until the copies are in. A copy needs no tables of
        // its own, because those sent before the last scan stay in force.
        out.write (b, file.getSize() - 2);
        for (int i = 0; i < extraScans; ++i)
            out.write (b + lastScan, file.getSize() - 2 - lastScan);
        out.write (b + file.getSize() - 2, 2);
        return out.getMemoryBlock();
    }

    // The same 16 x 8 picture in each format.
    std::vector<std::pair<const char*, juce::MemoryBlock>> smallImageInEveryFormat()
    {
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream (juce::Image (juce::Image::RGB, 16, 8, true), png);
        // PNG stays first: ReadsTheSizeEveryHeaderClaimsWithoutDecoding takes formats[0] for its
        // 31-bit case.
        return { { "PNG", png.getMemoryBlock() },
                 { "JPEG", plixtest::smallJpeg (16, 8, 3) },
                 { "GIF", plixtest::smallGif (16, 8, 20) } };
    }

    // GIF stores interlaced rows in four passes: every 8th from 0, every 8th from 4, every 4th
    // from 2, then the odd ones. For a height of 11 that is 0 8 4 2 6 10 1 3 5 7 9, so sequence 3
    // is row 2.
    int interlacedSourceRow (int sequence, int height)
    {
        std::vector<int> order;

        for (auto [start, step] : { std::pair { 0, 8 }, { 4, 8 }, { 2, 4 }, { 1, 2 } })
            for (int y = start; y < height; y += step)
                order.push_back (y);

        return order[(size_t) sequence];
    }

    juce::MemoryBlock makeGif (int width, int height, const std::vector<uint8_t>& indices, bool interlaced,
                               const juce::Colour (&palette)[4])
    {
        std::vector<uint8_t> streamOrder;

        for (int row = 0; row < height; ++row)
        {
            const int y = interlaced ? interlacedSourceRow (row, height) : row;
            streamOrder.insert (streamOrder.end(), indices.begin() + y * width, indices.begin() + (y + 1) * width);
        }

        juce::MemoryOutputStream gif;
        gif.write ("GIF89a", 6);
        gif.writeShort ((short) width);
        gif.writeShort ((short) height);
        // The high bit announces a global colour table and the low bits give its size, 2 << 1 = 4
        // entries, which must match the palette written below.
        gif.writeByte ((char) 0x81);
        gif.writeByte (0);
        gif.writeByte (0);

        for (const auto& colour : palette)
        {
            gif.writeByte ((char) colour.getRed());
            gif.writeByte ((char) colour.getGreen());
            gif.writeByte ((char) colour.getBlue());
        }

        gif.writeByte (0x2C);
        gif.writeShort (0);
        gif.writeShort (0);
        gif.writeShort ((short) width);
        gif.writeShort ((short) height);
        // 0x40 marks interlaced rows and must agree with the row order built above; no local
        // colour table follows.
        gif.writeByte (interlaced ? 0x40 : 0);
        // The LZW code size, which has to equal the one given to lzwEncode: 2 bits for four
        // colours.
        gif.writeByte (2);

        const auto data = lzwEncode (streamOrder, 2);
        plixtest::writeGifSubBlocks (gif, data.data(), data.size());
        gif.writeByte (0x3B);
        return gif.getMemoryBlock();
    }
}

TEST (ImageDecoder, DecodesGifPixelsWithAndWithoutInterlacing)
{
    const juce::Colour palette[4] = { juce::Colours::black, juce::Colours::red, juce::Colours::lime, juce::Colours::blue };
    // Eleven rows are no multiple of 8, so the four passes have 2, 1, 3 and 5 rows. At 23 * 11 =
    // 253 pixels the encoder stays well below 4096 codes.
    const int width = 23, height = 11;
    std::vector<uint8_t> indices ((size_t) (width * height));

    // Long runs and repeats exercise the code-equals-next case and growing code sizes.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            indices[(size_t) (y * width + x)] = (uint8_t) (y < 3 ? 1 : ((x / 3 + y) % 4));

    for (bool interlaced : { false, true })
    {
        const auto image = ImageDecoder::decode (makeGif (width, height, indices, interlaced, palette));
        ASSERT_TRUE (image.isValid());
        ASSERT_EQ (image.getWidth(), width);
        ASSERT_EQ (image.getHeight(), height);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ (image.getPixelAt (x, y).getARGB(), palette[indices[(size_t) (y * width + x)]].getARGB())
                    << "interlaced " << interlaced << " at " << x << "," << y;
    }
}

TEST (ImageDecoder, DecodesJpegAndRefusesUnknownData)
{
    juce::Image image (juce::Image::RGB, 16, 8, true);
    image.clear (image.getBounds(), juce::Colour (200, 40, 40));

    juce::MemoryOutputStream jpeg;
    ASSERT_TRUE (juce::JPEGImageFormat().writeImageToStream (image, jpeg));

    const auto decoded = ImageDecoder::decode (jpeg.getMemoryBlock());
    ASSERT_TRUE (decoded.isValid());
    EXPECT_EQ (decoded.getWidth(), 16);
    // JPEG does not keep colours exactly, hence the margin of 8 per channel.
    EXPECT_NEAR (decoded.getPixelAt (5, 5).getRed(), 200, 8);
    EXPECT_NEAR (decoded.getPixelAt (5, 5).getGreen(), 40, 8);

    EXPECT_FALSE (ImageDecoder::decode (juce::MemoryBlock ("BM not supported", 16)).isValid());
    EXPECT_FALSE (ImageDecoder::decode (juce::MemoryBlock()).isValid());
}

TEST (ImageDecoder, APixelLimitRefusesLargerImagesOfEveryFormat)
{
    // 16 x 8 = 128 pixels in each format: decoded up to a limit of 128, refused below it.
    juce::Image image (juce::Image::RGB, 16, 8, true);
    juce::MemoryOutputStream png, jpeg;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, png));
    ASSERT_TRUE (juce::JPEGImageFormat().writeImageToStream (image, jpeg));
    const juce::Colour palette[4] = { juce::Colours::black, juce::Colours::red, juce::Colours::lime, juce::Colours::blue };
    const auto gif = makeGif (16, 8, std::vector<uint8_t> (128, 1), false, palette);

    const std::pair<const char*, juce::MemoryBlock> formats[] = {
        { "PNG", png.getMemoryBlock() }, { "JPEG", jpeg.getMemoryBlock() }, { "GIF", gif }
    };

    for (const auto& [format, bytes] : formats)
    {
        EXPECT_TRUE (ImageDecoder::decode (bytes).isValid()) << format;
        EXPECT_TRUE (ImageDecoder::decode (bytes, 128).isValid()) << format;
        EXPECT_FALSE (ImageDecoder::decode (bytes, 127).isValid()) << format;
        // A limit of 0 refuses everything; it does not mean unlimited.
        EXPECT_FALSE (ImageDecoder::decode (bytes, 0).isValid()) << format;
    }
}

TEST (ImageDecoder, ReadsTheSizeEveryHeaderClaimsWithoutDecoding)
{
    const auto formats = smallImageInEveryFormat();

    for (const auto& [format, bytes] : formats)
    {
        EXPECT_EQ (ImageDecoder::readSize (bytes), juce::Rectangle<int> (16, 8)) << format;

        // Within the format's field, whatever the data holds: the decoder would refuse or fill in.
        for (const auto& [width, height] : { std::pair<juce::uint32, juce::uint32> { 16384, 1024 }, { 65000, 1 }, { 1, 65000 } })
            EXPECT_EQ (ImageDecoder::readSize (plixtest::withClaimedSize (bytes, width, height)), juce::Rectangle<int> ((int) width, (int) height)) << format;

        // A header cut short, and anything that is no image, claim nothing.
        juce::MemoryBlock cut (bytes.getData(), juce::String (format) == "JPEG" ? 4 : 12);
        // JPEG's four bytes end before the frame header that holds the size, and PNG's 12 before
        // the width at byte 16. The GIF is one byte short of its 13-byte opening, so its size is
        // not taken although those bytes are present.
        EXPECT_TRUE (ImageDecoder::readSize (cut).isEmpty()) << format;
    }

    // PNG sides are 31 bits: the largest is kept, not wrapped to a negative int.
    EXPECT_EQ (ImageDecoder::readSize (plixtest::withClaimedSize (formats[0].second, 0x7fffffff, 3)), juce::Rectangle<int> (0x7fffffff, 3));
    EXPECT_TRUE (ImageDecoder::readSize (juce::MemoryBlock ("BM not supported", 16)).isEmpty());
    EXPECT_TRUE (ImageDecoder::readSize (juce::MemoryBlock()).isEmpty());
}

TEST (ImageDecoder, HeadersChargeWhatDecodingCostsByDepthInterlacingAndFormat)
{
    // The same PNG header claiming each depth and interlacing (the header is all that is read),
    // JPEGs baseline and progressive of one and three components, GIFs plain and interlaced.
    juce::MemoryOutputStream pngStream;
    juce::PNGImageFormat().writeImageToStream (juce::Image (juce::Image::ARGB, 16, 8, true), pngStream);
    const auto png = pngStream.getMemoryBlock();
    const auto withHeader = [&png] (int bitDepth, bool interlaced)
    {
        auto bytes = png;
        // In a PNG the depth is byte 24 and the interlace flag byte 28. The checksum at 29 covers
        // the 17 bytes from the chunk type at 12 to byte 28, so it is renewed after both changes.
        bytes[24] = (char) bitDepth;
        bytes[28] = (char) (interlaced ? 1 : 0);
        plixtest::lying::putBigEndian (bytes, 29, plixtest::lying::crc32 (bytes.begin() + 12, 17), 4);
        return bytes;
    };

    const juce::Colour palette[4] = { juce::Colours::black, juce::Colours::white, juce::Colours::red, juce::Colours::blue };
    struct Case { const char* name; juce::MemoryBlock bytes; int units; };
    // The JPEG figures differ by coding and components, whereas a 2-bit PNG is charged like an
    // 8-bit one and an interlaced GIF like a plain one.
    const Case cases[] = {
        { "PNG 8-bit",                withHeader (8, false),                          ImageDecoder::pngUnits },
        { "PNG 8-bit Adam7",          withHeader (8, true),                           ImageDecoder::pngInterlacedUnits },
        { "PNG 16-bit",               withHeader (16, false),                         ImageDecoder::png16BitUnits },
        { "PNG 16-bit Adam7",         withHeader (16, true),                          ImageDecoder::png16BitInterlacedUnits },
        { "PNG 2-bit",                withHeader (2, false),                          ImageDecoder::pngUnits },
        { "JPEG baseline colour",     plixtest::smallJpeg (16, 8, 3),                 4 },
        { "JPEG progressive grey",    progressiveJpeg (16, 8, 0),                     5 },
        { "JPEG progressive colour",  progressiveJpeg (16, 8, 0, true),               9 },
        { "GIF",                      makeGif (16, 8, std::vector<uint8_t> (128, 1), false, palette), ImageDecoder::gifUnits },
        { "GIF interlaced",           makeGif (16, 8, std::vector<uint8_t> (128, 1), true, palette),  ImageDecoder::gifUnits },
        { "unknown",                  juce::MemoryBlock ("BM not supported", 16),     0 },
    };

    for (const auto& c : cases)
    {
        const auto header = ImageDecoder::readHeader (c.bytes);
        EXPECT_EQ (header.unitsPerPixel, c.units) << c.name;
        EXPECT_EQ (header.size, ImageDecoder::readSize (c.bytes)) << c.name;
        // For example, 128 pixels at 9 units come to 1152; unknown data has no units and costs 0.
        EXPECT_EQ (header.getDecodeUnits(), c.units == 0 ? 0 : 16 * 8 * c.units) << c.name;
    }

    // A header cut before its depth is charged as the costliest PNG.
    auto cut = withHeader (8, false);
    cut.setSize (26);
    // The 26 bytes kept still hold the depth of 8 but not the interlace flag at byte 28, and the
    // charge is the 16-bit interlaced one all the same.
    EXPECT_EQ (ImageDecoder::readHeader (cut).unitsPerPixel, ImageDecoder::png16BitInterlacedUnits);
}

TEST (ImageDecoder, ASideLimitRefusesWiderOrTallerImagesOfEveryFormat)
{
    for (const auto& [format, bytes] : smallImageInEveryFormat())
    {
        EXPECT_TRUE (ImageDecoder::decode (bytes, ImageDecoder::maxPixels, 16).isValid()) << format;
        // 15 is below the width alone, 7 below both sides.
        EXPECT_FALSE (ImageDecoder::decode (bytes, ImageDecoder::maxPixels, 15).isValid()) << format;
        EXPECT_FALSE (ImageDecoder::decode (bytes, ImageDecoder::maxPixels, 7).isValid()) << format;
    }
}

TEST (ImageDecoder, JpegsWhoseScansWalkTheImageMoreOftenThanEncodersDoAreRefused)
{
    // The library's script has six scans for grey, each over the whole image; repeats of the
    // last one up to the limit decode.
    const auto plain = progressiveJpeg (64, 48, 0);
    const auto atLimit = progressiveJpeg (64, 48, ImageDecoder::maxJpegPasses - 6);
    // Six scans plus maxJpegPasses - 5 repeats make one more than the limit; the line above lands
    // on it exactly.
    const auto pastLimit = progressiveJpeg (64, 48, ImageDecoder::maxJpegPasses - 5);
    const auto far = progressiveJpeg (64, 48, 5000);

    ASSERT_TRUE (ImageDecoder::decode (plain).isValid());
    EXPECT_TRUE (ImageDecoder::decode (atLimit).isValid());
    EXPECT_TRUE (ImageDecoder::decode (progressiveJpeg (333, 217, 0, true)).isValid()) << "ten scans, chroma in scans of its own";
    EXPECT_FALSE (ImageDecoder::decode (pastLimit).isValid());
    EXPECT_FALSE (ImageDecoder::decode (far).isValid());

    // Their headers are still read: the size is claimed whatever the scans hold.
    EXPECT_EQ (ImageDecoder::readSize (far), juce::Rectangle<int> (64, 48));
}
