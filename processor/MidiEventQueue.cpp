#include "processor/MidiEventQueue.h"

#include <algorithm>
#include <utility>

namespace MORVANTA
{
    namespace
    {
        // What juce::MidiMessage keeps inline: anything longer goes to the heap.
        constexpr int maxInlineMessageSize = 8;
    }

    MidiEventQueue::MidiEventQueue()
        : storage ((size_t) capacity), spare ((size_t) capacity)
    {
        static_assert (maxInlineMessageSize == (int) sizeof (Event::data), "an event holds any short message");
        clear();
    }

    void MidiEventQueue::clear() noexcept
    {
        events = storage.data();
        other = spare.data();
        numEvents = 0;
        readIndex = 0;
        offset = 0;
    }

    void MidiEventQueue::addEvents (const juce::MidiBuffer& midi, int numSamples, int carryHorizon) noexcept
    {
        moveCarriedToFront();

        const int lastSample = juce::jmax (0, numSamples - 1);
        // 64-bit: a position near INT_MAX plus the horizon must not wrap round to "due soon".
        const juce::int64 horizon = (juce::int64) numSamples + juce::jmax (0, carryHorizon);
        // What is already waiting counts against the limit, whether still beyond this block or not.
        int waiting = numEvents;
        const int firstNew = numEvents;
        int previous = numEvents > 0 ? events[numEvents - 1].position : 0;
        bool inOrder = true;
        std::uint64_t dropped = 0;

        for (const auto metadata : midi)
        {
            // A position before the block can never be due.
            if (metadata.numBytes < 1 || metadata.numBytes > maxInlineMessageSize || metadata.samplePosition < 0)
                continue;

            // The storage holds a block's ceiling on top of what may wait; a caller that did not
            // advance through the last block leaves more waiting, and the rest is dropped too.
            if (numEvents - firstNew >= maxEventsPerBlock || numEvents >= capacity)
            {
                ++dropped;
                continue;
            }

            int position = metadata.samplePosition;

            if (position >= numSamples)
            {
                if (position < horizon && waiting < maxCarriedEvents)
                    ++waiting;
                else
                    position = lastSample;
            }

            auto& event = events[numEvents++];
            event.position = position;
            event.size = (juce::uint8) metadata.numBytes;
            std::copy (metadata.data, metadata.data + metadata.numBytes, event.data);

            inOrder = inOrder && position >= previous;
            previous = position;
        }

        numWrites += (std::uint64_t) (numEvents - firstNew);

        if (dropped > 0)
            numDropped.fetch_add (dropped, std::memory_order_relaxed);

        // The carried events, a late event moved to the last sample or a host that does not
        // sort: the order is mended here, once per block.
        if (! inOrder)
            sortByPosition();
    }

    bool MidiEventQueue::getNextEventAt (juce::MidiMessage& message, int sampleIndex)
    {
        // An event before the index can never be due: it is dropped so that the ones
        // after it still come.
        while (readIndex < numEvents)
        {
            const auto& event = events[readIndex];
            const int position = event.position - offset;

            if (position > sampleIndex)
                return false;

            ++readIndex;

            if (position == sampleIndex)
            {
                message = juce::MidiMessage (event.data, (int) event.size, (double) position);
                return true;
            }
        }

        return false;
    }

    int MidiEventQueue::getNextEventPosition() const noexcept
    {
        return readIndex < numEvents ? events[readIndex].position - offset : std::numeric_limits<int>::max();
    }

    void MidiEventQueue::advance (int numSamples) noexcept
    {
        offset = (int) juce::jmin ((juce::int64) std::numeric_limits<int>::max(), (juce::int64) offset + juce::jmax (0, numSamples));

        while (readIndex < numEvents && events[readIndex].position < offset)
            ++readIndex;
    }

    // What waits for a later block goes to the front of the storage, its positions made
    // relative to the new block.
    void MidiEventQueue::moveCarriedToFront() noexcept
    {
        if (readIndex == 0 && offset == 0)
            return;

        const int kept = numEvents - readIndex;

        for (int i = 0; i < kept; ++i)
        {
            events[i] = events[readIndex + i];
            events[i].position -= offset;
        }

        numWrites += (std::uint64_t) kept;
        numEvents = kept;
        readIndex = 0;
        offset = 0;
    }

    // A stable merge of neighbouring ascending runs, pass after pass, between the two arrays:
    // a few runs (the usual case) take a few linear passes, any order at most log2 of the count.
    void MidiEventQueue::sortByPosition() noexcept
    {
        const auto runEnd = [this] (int from)
        {
            int end = from + 1;
            while (end < numEvents && events[end].position >= events[end - 1].position)
                ++end;
            return end;
        };

        for (;;)
        {
            int runs = 0;

            for (int start = 0; start < numEvents; ++runs)
            {
                const int middle = runEnd (start);
                const int end = middle < numEvents ? runEnd (middle) : numEvents;
                int left = start, right = middle, out = start;

                while (left < middle && right < end)
                    other[out++] = events[right].position < events[left].position ? events[right++] : events[left++];
                while (left < middle)
                    other[out++] = events[left++];
                while (right < end)
                    other[out++] = events[right++];

                start = end;
            }

            numWrites += (std::uint64_t) numEvents;
            std::swap (events, other);

            if (runs <= 1)
                return;
        }
    }
}
