/*
 * Keeps a selected item id and derives the shown text and the menu's tick from it. An id comes
 * from a caller, a menu's answer or a bound parameter, and refreshText then looks it up in the
 * shared menu, or in the own one when none is set. Only setSelectedId passes a change on, to the
 * listeners first, then to the parameter.
 */
#include "gui/ComboBoxBase.h"

ComboBoxBase::ComboBoxBase()
{
    ownMenu.addListener (this);
}

ComboBoxBase::~ComboBoxBase()
{
    ownMenu.removeListener (this);

    if (auto* source = menuSource.get())
        source->removeListener (this);
}

PopupMenuEx& ComboBoxBase::getShownMenu() noexcept
{
    if (auto* source = menuSource.get())
        return *source;

    return ownMenu;
}

bool ComboBoxBase::isOwnOrSource (const PopupMenuEx* menu) const noexcept
{
    return menu == &ownMenu || (menu != nullptr && menu == menuSource.get());
}

void ComboBoxBase::setMenuSource (PopupMenuEx* source)
{
    if (auto* previous = menuSource.get())
        previous->removeListener (this);

    menuSource = source;

    if (source != nullptr)
        source->addListener (this);

    // The id is kept: the new menu may give it another name, or "---" if it lacks it.
    refreshText();
}

void ComboBoxBase::refreshText()
{
    // Sub-menu captions carry id -1 too, the id of "nothing selected": they are never a selection.
    auto& menu = getShownMenu();
    const auto* item = menu.findPlainItem (selectedId);
    text = item != nullptr ? item->name : juce::String ("---");
    showSelection (item);
    menu.setItemTicked (selectedId, true, true);
}

void ComboBoxBase::setSelectedId (int id, bool notify)
{
    if (id == selectedId)
        return;

    // Stored before anyone is told, so a parameter reporting the same id back stops at
    // updateFromParameter's first check.
    selectedId = id;
    refreshText();

    if (! notify)
        return;

    // A listener may delete this control; the parameter is then not written.
    const juce::Component::SafePointer<juce::Component> self (this);
    callListeners();

    if (self != nullptr)
        setParameterIntValue (id);
}

void ComboBoxBase::setPopupMenu (const PopupMenuEx& menu, bool onlyIfNameDiffers)
{
    if (&menu == &ownMenu)
        return;

    if (onlyIfNameDiffers && ownMenu.getName() == menu.getName())
        return;

    ownMenu = menu;
    refreshText();
}

void ComboBoxBase::openMenu()
{
    // Controls sharing a menu also share its ticks, so this one's is set again before showing.
    refreshText();
    getShownMenu().show (this, {}, PopupMenuEx::below);
}

void ComboBoxBase::popupMenuItemChosen (PopupMenuEx* menu, int itemId, bool)
{
    if (menu == nullptr || menu->getTargetComponentName() != getName())
        return;

    const juce::Component::SafePointer<juce::Component> self (this);

    if (isOwnOrSource (menu))
        setSelectedId (itemId, true);

    if (self != nullptr)
        endOpenLook();
}

void ComboBoxBase::popupMenuDismissed (PopupMenuEx* menu)
{
    if (menu != nullptr && menu->getTargetComponentName() == getName())
        endOpenLook();
}

void ComboBoxBase::updateFromParameter (Parameter* parameter)
{
    if (parameter == nullptr || parameter->getIntValue() == selectedId)
        return;

    selectedId = parameter->getIntValue();
    refreshText();
}
