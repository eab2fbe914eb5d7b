#pragma once

#include "framework/parameters/ParameterController.h"
#include "gui/PopupMenuEx.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    What both combo controls share: a selection by item id shown as the item's
    name ("---" when no item carries it), an own menu, optionally a menu shared
    with other controls, and the answers of those menus.

    A shared menu answers every control listening to it; a control takes an
    answer only when the menu was last shown at a component of its own name,
    so controls sharing one menu need distinct names. A shared menu may go
    before its controls: they hold it weakly and fall back to their own menu.
*/
class ComboBoxBase : public juce::Component,
                     public PopupMenuEx::Listener,
                     public ParameterController
{
public:
    ComboBoxBase();
    ~ComboBoxBase() override;

    int getSelectedId() const noexcept { return selectedId; }
    /** Nothing when id is already selected; with notify the listeners are told
        and a bound parameter gets the id. */
    void setSelectedId (int id, bool notify);

    /** The own menu becomes a copy of menu, unless onlyIfNameDiffers and the names match. */
    void setPopupMenu (const PopupMenuEx& menu, bool onlyIfNameDiffers);

    PopupMenuEx& getOwnMenu() noexcept { return ownMenu; }
    /** The menu that opens: the shared one when set, else the own one. */
    PopupMenuEx& getShownMenu() noexcept;

    /** The name of the selected item, or "---". */
    const juce::String& getText() const noexcept { return text; }

    void popupMenuItemChosen (PopupMenuEx* menu, int itemId, bool itemWasTicked) override;
    void popupMenuDismissed (PopupMenuEx* menu) override;
    void updateFromParameter (Parameter* parameter) override;

protected:
    void setMenuSource (PopupMenuEx* source);
    void refreshText();
    void openMenu();

    /** Shows the selection: its text, and its item (null when none carries the id). */
    virtual void showSelection (const PopupMenuEx::Item* item) = 0;
    virtual void callListeners() = 0;
    virtual void endOpenLook() = 0;

private:
    bool isOwnOrSource (const PopupMenuEx* menu) const noexcept;

    int selectedId = -1;
    juce::String text;
    PopupMenuEx ownMenu;
    juce::WeakReference<PopupMenuEx> menuSource;

    JUCE_DECLARE_NON_COPYABLE (ComboBoxBase)
};
