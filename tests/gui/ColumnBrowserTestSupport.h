/*
 * Test scaffolding that drives a ColumnBrowser over a tree of plain nodes held in memory. Each
 * TreeColumn shows the children of one Node as its rows and answers the browser's questions from
 * that node's fields, while selections, renames and drops add a line of text to the Browser's log
 * for a test to compare. The columns hold references into the tree, so the nodes must outlive the
 * browser. The free functions at the end turn rows and component points into window coordinates
 * and send mouse events through the native window, which therefore has to exist first.
 */
#pragma once

#include "GuiTestSupport.h"

#include "gui/ColumnBrowser.h"

#include <memory>
#include <vector>

/** A column browser over an in-memory tree, logging its hooks. */
namespace BrowserTest
{
    // A parent owns its children through unique_ptr, and each child points back with a raw
    // pointer. Moving a node that already has children would leave their parent pointers at the
    // old address.
    struct Node
    {
        Node (juce::String nodeName, Node* parentNode, bool isContainer)
            : name (std::move (nodeName)), parent (parentNode), container (isContainer) {}

        // Returns the child rather than this node, so calls chain downwards: add ("Wide").add
        // ("x", false) puts x inside Wide. The reference stays valid when more siblings are added,
        // because the vector moves only the pointers.
        Node& add (const juce::String& childName, bool isContainer = true)
        {
            children.push_back (std::make_unique<Node> (childName, this, isContainer));
            return *children.back();
        }

        bool isStrictlyInside (const Node* other) const
        {
            // Starts at the parent, so a node is not inside itself: Wide is inside Deep, Bass and
            // root, but not inside Wide.
            for (auto* p = parent; p != nullptr; p = p->parent)
                if (p == other)
                    return true;

            return false;
        }

        juce::String name;
        Node* parent;
        bool container;
        int minimumWidth = 100;
        // The first three are read from the node of the row under the drag, acceptsColumn from the
        // node whose children the column shows.
        bool acceptsInto = true, acceptsBefore = true, acceptsAfter = true, acceptsColumn = true;
        std::vector<std::unique_ptr<Node>> children;
    };

    // A forward declaration is enough for the reference TreeColumn holds; the methods that use the
    // browser's members are defined after Browser is complete.
    class Browser;

    class TreeColumn : public ColumnBrowser::ListColumn
    {
    public:
        TreeColumn (Browser& owner, Node& shownNode);

        bool isWithin (const Column* other) const override
        {
            // Compares nodes, not column objects, so two columns made for the same node count as
            // the same place. A null or a column of another class gives false.
            auto* o = dynamic_cast<const TreeColumn*> (other);
            return o != nullptr && node.isStrictlyInside (&o->node);
        }

        bool isChildOf (const Column* other) const override
        {
            auto* o = dynamic_cast<const TreeColumn*> (other);
            return o != nullptr && node.parent == &o->node;
        }

        Column* createParentColumn() override;
        int getMinimumWidth() const override { return node.minimumWidth; }
        int getNumItems() override { return (int) node.children.size(); }
        juce::String getItemText (int row) override { return child (row).name; }
        bool isItemContainer (int row) override { return child (row).container; }
        Column* createNextColumn (int row) override;
        void itemSelected (int row) override;
        void renameItem (int row, const juce::String& newText) override;
        // Decided by the current name, so a row renamed to "Locked" can no longer be renamed.
        bool canRenameItem (int row) override { return child (row).name != "Locked"; }
        void selectionCleared() override;

        bool canDropIntoColumn (ListColumn*) override { return node.acceptsColumn; }
        bool canDropIntoItem (ListColumn*, int row) override { return child (row).acceptsInto; }
        bool canDropBeforeItem (ListColumn*, int row) override { return child (row).acceptsBefore; }
        bool canDropAfterItem (ListColumn*, int row) override { return child (row).acceptsAfter; }
        void itemsDroppedOnColumn (ListColumn* source) override;
        void itemsDropped (ListColumn* source, int row) override;
        void itemsDroppedBefore (ListColumn* source, int row) override;
        void itemsDroppedAfter (ListColumn* source, int row) override;

