// Loading skins: the built-in one from the resources and packages built on
// the fly, each pinning one rule of the package format.

#include "common/LyingImages.h"
#include "common/SkinPackageBuilder.h"
#include "framework/resources/BundleResources.h"
#include "framework/resources/ImageDecoder.h"
#include "gui/skin/GFXPanel.h"
#include "gui/skin/Skin.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace plixtest;

namespace
{
    // A main panel whose background names its size, so a test can tell which element was built.
    juce::String mainPanel (const juce::String& resource, const juce::String& name = "MainPanel")
    {
        // With no size element, the panel takes its bounds from the image, so tests put a picture
        // of a distinct size behind each candidate and read the choice off getBounds().
        return "<Panel name=\"" + name + "\"><gfx resource=\"" + resource + "\"/></Panel>";
    }

    // Gives each test a fresh host, whose lookup counter starts anew, and an empty resource folder
    // of its own. Package skins are installed through the host, the built-in skin is written with
    // writeResource().
    class SkinTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // createTempFile() only picks an unused name and creates nothing, so the folder has to
            // be made before the override points to it.
            resources = juce::File::createTempFile ("plix-resources");
            resources.createDirectory();
            setBundleResourceOverrideFolder (resources);
        }

        void TearDown() override
        {
            // The override is set through a free function and would outlive the fixture, so it is
            // cleared before the folder it names is deleted.
            setBundleResourceOverrideFolder ({});
            resources.deleteRecursively();
        }

        void writeResource (const juce::String& name, const juce::MemoryBlock& bytes)
        {
            resources.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize());
        }

        // The usual starting point: the given document plus a bg.png of 200 x 100. Callers add
        // entries or change settings before install().
        static SkinPackage packageWith (const juce::String& document)
        {
            SkinPackage package;
            package.addText ("skin.xml", document).addImage ("bg.png", makeStrip (200, 100, 1));
            return package;
        }

        // The Skin is gone when this returns, so every test using it also checks that a panel can
        // outlive the skin it was built by. Tests that need the skin's counters or images make
        // their own Skin instead.
        std::unique_ptr<GFXPanel> load (const juce::String& skinName)
        {
            Skin skin (host, skinName);
            return skin.createMainPanel();
        }

        TestSkinHost host;
        juce::File resources;
    };
}

TEST_F (SkinTest, AnEmptyNameBuildsTheBuiltInSkinFromTheResources)
{
    writeResource ("skin.xml", toBytes (skinDocument (mainPanel ("builtin.png"))));
    writeResource ("builtin.png", toPng (makeStrip (320, 240, 1)));

    const auto panel = load ({});

    ASSERT_NE (panel, nullptr);
    // The document calls the panel "MainPanel", but the finished component carries the name
    // "MainEditorPanel".
    EXPECT_EQ (panel->getName(), "MainEditorPanel");
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 320, 240));
    // Zero lookups show that the host was not even asked where a package would be.
    EXPECT_EQ (host.packageLookups, 0);
}

