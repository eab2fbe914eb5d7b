#pragma once

#include "editor/pages/MapFileCommands.h"
#include "framework/midi/MidiControl.h"
#include "gui/ComponentRow.h"
#include "gui/DefaultResourceCheckBox.h"
#include "gui/LookAndFeelFollower.h"
#include "gui/ToolbarDrawableButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    The "Midi Control" options page: the MIDI-learn table as a grid of
    controller and parameter pairs, filled column by column and scrolled
    sideways, with buttons to delete one assignment, clear the table (after a
    question), load and save map files, and the "Default map" box naming the
    map loaded at every start. It follows the table: learn steps, loaded maps
    and other pages' changes show without a refresh command.
*/
class MidiControlComponent : public juce::Component,
                             public juce::Button::Listener,
                             public DefaultResourceCheckBox::Listener,
                             public MidiControl::Listener
{
public:
    class ListComponent;

    static constexpr int buttonSize = 24;

    MidiControlComponent (MidiControl* midiControl, const juce::String& extension, const juce::String& wildcard);
    ~MidiControlComponent() override;

    void buttonClicked (juce::Button*) override;
    void defaultMapStateChanged (DefaultResourceCheckBox*) override;
    void midiControlMapChanged (MidiControl*) override;
    void midiLearnStateChanged (MidiControl*) override;

    void lookAndFeelChanged() override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override;
    void parentHierarchyChanged() override { lookAndFeelFollower.parentChanged (*this); }

    ListComponent& getList() noexcept                  { return *list; }
    DefaultResourceCheckBox& getDefaultMapBox() noexcept { return defaultMapBox; }
    ToolbarDrawableButton& getDeleteButton() noexcept  { return deleteButton; }
    ToolbarDrawableButton& getClearButton() noexcept   { return clearButton; }
    ToolbarDrawableButton& getLoadButton() noexcept    { return loadButton; }
    ToolbarDrawableButton& getSaveButton() noexcept    { return saveButton; }
    MapFileCommands& getFileCommands() noexcept        { return fileCommands; }

    /** "Delete Assign" follows the selection: enabled only on a real entry. */
    void updateDeleteButton();

private:
    MidiControl* midiControl;
    DefaultResourceCheckBox defaultMapBox;
    std::unique_ptr<ListComponent> list;
    ComponentRow buttonColumn { ComponentRow::vertical, ComponentRow::alignEnd };
    ToolbarDrawableButton deleteButton { "Delete Assign", 4 };
    ToolbarDrawableButton clearButton { "Clear All", 16 };
    ToolbarDrawableButton loadButton { "Load Map", 20 };
    ToolbarDrawableButton saveButton { "Save Map", 21 };
    MapFileCommands fileCommands;
    LookAndFeelFollower lookAndFeelFollower;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiControlComponent)
};

//==============================================================================
/** The grid: a header band, then rows of "CC" and "Parameter" cells, entries in
    column-major order; three columns show at once and a scroll bar below
    moves over the rest. */
class MidiControlComponent::ListComponent : public juce::Component,
                                            public juce::ScrollBar::Listener
{
public:
    struct Entry
    {
        int controller = -1;
        juce::String parameterName;
    };

    static constexpr int headerHeight = 19;
    static constexpr int rowHeight = 20;
    static constexpr int gap = 6;

    ListComponent (MidiControlComponent* owner, MidiControl* midiControl);
    ~ListComponent() override;

    void setVisibleColumns (int columns);
    int getVisibleColumns() const noexcept { return visibleColumns; }

    /** Rebuilds the entries from the table; no selection afterwards. */
    void refresh();
    void updateLayout();
    /** Selects an entry (or a place past the last one) and scrolls its column into view. */
    void select (int index);
    void selectController (int controller);
    /** The selected entry's controller, -1 when the selection is not an entry. */
    int getSelectedController() const;

    int getSelectedIndex() const noexcept   { return selected; }
    int getNumEntries() const noexcept      { return entries.size(); }
    const Entry& getEntry (int index) const { return entries.getReference (index); }
    int getRowsPerColumn() const noexcept   { return rowsPerColumn; }
    int getNumColumns() const noexcept      { return columns; }
    int getColumnWidth() const noexcept     { return columnWidth; }
    int getScrollOffset() const noexcept    { return content.getX(); }
    juce::Rectangle<int> getFrame() const noexcept { return frame; }
    juce::ScrollBar& getScrollBar() noexcept { return scrollBar; }

    /** Where a cell lies in the list's coordinates (scrolled as shown now). */
    juce::Rectangle<int> getCellBounds (int index) const;

    void mouseDown (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void scrollBarMoved (juce::ScrollBar*, double newRangeStart) override;

private:
    MidiControlComponent* owner;
    MidiControl* midiControl;
    juce::ScrollBar scrollBar { false };
    int visibleColumns = 3;
    juce::Array<Entry> entries;
    int selected = -1;
    juce::Rectangle<int> frame, content;
    int rowsPerColumn = 1, columns = 3, columnWidth = 0, ccWidth = 0, parameterWidth = 0;
    juce::Font boldFont, plainFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListComponent)
};
