// What the GUI page's skin list reads from the packages in the skins folder at each editor
// opening: each package once, only the headers of images it does not show, and nothing at all
// from packages unchanged since the last opening. The work is counted, not timed.

#include "EditorTestSupport.h"
#include "gui/GuiTestSupport.h"

#include "common/HostileSkinListShapes.h"
#include "editor/pages/MorvantaGUISettingsComponent.h"
#include "editor/pages/SkinListCache.h"
#include "gui/skin/Skin.h"

using namespace editortest;
using Shapes = plixtest::HostileSkinListShapes;

namespace
{
    SkinListCache::Work operator- (const SkinListCache::Work& a, const SkinListCache::Work& b)
    {
        return { a.packagesRead - b.packagesRead, a.entriesRead - b.entriesRead, a.imagesDecoded - b.imagesDecoded,
                 a.bytesInflated - b.bytesInflated };
    }

    /** An image whose header claims the shape's big side and whose entry inflates to over 1 MiB:
        listing it must read neither its pixels nor the rest of its bytes. */
    juce::MemoryBlock bigImage()
    {
        return Shapes::withPaddingChunk (plixtest::withClaimedSize (Shapes::flatPng (64, 64, 7), Shapes::bigSide, Shapes::bigSide), 1 << 20);
    }

    class SkinListCacheTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            plugin = std::make_unique<EditorPlugin> (true);
            plugin->startUp();
            ASSERT_TRUE (plugin->createPersistentEditor());
            folder = skinsFolderOf (*plugin);
            folder.createDirectory();
        }

        /** A valid package of a background of width x height and thumbnails of a tenth of it, in colour. */
        juce::File installSmall (const juce::String& name, int width, int height, juce::Colour colour)
        {
            juce::Image thumbnail (juce::Image::RGB, width / 10, height / 10, false);
            thumbnail.clear (thumbnail.getBounds(), colour);
            auto package = Shapes::packageOfImages (plixtest::toPng (thumbnail), plugin->getPluginName());
            package.files[1].second = plixtest::toPng (juce::Image (juce::Image::RGB, width, height, true));
            const auto bytes = package.build (name);
            const auto file = SkinHost::packageFileIn (folder, name);
            file.replaceWithData (bytes.getData(), bytes.getSize());
            return file;
        }

        /** Opens the product's page as the editor does, and what reading the packages cost. */
        SkinListCache::Work openPage (std::unique_ptr<MORVANTA::MorvantaGUISettingsComponent>& page)
        {
            const auto before = SkinListCache::getInstance()->getWork();
            page = std::make_unique<MORVANTA::MorvantaGUISettingsComponent> (&plugin->editor(), true, true, fullHd);
            return SkinListCache::getInstance()->getWork() - before;
        }

        static juce::StringArray menuTexts (const PopupMenuEx& menu)
        {
            juce::StringArray texts;

            for (int i = 0; i < menu.getNumItems(); ++i)
                texts.add (menu.findItem (i)->text);

            return texts;
        }

        std::unique_ptr<EditorPlugin> plugin;
        juce::File folder;
        const juce::Rectangle<int> fullHd { 0, 0, 1920, 1080 };
    };
}

TEST_F (SkinListCacheTest, APackageOfBigImagesCostsItsDigestAndTheirHeadersOnly)
{
    const auto big = Shapes::installPackages (folder, 1, bigImage(), "Big ", plugin->getPluginName())[0];
    installSmall ("Small", 1280, 800, juce::Colours::red);

    std::unique_ptr<MORVANTA::MorvantaGUISettingsComponent> page;
    const auto work = openPage (page);

    // Each package opened once for both pages; the big one gives three headers, the small one
    // three entries whole within their headers' bytes and two thumbnails decoded.
    EXPECT_EQ (work.packagesRead, 2);
    EXPECT_EQ (work.entriesRead, 6);
    EXPECT_EQ (work.imagesDecoded, 2);

    // Beyond both packages' digests, each of the six images costs its first 64 KiB at most: the
    // big ones inflate to over 1 MiB each and decode to 64 MB.
    const auto innerOf = [] (const juce::File& file)
    {
        juce::ZipFile outer (file);
        juce::int64 total = 0;

        for (int i = 0; i < outer.getNumEntries(); ++i)
            total += outer.getEntry (i)->uncompressedSize;

        return total;
    };
    EXPECT_LE (work.bytesInflated, innerOf (big) + innerOf (SkinHost::packageFileIn (folder, "Small")) + 6 * Skin::imageHeaderBytes);

    // What is shown stays: sizes from the headers, the big thumbnails left out.
    EXPECT_EQ (menuTexts (page->getSkinsMenu()), juce::StringArray ({ "Small - 1280 x 800", "Big 0 - 4096 x 4096" }));
    EXPECT_EQ (menuTexts (page->getNoKeyboardMenu()), juce::StringArray ({ "Small - 1280 x 541", "Big 0 - 4096 x 2772" }));
    page->selectCurrentSkin ("Big 0");
    EXPECT_FALSE (page->getCurrentPreview().getImage().isValid());
    page->selectCurrentSkin ("Small");
    EXPECT_EQ (page->getCurrentPreview().getImage().getPixelAt (3, 3), juce::Colours::red);
}

