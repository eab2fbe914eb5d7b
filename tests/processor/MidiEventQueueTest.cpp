#include <gtest/gtest.h>

#include "processor/MidiEventQueue.h"
#include "tests/common/RawMidiBuffer.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

namespace
{
    using MORVANTA::MidiEventQueue;

    /** One event the queue handed out: where it played and which host event it was. */
    struct PlayedEvent
    {
        int sample;
        int tag;
    };

    /** A note-on that carries a tag up to 2^18 in its channel, note and velocity, so that the
        order of events at one position can be checked. */
    struct TaggedNote
    {
        explicit TaggedNote (int tag)
            : bytes { (juce::uint8) (0x90 | ((tag >> 14) & 15)), (juce::uint8) (tag & 127), (juce::uint8) ((tag >> 7) & 127) } {}

        juce::uint8 bytes[3];
    };

    /** Appended after the others whatever its position: in time order only if the caller keeps it. */
    void appendTagged (juce::MidiBuffer& midi, int tag, int position)
    {
        plixtest::appendRawMidi (midi, TaggedNote (tag).bytes, 3, position);
    }

    int tagOf (const juce::MidiMessage& message)
    {
        const auto* bytes = message.getRawData();
        return ((bytes[0] & 15) << 14) | (bytes[2] << 7) | bytes[1];
    }

    /** One host block as the processor walks it: pieces of at most the prepared size, sample
        by sample up to each next event, every piece moved past at its end. */
    void playBlock (MidiEventQueue& queue, const juce::MidiBuffer& midi, int numSamples, int prepared,
                    int blockStart, std::vector<PlayedEvent>& played)
    {
        queue.addEvents (midi, numSamples, prepared);
        juce::MidiMessage message;

        for (int start = 0; start < numSamples; start += prepared)
        {
            const int count = std::min (prepared, numSamples - start);

            for (int i = 0; i < count; ++i)
            {
                while (queue.getNextEventAt (message, i))
                    played.push_back ({ blockStart + start + i, tagOf (message) });

                i = std::max (i, std::min (count, queue.getNextEventPosition()) - 1);
            }

            queue.advance (count);
        }
    }
}

// A block crowded with events, in time order or not, split into pieces down to one sample:
// every event plays, in position order with ties in host order, and the queue's work grows
// with the events only (one write each in order, a merge pass per doubling of runs if not).
TEST (MidiQueue, EveryEventPlaysInOrderAndTheWorkGrowsWithTheEventsOnly)
{
    enum class Order { inTime, reversed, shuffled };
    struct Case { int events; int blockSize; int prepared; Order order; };
    const Case cases[] = {
        { 3000, 8192, 1, Order::inTime },
        { 3000, 8192, 7, Order::shuffled },
        { MidiEventQueue::maxEventsPerBlock, 4096, 4096, Order::inTime },
        { MidiEventQueue::maxEventsPerBlock, 4096, 64, Order::reversed },
        { MidiEventQueue::maxEventsPerBlock, 4096, 1, Order::shuffled },
    };

    for (const auto& c : cases)
    {
        std::vector<int> positions ((size_t) c.events);
        for (int e = 0; e < c.events; ++e)
            positions[(size_t) e] = (int) ((juce::int64) e * c.blockSize / c.events);
        if (c.order == Order::reversed)
            std::reverse (positions.begin(), positions.end());
        if (c.order == Order::shuffled)
            std::shuffle (positions.begin(), positions.end(), std::mt19937 (70));

        juce::MidiBuffer midi;
        for (int e = 0; e < c.events; ++e)
            appendTagged (midi, e, positions[(size_t) e]);

        MidiEventQueue queue;
        const auto before = queue.getNumEventWrites();
        std::vector<PlayedEvent> played;
        played.reserve ((size_t) c.events);
        playBlock (queue, midi, c.blockSize, c.prepared, 0, played);

        std::vector<int> expected ((size_t) c.events);
        std::iota (expected.begin(), expected.end(), 0);
        std::stable_sort (expected.begin(), expected.end(), [&] (int a, int b) { return positions[(size_t) a] < positions[(size_t) b]; });

        ASSERT_EQ (played.size(), expected.size()) << c.events << " events over " << c.prepared;
        for (size_t p = 0; p < played.size(); ++p)
        {
            ASSERT_EQ (played[p].tag, expected[p]) << c.events << " events over " << c.prepared << ", played " << p;
            ASSERT_EQ (played[p].sample, positions[(size_t) expected[p]]) << c.events << " events over " << c.prepared << ", played " << p;
        }

        const double passes = c.order == Order::inTime ? 1.0 : 2.0 + std::ceil (std::log2 ((double) c.events));
        EXPECT_LE ((double) (queue.getNumEventWrites() - before), passes * c.events) << c.events << " events over " << c.prepared;
        EXPECT_EQ (queue.getNumDroppedEvents(), 0u);
    }
}

// Past the ceiling a block's further events are dropped and counted; the events carried
// from the block before come on top of it, and what is skipped anyway (messages longer
// than a short one, positions before the block) is not counted.
TEST (MidiQueue, EventsPastTheCeilingAreDroppedAndCounted)
{
    constexpr int blockSize = 512, excess = 1000;
    MidiEventQueue queue;
    std::vector<PlayedEvent> played;

    juce::MidiBuffer carried;
    for (int e = 0; e < MidiEventQueue::maxCarriedEvents; ++e)
        appendTagged (carried, e, blockSize + 100);
    playBlock (queue, carried, blockSize, blockSize, 0, played);
    ASSERT_TRUE (played.empty());
    ASSERT_EQ (queue.getNumEvents(), MidiEventQueue::maxCarriedEvents);

    juce::MidiBuffer crowded;
    const juce::uint8 sysex[] = { 0xf0, 0x7d, 1, 2, 3, 4, 5, 6, 7, 0xf7 };
    crowded.addEvent (sysex, (int) sizeof (sysex), 0);
    appendTagged (crowded, 0, -3);
    for (int e = 0; e < MidiEventQueue::maxEventsPerBlock + excess; ++e)
        appendTagged (crowded, MidiEventQueue::maxCarriedEvents + e, 100 + e % 2);
    playBlock (queue, crowded, blockSize, blockSize, blockSize, played);

    EXPECT_EQ (queue.getNumDroppedEvents(), (std::uint64_t) excess);

    // The carried ones first at their position, then the block's first maxEventsPerBlock
    // at theirs, in host order.
    std::vector<int> expected ((size_t) MidiEventQueue::maxCarriedEvents);
    std::iota (expected.begin(), expected.end(), 0);
    for (int parity : { 0, 1 })
        for (int e = parity; e < MidiEventQueue::maxEventsPerBlock; e += 2)
            expected.push_back (MidiEventQueue::maxCarriedEvents + e);

    ASSERT_EQ (played.size(), expected.size());
    for (size_t p = 0; p < played.size(); ++p)
        ASSERT_EQ (played[p].tag, expected[p]) << "played " << p;
    EXPECT_TRUE (queue.isEmpty());
}
