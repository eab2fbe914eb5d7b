// Stepping through a folder of shaped files: each read costs the message thread, and each document's
// new names stay in JUCE's pool for good, so one step reads a bounded number of files, each at most
// once, and the plug-in's own documents stay well within the limits that make this so.

#include "HostileSupport.h"

#include "framework/presets/PresetCollection.h"
#include "framework/resources/XmlReader.h"
#include "framework/resources/XmlStructureScanner.h"

#include <cmath>

using namespace hostile;

namespace
{
    // A real preset around each shape: thousands of names never seen before, a document of
    // another kind, values whose escapes would have the parser copy a thousand times their size.
    juce::String shapedPresetFile (const juce::String& preset, int fileNumber, juce::Random& random)
    {
        const auto body = preset.fromFirstOccurrenceOf ("<Preset", true, false);
        const auto head = preset.upToFirstOccurrenceOf ("<Preset", false, false);
        const auto startEnd = body.indexOfChar ('>') + 1;
        juce::MemoryOutputStream inside;

        switch (random.nextInt (3))
        {
            case 0:
                for (int i = 0, n = 300 + random.nextInt (3796); i < n; ++i)
                    inside << "<f" << fileNumber << "n" << i << "/>";
                break;
            case 1:
                return head + "<Foreign>" + juce::String::repeatedString (body, 2 + random.nextInt (6)) + "</Foreign>";
            default:
                for (int i = 0, n = 4 + random.nextInt (8); i < n; ++i)
                    inside << "<v a=\"" << juce::String::repeatedString ("&amp;x", 1000) << "\"/>";
                break;
        }

        return head + body.substring (0, startEnd) + inside.toString() + body.substring (startEnd);
    }

    struct DocumentCost
    {
        juce::String name, text;
        size_t bytes = 0;
        XmlStructureScanner::Result scan;
    };

    DocumentCost costOf (const juce::String& name, const juce::String& text)
    {
        const XmlStructureScanner::Limits unlimited { 1000, 1 << 20, 1 << 20, 1 << 20, (juce::int64) 1 << 40 };
        return { name, text, text.getNumBytesAsUTF8(), XmlStructureScanner::scan (text, false, unlimited) };
    }
}

TEST (HostilePresetStepping, AStepAcrossShapedFilesReadsEachOnceAndStopsWhereItIs)
{
    Plugin plugin;
    auto* collection = plugin->getPresetCollectionByKind ("Presets");
    ASSERT_NE (collection, nullptr);
    const auto folder = collection->getRootFolder();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto originals = factoryPresetTexts ("Presets", 2);
    ASSERT_EQ (originals.size(), 2);

    const auto first = folder.getChildFile ("A First" + collection->getExtension());
    const auto last = folder.getChildFile ("Z Last" + collection->getExtension());
    ASSERT_TRUE (first.replaceWithText (originals[0]));
    ASSERT_TRUE (last.replaceWithText (originals[1]));

    juce::Random random (7006);
    const int numShaped = rounds (40);

    for (int i = 0; i < numShaped; ++i)
        ASSERT_TRUE (folder.getChildFile ("M Shaped " + juce::String (i).paddedLeft ('0', 4) + collection->getExtension())
                         .replaceWithText (shapedPresetFile (originals[1], i, random)));

    collection->rescan();
    ASSERT_TRUE (plugin->loadPreset (collection, first));
    const auto filesBefore = recordFiles (plugin->getUserDataFolder());
    const auto stateBefore = plugin.stateText();
    const int readsBefore = XmlReader::getNumWholeReads();
    int presses = 0;
    SlowestInput log ("a step across shaped preset files");

    while (plugin->getCurrentPresetPath (collection) != last && presses <= numShaped)
    {
        const int reads = XmlReader::getNumWholeReads(), told = plugin->getNumUnreadableInputs();
        bool landed = false;
        log.time ([&] { landed = plugin->loadNextPreset (collection); });
        ++presses;

        EXPECT_LE (XmlReader::getNumWholeReads() - reads, BasePlugin::maxFilesPerStep);
        EXPECT_LE (plugin->getNumUnreadableInputs(), told + 1);

        if (! landed)
        {
            log.noteRefused();
            EXPECT_EQ (plugin->getNumUnreadableInputs(), told + 1);
            EXPECT_TRUE (plugin->getLastUnreadableInput().contains ("Stopped after")) << plugin->getLastUnreadableInput();
            EXPECT_EQ (plugin->getCurrentPresetPath (collection), first);
        }

        if (HasFailure())
            break;
    }

    // Every shaped file was tried once, read whole at most once, and left as it was.
    EXPECT_EQ (plugin->getCurrentPresetPath (collection), last);
    EXPECT_GE (presses, numShaped / BasePlugin::maxFilesPerStep);
    EXPECT_LE (XmlReader::getNumWholeReads() - readsBefore, numShaped + 1);
    EXPECT_NE (plugin.stateText(), stateBefore);
    EXPECT_EQ (recordFiles (plugin->getUserDataFolder()), filesBefore);
}

