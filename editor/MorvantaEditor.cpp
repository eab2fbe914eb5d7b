/*
 * Assembles the synthesizer's editor: it makes the menus, builds the dialogs and preset browsers,
 * registers with the processor and its parameters, and offers the installer when there are no
 * preset files. The windows and pages come from a set of factories, each of which may be unset or
 * return null, so every such member can be null and is tested before use. What the constructor
 * registers, the destructor takes back before the members go. stopWorkers() ends an installation
 * without destroying its window.
 */
#include "editor/MorvantaEditor.h"

#include "editor/AboutWindow.h"
#include "editor/InstallFactoryPresetsWindow.h"
#include "editor/MorvantaParameterMenus.h"
#include "editor/pages/HostParametersComponent.h"
#include "editor/presets/PresetBrowserWindow.h"
#include "gui/skin/GFXPanel.h"
#include "gui/skin/GFXDisplay.h"
#include "gui/skin/GFXMultiStateButton.h"

namespace MORVANTA
{
    // The caller owns the returned editor. The window factories are left at the constructor's
    // default.
    PersistentEditor* createMorvantaEditor (Morvanta& processor)
    {
        return new MorvantaEditor (processor);
    }

    namespace
    {
        // Indexed by preset kind, in step with each other: the browser of kind 1 opens at 1024 by
        // 600. Another kind needs an entry in both.
        constexpr int browserWidths[]  = { 1200, 1024, 800, 800, 800 };
        constexpr int browserHeights[] = { 750, 600, 500, 500, 500 };

        // A name's position is its menu item id, so 3 is "String Ensemble". Reordering the names
        // would change what an id selects, and the table must hold numEffectTypes of them.
        constexpr const char* effectNames[] = { "Bypass", "Chorus", "Flanger", "String Ensemble", "Phaser",
                                                "Vowel Filter", "Distortion", "Decimator", "Tremolo" };
        // Indexed by item id in the same way, with numVocalTypes entries.
        constexpr const char* vocalTypeNames[] = { "Robotic", "Soprano", "Alto", "Countertenor", "Tenor", "Bass" };

        constexpr int aboutWidth = 700, aboutHeight = 400;
        constexpr int optionsExtraWidth = 100;
        constexpr int initialHostParameterRows = 20;
    }

    MorvantaEditor::MorvantaEditor (Morvanta& owner, WindowFactories windowFactories)
        : BasePluginEditor (owner, true),
          processor (owner),
          factories (std::move (windowFactories))
    {
        // Menus first: the matrix widgets and the host-slot page take copies of them.
        commonControllerMenu = ParameterMenus::makeCommonControllerMenu (parameters());
        velocityMenu = ParameterMenus::makeVelocityMenu (parameters());
        unknownControllerMenu = ParameterMenus::makeUnknownControllerMenu (commonControllerMenu);

        // Runs before the editor registers as a listener below, so the dialogs and browsers exist
        // by the time a notification can arrive.
        buildWindows();

        for (int id = 0; id < numEffectTypes; ++id)
            insertEffectMenu.addItem (id, effectNames[id]);

        for (int id = 0; id < numVocalTypes; ++id)
            vocalTypeMenu.addItem (id, vocalTypeNames[id]);

        for (auto* menu : { &insertEffectMenu, &vocalTypeMenu })
        {
            menu->setDisplayOptions (1, 0);
            menu->addListener (this);
        }

        // The destructor walks the same list to unregister, so the list must not change in
        // between.
        for (auto index : watchedParameters)
            parameters().addController (index, this);

        processor.addArpePadlockListener (this);
        processor.addTimbrePadlockListener (this);
        // The cast states which of the editor's base classes is registered; the destructor has to
        // pass the same one to remove it.
        processor.addListener (static_cast<Morvanta::Listener*> (this));

        setArpeLengthEditing (false);

        // Calling an empty std::function throws, hence the test before each factory call. The
        // second test, below, covers a factory that returns null.
        if (factories.inputOutputPage)
            inputOutputPage = factories.inputOutputPage (processor);

        auto& options = getOptionsWindow();

        if (inputOutputPage != nullptr)
            options.addPage ("In/Out", inputOutputPage.get(), 1);

        // Added to the width the window already has, so running this twice would widen it twice.
        options.setSize (options.getWidth() + optionsExtraWidth, options.getHeight());

        hostSlotMenu = ParameterMenus::makeHostSlotMenu (parameters());
        hostParametersRowsPerColumn = initialHostParameterRows;

        // The page may not exist. The row count is stored above in either case, so the member is
        // valid without it.
        if (auto* page = getHostParametersPage())
        {
            page->setParameterMenu (hostSlotMenu);
            page->setRowsPerColumn (hostParametersRowsPerColumn);
        }

        // Both conditions count: with preset files present, or without a factory, installer stays
        // null and the editor opens without that window.
        if (! processor.hasPresetFiles() && factories.installerWindow)
        {
            installer = factories.installerWindow (processor);

            if (installer != nullptr)
            {
                addChildComponent (*installer);
                installer->show();
            }
        }

        if (skin.bottomPanelNoKeyboard != nullptr)
            skin.bottomPanelNoKeyboard->setVisible (false);
    }

