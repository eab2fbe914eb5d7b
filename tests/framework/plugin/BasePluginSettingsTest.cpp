/*
 * Checks what a plug-in keeps on disk and hands to the host: data folders, the settings file, the
 * packed host state and the state dump. The fixture empties the shared user data folder around
 * each test, and SettingsPlugin saves in its destructor, so the inner scopes decide when a file is
 * written. A test then parses that file itself or lets another instance load it through startUp.
 * Listener callbacks are held back until LockFreeAsyncUpdater dispatches them.
 */
#include "ScopedFileSizeLimit.h"
#include "TestPlugin.h"

#include "framework/plugin/DataFolders.h"
#include "framework/resources/XmlReader.h"

#include <gtest/gtest.h>

namespace
{
    // The first pair holds the working qualities, the second the stored defaults. startUp copies
    // default to working, 263 to 253 and 264 to 254, which is why the tests set a default and then
    // read the working index.
    constexpr int realtimeQuality = 253, offlineQuality = 254, defaultRealtime = 263, defaultOffline = 264;

    /** The base with the product's quality parameters and a record of the settings hooks. */
    class SettingsPlugin : public plixtest::TestPlugin
    {
    public:
        int getRealtimeQualityParameterIndex() const override        { return realtimeQuality; }
        int getOfflineQualityParameterIndex() const override         { return offlineQuality; }
        int getDefaultRealtimeQualityParameterIndex() const override { return defaultRealtime; }
        int getDefaultOfflineQualityParameterIndex() const override  { return defaultOffline; }

        // A file without a Synthesis element leaves the member empty, so a filled value proves
        // that the load reached this hook.
        void loadUserSettingsXml (const juce::XmlElement& root) override
        {
            if (auto* own = root.getChildByName ("Synthesis"))
                synthesis = own->getStringAttribute ("voices");
        }

        void saveUserSettingsXml (juce::XmlElement& root) override
        {
            // The root owns the new child. The value is fixed and never copied into the synthesis
            // member, so "32" can only arrive there through a saved file.
            root.createNewChildElement ("Synthesis")->setAttribute ("voices", "32");
        }

        // The save has to happen here: once a base destructor runs, virtual calls no longer reach
        // saveUserSettingsXml of this class, and the Synthesis element would be missing from the
        // file.
        ~SettingsPlugin() override { saveUserSettingsAndSetFlag(); }

        juce::String text (int index) { return getParameterManager().getText (index); }

        juce::String synthesis;
    };

    struct RestoreListener : public BasePlugin::Listener
    {
        void stateRestored (BasePlugin*) override { ++restored; }
        void stateSaved (BasePlugin*) override    { ++saved; }
        int restored = 0, saved = 0;
    };

    class BasePluginSettingsTest : public ::testing::Test
    {
    protected:
        // Every test starts without settings (the scratch data folder is shared by the process).
        void SetUp() override    { DataFolders::getUserDataHome().deleteRecursively(); }
        // Plug-ins local to a test body are destroyed before this runs, so the settings their
        // destructors write are removed as well.
        void TearDown() override { DataFolders::getUserDataHome().deleteRecursively(); }

        // Not through a plug-in: each instance writes its settings when it goes.
        static juce::File settingsFile()
        {
            return DataFolders::getUserDataFolder ("BasePlugin").getChildFile ("BasePlugin.ini");
        }

        static void writeSettings (const juce::String& text)
        {
            const auto file = settingsFile();
            // SetUp has deleted the whole tree, so the folder must be made again before the file
            // can be written.
            file.getParentDirectory().createDirectory();
            // A failed ASSERT leaves only this helper; the calling test carries on with the
            // failure recorded.
            ASSERT_TRUE (file.replaceWithText (text));
        }
    };
}

