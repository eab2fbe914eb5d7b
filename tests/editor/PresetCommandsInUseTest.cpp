// The preset commands of the synthesizer's editor as a musician meets them, with real
// files, real clicks and keys typed on the X server's keyboard: a save dialog takes a
// name typed at once, stepping passes over a file that cannot be read, such a file looks
// unreadable in the browser and keeps no rating, and the status line tells each refused
// file once, each save where it went, and forgets an error at the next good load.
// Pictures go to the build folder's "renders".

#include "ShippedSkinInUse.h"

#include "common/ServerKeyboard.h"
#include "editor/pages/MidiControlComponent.h"
#include "editor/presets/PresetBrowserWindow.h"

using namespace editortest;
using MORVANTA::Morvanta;

namespace
{
    class PresetCommandsInUse : public ShippedSkinInUse
    {
    protected:
        void TearDown() override
        {
            workingFolder.setAsCurrentWorkingDirectory();

            if (auto* dialog = shownSaveDialog())
                dialog->exitModalState (0);

            for (const auto& folder : scratchFolders)
                folder.deleteRecursively();

            ShippedSkinInUse::TearDown();
        }

        PresetCollection& collectionOf (const char* kind)
        {
            auto* collection = plugin->getPresetCollectionByKind (kind);
            EXPECT_NE (collection, nullptr) << kind;
            return *collection;
        }

        /** A folder of the collection that the test removes again; other tests share the data folder. */
        juce::File scratchFolderIn (PresetCollection& collection, const juce::String& name)
        {
            const auto folder = collection.getRootFolder().getChildFile (name);
            folder.deleteRecursively();
            folder.createDirectory();
            scratchFolders.add (folder);
            return folder;
        }

        juce::File savePresetFile (PresetCollection& collection, const juce::File& folder, const juce::String& name)
        {
            const auto file = folder.getChildFile (name + collection.getExtension());
            auto preset = plugin->createPreset (&collection);
            preset->name = name;
            preset->author = "Ada";
            preset->setRating (4);
            EXPECT_TRUE (preset->saveToFile (file, &plugin->getParameterManager()));
            return file;
        }

        /** A saved preset cut in half, as a copy broken off midway leaves it. */
        juce::File saveHalfPresetFile (PresetCollection& collection, const juce::File& folder, const juce::String& name)
        {
            const auto file = savePresetFile (collection, folder, name);
            const auto whole = file.loadFileAsString();
            EXPECT_TRUE (file.replaceWithText (whole.substring (0, whole.length() / 2)));
            return file;
        }

        /** A click with Ctrl held, as Save As is asked for on a SAVE button: the keyboard's
            modifiers are what the window last heard of its keys. */
        void ctrlClick (juce::Component& target)
        {
            const auto keys = juce::ModifierKeys::currentModifiers;
            juce::ModifierKeys::currentModifiers = keys.withFlags (juce::ModifierKeys::ctrlModifier);
            mouse->clickAt (target, target.getLocalBounds().getCentre());
            juce::ModifierKeys::currentModifiers = keys;
            GuiTest::pumpMessages();
        }

        static juce::FileChooserDialogBox* shownSaveDialog()
        {
            auto& desktop = juce::Desktop::getInstance();
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)); dialog != nullptr && dialog->isShowing())
                    return dialog;
            return nullptr;
        }

        static juce::TextEditor* nameBoxOf (juce::FileChooserDialogBox& dialog)
        {
            std::function<juce::TextEditor* (juce::Component&)> find = [&] (juce::Component& c) -> juce::TextEditor*
            {
                if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (&c))
                {
                    for (auto* child : browser->getChildren())
                        if (auto* box = dynamic_cast<juce::TextEditor*> (child))
                            return box;
                    return nullptr;
                }
                for (auto* child : c.getChildren())
                    if (auto* box = find (*child))
                        return box;
                return nullptr;
            };
            return find (dialog);
        }

        /** Clicks the question's button of that result with the mouse. */
        void answerWithClick (Qir::AlertWindow* alert, int result)
        {
            ASSERT_NE (alert, nullptr);
            ASSERT_TRUE (alert->isShowing());
            for (int i = 0; i < alert->getNumButtons(); ++i)
                if (alert->getButton (i)->getButtonText() == Qir::AlertWindow::getButtonText (result))
                    return click (*alert->getButton (i));
            FAIL() << "no button " << Qir::AlertWindow::getButtonText (result);
        }

        /** The row of a preset, by name, in the browser's last folder column, clicked. */
        void clickPresetRow (PresetBrowserWindow& browserWindow, const juce::String& name)
        {
            auto* column = browserWindow.getBrowser().getLastFolderColumn();
            ASSERT_NE (column, nullptr);
            auto& list = column->getListBox();
            for (int row = 0; row < column->getNumItems(); ++row)
                if (column->getItemText (row) == name)
                {
                    list.scrollToEnsureRowIsOnscreen (row);
                    mouse->clickAt (list, list.getRowPosition (row, true).getCentre());
                    GuiTest::pumpMessages();
                    return;
                }
            FAIL() << "no row " << name;
        }

        const juce::String& statusText() { return editor->getStatusBar().getText(); }

        /** The editor ticking, as when a host opens it: the status line learns of refused files there. */
        MORVANTA::MorvantaEditor& openTicking()
        {
            auto& e = open();
            e.startEditorTimer (BasePlugin::editorTimerIntervalMs);
            GuiTest::pumpMessages();
            return e;
        }

        juce::Array<juce::File> scratchFolders;
        const juce::File workingFolder = juce::File::getCurrentWorkingDirectory();
    };
}

