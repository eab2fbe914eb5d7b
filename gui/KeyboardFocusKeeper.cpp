/*
 * Watches focus changes across the desktop and moves the focus to the owner when a button outside
 * it, in the same window, takes it.
 */
#include "gui/KeyboardFocusKeeper.h"

KeyboardFocusKeeper::KeyboardFocusKeeper (juce::Component& o) : owner (o)
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

KeyboardFocusKeeper::~KeyboardFocusKeeper()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void KeyboardFocusKeeper::takeFocus()
{
    if (! owner.isShowing())
        return;

    // Must precede the grab, since childFocusChanged may have switched this off.
    owner.setWantsKeyboardFocus (true);
    owner.grabKeyboardFocus();
}

void KeyboardFocusKeeper::childFocusChanged()
{
    // With nothing focused the pointer is null, isParentOf gives false and the setting stays.
    if (owner.isParentOf (juce::Component::getCurrentlyFocusedComponent()))
        owner.setWantsKeyboardFocus (false);
}

void KeyboardFocusKeeper::globalFocusChanged (juce::Component* focused)
{
    // Told asynchronously: the button may have gone or lost the focus meanwhile.
    if (dynamic_cast<juce::Button*> (focused) == nullptr || ! focused->hasKeyboardFocus (false))
        return;

    if (owner.isParentOf (focused) || focused->getTopLevelComponent() != owner.getTopLevelComponent())
        return;

    takeFocus();
}
