#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <limits>

namespace MORVANTA
{
    /**
        The MIDI of the current block plus what the host placed just beyond it. The
        processor asks, sample by sample, whether an event is due; events within one
        prepared block past the block's end are carried into the next one, shifted.
        Hosts stamp events inside the block: one stamped further out (a broken clock
        sending every block's notes a day ahead) is played at the block's last sample,
        and no more than maxCarriedEvents wait at once, so nothing grows with them.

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
        /** The most events that wait for a later block; more go to the block's last sample. */
        static constexpr int maxCarriedEvents = 256;

        /** Appends the block's events and restarts at sample 0. Events from numSamples up to
            numSamples + carryHorizon keep their positions (due in a later block); any later one
            is moved to the block's last sample. */
        void addEvents (const juce::MidiBuffer& midi, int numSamples, int carryHorizon);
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
        /** Events the last advance kept for later. */
        int getNumCarriedEvents() const noexcept { return numCarried; }

    private:
        void restart() noexcept;

        juce::MidiBuffer buffers[2];
        juce::MidiBuffer* current = &buffers[0];
        juce::MidiBuffer* other = &buffers[1];
        juce::MidiBufferIterator iterator, end;
        bool hasEvents = false;
        bool pending = false;
        int pendingPosition = -1;
        int numCarried = 0;
        juce::MidiMessageMetadata pendingEvent;
    };
}
