#include "gui/KeyboardFocusKeeper.h"

KeyboardFocusKeeper::KeyboardFocusKeeper (juce::Component& o) : owner (o)
{
    owner.setWantsKeyboardFocus (true);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

KeyboardFocusKeeper::~KeyboardFocusKeeper()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void KeyboardFocusKeeper::globalFocusChanged (juce::Component* focused)
{
    // Told asynchronously: the button may have gone or lost the focus meanwhile.
    if (dynamic_cast<juce::Button*> (focused) == nullptr || ! focused->hasKeyboardFocus (false))
        return;

    if (! owner.isShowing() || owner.isParentOf (focused)
         || focused->getTopLevelComponent() != owner.getTopLevelComponent())
        return;

    owner.grabKeyboardFocus();
}
