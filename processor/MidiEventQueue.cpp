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
        restart();
        hasEvents = false;
    }

    void MidiEventQueue::addEvents (const juce::MidiBuffer& midi)
    {
        for (const auto metadata : midi)
            if (metadata.numBytes <= maxInlineMessageSize)
                current->addEvent (metadata.data, metadata.numBytes, metadata.samplePosition);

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

        for (const auto metadata : *current)
            if (metadata.samplePosition >= numSamples)
                other->addEvent (metadata.data, metadata.numBytes, metadata.samplePosition - numSamples);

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
