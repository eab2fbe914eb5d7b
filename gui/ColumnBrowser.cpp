/*
 * Shows a hierarchy as a row of columns, ancestors on the left and deeper levels to the right, in
 * a horizontally scrolling viewport. Choosing a row creates a column for it; openColumnsFrom then
 * trims the chain back to that column's ancestors, adds it, fills in missing levels, and relinks,
 * lays out and refreshes the chain. Columns that leave the chain are retired and deleted by a
 * later message, since one of their own handlers may still be running. Hooks can change the chain
 * too, so several methods keep a guarded pointer to their column and ask stillOpen before they go
 * on.
 */
#include "gui/ColumnBrowser.h"

#include "gui/DefaultLookAndFeel.h"
#include "gui/EmbeddedFonts.h"

namespace
{
    // Marks the drags that start in these lists; isInterestedInDragSource compares it before it
    // looks at the source component.
    const juce::String dragDescription ("ListColumn");
    constexpr float columnCorner = 6.0f;
}

//==============================================================================
/** The viewed component: the columns are its children, all as tall as it is. */
class ColumnBrowser::ViewportComponent : public juce::Component
{
public:
    void resized() override
    {
        // Only the height follows the content; the width belongs to the column, which the user may
        // have resized.
        for (auto* child : getChildren())
            child->setSize (child->getWidth(), getHeight());
    }
};

//==============================================================================
/** The list of a ListColumn, and its own model. */
class ColumnBrowser::ListColumn::List : public juce::ListBox,
                                        public juce::ListBoxModel
{
public:
    explicit List (ListColumn& ownerColumn)
        : juce::ListBox ("List"), owner (ownerColumn)
    {
        setModel (this);
        setRowHeight (ListColumn::rowHeight);
        setMultipleSelectionEnabled (true);
        setOutlineThickness (0);
    }

    ~List() override
    {
        // Base classes are destroyed in reverse order, so the ListBoxModel part goes before the
        // ListBox part, which must not be left pointing at it.
        setModel (nullptr);
    }

    int getNumRows() override { return owner.getNumItems(); }
    // Rows are drawn by the ItemComponent that refreshComponentForRow supplies, so the list itself
    // has nothing to paint.
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    void returnKeyPressed (int) override {}

    juce::Component* refreshComponentForRow (int row, bool isSelected, juce::Component* existing) override;

    void selectedRowsChanged (int lastRowSelected) override
    {
        // Tells selectAndChoose that the choice has been made, so that it does not choose a second
        // time. The flag is set before the call because itemChosen may close this column. After a
        // deselection the row is -1, which itemChosen rejects.
        owner.chosenDuringSelection = true;
        owner.itemChosen (lastRowSelected);
    }

    void listBoxItemClicked (int row, const juce::MouseEvent&) override
    {
        // In the active column the selection change has chosen the row already;
        // a click on the selected row of another column opens its column again.
        if (! owner.isActive())
            owner.itemChosen (row);
    }

    void backgroundClicked (const juce::MouseEvent&) override
    {
        juce::Component::SafePointer<ListColumn> column (&owner);
        // This column is in the chain already, so the call closes what lies to its right and adds
        // nothing. Closing, deselecting and the hook can each lead to this column being closed,
        // hence the check after each step.
        owner.browser->openColumnsFrom (&owner);

        if (! stillOpen (column))
            return;

        deselectAllRows();

        if (! stillOpen (column))
            return;

        owner.selectionCleared();

        if (stillOpen (column))
            owner.refresh();
    }

    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override
    {
        // With several rows selected a double click does not start the editor.
        if (getNumSelectedRows() == 1 && getSelectedRow (0) == row)
            owner.startRenaming (row);
    }

    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override
    {
        // An empty description keeps the list from starting a drag.
        if (! owner.canDragItems (rows))
            return {};

        // Noted so that takeOutOfChain can hold this column back if hovering closes it during the
        // drag. The rows are stored in the column because the description carries nothing but the
        // marker.
        owner.browser->dragSourceColumn = &owner;
        owner.draggedRows = rows;
        return dragDescription;
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        // Choosing in a neighbour may delete this column and this list with
        // it: nothing of this object is touched after the call.
        if (key.isKeyCode (juce::KeyPress::leftKey))
        {
            // Choosing the previous column's selected row again makes that column the active one.
            // With nothing selected there the row is -1 and nothing happens.
            if (auto* prev = dynamic_cast<ListColumn*> (owner.getPrevColumn()))
                prev->itemChosen (prev->list->getSelectedRow (0));

            return true;
        }

        if (key.isKeyCode (juce::KeyPress::rightKey))
        {
            // The first row is chosen even if it was selected already, so the next column becomes
            // active in that case too. If that column is empty, itemChosen rejects row 0.
            if (auto* next = dynamic_cast<ListColumn*> (owner.getNextColumn()))
                next->selectAndChoose (0);

            return true;
        }

        return juce::ListBox::keyPressed (key);
    }

    bool keyStateChanged (bool isKeyDown) override
    {
        // Held arrows are ours: the viewport would scroll on them.
        if (juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::leftKey)
             || juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::rightKey))
            return true;

        return juce::ListBox::keyStateChanged (isKeyDown);
    }

    void lookAndFeelChanged() override
    {
        juce::ListBox::lookAndFeelChanged();

        if (dynamic_cast<DefaultLookAndFeel*> (&getLookAndFeel()) != nullptr)
            setColour (juce::ListBox::backgroundColourId, owner.findColour (columnBackgroundColourId));
    }

    bool isVerticalScrollBarShown()
    {
        return getVerticalScrollBar().isVisible();
    }

    ListColumn& owner;
};

