/*
 * Checks Preset and FilePreset in memory and on disk: the exact bytes written, what a reader
 * accepts or skips, and what survives a failure. In memory a value is tied to a parameter index,
 * in the file to the parameter's name, and the ParameterManager translates between the two in both
 * directions. A golden file pins down the format, while small XML texts cover the odd cases. The
 * tests on failure compare the state before and after, since a load or save that returns false
 * must leave the preset or the old file as it was.
 */
#include "framework/parameters/EnumParameter.h"
#include "framework/parameters/FloatParameter.h"
#include "framework/parameters/IntParameter.h"
#include "framework/parameters/ParameterManager.h"
#include "framework/parameters/StringParameter.h"
#include "framework/presets/FilePreset.h"
#include "framework/presets/Preset.h"
#include "framework/resources/XmlReader.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace
{
    // The folder comes from the build as a macro and belongs to the test data, so it is not
    // removed after a test as the scratch folder is.
    juce::File dataFile (const char* name)
    {
        return juce::File (PLIX_TEST_DATA_DIR).getChildFile ("presets").getChildFile (name);
    }

    // A file that cannot be read gives an empty block, so two missing files would compare as
    // equal. That is why the golden test first makes sure that its file exists.
    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block;
    }

    // A small parameter set and a scratch folder for the files of one test.
    class PresetTest : public ::testing::Test
    {
    protected:
        // The tests use the bare indices: 2 is the name, 3 the output, 18 the effect and 40 the
        // cutoff. An index without an entry here has no name to be written under.
        PresetTest()
        {
            manager.addParameter (new StringParameter (2, "Preset Name", "Default"));
            manager.addParameter (new IntParameter (3, "Output", 1, 11, 1));
            manager.addParameter (new EnumParameter (18, "Insert Effect", "Bypass;Chorus;Phaser", "Bypass"));
            manager.addParameter (new FloatParameter (40, "Cutoff", 0.0f, 1.0f, 0.5f));
            manager.addParameter (new FloatParameter (1040, "Layer 1 Cutoff", 0.0f, 1.0f, 0.5f));
        }

        void SetUp() override
        {
            folder = juce::File::createTempFile ("plix-presets");
            ASSERT_TRUE (folder.createDirectory());
        }

        void TearDown() override { folder.deleteRecursively(); }

        // The two false arguments ask for UTF-8 without a byte order mark, and the explicit line
        // end keeps the bytes the same on every platform.
        juce::File writeFile (const char* name, const juce::String& text)
        {
            auto file = folder.getChildFile (name);
            file.replaceWithText (text, false, false, "\n");
            return file;
        }

        // The golden preset as built in code.
        std::unique_ptr<Preset> makeGolden() const
        {
            auto preset = std::make_unique<Preset> ("Golden Pad", "gold-001");
            preset->application = "Plix-562";
            preset->category = "Pads";
            preset->version = "1.0";
            // The two escaped bytes are one UTF-8 letter, and the second escape ends before the r
            // because r is not a hex digit. The ampersand, quotes and angle brackets must be
            // escaped in the XML and come back unchanged.
            preset->author = juce::String (juce::CharPointer_UTF8 ("J\xc3\xb6rg & \"Friends\" <studio>"));
            preset->setRating (4);
            preset->tags = PresetTags ("mood:dark|warm;type:pad");
            // Added out of index order on purpose: 3, 40, 18, 2, 1040. Saving and loading must
            // keep this order, so position 3 holds index 2 after a round trip.
            preset->addValue (new PresetParameterValue (3, "7"));
            preset->addValue (new PresetParameterValue (40, "0.123456789"));
            preset->addValue (new PresetParameterValue (18, "Chorus"));
            preset->addValue (new PresetParameterValue (2, "A long name that is written beyond sixty characters & more <text>"));
            preset->addValue (new PresetParameterValue (1040, "1"));

            auto* matrices = new juce::XmlElement ("ModulationMatrixes");
            auto* matrix = matrices->createNewChildElement ("ModulationMatrix");
            matrix->setAttribute ("layer", 0);
            auto* assignment = matrix->createNewChildElement ("assignment");
            assignment->setAttribute ("source", "LFO 1");
            assignment->setAttribute ("parameter", "Cutoff");
            assignment->setAttribute ("amount", 0.25);
            // The children already belong to matrices, so handing over the top element passes on
            // the whole tree.
            preset->setExtraData (matrices);
            return preset;
        }

        ParameterManager manager;
        juce::File folder;
    };
}

