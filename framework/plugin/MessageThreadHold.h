#pragma once

#include <juce_events/juce_events.h>

#include <memory>

/**
    The first base of the plug-in, and so the last part of it to be destroyed.
    Once hold() has run, JUCE's message thread is kept out of the instance until
    the instance is gone: none of its timers, asynchronous updates, change
    messages or posted calls runs while its parts are freed, and a message still
    queued for one of them finds it gone (each one drops its own message as it
    is destroyed).

    JUCE's Linux LV2 wrapper deletes the plug-in on the host's thread while its
    own message thread goes on dispatching; without the hold, a callback could
    run inside a half-destroyed instance.
*/
class MessageThreadHold
{
public:
    /** Any thread. Does nothing on the message thread (nothing else runs there
        meanwhile), without a message manager, or when already holding. Otherwise it
        waits until the message thread is between two messages, so the message thread
        must be running its loop; whoever calls it must hold nothing a message may wait for. */
    void hold()
    {
        if (lock != nullptr || juce::MessageManager::getInstanceWithoutCreating() == nullptr
             || juce::MessageManager::existsAndIsCurrentThread())
            return;

        lock = std::make_unique<juce::MessageManagerLock>();
    }

protected:
    MessageThreadHold() = default;
    ~MessageThreadHold() = default;

private:
    std::unique_ptr<juce::MessageManagerLock> lock;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadHold)
};
