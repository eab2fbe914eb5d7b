#pragma once

#include "gui/InlineTextField.h"
#include "gui/LookAndFeelFollower.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    A horizontally scrolling chain of columns, like a file system's column
    view: choosing an item opens, to its right, the column that belongs to it
    and closes every column that does not descend from it.

    The browser knows nothing of what it shows: what a column lists, which
    column follows an item, what may be dragged, renamed or dropped where,
    are virtual hooks of Column and ListColumn that a subclass fills in.

    Columns close from inside their own handlers (the left arrow, the hover
    timer, a drop, any hook that refreshes the browser): every such path holds
    a SafePointer to the column it runs in and stops as soon as the column has
    left the chain. A column taken out of the chain is deleted on the next
    message, never under a handler that JUCE is still running on it. The
    column a running drag started from is held back, hidden, until the drop.
*/
class ColumnBrowser : public juce::Viewport,
                      public juce::DragAndDropContainer
{
public:
    enum ColourIds
    {
        backgroundColourId       = 0x0F003100,
        columnBackgroundColourId = 0x0F003101,
        columnOutlineColourId    = 0x0F003102,
        selectedItemColourId     = 0x0F003105
    };

    class ListColumn;

    //==============================================================================
    /** One column of the chain. */
    class Column : public juce::Component
    {
    public:
        explicit Column (ColumnBrowser* owner);
        ~Column() override;

        /** This column's content lies inside other's (so other stays open to its left). */
        virtual bool isWithin (const Column* other) const = 0;
        /** other is this column's direct parent. */
        virtual bool isChildOf (const Column* other) const = 0;
        /** A new column for this column's parent, or null at the top. Caller owns it. */
        virtual Column* createParentColumn() { return nullptr; }
        virtual bool isResizable() const { return true; }
        virtual int getDefaultWidth() const { return 200; }
        virtual int getMinimumWidth() const { return 100; }
        virtual void refresh() {}
        virtual void setActive (bool shouldBeActive) { active = shouldBeActive; }

        /** The width less the separator and grip strip on the right, when there is one. */
        int getInnerWidth() const;

        ColumnBrowser* getBrowser() const noexcept { return browser; }
        Column* getPrevColumn() const noexcept { return prevColumn; }
        Column* getNextColumn() const noexcept { return nextColumn; }
        bool isActive() const noexcept { return active; }
        bool isBeingResized() const noexcept { return resizing; }
        /** False once the column has left the chain (it is deleted soon after). */
        bool isInChain() const noexcept { return ! closed; }

        static constexpr int gripStripWidth = 7;

        void paint (juce::Graphics&) override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

    protected:
        /** The rounded box and, when resizable, the grip. */
        void paintColumnBox (juce::Graphics&);

        ColumnBrowser* const browser;
        bool active = false;

    private:
        friend class ColumnBrowser;
        bool isOverGrip (const juce::MouseEvent&) const;

        Column* prevColumn = nullptr;
        Column* nextColumn = nullptr;
        bool resizing = false;
        bool closed = false;
        int widthAtDragStart = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Column)
    };

    //==============================================================================
    /** A column listing items in a list box: the browser's drag source and drop target. */
    class ListColumn : public Column,
                       public juce::DragAndDropTarget,
                       private juce::Timer
    {
    public:
        explicit ListColumn (ColumnBrowser* owner);
        ~ListColumn() override;

        /** Where a drop would land. */
        enum DropMode { dropNowhere = 0, dropIntoColumn = 1, dropIntoItem = 2, dropBeforeItem = 3, dropAfterItem = 4 };

        static constexpr int rowHeight = 20;
        static constexpr int hoverOpenMs = 500;
        static constexpr int dropBand = 5;

        //==============================================================================
        virtual int getNumItems() { return 0; }
        virtual juce::String getItemText (int /*row*/) { return {}; }
        virtual juce::Image getItemImage (int /*row*/, bool /*selected*/) { return {}; }
        /** Containers are drawn bold with an arrow. */
        virtual bool isItemContainer (int /*row*/) { return false; }
        virtual bool canDragItems (const juce::SparseSet<int>& /*rows*/) { return true; }
        virtual bool canRenameItem (int /*row*/) { return true; }
        /** The column that opens right of row, or null. Caller owns it. */
        virtual Column* createNextColumn (int /*row*/) { return nullptr; }
        virtual void itemSelected (int /*row*/) {}
        virtual void renameItem (int /*row*/, const juce::String& /*newText*/) {}
        virtual void selectionCleared() {}
        virtual bool canDropIntoColumn (ListColumn* /*source*/) { return true; }
        virtual bool canDropIntoItem (ListColumn* /*source*/, int /*row*/) { return true; }
        virtual bool canDropBeforeItem (ListColumn* /*source*/, int /*row*/) { return true; }
        virtual bool canDropAfterItem (ListColumn* /*source*/, int /*row*/) { return true; }
        virtual void itemsDroppedOnColumn (ListColumn* /*source*/) {}
        virtual void itemsDropped (ListColumn* /*source*/, int /*row*/) {}
        virtual void itemsDroppedBefore (ListColumn* /*source*/, int /*row*/) {}
        virtual void itemsDroppedAfter (ListColumn* /*source*/, int /*row*/) {}

        //==============================================================================
        void refresh() override;
        void setActive (bool shouldBeActive) override;

        /** Selects row (with the list's notification) and scrolls it into view. */
        void selectRow (int row, bool deselectOthersFirst);

        juce::ListBox& getListBox() noexcept;
        const juce::SparseSet<int>& getDraggedRows() const noexcept { return draggedRows; }
        int getHoverRow() const noexcept { return hoverRow; }
        int getDropMode() const noexcept { return dropMode; }
        bool isHoverTimerRunning() const noexcept { return isTimerRunning(); }
        /** Opens the in-place editor of row when it is on screen and may be renamed. */
        bool startRenaming (int row);

        //==============================================================================
        bool isInterestedInDragSource (const SourceDetails&) override;
        void itemDragEnter (const SourceDetails&) override;
        void itemDragMove (const SourceDetails&) override;
        void itemDragExit (const SourceDetails&) override;
        void itemDropped (const SourceDetails&) override;

        void paint (juce::Graphics&) override;
        void resized() override;

        class List;
        class ItemComponent;

    private:
        friend class ColumnBrowser;
        friend class List;
        friend class ItemComponent;

        /** True while the column behind self still exists and is in the chain. */
        static bool stillOpen (const juce::Component::SafePointer<ListColumn>& self);
        void itemChosen (int row);
        /** Selects row and chooses it, once, whether or not the selection changes. */
        void selectAndChoose (int row);
        void classifyDragPosition (const SourceDetails&);
        void timerCallback() override;

        std::unique_ptr<List> list;
        juce::SparseSet<int> draggedRows;
        int hoverRow = -1;
        int dropMode = dropNowhere;
        int timerRow = -1;
        bool chosenDuringSelection = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListColumn)
    };

    //==============================================================================
    ColumnBrowser();
    ~ColumnBrowser() override;

    /** The first column of a fresh chain. Caller owns it. */
    virtual Column* createRootColumn() = 0;
    /** Called after every refreshAllColumns. */
    virtual void columnsRefreshed() {}

    /** Deletes all columns and opens the chain from a new root column. */
    void refresh();
    /** Closes the columns that column does not lie within, adds column (taking
        ownership) and the missing ancestors left of it. Null does nothing. */
    void openColumnsFrom (Column* column);
    void updateLayout();
    void refreshAllColumns();
    void scrollToColumn (Column* column);
    void setActiveColumn (Column* column);
    /** The active column takes the keyboard focus again (call when the browser is shown). */
    void focusActiveColumn();

    int getNumColumns() const noexcept { return columns.size(); }
    Column* getColumn (int index) const noexcept { return columns[index]; }
    int indexOfColumn (const Column* column) const noexcept { return columns.indexOf (column); }
    Column* getLastColumn() const noexcept { return columns.getLast(); }
    Column* getActiveColumn() const noexcept;
    /** The drag's source column while it is held back out of the chain. */
    Column* getHeldColumn() const noexcept { return heldColumn.get(); }
    ListColumn* getDragSourceColumn() const noexcept { return dragSourceColumn; }
    int getTotalWidth() const noexcept { return totalWidth; }
    juce::Component& getContentComponent() noexcept;

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibleAreaChanged (const juce::Rectangle<int>&) override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;

protected:
    void dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&) override;

private:
    class ViewportComponent;

    void takeOutOfChain (Column* column);
    /** Deletes column on the next message. */
    void retire (Column* column);
    void deleteRetiredColumns();
    void addToContent (Column* column);
    void relinkColumns();
    int getContentHeight() const;
    void fitContentHeight();

    ViewportComponent* content = nullptr;   // owned by the viewport
    juce::OwnedArray<Column> columns;
    std::unique_ptr<Column> heldColumn;
    juce::OwnedArray<Column> retiredColumns;
    juce::Component::SafePointer<ListColumn> dragSourceColumn;
    int totalWidth = 0;
    LookAndFeelFollower lookAndFeelFollower;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColumnBrowser)
};
