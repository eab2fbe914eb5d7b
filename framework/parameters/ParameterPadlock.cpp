/*
 * Flips an atomic state and tells listeners of it later through JUCE's async updater. Toggles made
 * before delivery merge into one callback, so a listener has to read the current state rather than
 * count calls.
 */
#include "framework/parameters/ParameterPadlock.h"

ParameterPadlock::~ParameterPadlock()
{
    cancelPendingUpdate();
}

void ParameterPadlock::toggle()
{
    int current = state.load (std::memory_order_acquire);

    // A failed exchange reloads current, so the opposite value is worked out afresh on each try.
    while (! state.compare_exchange_weak (current, current == 1 ? 0 : 1, std::memory_order_acq_rel))
    {
    }

    triggerAsyncUpdate();
}

void ParameterPadlock::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void ParameterPadlock::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

void ParameterPadlock::handleAsyncUpdate()
{
    // Last added first, re-reading the length so a listener may remove itself.
    for (int i = listeners.size(); --i >= 0;)
    {
        listeners.getUnchecked (i)->padlockChanged (this);
        i = juce::jmin (i, listeners.size());
    }
}