//==============================================================================
/** The drawing of one row: selection, container arrow, drop indicator, icon and text. */
class ColumnBrowser::ListColumn::ItemComponent : public juce::Component
{
public:
    explicit ItemComponent (ListColumn& ownerColumn) : owner (ownerColumn)
    {
        setInterceptsMouseClicks (false, false);   // clicks belong to the list
        addAndMakeVisible (text);
        text.setFont (makeFont (false));
        text.setTextColour (juce::Colours::black);
        text.setEditingColours (juce::Colours::black, juce::Colours::black, juce::Colours::white,
                                juce::Colours::orangered.withAlpha (0.75f));

        // Committing a name may refresh the list and delete this row component, so the callbacks
        // test a guarded pointer before they use it.
        juce::Component::SafePointer<ItemComponent> safeThis (this);

        text.onTextCommitted = [safeThis] (const juce::String& newText)
        {
            if (safeThis != nullptr)
                safeThis->owner.renameItem (safeThis->row, newText);
        };

        text.onEditingEnded = [safeThis]
        {
            if (safeThis != nullptr)
                safeThis->editingEnded();
        };
    }

    // The list reuses row components, so this may turn the component into another row at any
    // refresh. Each value is compared with the one shown before, and only a visible difference
    // causes a repaint.
    void update (int newRow, bool isSelected)
    {
        row = newRow;
        text.setText (owner.getItemText (row));

        const auto newImage = owner.getItemImage (row, false);
        const auto newSelectedImage = owner.getItemImage (row, true);

        if (newImage != image || newSelectedImage != selectedImage)
        {
            // Only the image for the new selection state counts here. If the selection itself
            // changes, the block below repaints anyway.
            const bool shownChanged = isSelected ? newSelectedImage != selectedImage : newImage != image;
            image = newImage;
            selectedImage = newSelectedImage;

            if (shownChanged)
                repaint();
        }

        if (isSelected != selected)
        {
            selected = isSelected;

            // An open editor keeps its black text; editingEnded applies the colour that fits the
            // selection.
            if (! text.isEditing())
                text.setTextColour (selected ? juce::Colours::white : juce::Colours::black);

            repaint();
        }

        const bool isContainer = owner.isItemContainer (row);

        if (isContainer != container)
        {
            container = isContainer;
            text.setFont (makeFont (container));
            // The arrow takes its strip from the text area, so the text must be laid out again.
            resized();
            repaint();
        }
    }

    void startEditing()
    {
        // The editor takes the clicks while it is open.
        setInterceptsMouseClicks (false, true);
        text.setTextColour (juce::Colours::black);
        text.startEditing();
    }

    void resized() override
    {
        // The text gets what icon, arrow and scroll bar leave: in a container row 150 wide with
        // the scroll bar shown, 150 - 19 - 15 - 3 = 113 pixels, starting at x = 19.
        auto area = getLocalBounds().reduced (0, 1);
        area.removeFromLeft (juce::jmin (iconWidth, area.getWidth()));

        if (container)
            area.removeFromRight (juce::jmin (arrowWidth, area.getWidth()));

        if (owner.list->isVerticalScrollBarShown())
            area.removeFromRight (juce::jmin (3, area.getWidth()));

        text.setBounds (area);
    }

