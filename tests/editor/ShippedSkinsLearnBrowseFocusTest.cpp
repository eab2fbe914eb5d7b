// The synthesizer's editor on each skin the build ships, as a musician meets it:
// MIDI learn mode shows on its button, every preset browser opens at the preset a
// restored session plays with its list listening to the arrow keys, the timbre and
// arpeggio browsers open at what a global preset gave the layer, after a cancelled
// file dialog Return reaches no button of the window around the editor, and the
// screen shows the editor again as soon as a file dialog closes. Pictures go to the
// build folder's "renders".

#include "ShippedSkinInUse.h"

#include "common/WindowCapture.h"
#include "editor/FactoryPresetsInstaller.h"
#include "editor/presets/PresetBrowserWindow.h"
#include "gui/PendingWindowEvents.h"
#include "gui/skin/GFXMultiStateButton.h"

using namespace editortest;
using MORVANTA::Morvanta;

namespace
{
    using Info = PresetBrowser::PresetInfoColumn;

    class LearnBrowseFocus : public ShippedSkinInUse {};

    /** Pixels that differ clearly (by more than 48 over the three channels) between two pictures of one size. */
    int clearlyDifferentPixels (const juce::Image& a, const juce::Image& b)
    {
        int count = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                if (std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue()) > 48)
                    ++count;
            }
        return count;
    }

    /** The window the Standalone puts the editor in: an options button above it, first in the keyboard order. */
    class WindowWithOptionsButton : public juce::Component
    {
    public:
        WindowWithOptionsButton()
        {
            options.setBounds (0, 0, 80, optionsHeight);
            options.onClick = [this] { ++optionsClicks; };
            addAndMakeVisible (options);
        }

        void placeEditor (juce::Component& editor)
        {
            editor.setTopLeftPosition (0, optionsHeight + 4);
            setSize (editor.getWidth(), editor.getBottom());
        }

        static constexpr int optionsHeight = 24;
        juce::TextButton options { "Options" };
        int optionsClicks = 0;
    };

    juce::FileChooserDialogBox* openFileDialog()
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)); dialog != nullptr && dialog->isShowing())
                return dialog;
        return nullptr;
    }

    juce::Button* buttonWithText (juce::Component& root, const juce::String& text)
    {
        if (auto* b = dynamic_cast<juce::Button*> (&root); b != nullptr && b->getButtonText() == text)
            return b;
        for (auto* child : root.getChildren())
            if (auto* found = buttonWithText (*child, text))
                return found;
        return nullptr;
    }

    template <typename Type>
    Type* firstChildOfType (juce::Component& root)
    {
        if (auto* found = dynamic_cast<Type*> (&root))
            return found;
        for (auto* child : root.getChildren())
            if (auto* found = firstChildOfType<Type> (*child))
                return found;
        return nullptr;
    }

    /** Pixels that differ clearly between what the screen shows where the editor is and
        the editor's own picture of itself, as far as the editor is on the screen (the large
        skin reaches past its edge); -1 when the screen cannot be read. */
    int pixelsTheScreenShowsWrong (juce::Component& editor)
    {
        const auto screen = plixtest::captureScreenArea (editor.getScreenBounds());
        if (! screen.isValid() || editor.getScreenX() < 0 || editor.getScreenY() < 0)
            return -1;
        return clearlyDifferentPixels (screen, editor.createComponentSnapshot (screen.getBounds(), true, 1.0f));
    }
}

TEST_P (LearnBrowseFocus, MidiLearnModeLightsItsButton)
{
    auto& e = open();
    auto& learn = dynamic_cast<GFXMultiStateButton&> (element ("MidiLearnButton"));
    const auto picture = [&] { return e.createComponentSnapshot (e.getLocalArea (&learn, learn.getLocalBounds()), true, 1.0f); };
    GuiTest::pumpMessages();
    const auto off = picture();

    click (learn);
    ASSERT_TRUE (plugin->getMidiControl().isLearnModeOn());

    // While learning, the button never looks off: should it blink, in neither half.
    const int pixels = off.getWidth() * off.getHeight();
    const auto on = picture();
    EXPECT_GT (clearlyDifferentPixels (off, on), pixels / 4) << "learn mode does not show on the button";
    for (const bool dark : { true, false })
    {
        if (learn.isBlinking() && dispatchUntil ([&] { return learn.isBlinkPhaseDark() == dark; }))
        {
            EXPECT_GT (clearlyDifferentPixels (off, picture()), pixels / 4) << (dark ? "dark" : "bright") << " half of the blink";
        }
    }
    writeRender (off, "midi-learn-off - " + juce::String (GetParam()) + ".png");
    writeRender (on, "midi-learn-on - " + juce::String (GetParam()) + ".png");

    // And off again, the button looks as before.
    click (learn);
    ASSERT_FALSE (plugin->getMidiControl().isLearnModeOn());
    GuiTest::pumpMessages();
    EXPECT_EQ (clearlyDifferentPixels (off, picture()), 0);
}

