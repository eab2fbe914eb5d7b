// Every reader of definition and preset files meets truncated, damaged and
// random XML: it must give a clear empty or false result, never crash.
// (Built into the sanitizer build as well, where a stray read fails the run.)

#include "framework/parameters/FloatParameter.h"
#include "framework/parameters/IntParameter.h"
#include "framework/parameters/ParameterManager.h"
#include "framework/presets/FilePreset.h"
#include "framework/presets/Preset.h"
#include "framework/presets/PresetTags.h"
#include "framework/resources/BundleResources.h"
#include "framework/resources/XmlReader.h"

#include <gtest/gtest.h>

namespace
{
    // Some tags differ only in case and one is simply unknown, so near misses are tried along with
    // names that match.
    const char* const tagNames[] = { "Preset", "preset", "param", "PARAM", "ExtraData", "PluginParameters", "x" };
    const char* const attributeNames[] = { "name", "value", "index", "type", "min", "max", "enum", "auto",
                                           "rating", "tags", "author", "id", "Name", "INDEX" };
    // Includes integers at and beyond the 32-bit limits, numbers too large for a float, words
    // where numbers are expected, and separators without content. The ampersand is already
    // escaped, so this value does not break the markup.
    const char* const attributeValues[] = { "", "0", "-1", "1", "2147483647", "-2147483648", "99999999999999999999",
                                            "1e39", "-1e39", "nan", "inf", "0x10", "abc", "float", "int", "enum",
                                            "note", "string", "bool", "state", "logic", "answer", "Float", ";;",
                                            "a:b|c;", "|||", "C-5", "G-H", "yes", " t", "\xc3\xa9", "&amp;", "Cutoff" };

    // Random but well-formed documents built from the names the readers look for.
    juce::String randomDocument (juce::Random& random, int depth = 0)
    {
        juce::String text ("<");
        const juce::String tag (tagNames[random.nextInt (juce::numElementsInArray (tagNames))]);
        text << tag;

        for (int a = random.nextInt (6); --a >= 0;)
        {
            // Decoded as UTF-8 because one of the values holds a two-byte character.
            const juce::String value = juce::String::fromUTF8 (attributeValues[random.nextInt (juce::numElementsInArray (attributeValues))]);
            // The counter keeps attribute names distinct within one element, since XML forbids
            // repeating a name there.
            text << ' ' << attributeNames[random.nextInt (juce::numElementsInArray (attributeNames))] << a
                 << "=\"" << value << '"';
        }

        // Elements at depth 4 always close at once, which limits the nesting to five levels and
        // ends the recursion.
        if (depth > 3 || random.nextInt (3) == 0)
            return text + "/>";

        text << '>';

        for (int c = random.nextInt (5); --c >= 0;)
            text << (random.nextInt (4) == 0 ? juce::String ("text & more") : randomDocument (random, depth + 1));

        return text + "</" + tag + ">";
    }

    // Damage: cut it short, flip bytes, insert markup characters, drop pieces.
    juce::String damage (const juce::String& original, juce::Random& random)
    {
        // Edits work on the UTF-8 bytes and not on characters, so a single one can split a
        // multi-byte character.
        juce::MemoryBlock bytes (original.toRawUTF8(), original.getNumBytesAsUTF8());
        static const char markup[] = "<>/=\"'&;:|! \n";

        // Makes one to eight edits and stops early once nothing is left, because a random position
        // needs a range above zero.
        for (int edits = 1 + random.nextInt (8); --edits >= 0 && bytes.getSize() > 0;)
        {
            const auto at = (size_t) random.nextInt ((int) bytes.getSize());

            switch (random.nextInt (4))
            {
                case 0:  bytes.setSize (at); break;
                case 1:  bytes[at] = (char) random.nextInt (256); break;
                // The size is reduced by one so that the string's closing zero byte is never
                // inserted.
                case 2:  bytes.insert (&markup[random.nextInt ((int) sizeof (markup) - 1)], 1, at); break;
                // Removes up to 15 bytes. A section that would run past the end is cut off there
                // by JUCE.
                default: bytes.removeSection (at, (size_t) random.nextInt (16)); break;
            }
        }

        // The bytes may no longer be valid UTF-8, so they go back to text through the reader's own
        // conversion.
        return XmlReader::textFromBytes (bytes);
    }

