#pragma once

#include "framework/parameters/LockFreeAsyncUpdater.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>

/** One plug-in value that the host, the editor, MIDI learn, presets or the
    settings can change. Identified by its index everywhere and by its name in
    files; every class reads and writes its value in five common forms.

    A change is told twice: at once to the listeners, on the thread that made
    it, and later to the bound controllers (widgets), on the message thread. */
class Parameter : public LockFreeAsyncUpdater
{
public:
    /** Told of value changes and of the start and end of a user's gesture. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        virtual void parameterValueChanged (Parameter* parameter) = 0;
        virtual void parameterChangeGestureBegin (Parameter*) {}
        virtual void parameterChangeGestureEnd (Parameter*) {}
    };

    Parameter (int index, const juce::String& name);
    virtual ~Parameter();

    /** Message thread: tells every bound controller of the current value.
        Runs once for any number of changes since the last run. */
    void handleAsyncUpdate() override;

    /** A new parameter of the same class, range and value (and automatable
        flag), under the given index and name, without listeners or controllers. */
    virtual Parameter* clone (int newIndex, const juce::String& newName) const = 0;

    virtual float getFloatValue() const noexcept = 0;
    virtual float getNormalisedValue() const noexcept = 0;
    virtual int getIntValue() const noexcept = 0;
    virtual bool getBoolValue() const noexcept = 0;
    virtual juce::String getText() const = 0;

    // Setters store only a different value; then, with notify, they tell the
    // listeners at once and schedule the controllers' refresh.
    virtual void setFloatValue (float value, bool notify = true) noexcept = 0;
    virtual void setNormalisedValue (float value, bool notify = true) noexcept = 0;
    virtual void setIntValue (int value, bool notify = true) noexcept = 0;
    virtual void setBoolValue (bool value, bool notify = true) noexcept = 0;
    virtual void setText (const juce::String& text, bool notify = true) = 0;
    virtual void setFromParameter (const Parameter& other, bool notify = true) = 0;

    int getIndex() const noexcept { return index; }
    const juce::String& getName() const noexcept { return name; }

    bool isAutomatable() const noexcept { return automatable.load (std::memory_order_relaxed); }
    void setAutomatable (bool shouldBeAutomatable) noexcept { automatable.store (shouldBeAutomatable, std::memory_order_relaxed); }

    /** Ignores null and duplicates. Listeners are added before values start
        changing and live as long as the parameter (the list is not locked). */
    void addListener (Listener* listener);

    /** Message thread only: the widgets bound to this parameter. */
    void addController (Listener* controller);
    void removeController (Listener* controller);

    /** Calls the listeners now, on this thread (last added first). */
    void sendValueChanged();
    void sendGestureBegin();
    void sendGestureEnd();

    /** sendValueChanged, then schedules the controllers' refresh. */
    void sendValueChangedAsync();

    /** Any thread, lock-free and allocation-free: the controllers will be
        refreshed on the message thread. */
    void triggerControllerUpdate() noexcept { triggerAsyncUpdate(); }

protected:
    Parameter (const Parameter& source, int newIndex, const juce::String& newName);

    /** The common tail of every setter that changed the value. */
    void valueChanged (bool notify);

    /** Stores a new value with a compare-and-swap loop; false when it was equal. */
    template <typename T, typename Equal>
    static bool exchangeIfDifferent (std::atomic<T>& stored, T newValue, Equal equal) noexcept
    {
        T current = stored.load (std::memory_order_acquire);

        do
        {
            if (equal (current, newValue))
                return false;
        }
        while (! stored.compare_exchange_weak (current, newValue, std::memory_order_acq_rel));

        return true;
    }

    template <typename T>
    static bool exchangeIfDifferent (std::atomic<T>& stored, T newValue) noexcept
    {
        return exchangeIfDifferent (stored, newValue, [] (T a, T b) { return a == b; });
    }

private:
    template <typename Callback>
    static void callBackwards (juce::Array<Listener*>& list, Callback&& callback);

    const int index;
    const juce::String name;
    std::atomic<bool> automatable { false };

    juce::Array<Listener*> listeners;
    juce::Array<Listener*> controllers;

    JUCE_DECLARE_NON_COPYABLE (Parameter)
};
