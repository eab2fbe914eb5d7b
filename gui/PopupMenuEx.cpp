/*
 * Holds a tree of menu items and shows it as windows inside a layer that covers its parent
 * component. show() sets up the layer, which opens the root window; mouse moves in a window then
 * ask the layer to open or close deeper ones after a short rest. A click only records its outcome,
 * and an async update later closes the layer and tells the listeners. The layer compares the
 * depths of menus to decide which windows must go, so relinkTree() has to run before the windows
 * open.
 */
#include "gui/PopupMenuEx.h"

#include "gui/DefaultLookAndFeel.h"
#include "gui/EmbeddedFonts.h"

PopupMenuEx::PopupMenuEx (const juce::String& menuName)
    : name (menuName)
{
}

// The copy takes the items and display options but not the listeners, the target or an open layer.
// It becomes a root of depth 0, even when the source was a sub-menu.
PopupMenuEx::PopupMenuEx (const PopupMenuEx& other)
    : name (other.name), tickStyle (other.tickStyle), tickPosition (other.tickPosition)
{
    copyTreeFrom (other);
    relinkTree (0);
}

PopupMenuEx& PopupMenuEx::operator= (const PopupMenuEx& other)
{
    if (&other == this)
        return *this;

    name = other.name;
    tickStyle = other.tickStyle;
    tickPosition = other.tickPosition;

    // The open windows point at items of the tree about to go: they are closed
    // first and the root is opened again on the new tree.
    if (popupLayer != nullptr)
        popupLayer->stopResting();

    // The old items live until this function returns, which is after openRootMenu() has closed any
    // windows that point into them. It also allows assignment from one of this menu's own
    // sub-menus, since the source then sits inside the old items.
    juce::OwnedArray<Item> oldItems;
    oldItems.swapWith (items);
    copyTreeFrom (other);
    relinkTree (0);

    if (popupLayer != nullptr)
        popupLayer->openRootMenu();

    return *this;
}

PopupMenuEx::~PopupMenuEx()
{
    cancelPendingUpdate();
    // The layer refers to this menu and its items, so it goes while both still exist.
    popupLayer.reset();
}

// Appends deep copies of the other menu's items. Owners and depths are not set here, so the caller
// has to run relinkTree() afterwards. Sub-menus are filled by recursion and not by the copy
// constructor, which would relink every level on its own.
void PopupMenuEx::copyTreeFrom (const PopupMenuEx& other)
{
    items.ensureStorageAllocated (other.items.size());

    for (const auto* source : other.items)
    {
        auto* item = items.add (new Item());
        item->id = source->id;
        item->text = source->text;
        item->name = source->name;
        item->ticked = source->ticked;
        item->enabled = source->enabled;
        item->containsTicked = source->containsTicked;
        item->containsEnabled = source->containsEnabled;

        if (source->subMenu != nullptr)
        {
            item->subMenu = std::make_unique<PopupMenuEx> (source->subMenu->name);
            item->subMenu->tickStyle = source->subMenu->tickStyle;
            item->subMenu->tickPosition = source->subMenu->tickPosition;
            item->subMenu->copyTreeFrom (*source->subMenu);
        }
    }
}

// Walks down the tree to give each item its owner and each menu its depth: the root gets newDepth,
// its sub-menus newDepth + 1, and so on.
void PopupMenuEx::relinkTree (int newDepth)
{
    depth = newDepth;

    for (auto* item : items)
    {
        item->owner = this;

        if (item->subMenu != nullptr)
            item->subMenu->relinkTree (newDepth + 1);
    }

    updateSummaries();
}

void PopupMenuEx::updateSummaries()
{
    for (auto* item : items)
    {
        if (item->subMenu == nullptr)
            continue;

        // Deeper levels come first, because the flags gathered below read the finished flags of
        // nested sub-menu rows. A tick two levels down thus reaches the top row, and an empty
        // sub-menu leaves both flags false.
        item->subMenu->updateSummaries();
        item->containsTicked = false;
        item->containsEnabled = false;

        for (const auto* child : item->subMenu->items)
        {
            item->containsTicked  = item->containsTicked  || (child->isSubMenu() ? child->containsTicked  : child->ticked);
            item->containsEnabled = item->containsEnabled || (child->isSubMenu() ? child->containsEnabled : child->enabled);
        }
    }
}