TEST_P (LearnBrowseFocus, EveryBrowserOpensAtTheRestoredPresetAndItsListTakesTheArrowKeys)
{
    // A session plays a preset of each kind from a folder; the host saves its state.
    struct Kind { const char* name; const char* browseButton; juce::File first, second; };
    Kind kinds[] = { { "Presets", "GlobalPresetBrowseButton", {}, {} }, { "Timbres", "TimbreBrowseButton", {}, {} },
                     { "Arpe", "ArpeBrowseButton", {}, {} }, { "Reverb", "ReverbBrowseButton", {}, {} },
                     { "Delay", "DelayBrowseButton", {}, {} } };

    // The global presets last: they hold the parts that the session plays.
    for (int i = (int) std::size (kinds); --i >= 0;)
    {
        auto& kind = kinds[i];
        auto* collection = plugin->getPresetCollectionByKind (kind.name);
        ASSERT_NE (collection, nullptr) << kind.name;
        const auto folder = collection->getRootFolder().getChildFile ("Session");
        folder.createDirectory();
        kind.first = folder.getChildFile (juce::String (kind.name) + " One" + collection->getExtension());
        kind.second = folder.getChildFile (juce::String (kind.name) + " Two" + collection->getExtension());

        for (const auto& file : { kind.first, kind.second })
        {
            auto preset = plugin->createPreset (collection);
            preset->name = file.getFileNameWithoutExtension();
            ASSERT_TRUE (preset->saveToFile (file, &plugin->getParameterManager()));
        }
        collection->rescan();
        ASSERT_TRUE (plugin->loadPreset (collection, kind.first)) << kind.name;
    }

    juce::MemoryBlock state;
    plugin->getStateInformation (state);

    // The next start: a fresh processor restores the state, then the editor opens.
    plugin.reset (dynamic_cast<Morvanta*> (createPluginFilter()));
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    auto& e = open (std::make_unique<juce::Component>());   // in a window as the host gives it
    GuiTest::pumpMessages();

    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.name);
        auto& opener = element (kind.browseButton);
        if (! opener.isShowing())
            click (element ("SelectViewMixerButton"));
        ASSERT_TRUE (opener.isShowing());
        click (opener);

        auto* browserWindow = dynamic_cast<PresetBrowserWindow*> (e.getPresetBrowser ((int) (&kind - kinds)));
        ASSERT_NE (browserWindow, nullptr);
        ASSERT_TRUE (browserWindow->isShowing());
        auto& browser = browserWindow->getBrowser();
        const auto shows = [&] (const juce::File& file)
        {
            auto* info = dynamic_cast<Info*> (browser.getLastColumn());
            return info != nullptr && info->getPresetFile() == file;
        };
        EXPECT_TRUE (dispatchUntil ([&] { return shows (kind.first); }));
        EXPECT_EQ (browserWindow->getTitle(), juce::String (kind.name) + " - " + kind.first.getFileNameWithoutExtension());

        auto* folder = browser.getLastFolderColumn();
        ASSERT_NE (folder, nullptr);
        auto& list = folder->getListBox();
        EXPECT_EQ (folder->getFolder(), kind.first.getParentDirectory());
        ASSERT_EQ (list.getNumSelectedRows(), 1);
        EXPECT_TRUE (list.hasKeyboardFocus (true)) << "the list of the active column listens to the keys";
        if (&kind == kinds)
            writePicture (*browserWindow, "browser-after-restart");

        // Down browses to the next preset of the folder, and loads it.
        browserWindow->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
        EXPECT_TRUE (dispatchUntil ([&] { return shows (kind.second); }));
        EXPECT_EQ (plugin->getCurrentPresetPath (plugin->getPresetCollectionByKind (kind.name)), kind.second);

        click (browserWindow->getOkButton());
        ASSERT_FALSE (browserWindow->isShowing());
    }
}

