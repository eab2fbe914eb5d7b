#include "processor/MidiEventQueue.h"

namespace MORVANTA
{
    namespace
    {
        // What juce::MidiMessage keeps inline: anything longer goes to the heap.
        constexpr int maxInlineMessageSize = 8;
    }

    MidiEventQueue::MidiEventQueue()
        : iterator (buffers[0].cbegin()), end (buffers[0].cend())
    {
    }

    void MidiEventQueue::reserve (int numBytes)
    {
        for (auto& buffer : buffers)
            buffer.ensureSize ((size_t) juce::jmax (0, numBytes));
        restart();
    }

    void MidiEventQueue::clear()
    {
        buffers[0].clear();
        buffers[1].clear();
        numCarried = 0;
        restart();
        hasEvents = false;
    }

    void MidiEventQueue::addEvents (const juce::MidiBuffer& midi, int numSamples, int carryHorizon)
    {
        const int lastSample = juce::jmax (0, numSamples - 1);
        // 64-bit: a position near INT_MAX plus the horizon must not wrap round to "due soon".
        const juce::int64 horizon = (juce::int64) numSamples + juce::jmax (0, carryHorizon);
        // What is already waiting counts against the limit, whether still beyond this block or not.
        int waiting = numCarried;

        for (const auto metadata : midi)
        {
            if (metadata.numBytes > maxInlineMessageSize)
                continue;

            int position = metadata.samplePosition;

            if (position >= numSamples)
            {
                if (position < horizon && waiting < maxCarriedEvents)
                    ++waiting;
                else
                    position = lastSample;
            }

            current->addEvent (metadata.data, metadata.numBytes, position);
        }

        restart();
    }

    bool MidiEventQueue::getNextEventAt (juce::MidiMessage& message, int sampleIndex)
    {
        if (! hasEvents)
            return false;

        // An event before the index (a negative host position) can never be due:
        // it is dropped so that the ones after it still come.
        while (! pending || pendingPosition < sampleIndex)
        {
            if (iterator == end)
            {
                hasEvents = false;
                pending = false;
                pendingPosition = -1;
                return false;
            }

            pendingEvent = *iterator;
            ++iterator;
            pending = true;
            pendingPosition = pendingEvent.samplePosition;
        }

        if (pendingPosition != sampleIndex)
            return false;

        message = juce::MidiMessage (pendingEvent.data, pendingEvent.numBytes, (double) pendingPosition);
        pending = false;
        pendingPosition = -1;
        return true;
    }

    void MidiEventQueue::advance (int numSamples)
    {
        other->clear();
        numCarried = 0;

        for (const auto metadata : *current)
            if (metadata.samplePosition >= numSamples)
            {
                other->addEvent (metadata.data, metadata.numBytes, metadata.samplePosition - numSamples);
                ++numCarried;
            }

        std::swap (current, other);
        restart();
    }

    void MidiEventQueue::restart() noexcept
    {
        iterator = current->cbegin();
        end = current->cend();
        pending = false;
        pendingPosition = -1;
        hasEvents = ! current->isEmpty();
    }
}
