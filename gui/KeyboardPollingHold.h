#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

/**
    JUCE's keyboard polls its state 20 times a second for as long as it exists, also
    where nobody can see it (a keyboard in a hidden page or browser), and every poll
    wakes the message loop. This holds the polling:
    - while the keyboard or one of its parents is hidden (back in view, the next poll
      catches up with what changed meanwhile);
    - while an editor's tick is alive to poll it instead (`TickPacing`): the tick calls
      `pollKeyboardsInView`, so an open editor wakes once per tick, not once per timer.
    A key played with the mouse is shown at once, whichever paces the polling.
*/
class KeyboardPollingHold : private juce::ComponentMovementWatcher,
                            private juce::MouseListener
{
public:
    explicit KeyboardPollingHold (juce::MidiKeyboardComponent& k)
        : juce::ComponentMovementWatcher (&k), keyboard (k)
    {
        holds().add (this);
        keyboard.addMouseListener (this, false);
        update();
    }

    ~KeyboardPollingHold() override
    {
        keyboard.removeMouseListener (this);
        holds().removeFirstMatchingValue (this);
    }

    /** Whether the keyboard's own timer runs. */
    bool isPolling() { return timer().isTimerRunning(); }

    /** While one of these lives (an editor's tick), keyboards leave their polling to it. */
    class TickPacing
    {
    public:
        TickPacing()  { ++pacers(); updateAll(); }
        ~TickPacing() { --pacers(); updateAll(); }
        JUCE_DECLARE_NON_COPYABLE (TickPacing)
    };

    /** One poll of every keyboard in view, on the message thread (from an editor's tick). */
    static void pollKeyboardsInView()
    {
        for (auto* hold : holds())
            if (hold->isInView())
                hold->poll();
    }

private:
    static constexpr int pollsPerSecond = 20;   // JUCE's own rate

    static juce::Array<KeyboardPollingHold*>& holds()
    {
        static juce::Array<KeyboardPollingHold*> all;
        return all;
    }

    static int& pacers()
    {
        static int count = 0;
        return count;
    }

    static void updateAll()
    {
        for (auto* hold : holds())
            hold->update();
    }

    // The keyboard's timer is a private base: only a C-style cast reaches it.
    juce::Timer& timer() { return (juce::Timer&) keyboard; }
    void poll() { timer().timerCallback(); }

    bool isInView() const
    {
        for (auto* c = static_cast<const juce::Component*> (&keyboard); c != nullptr; c = c->getParentComponent())
            if (! c->isVisible())
                return false;
        return true;
    }

    void update()
    {
        if (pacers() > 0 || ! isInView())
            timer().stopTimer();
        else if (! timer().isTimerRunning())
            timer().startTimerHz (pollsPerSecond);
    }

    // The keyboard has changed its state by now: its keys follow without waiting for a poll.
    void mouseDown (const juce::MouseEvent&) override { poll(); }
    void mouseDrag (const juce::MouseEvent&) override { poll(); }
    void mouseUp (const juce::MouseEvent&) override   { poll(); }

    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override { update(); }
    void componentVisibilityChanged() override { update(); }
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

    juce::MidiKeyboardComponent& keyboard;
};