TEST_P (LearnBrowseFocus, TheTimbreAndArpeggioBrowsersOpenAtWhatAGlobalPresetGaveTheLayer)
{
    // The factory bank, as the first-run box installs it.
    FactoryPresetsInstaller installer (*plugin, juce::File (PLIX_FACTORY_ARCHIVE));
    installer.start();
    ASSERT_TRUE (dispatchUntil ([&] { return ! installer.isRunning(); }));
    ASSERT_EQ (installer.getResultText(), FactoryPresetsInstaller::getCompletedText());

    auto* presets = plugin->getPresetCollectionByKind ("Presets");
    auto* timbres = plugin->getPresetCollectionByKind ("Timbres");
    auto* arpeggios = plugin->getPresetCollectionByKind ("Arpe");
    ASSERT_TRUE (dispatchUntil ([&] { return presets->findOnlyFileNamed ("Band in a Box") != juce::File(); }));
    const auto band = presets->findOnlyFileNamed ("Band in a Box");
    const auto piano = timbres->findOnlyFileNamed ("Electric Piano");
    const auto bass = timbres->findOnlyFileNamed ("Fat Saw Bass");
    const auto organ = timbres->findOnlyFileNamed ("Drawbar Organ");
    ASSERT_TRUE (piano.existsAsFile() && bass.existsAsFile() && organ.existsAsFile());

    // Layer 1 plays a timbre and an arpeggio browsed earlier, and its browser showed them.
    ASSERT_TRUE (plugin->loadPreset (timbres, piano));
    ASSERT_TRUE (plugin->loadPreset (arpeggios, arpeggios->getFile (0)));
    auto& e = open();
    GuiTest::pumpMessages();

    const auto clickShown = [&] (const juce::String& name)
    {
        auto& target = element (name);
        if (! target.isShowing())
            click (element ("SelectViewMixerButton"));
        ASSERT_TRUE (target.isShowing()) << name;
        click (target);
    };
    const auto browserOf = [&] (int kind) { return dynamic_cast<PresetBrowserWindow*> (e.getPresetBrowser (kind)); };
    const auto shows = [&] (PresetBrowserWindow& window, const juce::File& file)
    {
        auto* info = dynamic_cast<Info*> (window.getBrowser().getLastColumn());
        return info != nullptr && info->getPresetFile() == file;
    };
    const auto showsTheRootOnly = [&] (PresetBrowserWindow& window, PresetCollection& collection)
    {
        auto* folder = window.getBrowser().getLastFolderColumn();
        return folder != nullptr && folder == window.getBrowser().getLastColumn()
            && folder->getFolder() == collection.getRootFolder() && folder->getListBox().getNumSelectedRows() == 0;
    };

    auto* timbreBrowser = browserOf (Morvanta::timbreKind);
    ASSERT_NE (timbreBrowser, nullptr);
    clickShown ("TimbreBrowseButton");
    ASSERT_TRUE (dispatchUntil ([&] { return shows (*timbreBrowser, piano); }));
    click (timbreBrowser->getOkButton());

    // The band replaces all four layers' sounds.
    ASSERT_TRUE (plugin->loadPreset (presets, band));
    GuiTest::pumpMessages();

    clickShown ("TimbreBrowseButton");
    ASSERT_TRUE (timbreBrowser->isShowing());
    EXPECT_TRUE (dispatchUntil ([&] { return shows (*timbreBrowser, bass); })) << "layer 1 holds Fat Saw Bass";
    EXPECT_EQ (timbreBrowser->getTitle(), "Timbres - Fat Saw Bass");
    writePicture (*timbreBrowser, "timbre-browser-after-band-in-a-box");

    // Down browses to the neighbour of the timbre the layer holds.
    timbreBrowser->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
    const auto* folder = timbres->findFolder (bass.getParentDirectory());
    ASSERT_NE (folder, nullptr);
    const int row = folder->getItemIndexOfPreset (bass) - folder->getNumSubFolders();
    ASSERT_LT (row + 1, folder->getNumPresets());
    EXPECT_TRUE (dispatchUntil ([&] { return plugin->getCurrentPresetPath (timbres) == folder->getPresetName (row + 1); }))
        << plugin->getCurrentPresetPath (timbres).getFullPathName();
    click (timbreBrowser->getOkButton());
    EXPECT_TRUE (dispatchUntil ([&] { return pixelsTheScreenShowsWrong (e) == 0; })) << "the closed browser left its picture";

    // Layer 2 holds Drawbar Organ.
    clickShown ("Layer2SelectButton");
    ASSERT_EQ (plugin->getCurrentLayer(), 1);
    clickShown ("TimbreBrowseButton");
    EXPECT_TRUE (dispatchUntil ([&] { return shows (*timbreBrowser, organ); }));
    EXPECT_EQ (timbreBrowser->getTitle(), "Timbres - Drawbar Organ");
    click (timbreBrowser->getOkButton());

    // Layer 1's arpeggio: the file of its name when there is exactly one, else the root
    // with nothing selected, titled by the kind alone.
    clickShown ("Layer1SelectButton");
    auto* arpeggioBrowser = browserOf (Morvanta::arpeKind);
    ASSERT_NE (arpeggioBrowser, nullptr);
    const auto arpeggio = arpeggios->findOnlyFileNamed (plugin->getParameterManager().getText (1131));
    clickShown ("ArpeBrowseButton");
    ASSERT_TRUE (arpeggioBrowser->isShowing());
    if (arpeggio != juce::File())
    {
        EXPECT_TRUE (dispatchUntil ([&] { return shows (*arpeggioBrowser, arpeggio); }));
    }
    else
    {
        EXPECT_TRUE (dispatchUntil ([&] { return showsTheRootOnly (*arpeggioBrowser, *arpeggios); }));
        EXPECT_EQ (arpeggioBrowser->getTitle(), "Arpe");
    }
    EXPECT_NE (plugin->getCurrentPresetPath (arpeggios), arpeggios->getFile (0)) << "the arpeggio browsed earlier is gone";
    click (arpeggioBrowser->getOkButton());

    // The next start: the restored session's browser opens at Fat Saw Bass's neighbour
    // on layer 1 and at Drawbar Organ on layer 2.
    const auto neighbour = plugin->getCurrentPresetPath (timbres);
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    editor.reset();
    plugin.reset (dynamic_cast<Morvanta*> (createPluginFilter()));
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    auto& restored = open();
    GuiTest::pumpMessages();
    timbreBrowser = dynamic_cast<PresetBrowserWindow*> (restored.getPresetBrowser (Morvanta::timbreKind));
    ASSERT_NE (timbreBrowser, nullptr);
    for (const auto& [layerButton, expected] : { std::pair<const char*, juce::File> { "Layer1SelectButton", neighbour },
                                                 std::pair<const char*, juce::File> { "Layer2SelectButton", organ } })
    {
        clickShown (layerButton);
        clickShown ("TimbreBrowseButton");
        EXPECT_TRUE (dispatchUntil ([&] { return shows (*timbreBrowser, expected); })) << layerButton;
        click (timbreBrowser->getOkButton());
    }
}

