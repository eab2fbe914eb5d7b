/*
 * Checks how a resource name is turned into bytes, text, XML or an image, and that odd names or
 * damaged data give an empty result instead. The fixture points the override at a fresh temporary
 * folder, so a file written there is served in place of the embedded copy, while a name with no
 * file there falls back to the embedded one. The tests write their files first and then ask by
 * name; two of them switch the override off halfway to get the embedded data back.
 */
#include "framework/resources/BundleResources.h"

#include <gtest/gtest.h>

namespace
{
    // Serves a temporary folder as the override folder for one test.
    class BundleResourcesTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            folder = juce::File::createTempFile ("plix-resources");
            ASSERT_TRUE (folder.createDirectory());
            setBundleResourceOverrideFolder (folder);
        }

        void TearDown() override
        {
            // Reset first, so that the tests that follow are not served from a deleted folder;
            // gtest also runs this after a failed ASSERT.
            setBundleResourceOverrideFolder ({});
            folder.deleteRecursively();
        }

        // Replaces what was there, which lets a test change a resource between two calls. With a
        // size of 0 JUCE deletes the file instead of leaving an empty one.
        juce::File write (const juce::String& name, const void* data, size_t size)
        {
            auto file = folder.getChildFile (name);
            file.replaceWithData (data, size);
            return file;
        }

        juce::File writeText (const juce::String& name, const juce::String& text)
        {
            return write (name, text.toRawUTF8(), text.getNumBytesAsUTF8());
        }

        juce::File folder;
    };
}

TEST_F (BundleResourcesTest, ServesTheEmbeddedResourcesWhenNotOverridden)
{
    const auto text = getBundleResourceAsString ("parameters.xml");
    EXPECT_TRUE (text.contains ("<PluginParameters"));

    auto data = getBundleResourceData ("events.xml");
    ASSERT_NE (data, nullptr);
    EXPECT_GT (data->getSize(), 0u);

    // The embedded copy is byte-identical to the shipped file.
    juce::MemoryBlock shipped;
    ASSERT_TRUE (juce::File (PLIX_SOURCE_DIR).getChildFile ("resources/events.xml").loadFileAsData (shipped));
    EXPECT_EQ (*data, shipped);
}

TEST_F (BundleResourcesTest, OverrideFolderComesFirstAndNamesSplitAtTheLastDot)
{
    writeText ("parameters.xml", "<PluginParameters application=\"override\"/>");
    EXPECT_EQ (getBundleResourceAsString ("parameters.xml"), "<PluginParameters application=\"override\"/>");

    writeText ("default.mv.hpmap", "two dots");
    EXPECT_EQ (getBundleResourceAsString ("default.mv.hpmap"), "two dots");

    // The files stay in the folder, so only the switch can explain the change: parameters.xml is
    // the embedded one again, and default.mv.hpmap, which has no embedded copy, is gone.
    setBundleResourceOverrideFolder ({});
    EXPECT_TRUE (getBundleResourceAsString ("parameters.xml").contains ("<PluginParameters"));
    EXPECT_TRUE (getBundleResourceAsString ("default.mv.hpmap").isEmpty());
}

TEST_F (BundleResourcesTest, EmbeddedXmlIsParsedOnceWhileOverriddenXmlIsReadAfreshEachTime)
{
    // Overridden: every call reads the file as it is now.
    writeText ("events.xml", "<EventsMap version=\"1\"/>");
    const auto first = getBundleResourceAsXml ("events.xml");
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getStringAttribute ("version"), "1");
    writeText ("events.xml", "<EventsMap version=\"2\"/>");
    const auto second = getBundleResourceAsXml ("events.xml");
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->getStringAttribute ("version"), "2");
    writeText ("events.xml", "not xml");
    // An override that does not parse gives null; it does not fall back to the embedded document.
    EXPECT_EQ (getBundleResourceAsXml ("events.xml"), nullptr);

    // Embedded: one shared document, the shipped one, whatever was overridden before.
    setBundleResourceOverrideFolder ({});
    const auto embedded = getBundleResourceAsXml ("events.xml");
    ASSERT_NE (embedded, nullptr);
    EXPECT_TRUE (embedded->hasTagName ("EventsMap"));
    EXPECT_GT (embedded->getNumChildElements(), 0);
    // Compares pointers, not contents: a second parse would give an equal document at another
    // address.
    EXPECT_EQ (getBundleResourceAsXml ("events.xml"), embedded);
    EXPECT_EQ (getBundleResourceAsXml ("missing.xml"), nullptr);
    EXPECT_EQ (getBundleResourceAsXml ("noextension"), nullptr);
}

TEST_F (BundleResourcesTest, UnservableOrMissingNamesGiveNothing)
{
    writeText ("noextension", "x");
    writeText ("trailing.", "x");
    folder.getChildFile ("sub").createDirectory();
    writeText ("sub/inner.xml", "x");
    folder.getParentDirectory().getChildFile ("plix-outside.xml").replaceWithText ("x");

    // The first two names, sub/inner.xml and the file outside all exist on disk, so they are
    // refused for their form: no extension, nothing after the dot, or a path.
    for (const char* name : { "noextension", "trailing.", ".xml", "", "sub/inner.xml", "../plix-outside.xml",
                              "missing.xml", "parameters", "sub.xml" })
    {
        EXPECT_EQ (getBundleResourceData (name), nullptr) << name;
        EXPECT_TRUE (getBundleResourceAsString (name).isEmpty()) << name;
        EXPECT_FALSE (getBundleResourceAsImage (name).isValid()) << name;
    }

    folder.getParentDirectory().getChildFile ("plix-outside.xml").deleteFile();
}