    class ReaderFuzzTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            folder = juce::File::createTempFile ("plix-fuzz");
            ASSERT_TRUE (folder.createDirectory());

            // Cutoff is also among the random attribute values and in the entity test, so a lookup
            // by name can find a real parameter.
            manager.addParameter (new FloatParameter (40, "Cutoff", 0.0f, 1.0f, 0.5f));
            manager.addParameter (new IntParameter (3, "Output", 1, 11, 1));
        }

        void TearDown() override
        {
            // The override is set through a free function and would outlive the fixture, so it is
            // cleared before the folder it may name is deleted.
            setBundleResourceOverrideFolder ({});
            folder.deleteRecursively();
        }

        // Every reader of this part of the framework, on one text.
        void feedToEveryReader (const juce::String& text, bool viaFiles)
        {
            PresetTags tags (text);
            // The tags need not reproduce the input, but the text they write must read back to the
            // same text.
            EXPECT_EQ (PresetTags (tags.toString()).toString(), tags.toString());

            for (bool outerOnly : { false, true })
            {
                // For text that cannot be parsed this may hold nothing, and the readers below are
                // then given that null pointer too.
                const auto xml = XmlReader::parse (text, outerOnly);

                Preset preset ("kept", "id");
                // The result is ignored, because refusing the text and accepting it are both
                // allowed.
                preset.fromXml (xml.get(), &manager, outerOnly);
                // Whatever the input left in the preset, the XML written from it has to load
                // again.
                EXPECT_TRUE (Preset().fromXml (preset.toXml (&manager).get(), &manager, false));

                // A new manager for each pass, so definitions from one text neither pile up nor
                // reach the fixture's manager.
                ParameterManager definitions;
                definitions.loadDefinitions (xml.get());

                // Asks for indices below zero and for ones that may have no parameter.
                for (int i = -1; i < 20; ++i)
                    definitions.getText (i);
            }

            if (! viaFiles)
                return;

            const auto file = folder.getChildFile ("fuzz.xml");
            // appendData writes at the end of an existing file, so without this the texts of
            // earlier calls would pile up.
            file.deleteFile();
            ASSERT_TRUE (file.create());
            ASSERT_TRUE (file.appendData (text.toRawUTF8(), text.getNumBytesAsUTF8()));

            for (bool headerOnly : { false, true })
            {
                FilePreset preset (file);
                preset.loadFromFile (file, &manager, headerOnly);
            }

            Preset header;
            header.author = "Someone";
            // Comes after the loads, which therefore see the text as written. The resource readers
            // below get the file as this call leaves it.
            header.updateFileHeader (file, 6);

            // Makes the resource name resolve to the test file, so the definition reader and the
            // image reader both receive it, the latter getting XML where it expects an image.
            setBundleResourceOverrideFolder (folder);
            ParameterManager definitions;
            definitions.loadDefinitionsFromResource ("fuzz.xml");
            getBundleResourceAsImage ("fuzz.xml");
            setBundleResourceOverrideFolder ({});
        }

        ParameterManager manager;
        juce::File folder;
    };
}

TEST_F (ReaderFuzzTest, TruncatedDocumentsAtEveryLength)
{
    const juce::String seeds[] = {
        juce::File (PLIX_TEST_DATA_DIR).getChildFile ("manager/parameters.xml").loadFileAsString(),
        juce::File (PLIX_TEST_DATA_DIR).getChildFile ("presets/golden.preset").loadFileAsString(),
    };

    for (const auto& seed : seeds)
    {
        // A file that cannot be read gives an empty string, and the loop below would then pass
        // without feeding anything.
        ASSERT_TRUE (seed.isNotEmpty());
        const int length = seed.length();

        // Takes about 120 cuts per document, or every length when it is shorter: 3,000 characters
        // give a step of 25. Cuts divisible by 4 go through the file readers too.
        for (int cut = 0; cut < length; cut += juce::jmax (1, length / 120))
            feedToEveryReader (seed.substring (0, cut), cut % 4 == 0);
    }
}