    void paint (juce::Graphics& g) override
    {
        // The same 3 pixels that resized leaves free at the right while the scroll bar is shown.
        const int w = getWidth() - (owner.list->isVerticalScrollBarShown() ? 3 : 0);
        const int h = getHeight();

        if (selected)
            DefaultLookAndFeel::fillRoundedRectangle (g, { 0, 1, w, h - 2 }, owner.findColour (selectedItemColourId), 4.0f);

        if (container)
        {
            juce::Path arrow;
            arrow.addTriangle (0.0f, 0.5f, 7.0f, 3.5f, 0.0f, 6.5f);
            // The arrow is 7 wide and starts at w - 12, so it ends 5 pixels before the edge,
            // within the strip kept free for it.
            arrow.applyTransform (juce::AffineTransform::translation ((float) (w - 12), 7.0f));
            g.setColour (juce::Colours::white);
            g.fillPath (arrow);
            g.setColour (juce::Colour (0xFF646464));
            g.strokePath (arrow, juce::PathStrokeType (1.0f));
        }

        paintDropIndicator (g, w, h);

        const auto& icon = selected ? selectedImage : image;

        if (icon.isValid())
        {
            g.setOpacity (1.0f);
            g.drawImageAt (icon, 1, 1);
        }
    }

    int getRow() const noexcept { return row; }
    InlineTextField& getTextField() noexcept { return text; }

private:
    static constexpr int iconWidth = 19, arrowWidth = 15;

    static juce::Font makeFont (bool bold)
    {
        return EmbeddedFonts::makeFont (13.0f, bold);
    }

    void paintDropIndicator (juce::Graphics& g, int w, int h)
    {
        const int hover = owner.hoverRow;

        if (hover == -1)
            return;

        g.setColour (juce::Colours::red.withAlpha (0.75f));

        const auto line = [&] (int y) { g.fillRect (0, y, w, 1); };

        switch (owner.dropMode)
        {
            case dropIntoItem:
                if (row == hover)
                    DefaultLookAndFeel::strokeRoundedRectangle (g, { 0, 0, w, h - 1 }, 4.0f, 2.0f);
                break;

            // Both rows at the boundary draw a line. For a drop before row 3, row 3 marks its top
            // and row 2 its bottom, which together make a bar two pixels high.
            case dropBeforeItem:
                if (row == hover)          line (0);
                else if (row == hover - 1) line (h - 1);
                break;

            case dropAfterItem:
                if (row == hover)          line (h - 1);
                else if (row == hover + 1) line (0);
                break;

            // A drop into the whole column is outlined by the column's own paint, not by its rows.
            default:
                break;
        }
    }

    void editingEnded()
    {
        // Hands the clicks back to the list, which needs them for selecting and dragging.
        setInterceptsMouseClicks (false, false);
        text.setTextColour (selected ? juce::Colours::white : juce::Colours::black);
    }

    ListColumn& owner;
    int row = -1;
    bool selected = false, container = false;
    juce::Image image, selectedImage;
    InlineTextField text;
};

juce::Component* ColumnBrowser::ListColumn::List::refreshComponentForRow (int row, bool isSelected, juce::Component* existing)
{
    // The list asks for every slot in view, rows past the end included.
    if ((unsigned) row >= (unsigned) owner.getNumItems())
    {
        // The list hands over the existing component, so it has to be either returned or deleted
        // here.
        delete existing;
        return nullptr;
    }

    auto* item = dynamic_cast<ItemComponent*> (existing);

    if (item == nullptr)
    {
        delete existing;
        item = new ItemComponent (owner);
    }

    item->update (row, isSelected);
    return item;
}

//==============================================================================
ColumnBrowser::Column::Column (ColumnBrowser* owner) : browser (owner)
{
}

ColumnBrowser::Column::~Column() = default;

int ColumnBrowser::Column::getInnerWidth() const
{
    // The strip on the right is set aside for the gap to the next column or for the grip. A last
    // column that cannot be resized uses its full width.
    return (nextColumn != nullptr || isResizable()) ? getWidth() - gripStripWidth : getWidth();
}

