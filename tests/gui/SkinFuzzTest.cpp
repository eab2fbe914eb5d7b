// Skin packages are downloaded by users: the loader meets truncated and
// random files, hostile entry names, wrong digests, lying sizes, damaged
// images and skin documents with absurd counts. None of it may crash, hang or
// make the loader ask for more memory than its stated limits.
// (Built into the sanitizer build as well, where a stray read fails the run.)

#include "common/SkinPackageBuilder.h"
#include "gui/skin/GFXPanel.h"
#include "gui/skin/Skin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

using namespace plixtest;

// The largest single request of the process, seen by wrapping glibc's
// allocator (JUCE's memory blocks and images use malloc, not new). The
// sanitizers bring their own allocator, so the check only runs without them.
#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define PLIX_TRACK_LARGEST_MALLOC 0
#else
 #define PLIX_TRACK_LARGEST_MALLOC 1
#endif

namespace
{
    // Atomic because several threads may allocate at once, and constant-initialised, so it is
    // usable by allocations that run before the static constructors.
    std::atomic<std::size_t> largestRequest { 0 };

    // Raises the maximum without a lock. A failed exchange reloads seen, so if 500 is offered
    // against 300 while another thread stores 700, the loop ends and 700 stays. It runs inside
    // malloc and therefore must not allocate.
    [[maybe_unused]] void noteRequest (std::size_t size) noexcept
    {
        auto seen = largestRequest.load (std::memory_order_relaxed);
        while (size > seen && ! largestRequest.compare_exchange_weak (seen, size, std::memory_order_relaxed)) {}
    }
}

#if PLIX_TRACK_LARGEST_MALLOC
extern "C"
{
    // glibc's own entry points, which the wrappers forward to; calling malloc from its own
    // replacement would recurse. free needs no wrapper, since the blocks still come from glibc's
    // heap.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);

    void* malloc (std::size_t size)                  { noteRequest (size); return __libc_malloc (size); }
    void* calloc (std::size_t count, std::size_t size) { noteRequest (count * size); return __libc_calloc (count, size); }
    // Counts the full new size, not the growth.
    void* realloc (void* p, std::size_t size)        { noteRequest (size); return __libc_realloc (p, size); }
}
#endif

namespace
{
    // The bound for one single request, not for the total: the largest permitted entry plus 2 MiB
    // of headroom.
    constexpr auto allocationLimit = (std::size_t) Skin::maxEntryBytes + ((std::size_t) 2 << 20);

    // The main panel has two direct children, the panel a and the knob k; b sits inside a and is
    // not counted among them.
    const char* const validDocument =
        "<PluginEditor application=\"Plix-562\"><Panel name=\"MainPanel\"><gfx resource=\"bg.png\"/>"
        "<controls ofsX=\"3\"><Panel name=\"a\"><gfx resource=\"strip.png\" framesNum=\"4\"/><pos left=\"5\" top=\"6\"/>"
        "<controls><Panel name=\"b\"><size width=\"10\" height=\"10\"/></Panel></controls></Panel>"
        "<Knob name=\"k\"/></controls></Panel></PluginEditor>";

    // Finds the central-directory record of an entry and overwrites its declared uncompressed size.
    bool setDeclaredSize (juce::MemoryBlock& zip, const juce::String& entryName, juce::uint32 size)
    {
        auto* bytes = static_cast<juce::uint8*> (zip.getData());
        const auto name = entryName.toStdString();

        // The fixed part of a central-directory record is 46 bytes and the name follows it. Adding
        // on the left side keeps the bound from wrapping below zero when the archive is shorter
        // than that.
        for (size_t i = 0; i + 46 + name.size() <= zip.getSize(); ++i)
        {
            // The bytes P, K, 1, 2 mark a central-directory record. The local header in front of
            // the entry's data has another signature and keeps its own size field.
            if (bytes[i] == 0x50 && bytes[i + 1] == 0x4b && bytes[i + 2] == 1 && bytes[i + 3] == 2
                && std::memcmp (bytes + i + 46, name.data(), name.size()) == 0)
            {
                // The uncompressed size is stored at offset 24, lowest byte first: 100 becomes 64
                // 00 00 00 in hex.
                for (int b = 0; b < 4; ++b)
                    bytes[i + 24 + (size_t) b] = (juce::uint8) (size >> (8 * b));

                return true;
            }
        }

        // Callers assert on this result, so a test cannot silently go on with an unchanged
        // archive.
        return false;
    }

