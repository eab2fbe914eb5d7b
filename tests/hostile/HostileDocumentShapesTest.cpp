// Documents shaped to get past the reader's limits or to make JUCE's parser build, copy or loop
// without bound (common/HostileXmlShapes.h), wrapped around real inputs of every kind: the host's
// state, preset files of the five kinds (loaded, read by the browser and read for their header), a
// MIDI control map, a skin package and the settings file. Each is refused and leaves the sound, the
// maps and every file as they were.

#include "HostileSupport.h"

#include "common/HostileXmlShapes.h"
#include "common/SkinPackageBuilder.h"
#include "framework/midi/MidiControl.h"
#include "framework/presets/FilePreset.h"
#include "framework/presets/PresetCollection.h"
#include "gui/skin/GFXPanel.h"
#include "gui/skin/Skin.h"

using namespace hostile;
using plixtest::HostileXmlShapes;

namespace
{
    // Every shape (or, where another input of the same reader has had them all, a few picked by the
    // seed), rounds (1) variants each, with the log line of each shape.
    template <typename Feed>
    void feedShapes (const juce::String& via, const juce::String& realDocument, juce::int64 seed, bool everyShape, Feed&& feed)
    {
        const auto document = HostileXmlShapes::split (realDocument);
        ASSERT_TRUE (document.tagName.isNotEmpty()) << via;
        juce::Random random (seed);
        const auto& shapes = HostileXmlShapes::all();
        std::vector<size_t> picked;

        for (size_t i = 0; i < shapes.size(); ++i)
            picked.push_back (i);

        if (! everyShape)
        {
            for (size_t i = picked.size(); i > 1; --i)
                std::swap (picked[i - 1], picked[(size_t) random.nextInt ((int) i)]);

            picked.resize ((size_t) juce::jmin ((int) picked.size(), rounds (4)));
        }

        for (const auto index : picked)
        {
            const auto& shape = shapes[index];
            SlowestInput log (juce::String (shape.name) + " via " + via);

            for (int variant = 0, variants = rounds (1); variant < variants; ++variant)
                feed (shape, shape.make (document, random), log);
        }
    }
}

TEST (HostileDocumentShapes, HostStatesAreRefusedAndTheSoundStays)
{
    Plugin plugin;
    plugin->prepareToPlay (48000.0, 128);
    const auto dataFolder = plugin->getUserDataFolder();
    const auto filesBefore = recordFiles (dataFolder);
    // Compared once at the end: writing the whole state out costs more than refusing an input.
    const auto stateBefore = plugin.stateText();

    feedShapes ("host state", stateBefore, 6501, true, [&] (const auto& shape, const juce::String& text, SlowestInput& log)
    {
        const auto block = packState ({ text.toRawUTF8(), text.getNumBytesAsUTF8() });
        const int reportsBefore = plugin->getNumUnreadableInputs();

        log.time ([&] { plugin->setStateInformation (block.getData(), (int) block.getSize()); });

        if (plugin->getNumUnreadableInputs() == reportsBefore + 1)
            log.noteRefused();

        EXPECT_EQ (plugin->getNumUnreadableInputs(), reportsBefore + 1) << shape.name;
        EXPECT_TRUE (plugin->getLastUnreadableInput().startsWith ("The host's saved state")) << shape.name;
    });

    EXPECT_EQ (plugin.stateText(), stateBefore);
    EXPECT_EQ (recordFiles (dataFolder), filesBefore);
    EXPECT_TRUE (plugin.playsFiniteAudio());
    EXPECT_TRUE (plugin.stateStillSaves());
}

TEST (HostileDocumentShapes, PresetsOfEveryKindAreRefusedWhereverTheyAreRead)
{
    Plugin plugin;
    plugin->prepareToPlay (44100.0, 128);
    const auto dataFolder = plugin->getUserDataFolder();

    for (const juce::String kind : { "Presets", "Timbres", "Arpe", "Reverb", "Delay" })
    {
        auto* collection = plugin->getPresetCollectionByKind (kind);
        ASSERT_NE (collection, nullptr) << kind;
        ASSERT_TRUE (collection->getRootFolder().createDirectory().wasOk());
        const auto originals = factoryPresetTexts (kind, 1);
        ASSERT_EQ (originals.size(), 1) << kind;

        const auto file = collection->getRootFolder().getChildFile (juce::String ("Shaped") + collection->getExtension());
        const auto filesBefore = recordFiles (dataFolder);
        const auto stateBefore = plugin.stateText();

        // The browser's and the header's reads are the same for every kind: the first kind takes every shape through them.
        const bool firstKind = kind == "Presets";

        feedShapes (kind + " preset", originals[0], 6502 + kind.hashCode(), firstKind, [&] (const auto& shape, const juce::String& text, SlowestInput& log)
        {
            ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
            collection->rescan();
            bool loaded = true, headerRead = true;

            // Loading reads the file as the browser does (and once more to say why it refused it).
            log.time ([&]
            {
                loaded = plugin->loadPreset (collection, file);

                if (firstKind)
                    headerRead = FilePreset (file).loadFromFile (file, nullptr, true);
            });

            if (! loaded)
                log.noteRefused();

            EXPECT_FALSE (loaded) << kind << ": " << shape.name;
            EXPECT_EQ (collection->getPresetForFile (file, &plugin->getParameterManager()), nullptr) << kind << ": " << shape.name;

            if (firstKind)
            {
                EXPECT_EQ (headerRead, ! shape.refusedInHeader) << shape.name;
            }

            EXPECT_TRUE (plugin->getLastUnreadableInput().contains (file.getFileName())) << kind << ": " << shape.name;
        });

        // The sound is as it was, and nothing but the shaped file was written, and that by the test.
        file.deleteFile();
        EXPECT_EQ (plugin.stateText(), stateBefore) << kind;
        EXPECT_EQ (recordFiles (dataFolder), filesBefore) << kind;
    }

    EXPECT_TRUE (plugin.playsFiniteAudio());
    EXPECT_TRUE (plugin.stateStillSaves());
}

