#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <vector>

namespace MORVANTA
{
    /**
        The MIDI of the current block plus what the host placed just beyond it. The
        processor asks, sample by sample, whether an event is due; events within one
        prepared block past the block's end are carried into the next one, shifted.
        Hosts stamp events inside the block: one stamped further out (a broken clock
        sending every block's notes a day ahead) is played at the block's last sample,
        and no more than maxCarriedEvents wait at once, so nothing grows with them.

        The events sit in one flat array, read from an index: moving on through the
        block's pieces only moves an offset, so a block costs time in proportion to
        its events and samples. A host block holds at most maxEventsPerBlock events;
        the rest are dropped and counted.

        Audio thread only, except the dropped-event count. All storage is made by the
        constructor, so nothing allocates afterwards.
    */
    class MidiEventQueue
    {
    public:
        /** The most events a host block brings; far above a dense performance. */
        static constexpr int maxEventsPerBlock = 16384;
        /** The most events that wait for a later block; more go to the block's last sample. */
        static constexpr int maxCarriedEvents = 256;

        MidiEventQueue();

        void clear() noexcept;

        /** Appends the block's events and restarts at sample 0. Events from numSamples up to
            numSamples + carryHorizon keep their positions (due in a later block); any later one
            is moved to the block's last sample. Events before sample 0 are dropped, and so are
            those past maxEventsPerBlock (counted). An out-of-order host buffer is put in order,
            equal positions keeping theirs. */
        void addEvents (const juce::MidiBuffer& midi, int numSamples, int carryHorizon) noexcept;
        /** True when the next event is due at the given sample; then it is in message.
            Messages longer than a short message (system exclusive, meta) are skipped:
            nothing in the block handles them, and copying them would allocate. */
        bool getNextEventAt (juce::MidiMessage& message, int sampleIndex);
        /** After getNextEventAt said no: the first sample at which an event may be due, or
            INT_MAX when none is left. */
        int getNextEventPosition() const noexcept;
        /** Keeps the events at numSamples or later, shifted by numSamples. */
        void advance (int numSamples) noexcept;

        bool isEmpty() const noexcept { return readIndex >= numEvents; }
        /** Events not yet played: after a block, those that wait for a later one. */
        int getNumEvents() const noexcept { return numEvents - readIndex; }

        /** Events dropped past maxEventsPerBlock since construction (any thread). */
        std::uint64_t getNumDroppedEvents() const noexcept { return numDropped.load (std::memory_order_relaxed); }
        /** Events written into the queue's storage since construction: what its work is
            proportional to. */
        std::uint64_t getNumEventWrites() const noexcept { return numWrites; }

    private:
        struct Event
        {
            int position;   // from the start of the host block
            juce::uint8 size;
            juce::uint8 data[8];
        };

        static constexpr int capacity = maxEventsPerBlock + maxCarriedEvents;

        void moveCarriedToFront() noexcept;
        void sortByPosition() noexcept;

        std::vector<Event> storage, spare;
        Event* events = nullptr;   // storage or spare: whichever the last sort left the events in
        Event* other = nullptr;
        int numEvents = 0;
        int readIndex = 0;
        int offset = 0;            // samples of the host block the advances moved past
        std::uint64_t numWrites = 0;
        std::atomic<std::uint64_t> numDropped { 0 };
    };
}
