/*
 * Runs the editor with its real settings pages and checks what the user sees: which pages the
 * options window holds, how they draw, and what the status line says. The tests share one pattern.
 * They put files on disk first, then call startUp(), then createPersistentEditor(), and only then
 * reach the editor through plainEditor(). After that they press controls, hand over host state or
 * call timerTick() themselves, and compare the visible result. One test instead destroys the
 * plug-in while a page's background update is still running.
 */
#include "EditorTestSupport.h"
#include "PageTestSupport.h"
#include "gui/GuiTestSupport.h"

#include "editor/pages/GUISettingsComponent.h"
#include "editor/pages/HostParametersComponent.h"
#include "editor/pages/MidiControlComponent.h"
#include "editor/pages/PresetsSettingsComponent.h"
#include "editor/pages/ProcessingSettingsComponent.h"
#include "framework/resources/XmlReader.h"

using namespace editortest;

namespace
{
    /** The base editor with its own pages (no test stand-ins). */
    class PlainEditorPlugin : public EditorPlugin
    {
    public:
        PlainEditorPlugin() : EditorPlugin (true) {}
        PersistentEditor* createEditorComponent() override { return new BasePluginEditor (*this, true); }
        // Use this in place of the inherited editor() and guiPage(): those cast to the scripted
        // TestEditor, which this plug-in never creates, so they would throw std::bad_cast. It
        // dereferences the persistent editor unchecked, so createPersistentEditor() must have
        // succeeded first.
        BasePluginEditor& plainEditor() { return dynamic_cast<BasePluginEditor&> (getPersistentEditor()->getEditorComponent()); }
    };
}

TEST (EditorPagesTest, TheOptionsWindowHoldsTheBasePagesProcessingFirstAndGUILast)
{
    PLIX_REQUIRE_DISPLAY();
    PlainEditorPlugin plugin;
    plugin.startUp();
    ASSERT_TRUE (plugin.createPersistentEditor());
    auto& editor = plugin.plainEditor();
    auto& tabs = editor.getOptionsWindow().getTabs();

    // The tab indices used in the rest of this test rest on this order: 2 is the host parameters
    // page and 3 the MIDI page. A page inserted in between shifts them all.
    EXPECT_EQ (tabs.getTabNames(), juce::StringArray ({ "Processing", "Presets", "Parameters", "Midi Control", "GUI" }));
    EXPECT_NE (dynamic_cast<ProcessingSettingsComponent*> (tabs.getTabContentComponent (0)), nullptr);
    EXPECT_NE (dynamic_cast<PresetsSettingsComponent*> (tabs.getTabContentComponent (1)), nullptr);
    EXPECT_NE (dynamic_cast<GUISettingsComponent*> (tabs.getTabContentComponent (4)), nullptr);
    EXPECT_EQ (tabs.getCurrentTabIndex(), 0);

    // The test plug-in's quality indices name no parameters: the choices stay unbound.
    auto* processing = dynamic_cast<ProcessingSettingsComponent*> (tabs.getTabContentComponent (0));
    EXPECT_EQ (processing->getQualityBox (true, false).getText(), "---");

    // The map pages carry the short name's extensions.
    auto* midi = dynamic_cast<MidiControlComponent*> (tabs.getTabContentComponent (3));
    auto* host = dynamic_cast<HostParametersComponent*> (tabs.getTabContentComponent (2));
    ASSERT_NE (midi, nullptr);
    ASSERT_NE (host, nullptr);
    EXPECT_EQ (editor.getHostParametersPage(), host);
    EXPECT_EQ (editor.getMidiControlPage(), midi);
    EXPECT_NE (editor.getPresetsPage(), nullptr);
    const auto shortName = plugin.getPluginShortName().toLowerCase();
    // The extension is a dot, the lower-case short name and the map kind, so a short name of "BP"
    // would give ".bpccmap" here and ".bphpmap" for the host page.
    EXPECT_EQ (midi->getFileCommands().getFileExtension(), "." + shortName + "ccmap");
    EXPECT_EQ (host->getFileCommands().getFileExtension(), "." + shortName + "hpmap");
    EXPECT_EQ (host->getFileCommands().getFileWildcard(), "*." + shortName + "hpmap");

    // Ticking the MIDI page's default map tells the user when it takes effect.
    editor.setVisible (true);
    // A top-level component counts as showing only once it has a native window, so this precedes
    // opening the options window and clicking in it.
    editor.addToDesktop (0);
    editor.getOptionsWindow().show();
    tabs.setCurrentTabIndex (3);
    GuiTest::click (midi->getDefaultMapBox().getCheckBox());
    EXPECT_EQ (editor.getStatusBar().getText(), "Default Map settings will be affected when plugin is loaded.");
    // The message alone would not prove that the tick reached the plug-in, so its own flag is
    // checked too.
    EXPECT_TRUE (plugin.getMidiControlMapLoadAtStart());

    // So does a map file picked with Browse.
    FileBrowser::setFactory ([] { return std::make_unique<pagetest::ScriptedBrowser>(); });
    const auto map = plugin.getCommonDataFolder().getChildFile ("Picked." + shortName + "ccmap");
    // The answer is queued before the click, so it is waiting when the scripted browser opens. The
    // test itself writes no file of that name; only the choice matters here.
    pagetest::ScriptedBrowser::answers().add (map);
    // The next message has the same words as the last one. Without clearing, the check below would
    // pass even if Browse reported nothing.
    editor.getStatusBar().clearMessage();
    GuiTest::click (midi->getDefaultMapBox().getPathComponent().getBrowseButton());
    // The factory is set on the class, not on this editor, so it is reset here to keep the
    // scripted browser out of later tests.
    FileBrowser::setFactory ({});
    EXPECT_EQ (midi->getDefaultMapBox().getFile(), map);
    EXPECT_EQ (editor.getStatusBar().getText(), "Default Map settings will be affected when plugin is loaded.");

    // Inside the window the host list's ten rows all show above its scroll bar.
    tabs.setCurrentTabIndex (2);
    EXPECT_EQ (host->getViewport().getViewHeight(), host->getList().getHeight());
    writeRender (GuiTest::render (editor), "editor-options-parameters.png");

    // Tab 2 is left out because it was rendered just above.
    for (int tab : { 0, 1, 3, 4 })
    {
        tabs.setCurrentTabIndex (tab);
        const auto shot = GuiTest::render (editor);
        // Each page draws its own panels and controls over the page colour.
        const auto page = editor.getLocalArea (tabs.getTabContentComponent (tab), tabs.getTabContentComponent (tab)->getLocalBounds());
        // The picture covers the whole editor, so the page's bounds are first converted to editor
        // coordinates. A page passes with at least 201 dark pixels; a solid dark block of 20 by 10
        // would just miss.
        EXPECT_GT (GuiTest::countPixels (shot, page, [] (juce::Colour c) { return c.getBrightness() < 0.4f; }), 200) << tab;
        // The tab name becomes part of the file name: "Midi Control" gives
        // "editor-options-midi-control.png".
        writeRender (shot, "editor-options-" + tabs.getTabNames()[tab].toLowerCase().replace (" ", "-") + ".png");
    }
    editor.removeFromDesktop();
}