void ColumnBrowser::Column::paintColumnBox (juce::Graphics& g)
{
    const auto outline = findColour (columnOutlineColourId);
    DefaultLookAndFeel::drawRoundedBox (g, { 0, 0, getInnerWidth(), getHeight() },
                                        findColour (columnBackgroundColourId), outline, columnCorner, 1.0f);

    if (isResizable())
    {
        const int y0 = (getHeight() - 13) / 2;
        g.setColour (outline);

        for (int x : { getWidth() - 6, getWidth() - 4, getWidth() - 2 })
            g.fillRect (x, y0, 1, 13);
    }
}

void ColumnBrowser::Column::paint (juce::Graphics& g)
{
    paintColumnBox (g);
}

bool ColumnBrowser::Column::isOverGrip (const juce::MouseEvent& e) const
{
    return isResizable() && e.x >= getInnerWidth();
}

void ColumnBrowser::Column::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (isOverGrip (e) ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
}

void ColumnBrowser::Column::mouseDown (const juce::MouseEvent& e)
{
    if (isOverGrip (e))
    {
        resizing = true;
        // Dragging is measured from this width rather than from the last one, so after a pull
        // beyond the minimum the edge meets the mouse again on the way back. From 200, a drag of
        // -30 gives 170, or the minimum if that is larger.
        widthAtDragStart = getWidth();
    }
}

void ColumnBrowser::Column::mouseDrag (const juce::MouseEvent& e)
{
    if (! resizing)
        return;

    setSize (juce::jmax (getMinimumWidth(), widthAtDragStart + e.getDistanceFromDragStartX()), getHeight());
    // The columns to the right have to move along with the changed edge.
    browser->updateLayout();
}

void ColumnBrowser::Column::mouseUp (const juce::MouseEvent&)
{
    if (resizing)
    {
        resizing = false;
        repaint();
    }
}

//==============================================================================
ColumnBrowser::ListColumn::ListColumn (ColumnBrowser* owner)
    : Column (owner), list (std::make_unique<List> (*this))
{
    addAndMakeVisible (*list);
}

ColumnBrowser::ListColumn::~ListColumn()
{
    stopTimer();
}

juce::ListBox& ColumnBrowser::ListColumn::getListBox() noexcept
{
    return *list;
}

void ColumnBrowser::ListColumn::refresh()
{
    list->updateContent();
    repaint();
}

void ColumnBrowser::ListColumn::setActive (bool shouldBeActive)
{
    Column::setActive (shouldBeActive);

    if (shouldBeActive)
        list->grabKeyboardFocus();
}

void ColumnBrowser::ListColumn::selectRow (int row, bool deselectOthersFirst)
{
    list->selectRow (row, false, deselectOthersFirst);
    list->scrollToEnsureRowIsOnscreen (row);
}

bool ColumnBrowser::ListColumn::stillOpen (const juce::Component::SafePointer<ListColumn>& self)
{
    // A column can outlive its place in the chain, waiting for deletion or held for a drag, so a
    // live pointer alone does not mean that it is open.
    return self != nullptr && self->isInChain();
}

void ColumnBrowser::ListColumn::selectAndChoose (int row)
{
    juce::Component::SafePointer<ListColumn> self (this);
    // Cleared right before the selection, which may set it through selectedRowsChanged. A value
    // left over from an earlier choice would suppress this one.
    chosenDuringSelection = false;
    selectRow (row, true);

    // An unchanged selection tells the list nothing: choose the row here.
    if (stillOpen (self) && ! chosenDuringSelection)
        itemChosen (row);
}

void ColumnBrowser::ListColumn::itemChosen (int row)
{
    // The cast turns -1 into a huge number, so one comparison rejects both a missing selection and
    // rows past the end.
    if ((unsigned) row >= (unsigned) getNumItems())
        return;

    juce::Component::SafePointer<ListColumn> self (this);
    auto* const owner = browser;

    // When createNextColumn gives null, openColumnsFrom returns at once and the chain stays as it
    // is.
    owner->openColumnsFrom (createNextColumn (row));

    if (! stillOpen (self))
        return;

    owner->scrollToColumn (this);
    // The second scroll has the last word: if the two columns do not fit into the view together,
    // the last one is shown.
    owner->scrollToColumn (owner->getLastColumn());
    owner->setActiveColumn (this);
    // The hook comes after the chain, the scroll position and the active column have been settled,
    // as it may change them again.
    itemSelected (row);
}