TEST_F (PresetTest, GoldenFileRoundTripsByteForByte)
{
    const auto golden = dataFile ("golden.preset");

    // PLIX_WRITE_GOLDEN=1 rewrites the golden file after an intended format change.
    if (juce::SystemStats::getEnvironmentVariable ("PLIX_WRITE_GOLDEN", {}).isNotEmpty())
    {
        // Writes the file that the checks below compare with, so a run with this variable set
        // passes against its own output and says nothing about the former format.
        ASSERT_TRUE (makeGolden()->saveToFile (golden, &manager));
    }

    ASSERT_TRUE (golden.existsAsFile());

    // What the code builds is what the golden file holds...
    const auto built = folder.getChildFile ("built.preset");
    ASSERT_TRUE (makeGolden()->saveToFile (built, &manager));
    EXPECT_EQ (bytesOf (built), bytesOf (golden));

    // ...and reading it and writing it again changes no byte.
    Preset reread;
    // The last argument asks for the header alone when true. Here the values and extra data are
    // needed too, as they are part of the bytes compared.
    ASSERT_TRUE (reread.loadFromFile (golden, &manager, false));
    const auto copy = folder.getChildFile ("copy.preset");
    ASSERT_TRUE (reread.saveToFile (copy, &manager));
    EXPECT_EQ (bytesOf (copy), bytesOf (golden));

    EXPECT_EQ (reread.name, "Golden Pad");
    EXPECT_EQ (reread.author, juce::String (juce::CharPointer_UTF8 ("J\xc3\xb6rg & \"Friends\" <studio>")));
    EXPECT_EQ (reread.getRating(), 4);
    EXPECT_EQ (reread.tags.toString(), "mood:dark|warm;type:pad");
    ASSERT_EQ (reread.getNumValues(), 5);
    EXPECT_EQ (reread.getValue (3)->getIndex(), 2);
    EXPECT_EQ (reread.getValue (3)->getValue(), "A long name that is written beyond sixty characters & more <text>");
    ASSERT_NE (reread.getExtraData(), nullptr);
    EXPECT_EQ (reread.getExtraData()->getTagName(), "ModulationMatrixes");
}

TEST_F (PresetTest, AttributesAreWrittenInOrderAndOnlyWhenTheyHaveSomethingToSay)
{
    Preset preset ("Plain", {});
    preset.addValue (new PresetParameterValue (40, "0.5"));
    // No parameter has this index, so there is no name to write and the value is left out. This is
    // why a single child element is expected below.
    preset.addValue (new PresetParameterValue (12345, "no parameter has this index"));

    auto xml = preset.toXml (&manager);
    ASSERT_EQ (xml->getNumAttributes(), 1);
    EXPECT_EQ (xml->getAttributeName (0), "name");
    ASSERT_EQ (xml->getNumChildElements(), 1);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("name"), "Cutoff");

    // With the name cleared nothing is left to say, so the element carries no attributes, not even
    // an empty name.
    preset.name = {};
    EXPECT_EQ (preset.toXml (&manager)->getNumAttributes(), 0);

    // The golden preset's attributes come in the fixed order.
    const auto golden = makeGolden()->toXml (&manager);
    const juce::StringArray order { "name", "application", "category", "version", "author", "id", "rating", "tags" };

    // Checked before the loop, so an extra attribute at the end cannot slip through a comparison
    // that walks the expected names alone.
    ASSERT_EQ (golden->getNumAttributes(), order.size());

    for (int i = 0; i < order.size(); ++i)
        EXPECT_EQ (golden->getAttributeName (i), order[i]);
}

