#pragma once

#include "editor/pages/MapFileCommands.h"
#include "framework/plugin/BasePlugin.h"
#include "gui/ComboBoxButton.h"
#include "gui/ComponentRow.h"
#include "gui/DefaultResourceCheckBox.h"
#include "gui/LookAndFeelFollower.h"
#include "gui/PopupMenuEx.h"
#include "gui/ToolbarDrawableButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The "Parameters" options page: the host's automation slots, each with its
    number and a combo box choosing the plug-in parameter it carries, in
    columns scrolled sideways; "Clear all" (after a question), "Load map",
    "Save map" and the "Default map" box. The boxes mirror the plug-in's map
    and are refreshed from it after every change message.
*/
class HostParametersComponent : public juce::Component,
                                public juce::Button::Listener,
                                public DefaultResourceCheckBox::Listener
{
public:
    class ListComponent;

    static constexpr int buttonSize = 24;

    explicit HostParametersComponent (BasePlugin* plugin);
    ~HostParametersComponent() override;

    /** The map file extension (with its dot) and the open dialog's wildcard. */
    void setFileType (const juce::String& extension, const juce::String& wildcard);
    void setRowsPerColumn (int rows);
    /** The menu every slot's box opens; its items carry parameter indices, -1 for none. */
    void setParameterMenu (const PopupMenuEx& menu);

    void buttonClicked (juce::Button*) override;
    void defaultMapStateChanged (DefaultResourceCheckBox*) override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override;
    /** The frame's height holds the scroll bar, whose thickness the look-and-feel gives. */
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override { lookAndFeelFollower.parentChanged (*this); }

    ListComponent& getList() noexcept                    { return *list; }
    juce::Viewport& getViewport() noexcept               { return viewport; }
    DefaultResourceCheckBox& getDefaultMapBox() noexcept { return defaultMapBox; }
    ToolbarDrawableButton& getClearButton() noexcept     { return clearButton; }
    ToolbarDrawableButton& getLoadButton() noexcept      { return loadButton; }
    ToolbarDrawableButton& getSaveButton() noexcept      { return saveButton; }
    MapFileCommands& getFileCommands() noexcept          { return fileCommands; }

private:
    /** The rounded frame drawn over the list's corners. */
    class Shape : public juce::Component
    {
    public:
        void paint (juce::Graphics&) override;
    };

    BasePlugin* plugin;
    juce::Viewport viewport;
    std::unique_ptr<ListComponent> list;
    Shape shape;
    ComponentRow buttonColumn { ComponentRow::vertical, ComponentRow::alignEnd };
    ToolbarDrawableButton clearButton { "Clear all", 4 };
    ToolbarDrawableButton loadButton { "Load map", 20 };
    ToolbarDrawableButton saveButton { "Save map", 21 };
    DefaultResourceCheckBox defaultMapBox;
    MapFileCommands fileCommands;
    LookAndFeelFollower lookAndFeelFollower;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostParametersComponent)
};

//==============================================================================
class HostParametersComponent::ListComponent : public juce::Component,
                                               public ComboBoxButton::Listener,
                                               public juce::ChangeListener
{
public:
    static constexpr int headerHeight = 20;
    static constexpr int rowHeight = 22;
    static constexpr int visibleColumns = 3;

    explicit ListComponent (BasePlugin* plugin);
    ~ListComponent() override;

    void setRowsPerColumn (int rows);
    int getRowsPerColumn() const noexcept { return rowsPerColumn; }
    void setAvailableWidth (int width);
    int getAvailableWidth() const noexcept { return availableWidth; }
    void setParameterMenu (const PopupMenuEx& menu);
    PopupMenuEx& getParameterMenu() noexcept { return parameterMenu; }

    int getNumSlots() const noexcept   { return slots; }
    int getNumColumns() const noexcept { return columns; }
    float getColumnWidth() const noexcept { return columnWidth; }
    int getNumberWidth() const noexcept { return numberWidth; }
    ComboBoxButton* getComboBox (int slot) const noexcept { return comboBoxes[slot]; }

    /** Places the boxes and sizes the list for the rows, columns and width. */
    void layout();

    void paint (juce::Graphics&) override;
    void comboBoxChanged (ComboBoxButton*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    BasePlugin* plugin;
    juce::OwnedArray<ComboBoxButton> comboBoxes;
    int slots = 0;
    int columns = 1;
    int rowsPerColumn = 20;
    float columnWidth = 0.0f;
    int numberWidth = 0;
    int availableWidth = 0;
    PopupMenuEx parameterMenu;
    juce::Font boldFont, plainFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListComponent)
};