bool ColumnBrowser::ListColumn::startRenaming (int row)
{
    if (! canRenameItem (row))
        return false;

    // A row scrolled out of view may have no component, and then there is no text field to edit.
    auto* item = dynamic_cast<ItemComponent*> (list->getComponentForRowNumber (row));

    if (item == nullptr)
        return false;

    item->startEditing();
    return true;
}

//==============================================================================
bool ColumnBrowser::ListColumn::isInterestedInDragSource (const SourceDetails& details)
{
    if (details.description.toString() != dragDescription)
        return false;

    // Only the list of a column of this same browser: drags never cross browsers.
    auto* sourceList = dynamic_cast<List*> (details.sourceComponent.get());
    return sourceList != nullptr && sourceList->owner.browser == browser;
}

void ColumnBrowser::ListColumn::itemDragEnter (const SourceDetails& details)
{
    classifyDragPosition (details);
    // Repeats the drag events every 25 ms while the mouse is held still, so that the scrolling at
    // the end of classifyDragPosition keeps going.
    beginDragAutoRepeat (25);
}

void ColumnBrowser::ListColumn::itemDragMove (const SourceDetails& details)
{
    classifyDragPosition (details);
}

// Works out what a drop at this point would do and stores it in dropMode and hoverRow, which the
// painting and itemDropped read. The hooks of this column decide what the source may do here.
void ColumnBrowser::ListColumn::classifyDragPosition (const SourceDetails& details)
{
    auto* sourceList = dynamic_cast<List*> (details.sourceComponent.get());
    auto* source = sourceList != nullptr ? &sourceList->owner : nullptr;
    const auto point = list->getLocalPoint (this, details.localPosition);

    if (list->getLocalBounds().contains (point))
    {
        const int previousMode = dropMode, previousRow = hoverRow;
        const int h = list->getRowHeight();

        hoverRow = list->getRowContainingPosition (point.x, point.y);
        const int viewY = list->getViewport()->getViewPositionY();
        // The distance from the top of the row under the mouse. With rows of 20, a view scrolled
        // to 50 and the mouse at 37, it is (10 + 37) % 20 = 7, as content position 87 lies 7 below
        // the row starting at 80.
        const int pos = ((viewY % h) + point.y) % h;
        dropMode = dropNowhere;
        bool decided = false;

        if (hoverRow >= 0)
        {
            if (canDropIntoItem (source, hoverRow))
            {
                // A row that accepts items has three zones. With h = 20 and a band of 5, say, 0 to
                // 4 means before, 5 to 14 into and 15 to 19 after. A band whose hook refuses falls
                // to the middle zone.
                if (pos < dropBand && canDropBeforeItem (source, hoverRow))
                    dropMode = dropBeforeItem;
                else if (pos < h - dropBand || ! canDropAfterItem (source, hoverRow))
                    dropMode = dropIntoItem;
                else
                    dropMode = dropAfterItem;

                decided = true;
            }
            else if (pos < h / 2 && canDropBeforeItem (source, hoverRow))
            {
                // A row that accepts no items is split in halves. If dropping before it is
                // refused, the upper half falls through to the test for after; the lower half does
                // not try before.
                dropMode = dropBeforeItem;
                decided = true;
            }
            else if (canDropAfterItem (source, hoverRow))
            {
                dropMode = dropAfterItem;
                decided = true;
            }
        }

        // Reached with the mouse below the last row, and also over a row that refused each
        // possibility.
        if (! decided)
            dropMode = canDropIntoColumn (source) ? dropIntoColumn : dropNowhere;

        if (dropMode != previousMode || hoverRow != previousRow)
        {
            if (dropMode == dropIntoItem)
            {
                // Started only when the target changes, so the repeated events over a resting
                // mouse do not keep postponing the opening.
                timerRow = hoverRow;
                startTimer (hoverOpenMs);
            }

            repaint();
            list->repaint();
        }

        // Within half a row of the list's edge the rows scroll, by at most one row height per
        // event.
        list->getViewport()->autoScroll (point.x, point.y, h / 2, h);
    }

    const auto inBrowser = browser->getLocalPoint (this, details.localPosition);
    // Within 200 pixels of the browser's left or right edge the columns scroll as well, by at most
    // 10 pixels per event. This also runs when the mouse is outside the list.
    browser->autoScroll (inBrowser.x, 0, 200, 10);
}

