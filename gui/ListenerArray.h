#pragma once

#include <juce_core/juce_core.h>

/**
    The listener list of the toolkit's controls: not owned, null and
    duplicates ignored, called last added first.
*/
template <typename ListenerType>
class ListenerArray
{
public:
    void add (ListenerType* listener)
    {
        if (listener != nullptr)
            listeners.addIfNotAlreadyThere (listener);
    }

    void remove (ListenerType* listener) { listeners.removeAllInstancesOf (listener); }

    int size() const noexcept { return listeners.size(); }

    /** A listener may remove itself, or delete the caller: guard (a SafePointer
        or WeakReference to the caller) turns null then, and the rest are skipped. */
    template <typename Guard, typename Call>
    void callBackwards (const Guard& guard, Call&& call)
    {
        for (int i = listeners.size(); --i >= 0;)
        {
            if (guard == nullptr)
                return;

            if (i < listeners.size())
                call (*listeners.getUnchecked (i));
        }
    }

private:
    juce::Array<ListenerType*> listeners;
};