TEST_F (SkinTest, APackageDigestIsComparedWithoutCaseAndWithoutTrimming)
{
    using Edit = juce::String (*) (const juce::String&);
    // Each edit turns the true digest into the text stored in the package, and valid says whether
    // that text must still be accepted. The lambdas capture nothing, which is what lets them
    // convert to plain function pointers.
    struct Case { const char* what; Edit edit; bool valid; };
    const Case cases[] = {
        { "as made",          [] (const juce::String& d) { return d; }, true },
        { "upper case",       [] (const juce::String& d) { return d.toUpperCase(); }, true },
        { "line end",         [] (const juce::String& d) { return d + "\n"; }, false },
        { "CR LF",            [] (const juce::String& d) { return d + "\r\n"; }, false },
        { "leading blank",    [] (const juce::String& d) { return " " + d; }, false },
        { "a digit short",    [] (const juce::String& d) { return d.substring (1); }, false },
        { "another digest",   [] (const juce::String&) { return juce::String::repeatedString ("0", 32); }, false },
    };

    for (const auto& c : cases)
    {
        for (int level : { 0, 9 }) // stored and deflated: the digest and the archive read the same bytes
        {
            // The digest is taken from innerArchive(), so the compression level is set first and
            // whatever it changes in the archive is covered. The seven cases at two levels write
            // the same "Night" package fourteen times, so a result remembered from an earlier
            // round would show up as a failure.
            auto package = packageWith (skinDocument (mainPanel ("bg.png")));
            package.compressionLevel = level;
            package.digestOverride = c.edit (SkinPackage::digestOf (package.innerArchive()));
            package.install (host, "Night");

            // The static check and a real load are held to the same answer, so neither can accept
            // a digest that the other refuses.
            EXPECT_EQ (Skin::isValidSkinPackage (host, "Night"), c.valid) << c.what << ", level " << level;

            const auto panel = load ("Night");
            EXPECT_EQ (panel != nullptr, c.valid) << c.what << ", level " << level;

            // A refused case has no panel to measure, so the bounds are read only after a
            // successful build.
            if (panel != nullptr)
            {
                EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 200, 100));
            }
        }
    }
}

TEST_F (SkinTest, APackageLackingAnEntryOrTheFileIsRefused)
{
    // Nothing was installed under this name, so both calls meet a file that does not exist.
    EXPECT_FALSE (Skin::isValidSkinPackage (host, "Missing"));
    EXPECT_EQ (load ("Missing"), nullptr);

    auto noDigest = packageWith (skinDocument (mainPanel ("bg.png")));
    noDigest.hasDigest = false;
    noDigest.install (host, "NoDigest");
    EXPECT_FALSE (Skin::isValidSkinPackage (host, "NoDigest"));

    // Copied from the package without a digest, so the digest has to be switched on again.
    // Otherwise two entries would be lacking and the test could not tell which one caused the
    // refusal.
    auto noSkin = noDigest;
    noSkin.hasDigest = true;
    noSkin.hasSkin = false;
    noSkin.install (host, "NoSkin");
    EXPECT_FALSE (Skin::isValidSkinPackage (host, "NoSkin"));

    // Entries are named exactly after the skin, case included.
    packageWith (skinDocument (mainPanel ("bg.png"))).install (host, "night");
    // Renaming the file leaves the entries inside named after "night". The file is then found for
    // "Night", but its entries do not match that name.
    host.getSkinPackageFile ("night").moveFileTo (host.getSkinPackageFile ("Night"));
    EXPECT_FALSE (Skin::isValidSkinPackage (host, "Night"));
}

TEST_F (SkinTest, ASkinEntryChangedAfterItsDigestYieldsNothing)
{
    // Never installed; it only lends its digest to the other package.
    const auto original = packageWith (skinDocument (mainPanel ("bg.png")));
    // This document still holds a proper main panel and differs only by an additional one, so a
    // null panel can come only from the digest that no longer fits.
    auto tampered = packageWith (skinDocument (mainPanel ("bg.png") + "<Panel name=\"Extra\"/>"));
    tampered.digestOverride = SkinPackage::digestOf (original.innerArchive());
    tampered.install (host, "Tampered");

    Skin skin (host, "Tampered");
    EXPECT_EQ (skin.createMainPanel(), nullptr);
    // The image is the same in both packages, yet it is refused too: the digest stands for the
    // whole inner archive, not for single entries.
    EXPECT_FALSE (skin.loadImageFromPackage ("bg.png").isValid());
    EXPECT_FALSE (Skin::isValidSkinPackage (host, "Tampered"));
}