// What the limits leave the plug-in's own documents: the factory bank, the skins, the settings, the
// host's state and the maps use a fraction of the names and attributes allowed and copy less than the budget.
TEST (HostilePresetStepping, OwnDocumentsStayWellWithinTheNameAndCopyLimits)
{
    std::vector<DocumentCost> costs;

    for (const juce::String kind : { "Presets", "Timbres", "Arpe", "Reverb", "Delay" })
        for (const auto& text : factoryPresetTexts (kind, 1000))
            costs.push_back (costOf (kind + " preset", text));

    juce::Array<juce::File> packages;
    juce::File (PLIX_SKINS_DIR).getChildFile ("Skins").findChildFiles (packages, juce::File::findFiles, false, "*.qirskin");
    ASSERT_GT (packages.size(), 0);

    for (const auto& package : packages)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (package.loadFileAsData (bytes));

        for (const auto& [name, skin] : readArchive (bytes))
            if (name.endsWith (".skin"))
                for (const auto& [innerName, inner] : readArchive (skin))
                    if (innerName.endsWith (".xml"))
                        costs.push_back (costOf (package.getFileName() + "/" + innerName, inner.toString()));
    }

    juce::File settingsFile;
    {
        Plugin plugin;
        settingsFile = plugin->getUserSettingsFile();
        costs.push_back (costOf ("the host's state", plugin.stateText()));

        const auto map = plugin->getUserDataFolder().getChildFile ("Maps/All.mvccmap");
        ASSERT_TRUE (map.getParentDirectory().createDirectory().wasOk());
        for (int cc = 0; cc < 128; ++cc)
            plugin->getMidiControl().assign (cc, plugin->getParameterManager().getParameter (layerId (cc % 8, 10 + cc % 40)), false);
        ASSERT_TRUE (plugin->getMidiControl().saveToFile (map));
        costs.push_back (costOf ("a MIDI control map", map.loadFileAsString()));
    }

    // Written as the plug-in closes.
    costs.push_back (costOf ("the settings file", settingsFile.loadFileAsString()));

    ASSERT_GT (costs.size(), 160u);
    const DocumentCost* mostNames = &costs[0];
    const DocumentCost* mostCopies = &costs[0];
    const DocumentCost* mostAttributes = &costs[0];

    for (const auto& cost : costs)
    {
        EXPECT_EQ (cost.scan.verdict, XmlStructureScanner::Verdict::parses) << cost.name;
        EXPECT_LE (cost.scan.names, XmlReader::maxNames / 4) << cost.name;
        EXPECT_LE (cost.scan.attributes, XmlReader::maxAttributes / 4) << cost.name;
        EXPECT_LE (cost.scan.valueCopyBytes, (juce::int64) cost.bytes) << cost.name;

        if (cost.scan.names > mostNames->scan.names)
            mostNames = &cost;
        if (cost.scan.attributes > mostAttributes->scan.attributes)
            mostAttributes = &cost;
        if (cost.scan.valueCopyBytes * mostCopies->bytes > (size_t) mostCopies->scan.valueCopyBytes * cost.bytes)
            mostCopies = &cost;
    }

    // The largest of them with one value that copies a few times the document's size is refused.
    const auto* largest = &costs[0];
    for (const auto& cost : costs)
        if (cost.bytes > largest->bytes)
            largest = &cost;

    const auto pieces = (int) std::sqrt ((double) largest->bytes) + 100;   // copies about 6 * pieces^2 bytes
    const int end = largest->text.lastIndexOf ("</");
    const auto document = largest->text.substring (0, end) + "<x a=\"" + juce::String::repeatedString ("&amp;x", pieces) + "\"/>"
                        + largest->text.substring (end);
    XmlReader::Failure failure {};
    EXPECT_NE (XmlReader::parse (largest->text), nullptr) << largest->name;
    EXPECT_EQ (XmlReader::parse (document, false, &failure), nullptr) << largest->name;
    EXPECT_EQ (failure, XmlReader::Failure::tooManyEscapes);

    std::cout << "[ hostile  ] own documents: " << costs.size() << ", most names " << mostNames->scan.names
              << " (" << mostNames->name << "), most value copies " << mostCopies->scan.valueCopyBytes << " of "
              << mostCopies->bytes << " bytes (" << mostCopies->name << "), most attributes " << mostAttributes->scan.attributes
              << " (" << mostAttributes->name << ")" << std::endl;
}
