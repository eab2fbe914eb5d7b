/*
 * Shows and edits the assignments of a ParameterModulationMatrix as a scrolling list of rows. The
 * code rests on the rule that a row's position in rows equals its assignment's index in the
 * matrix, so adding, deleting and moving change both. Row widgets report to rowEdited(), which
 * writes the whole assignment back; the matrix reports through two change broadcasters, one
 * leading to rebuildRows(), the other to refreshLiveAmounts(). A row from createRow() still needs
 * layoutRows() and giveMenus(). With no matrix attached, rows can be edited but nothing is stored.
 */
#include "gui/ModulationMatrixComponent.h"

#include "gui/DefaultLookAndFeel.h"
#include "gui/EmbeddedFonts.h"
#include "gui/IconLibrary.h"
#include "gui/skin/SkinGeometry.h"

namespace
{
    const juce::Colour tableGrey (0xFFC5C5C5);
}

//==============================================================================
class ModulationMatrixComponent::Table::Header : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xFF5B5B5B));
        g.setColour (juce::Colours::white);
        g.setFont (EmbeddedFonts::makeFont (13.0f, true));
        // The title stands over the box placed in Row::resized(): that starts at 4 in its row and
        // the viewport adds a pixel, hence 5.
        g.drawText ("Source", 5, 0, 150, 20, juce::Justification::centred, true);
        g.drawText ("Destination", 160, 0, 150, 20, juce::Justification::centred, true);
        g.drawText ("Amount", 318, 0, 633, 20, juce::Justification::centred, true);
    }
};

class ModulationMatrixComponent::Table::ViewportComponent : public juce::Component
{
public:
    void paint (juce::Graphics& g) override { g.fillAll (tableGrey); }

    // When the content's width changes, as when the scroll bar comes or goes, the rows follow
    // here; their height and position belong to layoutRows().
    void resized() override
    {
        for (auto* child : getChildren())
            child->setSize (getWidth(), child->getHeight());
    }
};

/** Rounds the table's corners over whatever lies beneath. */
class ModulationMatrixComponent::Table::Shape : public juce::Component
{
public:
    // The shape is added last and covers header and list, so it has to let presses through to
    // them.
    Shape() { setInterceptsMouseClicks (false, false); }

    void paint (juce::Graphics& g) override
    {
        DefaultLookAndFeel::maskAndOutlineRoundedRectangle (g, getLocalBounds(), tableGrey, juce::Colours::white, 6.0f, 1.0f);
    }
};

ModulationMatrixComponent::Table::Table()
    : header (std::make_unique<Header>()),
      content (std::make_unique<ViewportComponent>()),
      shape (std::make_unique<Shape>())
{
    viewport.setWantsKeyboardFocus (false);
    viewport.setScrollBarsShown (true, false);
    viewport.getVerticalScrollBar().setAutoHide (false);
    viewport.setViewedComponent (content.get(), false);

    addAndMakeVisible (header.get());
    addAndMakeVisible (viewport);
    addAndMakeVisible (shape.get());
}

ModulationMatrixComponent::Table::~Table()
{
    viewport.setViewedComponent (nullptr, false);
}

juce::Component& ModulationMatrixComponent::Table::getViewportComponent() noexcept
{
    return *content;
}

void ModulationMatrixComponent::Table::resized()
{
    shape->setBounds (getLocalBounds());
    header->setBounds (0, 0, getWidth(), headerHeight);
    viewport.setBounds (1, headerHeight + 1, getWidth() - 2, getHeight() - headerHeight - 2);
    updateContentWidth();
}

// Called on resizing and by layoutRows() after it sets the height, since that can show or hide the
// bar. A 384-pixel table leaves 382 pixels for the content, less the bar's thickness when it
// shows.
void ModulationMatrixComponent::Table::updateContentWidth()
{
    const auto& bar = viewport.getVerticalScrollBar();
    const int barWidth = bar.isVisible() ? viewport.getScrollBarThickness() : 0;
    content->setSize (juce::jmax (0, getWidth() - 2 - barWidth), content->getHeight());
}