TEST_F (SkinTest, APackageWithoutSkinXmlIsValidButYieldsNoPanel)
{
    // Validity concerns the outer entries and the digest, not what the inner archive holds, so an
    // archive with nothing but a thumbnail passes.
    SkinPackage package;
    package.addImage ("Thumbnail.png", makeStrip (64, 48, 1));
    package.install (host, "Bare");

    EXPECT_TRUE (Skin::isValidSkinPackage (host, "Bare"));
    Skin skin (host, "Bare");
    EXPECT_EQ (skin.createMainPanel(), nullptr);
    // Read from the same skin after createMainPanel() has returned null, which shows that a failed
    // build does not close the package to image requests.
    EXPECT_EQ (skin.loadImageFromPackage ("Thumbnail.png").getBounds(), juce::Rectangle<int> (0, 0, 64, 48));
}

TEST_F (SkinTest, TheRootMustNameThisPluginInAnyLetterCase)
{
    // Each row changes one thing: the letter case or text of the plugin name or root tag, a root
    // without the name, the panel's name or its element type, or a document that is no XML or is
    // empty.
    struct Case { juce::String document; bool builds; };
    const Case cases[] = {
        { skinDocument (mainPanel ("bg.png")), true },
        { skinDocument (mainPanel ("bg.png"), "PLIX-562", "plugineditor"), true },
        { skinDocument (mainPanel ("bg.png"), "Other Synth"), false },
        { skinDocument (mainPanel ("bg.png"), "Plix-562", "PluginEditorX"), false },
        { "<PluginEditor>" + mainPanel ("bg.png") + "</PluginEditor>", false },
        { skinDocument (mainPanel ("bg.png", "OtherPanel")), false },
        { skinDocument (mainPanel ("bg.png", "mainpanel")), true },
        { skinDocument ("<Knob name=\"MainPanel\"/>"), false },
        { "not xml at all", false },
        { {}, false },
    };

    int n = 0;

    for (const auto& c : cases)
    {
        // The counter goes up before use, giving Case1 to Case10, so every row has a package file
        // of its own and cannot be answered from another row's.
        const juce::String name ("Case" + juce::String (++n));
        packageWith (c.document).install (host, name);
        // The packages keep the digest the builder makes for them, so whether a panel appears
        // depends on the document alone.
        EXPECT_EQ (load (name) != nullptr, c.builds) << c.document;
    }
}

TEST_F (SkinTest, OfTwoMainPanelsTheFirstIsBuilt)
{
    // The two backgrounds differ in size, 90 x 60 against 200 x 100, so the bounds tell which
    // panel was built.
    auto package = packageWith (skinDocument (mainPanel ("first.png") + mainPanel ("bg.png")));
    package.addImage ("first.png", makeStrip (90, 60, 1));
    package.install (host, "Twice");

    const auto panel = load ("Twice");
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 90, 60));
}

TEST_F (SkinTest, AnEmptyNameIsNoValidPackageAndTouchesNoFile)
{
    // The empty name stands for the built-in skin, which is no package. The answer must come
    // before the host is asked for a file, as the counter below confirms.
    EXPECT_FALSE (Skin::isValidSkinPackage (host, {}));
    EXPECT_EQ (host.packageLookups, 0);
}

TEST_F (SkinTest, APackageSkinTakesItsImagesFromThePackageOnly)
{
    // A resource of the same name must not leak into a package skin, nor the reverse.
    writeResource ("bg.png", toPng (makeStrip (10, 10, 1)));
    // This image exists in the resources alone, while bg.png exists in both places with different
    // sizes.
    writeResource ("onlyhere.png", toPng (makeStrip (10, 10, 1)));

    auto package = packageWith (skinDocument ("<Panel name=\"MainPanel\"><gfx resource=\"bg.png\"/><controls>"
                                              "<Panel name=\"inner\"><gfx resource=\"onlyhere.png\"/><size width=\"7\" height=\"5\"/></Panel>"
                                              "</controls></Panel>"));
    package.install (host, "Own");

    const auto panel = load ("Own");
    ASSERT_NE (panel, nullptr);
    // 200 x 100 is the package's bg.png; 10 x 10 would be the resource of the same name.
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 200, 100));
    ASSERT_EQ (panel->getNumChildComponents(), 1);
    // The inner panel's image is not in the package, but the panel is still built and has its
    // declared size of 7 x 5.
    EXPECT_EQ (panel->getChildComponent (0)->getBounds(), juce::Rectangle<int> (0, 0, 7, 5));

    // Outside a load, images come from the resources again.
    Skin skin (host, "Own");
    // getImage() finds the 10 pixel wide resource even on a skin with a package. Only
    // loadImageFromPackage() and the build itself look into the package.
    EXPECT_EQ (skin.getImage ("bg.png").getWidth(), 10);
}