TEST_F (BundleResourcesTest, TextIsReadAsUtf8)
{
    const unsigned char withBom[] = { 0xEF, 0xBB, 0xBF, 'A', 0xC3, 0xA9 };
    write ("bom.txt", withBom, sizeof (withBom));
    EXPECT_EQ (getBundleResourceAsString ("bom.txt"), juce::String (juce::CharPointer_UTF8 ("A\xc3\xa9")));

    // A sequence cut off at the end of the file must not read past it.
    const unsigned char truncated[] = { 'o', 'k', 0xF0, 0x9F };
    // F0 announces four bytes but only two are there. What becomes of them is left open; only the
    // text before them is checked.
    write ("cut.txt", truncated, sizeof (truncated));
    EXPECT_TRUE (getBundleResourceAsString ("cut.txt").startsWith ("ok"));

    // Made with create, because the write helper would delete an empty file.
    ASSERT_TRUE (folder.getChildFile ("empty.txt").create());
    EXPECT_TRUE (getBundleResourceAsString ("empty.txt").isEmpty());
    auto data = getBundleResourceData ("empty.txt");
    // An empty resource is still a resource: a block of size 0, where a missing one gives null.
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (data->getSize(), 0u);
}

TEST_F (BundleResourcesTest, ImagesAreDecodedAndGarbageGivesANullImage)
{
    juce::Image image (juce::Image::ARGB, 3, 2, true);
    // The one coloured pixel is in the last column and row, so swapped or flipped axes would miss
    // it.
    image.setPixelAt (2, 1, juce::Colours::red);

    juce::MemoryOutputStream png;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, png));
    write ("knob.png", png.getData(), png.getDataSize());

    const auto loaded = getBundleResourceAsImage ("knob.png");
    ASSERT_TRUE (loaded.isValid());
    EXPECT_EQ (loaded.getWidth(), 3);
    EXPECT_EQ (loaded.getHeight(), 2);
    EXPECT_EQ (loaded.getPixelAt (2, 1).getARGB(), juce::Colours::red.getARGB());

    // Truncated image data and text named like an image both give a null image.
    write ("cut.png", png.getData(), png.getDataSize() / 2);
    writeText ("text.png", "not an image");
    EXPECT_FALSE (getBundleResourceAsImage ("cut.png").isValid());
    EXPECT_FALSE (getBundleResourceAsImage ("text.png").isValid());
}

TEST_F (BundleResourcesTest, DamagedImagesOfEveryFormatGiveANullImageWithoutACrash)
{
    juce::Image image (juce::Image::RGB, 32, 16, true);
    image.clear (image.getBounds(), juce::Colours::blue);

    juce::MemoryOutputStream png, jpeg;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, png));
    ASSERT_TRUE (juce::JPEGImageFormat().writeImageToStream (image, jpeg));

    // The smallest GIF: one transparent pixel.
    const unsigned char gif[] = { 'G','I','F','8','9','a', 1,0, 1,0, 0x80, 0,0, 0xFF,0xFF,0xFF, 0,0,0,
                                  0x21,0xF9,4,1,0,0,0,0, 0x2C,0,0,0,0,1,0,1,0,0, 2,2,0x44,1,0, 0x3B };

    const std::vector<juce::MemoryBlock> originals { { png.getData(), png.getDataSize() },
                                                     { jpeg.getData(), jpeg.getDataSize() },
                                                     { gif, sizeof (gif) } };
    // A fixed seed repeats the same damage in each run, so a failure can be reproduced.
    juce::Random random (562);

    for (const auto& original : originals)
    {
        // The same name serves all three formats, so the format has to come from the data and not
        // from the extension.
        write ("whole.img", original.getData(), original.getSize());
        const auto decoded = getBundleResourceAsImage ("whole.img");
        ASSERT_TRUE (decoded.isValid());

        for (int round = 0; round < 300; ++round)
        {
            juce::MemoryBlock damaged (original);

            // Every third round cuts the data to a random shorter length, possibly nothing. The
            // others overwrite 1 to 7 bytes, for example 1 + 13 % 7 = 7 in round 13, but leave the
            // first four alone so that the start of the signature survives.
            if (round % 3 == 0)
                damaged.setSize ((size_t) random.nextInt ((int) original.getSize()));
            else
                for (int k = 0; k < 1 + round % 7; ++k)
                    damaged[(size_t) (4 + random.nextInt ((int) original.getSize() - 4))] = (char) random.nextInt (256);

            write ("damaged.img", damaged.getData(), damaged.getSize());
            const auto result = getBundleResourceAsImage ("damaged.img");

            // Damage may go unnoticed by a decoder, so a picture is allowed, but not one without
            // pixels.
            if (result.isValid())
            {
                EXPECT_GT (result.getWidth(), 0);
                EXPECT_GT (result.getHeight(), 0);
            }
        }
    }

    // whole.img still holds the last original, the GIF, whose only pixel is transparent.
    EXPECT_EQ (getBundleResourceAsImage ("whole.img").getPixelAt (0, 0), juce::Colour (0x00000000));
}
