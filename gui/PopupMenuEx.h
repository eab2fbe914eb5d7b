#pragma once

#include "gui/ListenerArray.h"
#include "gui/ModalComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    The menu of the editor and its pages: a tree of items with ticks, disabled
    entries and sub-menus, drawn by us on an overlay that covers the whole
    editor (never an operating-system menu). Mouse only; no keyboard focus.

    The answer comes asynchronously: after the click, on the message thread,
    the listeners learn the chosen item's id, or that the menu was dismissed.
    Sub-menus are deep copies owned by their items, so a menu can be built
    from temporaries.
*/
class PopupMenuEx : private juce::AsyncUpdater
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void popupMenuItemChosen (PopupMenuEx* menu, int itemId, bool itemWasTicked) = 0;
        virtual void popupMenuDismissed (PopupMenuEx*) {}
    };

    /** One entry, owned by its menu. Sub-menu items have id -1. */
    struct Item
    {
        PopupMenuEx* owner = nullptr;
        int id = -1;
        juce::String text;
        juce::String name;                 // shown by a combo box while this item is its selection
        bool ticked = false;
        bool enabled = true;
        bool containsTicked = false;       // sub-menu items: some item below is ticked
        bool containsEnabled = false;      // sub-menu items: some item below is enabled
        std::unique_ptr<PopupMenuEx> subMenu;

        bool isSubMenu() const noexcept { return subMenu != nullptr; }
        /** The colour rule of a row: plain items by their flag, sub-menus by what they hold. */
        bool looksEnabled() const noexcept { return isSubMenu() ? containsEnabled : enabled; }
    };

    class PopupMenuComponent;
    class Window;

    enum Placement { toTheRight = 2, below = 16 };
    static constexpr int rowHeight = 16;

    explicit PopupMenuEx (const juce::String& name = {});
    PopupMenuEx (const PopupMenuEx&);
    /** Copies the item tree, not the listeners; an open menu rebuilds its windows on the new tree. */
    PopupMenuEx& operator= (const PopupMenuEx&);
    /** Deletes an open popup layer without telling the listeners. */
    ~PopupMenuEx() override;

    const juce::String& getName() const noexcept { return name; }
    void setName (const juce::String& newName) { name = newName; }

    /** tickStyle: non-zero a circle, 0 a square; tickPosition: 1 at the right edge, 0 before the text. */
    void setDisplayOptions (int tickStyle, int tickPosition);
    int getTickStyle() const noexcept    { return tickStyle; }
    int getTickPosition() const noexcept { return tickPosition; }

    void addItem (int id, const juce::String& text, bool ticked = false, bool enabled = true);
    void addNamedItem (int id, const juce::String& text, const juce::String& itemName, bool ticked = false, bool enabled = true);
    void addSubMenu (const juce::String& text, const PopupMenuEx& subMenu);

    /** Every plain item with the id, at every depth; untickOthers unticks all other plain items. */
    void setItemTicked (int id, bool ticked, bool untickOthers);
    void setAllItemsEnabled (bool enabled);

    /** The first item with the id in depth-first order, or null. */
    Item* findItem (int id) const;
    /** The first plain item with the id in depth-first order, or null: what a
        selection by id can stand for (a sub-menu's caption never is one). */
    Item* findPlainItem (int id) const;

    int getNumItems() const noexcept          { return items.size(); }
    Item* getItem (int index) const noexcept  { return items[index]; }
    int getDepth() const noexcept             { return depth; }

    /** Opens the menu over the editor at anchor (in target's coordinates; an
        empty anchor means the whole target), to its right (2) or below it (16). */
    void show (juce::Component* target, juce::Rectangle<int> anchor = {}, int placement = below);

    bool isOpen() const noexcept { return popupLayer != nullptr; }
    PopupMenuComponent* getPopupLayer() const noexcept { return popupLayer.get(); }

    /** Null and duplicates are ignored. Called last added first. */
    void addListener (Listener* listener)    { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** The name of the component the menu was last shown at; empty when never
        shown or when that component is gone. */
    juce::String getTargetComponentName() const;

private:
    friend class PopupMenuComponent;
    friend class Window;

    void handleAsyncUpdate() override;

    void copyTreeFrom (const PopupMenuEx&);
    /** Owner links and depths over the whole tree, then both summaries. */
    void relinkTree (int newDepth);
    void updateSummaries();
    Item* findFirst (int id, bool plainOnly) const;
    void setTickedRecursively (int id, bool ticked, bool untickOthers);
    void setEnabledRecursively (bool enabled);
    void repaintOpenLayer();
    void closeLayer();

    /** Called by the layer: a click on an enabled plain item anywhere in the tree. */
    void itemClicked (const Item&);
    void dismissedByClick();

    juce::String name;
    int tickStyle = 1, tickPosition = 1;
    ListenerArray<Listener> listeners;
    int depth = 0;
    juce::OwnedArray<Item> items;
    std::unique_ptr<PopupMenuComponent> popupLayer;
    juce::Component::SafePointer<juce::Component> target;
    int placement = below;
    juce::Rectangle<int> anchor;

    bool chosen = false, dismissed = false, chosenTicked = false;
    int chosenId = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PopupMenuEx)
};

//==============================================================================
/** The overlay over the whole editor on which a menu's windows open and close. */
class PopupMenuEx::PopupMenuComponent : public ModalComponent,
                                        private juce::Timer
{
public:
    static constexpr int restingTimeMs = 100;

    explicit PopupMenuComponent (PopupMenuEx& ownerMenu);
    ~PopupMenuComponent() override;

    PopupMenuEx& getOwnerMenu() const noexcept { return owner; }

    int getNumWindows() const noexcept { return windows.size(); }
    Window* getWindow (int index) const noexcept { return windows[index]; }
    PopupMenuEx* getDeepestMenu() const noexcept { return deepestMenu; }

    /** From the windows: open a menu level beside anchor, now or after the mouse rests. */
    void requestMenu (PopupMenuEx* menu, juce::Rectangle<int> anchorArea, int placementCode, bool immediately);

    /** Closes every window and opens the root menu afresh (on showing, and when the tree is replaced). */
    void openRootMenu();
    void repaintWindows();
    void stopResting() { stopTimer(); }

    void mouseDown (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void updatePosition() override;

private:
    void timerCallback() override;
    void carryOutRequest();
    void openWindow (PopupMenuEx* menu, juce::Rectangle<int> anchorArea, int placementCode);
    void closeNewestWindow();
    void closeAllWindows();

    PopupMenuEx& owner;
    juce::OwnedArray<Window> windows;
    PopupMenuEx* deepestMenu = nullptr;

    PopupMenuEx* requestedMenu = nullptr;
    juce::Rectangle<int> requestedAnchor;
    int requestedPlacement = below;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupMenuComponent)
};

//==============================================================================
/** One open level of a menu. */
class PopupMenuEx::Window : public juce::Component
{
public:
    Window (PopupMenuComponent& layer, PopupMenuEx& menu);

    PopupMenuEx& getMenu() const noexcept { return menu; }
    const Item* getHoveredItem() const noexcept { return hovered; }
    const Item* getArmedItem() const noexcept   { return armed; }

    /** The row under a local y, or -1. */
    int getRowAt (int y) const noexcept;
    /** The size the items need in the current font. */
    juce::Point<int> getNeededSize() const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent& e) override { mouseMove (e); }
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;

private:
    juce::Rectangle<int> getRowAreaInLayer (int row) const;

    PopupMenuComponent& layer;
    PopupMenuEx& menu;
    juce::Font font, boldFont;
    const Item* hovered = nullptr;
    const Item* armed = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Window)
};