TEST_F (SkinTest, PackageImagesAreDecodedWithinTheSizeLimit)
{
    juce::MemoryBlock damaged = toPng (makeStrip (40, 40, 1));
    // Shrinking the block keeps its first half, so the data starts as a PNG and ends too early.
    damaged.setSize (damaged.getSize() / 2);

    // The limit is inclusive and applies to the side, not the area: an image of maxImageSide x 1
    // loads, while one pixel more is refused although both are tiny in area.
    SkinPackage package;
    package.addImage ("ok.png", makeStrip (40, 30, 1))
           .addImage ("wide.png", juce::Image (juce::Image::RGB, Skin::maxImageSide + 1, 1, true))
           .addImage ("edge.png", juce::Image (juce::Image::RGB, Skin::maxImageSide, 1, true))
           .add ("damaged.png", damaged)
           .addText ("text.png", "not an image");
    package.install (host, "Images");

    Skin skin (host, "Images");
    EXPECT_EQ (skin.loadImageFromPackage ("ok.png").getBounds(), juce::Rectangle<int> (0, 0, 40, 30));
    EXPECT_TRUE (skin.loadImageFromPackage ("edge.png").isValid());
    EXPECT_FALSE (skin.loadImageFromPackage ("wide.png").isValid());
    EXPECT_FALSE (skin.loadImageFromPackage ("damaged.png").isValid());
    EXPECT_FALSE (skin.loadImageFromPackage ("text.png").isValid());
    // Image entries are looked up with exact letter case, so this name is as absent as the missing
    // one below.
    EXPECT_FALSE (skin.loadImageFromPackage ("OK.png").isValid());
    EXPECT_FALSE (skin.loadImageFromPackage ("missing.png").isValid());
}

TEST_F (SkinTest, ThePackageFileIsNamedAfterTheSkinWithItsExtensionReplaced)
{
    // Only paths are compared here, so the folder need not exist.
    const juce::File folder ("/tmp/skins");
    EXPECT_EQ (SkinHost::packageFileIn (folder, "Night"), folder.getChildFile ("Night.qirskin"));
    // The text after the last dot counts as an extension and is replaced, so "Night" and
    // "Night.old" lead to the same file.
    EXPECT_EQ (SkinHost::packageFileIn (folder, "Night.old"), folder.getChildFile ("Night.qirskin"));

    // A name from a hostile settings or state file stays inside the folder.
    for (const auto* name : { "../x", "..", ".", "", "/etc/x", "a/../../b", "..\\x" })
        EXPECT_EQ (SkinHost::packageFileIn (folder, name).getParentDirectory(), folder) << name;
}

