#pragma once

#include "editor/presets/PresetBrowser.h"
#include "framework/plugin/BasePlugin.h"
#include "gui/ComponentRow.h"
#include "gui/ToolbarDrawableButton.h"
#include "gui/WindowComponent.h"

/**
    The in-editor window of one preset kind: tool buttons over the column
    browser, "Restore default" and "OK" below it. It follows the plug-in's
    current preset of its kind and the collection's changes; both callbacks
    may come from any thread and only hand a request to the browser's
    asynchronous rebuild.
*/
class PresetBrowserWindow : public WindowComponent,
                            public BasePlugin::Listener,
                            public PresetCollection::Listener
{
public:
    PresetBrowserWindow (BasePlugin* plugin, PresetCollection* collection);
    ~PresetBrowserWindow() override;

    /** Opens the root column (the editor calls it once after creating the window). */
    void refresh();
    /** Shows a folder or preset of the collection once the rebuild runs. */
    void showPath (const juce::File& path);

    PresetBrowser& getBrowser() noexcept              { return *browser; }
    PresetCollection* getCollection() const noexcept  { return collection; }

    juce::Button& getNewFolderButton() noexcept       { return newFolderButton; }
    juce::Button& getCopyButton() noexcept            { return copyButton; }
    juce::Button& getDeleteButton() noexcept          { return deleteButton; }
    juce::Button& getRescanButton() noexcept          { return rescanButton; }
    juce::Button& getRestoreDefaultButton() noexcept  { return restoreDefaultButton; }
    juce::Button& getOkButton() noexcept              { return okButton; }

    bool dimsBackground() const override { return true; }
    void buttonClicked (juce::Button*) override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override;
    void paint (juce::Graphics&) override;
    /** Shown, the active column's list takes the keys. */
    void visibilityChanged() override;

    virtual void updateTitle();
    void currentPresetChanged (PresetCollection*) override;
    void presetCollectionChanged (PresetCollection*) override;

    /** After every rebuild: title and the tool buttons' enabled states. */
    void columnsRefreshed();

protected:
    BasePlugin* const plugin;
    PresetCollection* const collection;

    /** The line of "Restore default" and "OK" below the browser (for subclasses' rows). */
    int getBottomRowY() const;

    /** Leaves a strip at the bottom of the browser's area for subclasses. */
    virtual int getBrowserBottomReserve (int /*browserHeight*/) const { return 0; }

private:
    std::unique_ptr<PresetBrowser> browser;
    ComponentRow toolRow { ComponentRow::horizontal, ComponentRow::alignStart };
    ToolbarDrawableButton newFolderButton, copyButton, deleteButton, rescanButton;
    juce::TextButton restoreDefaultButton { "Restore default" };
    ComponentRow okRow { ComponentRow::horizontal, ComponentRow::alignStart };
    juce::TextButton okButton { "OK" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowserWindow)
};