TEST_P (PresetCommandsInUse, EverySaveDialogTakesANameTypedAtOnceAndReturnSavesUnderIt)
{
    auto& presets = collectionOf ("Presets");
    auto& timbres = collectionOf ("Timbres");
    const auto presetFolder = scratchFolderIn (presets, "Typed Names");
    const auto timbreFolder = scratchFolderIn (timbres, "Typed Names");
    const auto band = savePresetFile (presets, presetFolder, "My Band Test");
    const auto saw = savePresetFile (timbres, timbreFolder, "Renamed Saw");
    presets.rescan();
    timbres.rescan();
    ASSERT_TRUE (plugin->loadPreset (&presets, band));
    ASSERT_TRUE (plugin->loadPreset (&timbres, saw));

    // The MIDI map's dialog proposes no folder: it starts in the working folder.
    const auto mapFolder = juce::File::createTempFile ("typed-map");
    ASSERT_TRUE (mapFolder.createDirectory());
    scratchFolders.add (mapFolder);

    auto& e = openTicking();
    auto* midiPage = e.getMidiControlPage();
    ASSERT_NE (midiPage, nullptr);

    struct Dialog
    {
        const char* what;
        std::function<void()> openIt;
        juce::String typed;
        juce::File expected;
        juce::String proposed, said;
    };
    const Dialog dialogs[] = {
        { "preset", [&] { ctrlClick (element ("GlobalPresetSaveButton")); }, "Compact Direct",
          presetFolder.getChildFile ("Compact Direct" + presets.getExtension()), "My Band Test",
          "Presets: saved 'Compact Direct' in " + presetFolder.getFullPathName() + "." },
        { "timbre", [&] { ctrlClick (element ("TimbreSaveButton")); }, "Pad 1.5",
          timbreFolder.getChildFile ("Pad 1.5" + timbres.getExtension()), "Renamed Saw",
          "Timbres: saved 'Pad 1.5' in " + timbreFolder.getFullPathName() + "." },
        { "midi map", [&]
          {
              mapFolder.setAsCurrentWorkingDirectory();
              click (element ("OptionsButton"));
              auto& tabs = e.getOptionsWindow().getTabs();
              click (*tabs.getTabbedButtonBar().getTabButton (tabs.getTabNames().indexOf ("Midi Control")));
              click (midiPage->getSaveButton());
          }, "Live Map", mapFolder.getChildFile ("Live Map" + midiPage->getFileCommands().getFileExtension()), {}, {} },
    };

    for (const auto& dialog : dialogs)
    {
        SCOPED_TRACE (dialog.what);
        dialog.openIt();
        juce::FileChooserDialogBox* box = nullptr;
        ASSERT_TRUE (dispatchUntil ([&] { return (box = shownSaveDialog()) != nullptr; }));
        auto* nameBox = nameBoxOf (*box);
        ASSERT_NE (nameBox, nullptr);

        // The keys are in the name box, the proposed name selected, before anything is clicked.
        EXPECT_TRUE (dispatchUntil ([&] { return nameBox->hasKeyboardFocus (false); }))
            << "focused: " << (juce::Component::getCurrentlyFocusedComponent() != nullptr
                                   ? juce::Component::getCurrentlyFocusedComponent()->getName() : "nothing");
        EXPECT_TRUE (nameBox->getText().startsWith (dialog.proposed)) << nameBox->getText();
        EXPECT_EQ (nameBox->getHighlightedText(), nameBox->getText());

        // Typed on the X server's keyboard: the keys reach whatever the dialog's window hands them to.
        ASSERT_TRUE (plixtest::typeOnServerKeyboard (dialog.typed)) << "no keyboard on the X server";
        EXPECT_TRUE (dispatchUntil ([&] { return nameBox->getText() == dialog.typed; })) << nameBox->getText();
        if (juce::String (dialog.what) == "preset")
            writeRender (GuiTest::render (*box), "save-as-typed-name - " + juce::String (GetParam()) + ".png");

        ASSERT_TRUE (plixtest::pressServerKey ("Return"));
        EXPECT_TRUE (dispatchUntil ([&] { return dialog.expected.existsAsFile(); })) << dialog.expected.getFullPathName();
        if (dialog.said.isNotEmpty())
        {
            EXPECT_EQ (statusText(), dialog.said);   // told with the save, for a few seconds
        }
        EXPECT_TRUE (dispatchUntil ([&] { return shownSaveDialog() == nullptr; }));
        if (auto* left = shownSaveDialog())
            left->exitModalState (0);
    }

    EXPECT_EQ (plugin->getCurrentPresetPath (&timbres), dialogs[1].expected);
}