TEST_F (SkinTest, WidgetsNamingOneImageShareOneDecodedCopy)
{
    // Many widgets on one strip, some on an image that is missing and some on one that does not
    // decode: each distinct name is read and decoded once, whatever the number of widgets.
    constexpr int perImage = 300;
    // The images are handed out in turn by i % 3: widgets 0, 3, 6 get the knob, 1, 4, 7 the
    // missing image and 2, 5, 8 the broken one. The check further down uses the same remainder, so
    // this order matters.
    const juce::String images[] = { "knob.png", "missing.png", "broken.png" };
    juce::String controls;

    // Makes 900 widgets in all, each with a size of its own so that it can be laid out without its
    // image.
    for (int i = 0; i < perImage * 3; ++i)
        controls << "<Panel name=\"w" << i << "\"><gfx resource=\"" << images[i % 3] << "\" framesNum=\"16\"/>"
                 << "<size width=\"4\" height=\"4\"/></Panel>";

    const auto document = skinDocument ("<Panel name=\"MainPanel\"><gfx resource=\"bg.png\"/><controls>" + controls + "</controls></Panel>");
    // Sixteen frames of 32 x 32 stacked vertically give the 32 x 512 image expected from the
    // widgets below.
    const auto strip = toPng (makeStrip (32, 32, 16));
    auto broken = strip;
    broken.setSize (broken.getSize() / 2);

    // The same document and images go into the resources and the package, so both sources are held
    // to the same counts. Neither of them receives missing.png.
    writeResource ("skin.xml", toBytes (document));
    writeResource ("bg.png", toPng (makeStrip (200, 100, 1)));
    writeResource ("knob.png", strip);
    writeResource ("broken.png", broken);

    SkinPackage package;
    package.addText ("skin.xml", document).addImage ("bg.png", makeStrip (200, 100, 1)).add ("knob.png", strip).add ("broken.png", broken);
    package.install (host, "Shared");

    // The empty name loads from the resources, the other from the package.
    for (const juce::String skinName : { "", "Shared" })
    {
        Skin skin (host, skinName);
        const auto panel = skin.createMainPanel();
        ASSERT_NE (panel, nullptr) << skinName;
        ASSERT_EQ (panel->getNumChildComponents(), perImage * 3) << skinName;
        // One for each distinct name: bg, knob, missing and broken. Names that yield no image
        // count as well, so a failed lookup repeated for each of its 300 widgets would raise this
        // number.
        EXPECT_EQ (skin.getNumImagesDecoded(), 4) << skinName;

        // Starts empty for each skin, because sharing is expected within one load and not between
        // the two.
        const juce::ImagePixelData* shared = nullptr;

        // Relies on the children keeping the document's order, so that the index still tells which
        // image a widget named.
        for (int i = 0; i < panel->getNumChildComponents(); ++i)
        {
            auto* widget = dynamic_cast<BaseGFXController*> (panel->getChildComponent (i));
            ASSERT_NE (widget, nullptr);

            if (i % 3 != 0)
            {
                EXPECT_FALSE (widget->hasFrameImage()) << skinName << ", widget " << i;
                continue;
            }

            ASSERT_EQ (widget->getFrameImage().getBounds(), juce::Rectangle<int> (0, 0, 32, 512)) << skinName;
            // The first knob widget sets the reference and the later ones must hold the very same
            // pixel data, not merely equal pixels. The widgets keep their images as long as the
            // panel lives, so the pointer stays valid.
            shared = shared != nullptr ? shared : widget->getFrameImage().getPixelData();
            EXPECT_EQ (widget->getFrameImage().getPixelData(), shared) << skinName << ", widget " << i;
        }
    }
}