        // The row is not checked: it must lie from 0 to getNumItems() - 1.
        Node& child (int row) const { return *node.children[(size_t) row]; }

        Browser& browser;
        Node& node;
    };

    class Browser : public ColumnBrowser
    {
    public:
        explicit Browser (Node& rootNode) : root (rootNode) {}

        Column* createRootColumn() override { return new TreeColumn (*this, root); }
        void columnsRefreshed() override { ++refreshes; }

        TreeColumn* tree (int index) const { return dynamic_cast<TreeColumn*> (getColumn (index)); }

        juce::StringArray names() const
        {
            juce::StringArray result;

            // A column that is not a TreeColumn appears as "?", so the array keeps one entry per
            // column.
            for (int i = 0; i < getNumColumns(); ++i)
                result.add (tree (i) != nullptr ? tree (i)->node.name : juce::String ("?"));

            return result;
        }

        int indexOfActive() const { return indexOfColumn (getActiveColumn()); }

        Node& root;
        juce::StringArray log;
        int refreshes = 0;
        /** When set, itemSelected and drops rebuild the whole chain (closing the caller). */
        bool rebuildOnSelect = false, rebuildOnDrop = false;
    };

    inline TreeColumn::TreeColumn (Browser& owner, Node& shownNode)
        : ListColumn (&owner), browser (owner), node (shownNode)
    {
    }

    inline ColumnBrowser::Column* TreeColumn::createParentColumn()
    {
        // The root has no parent, so null ends the way up.
        return node.parent != nullptr ? new TreeColumn (browser, *node.parent) : nullptr;
    }

    inline ColumnBrowser::Column* TreeColumn::createNextColumn (int row)
    {
        // Only containers open a further column; a leaf such as Pluck gives null.
        return child (row).container ? new TreeColumn (browser, child (row)) : nullptr;
    }

    inline void TreeColumn::itemSelected (int row)
    {
        browser.log.add ("selected " + child (row).name);

        // Must stay the last step: the rebuild can delete this column, after which neither its
        // members nor row may be used.
        if (browser.rebuildOnSelect)
            browser.refresh();
    }

    inline void TreeColumn::renameItem (int row, const juce::String& newText)
    {
        // Logged before the assignment, while the old name is still there: "renamed Pads to
        // Drums".
        browser.log.add ("renamed " + child (row).name + " to " + newText);
        child (row).name = newText;
        refresh();
    }

    inline void TreeColumn::selectionCleared()
    {
        browser.log.add ("cleared in " + node.name);
    }

    inline juce::String sourceName (ColumnBrowser::ListColumn* source)
    {
        // The cast also yields null for a null source, which is then logged as "none".
        auto* t = dynamic_cast<TreeColumn*> (source);
        return t != nullptr ? t->node.name : juce::String ("none");
    }

    inline void TreeColumn::itemsDroppedOnColumn (ListColumn* source)
    {
        // The drop is only logged and no node moves. The text is built before any rebuild, which
        // may delete both this column and the source.
        browser.log.add ("dropped from " + sourceName (source) + " on " + node.name);

        if (browser.rebuildOnDrop)
            browser.refresh();
    }

    inline void TreeColumn::itemsDropped (ListColumn* source, int row)
    {
        browser.log.add ("dropped from " + sourceName (source) + " into " + child (row).name);

        if (browser.rebuildOnDrop)
            browser.refresh();
    }

    inline void TreeColumn::itemsDroppedBefore (ListColumn* source, int row)
    {
        // Drops before or after a row only log; rebuildOnDrop has no effect on them.
        browser.log.add ("dropped from " + sourceName (source) + " before " + child (row).name);
    }

    inline void TreeColumn::itemsDroppedAfter (ListColumn* source, int row)
    {
        browser.log.add ("dropped from " + sourceName (source) + " after " + child (row).name);
    }

