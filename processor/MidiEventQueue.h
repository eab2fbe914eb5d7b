#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <limits>

namespace MORVANTA
{
    /**
        The MIDI of the current block plus what the host placed beyond it. The
        processor asks, sample by sample, whether an event is due; events at
        positions past the block are carried into the next one, shifted.

        Audio thread only. Both buffers are reserved up front so that adding a
        block's events does not allocate.
    */
    class MidiEventQueue
    {
    public:
        MidiEventQueue();

        /** Room for this many bytes of events per buffer (message thread). */
        void reserve (int numBytes);

        void clear();
        /** Appends the block's events (positions unchanged) and restarts at sample 0. */
        void addEvents (const juce::MidiBuffer& midi);
        /** True when the next event is due at the given sample; then it is in message.
            Messages longer than a short message (system exclusive, meta) are skipped:
            nothing in the block handles them, and copying them would allocate. */
        bool getNextEventAt (juce::MidiMessage& message, int sampleIndex);
        /** After getNextEventAt said no: the first sample at which an event may be due, or
            INT_MAX when none is left. */
        int getNextEventPosition() const noexcept { return hasEvents && pending ? pendingPosition : std::numeric_limits<int>::max(); }
        /** Keeps the events at numSamples or later, shifted by numSamples. */
        void advance (int numSamples);

        bool isEmpty() const noexcept { return current->isEmpty(); }
        int getNumEvents() const noexcept { return current->getNumEvents(); }

    private:
        void restart() noexcept;

        juce::MidiBuffer buffers[2];
        juce::MidiBuffer* current = &buffers[0];
        juce::MidiBuffer* other = &buffers[1];
        juce::MidiBufferIterator iterator, end;
        bool hasEvents = false;
        bool pending = false;
        int pendingPosition = -1;
        juce::MidiMessageMetadata pendingEvent;
    };
}