//==============================================================================
ModulationMatrixComponent::Row::Row (ModulationMatrixComponent& o)
    : owner (o)
{
    sourceBox.setName ("source");
    destinationBox.setName ("destination");

    valueLabel.setEditMode (false, false);
    valueLabel.setJustification (juce::Justification::centredRight);
    // "+0.5000" must fit the 51-pixel label: a slightly smaller font when 13 is too wide.
    valueLabel.setIndent (2);
    // Half-pixel steps run from 13.0 down to 9.5; the text may take 51 - 6 = 45 pixels, and if no
    // size fits, 9.5 stays.
    for (float height = 13.0f; height > 9.0f; height -= 0.5f)
    {
        valueLabel.setFont (EmbeddedFonts::makeFont (height));
        if (valueLabel.getFont().getStringWidthFloat ("+0.0000") <= 51.0f - 6.0f)
            break;
    }

    for (auto* child : std::initializer_list<juce::Component*> { &sourceBox, &destinationBox, &amountSlider, &valueLabel })
        addAndMakeVisible (child);

    sourceBox.addListener (this);
    destinationBox.addListener (this);
    amountSlider.addListener (this);

    // A press on a box or the slider selects the row as well.
    sourceBox.addMouseListener (this, false);
    destinationBox.addMouseListener (this, false);
    amountSlider.addMouseListener (this, false);

    refreshValueLabel();
}

ModulationMatrixComponent::Row::~Row()
{
    sourceBox.removeMouseListener (this);
    destinationBox.removeMouseListener (this);
    amountSlider.removeMouseListener (this);
    amountSlider.removeListener (this);
    destinationBox.removeListener (this);
    sourceBox.removeListener (this);
}

void ModulationMatrixComponent::Row::showAssignment (const Assignment& assignment)
{
    sourceBox.setSelectedId (assignment.source, false);
    destinationBox.setSelectedId (assignment.parameter, false);
    // Set silently, or sliderValueChanged() would write back to the matrix what was just read from
    // it; the label then needs its own refresh.
    amountSlider.setValue (assignment.amount, juce::dontSendNotification);
    refreshValueLabel();
}

ModulationMatrixComponent::Assignment ModulationMatrixComponent::Row::getAssignment() const
{
    return { sourceBox.getSelectedId(), destinationBox.getSelectedId(),
             juce::jlimit (-1.0f, 1.0f, (float) amountSlider.getValue()) };
}

void ModulationMatrixComponent::Row::setIndex (int newIndex)
{
    if (newIndex != index)
    {
        index = newIndex;
        repaint();
    }
}

void ModulationMatrixComponent::Row::setSelected (bool shouldBeSelected)
{
    if (shouldBeSelected != selected)
    {
        selected = shouldBeSelected;
        repaint();
    }
}

void ModulationMatrixComponent::Row::refreshValueLabel()
{
    valueLabel.setText (formatAmount (amountSlider.getValue()));
}

void ModulationMatrixComponent::Row::resized()
{
    sourceBox.setBounds (4, 8, 150, 20);
    destinationBox.setBounds (sourceBox.getRight() + 4, 8, 150, 20);
    valueLabel.setBounds (getWidth() - 55, 8, 51, 20);
    const int sliderX = destinationBox.getRight() + 5;
    // Leaves 3 pixels before the label: in a 600-pixel row the slider starts at 313 and is 600 -
    // 308 - 12 - 51 = 229 wide, ending at 542, and the label starts at 545. Up to a row width of
    // 371 the slider has no width.
    amountSlider.setBounds (sliderX, 2, juce::jmax (0, getWidth() - destinationBox.getRight() - 12 - valueLabel.getWidth()), 30);
}

void ModulationMatrixComponent::Row::paint (juce::Graphics& g)
{
    if (selected)
        g.fillAll (juce::Colour (0xFFD09B59));
    else
        g.fillAll (index % 2 == 0 ? tableGrey : juce::Colour (0xFFA3A3A3));

    // The context's colour: black unless somebody set another.
    g.drawHorizontalLine (getHeight() - 1, 0.0f, (float) getWidth());
}

