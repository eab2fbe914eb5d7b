#pragma once

#include "framework/parameters/ParameterModulationMatrix.h"
#include "gui/ComboBoxEx.h"
#include "gui/ComponentRow.h"
#include "gui/ModulationSlider.h"
#include "gui/ModulationMatrixView.h"
#include "gui/PopupMenuEx.h"
#include "gui/ToolbarDrawableButton.h"
#include "gui/skin/GUIController.h"
#include "gui/skin/TextInput.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

/**
    The editable table of one layer's modulation assignments: a row per
    assignment with its source, its destination parameter, its amount and the
    live drive of the source, and buttons to add, delete, select and move
    rows. Every edit goes into the matrix at once; a wholesale change of the
    matrix (preset load, clear) rebuilds the rows.

    The destination menu a row offers depends on its source: menu s for
    source s (0 to 8), menu 9 for a row without a valid source.
*/
class ModulationMatrixComponent : public juce::Component,
                                  public GUIController,
                                  public ModulationMatrixView,
                                  public juce::Button::Listener,
                                  public juce::ChangeListener
{
public:
    class Row;
    class Table;

    using Assignment = ParameterModulationMatrix::Assignment;

    static_assert (numDestinationMenus == ParameterModulationMatrix::numSources + 1);
    static constexpr int noSourceMenu = ParameterModulationMatrix::numSources;
    static constexpr int rowHeight = 37;
    static constexpr int headerHeight = 19;
    static constexpr int defaultWidth = 400, defaultHeight = 200;

    enum ButtonIndex { addButton = 0, deleteButton, upButton, downButton, numButtons };

    explicit ModulationMatrixComponent (const juce::String& componentName = {});
    ~ModulationMatrixComponent() override;

    /** Called once; the matrix outlives this widget. */
    void attachMatrix (ParameterModulationMatrix* newMatrix) override;
    ParameterModulationMatrix* getMatrix() const noexcept { return matrix; }

    /** Menu 0..9 becomes a copy of menu; the rows are rebuilt in any case. */
    void setDestinationMenu (int index, const PopupMenuEx& menu) override;
    const PopupMenuEx& getSourceMenu() const noexcept { return sourceMenu; }

    void loadFromXml (const juce::XmlElement& element, Skin& skin) override;

    int getNumRows() const noexcept         { return rows.size(); }
    Row* getRow (int index) const noexcept  { return rows[index]; }
    int getSelectedRow() const noexcept     { return selectedRow; }
    juce::Button& getButton (ButtonIndex which) noexcept { return *buttons[(size_t) which]; }
    Table& getTable() noexcept              { return *table; }

    /** "+0.2500", "-0.5000", "0.0000". */
    static juce::String formatAmount (double value);

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    friend class Row;

    Row& createRow (const Assignment& assignment);
    void rebuildRows();
    void layoutRows();
    void giveMenus (Row& row);
    void refreshLiveAmounts();
    void setSelectedRow (int newSelection);
    void updateSelectionDisplay();

    void rowPressed (Row& row);
    void rowEdited (Row& row, bool sliderMoved);

    void addRow();
    void deleteSelectedRow();
    void moveSelection (int direction, bool moveTheRow);

    ParameterModulationMatrix* matrix = nullptr;
    int selectedRow = -1;

    ComponentRow buttonRow { ComponentRow::horizontal };
    std::array<std::unique_ptr<ToolbarDrawableButton>, numButtons> buttons;
    juce::OwnedArray<Row> rows;
    std::unique_ptr<Table> table;

    PopupMenuEx sourceMenu { "controllerChoiceMenu" };
    std::array<PopupMenuEx, numDestinationMenus> destinationMenus;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationMatrixComponent)
};

//==============================================================================
/** One assignment: source and destination boxes, the amount slider and its value. */
class ModulationMatrixComponent::Row : public juce::Component,
                                       public ComboBoxEx::Listener,
                                       public juce::Slider::Listener
{
public:
    explicit Row (ModulationMatrixComponent& owner);
    ~Row() override;

    /** Shows the assignment without telling anybody. */
    void showAssignment (const Assignment& assignment);
    Assignment getAssignment() const;

    void setIndex (int newIndex);
    int getIndex() const noexcept { return index; }
    void setSelected (bool shouldBeSelected);
    bool isSelected() const noexcept { return selected; }

    void refreshValueLabel();

    ComboBoxEx& getSourceBox() noexcept          { return sourceBox; }
    ComboBoxEx& getDestinationBox() noexcept     { return destinationBox; }
    ModulationSlider& getAmountSlider() noexcept { return amountSlider; }
    TextInput& getValueLabel() noexcept          { return valueLabel; }

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void comboBoxChanged (ComboBoxEx*) override;
    void sliderValueChanged (juce::Slider*) override;

private:
    ModulationMatrixComponent& owner;
    bool selected = false;
    int index = 0;
    ComboBoxEx sourceBox, destinationBox;
    ModulationSlider amountSlider;
    TextInput valueLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Row)
};

//==============================================================================
/** The header, a scrolling list of the rows, and a rounded frame over both. */
class ModulationMatrixComponent::Table : public juce::Component
{
public:
    class Header;
    class ViewportComponent;
    class Shape;

    Table();
    ~Table() override;

    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::Component& getViewportComponent() noexcept;

    void resized() override;
    /** The viewport's content width follows its scroll bar. */
    void updateContentWidth();

private:
    std::unique_ptr<Header> header;
    std::unique_ptr<ViewportComponent> content;
    std::unique_ptr<Shape> shape;
    juce::Viewport viewport;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Table)
};