TEST_F (BasePluginSettingsTest, FoldersLieInTheScratchDataFolderAndTheFirstRegistrationWins)
{
    SettingsPlugin plugin;
    const juce::File data (juce::SystemStats::getEnvironmentVariable ("PLIX_DATA_DIR", {}));

    EXPECT_EQ (plugin.getUserDataFolder(), data.getChildFile ("user/Qir Group/BasePlugin"));
    EXPECT_EQ (plugin.getCommonDataFolder(), data.getChildFile ("common/Qir Group/BasePlugin"));
    EXPECT_EQ (plugin.getUserSettingsFile(), plugin.getUserDataFolder().getChildFile ("BasePlugin.ini"));
    EXPECT_EQ (BasePlugin::makeFileWildcard (".mvprst"), "*.mvprst");

    const auto presets = plugin.getUserDataFolder().getChildFile ("Presets");
    // With true as the last argument the folder is also created. The refused second registration
    // must have no such side effect, hence the check that "elsewhere" does not exist.
    EXPECT_TRUE (plugin.registerFolder ("Presets", presets, true));
    EXPECT_TRUE (presets.isDirectory());
    EXPECT_FALSE (plugin.registerFolder ("Presets", data.getChildFile ("elsewhere"), true));
    EXPECT_EQ (plugin.getFolder ("Presets"), presets);
    EXPECT_FALSE (data.getChildFile ("elsewhere").exists());
    EXPECT_EQ (plugin.getFolder ("Timbres"), juce::File());
}

TEST_F (BasePluginSettingsTest, RoundTrip)
{
    const auto mapFile = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("user.hpmap");

    {
        // The end of this scope destroys the instance and thereby writes the file that is parsed
        // below.
        SettingsPlugin plugin;
        plugin.startUp();
        plugin.createPersistentEditor();
        plugin.setAuthor ("Ada");
        plugin.setMidiControlMapLoadAtStart (true);
        plugin.setMidiControlMapFile ("/maps/mine.ccmap");
        plugin.setHostParametersMapFile (mapFile);
        // Only the real-time default is changed. The offline default keeps "Fine", which the
        // second instance must show again.
        plugin.getParameterManager().setText (defaultRealtime, "Economy");
    }

    const auto root = XmlReader::parseFile (settingsFile());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "UserSettings");
    EXPECT_EQ (root->getStringAttribute ("application"), "BasePlugin");

    juce::StringArray tags;
    for (auto* child : root->getChildIterator())
        tags.add (child->getTagName());
    // StringArray compares in order, so this fixes the sequence of the elements too: the base
    // writes its own first and the hook's Synthesis comes last.
    EXPECT_EQ (tags, juce::StringArray ({ "Presets", "MidiControlMap", "HostParametersMap", "Preset", "Editor", "Synthesis" }));
    EXPECT_EQ (root->getChildByName ("HostParametersMap")->getStringAttribute ("default"), "no");
    EXPECT_EQ (root->getChildByName ("Preset")->getStringAttribute ("name"), "DefaultProcessingQuality");
    // Two children rule out that all four quality parameters are stored.
    EXPECT_EQ (root->getChildByName ("Preset")->getNumChildElements(), 2);

    // A fresh instance has none of the values set above, so whatever it reports below came from
    // the file.
    SettingsPlugin plugin;
    plugin.startUp();
    EXPECT_EQ (plugin.getAuthor(), "Ada");
    EXPECT_TRUE (plugin.getMidiControlMapLoadAtStart());
    EXPECT_EQ (plugin.getMidiControlMapFile(), "/maps/mine.ccmap");
    EXPECT_FALSE (plugin.getHostParametersMapLoadAtStart());
    EXPECT_EQ (plugin.getHostParametersMapFile(), mapFile);
    EXPECT_EQ (plugin.text (defaultRealtime), "Economy");
    EXPECT_EQ (plugin.text (realtimeQuality), "Economy");   // the working quality starts at the default
    EXPECT_EQ (plugin.text (offlineQuality), "Fine");
    EXPECT_EQ (plugin.synthesis, "32");
}