    /** root: Bass (Deep (Sub, Wide (x)), Pluck), Keys (Piano, EP), Pads, Locked, Lead. */
    struct Tree
    {
        Tree()
        {
            // The order of the calls fixes the row numbers: in root, Bass is 0, Keys 1, Pads 2,
            // Locked 3 and Lead 4. Pads is a container without children, so its column is empty.
            auto& bass = root.add ("Bass");
            auto& deep = bass.add ("Deep");
            deep.add ("Sub", false);
            deep.add ("Wide").add ("x", false);
            bass.add ("Pluck", false);
            auto& keys = root.add ("Keys");
            keys.add ("Piano", false);
            keys.add ("EP", false);
            root.add ("Pads");
            root.add ("Locked", false);
            root.add ("Lead", false);
        }

        Node& find (const juce::String& path)
        {
            Node* n = &root;

            // Goes one level down per matching part: "Bass/Deep" steps from root to Bass to Deep.
            // A part that matches no child is skipped, so "Bass/Nope" returns Bass without an
            // error. Reassigning n is harmless to the inner loop, which stays bound to the
            // children it began with.
            for (auto& part : juce::StringArray::fromTokens (path, "/", {}))
                for (auto& c : n->children)
                    if (c->name == part)
                        n = c.get();

            return *n;
        }

        Node root { "root", nullptr, true };
    };

    /** Sends one mouse event at a point of a window. */
    inline void mouseInWindow (juce::ComponentPeer& peer, juce::Point<float> position, bool buttonDown, int clicks = 1)
    {
        // Static, so the stamps keep moving forward from one call to the next. From 0, the three
        // events of clickRow bring it to 20, 1020 and 1040; a following press with clicks = 2
        // brings it to 1090, only 70 ms after the first press.
        static juce::int64 time = 0;
        // A press comes long after what went before (no accidental double-click)
        // unless a double-click is meant; a release follows quickly (a click, not a long press).
        time += clicks > 1 ? 50 : (buttonDown ? 1000 : 20);

        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position,
                               buttonDown ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(),
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               juce::Time::currentTimeMillis() + time);
    }

    /** Sends one mouse event at a point of target through its window. */
    inline void mouse (juce::Component& target, juce::Point<int> where, bool buttonDown, int clicks = 1)
    {
        auto* peer = target.getPeer();
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_NE (peer, nullptr);
        mouseInWindow (*peer, peer->getComponent().getLocalPoint (&target, where).toFloat(), buttonDown, clicks);
    }

    /** A click on the middle of a column's row (which may close the column on the way). */
    inline void clickRow (ColumnBrowser::ListColumn& column, int row)
    {
        auto& list = column.getListBox();
        auto* peer = list.getPeer();
        ASSERT_NE (peer, nullptr);
        // Worked out once, before any event: the press may delete the column and its list, so the
        // later events use only the window and this point.
        const auto centre = peer->getComponent().getLocalPoint (&list, list.getRowPosition (row, true).getCentre()).toFloat();
        // Brings the mouse over the row with no button held, before the press.
        mouseInWindow (*peer, centre, false);
        mouseInWindow (*peer, centre, true);
        mouseInWindow (*peer, centre, false);
    }

    /** The point of a column at which a drag over row lies offset pixels below the row's top. */
    inline juce::Point<int> rowPoint (ColumnBrowser::ListColumn& column, int row, int offset)
    {
        auto& list = column.getListBox();
        // A negative offset lands in the row above. The point is horizontally in the middle of the
        // list, converted to the column's coordinates.
        return column.getLocalPoint (&list, juce::Point<int> (list.getWidth() / 2, list.getRowPosition (row, true).getY() + offset));
    }

    /** A browser on screen over the tree, opened at its root. */
    struct Fixture
    {
        explicit Fixture (int width = 600) : desktop (width, 300)
        {
            // Gives the desktop its native window, without which the mouse helpers fail their
            // assertion.
            desktop.putOnScreen();
            desktop.addAndMakeVisible (browser);
            browser.setBounds (0, 0, width, 300);
            browser.refresh();
        }

        ~Fixture()
        {
            desktop.removeChildComponent (&browser);
        }

        // Members are destroyed in reverse order, so the browser goes first and the tree its
        // columns refer to goes last.
        Tree tree;
        GuiTest::TestDesktop desktop;
        Browser browser { tree.root };
    };
}
