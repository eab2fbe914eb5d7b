#include "framework/parameters/ParameterUpdateDispatcher.h"

#include "framework/parameters/Parameter.h"

ParameterUpdateDispatcher::ParameterUpdateDispatcher()
{
    // Without a message manager nobody draws controllers, so there is nothing to drain.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (refreshIntervalMs);
}

ParameterUpdateDispatcher::~ParameterUpdateDispatcher()
{
    stopTimer();
}

void ParameterUpdateDispatcher::registerParameter (Parameter& parameter)
{
    const juce::ScopedLock sl (registryLock);
    parameters.add (&parameter);
}

void ParameterUpdateDispatcher::unregisterParameter (Parameter& parameter)
{
    const juce::ScopedLock sl (registryLock);

    // Parameters tend to die newest first: search from the end.
    for (int i = parameters.size(); --i >= 0;)
    {
        if (parameters.getUnchecked (i) == &parameter)
        {
            parameters.remove (i);
            // A drain running further up this thread's stack may skip an entry
            // after the removal; make the next tick look again.
            markPending();
            break;
        }
    }
}

void ParameterUpdateDispatcher::dispatchPendingUpdates()
{
    if (! pending.exchange (false, std::memory_order_acq_rel))
        return;

    const juce::ScopedLock sl (registryLock);

    for (int i = 0; i < parameters.size(); ++i)
        parameters.getUnchecked (i)->dispatchControllerUpdateIfDirty();
}