TEST_F (SkinListCacheTest, ReopeningReadsOnlyPackagesThatChangedOrCame)
{
    Shapes::installPackages (folder, 3, bigImage(), "Big ", plugin->getPluginName());
    installSmall ("Small", 1280, 800, juce::Colours::red);

    std::unique_ptr<MORVANTA::MorvantaGUISettingsComponent> page;
    EXPECT_EQ (openPage (page).packagesRead, 4);
    const auto firstTexts = menuTexts (page->getSkinsMenu());

    // Unchanged: nothing read, the same list.
    page.reset();
    const auto again = openPage (page);
    EXPECT_EQ (again.packagesRead, 0);
    EXPECT_EQ (again.entriesRead, 0);
    EXPECT_EQ (again.bytesInflated, 0);
    EXPECT_EQ (menuTexts (page->getSkinsMenu()), firstTexts);
    page->selectCurrentSkin ("Small");
    EXPECT_EQ (page->getCurrentPreview().getImage().getPixelAt (3, 3), juce::Colours::red);

    // Rewritten in place at once (same second, often the same size), and one new package: those two only.
    installSmall ("Small", 1280, 800, juce::Colours::blue);
    installSmall ("New", 1024, 700, juce::Colours::green);
    page.reset();
    const auto changed = openPage (page);
    EXPECT_EQ (changed.packagesRead, 2);
    page->selectCurrentSkin ("Small");
    EXPECT_EQ (page->getCurrentPreview().getImage().getPixelAt (3, 3), juce::Colours::blue);
    EXPECT_EQ (menuTexts (page->getSkinsMenu())[0], "New - 1024 x 700");

    // A package gone is listed no more, nor kept.
    ASSERT_TRUE (SkinHost::packageFileIn (folder, "Big 1").deleteFile());
    page.reset();
    EXPECT_EQ (openPage (page).packagesRead, 0);
    EXPECT_FALSE (page->getSkinNames().contains ("Big 1"));
    EXPECT_EQ (SkinListCache::getInstance()->getNumKept(), 4);
}

TEST_F (SkinListCacheTest, OnlyThumbnailSizedThumbnailsAreDecoded)
{
    const auto png = [] (int width, int height, size_t padding)
    {
        juce::Image image (juce::Image::RGB, width, height, false);
        image.clear (image.getBounds(), juce::Colours::orange);
        const auto bytes = plixtest::toPng (image);
        return padding == 0 ? bytes : Shapes::withPaddingChunk (bytes, padding);
    };

    constexpr int side = SkinListCache::maxThumbnailSide;
    constexpr auto pixels = SkinListCache::maxThumbnailPixels;
    struct Case { const char* name; int width, height; size_t padding; bool shown; };
    const Case cases[] = {
        { "At the ceilings ", side, (int) (pixels / side), 0, true },
        { "Too wide ", side + 1, 10, 0, false },
        { "Too many pixels ", side - 84, (int) (pixels / (side - 84)) + 1, 0, false },
        { "Too many bytes ", 100, 50, (size_t) SkinListCache::maxThumbnailBytes, false },
    };

    for (const auto& c : cases)
        Shapes::installPackages (folder, 1, png (c.width, c.height, c.padding), c.name, plugin->getPluginName());

    std::unique_ptr<MORVANTA::MorvantaGUISettingsComponent> page;
    const auto work = openPage (page);
    EXPECT_EQ (work.imagesDecoded, 2);   // the two thumbnails at the ceilings

    for (const auto& c : cases)
    {
        page->selectCurrentSkin (juce::String (c.name) + "0");
        const auto& shown = page->getCurrentPreview().getImage();
        EXPECT_EQ (shown.isValid(), c.shown) << c.name;
        EXPECT_EQ (page->getCurrentBox().getText(), juce::String (c.name) + "0 - " + juce::String (c.width) + " x "
                                                        + juce::String (c.height)) << c.name;
    }
}