    // Works on a copy, so repeated calls do not pile damage onto the original. The generator is
    // passed by reference and moves on, which gives a different but repeatable variant per call.
    juce::MemoryBlock damage (const juce::MemoryBlock& original, juce::Random& random)
    {
        juce::MemoryBlock bytes (original);

        // Makes one to six edits, but stops once the block is empty, because there is no position
        // left to pick.
        for (int edits = 1 + random.nextInt (6); --edits >= 0 && bytes.getSize() > 0;)
        {
            const auto at = (size_t) random.nextInt ((int) bytes.getSize());

            switch (random.nextInt (4))
            {
                case 0:  bytes.setSize (at); break;
                case 1:  bytes[at] = (char) random.nextInt (256); break;
                case 2:  bytes.removeSection (at, (size_t) random.nextInt (64)); break;
                // An inserted byte shifts everything behind it, so offsets stored in the archive
                // no longer point where they did.
                default: { const char junk = (char) random.nextInt (256); bytes.insert (&junk, 1, at); break; }
            }
        }

        return bytes;
    }

    // Every test installs its package under the name Fuzz in its own host and starts from the same
    // good base package. Unless a test expects something specific, passing means getting through
    // the loader and staying within the allocation limit checked in TearDown.
    class SkinFuzzTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The order matters: tests replace files[0] as the skin document and files[1] as the
            // background image.
            base.addText ("skin.xml", validDocument)
                .addImage ("bg.png", makeStrip (64, 48, 1))
                .addImage ("strip.png", makeStrip (16, 8, 4));
            // Reset last, so that building the base package is not counted. What the test body
            // allocates itself does count.
            largestRequest = 0;
        }

        void TearDown() override
        {
           #if PLIX_TRACK_LARGEST_MALLOC
            EXPECT_LE (largestRequest.load(), allocationLimit);
           #endif
        }

        // Installs raw package bytes and runs everything that reads a package.
        void exercise (const juce::MemoryBlock& packageBytes)
        {
            // JUCE deletes the file when given zero bytes, so an empty block exercises the case of
            // a missing package.
            host.getSkinPackageFile ("Fuzz").replaceWithData (packageBytes.getData(), packageBytes.getSize());
            exerciseInstalled();
        }

        void exerciseInstalled()
        {
            // The verdict is dropped on purpose: the steps below run even for a package that was
            // judged invalid.
            Skin::isValidSkinPackage (host, "Fuzz");
            Skin skin (host, "Fuzz");

            // A damaged document may yield no panel. The snapshot is confined to 256 x 256, so a
            // panel with a huge declared size does not make the test itself request a huge image.
            if (auto panel = skin.createMainPanel())
                panel->createComponentSnapshot (panel->getLocalBounds().getIntersection ({ 0, 0, 256, 256 }), false);

            // Loaded directly by name, so the image decoders are tried even when the document
            // could not be used.
            skin.loadImageFromPackage ("bg.png");
            skin.loadImageFromPackage ("strip.png");
        }

        // A package whose digest matches the given inner archive, so the inner reading runs.
        void exerciseInner (const juce::MemoryBlock& inner)
        {
            // The digest is computed from the bytes as passed in, so alterations to the inner
            // archive have to be made before this call.
            exercise (makeZip ({ { "Fuzz.md5", toBytes (SkinPackage::digestOf (inner)) }, { "Fuzz.skin", inner } }));
        }

        TestSkinHost host;
        SkinPackage base;
    };
}

TEST_F (SkinFuzzTest, TheUndamagedPackageLoads)
{
    base.install (host, "Fuzz");
    Skin skin (host, "Fuzz");
    const auto panel = skin.createMainPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getNumChildComponents(), 2);

   #if PLIX_TRACK_LARGEST_MALLOC
    // The wrapper sees the decoded background's pixels, so the limit check below means something.
    EXPECT_GE (largestRequest.load(), (std::size_t) (64 * 48 * 4));
   #endif
}

TEST_F (SkinFuzzTest, DamagedAndRandomPackageFiles)
{
    // A fixed seed makes a failing sequence repeat on the next run.
    juce::Random random (562);
    const auto package = base.build ("Fuzz");

    for (int i = 0; i < 300; ++i)
        exercise (damage (package, random));

    for (int i = 0; i < 50; ++i)
    {
        juce::MemoryBlock noise ((size_t) random.nextInt (4096));
        random.fillBitsRandomly (noise.getData(), noise.getSize());
        exercise (noise);
    }

    exercise ({});
    // Just the signature that opens a zip's end record, with none of the fields that should
    // follow.
    exercise (toBytes ("PK\x05\x06"));
}

