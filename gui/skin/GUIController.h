#pragma once

#include "framework/parameters/Parameter.h"
#include "gui/skin/BlinkingComponent.h"

#include <juce_core/juce_core.h>

class Skin;

/**
    The base of every widget a skin describes: binds it to at most one
    parameter and to editor events, both read from its skin element, and tells
    its listeners (the editor) of the user's gestures, changes and events.

    Parameter to widget: the parameter calls parameterValueChanged on the
    message thread; the widget shows the value without notifying anybody, so
    nothing echoes back. Widget to parameter: the widget sets the parameter
    with notification through the helpers below, which then tell the listeners.
*/
class GUIController : public Parameter::Listener,
                      public BlinkingComponent
{
public:
    /** Told of what the user does with a widget; last added first. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        virtual void gestureBegan (GUIController*) {}
        virtual void gestureEnded (GUIController*) {}
        /** The parameter has already been set. */
        virtual void controllerValueChanged (GUIController*) {}
        virtual void eventTriggered (GUIController*, int /*eventId*/) {}
    };

    GUIController() = default;
    ~GUIController() override;

    void parameterValueChanged (Parameter* changed) override { updateFromParameter (changed); }
    void parameterChangeGestureBegin (Parameter*) override {}
    void parameterChangeGestureEnd (Parameter*) override {}

    /** Binds a mouse action of the widget to an event; widgets that fire events override it. */
    virtual void addAction (const juce::String& type, int eventId, const juce::String& displayName);

    /** Shows the parameter's value without notification; widgets that show a value override it. */
    virtual void updateFromParameter (Parameter*) {}

    /** Null and a listener already present are ignored. Panels pass it on to their children. */
    virtual void addListener (Listener* listener);

    /** Reads the bindings: "links"/"link" (as="connectedTo", param) and
        "actions"/"action" (type, event). Widgets call it first, then read their own elements. */
    virtual void loadFromXml (const juce::XmlElement& element, Skin& skin);

    /** Leaves the parameter bound so far and joins this one's controllers. */
    void connectToParameter (Parameter* newParameter);
    void refreshFromParameter();
    Parameter* getParameter() const noexcept { return parameter; }

    /** What addListener does here, for this controller alone. */
    void addOwnListener (Listener* listener);

protected:
    // The user changed the value: set the parameter with notification, then
    // tell the listeners; nothing at all when unbound.
    void setNormalisedValueFromUser (float value);
    void setFloatValueFromUser (float value);
    void setIntValueFromUser (int value);
    void setBoolValueFromUser (bool value);
    void setTextFromUser (const juce::String& text);

    // Gestures reach the parameter, then the listeners; nothing when unbound.
    void beginGesture();
    void endGesture();

    /** Tells the listeners of a bound event, bound parameter or not; -1 fires nothing. */
    void fireEvent (int eventId);

private:
    template <typename Setter>
    void changeFromUser (Setter&& setter);

    /** Last added first; stops when a listener deleted this widget (e.g. by loading another skin). */
    template <typename Callback>
    void callListeners (Callback&& callback);

    juce::Array<Listener*> listeners;
    Parameter* parameter = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (GUIController)
    JUCE_DECLARE_NON_COPYABLE (GUIController)
};