TEST_F (ReaderFuzzTest, DamagedAndRandomDocuments)
{
    // A fixed seed repeats the same inputs on every run, so a failure can be reproduced.
    juce::Random random (20261212);
    const juce::String seeds[] = {
        juce::File (PLIX_TEST_DATA_DIR).getChildFile ("manager/parameters.xml").loadFileAsString(),
        juce::File (PLIX_TEST_DATA_DIR).getChildFile ("presets/golden.preset").loadFileAsString(),
        getBundleResourceAsString ("parameters.xml").substring (0, 3000),
    };

    // Each round damages the intact seed again, so no text carries more than eight edits.
    for (const auto& seed : seeds)
        for (int round = 0; round < 100; ++round)
            feedToEveryReader (damage (seed, random), round % 10 == 0);

    for (int round = 0; round < 200; ++round)
    {
        // The same document is fed whole and then damaged, which separates trouble with odd
        // content from trouble with broken markup.
        const auto document = randomDocument (random);
        feedToEveryReader (document, round % 10 == 0);
        feedToEveryReader (damage (document, random), false);
    }
}

TEST_F (ReaderFuzzTest, RandomBytes)
{
    juce::Random random (562);

    for (int round = 0; round < 200; ++round)
    {
        // Between 0 and 399 bytes, so an empty input can occur.
        juce::MemoryBlock bytes ((size_t) random.nextInt (400));
        random.fillBitsRandomly (bytes.getData(), bytes.getSize());

        // Random bytes rarely begin like markup. Giving every other round a real opening tag lets
        // the parser get as far as reading attributes.
        if (round % 2 == 0 && bytes.getSize() > 8)
            bytes.copyFrom ("<Preset ", 0, 8);

        feedToEveryReader (XmlReader::textFromBytes (bytes), round % 10 == 0);
    }
}

TEST_F (ReaderFuzzTest, EntityDefinitionsNeitherLoopNorReachOutsideTheText)
{
    juce::String laughs ("<!DOCTYPE Preset [<!ENTITY a0 \"ha\">");

    // Each entity names the one before it twice, so the length doubles 29 times: a29 would expand
    // to 2 * 2^29 characters, about a billion.
    for (int i = 1; i < 30; ++i)
        laughs << "<!ENTITY a" << i << " \"&a" << (i - 1) << ";&a" << (i - 1) << ";\">";

    laughs << "]><Preset name=\"&a29;\"><param name=\"Cutoff\" value=\"&a29;\"/></Preset>";

    // After the doubling chain come an entity that names itself, a pair that name each other, and
    // three ways of pulling in an outside file: as the document type, as a parameter entity and as
    // a general entity.
    const juce::String documents[] = {
        laughs,
        "<!DOCTYPE Preset [<!ENTITY a \"&a;\">]><Preset name='&a;' author='&a;'>&a;</Preset>",
        "<!DOCTYPE Preset [<!ENTITY b \"&c;\"><!ENTITY c \"&b;\">]><Preset name='&b;'/>",
        "<!DOCTYPE Preset SYSTEM \"/etc/passwd\"><Preset name='&root;'/>",
        "<!DOCTYPE Preset [<!ENTITY % p SYSTEM \"/etc/passwd\"> %p;]><Preset name='x'/>",
        "<!DOCTYPE Preset [<!ENTITY f SYSTEM \"/etc/passwd\">]><Preset name='&f;'/>",
    };

    for (const auto& document : documents)
    {
        feedToEveryReader (document, true);

        Preset preset;
        XmlReader::Failure failure {};
        const auto xml = XmlReader::parse (document, false, &failure);
        // Every one of these has to be refused for carrying a document type at all, whatever its
        // entities say.
        EXPECT_EQ (failure, XmlReader::Failure::documentType) << document;
        preset.fromXml (xml.get(), &manager, false);
        // Looks for text that the outside file would have brought into the name, and the length
        // check below catches an expansion that stopped partway.
        EXPECT_FALSE (preset.name.contains ("root:")) << document;
        EXPECT_LT (preset.name.length(), 100000) << document;
    }
}