TEST_F (SkinListCacheTest, TheShippedSkinsShowTheirThumbnailsAndSizes)
{
    PLIX_REQUIRE_DISPLAY();
    const juce::StringArray shipped { "Plix-562 Compact", "Plix-562 Large" };
    plixtest::TestSkinHost reference;

    for (const auto& name : shipped)
    {
        const auto package = SkinHost::packageFileIn (juce::File (PLIX_SKINS_DIR).getChildFile ("Skins"), name);
        ASSERT_TRUE (package.copyFileTo (SkinHost::packageFileIn (folder, name))) << package.getFullPathName();
        ASSERT_TRUE (package.copyFileTo (reference.getSkinPackageFile (name)));
    }

    std::unique_ptr<MORVANTA::MorvantaGUISettingsComponent> page;
    const auto work = openPage (page);
    EXPECT_EQ (work.packagesRead, 2);
    EXPECT_EQ (work.imagesDecoded, 4);

    GuiTest::TestDesktop desktop (700, 300);
    desktop.addAndMakeVisible (*page);
    page->setBounds (desktop.getLocalBounds());
    desktop.putOnScreen();

    EXPECT_EQ (menuTexts (page->getSkinsMenu()), juce::StringArray ({ "Plix-562 Compact - 1280 x 690", "Plix-562 Large - 1792 x 966" }));
    EXPECT_EQ (menuTexts (page->getNoKeyboardMenu()), juce::StringArray ({ "Plix-562 Compact - 1280 x 467", "Plix-562 Large - 1792 x 653" }));

    // What the preview shows, pixel for pixel, is each package's own thumbnail, decoded in full.
    const auto expectShows = [&] (const juce::String& name, const juce::String& imageName)
    {
        Skin skin (reference, name);
        const auto thumbnail = skin.loadImageFromPackage (imageName);
        ASSERT_TRUE (thumbnail.isValid()) << name;

        auto& preview = page->getCurrentPreview();
        const auto shot = GuiTest::render (preview);
        const auto inner = preview.getLocalBounds().withTrimmedBottom (20).reduced (3);
        const auto origin = inner.getCentre() - juce::Point<int> (thumbnail.getWidth() / 2, thumbnail.getHeight() / 2);
        int differing = 0;

        // Drawn over the black frame: the thumbnail's translucent edge blends with it.
        for (int y = 0; y < thumbnail.getHeight(); ++y)
            for (int x = 0; x < thumbnail.getWidth(); ++x)
            {
                const auto seen = shot.getPixelAt (origin.x + x, origin.y + y);
                const auto expected = juce::Colours::black.overlaidWith (thumbnail.getPixelAt (x, y));
                differing += std::abs (seen.getRed() - expected.getRed()) > 1 || std::abs (seen.getGreen() - expected.getGreen()) > 1
                             || std::abs (seen.getBlue() - expected.getBlue()) > 1 ? 1 : 0;
            }

        EXPECT_EQ (differing, 0) << name << " " << imageName;
        EXPECT_EQ (page->getCurrentBox().getText().upToFirstOccurrenceOf (" - ", false, false), name);
    };

    for (const auto& name : shipped)
    {
        page->selectCurrentSkin (name);
        expectShows (name, "Thumbnail.png");
    }

    GuiTest::click (page->getKeyboardBox (true));
    EXPECT_EQ (page->getCurrentBox().getText(), "Plix-562 Large - 1792 x 653");
    expectShows ("Plix-562 Large", "ThumbnailNoKeyboard.png");
}
