// Stepping through a folder of shaped files: each read costs the message thread, and each document's
// new names stay in JUCE's pool for good, so one step reads a bounded number of files, each at most
// once (that the plug-in's own documents stay well within those limits: HostileDocumentCeilingsTest).

#include "HostileSupport.h"

#include "framework/presets/PresetCollection.h"
#include "framework/resources/XmlReader.h"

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