TEST_F (PresetTest, OutOfRangeOrUnreadableRatingsAreIgnored)
{
    struct Case { const char* attribute; int expected; bool set; };
    // An unrated preset reports 3, the same number as a real rating of 3, so the flag is needed to
    // tell them apart. Ratings run from 1 to 5: 0 and 6 lie just outside and are ignored. The
    // attribute is found in any case, and a leading space before the number does no harm.
    const Case fromUnset[] = {
        { "rating=\"0\"", 3, false }, { "rating=\"6\"", 3, false }, { "rating=\"abc\"", 3, false },
        { "rating=\"-2\"", 3, false }, { "", 3, false }, { "rating=\"1\"", 1, true },
        { "rating=\"5\"", 5, true }, { "RATING=\" 2\"", 2, true }, { "rating=\"3\"", 3, true },
    };

    for (const auto& c : fromUnset)
    {
        Preset preset;
        const auto xml = XmlReader::parse ("<Preset " + juce::String (c.attribute) + "/>");
        ASSERT_TRUE (preset.fromXml (xml.get(), &manager, false)) << c.attribute;
        EXPECT_EQ (preset.getRating(), c.expected) << c.attribute;
        EXPECT_EQ (preset.isRatingSet(), c.set) << c.attribute;

        // A rating that was read is written back; a preset never rated writes none.
        EXPECT_EQ (preset.toXml (&manager)->hasAttribute ("rating"), c.set) << c.attribute;
    }

    Preset rated;
    rated.setRating (4);
    const auto bad = XmlReader::parse ("<Preset rating='6'/>");
    // An unusable rating in a file must leave the earlier 4 alone instead of falling back to the
    // default.
    rated.fromXml (bad.get(), &manager, false);
    EXPECT_EQ (rated.getRating(), 4);
    EXPECT_TRUE (rated.isRatingSet());

    // The setter keeps the same range as the reader, so 0 and 9 change nothing.
    rated.setRating (0);
    rated.setRating (9);
    EXPECT_EQ (rated.getRating(), 4);
}

TEST_F (PresetTest, ReadingSkipsUnknownNamesAndHeaderOnlyLeavesNoValues)
{
    // Tags and attributes come in mixed case and must still be found. "Gone Parameter" has no
    // parameter, and the other element is no param although it names one, so two values remain:
    // Cutoff and then Output.
    const auto file = writeFile ("mixed.preset",
        "<?xml version='1.0'?><preset name='Inside' Author='Ann' tags='a:b'>"
        "<param name='Cutoff' value='0.75'/><param name='Gone Parameter' value='1'/>"
        "<PARAM NAME='Output' VALUE='4'/><other name='Cutoff' value='0.1'/></preset>");

    Preset preset;
    ASSERT_TRUE (preset.loadFromFile (file, &manager, false));
    EXPECT_EQ (preset.name, "Inside");
    EXPECT_EQ (preset.author, "Ann");
    ASSERT_EQ (preset.getNumValues(), 2);
    EXPECT_EQ (preset.getValue (0)->getIndex(), 40);
    EXPECT_EQ (preset.getValue (0)->getValue(), "0.75");
    EXPECT_EQ (preset.getValue (1)->getIndex(), 3);
    EXPECT_EQ (preset.getValue (2), nullptr);
    EXPECT_EQ (preset.getValue (-1), nullptr);

    // Saving again loses the unknown parameter for good.
    const auto again = folder.getChildFile ("again.preset");
    // The skipped parameter was not kept anywhere in the preset, so there is nothing to write back
    // for it.
    ASSERT_TRUE (preset.saveToFile (again, &manager));
    EXPECT_FALSE (again.loadFileAsString().contains ("Gone Parameter"));

    ASSERT_TRUE (preset.loadFromFile (file, &manager, true));
    // A header-only load drops the values of the load before it, so a preset cannot show one
    // file's header with another's values.
    EXPECT_EQ (preset.getNumValues(), 0);

    EXPECT_EQ (preset.name, "Inside");
    EXPECT_EQ (preset.tags.toString(), "a:b");

    // Header-only reading needs only a complete opening tag.
    const auto cut = writeFile ("cut.preset", "<Preset name='Cut' id='c'><param name='Cutoff' value='0.1'");
    // The opening tag is complete but the param is cut off. A full load must refuse the file and
    // keep the former name, while a header-only load stops early enough to succeed.
    EXPECT_FALSE (preset.loadFromFile (cut, &manager, false));
    EXPECT_EQ (preset.name, "Inside");
    ASSERT_TRUE (preset.loadFromFile (cut, &manager, true));
    EXPECT_EQ (preset.name, "Cut");
}