// Reached by presses on the row itself and, through the mouse listeners set in the constructor, by
// those on its boxes and slider.
void ModulationMatrixComponent::Row::mouseDown (const juce::MouseEvent&)
{
    owner.rowPressed (*this);
}

void ModulationMatrixComponent::Row::comboBoxChanged (ComboBoxEx*)
{
    owner.rowEdited (*this, false);
}

void ModulationMatrixComponent::Row::sliderValueChanged (juce::Slider*)
{
    owner.rowEdited (*this, true);
}

//==============================================================================
ModulationMatrixComponent::ModulationMatrixComponent (const juce::String& componentName)
    : juce::Component (componentName),
      table (std::make_unique<Table>())
{
    struct ButtonSpec { const char* name; int icon; };
    // The order must match ButtonIndex, by which buttonClicked() tells the buttons apart.
    const ButtonSpec specs[numButtons] = {
        { "Add Row",     IconLibrary::add },
        { "Delete Row",  IconLibrary::remove },
        { "Move Up",     IconLibrary::moveUp },
        { "Move Down",   IconLibrary::moveDown },
    };

    for (int i = 0; i < numButtons; ++i)
    {
        auto button = std::make_unique<ToolbarDrawableButton> (specs[i].name, specs[i].icon);
        button->setSize (24, 24);
        button->addListener (this);
        buttonRow.addAndMakeVisible (button.get());
        buttons[(size_t) i] = std::move (button);
    }

    // The item id is the source index itself, so id 0 is a real source and a box's selected id
    // goes straight into the assignment.
    for (int i = 0; i < ParameterModulationMatrix::numSources; ++i)
        sourceMenu.addItem (i, ParameterModulationMatrix::getSourceName (i));

    addAndMakeVisible (buttonRow);
    addAndMakeVisible (table.get());

    // Presses anywhere in the table reach mouseDown, which tells rows from the rest.
    table->addMouseListener (this, true);

    // Comes last because it runs resized(), which places the table below the filled button row.
    setSize (defaultWidth, defaultHeight);
}

ModulationMatrixComponent::~ModulationMatrixComponent()
{
    if (matrix != nullptr)
    {
        matrix->getSourceValueBroadcaster().removeChangeListener (this);
        matrix->getAssignmentsBroadcaster().removeChangeListener (this);
    }

    table->removeMouseListener (this);

    for (auto& button : buttons)
        button->removeListener (this);

    // Members are destroyed in reverse order, the table before rows; clearing here removes the
    // rows while their parent still exists.
    rows.clear();
}

void ModulationMatrixComponent::attachMatrix (ParameterModulationMatrix* newMatrix)
{
    if (newMatrix == matrix)
        return;

    if (matrix != nullptr)
    {
        matrix->getSourceValueBroadcaster().removeChangeListener (this);
        matrix->getAssignmentsBroadcaster().removeChangeListener (this);
    }

    matrix = newMatrix;

    if (matrix != nullptr)
    {
        matrix->getSourceValueBroadcaster().addChangeListener (this);
        matrix->getAssignmentsBroadcaster().addChangeListener (this);
    }

    rebuildRows();
}

// An index out of range stores nothing. The rebuild hands the menus to the rows again and also
// drops the selection.
void ModulationMatrixComponent::setDestinationMenu (int index, const PopupMenuEx& menu)
{
    if (juce::isPositiveAndBelow (index, numDestinationMenus))
        destinationMenus[(size_t) index] = menu;

    rebuildRows();
}

void ModulationMatrixComponent::loadFromXml (const juce::XmlElement& element, Skin& skin)
{
    GUIController::loadFromXml (element, skin);

    auto bounds = getBounds().withSize (defaultWidth, defaultHeight);

    if (element.getTagName().equalsIgnoreCase ("ModulationMatrix"))
        bounds = SkinGeometry::readSize (element, { defaultWidth, defaultHeight })
                     .withPosition (SkinGeometry::readPosition (element, getPosition()));

    setBounds (bounds);
    repaint();
}

