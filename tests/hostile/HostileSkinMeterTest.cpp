// One meter per skin load: entries compared per name looked up, bytes inflated per image (PNG text
// chunks are never inflated), and the skin list's packages each within a budget of their own.

#include "HostileSupport.h"

#include "common/HostileSkinListShapes.h"
#include "common/HostileSkinShapes.h"
#include "common/SkinPackageBuilder.h"
#include "editor/pages/SkinListCache.h"
#include "framework/resources/ImageDecoder.h"
#include "framework/resources/WorkMeter.h"
#include "gui/skin/GFXPanel.h"
#include "gui/skin/Skin.h"

using namespace hostile;
using Work = WorkMeter::Work;

TEST (HostileSkinMeter, ANameLookupComparesAboutOneEntryFoundOrNot)
{
    // Names sharing a folder of 100 letters, so each comparison of two names walks past it; then
    // an inner archive one entry past the ceiling, refused before its entries are made.
    plixtest::TestSkinHost host;
    const struct { int entries, names; } cases[] = { { 1000, 3000 }, { Skin::maxInnerEntries - 1, 3000 } };

    for (const auto& c : cases)
    {
        plixtest::manyNamesPackage (c.entries, c.names, 100).install (host, "Names");
        Skin skin (host, "Names");
        ASSERT_NE (skin.createMainPanel(), nullptr) << c.entries;

        // Both indexes (the package's two entries, the inner archive's entries and "skin.xml"),
        // then the two outer names, "skin.xml" and each image name, at about one comparison each
        // (the hash is seeded per index: 1.5 to 2.5 on average at the index's fullest).
        const auto indexed = 2 + c.entries + 1;
        const auto lookups = 2 + 1 + c.names;
        const auto compared = skin.getWorkMeter().getDone (Work::entriesCompared);
        EXPECT_GE (compared, indexed + lookups) << c.entries;
        EXPECT_LE (compared, indexed + 3 * lookups) << c.entries;
        EXPECT_EQ (skin.getNumImagesDecoded(), c.names) << c.entries;
    }

    plixtest::manyNamesPackage (Skin::maxInnerEntries, 1).install (host, "Names");
    Skin skin (host, "Names");
    EXPECT_EQ (skin.createMainPanel(), nullptr);
    EXPECT_EQ (skin.getProblem(), Skin::Problem::tooManyInnerEntries);
    EXPECT_EQ (skin.describeProblem(), "its 'Names.skin' entry holds more than 4096 entries");
    // The package's two entries indexed, then both looked up: at most both compared each.
    EXPECT_LE (skin.getWorkMeter().getDone (Work::entriesCompared), 2 + 2 * 2);
}

TEST (HostileSkinMeter, APngInflatesItsImageDataAndNothingElse)
{
    // What a PNG's image data really inflates to, found with zlib beside the decoder, is what the
    // meter is charged; text chunks of any size add nothing.
    const struct { plixtest::PngShape shape; int textChunks; } cases[] = {
        { { 1, 1, 8, 6, false, false }, 16 },
        { { 13, 7, 16, 6, true, true }, 4 },
        { { 33, 5, 8, 0, false, true }, 0 },
        { { 9, 17, 8, 2, true, false }, 2 },
    };

    for (const auto& c : cases)
    {
        const auto plain = plixtest::handWrittenPng (c.shape, 7404);
        const auto png = plixtest::withTextChunks (plain, c.textChunks, (size_t) 4 << 20);

        juce::MemoryOutputStream idat;
        for (size_t at = 8; at + 12 <= plain.getSize();)
        {
            const auto length = (size_t) juce::ByteOrder::bigEndianInt (plain.begin() + at);
            if (std::memcmp (plain.begin() + at + 4, "IDAT", 4) == 0)
                idat.write (plain.begin() + at + 8, length);
            at += length + 12;
        }

        juce::MemoryBlock inflated;
        juce::MemoryInputStream compressed (idat.getData(), idat.getDataSize(), false);
        juce::GZIPDecompressorInputStream (compressed).readIntoMemoryBlock (inflated);

        WorkMeter meter (Skin::loadBudget());
        const auto image = ImageDecoder::decode (png, ImageDecoder::maxPixels, ImageDecoder::maxSide, &meter);
        ASSERT_TRUE (image.isValid()) << c.shape.width;
        EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (c.shape.width, c.shape.height));
        EXPECT_EQ (meter.getDone (Work::bytesInflated), (juce::int64) inflated.getSize()) << c.shape.width;
        EXPECT_EQ (ImageDecoder::pixelChunksOfPng (png).getSize(), plain.getSize()) << c.shape.width;
    }
}