TEST (EditorPagesTest, ClosingThePlugInDuringTheAuthorUpdateStopsTheThreadFirst)
{
    // createTempFile only picks an unused name, ending in this suffix; the folder itself is made
    // by the next call.
    const auto root = juce::File::createTempFile ("plix-author-editor");
    root.createDirectory();

    // Sixty presets at 2 ms of sleep each keep the update busy for at least 120 ms, which leaves
    // time to close the plug-in after the first one is reported.
    for (int i = 0; i < 60; ++i)
        root.getChildFile ("P" + juce::String (i) + ".mvprst").replaceWithText ("<Preset author=\"Old\"/>");

    auto plugin = std::make_unique<PlainEditorPlugin>();
    plugin->collection.setRootFolder (root);
    plugin->startUp();
    ASSERT_TRUE (plugin->createPersistentEditor());

    auto& tabs = plugin->plainEditor().getOptionsWindow().getTabs();
    auto* presets = dynamic_cast<PresetsSettingsComponent*> (tabs.getTabContentComponent (1));
    ASSERT_NE (presets, nullptr);

    juce::WaitableEvent started;
    presets->getUpdateWindow().onPresetUpdated = [&] (int)
    {
        started.signal();
        juce::Thread::sleep (2);
    };

    // Calling the handler directly stands for the click, so the editor need not be on screen.
    presets->buttonClicked (&presets->getUpdateButton());
    // This wait blocks without running the message loop, so the update has to make progress on its
    // own thread.
    ASSERT_TRUE (started.wait (20000));
    EXPECT_TRUE (presets->getUpdateWindow().isUpdating());
    // The callback refers to the local event, so the thread must end while that event still
    // exists. Left to the end of the scope, the event would be destroyed before the plug-in. The
    // folder is deleted afterwards for the same reason: the thread works on the files in it.
    plugin.reset();   // editor, page and window go; the thread is stopped before them
    root.deleteRecursively();
}