    // Fills the dialog and browser members with hidden children of the editor. It relies on the
    // factories alone and leaves a member null where one gives nothing.
    void MorvantaEditor::buildWindows()
    {
        const auto addWindow = [this] (WindowComponent& window, const juce::String& title, int width, int height)
        {
            addChildComponent (window);
            window.setTitle (title);
            window.setSize (width, height);
        };

        // The number tells the factory which dialog to make, 0 for global and 1 for timbre, the
        // same numbering getPresetSettingsDialog() uses.
        if (factories.presetSettingsDialog)
        {
            globalPresetSettings = factories.presetSettingsDialog (processor, 0);
            timbrePresetSettings = factories.presetSettingsDialog (processor, 1);
        }

        if (globalPresetSettings != nullptr)
            addWindow (*globalPresetSettings, "Global Preset Settings", 550, 250);

        if (timbrePresetSettings != nullptr)
            addWindow (*timbrePresetSettings, "Timbre Preset Settings", 931, 375);

        getAboutWindow().setSize (aboutWidth, aboutHeight);

        // A kind without a collection, or a missing browser factory, leaves that slot null and the
        // loop goes on, so the index of the other browsers still equals their kind.
        for (int kind = 0; kind < numPresetKinds; ++kind)
        {
            auto* collection = processor.getPresetCollectionByKind (getPresetKindName (kind));

            if (collection == nullptr || ! factories.presetBrowser)
                continue;

            presetBrowsers[(size_t) kind] = factories.presetBrowser (processor, *collection, kind);

            if (auto* browser = presetBrowsers[(size_t) kind].get())
            {
                addWindow (*browser, collection->getName(), browserWidths[kind], browserHeights[kind]);

                // Columns from the start, so the first browse finds them filled.
                if (auto* presetBrowser = dynamic_cast<PresetBrowserWindow*> (browser))
                    presetBrowser->refresh();
            }
        }
    }

    // The cast gives null both when there is no installer and when a factory supplied another type
    // of window, and then nothing is stopped here. Otherwise the call blocks until the installer
    // thread has ended; the window itself stays.
    void MorvantaEditor::stopWorkers()
    {
        BasePluginEditor::stopWorkers();

        if (auto* window = dynamic_cast<InstallFactoryPresetsWindow*> (installer.get()))
            window->getInstaller().stop();
    }

    // The timer and the listeners go first, while all members still exist, so that no callback
    // reaches an editor that is partly destroyed.
    MorvantaEditor::~MorvantaEditor()
    {
        stopEditorTimer();
        detachSkinListeners();

        insertEffectMenu.removeListener (this);
        vocalTypeMenu.removeListener (this);

        for (auto index : watchedParameters)
            parameters().removeController (index, this);

        processor.removeArpePadlockListener (this);
        processor.removeTimbrePadlockListener (this);
        processor.removeListener (static_cast<Morvanta::Listener*> (this));

        if (keyboardPage != nullptr)
            keyboardPage->removeKeyboardListener (this);

        // The members go in reverse order of declaration: the choice menus,
        // the installer, the In/Out page, the clipboard, the groups, the two
        // menus, the browsers (delay first), the dialogs; the base editor last.
        for (auto kind = (int) presetBrowsers.size(); --kind >= 0;)
            presetBrowsers[(size_t) kind].reset();
    }

    // Null for a kind outside the range, such as -1, and also for a valid kind whose browser was
    // not made. The editor keeps ownership.
    WindowComponent* MorvantaEditor::getPresetBrowser (int kind) const noexcept
    {
        return juce::isPositiveAndBelow (kind, numPresetKinds) ? presetBrowsers[(size_t) kind].get() : nullptr;
    }

    WindowComponent* MorvantaEditor::getPresetSettingsDialog (int kind) const noexcept
    {
        return kind == 0 ? globalPresetSettings.get() : kind == 1 ? timbrePresetSettings.get() : nullptr;
    }

    // The caller owns the new page; null means that no factory was given.
    std::unique_ptr<juce::Component> MorvantaEditor::createProcessingSettingsComponent()
    {
        return factories.processingPage ? factories.processingPage (processor) : nullptr;
    }

    std::unique_ptr<GUISettingsPage> MorvantaEditor::createGUISettingsComponent()
    {
        return factories.guiPage ? factories.guiPage (*this) : nullptr;
    }
}