//==============================================================================
void PopupMenuEx::setDisplayOptions (int newTickStyle, int newTickPosition)
{
    tickStyle = newTickStyle;
    tickPosition = newTickPosition;
}

void PopupMenuEx::addItem (int id, const juce::String& text, bool ticked, bool enabled)
{
    addNamedItem (id, text, text, ticked, enabled);
}

void PopupMenuEx::addNamedItem (int id, const juce::String& text, const juce::String& itemName, bool ticked, bool enabled)
{
    auto* item = items.add (new Item());
    item->owner = this;
    item->id = id;
    item->text = text;
    item->name = itemName.isEmpty() ? text : itemName;
    item->ticked = ticked;
    item->enabled = enabled;
}

void PopupMenuEx::addSubMenu (const juce::String& text, const PopupMenuEx& subMenu)
{
    auto* item = items.add (new Item());
    item->owner = this;
    item->text = text;
    item->name = text;
    // The sub-menu is copied, so later changes to the caller's menu do not show here.
    item->subMenu = std::make_unique<PopupMenuEx> (subMenu);
}

// Sub-menu rows are passed through and never ticked themselves. Each plain item with this id
// changes, so duplicates stay alike, and with untickOthers the whole tree acts as one radio group.
void PopupMenuEx::setTickedRecursively (int id, bool ticked, bool untickOthers)
{
    for (auto* item : items)
    {
        if (item->subMenu != nullptr)
            item->subMenu->setTickedRecursively (id, ticked, untickOthers);
        else if (item->id == id)
            item->ticked = ticked;
        else if (untickOthers)
            item->ticked = false;
    }
}

void PopupMenuEx::setItemTicked (int id, bool ticked, bool untickOthers)
{
    setTickedRecursively (id, ticked, untickOthers);
    // The flags on the sub-menu rows are derived from the ticks just changed and decide how those
    // rows are drawn, so they are renewed before the repaint.
    updateSummaries();
    repaintOpenLayer();
}

void PopupMenuEx::setEnabledRecursively (bool enabled)
{
    for (auto* item : items)
    {
        if (item->subMenu != nullptr)
            item->subMenu->setEnabledRecursively (enabled);
        else
            item->enabled = enabled;
    }
}

void PopupMenuEx::setAllItemsEnabled (bool enabled)
{
    setEnabledRecursively (enabled);
    updateSummaries();
    repaintOpenLayer();
}

PopupMenuEx::Item* PopupMenuEx::findItem (int id) const
{
    return findFirst (id, false);
}

PopupMenuEx::Item* PopupMenuEx::findPlainItem (int id) const
{
    return findFirst (id, true);
}

// Searches depth first in row order, so the first of several equal ids wins. With plainOnly a
// sub-menu row cannot be the result, but its contents are still searched.
PopupMenuEx::Item* PopupMenuEx::findFirst (int id, bool plainOnly) const
{
    for (auto* item : items)
    {
        if (item->id == id && ! (plainOnly && item->isSubMenu()))
            return item;

        if (item->subMenu != nullptr)
            if (auto* found = item->subMenu->findFirst (id, plainOnly))
                return found;
    }

    return nullptr;
}

void PopupMenuEx::repaintOpenLayer()
{
    if (popupLayer != nullptr)
        popupLayer->repaintWindows();
}

//==============================================================================
void PopupMenuEx::show (juce::Component* targetComponent, juce::Rectangle<int> anchorArea, int placementCode)
{
    if (targetComponent == nullptr)
        return;

    // Menus built directly (not copied) have their sub-menus' depths and
    // summaries set here, so the windows stack and draw the same either way.
    relinkTree (0);

    if (popupLayer == nullptr)
        popupLayer = std::make_unique<PopupMenuComponent> (*this);

    // openRootMenu() reads these three, so they are set before the layer becomes visible.
    target = targetComponent;
    placement = placementCode;
    anchor = anchorArea;

    // Hidden first, so that becoming visible is a real change even if the menu was already open;
    // visibilityChanged() then opens the root window afresh.
    popupLayer->setVisible (false);
    targetComponent->addChildComponent (*popupLayer);
    popupLayer->showAt ({ 0, 0 }, targetComponent);
}

juce::String PopupMenuEx::getTargetComponentName() const
{
    return target != nullptr ? target->getName() : juce::String();
}