TEST_F (BasePluginSettingsTest, FlagsAndQualityNameAreReadAsWritten)
{
    // The application name differs in letter case and is still accepted, whereas the name of a
    // Preset must match exactly. The real-time default sits in the misspelt preset and is dropped;
    // the offline default sits in the right one and is taken.
    writeSettings (R"(<UserSettings application="baseplugin">
                        <MidiControlMap default="YES"/>
                        <HostParametersMap default="true" file="relative.hpmap"/>
                        <Preset name="defaultprocessingquality"><param name="Default Real-time Quality" value="Economy"/></Preset>
                        <Preset name="DefaultProcessingQuality"><param name="Default Offline Quality" value="Economy"/>
                                                                 <param name="FX 1 Level" value="0.1"/></Preset>
                      </UserSettings>)");

    SettingsPlugin plugin;
    // Set to true beforehand, so that false after startUp shows the file's value replacing it
    // rather than an untouched initial state.
    plugin.setHostParametersMapLoadAtStart (true);
    // Taken before the load, so that the file's 0.1 for a parameter outside the quality pair would
    // show up as a difference.
    const auto levelBefore = plugin.text (194);
    plugin.startUp();

    EXPECT_TRUE (plugin.getMidiControlMapLoadAtStart());     // "YES" counts as yes
    EXPECT_FALSE (plugin.getHostParametersMapLoadAtStart()); // "true" counts as no
    // A relative path is not resolved against some folder; it gives the empty File.
    EXPECT_EQ (plugin.getHostParametersMapFile(), juce::File());
    EXPECT_EQ (plugin.text (defaultRealtime), "Fine");       // wrong letter case: ignored
    EXPECT_EQ (plugin.text (defaultOffline), "Economy");
    EXPECT_EQ (plugin.text (offlineQuality), "Economy");
    EXPECT_EQ (plugin.text (194), levelBefore);             // only the quality values are taken
}

TEST_F (BasePluginSettingsTest, ForeignOrBrokenSettingsAreSkippedButTheDefaultsStillApply)
{
    // The first two are well-formed but carry another application or another root tag; the third
    // breaks off inside an attribute.
    const char* unreadable[] = {
        R"(<UserSettings application="Other Synth"><Presets><Author name="Bob"/></Presets></UserSettings>)",
        R"(<Settings application="BasePlugin"><Presets><Author name="Bob"/></Presets></Settings>)",
        R"(<UserSettings application="BasePlugin"><Presets><Author name="Bo)",
        "",
    };

    for (const auto* text : unreadable)
    {
        SCOPED_TRACE (text);
        writeSettings (text);

        {
            SettingsPlugin plugin;
            // Set before startUp, because the copy from default to working quality must happen
            // even when nothing could be loaded: 263 holds "Economy", so 253 must too.
            plugin.getParameterManager().setText (defaultRealtime, "Economy");
            plugin.startUp();

            EXPECT_TRUE (plugin.getAuthor().isEmpty());
            EXPECT_EQ (plugin.text (realtimeQuality), "Economy");
            EXPECT_NE (std::find (plugin.steps.begin(), plugin.steps.end(), "settings"), plugin.steps.end());
            // Gives the file written by the destructor a name that differs from the "Bob" in the
            // rejected texts.
            plugin.setAuthor ("Ada");
        }

        // The file that could not be read is kept beside the new one.
        const auto aside = settingsFile().getSiblingFile ("BasePlugin.ini.unreadable");
        EXPECT_EQ (aside.loadFileAsString(), juce::String (text));
        EXPECT_EQ (XmlReader::parseFile (settingsFile())->getChildByName ("Presets")
                     ->getChildByName ("Author")->getStringAttribute ("name"), "Ada");
        // Without this, a copy left by one pass could be mistaken for the result of the next.
        aside.deleteFile();
    }
}

