/*
 * Connects a skin widget to a parameter, to event ids and to a list of listeners. Loading looks up
 * the names in the XML and binds what it finds. A user's change goes to the parameter first and
 * then to the listeners, while refreshFromParameter carries the value back into the widget. The
 * parameter pointer and the parameter's own record of its controllers must change together, which
 * connectToParameter and the destructor see to.
 */
#include "gui/skin/GUIController.h"

#include "framework/events/EventsRegistry.h"
#include "framework/parameters/ParameterManager.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinHost.h"
#include "gui/skin/SkinXml.h"

GUIController::~GUIController()
{
    // The parameter must never call back a deleted widget.
    if (parameter != nullptr)
        parameter->removeController (this);
}

// Widgets without click actions inherit this and ignore them.
void GUIController::addAction (const juce::String&, int, const juce::String&) {}

void GUIController::addListener (Listener* listener)
{
    addOwnListener (listener);
}

void GUIController::addOwnListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void GUIController::loadFromXml (const juce::XmlElement& element, Skin& skin)
{
    auto& host = skin.getHost();

    if (auto* links = SkinXml::getChild (element, "links"))
    {
        SkinXml::forEachChild (*links, "link", [&] (const juce::XmlElement& link)
        {
            // Only this exact spelling binds: skins rely on it to park a link.
            if (SkinXml::getString (link, "as") != "connectedTo")
                return;

            // An unknown name leaves the binding alone. If several links are found, the last one
            // wins, since each connection replaces the one before.
            if (auto* found = host.getParameterManager().getParameterByName (SkinXml::getString (link, "param")))
                connectToParameter (found);
        });
    }

    if (auto* actions = SkinXml::getChild (element, "actions"))
    {
        auto& events = host.getEventsRegistry();

        SkinXml::forEachChild (*actions, "action", [&] (const juce::XmlElement& action)
        {
            const auto type = SkinXml::getString (action, "type");
            const int eventId = events.findEventId (SkinXml::getString (action, "event"));

            // An action whose event is not registered is dropped here, so addAction never gets -1
            // from the skin.
            if (type.isNotEmpty() && eventId != -1)
                addAction (type, eventId, events.getEventDisplayName (eventId));
        });
    }
}

void GUIController::connectToParameter (Parameter* newParameter)
{
    // Null does not disconnect, and connecting the same parameter again does not register the
    // widget twice.
    if (newParameter == nullptr || newParameter == parameter)
        return;

    if (parameter != nullptr)
        parameter->removeController (this);

    parameter = newParameter;
    parameter->addController (this);
}

void GUIController::refreshFromParameter()
{
    if (parameter != nullptr)
        updateFromParameter (parameter);
}

template <typename Callback>
void GUIController::callListeners (Callback&& callback)
{
    // A callback may delete this widget, and the listener array with it. The weak reference then
    // turns null and the loop leaves without touching a member.
    const juce::WeakReference<GUIController> self (this);

    for (int i = listeners.size(); --i >= 0;)
    {
        callback (*listeners.getUnchecked (i));

        if (self == nullptr)
            return;

        // Callbacks may also remove listeners. If five shrink to two during the first call, i
        // drops from 4 to 2 and the next step reads index 1, the last valid one.
        i = juce::jmin (i, listeners.size());
    }
}

template <typename Setter>
void GUIController::changeFromUser (Setter&& setter)
{
    // Without a parameter there is nothing to change, so the listeners hear nothing either.
    if (parameter == nullptr)
        return;

    // The value is written before the listeners are told, so they can read the new one from the
    // parameter.
    setter (*parameter);
    callListeners ([this] (Listener& l) { l.controllerValueChanged (this); });
}

void GUIController::setNormalisedValueFromUser (float value) { changeFromUser ([value] (Parameter& p) { p.setNormalisedValue (value, true); }); }
void GUIController::setFloatValueFromUser (float value)      { changeFromUser ([value] (Parameter& p) { p.setFloatValue (value, true); }); }
void GUIController::setIntValueFromUser (int value)          { changeFromUser ([value] (Parameter& p) { p.setIntValue (value, true); }); }
void GUIController::setBoolValueFromUser (bool value)        { changeFromUser ([value] (Parameter& p) { p.setBoolValue (value, true); }); }
// The text can be captured by reference because the setter runs before changeFromUser returns.
void GUIController::setTextFromUser (const juce::String& text) { changeFromUser ([&text] (Parameter& p) { p.setText (text, true); }); }

void GUIController::beginGesture()
{
    if (parameter == nullptr)
        return;

    // The parameter learns of the gesture before the listeners do, and endGesture keeps the same
    // order.
    parameter->sendGestureBegin();
    callListeners ([this] (Listener& l) { l.gestureBegan (this); });
}

void GUIController::endGesture()
{
    if (parameter == nullptr)
        return;

    parameter->sendGestureEnd();
    callListeners ([this] (Listener& l) { l.gestureEnded (this); });
}

void GUIController::fireEvent (int eventId)
{
    // An id of -1 means no event is bound. Unlike value changes and gestures, events need no
    // parameter.
    if (eventId != -1)
        callListeners ([this, eventId] (Listener& l) { l.eventTriggered (this, eventId); });
}
