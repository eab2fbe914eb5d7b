/*
 * Fills a table of factory functions from which the editor's dialogs and option pages are built on
 * demand. No window is created here: each one comes into being when its entry is called. The
 * lambdas capture nothing and receive the processor or editor as an argument, so the returned
 * table is not tied to one editor instance.
 */
#include "editor/MorvantaEditor.h"

#include "editor/InstallFactoryPresetsWindow.h"
#include "editor/pages/MorvantaGUISettingsComponent.h"
#include "editor/pages/MorvantaInputOutputSettingsComponent.h"
#include "editor/pages/MorvantaProcessingSettingsComponent.h"
#include "editor/presets/GlobalPresetSettingsComponent.h"
#include "editor/presets/PresetBrowserFactory.h"
#include "editor/presets/TimbrePresetSettingsComponent.h"

namespace MORVANTA
{
    // Each window joins here once its part of the editor exists; until then
    // the editor simply goes without it.
    MorvantaEditor::WindowFactories MorvantaEditor::defaultWindowFactories()
    {
        WindowFactories factories;

        // The return type is spelled out because the two branches build different classes, and a
        // lambda cannot deduce one type from both.
        factories.presetSettingsDialog = [] (Morvanta& processor, int kind) -> std::unique_ptr<WindowComponent>
        {
            // Only 0 selects the global settings; 1, 2 or -1 all get the timbre settings.
            if (kind == 0)
                return std::make_unique<GlobalPresetSettingsComponent> (processor);

            return std::make_unique<TimbrePresetSettingsComponent> (processor);
        };

        factories.presetBrowser = [] (Morvanta& processor, PresetCollection& collection, int) -> std::unique_ptr<WindowComponent>
        {
            return createPresetBrowserWindow (&processor, &collection);
        };

        factories.inputOutputPage = [] (Morvanta& processor) { return createInputOutputSettingsPage (processor); };
        factories.processingPage = [] (Morvanta& processor) { return createProcessingSettingsPage (processor); };

        // Both keyboard flags are read when the page is built, so it opens with the editor's state
        // at that moment.
        factories.guiPage = [] (MorvantaEditor& editor) -> std::unique_ptr<GUISettingsPage>
        {
            return createGUISettingsPage (editor, editor.isDefaultKeyboardVisible(), editor.isKeyboardVisible());
        };

        factories.installerWindow = [] (Morvanta& processor) -> std::unique_ptr<ModalComponent>
        {
            return std::make_unique<InstallFactoryPresetsWindow> (processor);
        };

        return factories;
    }
}