void ColumnBrowser::ListColumn::timerCallback()
{
    // A JUCE timer repeats until it is stopped, but one wait should open the row once.
    stopTimer();

    // Opening the row can close columns, this one included when a hook
    // rebuilds the chain: stop as soon as it goes.
    juce::Component::SafePointer<ListColumn> self (this);
    auto* const owner = browser;
    const int row = timerRow;

    selectAndChoose (row);

    if (! stillOpen (self))
        return;

    // Choosing the row has scrolled to the newly opened column; this brings the column under the
    // mouse back into view.
    owner->scrollToColumn (this);
    owner->setActiveColumn (this);
}

void ColumnBrowser::ListColumn::itemDragExit (const SourceDetails&)
{
    stopTimer();
    hoverRow = -1;
    dropMode = dropNowhere;   // else the column's red outline would outlive the drag
    repaint();
    list->repaint();
}

void ColumnBrowser::ListColumn::itemDropped (const SourceDetails& details)
{
    auto* sourceList = dynamic_cast<List*> (details.sourceComponent.get());
    auto* source = sourceList != nullptr ? &sourceList->owner : nullptr;

    juce::Component::SafePointer<ListColumn> self (this);
    // Kept in a local because the last two calls are made even if the drop has closed this column.
    auto* const owner = browser;
    const int row = hoverRow;

    stopTimer();   // no hover-open once the items have landed

    switch (dropMode)
    {
        case dropIntoColumn: itemsDroppedOnColumn (source);     break;
        case dropIntoItem:   itemsDropped (source, row);        break;
        case dropBeforeItem: itemsDroppedBefore (source, row);  break;
        case dropAfterItem:  itemsDroppedAfter (source, row);   break;
        default: break;
    }

    // A drop handler may rebuild the chain and close this column.
    if (stillOpen (self))
    {
        stopTimer();
        hoverRow = -1;
        dropMode = dropNowhere;
        repaint();
        list->repaint();
    }

    // The items have been handled, so a source column held back for the drag can go now. If none
    // was held, retire gets null and does nothing.
    owner->retire (owner->heldColumn.release());
    owner->refreshAllColumns();
}

void ColumnBrowser::ListColumn::paint (juce::Graphics& g)
{
    paintColumnBox (g);

    if (dropMode == dropIntoColumn)
        DefaultLookAndFeel::outlineRoundedRectangle (g, { 0, 0, getInnerWidth(), getHeight() }, juce::Colours::red, 4.0f, 1.0f);
}

void ColumnBrowser::ListColumn::resized()
{
    const bool reduced = getInnerWidth() < getWidth();
    // A column 200 wide gives its list 185 pixels when the strip is set aside, else 192.
    list->setBounds (4, 4, getWidth() - (reduced ? 15 : 8), getHeight() - 8);
}

//==============================================================================
ColumnBrowser::ColumnBrowser()
{
    content = new ViewportComponent();
    setViewedComponent (content, true);
    setWantsKeyboardFocus (false);
    // The vertical bar stays off because the content is kept to the visible height and each list
    // scrolls its own rows.
    setScrollBarsShown (false, true);
    getHorizontalScrollBar().setAutoHide (false);
    setColour (juce::TextEditor::highlightColourId, juce::Colours::lightgrey);
    lookAndFeelChanged();
}

ColumnBrowser::~ColumnBrowser()
{
    // The Viewport base deletes the content component after this body, so the columns go first,
    // while their parent and the browser they point to still exist.
    columns.clear();
    heldColumn.reset();
    retiredColumns.clear();
}

juce::Component& ColumnBrowser::getContentComponent() noexcept
{
    return *content;
}

ColumnBrowser::Column* ColumnBrowser::getActiveColumn() const noexcept
{
    for (auto* c : columns)
        if (c->isActive())
            return c;

    return nullptr;
}

void ColumnBrowser::refresh()
{
    while (! columns.isEmpty())
        takeOutOfChain (columns.getLast());

    // If createRootColumn gives null, the chain stays empty and there is no column to activate.
    openColumnsFrom (createRootColumn());
    setActiveColumn (columns.getLast());
}