TEST_P (LearnBrowseFocus, TheScreenShowsTheEditorAgainAsSoonAsSaveAsCloses)
{
    auto& e = open();
    e.startEditorTimer (BasePlugin::editorTimerIntervalMs);   // ticking, as when a host opens it
    ASSERT_TRUE (dispatchUntil ([&] { return pixelsTheScreenShowsWrong (e) == 0; })) << "the editor never showed";

    // No preset file yet: SAVE asks where to save it, in a dialog over the editor.
    click (element ("GlobalPresetSaveButton"));
    ASSERT_TRUE (dispatchUntil ([&] { return openFileDialog() != nullptr; }));
    auto* dialog = openFileDialog();
    const auto covered = dialog->getScreenBounds().getIntersection (e.getScreenBounds());
    ASSERT_GT (covered.getWidth() * covered.getHeight(), 100 * 100) << "the dialog covers too little of the editor";
    ASSERT_TRUE (dispatchUntil ([&] { return pixelsTheScreenShowsWrong (e) > covered.getWidth() * covered.getHeight() / 4; }))
        << "the dialog never showed over the editor";

    // The window manager's frame around the dialog: it goes a moment after the dialog.
    plixtest::ForeignWindow frame (dialog->getScreenBounds().expanded (6).withTrimmedTop (-20));

    // A name typed into the dialog, then Return.
    auto* name = firstChildOfType<juce::TextEditor> (*dialog);
    ASSERT_NE (name, nullptr);
    name->grabKeyboardFocus();
    name->selectAll();
    for (auto c : juce::String ("Ghost Test"))
        dialog->getPeer()->handleKeyPress (juce::KeyPress ((int) c, {}, c));
    dialog->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));

    auto* presets = plugin->getPresetCollectionByKind ("Presets");
    ASSERT_TRUE (dispatchUntil ([&] { return openFileDialog() == nullptr
                                              && plugin->getCurrentPresetPath (presets).getFileName() == "Ghost Test.mvprst"; }));

    // The frame goes once all is quiet, and the program asks the X server something (as
    // it does at any time: where the pointer is, which window has the focus): the answer
    // comes after the news of the area the frame uncovered, which the program thus reads
    // along with it and keeps queued. No mouse move, no key follows: the news reaches the
    // editor all the same, and the screen shows the editor, its new name included.
    GuiTest::pumpMessages();
    frame.unmap();
    juce::ignoreUnused (juce::Desktop::getMousePosition());
    ASSERT_GT (PendingWindowEvents::countWaiting(), 0) << "the uncovered area sent no news";
    EXPECT_TRUE (dispatchUntil ([] { return PendingWindowEvents::countWaiting() == 0; }))
        << PendingWindowEvents::countWaiting() << " events wait unread for the next mouse move";
    const bool shown = dispatchUntil ([&] { return pixelsTheScreenShowsWrong (e) == 0; });
    writeRender (plixtest::captureScreenArea (e.getScreenBounds().getUnion (covered)),
                 "screen-after-save-as-return - " + juce::String (GetParam()) + ".png");
    EXPECT_TRUE (shown) << pixelsTheScreenShowsWrong (e) << " pixels still show the closed dialog";
}