void PopupMenuEx::itemClicked (const Item& item)
{
    // The values are copied because the item may be gone when the update runs. The tick state is
    // the one before the click; nothing here toggles it.
    chosen = true;
    chosenId = item.id;
    chosenTicked = item.ticked;
    // Closing is left to the update, since the window that reports the click is still inside its
    // mouseDown().
    triggerAsyncUpdate();
}

void PopupMenuEx::dismissedByClick()
{
    dismissed = true;
    triggerAsyncUpdate();
}

void PopupMenuEx::closeLayer()
{
    if (popupLayer == nullptr)
        return;

    popupLayer->hide();
    popupLayer.reset();
}

void PopupMenuEx::handleAsyncUpdate()
{
    // Kept in a local because the flags are cleared before the listeners run, and a listener may
    // start a new round.
    const bool wasChosen = chosen;

    if (! chosen && ! dismissed)
        return;

    // A choice wins over a dismissal that came in the same round.
    chosen = false;
    dismissed = false;

    // Closed before the listeners are called, so a listener that shows the menu again does not
    // have its new layer taken away.
    closeLayer();

    // Listeners may remove themselves, or delete this menu (with the control that owns it).
    const juce::WeakReference<PopupMenuEx> self (this);

    listeners.callBackwards (self, [this, wasChosen] (Listener& l)
    {
        if (wasChosen)
            l.popupMenuItemChosen (this, chosenId, chosenTicked);
        else
            l.popupMenuDismissed (this);
    });
}

//==============================================================================
PopupMenuEx::PopupMenuComponent::PopupMenuComponent (PopupMenuEx& ownerMenu)
    : owner (ownerMenu)
{
    setWantsKeyboardFocus (false);
    setInterceptsMouseClicks (true, true);
}

PopupMenuEx::PopupMenuComponent::~PopupMenuComponent()
{
    stopTimer();
    closeAllWindows();
}

void PopupMenuEx::PopupMenuComponent::updatePosition()
{
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
}

void PopupMenuEx::PopupMenuComponent::visibilityChanged()
{
    if (isVisible())
        openRootMenu();
}

// Starts from no windows each time, and leaves it at that when the layer is hidden or the target
// has been deleted.
void PopupMenuEx::PopupMenuComponent::openRootMenu()
{
    stopTimer();
    closeAllWindows();
    removeAllChildren();
    // A request left from before could point at a sub-menu of a tree that has been replaced.
    requestedMenu = nullptr;

    if (! isVisible())
        return;

    updatePosition();

    auto anchorArea = owner.anchor;
    auto* targetComponent = owner.target.getComponent();

    if (targetComponent == nullptr)
        return;

    // An empty anchor stands for the whole target.
    if (anchorArea.getWidth() < 1 || anchorArea.getHeight() < 1)
        anchorArea = targetComponent->getLocalBounds();

    // The anchor is in the target's coordinates and the windows are placed in the layer's.
    openWindow (&owner, getLocalArea (targetComponent, anchorArea), owner.placement);
}

void PopupMenuEx::PopupMenuComponent::repaintWindows()
{
    for (auto* window : windows)
        window->repaint();
}

// Keeps just the latest request. A new one restarts the timer, so rows that the mouse merely
// passes over open nothing.
void PopupMenuEx::PopupMenuComponent::requestMenu (PopupMenuEx* menu, juce::Rectangle<int> anchorArea,
                                                   int placementCode, bool immediately)
{
    requestedMenu = menu;
    requestedAnchor = anchorArea;
    requestedPlacement = placementCode;

    // The wanted menu is already the deepest one open, so a pending request to open or close
    // something else is dropped.
    if (menu == deepestMenu)
        stopTimer();
    else if (immediately)
        carryOutRequest();
    else
        startTimer (restingTimeMs);
}

void PopupMenuEx::PopupMenuComponent::timerCallback()
{
    // JUCE timers repeat until stopped, and a request is to be carried out once.
    stopTimer();
    carryOutRequest();
}