TEST_P (PresetCommandsInUse, SteppingPassesOverAnUnreadableTimbreAndTheLineForgetsTheErrorAtTheNextGoodPreset)
{
    auto& timbres = collectionOf ("Timbres");
    const auto folder = scratchFolderIn (timbres, "Steps");
    const auto alpha = savePresetFile (timbres, folder, "Alpha Keys");
    const auto bass = savePresetFile (timbres, folder, "Fat Saw Bass");
    const auto half = saveHalfPresetFile (timbres, folder, "Half Saw");
    const auto lead = savePresetFile (timbres, folder, "Solo Lead");
    timbres.rescan();
    const auto halfBytes = half.loadFileAsString();
    ASSERT_TRUE (plugin->loadPreset (&timbres, bass));

    auto& e = openTicking();
    const auto refusal = "Timbres: 'Half Saw" + timbres.getExtension() + "' could not be read";

    // Next passes over the damaged file, telling it once.
    int told = plugin->getNumUnreadableInputs();
    click (element ("TimbreNextButton"));
    EXPECT_EQ (plugin->getCurrentPresetPath (&timbres), lead);
    EXPECT_EQ (plugin->getNumUnreadableInputs(), told + 1);
    EXPECT_TRUE (dispatchUntil ([&] { return statusText().startsWith (refusal); })) << statusText();

    // A plain SAVE over the file asks, then says where it saved, replacing the error.
    click (element ("TimbreSaveButton"));
    answerWithClick (e.getOverwriteQuestion(), Qir::AlertWindow::yes);
    EXPECT_EQ (statusText(), "Timbres: saved 'Solo Lead' in " + folder.getFullPathName() + ".");

    // Previous passes over it the other way, telling it again.
    told = plugin->getNumUnreadableInputs();
    click (element ("TimbrePreviousButton"));
    EXPECT_EQ (plugin->getCurrentPresetPath (&timbres), bass);
    EXPECT_EQ (plugin->getNumUnreadableInputs(), told + 1);
    EXPECT_TRUE (dispatchUntil ([&] { return statusText().startsWith (refusal); })) << statusText();

    // The next good preset ends the error.
    click (element ("TimbrePreviousButton"));
    EXPECT_EQ (plugin->getCurrentPresetPath (&timbres), alpha);
    EXPECT_TRUE (dispatchUntil ([&] { return statusText().isEmpty(); })) << statusText();
    EXPECT_EQ (plugin->getNumUnreadableInputs(), told + 1);
    writeRender (e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f),
                 "status-line-after-next-good-load - " + juce::String (GetParam()) + ".png");
    EXPECT_EQ (half.loadFileAsString(), halfBytes);
}

