/*
 * Carries the notification half of a parameter, while subclasses store the value. A setter that
 * changed something ends in valueChanged, which calls the listeners on the current thread and then
 * triggers an asynchronous update whose handler calls the controllers. Both lists are walked by
 * the same backwards loop.
 */
#include "framework/parameters/Parameter.h"

Parameter::Parameter (int parameterIndex, const juce::String& parameterName)
    : index (parameterIndex), name (parameterName)
{
}

// The automatable flag is copied, but the listener and controller lists start empty.
Parameter::Parameter (const Parameter& source, int newIndex, const juce::String& newName)
    : index (newIndex), name (newName), automatable (source.isAutomatable())
{
}

Parameter::~Parameter()
{
    // A pending update would walk the controllers array, which is destroyed right after this body.
    stopAsyncUpdates();
}

template <typename Callback>
void Parameter::callBackwards (juce::Array<Listener*>& list, Callback&& callback)
{
    // Last added first; the length is re-read after each call so that a
    // callee may remove itself (or others) without skipping or repeating one.
    for (int i = list.size(); --i >= 0;)
    {
        callback (*list.getUnchecked (i));
        i = juce::jmin (i, list.size());
    }
}

void Parameter::handleAsyncUpdate()
{
    callBackwards (controllers, [this] (Listener& l) { l.parameterValueChanged (this); });
}

void Parameter::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void Parameter::addController (Listener* controller)
{
    if (controller != nullptr)
        controllers.addIfNotAlreadyThere (controller);
}

void Parameter::removeController (Listener* controller)
{
    controllers.removeFirstMatchingValue (controller);
}

void Parameter::sendValueChanged()
{
    callBackwards (listeners, [this] (Listener& l) { l.parameterValueChanged (this); });
}

void Parameter::sendGestureBegin()
{
    callBackwards (listeners, [this] (Listener& l) { l.parameterChangeGestureBegin (this); });
}

void Parameter::sendGestureEnd()
{
    callBackwards (listeners, [this] (Listener& l) { l.parameterChangeGestureEnd (this); });
}

void Parameter::sendValueChangedAsync()
{
    // Listeners come first, so they have reacted before the controllers' refresh is requested.
    sendValueChanged();
    triggerControllerUpdate();
}

void Parameter::valueChanged (bool notify)
{
    if (notify)
        sendValueChangedAsync();
}