void PopupMenuEx::PopupMenuComponent::carryOutRequest()
{
    auto* menu = requestedMenu;

    if (menu == nullptr)
        return;

    // Closes what lies deeper than the wanted menu. With depths 0, 1 and 2 open, a request for the
    // root closes 2 and 1 and then opens nothing, as the root is already the last window.
    while (! windows.isEmpty() && windows.getLast()->getMenu().depth > menu->depth && windows.size() > 1)
        closeNewestWindow();

    // A different menu of the same depth is a sibling and gives up its place: asking for another
    // sub-menu of the root replaces the one open at depth 1.
    if (! windows.isEmpty() && &windows.getLast()->getMenu() != menu && windows.getLast()->getMenu().depth == menu->depth)
        closeNewestWindow();

    if (windows.isEmpty() || &windows.getLast()->getMenu() != menu)
        openWindow (menu, requestedAnchor, requestedPlacement);
}

void PopupMenuEx::PopupMenuComponent::openWindow (PopupMenuEx* menu, juce::Rectangle<int> anchorArea, int placementCode)
{
    auto* window = new Window (*this, *menu);
    // Added invisible, so it is not seen before it has its size and place.
    addChildComponent (window);
    window->lookAndFeelChanged();   // font and size from the layer's look-and-feel

    const int W = getWidth(), H = getHeight();
    const int w = window->getWidth(), h = window->getHeight();
    int x = 0, y = 0;

    if (placementCode == toTheRight)
    {
        x = anchorArea.getRight();

        // No room on the right, so it flips to the left of the anchor. In a layer 400 wide, a
        // window of 120 beside an anchor from 250 to 330 would end at 450 and goes to 250 - 120 =
        // 130.
        if (x + w > W)
            x = anchorArea.getX() - w;

        y = anchorArea.getY();
    }
    else if (placementCode == below)
    {
        x = juce::jmax (0, anchorArea.getX());

        // Here the window slides left until it ends at the layer's edge: with the same widths and
        // an anchor at 350, x becomes 280.
        if (x + w > W)
            x = W - w;

        y = anchorArea.getBottom();
    }

    // Past the bottom: moved up so its last rows end near the anchor.
    if (y + h > H)
        y = y + 24 - h;

    window->setTopLeftPosition (x, y);
    windows.add (window);
    window->setVisible (true);
    deepestMenu = menu;
}

void PopupMenuEx::PopupMenuComponent::closeNewestWindow()
{
    // The root window stays until the whole menu closes.
    if (windows.size() <= 1)
        return;

    windows.removeLast();
    // requestMenu() compares against this, so it has to follow the last open window.
    deepestMenu = &windows.getLast()->getMenu();
}

void PopupMenuEx::PopupMenuComponent::closeAllWindows()
{
    windows.clear();
    deepestMenu = nullptr;
}

// Clicks on a window go to that window, so this one fell beside the menu and dismisses it. The
// timer stops first so that no sub-menu opens before the layer is closed.
void PopupMenuEx::PopupMenuComponent::mouseDown (const juce::MouseEvent&)
{
    stopTimer();
    owner.dismissedByClick();
}

//==============================================================================
PopupMenuEx::Window::Window (PopupMenuComponent& ownerLayer, PopupMenuEx& shownMenu)
    : layer (ownerLayer), menu (shownMenu),
      font (EmbeddedFonts::makeFont (13.0f)), boldFont (EmbeddedFonts::makeFont (13.0f, true))
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

juce::Point<int> PopupMenuEx::Window::getNeededSize() const
{
    int widest = 0;

    // Measured in bold for all rows, because a sub-menu row turns bold once it contains a tick;
    // the window then need not grow.
    for (const auto* item : menu.items)
        widest = juce::jmax (widest, boldFont.getStringWidth (item->text));

    // Text that starts at 22 and is as wide as the widest row ends where the sub-menu arrow
    // begins, 14 from the right edge.
    return { widest + 36, rowHeight * menu.items.size() + 8 };
}

void PopupMenuEx::Window::lookAndFeelChanged()
{
    if (auto* lf = dynamic_cast<DefaultLookAndFeel*> (&getLookAndFeel()))
    {
        font = lf->getNormalFont();
        boldFont = lf->getBoldFont();
    }

    // The size follows from the fonts, so it is set after them, and also when the look-and-feel is
    // of another type and the fonts stay as they were.
    const auto size = getNeededSize();
    setSize (size.x, size.y);
}