// The sign is chosen before rounding: 0.00001 gives "+0.0000", while 0.0 gives "0.0000"; negative
// values bring their own minus.
juce::String ModulationMatrixComponent::formatAmount (double value)
{
    return (value > 0.0 ? "+" : "") + juce::String (value, 4);
}

//==============================================================================
ModulationMatrixComponent::Row& ModulationMatrixComponent::createRow (const Assignment& assignment)
{
    // The row joins the end of rows, which owns it. Its place, stripe and menus are still to come
    // from layoutRows() and giveMenus().
    auto* row = rows.add (std::make_unique<Row> (*this));
    row->setSize (table->getViewportComponent().getWidth(), rowHeight);
    table->getViewportComponent().addAndMakeVisible (row);
    row->showAssignment (assignment);
    return *row;
}

void ModulationMatrixComponent::rebuildRows()
{
    rows.clear();

    if (matrix != nullptr)
        for (int i = 0, n = matrix->getNumAssignments(); i < n; ++i)
            createRow (matrix->getAssignment (i));

    layoutRows();

    // After a rebuild the old index may stand for another assignment, so the selection is dropped.
    if (selectedRow != -1)
        setSelectedRow (-1);

    for (auto* row : rows)
        giveMenus (*row);

    refreshLiveAmounts();
}

void ModulationMatrixComponent::layoutRows()
{
    auto& content = table->getViewportComponent();
    // The content is at least as high as the viewport: in a 161-pixel table 3 rows need 111 pixels
    // but get 161 - 19 - 2 = 140, while 4 rows need 148 and scroll. The height goes first because
    // the scroll bar depends on it, and the width and row bounds below depend on the bar.
    content.setSize (content.getWidth(), juce::jmax (rowHeight * rows.size(), table->getHeight() - headerHeight - 2));
    table->updateContentWidth();

    for (int i = 0; i < rows.size(); ++i)
    {
        auto* row = rows.getUnchecked (i);
        row->setBounds (0, rowHeight * i, content.getWidth(), rowHeight);
        row->setIndex (i);
    }
}

void ModulationMatrixComponent::giveMenus (Row& row)
{
    row.getSourceBox().setPopupMenu (sourceMenu, false);

    const int source = row.getSourceBox().getSelectedId();
    const int menu = juce::isPositiveAndBelow (source, ParameterModulationMatrix::numSources) ? source : noSourceMenu;
    row.getDestinationBox().setPopupMenu (destinationMenus[(size_t) menu], false);
}

// Passes on the source's current value only; the assignment's own amount is the slider's value and
// is not set here. Rows without a valid source are skipped.
void ModulationMatrixComponent::refreshLiveAmounts()
{
    if (matrix == nullptr)
        return;

    for (auto* row : rows)
    {
        const int source = row->getSourceBox().getSelectedId();

        if (juce::isPositiveAndBelow (source, ParameterModulationMatrix::numSources))
            row->getAmountSlider().setModulationAmount (matrix->getSourceValue (source));
    }
}

void ModulationMatrixComponent::setSelectedRow (int newSelection)
{
    selectedRow = newSelection;
    updateSelectionDisplay();
}

void ModulationMatrixComponent::updateSelectionDisplay()
{
    for (int i = 0; i < rows.size(); ++i)
        rows.getUnchecked (i)->setSelected (i == selectedRow);
}

//==============================================================================
void ModulationMatrixComponent::rowPressed (Row& row)
{
    setSelectedRow (rows.indexOf (&row));
}

// Writes source, destination and amount together, whichever widget changed, at the index equal to
// the row's position.
void ModulationMatrixComponent::rowEdited (Row& row, bool sliderMoved)
{
    const int position = rows.indexOf (&row);

    if (matrix != nullptr && position >= 0)
        matrix->setAssignment (position, row.getAssignment());

    // A new source brings its destination menu; the chosen id stays (shown as
    // "---" when that menu lacks it).
    giveMenus (row);

    if (sliderMoved)
        row.refreshValueLabel();
}

