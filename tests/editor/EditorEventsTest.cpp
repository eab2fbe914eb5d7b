/*
 * Sends numbered events to the editor and checks the outcome in the preset files, the question
 * boxes, the status line and the list of events passed on to the plug-in. Questions do not block:
 * handleEditorEvent() returns while the box is open, and answer() then presses a button on it. The
 * file a user would pick is queued in the editor's choices before the step that opens the dialog.
 * Each test has its own temporary folder, and the preset collection knows nothing of it until
 * scan() is called.
 */
#include "EditorTestSupport.h"

#include "editor/AboutWindow.h"
#include "framework/parameters/IntParameter.h"

using namespace editortest;

namespace
{
    // A minimal preset with a single parameter value, enough for the tests to load and recognise.
    juce::String presetText (float level)
    {
        return "<Preset><param name=\"FX 1 Level\" value=\"" + juce::String (level) + "\"/></Preset>";
    }

    // Presets have to be written with make() before scan() reads the folder. startAtB() keeps to
    // that order and then loads B.
    class EditorEventsTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // createTempFile() only picks an unused name and creates nothing, so the directory is
            // made in the next step.
            root = juce::File::createTempFile ("plix-editor-presets");
            ASSERT_TRUE (root.createDirectory());
            plugin = std::make_unique<EditorPlugin>();
            plugin->startUp();
            ASSERT_TRUE (plugin->createPersistentEditor());
        }

        void TearDown() override
        {
            // The plug-in goes first, while the folder its collection points to still exists.
            plugin.reset();
            root.deleteRecursively();
        }

        juce::File make (const juce::String& name)
        {
            auto file = root.getChildFile (name + ".mvprst");
            file.replaceWithText (presetText (0.5f));
            return file;
        }

        void scan() { plugin->collection.setRootFolder (root); }
        PresetCollection* presets() { return &plugin->collection; }
        TestEditor& editor() { return plugin->editor(); }
        juce::File current() { return plugin->getCurrentPresetPath (presets()); }

        /** Three presets A, B, C with B current, modified or not. */
        void startAtB (bool modified)
        {
            // B lies between two neighbours, so both next and previous have a preset to go to.
            make ("A"); const auto b = make ("B"); make ("C");
            scan();
            ASSERT_TRUE (plugin->loadPreset (presets(), b));
            // Set after the load, so that the flag describes the state in which the test begins.
            plugin->setPresetModified (presets(), modified);
        }

        juce::File root;
        std::unique_ptr<EditorPlugin> plugin;
    };
}

TEST_F (EditorEventsTest, NextAndPreviousLoadAtOnceOrAskFirstWhenModified)
{
    startAtB (false);
    // Event 1002 moves to the next preset and 1003 to the previous one, here from B to C and back.
    editor().handleEditorEvent (nullptr, 1002);
    EXPECT_EQ (current().getFileNameWithoutExtension(), "C");
    editor().handleEditorEvent (nullptr, 1003);
    EXPECT_EQ (current().getFileNameWithoutExtension(), "B");
    EXPECT_EQ (editor().getSaveOrDiscardQuestion(), nullptr);

    // Modified: the question first; "Discard" then goes the way asked.
    for (const auto& [event, expected] : { std::pair { 1002, "C" }, std::pair { 1003, "B" } })
    {
        // Set again in each round, because discarding loads another preset. The first round goes
        // from B to C, the second from C back to B.
        plugin->setPresetModified (presets(), true);
        editor().handleEditorEvent (nullptr, event);
        auto* question = editor().getSaveOrDiscardQuestion();
        ASSERT_NE (question, nullptr);
        EXPECT_EQ (question->getTitle(), "BasePlugin");
        EXPECT_EQ (question->getMessageLabel().getText(), "Changes have been made to current preset. Do you want to save them or discard?");
        answer (question, Qir::AlertWindow::discard);
        EXPECT_EQ (current().getFileNameWithoutExtension(), expected);
    }

    // "Overwrite" writes the current file at once, without a second question, and stays there.
    plugin->setPresetModified (presets(), true);
    // Taken before the save. The check at the end allows equal times, since both may fall within
    // the resolution of the file's time stamp.
    const auto before = current().getLastModificationTime();
    editor().handleEditorEvent (nullptr, 1002);
    answer (editor().getSaveOrDiscardQuestion(), Qir::AlertWindow::overwrite);
    // Overwriting only saves; the move to the next preset that raised the question is not carried
    // out.
    EXPECT_EQ (current().getFileNameWithoutExtension(), "B");
    EXPECT_FALSE (plugin->isPresetModified (presets()));
    EXPECT_EQ (editor().getOverwriteQuestion(), nullptr);
    EXPECT_TRUE (current().loadFileAsString().contains ("FX 1 Level"));
    EXPECT_GE (current().getLastModificationTime(), before);
}

