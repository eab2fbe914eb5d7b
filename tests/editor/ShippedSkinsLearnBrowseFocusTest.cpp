// The synthesizer's editor on each skin the build ships, as a musician meets it:
// MIDI learn mode shows on its button, every preset browser opens at the preset a
// restored session plays with its list listening to the arrow keys, and after a
// cancelled file dialog Return reaches no button of the window around the editor.
// Pictures go to the build folder's "renders".

#include "ShippedSkinInUse.h"

#include "editor/presets/PresetBrowserWindow.h"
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

    for (auto& kind : kinds)
    {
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