// Runs for presses on this component's own background and, as the table's mouse listener, for
// those inside the table. Rows select themselves in Row::mouseDown(), so a press in one must
// return early or its selection would be cleared again. The toolbar buttons lie outside the table,
// so using them keeps the selection.
void ModulationMatrixComponent::mouseDown (const juce::MouseEvent& e)
{
    auto* origin = e.originalComponent;

    for (auto* row : rows)
        if (origin == row || row->isParentOf (origin))
            return;

    // Scrolling the list keeps the selection.
    if (auto& bar = table->getViewport().getVerticalScrollBar(); origin == &bar || bar.isParentOf (origin))
        return;

    setSelectedRow (-1);
}

void ModulationMatrixComponent::buttonClicked (juce::Button* button)
{
    // Read at the click: with the command key (Ctrl outside macOS) the up and down buttons move
    // the row, without it only the selection.
    const bool command = juce::ModifierKeys::getCurrentModifiers().isCommandDown();

    if (button == buttons[addButton].get())
        addRow();
    else if (button == buttons[deleteButton].get())
        deleteSelectedRow();
    else if (button == buttons[upButton].get())
        moveSelection (-1, command);
    else if (button == buttons[downButton].get())
        moveSelection (1, command);
}

void ModulationMatrixComponent::addRow()
{
    const Assignment empty;

    // A full matrix takes no further line: no row is shown for one it would not keep.
    if (matrix != nullptr && matrix->getNumAssignments() >= ParameterModulationMatrix::maxAssignments)
        return;

    // The new row stands last in rows, so its assignment has to come last in the matrix as well.
    // The selection stays where it was.
    auto& row = createRow (empty);

    if (matrix != nullptr)
        matrix->insertAssignment (empty, -1, true);

    giveMenus (row);
    layoutRows();
    updateSelectionDisplay();
}

void ModulationMatrixComponent::deleteSelectedRow()
{
    if (! juce::isPositiveAndBelow (selectedRow, rows.size()))
        return;

    if (matrix != nullptr)
        matrix->removeAssignment (selectedRow);

    rows.remove (selectedRow);
    layoutRows();
    // The row that moves up into the gap takes the selection. Deleting index 2 of 3 gives min(2,
    // 1) = 1, and deleting the sole row gives min(0, -1) = -1, no selection.
    setSelectedRow (juce::jmin (selectedRow, rows.size() - 1));
}

void ModulationMatrixComponent::moveSelection (int direction, bool moveTheRow)
{
    const int last = rows.size() - 1;
    const int target = selectedRow + direction;

    if (moveTheRow)
    {
        // Both ends are checked: with nothing selected, a move down has the valid target -1 + 1 =
        // 0 but no row to move.
        if (! juce::isPositiveAndBelow (selectedRow, rows.size()) || ! juce::isPositiveAndBelow (target, rows.size()))
            return;

        if (matrix != nullptr)
            matrix->moveAssignment (selectedRow, target);

        rows.move (selectedRow, target);
        layoutRows();
        setSelectedRow (target);
        table->repaint();
        return;
    }

    // With nothing selected, down selects row 0 if there is one and up does nothing; the ends do
    // not wrap round.
    if (direction < 0 ? selectedRow >= 1 : selectedRow < last)
        setSelectedRow (juce::jmin (target, last));
}

//==============================================================================
void ModulationMatrixComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (matrix == nullptr)
        return;

    // Changed assignments recreate the rows and drop the selection; changed source values only
    // update the sliders in place.
    if (source == &matrix->getAssignmentsBroadcaster())
        rebuildRows();
    else if (source == &matrix->getSourceValueBroadcaster())
        refreshLiveAmounts();
}

void ModulationMatrixComponent::resized()
{
    buttonRow.setTopLeftPosition (5, 4);
    const int tableTop = buttonRow.getBottom() + 3;
    // At 400 by 200, with a button row ending at 28, the table starts at 31 and measures 384 by
    // 161. layoutRows() reads that height, so it has to follow.
    table->setBounds (8, tableTop, getWidth() - 16, getHeight() - 8 - tableTop);
    layoutRows();
}

void ModulationMatrixComponent::paint (juce::Graphics& g)
{
    DefaultLookAndFeel::drawRoundedBox (g, getLocalBounds(), tableGrey, juce::Colours::black, 8.0f, 3.0f);
}