TEST_F (SkinTest, DecodedImagesStopAtTheLoadsDecodingCeiling)
{
    // Four distinct 8-bit images of just under a quarter of the ceiling each nearly fill it; the
    // fifth and sixth claim more than is left and are refused, charged only their reading, and
    // those already decoded are still served.
    constexpr int width = 4096, height = (int) (Skin::maxDecodeUnits / 4 / ImageDecoder::pngUnits / width);
    // The height comes from integer divisions that round down, so four images can never exceed the
    // ceiling, while what they leave is far too little for a fifth.
    const auto big = toPng (juce::Image (juce::Image::RGB, width, height, true));
    // The sums in this test assume pngUnits for each pixel, so this is settled before anything
    // depends on it.
    ASSERT_EQ (ImageDecoder::readHeader (big).unitsPerPixel, ImageDecoder::pngUnits);

    SkinPackage package;
    package.compressionLevel = 0;
    // The bytes are the same six times over, but sharing goes by name, so each entry is charged
    // separately.
    for (int i = 0; i < 6; ++i)
        package.add ("big" + juce::String (i) + ".png", big);
    package.install (host, "Heavy");

    Skin skin (host, "Heavy");
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (skin.loadImageFromPackage ("big" + juce::String (i) + ".png").isValid()) << i;

    // Refusals are remembered as well: the second request for big5.png changes neither the six
    // images counted nor the two refused below.
    EXPECT_FALSE (skin.loadImageFromPackage ("big4.png").isValid());
    EXPECT_FALSE (skin.loadImageFromPackage ("big5.png").isValid());
    EXPECT_FALSE (skin.loadImageFromPackage ("big5.png").isValid());
    EXPECT_TRUE (skin.loadImageFromPackage ("big0.png").isValid());
    // Counts the four decoded images and the two refused ones, whereas the pixel and unit totals
    // that follow hold the four decoded ones alone.
    EXPECT_EQ (skin.getNumImagesDecoded(), 6);
    EXPECT_EQ (skin.getNumPixelsDecoded(), (juce::int64) width * height * 4);
    EXPECT_EQ (skin.getNumDecodeUnitsCharged(), (juce::int64) width * height * 4 * ImageDecoder::pngUnits);
    EXPECT_EQ (skin.getNumImagesRefused (Skin::ImageCeiling::decoding), 2);
    EXPECT_EQ (skin.describeRefusedImages(), "2 images were not loaded: past the skin's decoding ceiling");
}

TEST_F (SkinTest, ImageHeadersClaimingTooMuchAreChargedAndNeverDecoded)
{
    // Many widgets, each on an image of its own whose header claims a size this load refuses:
    // each is read and refused from its header, charged its reading and not its claim, so none
    // of them spends what other images would decode in. The good image comes first and is the
    // only one decoded.
    struct Case { const char* name; juce::MemoryBlock image; int claimedWidth, claimedHeight, widgets; };
    // The real pictures are only 16 x 16; the large sizes are written into their headers
    // afterwards.
    const auto smallPng = toPng (makeStrip (16, 16, 1));
    const Case cases[] = {
        { "jpeg wider than a skin takes", smallJpeg (16, 16, 7), 16384, 16, 300 },
        { "png wider than a skin takes", smallPng, Skin::maxImageSide + 1, 64, 300 },
        { "png of the decoder's largest", smallPng, 16384, 1024, 40 },
        { "gif over the load's ceiling", smallGif (16, 16, 40), 8192, 8192, 40 },
        { "jpeg past every limit", smallJpeg (16, 16, 8), 65000, 65000, 40 },
    };

    for (const auto& c : cases)
    {
        const auto lying = withClaimedSize (c.image, (juce::uint32) c.claimedWidth, (juce::uint32) c.claimedHeight);
        // Makes sure the changed header is still readable and gives the claimed size. Otherwise an
        // unreadable image could be refused for the wrong reason.
        ASSERT_EQ (ImageDecoder::readSize (lying), juce::Rectangle<int> (c.claimedWidth, c.claimedHeight)) << c.name;

        SkinPackage package;
        package.compressionLevel = 0;
        package.addImage ("good.png", makeStrip (10, 10, 1));
        // Put first, so this widget is child 0 and the loops over the others start at 1.
        juce::String controls = "<Panel name=\"good\"><gfx resource=\"good.png\"/></Panel>";

        // Every widget gets an image name of its own, so sharing cannot reduce the number of
        // headers read. With 300 widgets, 301 images are counted including the good one.
        for (int i = 0; i < c.widgets; ++i)
        {
            package.add ("lie" + juce::String (i) + ".img", lying);
            controls << "<Panel name=\"w" << i << "\"><gfx resource=\"lie" << i << ".img\"/><size width=\"8\" height=\"8\"/></Panel>";
        }

        package.addText ("skin.xml", skinDocument ("<Panel name=\"MainPanel\"><size width=\"300\" height=\"200\"/><controls>"
                                                   + controls + "</controls></Panel>"));
        package.install (host, "Lies");

        Skin skin (host, "Lies");
        const auto panel = skin.createMainPanel();
        ASSERT_NE (panel, nullptr) << c.name;
        ASSERT_EQ (panel->getNumChildComponents(), c.widgets + 1) << c.name;

        EXPECT_EQ (skin.getNumImagesDecoded(), c.widgets + 1) << c.name;
        EXPECT_EQ (skin.getNumImagesRefused(), c.widgets) << c.name;
        // Only the good image adds pixels, 10 x 10 = 100, however large the sizes claimed by the
        // rest.
        EXPECT_EQ (skin.getNumPixelsDecoded(), 10 * 10) << c.name;
        EXPECT_EQ (skin.getNumDecodeUnitsCharged(), 10 * 10 * ImageDecoder::pngUnits) << c.name;

        auto* good = dynamic_cast<BaseGFXController*> (panel->getChildComponent (0));
        ASSERT_NE (good, nullptr);
        EXPECT_TRUE (good->hasFrameImage()) << c.name;

        for (int i = 1; i < panel->getNumChildComponents(); ++i)
        {
            auto* widget = dynamic_cast<BaseGFXController*> (panel->getChildComponent (i));
            ASSERT_NE (widget, nullptr) << c.name;
            EXPECT_FALSE (widget->hasFrameImage()) << c.name << ", widget " << i;
        }

        // The plain look is drawn.
        EXPECT_TRUE (panel->createComponentSnapshot (panel->getLocalBounds()).isValid()) << c.name;
    }
}