TEST_P (PresetCommandsInUse, AnUnreadableTimbreLooksUnreadableAndARatingThatCannotBeWrittenIsTold)
{
    using Info = PresetBrowser::PresetInfoColumn;
    auto& timbres = collectionOf ("Timbres");
    const auto folder = scratchFolderIn (timbres, "Rated");
    const auto bass = savePresetFile (timbres, folder, "Fat Saw Bass");
    const auto half = saveHalfPresetFile (timbres, folder, "Half Saw");
    const auto lead = savePresetFile (timbres, folder, "Solo Lead");
    timbres.rescan();
    ASSERT_TRUE (plugin->loadPreset (&timbres, bass));

    auto& e = openTicking();
    click (element ("TimbreBrowseButton"));
    auto* browserWindow = dynamic_cast<PresetBrowserWindow*> (e.getPresetBrowser (Morvanta::timbreKind));
    ASSERT_NE (browserWindow, nullptr);
    ASSERT_TRUE (browserWindow->isShowing());
    const auto infoOn = [&] (const juce::File& file) -> Info*
    {
        auto* info = dynamic_cast<Info*> (browserWindow->getBrowser().getLastColumn());
        return info != nullptr && info->getPresetFile() == file ? info : nullptr;
    };
    const auto clickFifthStar = [&] (Info& info)
    {
        auto& stars = info.getRating();
        mouse->clickAt (stars, { 4 * RatingComponent::starSize + RatingComponent::starSize / 2, stars.getHeight() / 2 });
        GuiTest::pumpMessages();
    };
    ASSERT_TRUE (dispatchUntil ([&] { return infoOn (bass) != nullptr; }));
    EXPECT_TRUE (infoOn (bass)->getRating().isShowing());
    EXPECT_EQ (infoOn (bass)->getRating().getRating(), 4);

    // The damaged file: no stars, no author, its name marked; a click where the fifth star
    // was writes nothing; the status line says why it did not load.
    clickPresetRow (*browserWindow, "Half Saw");
    ASSERT_TRUE (dispatchUntil ([&] { return infoOn (half) != nullptr; }));
    auto* info = infoOn (half);
    const auto halfBytes = half.loadFileAsString();
    EXPECT_FALSE (info->isReadable());
    EXPECT_FALSE (info->getRating().isShowing());
    EXPECT_TRUE (info->getAuthorLabel().getText().isEmpty());
    EXPECT_EQ (info->getNameLabel().findColour (juce::Label::textColourId), juce::Colour (Info::unreadableColour));
    EXPECT_EQ (browserWindow->getTitle(), "Timbres - Half Saw (cannot be read)");
    EXPECT_EQ (plugin->getCurrentPresetPath (&timbres), bass);
    EXPECT_TRUE (dispatchUntil ([&] { return statusText().startsWith ("Timbres: 'Half Saw"); })) << statusText();
    writeRender (e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f),
                 "browser-on-unreadable-file - " + juce::String (GetParam()) + ".png");
    clickFifthStar (*info);
    EXPECT_EQ (half.loadFileAsString(), halfBytes);

    // A good file shows its stars again; when it is damaged behind the browser's back,
    // the click on the fifth star is not kept, and the status line says so.
    clickPresetRow (*browserWindow, "Solo Lead");
    ASSERT_TRUE (dispatchUntil ([&] { return infoOn (lead) != nullptr; }));
    info = infoOn (lead);
    EXPECT_TRUE (dispatchUntil ([&] { return statusText().isEmpty(); })) << "the good load ends the error: " << statusText();
    EXPECT_TRUE (info->isReadable());
    EXPECT_TRUE (info->getRating().isShowing());
    EXPECT_EQ (info->getAuthorLabel().getText(), "Ada");
    EXPECT_EQ (browserWindow->getTitle(), "Timbres - Solo Lead");
    const auto whole = lead.loadFileAsString();
    ASSERT_TRUE (lead.replaceWithText (whole.substring (0, whole.length() / 2)));
    clickFifthStar (*info);
    EXPECT_EQ (info->getRating().getRating(), 4) << "the stars show what the file holds";
    EXPECT_FALSE (info->isReadable());
    EXPECT_EQ (statusText(), "Timbres: the rating of 'Solo Lead' could not be saved: its file cannot be read.");
    EXPECT_EQ (lead.loadFileAsString(), whole.substring (0, whole.length() / 2));
    click (browserWindow->getOkButton());
}

INSTANTIATE_TEST_SUITE_P (CompactSkin, PresetCommandsInUse, ::testing::Values ("Plix-562 Compact"), skinTestName);