TEST (HostileSkinMeter, TheSkinListDrawsEachPackagesBudgetFromOneMeter)
{
    // Packages whose listed images carry 32 MB of compressed text each: each is listed within its
    // budget, and the list's meter is charged what they all did.
    plixtest::TestSkinHost host;
    const auto png = plixtest::pngWithTextChunks (8, (size_t) 4 << 20, 7406);
    const auto files = plixtest::HostileSkinListShapes::installInnerArchive (
        host.skinsFolder, 3, plixtest::HostileSkinListShapes::packageOfImages (png).innerArchive(), "Text ");
    ASSERT_EQ (files.size(), 3);

    SkinListCache cache;
    WorkMeter list (SkinListCache::listBudget);

    for (int i = 0; i < files.size(); ++i)
    {
        const auto listing = cache.get (host, "Text " + juce::String (i), &list);
        EXPECT_EQ (listing.thumbnail.getBounds(), juce::Rectangle<int> (1, 1)) << i;
        EXPECT_EQ (listing.backgroundBounds, juce::Rectangle<int> (1, 1)) << i;
    }

    const auto& work = cache.getWork();

    for (const auto kind : { Work::entriesCompared, Work::bytesInflated, Work::decodeUnits })
        EXPECT_EQ (list.getDone (kind), kind == Work::entriesCompared ? work.entriesCompared
                                        : kind == Work::bytesInflated ? work.bytesInflated : work.decodeUnits);

    EXPECT_LE (work.bytesInflated, 3 * SkinListCache::packageBudget.bytesInflated);
    EXPECT_EQ (work.decodeUnits, 3 * 2 * ImageDecoder::pngUnits);

    // A list meter with less left than a package's budget: the package is listed without a preview.
    WorkMeter nearlySpent ({ SkinListCache::packageBudget.entriesCompared, 4096, SkinListCache::packageBudget.decodeUnits });
    juce::File (files[0]).setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (5));
    const auto listing = cache.get (host, "Text 0", &nearlySpent);
    EXPECT_FALSE (listing.thumbnail.isValid());
    EXPECT_LE (nearlySpent.getDone (Work::bytesInflated), 4096);

    // Cut short by the other packages, not by its own: the next opening reads it again, whole.
    const auto packagesRead = cache.getWork().packagesRead;
    WorkMeter fresh (SkinListCache::listBudget);
    EXPECT_TRUE (cache.get (host, "Text 0", &fresh).thumbnail.isValid());
    EXPECT_EQ (cache.getWork().packagesRead, packagesRead + 1);
    EXPECT_TRUE (cache.get (host, "Text 0", &fresh).thumbnail.isValid());
    EXPECT_EQ (cache.getWork().packagesRead, packagesRead + 1);
}

TEST (HostileSkinMeter, AnArchiveWhoseEndRecordIsNotInItsLastBytesIsRefusedBeforeItIsSearched)
{
    // juce::ZipFile looks for an end record backwards over the last megabyte, refilling its buffer
    // at each step: a package cut short, or one with its record pushed back by trailing bytes, is
    // refused from its last 65,557 bytes instead, outside and inside.
    plixtest::TestSkinHost host;
    const auto package = plixtest::manyNamesPackage (16, 4);
    const juce::MemoryBlock trailing (70000, true);

    package.install (host, "Cut");
    Skin whole (host, "Cut");
    ASSERT_NE (whole.createMainPanel(), nullptr);

    auto pushedBack = package.build ("Cut");
    pushedBack.append (trailing.getData(), trailing.getSize());
    auto cutShort = package.build ("Cut");
    cutShort.setSize (cutShort.getSize() - 30);
    auto innerPushedBack = package;
    innerPushedBack.innerOverride = package.innerArchive();
    innerPushedBack.innerOverride.append (trailing.getData(), trailing.getSize());

    const struct { const char* what; juce::MemoryBlock bytes; Skin::Problem problem; } cases[] = {
        { "end record 70,000 bytes before the end", pushedBack, Skin::Problem::notAnArchive },
        { "cut short", cutShort, Skin::Problem::notAnArchive },
        { "inner end record 70,000 bytes before its end", innerPushedBack.build ("Cut"), Skin::Problem::innerNotAnArchive },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (host.getSkinPackageFile ("Cut").replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        Skin skin (host, "Cut");
        EXPECT_EQ (skin.createMainPanel(), nullptr) << c.what;
        EXPECT_EQ (skin.getProblem(), c.problem) << c.what;
    }

    Skin inner (host, "Cut");
    inner.createMainPanel();
    EXPECT_EQ (inner.describeProblem(), "its 'Cut.skin' entry is not a zip archive");
}