TEST_F (SkinFuzzTest, DamagedInnerArchivesWithMatchingDigests)
{
    juce::Random random (1562);
    const auto inner = base.innerArchive();

    for (int i = 0; i < 300; ++i)
        exerciseInner (damage (inner, random));
}

TEST_F (SkinFuzzTest, HostileEntryNamesAndResourceNames)
{
    SkinPackage hostile;
    hostile.addText ("skin.xml",
                     "<PluginEditor application=\"Plix-562\"><Panel name=\"MainPanel\"><controls>"
                     "<Panel><gfx resource=\"../../../../etc/passwd\"/></Panel>"
                     "<Panel><gfx resource=\"/etc/passwd\"/></Panel>"
                     "<Panel><gfx resource=\"\"/></Panel>"
                     "<Panel><gfx resource=\"" + juce::String::repeatedString ("x", 70000) + "\"/></Panel>"
                     "</controls></Panel></PluginEditor>")
           .addText ("../../escape.png", "x")
           .addText ("", "empty name")
           .addText (juce::String::repeatedString ("long/", 2000), "long name")
           .addText ("skin.xml", "<PluginEditor application=\"Plix-562\"/>"); // a second entry of the same name

    hostile.install (host, "Fuzz");
    exerciseInstalled();
    // Looks beside the skins folder, where an entry name that climbs out of it could have left a
    // file.
    EXPECT_FALSE (host.skinsFolder.getSiblingFile ("escape.png").exists());

    Skin skin (host, "Fuzz");
    // The second skin.xml contains no panel, so a main panel here comes from the first. The
    // unusable resource names must not stop it from being built either.
    EXPECT_NE (skin.createMainPanel(), nullptr);
    EXPECT_FALSE (skin.loadImageFromPackage ("../../escape.png").isValid());

    // The outer archive's entries under hostile names around the real ones.
    const auto inner = base.innerArchive();
    // No entry is called exactly Fuzz.md5: the right digest sits under a name with a path in
    // front, and the name with a trailing slash is empty.
    exercise (makeZip ({ { "../Fuzz.md5", toBytes (SkinPackage::digestOf (inner)) }, { "Fuzz.skin", inner },
                         { "Fuzz.md5/", {} }, { "", inner } }));
}

TEST_F (SkinFuzzTest, DeclaredSizesBeyondTheLimitsAreRefusedBeforeReading)
{
    // The largest 32-bit value, one byte past each limit, and two sizes that understate the real
    // content.
    const juce::uint32 sizes[] = { 0xFFFFFFFFu, (juce::uint32) Skin::maxEntryBytes + 1, (juce::uint32) Skin::maxDocumentBytes + 1, 0, 1 };

    for (auto size : sizes)
    {
        for (const char* entry : { "skin.xml", "bg.png" })
        {
            // Built afresh for each entry, so just one declared size is wrong at a time.
            auto inner = base.innerArchive();
            ASSERT_TRUE (setDeclaredSize (inner, entry, size));
            exerciseInner (inner);
        }

        auto outer = base.build ("Fuzz");
        ASSERT_TRUE (setDeclaredSize (outer, "Fuzz.skin", size));
        exercise (outer);
        // Only the declaration beyond the limit refuses; a smaller one is not trusted either way.
        EXPECT_EQ (Skin::isValidSkinPackage (host, "Fuzz"), (juce::int64) size <= Skin::maxEntryBytes) << size;
    }
}

TEST_F (SkinFuzzTest, AnEntryLongerThanItsDeclaredSizeIsCutOffAtTheLimit)
{
    // A skin.xml that inflates far beyond the document limit while declaring a few bytes.
    SkinPackage bomb;
    bomb.addText ("skin.xml", "<PluginEditor application=\"Plix-562\"><Panel name=\"MainPanel\">"
                              + juce::String::repeatedString (" ", (int) Skin::maxDocumentBytes + 1000)
                              + "</Panel></PluginEditor>");
    bomb.compressionLevel = 9;
    auto inner = bomb.innerArchive();
    // A declared size of 100 passes a check of the declaration, so the limit has to hold on the
    // bytes that are really inflated.
    ASSERT_TRUE (setDeclaredSize (inner, "skin.xml", 100));
    exerciseInner (inner);

    Skin skin (host, "Fuzz");
    // Read whole, the document would be well-formed and have a MainPanel; null shows that it did
    // not get through complete.
    EXPECT_EQ (skin.createMainPanel(), nullptr);
}

