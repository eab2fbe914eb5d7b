#pragma once

#include <juce_core/juce_core.h>

namespace ListenerCalls
{
    /** Calls every listener, last added first. A listener may remove itself, or
        delete the caller: guard (a SafePointer or WeakReference to the caller)
        turns null then, and the rest are skipped. */
    template <typename ListenerType, typename Guard, typename Call>
    void callBackwards (const juce::Array<ListenerType*>& listeners, const Guard& guard, Call&& call)
    {
        for (int i = listeners.size(); --i >= 0;)
        {
            if (guard == nullptr)
                return;

            if (i < listeners.size())
                call (*listeners.getUnchecked (i));
        }
    }
}