TEST_F (EditorEventsTest, OverwriteOfAPresetWithoutFileOpensTheSaveDialog)
{
    scan();
    // The preset has a name but no file, so there is nothing that could be overwritten directly.
    plugin->currentName = "Fresh";
    plugin->setPresetModified (presets(), true);

    editor().handleEditorEvent (nullptr, 1002);
    // Queued before the answer, because it is the answer that opens the dialog, not the event.
    editor().choices.push_back (root.getChildFile ("Chosen.mvprst"));
    answer (editor().getSaveOrDiscardQuestion(), Qir::AlertWindow::overwrite);

    ASSERT_EQ (editor().dialogs.size(), 1u);
    EXPECT_EQ (editor().dialogs[0].title, "Save current presets");
    // The dialog starts at a file built from the current name, but the preset is saved under the
    // one chosen.
    EXPECT_EQ (editor().dialogs[0].start, root.getChildFile ("Fresh.mvprst"));
    EXPECT_EQ (editor().dialogs[0].wildcard, "*.mvprst");
    EXPECT_EQ (current(), root.getChildFile ("Chosen.mvprst"));
    EXPECT_TRUE (current().existsAsFile());
}

TEST_F (EditorEventsTest, SaveAsksBeforeOverwritingAndSavesOnlyOnYes)
{
    startAtB (true);
    plugin->currentName = "B";

    // Event 1005 saves to the file that belongs to the current name. B exists, so the question
    // comes first, and no file dialog is needed.
    editor().handleEditorEvent (nullptr, 1005);
    auto* question = editor().getOverwriteQuestion();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getTitle(), "Presets");
    EXPECT_EQ (question->getMessageLabel().getText(), "Do you want to overwrite preset 'B' ?");
    EXPECT_TRUE (editor().dialogs.empty());

    answer (question, Qir::AlertWindow::cancel);
    // Still modified, so cancelling saved nothing.
    EXPECT_TRUE (plugin->isPresetModified (presets()));

    editor().handleEditorEvent (nullptr, 1005);
    // The question is fetched again, because the earlier pointer belongs to a box that has been
    // answered.
    answer (editor().getOverwriteQuestion(), Qir::AlertWindow::yes);
    EXPECT_FALSE (plugin->isPresetModified (presets()));
    EXPECT_EQ (current(), root.getChildFile ("B.mvprst"));
}

TEST_F (EditorEventsTest, SaveAsAddsTheExtensionAndAsksWhenThatFileExists)
{
    startAtB (true);
    plugin->currentName = "B";

    // Typed without extension onto an existing preset: the question, with the full name.
    editor().choices.push_back (root.getChildFile ("A"));
    // Event 1006 always opens the file dialog, which takes the queued choice.
    editor().handleEditorEvent (nullptr, 1006);
    auto* question = editor().getOverwriteQuestion();
    ASSERT_NE (question, nullptr);
    // The box carries the full path to be written. The extension has to be added before the test
    // for an existing file: 'A' does not exist, but 'A.mvprst' does.
    EXPECT_EQ (question->getUserValue (1).toString(), root.getChildFile ("A.mvprst").getFullPathName());
    EXPECT_TRUE (plugin->isPresetModified (presets()));

    // A new name gets the extension and is saved at once; a cancelled dialog does nothing.
    editor().choices.push_back (root.getChildFile ("D"));
    editor().handleEditorEvent (nullptr, 1006);
    EXPECT_EQ (current(), root.getChildFile ("D.mvprst"));
    EXPECT_TRUE (current().existsAsFile());

    // No choice is queued this time, which counts as a cancelled dialog.
    editor().handleEditorEvent (nullptr, 1006);
    EXPECT_EQ (current(), root.getChildFile ("D.mvprst"));
    // One dialog for each of the three events, the cancelled one included.
    EXPECT_EQ (editor().dialogs.size(), 3u);
}

TEST_F (EditorEventsTest, APresetNameNeverLeadsOutsideTheCollection)
{
    scan();
    // A folder next to the root, so files in it are real but not part of the collection.
    const auto outside = root.getParentDirectory().getChildFile ("elsewhere");
    outside.createDirectory();
    const auto loose = outside.getChildFile ("Loose.mvprst");
    loose.replaceWithText (presetText (0.1f));

    struct Case { const char* name; bool loadedFromOutside; const char* expectedFile; };
    // Separators and colons are dropped and dots are kept: '../../escape' loses two slashes and
    // becomes '....escape'. A name of '..' has no separator to lose but would mean the parent
    // folder, so it is replaced by 'Untitled'.
    const Case cases[] = {
        { "../../escape", false, "....escape.mvprst" },
        { "a/b\\c:d",     false, "abcd.mvprst" },
        { "..",           false, "Untitled.mvprst" },
        { "",             false, "Untitled.mvprst" },
        { "Kept",         true,  "Kept.mvprst" },     // current file outside the root: saved into the root
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // An empty File stands for a preset that was not loaded from disk.
        plugin->setCurrentPresetPath (presets(), c.loadedFromOutside ? loose : juce::File());
        plugin->currentName = c.name;
        const auto file = editor().getPresetFileForName (presets());
        EXPECT_TRUE (file.isAChildOf (root));
        EXPECT_EQ (file.getFileName(), c.expectedFile);
    }

    // TearDown() removes only the root, so this neighbouring folder is deleted here.
    outside.deleteRecursively();
}