TEST_P (LearnBrowseFocus, ReturnAfterACancelledSaveAsTriggersNoButtonOfTheWindow)
{
    auto& windowContent = *new WindowWithOptionsButton();
    auto& e = open (std::unique_ptr<juce::Component> (&windowContent));
    windowContent.placeEditor (e);
    auto* peer = windowContent.getPeer();
    ASSERT_NE (peer, nullptr);
    windowContent.toFront (true);
    ASSERT_TRUE (dispatchUntil ([&] { return peer->isFocused(); }));

    // No preset file yet: SAVE asks where to save it.
    click (element ("GlobalPresetSaveButton"));
    ASSERT_TRUE (dispatchUntil ([&] { return openFileDialog() != nullptr; }));
    auto* dialog = openFileDialog();
    auto* cancel = buttonWithText (*dialog, "Cancel");
    ASSERT_NE (cancel, nullptr);
    GuiTest::ScreenMouse (*dialog).clickAt (*cancel, cancel->getLocalBounds().getCentre());
    ASSERT_TRUE (dispatchUntil ([&] { return openFileDialog() == nullptr; }));

    // The window manager gives the window its focus back, as it does when a dialog closes.
    windowContent.toFront (true);
    ASSERT_TRUE (dispatchUntil ([&] { return peer->isFocused(); }));
    GuiTest::pumpMessages();

    for (const auto key : { juce::KeyPress::returnKey, juce::KeyPress::spaceKey })
    {
        peer->handleKeyPress (juce::KeyPress (key));
        peer->handleKeyUpOrDown (false);
        GuiTest::pumpMessages();
    }
    EXPECT_EQ (windowContent.optionsClicks, 0);
    EXPECT_FALSE (windowContent.options.hasKeyboardFocus (false));
    EXPECT_TRUE (e.hasKeyboardFocus (true)) << "the focus is back in the editor";
}

INSTANTIATE_TEST_SUITE_P (BothSkins, LearnBrowseFocus, ::testing::Values ("Plix-562 Compact", "Plix-562 Large"), skinTestName);