TEST_F (SkinFuzzTest, DamagedImages)
{
    juce::Random random (2562);
    const auto png = toPng (makeStrip (64, 48, 1));

    juce::MemoryOutputStream jpegOut;
    juce::JPEGImageFormat().writeImageToStream (makeStrip (64, 48, 1), jpegOut);
    const auto jpeg = jpegOut.getMemoryBlock();

    juce::MemoryOutputStream gif;
    // The length is given because the literal contains zero bytes. It is a bare GIF header for 64
    // x 48 pixels, with no image data after it.
    gif.write ("GIF89a\x40\x00\x30\x00\x80\x00\x00", 13);
    const auto gifBytes = gif.getMemoryBlock();

    // A PNG header that claims an enormous image.
    auto huge = png;
    // PNG stores width and height at offsets 16 and 20, highest byte first. Filling the upper two
    // bytes of each turns a width of 64 into 2139029568, still positive as a signed 32-bit number.
    for (int i : { 16, 17, 20, 21 })
        huge[(size_t) i] = (char) 0x7F;

    for (int i = 0; i < 100; ++i)
    {
        // All formats go in under the name bg.png, so content and extension disagree for two of
        // them. The first round uses the images unaltered, later rounds damage them.
        for (const juce::MemoryBlock* image : { &png, &jpeg, &gifBytes, static_cast<const juce::MemoryBlock*> (&huge) })
        {
            SkinPackage package (base);
            package.files[1].second = i == 0 ? *image : damage (*image, random);
            exerciseInner (package.innerArchive());
        }
    }
}

TEST_F (SkinFuzzTest, AbsurdCountsSizesAndNesting)
{
    // Zero, negatives, both ends of the 32-bit range, a number too long for 64 bits, and text that
    // is not a plain integer.
    const char* const values[] = { "0", "-1", "-2147483648", "2147483647", "99999999999999999999", "1e9", "nan", "", "x" };

    for (const char* v : values)
    {
        const juce::String value (v);
        SkinPackage package (base);
        package.files[0].second = toBytes (
            "<PluginEditor application=\"Plix-562\"><Panel name=\"MainPanel\">"
            "<gfx resource=\"strip.png\" framesNum=\"" + value + "\" transparent=\"" + value + "\"/>"
            "<size width=\"" + value + "\" height=\"" + value + "\"/><pos left=\"" + value + "\" top=\"" + value + "\"/>"
            "<controls ofsX=\"" + value + "\" ofsY=\"" + value + "\"><Panel><gfx resource=\"bg.png\" framesNum=\"" + value + "\"/>"
            "<size width=\"" + value + "\" height=\"" + value + "\"/></Panel></controls></Panel></PluginEditor>");
        // Whether a panel results is left open; what bounds a frame count of 2147483647 is the
        // allocation check in TearDown.
        exerciseInner (package.innerArchive());
    }

    // Elements nested far deeper than any skin: refused before the parser recurses into them.
    for (const char* nest : { "<Panel>", "<Panel><controls>", "<x a='>'>" })
    {
        // The second pattern opens two levels per repeat, 400000 in all. The third has a > inside
        // a quoted attribute value, where it does not end the tag.
        SkinPackage package (base);
        package.files[0].second = toBytes ("<PluginEditor application=\"Plix-562\"><Panel name=\"MainPanel\"><controls>"
                                           + juce::String::repeatedString (nest, 200000) + "</controls></Panel></PluginEditor>");
        package.install (host, "Fuzz");
        Skin skin (host, "Fuzz");
        EXPECT_EQ (skin.createMainPanel(), nullptr) << nest;
    }

    // Nesting within the limit still builds.
    SkinPackage nested (base);
    // Three outer elements plus 100 times two make 203 levels. The tags are balanced, unlike those
    // above, so depth is the one thing under test.
    nested.files[0].second = toBytes ("<PluginEditor application=\"Plix-562\"><Panel name=\"MainPanel\"><controls>"
                                      + juce::String::repeatedString ("<Panel><controls>", 100)
                                      + juce::String::repeatedString ("</controls></Panel>", 100)
                                      + "</controls></Panel></PluginEditor>");
    nested.install (host, "Fuzz");
    Skin skin (host, "Fuzz");
    EXPECT_NE (skin.createMainPanel(), nullptr);
}