TEST_F (PresetTest, MissingUnparsableOrForeignFilesChangeNothing)
{
    // The broken file ends inside its opening tag, so even a header-only load has to fail. The
    // foreign one is well formed and holds a known param, which leaves its root tag as the reason
    // to refuse it. The last entry is a folder.
    const juce::File files[] = {
        folder.getChildFile ("missing.preset"),
        writeFile ("broken.preset", "<Preset name='x' author"),
        writeFile ("foreign.preset", "<UserSettings application='Plix-562'><param name='Cutoff' value='0.1'/></UserSettings>"),
        writeFile ("empty.preset", ""),
        folder,
    };

    for (const auto& file : files)
    {
        for (bool headerOnly : { false, true })
        {
            // Built anew for each combination, so a change made by one failed load cannot hide or
            // cause another.
            Preset preset ("Kept", "id-1");
            preset.addValue (new PresetParameterValue (40, "0.5"));
            preset.setRating (2);

            EXPECT_FALSE (preset.loadFromFile (file, &manager, headerOnly)) << file.getFileName();
            EXPECT_EQ (preset.name, "Kept");
            EXPECT_EQ (preset.id, "id-1");
            EXPECT_EQ (preset.getRating(), 2);
            ASSERT_EQ (preset.getNumValues(), 1) << file.getFileName();
            EXPECT_EQ (preset.getValue (0)->getValue(), "0.5");
        }
    }
}

TEST_F (PresetTest, AddMissingValuesFromNeverReplacesAValue)
{
    Preset loaded;
    loaded.addValue (new PresetParameterValue (40, "0.9"));
    loaded.addValue (new PresetParameterValue (3, "2"));

    Preset templatePreset;
    templatePreset.addValue (new PresetParameterValue (2, "Default"));
    templatePreset.addValue (new PresetParameterValue (40, "0.5"));
    templatePreset.addValue (new PresetParameterValue (18, "Bypass"));
    templatePreset.addValue (new PresetParameterValue (18, "Chorus")); // same index twice: both are copied

    loaded.addMissingValuesFrom (templatePreset);
    // Each index is already present, so merging a preset into itself must add nothing, and must
    // not grow the list while walking it.
    loaded.addMissingValuesFrom (loaded);

    // Own values stay in front and untouched, so 40 keeps "0.9". Missing ones follow in the
    // template's order. Both entries for 18 arrive, so the first copy must not make the second
    // count as present.
    const std::pair<int, const char*> expected[] = { { 40, "0.9" }, { 3, "2" }, { 2, "Default" }, { 18, "Bypass" }, { 18, "Chorus" } };
    ASSERT_EQ (loaded.getNumValues(), 5);

    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (loaded.getValue (i)->getIndex(), expected[i].first);
        EXPECT_EQ (loaded.getValue (i)->getValue(), expected[i].second);
    }

    // The copies are independent of the template.
    templatePreset.clearValues();
    EXPECT_EQ (loaded.getValue (2)->getValue(), "Default");
}

TEST_F (PresetTest, SortingOrdersByIndexOrByTheGivenComparator)
{
    Preset preset;

    // The extremes are there for comparators that subtract: the largest int minus -5 does not fit
    // into an int and could turn the order round. The 3 appears twice to show that equal indices
    // are both kept.
    for (int index : { 40, std::numeric_limits<int>::min(), 3, std::numeric_limits<int>::max(), -5, 3 })
        preset.addValue (new PresetParameterValue (index, juce::String (index)));

    // Captures the preset by reference, so each call shows the order at that moment.
    const auto indices = [&preset]
    {
        std::vector<int> result;
        for (int i = 0; i < preset.getNumValues(); ++i)
            result.push_back (preset.getValue (i)->getIndex());
        return result;
    };

    preset.sortParameters();
    const std::vector<int> ascending { std::numeric_limits<int>::min(), -5, 3, 3, 40, std::numeric_limits<int>::max() };
    EXPECT_EQ (indices(), ascending);
    preset.sortParameters();
    EXPECT_EQ (indices(), ascending);

    struct Descending : Preset::Comparator
    {
        int compareElements (const PresetParameterValue* a, const PresetParameterValue* b) const override
        {
            // Swapping the two arguments reverses the base order without negating its result.
            return Preset::Comparator::compareElements (b, a);
        }
    };

    preset.sortParameters (Descending());
    EXPECT_EQ (indices(), std::vector<int> (ascending.rbegin(), ascending.rend()));
    EXPECT_TRUE (preset.hasValueFor (std::numeric_limits<int>::max()));
}