TEST_F (EditorEventsTest, ValueTextsOfTheStatusLine)
{
    auto* parameter = plugin->addIntParameter (700001, "Editor Test Mode");
    auto& bar = editor().getStatusBar();

    // A text of '@' shows the parameter's name alone, and an empty text shows nothing at all.
    const struct { const char* text; const char* shown; } cases[] = {
        { "Fast", "Editor Test Mode: Fast" },
        { "@",    "Editor Test Mode" },
        { "",     "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Without this, a text left by the case before could be taken for the result, most of all
        // in the case that expects an empty line.
        bar.clearMessage (-1);
        plugin->textOverride.set (parameter->getIndex(), c.text);
        editor().showParameterValue (parameter, 6);
        EXPECT_EQ (bar.getText(), c.shown);
    }

    // Realtime and offline rendering name the quality of that mode.
    bar.clearMessage (-1);
    // The index -1 belongs to no parameter; the text set for it appears as the quality of the
    // processing mode.
    plugin->textOverride.set (-1, "Draft");
    // Mode 2 is reported as offline and mode 1 as realtime.
    editor().processingModeChanged (plugin.get(), 2);
    EXPECT_EQ (bar.getText(), "Offline processing: Draft");
    EXPECT_EQ (bar.getPriority(), 4);
    bar.clearMessage (-1);
    editor().processingModeChanged (plugin.get(), 1);
    EXPECT_EQ (bar.getText(), "Realtime processing: Draft");
}

TEST_F (EditorEventsTest, EventsTheEditorDoesNotHandleReachTheProcessor)
{
    for (int id : { 1007, 1008, 1009, 42, 10005 })
        editor().handleEditorEvent (nullptr, id);

    // The exact list shows that each event arrived once and in the order sent.
    EXPECT_EQ (plugin->events, (std::vector<int> { 1007, 1008, 1009, 42, 10005 }));

    // Without a preset browser 1004 does nothing; with one it shows it.
    editor().handleEditorEvent (nullptr, 1004);
    ModalComponent browser;
    browser.setSize (200, 100);
    editor().addChildComponent (browser);
    editor().setPresetBrowser (&browser);
    editor().handleEditorEvent (nullptr, 1004);
    EXPECT_TRUE (browser.isVisible());
    // The browser is a local variable, so it is hidden and taken from the editor before it is
    // destroyed.
    browser.hide();
    editor().setPresetBrowser (nullptr);

    editor().handleEditorEvent (nullptr, 1001);
    EXPECT_TRUE (editor().getAboutWindow().isVisible());

    // A leftover message, to show that opening the options window clears the line.
    editor().getStatusBar().showMessage ("old", 0);
    editor().handleEditorEvent (nullptr, 1000);
    EXPECT_TRUE (editor().getOptionsWindow().isVisible());
    EXPECT_TRUE (editor().getStatusBar().getText().isEmpty());

    // Still the five from the start: 1000, 1001 and 1004 were handled by the editor and not passed
    // on.
    EXPECT_EQ (plugin->events.size(), 5u);
}

TEST_F (EditorEventsTest, TheFourMidiLearnTexts)
{
    auto& control = plugin->getMidiControl();
    auto* parameter = plugin->addIntParameter (700002, "Editor Test Cutoff");
    auto& bar = editor().getStatusBar();

    // Event 1010 switches learn mode, on here and off again at the end of the test.
    editor().handleEditorEvent (nullptr, 1010);
    ASSERT_TRUE (control.isLearnModeOn());
    EXPECT_EQ (bar.getText(), "Waiting for a controller or parameter movement...");
    EXPECT_EQ (bar.getPriority(), 7);

    control.selectParameter (parameter);
    // The selection is made directly on the control, so the editor is told of the change by hand.
    editor().midiLearnStateChanged (&control);
    EXPECT_EQ (bar.getText(), "'Editor Test Cutoff' parameter is free. Waiting for a free controller now...");

    // The parameter is released first, so that only a controller is selected and the text asks for
    // a parameter.
    control.selectParameter (nullptr);
    control.selectController (21);
    editor().midiLearnStateChanged (&control);
    EXPECT_EQ (bar.getText(), "CC# 21 is free. Waiting for a parameter now...");

    // Controller 22 gets its parameter before it is selected, which leads to the text that names
    // both.
    control.assign (22, parameter, false);
    control.selectAssignedController (22);
    editor().midiLearnStateChanged (&control);
    EXPECT_EQ (bar.getText(), "CC# 22 is assigned to parameter 'Editor Test Cutoff'.");

    editor().handleEditorEvent (nullptr, 1010);
    EXPECT_FALSE (control.isLearnModeOn());
    EXPECT_TRUE (bar.getText().isEmpty());
}
