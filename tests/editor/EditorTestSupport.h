#pragma once

// A plug-in with a preset collection and an editor whose outside world
// (skin page, file dialog) is scripted, plus installed skins, for the editor's tests.

#include "common/SkinPackageBuilder.h"
#include "editor/BasePluginEditor.h"
#include "framework/parameters/LockFreeAsyncUpdater.h"
#include "framework/plugin/TestPlugin.h"
#include "framework/presets/PresetCollection.h"
#include "gui/skin/GFXPanel.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace editortest
{
    /** Runs the message loop (timers, asynchronous parameter updates) until the
        condition holds, giving up after about ten seconds. */
    template <typename Condition>
    bool dispatchUntil (Condition&& condition)
    {
        for (int i = 0; i < 1000 && ! condition(); ++i)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            LockFreeAsyncUpdater::dispatchAllPendingUpdates();
        }

        return condition();
    }

    constexpr int levelIndex = 194;

    /** A stand-in for the GUI settings page: a list of skins and the two choices. */
    class FakeGUIPage : public GUISettingsPage
    {
    public:
        juce::Component& getPageComponent() override { return page; }
        void addListener (Listener* l) override       { listener = l; }
        void removeListener (Listener*) override      { listener = nullptr; }
        juce::StringArray getSkinNames() const override { return names; }
        juce::String getSelectedDefaultSkin() const override { return defaultSkin; }
        juce::String getSelectedCurrentSkin() const override { return currentSkin; }
        void selectDefaultSkin (const juce::String& name) override { defaultSkin = name; }
        void selectCurrentSkin (const juce::String& name) override { currentSkin = name; }

        /** The user picks a current skin on the page. */
        void chooseCurrent (const juce::String& name)
        {
            currentSkin = name;
            listener->currentSkinChanged (this);
        }

        juce::Component page;
        juce::StringArray names;
        juce::String defaultSkin, currentSkin;
        Listener* listener = nullptr;
    };

    class TestEditor : public BasePluginEditor
    {
    public:
        TestEditor (BasePlugin& p, bool skins, FakeGUIPage* pageToGive)
            : BasePluginEditor (p, skins), pageToGive (pageToGive) {}

        std::unique_ptr<juce::Component> createProcessingSettingsComponent() override
        {
            return std::make_unique<juce::Component> ("processing page");
        }

        std::unique_ptr<GUISettingsPage> createGUISettingsComponent() override
        {
            return std::unique_ptr<GUISettingsPage> (pageToGive);
        }

        /** The user's answers to the save dialog, in order; an empty file cancels. */
        void chooseFileToSave (const juce::String& title, const juce::File& start, const juce::String& wildcard,
                               FileChoice onChosen) override
        {
            dialogs.push_back ({ title, start, wildcard });
            const auto answer = choices.empty() ? juce::File() : choices.front();

            if (! choices.empty())
                choices.pop_front();

            onChosen (answer);
        }

        void flashMidiActivityLight (juce::Component&, int durationMs) override { flashes.push_back (durationMs); }

        /** Counted: each opening of a skin package asks for its file once. */
        juce::File getSkinPackageFile (const juce::String& skinName) const override
        {
            ++packageLookups;
            return BasePluginEditor::getSkinPackageFile (skinName);
        }

        mutable int packageLookups = 0;

        struct Dialog { juce::String title; juce::File start; juce::String wildcard; };
        std::vector<Dialog> dialogs;
        std::deque<juce::File> choices;
        std::vector<int> flashes;

    private:
        FakeGUIPage* pageToGive;
    };

    /** Saves and applies one value; records the events the editor hands over. */
    class EditorPlugin : public plixtest::TestPlugin
    {
    public:
        explicit EditorPlugin (bool skins = false) : skinsOn (skins)
        {
            setOwnPresetCollection (&collection);
        }

        ~EditorPlugin() override
        {
            saveUserSettingsAndSetFlag();
            deleteEditorComponent();
            setOwnPresetCollection (nullptr);
        }

        PersistentEditor* createEditorComponent() override
        {
            FakeGUIPage* page = nullptr;

            if (skinsOn)
            {
                page = new FakeGUIPage();
                page->names = pageSkinNames;
            }

            return new TestEditor (*this, skinsOn, page);
        }

        std::unique_ptr<Preset> createPreset (PresetCollection*) override
        {
            auto preset = std::make_unique<Preset>();
            preset->addValueFromParameter (getParameterManager().getParameter (levelIndex));
            return preset;
        }

        void applyPreset (PresetCollection*, Preset* preset) override { applied.add (preset->name); }
        Preset* getPresetTemplate (PresetCollection*) override { return &initial; }
        juce::String getCurrentPresetName (PresetCollection*) const override { return currentName; }
        void setCurrentPresetName (PresetCollection*, const juce::String& name) override { currentName = name; }

        void handleEvent (int eventId) override { events.push_back (eventId); }

        juce::String getPluginParameterText (int index) override
        {
            return textOverride.contains (index) ? textOverride[index] : plixtest::TestPlugin::getPluginParameterText (index);
        }

        TestEditor& editor() { return dynamic_cast<TestEditor&> (getPersistentEditor()->getEditorComponent()); }
        FakeGUIPage& guiPage() { return dynamic_cast<FakeGUIPage&> (*editor().getGUISettingsPage()); }

        bool skinsOn;
        juce::StringArray pageSkinNames;   // what the editor's GUI page lists, when skins are on
        PresetCollection collection { "Presets", ".mvprst" };
        Preset initial { "Init", {} };
        juce::StringArray applied;
        juce::String currentName;
        std::vector<int> events;
        juce::HashMap<int, juce::String> textOverride;
    };

    inline juce::File skinsFolderOf (BasePlugin& plugin)
    {
        return plugin.getCommonDataFolder().getChildFile (BasePluginEditor::skinsFolderName);
    }

    /** Installs a valid package whose main panel is width x height, filled with colour,
        holding the given controls; a broken one (wrong digest) when valid is false. */
    inline juce::File installSkin (BasePlugin& plugin, const juce::String& name, int width, int height,
                                   juce::Colour colour = juce::Colours::darkblue, bool valid = true,
                                   const juce::String& controls = {})
    {
        const auto folder = skinsFolderOf (plugin);
        folder.createDirectory();

        juce::Image background (juce::Image::ARGB, width, height, true);
        juce::Graphics (background).fillAll (colour);

        plixtest::SkinPackage package;
        package.addText ("skin.xml", plixtest::skinDocument ("<Panel name=\"MainPanel\"><gfx resource=\"bg.png\"/><controls>"
                                                             + controls + "</controls></Panel>", plugin.getPluginName()))
               .addImage ("bg.png", background);

        if (! valid)
            package.digestOverride = "00000000000000000000000000000000";

        const auto file = SkinHost::packageFileIn (folder, name);
        const auto bytes = package.build (name);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    /** Writes the settings file that start-up reads, with the editor's default skin. */
    inline void writeDefaultSkinSetting (BasePlugin& plugin, const juce::String& skinName)
    {
        const auto file = plugin.getUserSettingsFile();
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<UserSettings application=\"" + plugin.getPluginName()
                              + "\"><Editor><Skin name=\"" + skinName + "\"/></Editor></UserSettings>");
    }

    /** Presses the question's button of that result, as the user would. */
    inline void answer (Qir::AlertWindow* alert, int result)
    {
        ASSERT_NE (alert, nullptr);
        ASSERT_TRUE (alert->isVisible());

        for (int i = 0; i < alert->getNumButtons(); ++i)
        {
            if (alert->getButton (i)->getButtonText() == Qir::AlertWindow::getButtonText (result))
            {
                alert->buttonClicked (alert->getButton (i));
                return;
            }
        }

        FAIL() << "no button for result " << result;
    }

    /** Writes a component's picture into the build folder's "renders" beside the test program. */
    inline juce::File writeRender (const juce::Image& image, const juce::String& fileName)
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                .getParentDirectory().getChildFile ("renders");
        folder.createDirectory();
        const auto png = plixtest::toPng (image);
        const auto file = folder.getChildFile (fileName);
        file.replaceWithData (png.getData(), png.getSize());
        return file;
    }
}
