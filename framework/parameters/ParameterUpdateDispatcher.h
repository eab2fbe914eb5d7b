#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

class Parameter;

/** Brings the parameters' bound controllers up to date on the message thread.

    A setter on any thread (the audio thread included) only raises the
    parameter's atomic dirty flag and this dispatcher's pending flag: no lock,
    no allocation, no message per change. One timer for every parameter of the
    process drains the flags, so many changes between two ticks collapse into
    one controller refresh that reads the current value. */
class ParameterUpdateDispatcher : private juce::Timer
{
public:
    ParameterUpdateDispatcher();
    ~ParameterUpdateDispatcher() override;

    /** Interval of the refresh, in milliseconds. */
    static constexpr int refreshIntervalMs = 20;

    void registerParameter (Parameter& parameter);
    void unregisterParameter (Parameter& parameter);

    /** Any thread, lock-free: a registered parameter has a dirty flag set. */
    void markPending() noexcept { pending.store (true, std::memory_order_release); }

    /** Message thread: refreshes the controllers of every dirty parameter now
        (the timer calls it; so may code that wants its widgets current at once). */
    void dispatchPendingUpdates();

private:
    void timerCallback() override { dispatchPendingUpdates(); }

    juce::CriticalSection registryLock;
    juce::Array<Parameter*> parameters;
    std::atomic<bool> pending { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterUpdateDispatcher)
};