TEST_F (SkinTest, EntriesOverlappingOneDeflateStreamStopAtTheLoadsInflateBudget)
{
    // Each overlapping entry inflates to the whole stream and holds no image header, so it costs
    // no pixels: only the budget on bytes inflated stops the load from reading every one. An image
    // named after them is read only while the budget lasts.
    constexpr juce::uint32 mib = 1 << 20, each = 4 * mib;
    // Six times 4 MiB, so 24 MiB: two entries use 8 MiB and leave room, while forty would need 160
    // MiB.
    constexpr juce::int64 budget = 6 * each;
    const auto late = toPng (makeStrip (8, 8, 1));

    // With declared equal to the true size, an entry can be turned down before it is read. With
    // 100 declared for 4 MiB, the excess shows only while inflating, so both ways of stopping are
    // covered.
    struct Case { const char* name; int entries; juce::uint32 declared; bool lateRead; };
    const Case cases[] = {
        { "a few within the budget",            2,  each, true },
        { "declared past what is left",         40, each, false },
        { "found past what is left while read", 40, 100,  false },
    };

    for (const auto& c : cases)
    {
        std::vector<std::string> names;
        for (int i = 0; i < c.entries; ++i)
            names.push_back ("z" + std::to_string (i) + ".png");

        // late.png belongs to the last widget and is therefore asked for after all the overlapping
        // entries. Its widget has the index c.entries.
        auto widgetImages = names;
        widgetImages.push_back ("late.png");
        packageOverOneDeflateStream (widgetImages, { { "late.png", std::string ((const char*) late.getData(), late.getSize()) } }, names, each, c.declared)
            .install (host, "Inflating");

        Skin skin (host, "Inflating", budget);
        const auto panel = skin.createMainPanel();
        ASSERT_NE (panel, nullptr) << c.name;
        ASSERT_EQ (panel->getNumChildComponents(), c.entries + 1) << c.name;

        // The total may pass the budget by no more than a single byte.
        EXPECT_LE (skin.getNumBytesInflated(), budget + 1) << c.name;
        EXPECT_LE (skin.getNumImagesDecoded(), budget / each + 1) << c.name;
        // The lower bound shows that the entries really were inflated and not refused at the
        // outset: at least min(2, 5) x 4 = 8 MiB in the first case and min(40, 5) x 4 = 20 MiB in
        // the others.
        EXPECT_GE (skin.getNumBytesInflated(), juce::jmin ((juce::int64) c.entries, budget / each - 1) * each) << c.name;

        for (int i = 0; i < c.entries; ++i)
            EXPECT_FALSE (dynamic_cast<BaseGFXController&> (*panel->getChildComponent (i)).hasFrameImage()) << c.name << ", widget " << i;

        EXPECT_EQ (dynamic_cast<BaseGFXController&> (*panel->getChildComponent (c.entries)).hasFrameImage(), c.lateRead) << c.name;
        // The picture is not examined; the point is that widgets left without an image can be
        // painted.
        panel->createComponentSnapshot (panel->getLocalBounds(), false);
    }
}