TEST_F (BasePluginSettingsTest, AFailedWriteLeavesTheOldSettingsIntact)
{
    {
        SettingsPlugin plugin;
        plugin.startUp();
        plugin.createPersistentEditor();
        plugin.setAuthor ("Ada");
    }

    const auto before = settingsFile().loadFileAsString();

    {
        SettingsPlugin plugin;
        plugin.startUp();
        plugin.setAuthor ("Somebody with a much longer name");
        // This save succeeds and puts the long name on disk, which gives the save under the limit
        // something to damage.
        plugin.saveUserSettingsAndSetFlag();   // the destructor writes again, after the limit is gone

        // Declared after the plug-in, so it is destroyed first and the destructor's save runs
        // without the limit.
        const plixtest::ScopedFileSizeLimit limit;
        plugin.saveUserSettings();
        // Comparing the whole text also shows that the Editor element of the first instance
        // survives, although this instance never creates an editor.
        EXPECT_EQ (settingsFile().loadFileAsString(), juce::String (before).replace ("Ada", "Somebody with a much longer name"));
        EXPECT_EQ (settingsFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1)
            << "a temporary file was left behind";
    }
}

TEST_F (BasePluginSettingsTest, HostStateRoundTripsAndJunkStillTellsTheListeners)
{
    SettingsPlugin plugin;
    plugin.startUp();
    plugin.createPersistentEditor();
    RestoreListener listener;
    // The listener is declared after the plug-in and dies before it, so it must be removed at the
    // end or the plug-in would hold a dangling pointer.
    plugin.addListener (&listener);

    juce::MemoryBlock block;
    plugin.getStateInformation (block);
    const auto element = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getTagName(), "PluginState");
    EXPECT_EQ (element->getStringAttribute ("application"), "BasePlugin");
    EXPECT_NE (element->getChildByName ("Editor"), nullptr);

    plugin.setStateInformation (block.getData(), (int) block.getSize());
    const char junk[] = "not a state block";
    // sizeof counts the closing zero, so 18 bytes are passed for 17 characters. Neither this nor
    // the null block may crash or suppress the notification.
    plugin.setStateInformation (junk, (int) sizeof (junk));
    plugin.setStateInformation (nullptr, 0);

    LockFreeAsyncUpdater::dispatchAllPendingUpdates();
    EXPECT_EQ (listener.saved, 1);
    EXPECT_EQ (listener.restored, 1);    // the three restores collapse into one call
    plugin.removeListener (&listener);

    // Without editor the base writes only the root.
    SettingsPlugin bare;
    EXPECT_EQ (bare.createPluginStateXml()->getNumChildElements(), 0);
}

TEST_F (BasePluginSettingsTest, StateDumpIsWrittenAtTheEndAndRestoredAtStart)
{
    struct DumpingPlugin : public SettingsPlugin
    {
        bool isStateDumpEnabled() const override { return true; }
        // While this body runs, isStateDumpEnabled still answers true. In ~SettingsPlugin, which
        // saves once more, the override is no longer reached, so the dump depends on this call.
        ~DumpingPlugin() override { saveUserSettingsAndSetFlag(); }
    };

    {
        DumpingPlugin plugin;
        plugin.startUp();
        // The dump holds an Editor element only if an editor exists by the time the instance is
        // destroyed.
        plugin.createPersistentEditor();
    }

    const auto dump = XmlReader::parseFile (DataFolders::getUserDataFolder ("BasePlugin").getChildFile ("BasePlugin.dump"));
    ASSERT_NE (dump, nullptr);
    EXPECT_EQ (dump->getTagName(), "PluginState");
    EXPECT_NE (dump->getChildByName ("Editor"), nullptr);

    DumpingPlugin plugin;
    RestoreListener listener;
    plugin.addListener (&listener);
    plugin.startUp();
    // startUp restores from the dump but only queues the notification, so the count is read after
    // the dispatch.
    LockFreeAsyncUpdater::dispatchAllPendingUpdates();
    EXPECT_EQ (listener.restored, 1);
    plugin.removeListener (&listener);
}