TEST (HostileDocumentShapes, MidiControlMapsAreRefusedAndTheMapStays)
{
    Plugin plugin;
    auto& control = plugin->getMidiControl();
    auto& manager = plugin->getParameterManager();
    const auto folder = plugin->getUserDataFolder().getChildFile ("Maps");
    ASSERT_TRUE (folder.createDirectory().wasOk());

    for (int cc = 0; cc < 128; cc += 9)
        control.assign (cc, manager.getParameter (layerId (cc % 8, 10 + cc)), false);

    const auto realMap = folder.getChildFile ("Real.mvccmap");
    ASSERT_TRUE (control.saveToFile (realMap));

    feedShapes ("MIDI control map", realMap.loadFileAsString(), 6503, true, [&] (const auto& shape, const juce::String& text, SlowestInput& log)
    {
        const auto file = folder.getChildFile ("Shaped.mvccmap");
        ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
        const auto mapBefore = control.createXml()->toString();
        juce::String problem;

        log.time ([&] { problem = control.loadFromFile (file); });

        if (problem.isNotEmpty())
            log.noteRefused();

        EXPECT_TRUE (problem.contains ("'Shaped.mvccmap'")) << shape.name << ": " << problem;
        EXPECT_EQ (control.createXml()->toString(), mapBefore) << shape.name;
    });
}

TEST (HostileDocumentShapes, SkinPackagesBuildNoPanel)
{
    plixtest::TestSkinHost host;
    host.parameters.loadDefinitionsFromResource ("parameters.xml");

    juce::Array<juce::File> packages;
    juce::File (PLIX_SKINS_DIR).getChildFile ("Skins").findChildFiles (packages, juce::File::findFiles, false, juce::String ("*") + Skin::packageExtension);
    ASSERT_GT (packages.size(), 0);

    // The real document of a built package, taken out of its two archives.
    juce::String realDocument;
    {
        juce::ZipFile outer (packages[0]);
        for (int i = 0; i < outer.getNumEntries(); ++i)
        {
            if (! outer.getEntry (i)->filename.endsWith (".skin"))
                continue;

            std::unique_ptr<juce::InputStream> innerStream (outer.createStreamForEntry (i));
            ASSERT_NE (innerStream, nullptr);
            juce::MemoryBlock innerBytes;
            innerStream->readIntoMemoryBlock (innerBytes);
            juce::ZipFile inner (new juce::MemoryInputStream (innerBytes, false), true);
            if (auto* entry = inner.getEntry ("skin.xml"))
                realDocument = std::unique_ptr<juce::InputStream> (inner.createStreamForEntry (*entry))->readEntireStreamAsString();
        }
    }
    ASSERT_TRUE (realDocument.contains ("MainPanel"));

    feedShapes ("skin package", realDocument, 6504, true, [&] (const auto& shape, const juce::String& text, SlowestInput& log)
    {
        plixtest::SkinPackage package;
        package.compressionLevel = 1;
        package.add ("skin.xml", juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
        const auto bytes = package.build ("Shaped");
        ASSERT_TRUE (host.getSkinPackageFile ("Shaped").replaceWithData (bytes.getData(), bytes.getSize()));
        std::unique_ptr<GFXPanel> panel;

        log.time ([&]
        {
            Skin skin (host, "Shaped");
            panel = skin.createMainPanel();
        });

        if (panel == nullptr)
            log.noteRefused();

        EXPECT_EQ (panel, nullptr) << shape.name;
    });
}

TEST (HostileDocumentShapes, ASettingsFileIsSetAsideAndTheNextStartIsClean)
{
    juce::String realSettings;
    juce::File settingsFile;
    {
        Plugin plugin;
        settingsFile = plugin->getUserSettingsFile();
    }
    realSettings = settingsFile.loadFileAsString();
    ASSERT_TRUE (realSettings.contains ("UserSettings"));

    feedShapes ("settings file", realSettings, 6505, true, [&] (const auto& shape, const juce::String& text, SlowestInput& log)
    {
        const auto aside = settingsFile.getSiblingFile (settingsFile.getFileName() + ".unreadable");
        aside.deleteFile();
        ASSERT_TRUE (settingsFile.replaceWithText (text, false, false, nullptr));

        {
            std::unique_ptr<Plugin> plugin;
            log.time ([&] { plugin = std::make_unique<Plugin>(); });
            ASSERT_NE (plugin->processor, nullptr) << shape.name;

            if ((*plugin)->getNumUnreadableInputs() == 1)
                log.noteRefused();

            EXPECT_EQ ((*plugin)->getNumUnreadableInputs(), 1) << shape.name;
            EXPECT_TRUE ((*plugin)->getLastUnreadableInput().startsWith ("Settings:")) << shape.name;
        }

        // Kept whole beside fresh settings.
        EXPECT_EQ (aside.loadFileAsString(), text) << shape.name;
        EXPECT_LT (settingsFile.getSize(), 100000) << shape.name;
        aside.deleteFile();
    });

    // Which the next start reads without complaint.
    Plugin next;
    EXPECT_EQ (next->getNumUnreadableInputs(), 0);
    EXPECT_EQ (next->getUserSettingsFile().getSiblingFile (settingsFile.getFileName() + ".unreadable").exists(), false);
}
