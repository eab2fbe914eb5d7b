// What a skin load does for images that cost more than they show: a coding no skin needs, an
// image refused from its header among images that fit, and packages in the skin list past what
// listing one may cost. Work is counted (units, images, bytes), never timed.

#include "HostileSupport.h"

#include "common/HostileSkinListShapes.h"
#include "common/HostileSkinShapes.h"
#include "common/LyingImages.h"
#include "common/SkinPackageBuilder.h"
#include "editor/pages/SkinListCache.h"
#include "framework/resources/ImageDecoder.h"
#include "gui/skin/GFXPanel.h"
#include "gui/skin/Skin.h"

using namespace hostile;

TEST (HostileSkinWork, EachJpegCodingIsChargedItsUnitsOrRefused)
{
    // Per pixel: Huffman baseline 1 + 1 per component, progressive 3 + 2 per component; arithmetic
    // coding decodes 7-10 times slower than baseline per pixel and is refused from its header.
    const struct { plixtest::JpegCoding coding; int units; } cases[] = {
        { plixtest::JpegCoding::baseline,    ImageDecoder::jpegUnits + 3 * ImageDecoder::jpegComponentUnits },
        { plixtest::JpegCoding::progressive, ImageDecoder::jpegProgressiveUnits + 3 * ImageDecoder::jpegProgressiveComponentUnits },
        { plixtest::JpegCoding::arithmetic,  0 },
    };

    plixtest::TestSkinHost host;

    for (const auto& c : cases)
    {
        const auto jpeg = plixtest::noiseJpeg (40, 24, c.coding, 7401, 90);
        const auto header = ImageDecoder::readHeader (jpeg);
        EXPECT_EQ (header.size, juce::Rectangle<int> (40, 24)) << (int) c.coding;
        EXPECT_EQ (header.unitsPerPixel, c.units) << (int) c.coding;

        const auto decoded = ImageDecoder::decode (jpeg);
        EXPECT_EQ (decoded.isValid(), c.units > 0) << (int) c.coding;

        plixtest::oneImagePackage (jpeg, "jpg").install (host, "Coded");
        Skin skin (host, "Coded");
        ASSERT_NE (skin.createMainPanel(), nullptr);
        EXPECT_EQ (skin.getNumDecodeUnitsCharged(), (juce::int64) 40 * 24 * c.units) << (int) c.coding;
        EXPECT_EQ (skin.getNumPixelsDecoded(), c.units > 0 ? 40 * 24 : 0) << (int) c.coding;
        EXPECT_EQ (skin.getNumImagesRefused (Skin::ImageCeiling::decoding), c.units > 0 ? 0 : 1) << (int) c.coding;
    }
}

TEST (HostileSkinWork, AnImageRefusedFromItsHeaderLeavesTheOthersTheirUnits)
{
    // A background named first whose header claims more than the whole load may decode, or more
    // than a skin may draw; then small images that together need a fraction of the budget.
    const struct { const char* name; juce::uint32 side; Skin::ImageCeiling ceiling; const char* said; } cases[] = {
        { "past the decoding ceiling", 4096, Skin::ImageCeiling::decoding, "1 image was not loaded: past the skin's decoding ceiling" },
        { "past one image's size",     9000, Skin::ImageCeiling::imageSize, "1 image was not loaded: past the ceiling on one image's size" },
    };

    constexpr int numSmall = 40, smallSide = 12;
    plixtest::TestSkinHost host;

    for (const auto& c : cases)
    {
        const auto small = plixtest::toPng (plixtest::makeStrip (smallSide, smallSide, 1));
        plixtest::SkinPackage package;
        std::vector<juce::String> names { "Background.png" };
        package.add (names.front(), plixtest::withClaimedSize (small, c.side, c.side));

        for (int i = 0; i < numSmall; ++i)
        {
            names.push_back ("s" + juce::String (i) + ".png");
            package.add (names.back(), small);
        }

        package.addText ("skin.xml", plixtest::documentNamingImages (names)).install (host, "Background");
        Skin skin (host, "Background");
        const auto panel = skin.createMainPanel();
        ASSERT_NE (panel, nullptr) << c.name;

        EXPECT_EQ (skin.getNumImagesRefused(), 1) << c.name;
        EXPECT_EQ (skin.getNumImagesRefused (c.ceiling), 1) << c.name;
        EXPECT_EQ (skin.getNumPixelsDecoded(), numSmall * smallSide * smallSide) << c.name;
        EXPECT_EQ (skin.getNumDecodeUnitsCharged(), (juce::int64) numSmall * smallSide * smallSide * ImageDecoder::pngUnits) << c.name;
        EXPECT_EQ (skin.describeRefusedImages(), c.said) << c.name;
    }
}

TEST (HostileSkinWork, APackagePastItsListingBudgetIsListedWithoutAPreview)
{
    // Beside a small package, one whose inner archive holds 6 MB of noise besides its thumbnails:
    // listing it would inflate and digest all of it.
    plixtest::TestSkinHost host;
    const auto thumbnail = plixtest::HostileSkinListShapes::flatPng (32, 18, 7402);
    plixtest::HostileSkinListShapes::packageOfImages (thumbnail).install (host, "Light");

    auto heavy = plixtest::HostileSkinListShapes::packageOfImages (thumbnail);
    juce::MemoryBlock noise (6 << 20);
    juce::Random random (7403);
    random.fillBitsRandomly (noise.getData(), noise.getSize());
    heavy.compressionLevel = 0;
    heavy.add ("pad.bin", noise).install (host, "Heavy");

    SkinListCache cache;
    const auto light = cache.get (host, "Light");
    EXPECT_EQ (light.thumbnail.getBounds(), juce::Rectangle<int> (32, 18));
    const auto lightWork = cache.getWork().bytesInflated;

    const auto listed = cache.get (host, "Heavy");
    EXPECT_FALSE (listed.thumbnail.isValid());
    EXPECT_FALSE (listed.noKeyboardThumbnail.isValid());
    EXPECT_LT (cache.getWork().bytesInflated - lightWork, 1 << 20);
    EXPECT_EQ (cache.getWork().packagesRead, 2);
}
