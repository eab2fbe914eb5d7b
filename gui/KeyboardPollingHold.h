#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

/**
    JUCE's keyboard polls its state 20 times a second for as long as it exists, also
    where nobody can see it (a keyboard in a hidden page or browser). This watches
    whether the keyboard and all its parents are visible and holds the polling while
    they are not; back in view, the next poll catches up with what changed meanwhile.
*/
class KeyboardPollingHold : private juce::ComponentMovementWatcher
{
public:
    explicit KeyboardPollingHold (juce::MidiKeyboardComponent& k) : juce::ComponentMovementWatcher (&k), keyboard (k) { update(); }

    bool isPolling() { return timer().isTimerRunning(); }

private:
    static constexpr int pollsPerSecond = 20;   // JUCE's own rate

    // The keyboard's timer is a private base: only a C-style cast reaches it.
    juce::Timer& timer() { return (juce::Timer&) keyboard; }

    bool isInView() const
    {
        for (auto* c = static_cast<const juce::Component*> (&keyboard); c != nullptr; c = c->getParentComponent())
            if (! c->isVisible())
                return false;
        return true;
    }

    void update()
    {
        if (! isInView())
            timer().stopTimer();
        else if (! timer().isTimerRunning())
            timer().startTimerHz (pollsPerSecond);
    }

    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override { update(); }
    void componentVisibilityChanged() override { update(); }
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

    juce::MidiKeyboardComponent& keyboard;
};