TEST_F (PresetTest, ExtraDataIsReplacedOnlyByAnExtraDataElementWithAChild)
{
    Preset preset;
    auto* first = new juce::XmlElement ("First");
    preset.setExtraData (first);
    // Handing in the element already held must not delete it, or the preset would keep a pointer
    // to freed memory.
    preset.setExtraData (first); // the same element: kept
    EXPECT_EQ (preset.getExtraData(), first);

    // Text alone does not count as a child element, so the data held before stays in place.
    const auto withoutChild = XmlReader::parse ("<Preset><ExtraData>just text</ExtraData></Preset>");
    preset.fromXml (withoutChild.get(), &manager, false);
    EXPECT_EQ (preset.getExtraData(), first);

    // The tag is found in any case and its leading text is skipped. Second is taken as the first
    // real element, while Third and the later ExtraData are ignored. From here on first has been
    // replaced and is not used again.
    const auto withChild = XmlReader::parse ("<Preset><extradata>text<Second a='1'/><Third/></extradata><ExtraData><Fourth/></ExtraData></Preset>");
    preset.fromXml (withChild.get(), &manager, false);
    ASSERT_NE (preset.getExtraData(), nullptr);
    EXPECT_EQ (preset.getExtraData()->getTagName(), "Second");

    // Header-only reading never touches the extra data.
    const auto other = XmlReader::parse ("<Preset><ExtraData><Fifth/></ExtraData></Preset>");
    preset.fromXml (other.get(), &manager, true);
    EXPECT_EQ (preset.getExtraData()->getTagName(), "Second");
}

TEST_F (PresetTest, FilePresetTakesItsNameFromTheFile)
{
    const auto file = writeFile ("Warm Strings.mvtimbre", "<Preset name='Something Else' author='Bo'><param name='Cutoff' value='0.2'/></Preset>");

    FilePreset preset (file);
    // The name is set from the file name without its extension, before anything is read.
    EXPECT_EQ (preset.name, "Warm Strings");
    // The file's header says "Something Else", and the load must not let that win over the file
    // name.
    ASSERT_TRUE (preset.loadFromOwnFile (&manager));
    EXPECT_EQ (preset.name, "Warm Strings");
    EXPECT_EQ (preset.author, "Bo");
    EXPECT_EQ (preset.getNumValues(), 1);

    ASSERT_TRUE (preset.saveToOwnFile (&manager));
    EXPECT_EQ (preset.name, "Warm Strings");
    const auto written = XmlReader::parseFile (file);
    ASSERT_NE (written, nullptr);
    // The name is left out of the file because the file name already carries it. A stored copy
    // would go stale once the file is renamed.
    EXPECT_FALSE (written->hasAttribute ("name"));
    EXPECT_EQ (written->getStringAttribute ("author"), "Bo");

    // A file preset with no header writes no attributes at all.
    FilePreset bare (folder.getChildFile ("Bare.mvtimbre"));
    ASSERT_TRUE (bare.saveToOwnFile (&manager));
    EXPECT_EQ (XmlReader::parseFile (bare.getFile())->getNumAttributes(), 0);

    const auto other = folder.getChildFile ("Renamed.mvtimbre");
    ASSERT_TRUE (preset.saveToFile (other, &manager));
    // Saving elsewhere makes the new file the preset's own, and the name follows it.
    EXPECT_EQ (preset.getFile(), other);
    EXPECT_EQ (preset.name, "Renamed");
}

