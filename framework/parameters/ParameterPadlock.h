#pragma once

#include "framework/parameters/Parameter.h"

/** A switch that, while engaged, keeps a set of parameters at their values
    when a preset loads. */
class ParameterPadlock : private juce::AsyncUpdater
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** Message thread, after the padlock was toggled. */
        virtual void padlockChanged (ParameterPadlock* padlock) = 0;
    };

    ParameterPadlock() = default;
    ~ParameterPadlock() override;

    virtual bool coversParameter (const Parameter* parameter) const = 0;
    virtual bool coversIndex (int index) const = 0;

    /** Any thread: engaged and covering the index. */
    bool isLocked (int index) const { return isEngaged() && coversIndex (index); }

    bool isEngaged() const noexcept { return state.load (std::memory_order_acquire) == 1; }

    /** Message thread: engages a released padlock and releases an engaged one;
        the listeners learn of it later on the message thread. */
    void toggle();

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

private:
    void handleAsyncUpdate() override;

    juce::Array<Listener*> listeners;
    std::atomic<int> state { 0 };

    JUCE_DECLARE_NON_COPYABLE (ParameterPadlock)
};