void ColumnBrowser::takeOutOfChain (Column* column)
{
    // Takes the column out without deleting it; from here it belongs to heldColumn or to the
    // retired list.
    columns.removeObject (column, false);
    column->closed = true;
    column->prevColumn = column->nextColumn = nullptr;
    column->setVisible (false);

    if (auto* listColumn = dynamic_cast<ListColumn*> (column))
        listColumn->stopTimer();

    // The column a running drag started from stays, hidden, until the drop:
    // the drag still reads its rows and its list still gets the mouse.
    if (isDragAndDropActive() && column == dragSourceColumn.getComponent())
    {
        // Resetting heldColumn directly would delete a column held earlier on the spot, so that
        // one is retired first.
        retire (heldColumn.release());
        heldColumn.reset (column);
    }
    else
    {
        content->removeChildComponent (column);
        retire (column);
    }
}

void ColumnBrowser::retire (Column* column)
{
    if (column == nullptr)
        return;

    // One message serves the whole batch: if three columns close in a row, the first posts it and
    // the other two are deleted with it. The guarded pointer covers a browser that is destroyed
    // before the message arrives.
    if (retiredColumns.isEmpty())
    {
        juce::Component::SafePointer<ColumnBrowser> safeThis (this);
        juce::MessageManager::callAsync ([safeThis]
        {
            if (safeThis != nullptr)
                safeThis->deleteRetiredColumns();
        });
    }

    retiredColumns.add (column);
}

void ColumnBrowser::deleteRetiredColumns()
{
    retiredColumns.clear();
}

void ColumnBrowser::addToContent (Column* column)
{
    // The look is set on the column itself, so a later change does not reach it by inheritance;
    // lookAndFeelChanged passes it on.
    column->setLookAndFeel (&getLookAndFeel());
    column->setSize (column->getDefaultWidth(), getContentHeight());
    content->addAndMakeVisible (column);
}

void ColumnBrowser::openColumnsFrom (Column* column)
{
    if (column == nullptr)
        return;

    int removedWidth = 0;

    while (! columns.isEmpty())
    {
        auto* last = columns.getLast();

        // Stops at the column itself or at an ancestor of it. With A, B, C open and D lying within
        // A, C and B are closed and D is added after A.
        if (last == column || column->isWithin (last))
            break;

        // Removal runs from right to left, so the value that remains is the width of the leftmost
        // closed column, whose place a new one takes.
        removedWidth = last->getWidth();
        takeOutOfChain (last);
    }

    if (! columns.contains (column))
    {
        addToContent (column);
        columns.add (column);
    }

    // The missing ancestors of a deep column, inserted right to left.
    const int n = columns.size();

    for (auto* c = columns[n - 1];;)
    {
        if (n > 1 && c->isChildOf (columns[n - 2]))
            break;

        c = c->createParentColumn();

        if (c == nullptr)
            break;

        addToContent (c);
        // The index stays at n - 1, so each parent lands in front of the child inserted before it.
        // From A, D with C as D's parent and A's child, this gives A, C, D, and the loop ends as C
        // is a child of A.
        columns.insert (n - 1, c);
    }

    // A new column inherits the width of the one it replaced.
    if (removedWidth != 0)
    {
        auto* replacement = columns[n - 1];
        replacement->setSize (juce::jmax (replacement->getMinimumWidth(), removedWidth), replacement->getHeight());
    }

    // The links come first because they affect the inner widths, and the refresh comes last
    // because it may change the chain.
    relinkColumns();
    updateLayout();
    refreshAllColumns();
}

void ColumnBrowser::relinkColumns()
{
    for (int i = 0; i < columns.size(); ++i)
    {
        auto* c = columns.getUnchecked (i);
        // OwnedArray gives null for an index out of range, so the two ends of the chain get null
        // neighbours.
        auto* prev = columns[i - 1];
        auto* next = columns[i + 1];

        if (c->prevColumn != prev || c->nextColumn != next)
        {
            c->prevColumn = prev;
            c->nextColumn = next;
            // Gaining or losing a next column can change the inner width while the size stays the
            // same, so the layout has to be redone by hand.
            c->resized();
            c->repaint();
        }
    }
}