int PopupMenuEx::Window::getRowAt (int y) const noexcept
{
    const int row = (y - 6) / rowHeight;   // rounds toward zero: the top margin belongs to row 0
    // The space below the last row yields -1, which callers treat as no item.
    return row >= 0 && row < menu.items.size() ? row : -1;
}

juce::Rectangle<int> PopupMenuEx::Window::getRowAreaInLayer (int row) const
{
    // The 5 extra pixels on each side become the gap between this window and a sub-menu opened to
    // its right or left.
    return { getX() - 5, getY() + rowHeight * row, getWidth() + 10, rowHeight };
}

void PopupMenuEx::Window::mouseMove (const juce::MouseEvent& e)
{
    const int row = getRowAt (e.y);
    const Item* item = row >= 0 ? menu.items[row] : nullptr;

    if (item != nullptr)
    {
        // Resting on a sub-menu row opens it beside the row; resting on a
        // plain row closes what was opened deeper than this window.
        auto* level = item->subMenu != nullptr ? item->subMenu.get() : &menu;
        layer.requestMenu (level, getRowAreaInLayer (row), toTheRight, false);
    }

    // Both are compared because mouseExit() clears hovered alone. Moving over an area without a
    // row clears the two together.
    if (item != hovered || item != armed)
    {
        hovered = armed = item;
        repaint();
    }
}

void PopupMenuEx::Window::mouseExit (const juce::MouseEvent&)
{
    // The armed row keeps its highlight while the mouse is in its sub-menu.
    if (hovered != nullptr)
    {
        hovered = nullptr;
        repaint();
    }
}

void PopupMenuEx::Window::mouseDown (const juce::MouseEvent& e)
{
    const int row = getRowAt (e.y);
    const Item* item = row >= 0 ? menu.items[row] : nullptr;

    if (item == nullptr)
        return;

    // A click on a sub-menu row makes the same delayed request as resting on it. A disabled plain
    // row ignores the click, so the menu stays open.
    if (item->subMenu != nullptr)
        layer.requestMenu (item->subMenu.get(), getRowAreaInLayer (row), toTheRight, false);
    else if (item->enabled)
    {
        // Nothing more should open between this click and the update that closes the layer.
        layer.stopResting();
        layer.getOwnerMenu().itemClicked (*item);
    }
}

void PopupMenuEx::Window::paint (juce::Graphics& g)
{
    const int width = getWidth();
    DefaultLookAndFeel::drawRoundedBox (g, getLocalBounds(), juce::Colour (0xFFE3E3E3), juce::Colours::black, 6.0f, 1.0f);

    for (int i = 0; i < menu.items.size(); ++i)
    {
        const auto* item = menu.items.getUnchecked (i);
        // The top of the tick mark; the highlight, arrow and text of the row are placed relative
        // to it.
        const int y = 9 + rowHeight * i;

        if (item == hovered || item == armed)
            DefaultLookAndFeel::fillRoundedRectangle (g, { 4, y - 5, width - 8, rowHeight }, juce::Colour (0xFFADADAD), 3.0f);

        g.setColour (item->looksEnabled() ? juce::Colours::black : juce::Colour (0xFF808080));
        // Bold text and the filled arrow below tell the user that a ticked item lies somewhere
        // inside this sub-menu.
        g.setFont (item->isSubMenu() && item->containsTicked ? boldFont : font);

        if (item->isSubMenu())
        {
            juce::Path arrow;
            arrow.addTriangle (0.0f, 0.5f, 7.0f, 3.5f, 0.0f, 6.5f);
            arrow.applyTransform (juce::AffineTransform::translation ((float) (width - 14), (float) (y - 1)));
            g.strokePath (arrow, juce::PathStrokeType (1.0f));

            if (item->containsTicked)
                g.fillPath (arrow);
        }
        else if (item->ticked)
        {
            // Position 1 puts the mark near the right edge, any other value at the left.
            const int x = menu.tickPosition == 1 ? width - 12 : 7;

            if (menu.tickStyle != 0)
                g.fillEllipse ((float) x, (float) y, 5.0f, 5.0f);
            else
                g.fillRect (x, y, 5, 5);
        }

        // Only position 0 keeps a column free for the mark on the left; otherwise the text starts
        // near the edge.
        const int textX = menu.tickPosition != 0 ? 6 : 22;
        g.drawText (item->text, textX, y - 6, width - 12, rowHeight, juce::Justification::centredLeft, false);
    }
}