TEST_F (PresetTest, UpdateFileHeaderRewritesOnlyTheMaskedAttributes)
{
    // The author is spelled with a capital here, so an update has to find the attribute in any
    // case and not add a second one beside it.
    const char* original = "<Preset Author='Old' id='old-id' category='Bass'><param name='Cutoff' value='0.2'/>"
                           "<ExtraData><Keep x='1'/></ExtraData></Preset>";
    struct Case { int mask; const char* author; const char* id; const char* expectedAuthor; const char* expectedId; };
    // The mask is made of bits: 2 selects the author, 4 the id and 6 both. An empty text with its
    // bit set removes the attribute, shown as nullptr. Mask 1 selects neither, so both old values
    // stay and the call still returns true.
    const Case cases[] = {
        { 2, "New", "new-id", "New", "old-id" },
        { 4, "New", "new-id", "Old", "new-id" },
        { 6, "New", "new-id", "New", "new-id" },
        { 6, "", "", nullptr, nullptr },
        { 1, "New", "new-id", "Old", "old-id" },
    };

    for (const auto& c : cases)
    {
        const auto file = writeFile ("header.preset", original);
        Preset source;
        source.author = c.author;
        source.id = c.id;

        ASSERT_TRUE (source.updateFileHeader (file, c.mask));

        const auto xml = XmlReader::parseFile (file);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (XmlReader::hasAttribute (*xml, "author"), c.expectedAuthor != nullptr) << c.mask;
        EXPECT_EQ (XmlReader::hasAttribute (*xml, "id"), c.expectedId != nullptr) << c.mask;

        if (c.expectedAuthor != nullptr)
        {
            EXPECT_EQ (XmlReader::getAttribute (*xml, "author"), c.expectedAuthor);
        }

        if (c.expectedId != nullptr)
        {
            EXPECT_EQ (XmlReader::getAttribute (*xml, "id"), c.expectedId);
        }

        // What the mask does not name must survive the rewrite: the category, the param and the
        // nested extra data.
        EXPECT_EQ (xml->getStringAttribute ("category"), "Bass");
        EXPECT_EQ (xml->getNumChildElements(), 2);
        EXPECT_NE (xml->getChildByName ("ExtraData")->getChildByName ("Keep"), nullptr);
    }

    // A file that is not a preset is left byte for byte as it was.
    const auto foreign = writeFile ("foreign.preset", "<Skin author='Someone'/>");
    const auto before = bytesOf (foreign);
    Preset source;
    source.author = "Me";
    // The root tag is checked before writing, so another kind of file is refused, and an update
    // does not create a file that is missing.
    EXPECT_FALSE (source.updateFileHeader (foreign, 6));
    EXPECT_FALSE (source.updateFileHeader (folder.getChildFile ("missing.preset"), 6));
    EXPECT_EQ (bytesOf (foreign), before);
    EXPECT_FALSE (folder.getChildFile ("missing.preset").exists());
}

TEST_F (PresetTest, AFailedWriteReturnsFalseAndKeepsTheOldFile)
{
    const auto preset = makeGolden();

    // The missing parent folder makes the save fail.
    EXPECT_FALSE (preset->saveToFile (folder.getChildFile ("no such folder").getChildFile ("x.preset"), &manager));

    // A folder in the way is not replaced, empty or not.
    const auto inTheWay = folder.getChildFile ("in the way.preset");
    ASSERT_TRUE (inTheWay.createDirectory());
    EXPECT_FALSE (preset->saveToFile (inTheWay, &manager));
    EXPECT_TRUE (inTheWay.isDirectory());
    // With a file inside, the folder is no longer empty. Both states are tried because an empty
    // folder is easier to remove by mistake.
    inTheWay.getChildFile ("inside.txt").replaceWithText ("x");
    EXPECT_FALSE (preset->saveToFile (inTheWay, &manager));
    EXPECT_TRUE (inTheWay.isDirectory());

    // A successful save over an old file leaves only the new file behind.
    const auto target = writeFile ("target.preset", "<Preset name='old'/>");
    ASSERT_TRUE (preset->saveToFile (target, &manager));
    // Counts files directly in the scratch folder, so the folder in the way and the text inside it
    // do not matter. The one file is the target, with no temporary file next to it.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);

}

TEST_F (PresetTest, AWriteThatFailsMidwayKeepsTheOldFile)
{
    const auto target = writeFile ("target.preset", "<Preset name='old'/>");
    const auto before = bytesOf (target);

    // Files may not grow beyond 64 bytes for a moment (this holds for root as well),
    // so the write fails after its first bytes, as on a full disk.
    struct rlimit saved {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write return an error that the code under test can handle.
    const auto oldHandler = std::signal (SIGXFSZ, SIG_IGN);
    // Copying keeps the hard limit and lowers just the soft one, which a process may raise again
    // without special rights.
    struct rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);

    // The results are kept and checked later, as the limit applies to the whole process and the
    // test's own output could hit it too.
    const bool saved1 = makeGolden()->saveToFile (target, &manager);

    Preset header;
    // Twenty times 12 characters make 240, so the new header alone passes the limit of 64 bytes.
    header.author = juce::String::repeatedString ("long author ", 20);
    const bool saved2 = header.updateFileHeader (target, Preset::headerAuthor);

    // The limit goes back before the signal handler does. The other way round, a write in between
    // could still end the process.
    setrlimit (RLIMIT_FSIZE, &saved);
    std::signal (SIGXFSZ, oldHandler);

    EXPECT_FALSE (saved1);
    EXPECT_FALSE (saved2);
    // The old file is 20 bytes long and would fit under the limit, so a partly written replacement
    // would show up as a difference here.
    EXPECT_EQ (bytesOf (target), before);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1) << "a temporary file was left behind";
}