TEST_F (SkinTest, PackageEntriesWhoseNamesAreNoPlainPathAreNotRead)
{
    const auto png = toPng (makeStrip (8, 8, 1));
    // All of them carry the same good PNG as plain.png, so a refusal can be due only to the name.
    // In the sixth, the hex escape ends at the dot, which is no hex digit, giving one control
    // character.
    const char* const unsafe[] = { "../up.png", "./here.png", "a//b.png", "x\\y.png", "/abs.png", "ctl\x01.png", "~/home.png" };

    SkinPackage package;
    package.add ("plain.png", png);
    for (const auto* name : unsafe)
        package.add (name, png);
    package.install (host, "Names");

    Skin skin (host, "Names");
    // The odd names do not spoil the package as a whole: an ordinary entry beside them still
    // loads.
    EXPECT_TRUE (skin.loadImageFromPackage ("plain.png").isValid());

    for (const auto* name : unsafe)
        EXPECT_FALSE (skin.loadImageFromPackage (name).isValid()) << name;
}

TEST_F (SkinTest, APipeOrADeviceInThePackagesPlaceIsRefusedWithoutWaiting)
{
    // Opening a named pipe for reading normally blocks until someone opens it for writing, and
    // /dev/zero never reaches an end. A plain open and read would hang on the one and never finish
    // the other.
    const auto pipe = host.getSkinPackageFile ("Pipe");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ (::symlink ("/dev/zero", host.getSkinPackageFile ("Zero").getFullPathName().toRawUTF8()), 0);

    for (const char* name : { "Pipe", "Zero" })
    {
        SCOPED_TRACE (name);
        std::mutex lock;
        std::condition_variable finished;
        // valid starts as true, so the final check passes only if the probe has really stored a
        // refusal.
        bool done = false, valid = true;

        // The call runs on a thread of its own so that a blocked open() shows up as a timeout here
        // and does not hang the whole test program.
        std::thread probe ([&]
        {
            // Called before the lock is taken. If the probe held the lock while blocked,
            // wait_for() could not take it back after its timeout and the test would hang after
            // all.
            const bool result = Skin::isValidSkinPackage (host, name);
            const std::lock_guard<std::mutex> guard (lock);
            valid = result;
            done = true;
            finished.notify_all();
        });

        bool waited = false;
        {
            // The predicate covers a probe that finishes before the wait begins, when its
            // notification would be missed. The inner scope gives the lock back before join(), as
            // the probe needs it to store its result.
            std::unique_lock<std::mutex> guard (lock);
            // Generous: only a reader that waits for the pipe's writer takes this long.
            waited = ! finished.wait_for (guard, std::chrono::seconds (60), [&] { return done; });
        }

        // A reader held in open() is let go by a writer that comes and goes at once.
        if (waited)
            ::close (::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK));

        // The probe uses these locals by reference, so it must have ended before they go out of
        // scope, and a thread still joinable on destruction would end the program. After the join,
        // valid can be read without the lock.
        probe.join();
        EXPECT_FALSE (waited) << "the package was opened and waited for a writer";
        EXPECT_FALSE (valid);
    }
}