TEST (EditorPagesTest, RefusedSettingsAndStatesAreToldOnTheStatusLine)
{
    PLIX_REQUIRE_DISPLAY();
    PlainEditorPlugin plugin;

    // Damaged before the editor existed: told at its first tick.
    const auto settings = plugin.getUserSettingsFile();
    ASSERT_TRUE (settings.getParentDirectory().createDirectory().wasOk());
    // Neither element is closed, so parsing itself fails; this is a different refusal from a
    // readable document of the wrong kind.
    ASSERT_TRUE (settings.replaceWithText ("<UserSettings application=\"BasePlugin\"><Presets>"));
    plugin.startUp();
    ASSERT_TRUE (plugin.createPersistentEditor());
    auto& editor = plugin.plainEditor();
    editor.setVisible (true);
    editor.addToDesktop (0);
    // Stands in for the editor's timer, so each message can be checked at once without waiting for
    // a real tick.
    auto tick = [&editor] { editor.timerTick(); };

    tick();
    EXPECT_EQ (editor.getStatusBar().getText(),
               "Settings: '" + settings.getFileName() + "' could not be read: not a readable XML document. Defaults are used; "
               "the file will be kept as '" + settings.getFileName() + ".unreadable'.");
    // The message speaks of keeping the file in the future tense: at this point the damaged text
    // is still in place, unchanged.
    EXPECT_EQ (settings.loadFileAsString(), "<UserSettings application=\"BasePlugin\"><Presets>");

    // A host's block whose text is cut short, then one of another plug-in.
    const char cut[] = "VC2!\xff\xff\xff\x7f<PluginState application=\"BasePlugin\"><a>";
    // JUCE's binary form puts a text length after "VC2!", here 0x7fffffff, far more than the bytes
    // that follow. The size passed leaves out the literal's closing zero byte.
    plugin.setStateInformation (cut, (int) sizeof (cut) - 1);
    tick();
    EXPECT_EQ (editor.getStatusBar().getText(),
               "The host's saved state could not be read (not a readable XML document): the sound was left as it was.");

    juce::MemoryBlock foreign;
    // This block is well formed, so only its root tag can cause the refusal, and the message
    // differs from the one for unreadable data.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("AnotherSynthState"), foreign);
    plugin.setStateInformation (foreign.getData(), (int) foreign.getSize());
    tick();
    EXPECT_EQ (editor.getStatusBar().getText(), "The host's saved state is not one of BasePlugin: the sound was left as it was.");
}

TEST (EditorPagesTest, BothMapsRefusedAtTheStartAreToldWithTheirPaths)
{
    PLIX_REQUIRE_DISPLAY();
    PlainEditorPlugin plugin;

    // A MIDI control map one byte past its kind's ceiling, and a document that is no host map.
    const auto maps = plugin.getUserDataFolder().getChildFile ("Maps");
    ASSERT_TRUE (maps.createDirectory().wasOk());
    const auto midiMap = maps.getChildFile ("Large.bpccmap"), hostMap = maps.getChildFile ("Damaged.bphpmap");
    // With the 64 KB ceiling named in the message below, this makes 65537 bytes. Spaces are not
    // XML either, so the answer "too large" shows that size decides before the content is parsed.
    juce::MemoryBlock spaces ((size_t) XmlReader::maxFileBytes (XmlReader::midiControlMap) + 1);
    spaces.fillWith ((juce::uint8) ' ');
    ASSERT_TRUE (midiMap.replaceWithData (spaces.getData(), spaces.getSize()));
    ASSERT_TRUE (hostMap.replaceWithText ("<AnotherSynthMap/>"));

    const auto settings = plugin.getUserSettingsFile();
    // Both maps are marked as defaults, so start-up tries each of them. The file has to be
    // complete before startUp() is called.
    ASSERT_TRUE (settings.replaceWithText ("<UserSettings application=\"BasePlugin\">"
                                           "<MidiControlMap default=\"yes\" file=\"" + midiMap.getFullPathName() + "\"/>"
                                           "<HostParametersMap default=\"yes\" file=\"" + hostMap.getFullPathName() + "\"/>"
                                           "</UserSettings>"));
    plugin.startUp();
    ASSERT_TRUE (plugin.createPersistentEditor());
    auto& editor = plugin.plainEditor();
    editor.setVisible (true);
    editor.addToDesktop (0);
    editor.timerTick();

    auto& statusBar = editor.getStatusBar();
    // A single tick delivers both refusals in one text, MIDI map first, so neither overwrites the
    // other.
    EXPECT_EQ (statusBar.getText(),
               "Default MIDI control map: '" + midiMap.getFullPathName() + "' could not be read: too large (more than 64 KB). "
               "Default host parameters map: '" + hostMap.getFullPathName() + "' is not a host parameters map of BasePlugin.");

    // Wider than the line: it ends in an ellipsis there, and the pointer over it shows it whole.
    EXPECT_TRUE (statusBar.isShowing());
    // Establishes the premise of the next check: if the text fitted the bar, isTextCut() would
    // have nothing to report.
    EXPECT_GT (statusBar.getFont().getStringWidthFloat (statusBar.getText()), (float) statusBar.getWidth());
    EXPECT_TRUE (statusBar.isTextCut());
    EXPECT_EQ (statusBar.getTooltip(), statusBar.getText());
    writeRender (editor.createComponentSnapshot (editor.getLocalBounds(), false), "status-line-two-maps-refused.png");
}