int ColumnBrowser::getContentHeight() const
{
    auto& bar = const_cast<ColumnBrowser*> (this)->getHorizontalScrollBar();
    // With a height of 300 and a visible scroll bar of 12 this gives 285.
    return juce::jmax (0, getHeight() - 3 - (bar.isVisible() ? bar.getHeight() : 0));
}

void ColumnBrowser::fitContentHeight()
{
    content->setSize (content->getWidth(), getContentHeight());
}

void ColumnBrowser::updateLayout()
{
    int x = 0;

    for (auto* c : columns)
    {
        c->setTopLeftPosition (x, 0);
        x += c->getWidth();
    }

    totalWidth = x;

    // Keep whatever is in view: the area never has to jump left when columns close.
    const int viewRight = getViewPositionX() + getViewWidth();
    // With 400 pixels of columns left and a 300-pixel view at x = 300, viewRight is 600 and the
    // content stays 600 wide. The surplus of 200 is filled by paint.
    content->setSize (juce::jmax (getViewWidth(), totalWidth + juce::jmax (0, viewRight - totalWidth)), content->getHeight());
    fitContentHeight();
    repaint();
}

void ColumnBrowser::refreshAllColumns()
{
    // A column's refresh may change the chain: walk a guarded copy.
    juce::Array<juce::Component::SafePointer<Column>> chain;

    for (auto* c : columns)
        chain.add (c);

    for (auto& c : chain)
        if (c != nullptr)
            c->refresh();

    columnsRefreshed();
}

void ColumnBrowser::scrollToColumn (Column* column)
{
    if (! columns.contains (column))
        return;

    const int viewX = getViewPositionX(), viewW = getViewWidth();

    // Moves no further than needed. With a 300-pixel view at 100, a column from 350 to 500 moves
    // the view to 200.
    if (column->getX() < viewX)
        setViewPosition (column->getX(), getViewPositionY());
    else if (column->getRight() > viewX + viewW)
        setViewPosition (column->getRight() - viewW, getViewPositionY());
}

void ColumnBrowser::setActiveColumn (Column* column)
{
    // A null column, or one outside the chain, leaves no column active.
    for (auto* c : columns)
        c->setActive (c == column);
}

void ColumnBrowser::focusActiveColumn()
{
    // Activating a column while the browser was hidden could not give it the focus.
    if (auto* active = getActiveColumn())
        active->setActive (true);
}

void ColumnBrowser::paint (juce::Graphics& g)
{
    g.fillAll (findColour (backgroundColourId));

    const int viewX = getViewPositionX();

    // Draws an empty column over the space to the right of the chain: with 200 pixels of columns
    // in an unscrolled browser 300 wide, a box from 200 to 300.
    if (totalWidth < viewX + getWidth())
        DefaultLookAndFeel::drawRoundedBox (g, { totalWidth - viewX, 0, viewX + getWidth() - totalWidth, content->getHeight() },
                                            findColour (columnBackgroundColourId), findColour (columnOutlineColourId),
                                            columnCorner, 1.0f);
}

void ColumnBrowser::resized()
{
    // The base class goes first because it settles whether the horizontal bar is shown, and the
    // content height depends on that.
    juce::Viewport::resized();
    fitContentHeight();
}

void ColumnBrowser::visibleAreaChanged (const juce::Rectangle<int>&)
{
    // Scrolling back to the left moves viewRight, so the surplus width kept by updateLayout
    // shrinks along with it.
    updateLayout();
}

void ColumnBrowser::parentHierarchyChanged()
{
    juce::Viewport::parentHierarchyChanged();

    // Columns made before the browser had its place carry the old look: renew it.
    lookAndFeelFollower.parentChanged (*this);
}

void ColumnBrowser::lookAndFeelChanged()
{
    lookAndFeelFollower.noteApplied (*this);
    juce::Viewport::lookAndFeelChanged();
    setScrollBarThickness (getLookAndFeel().getDefaultScrollbarWidth());

    for (auto* c : columns)
        c->setLookAndFeel (&getLookAndFeel());
}

void ColumnBrowser::dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&)
{
    // A drag that ends without a drop (cancelled, or let go outside) frees the
    // held column too. This runs as the drag image goes, outside any column's handler.
    dragSourceColumn = nullptr;
    // After a drop on a column, itemDropped has emptied heldColumn already and this call does
    // nothing.
    retire (heldColumn.release());
}
