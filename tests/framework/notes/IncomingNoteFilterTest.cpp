/*
 * Sends note messages through a filter and records what reaches its output and its listeners. A
 * note on has to pass the enabled state, the channel, the key range and the transposition. The
 * filter then remembers the note it sent, so the matching note off releases that same note even if
 * the settings have changed since. Changing the channel or disabling the filter releases held
 * notes through the output, while a reset forgets them silently.
 */
#include <gtest/gtest.h>

#include "framework/notes/IncomingNoteFilter.h"
#include "common/AllocationCounter.h"

#include <vector>

namespace
{
    // Velocities are compared exactly, which holds here because the tests expect values such as
    // 1.0 and 0.5 that a float stores without rounding.
    struct Sent
    {
        bool on;
        int note;
        float velocity;
        bool operator== (const Sent& o) const { return on == o.on && note == o.note && velocity == o.velocity; }
    };

    struct RecordingOutput : NoteFilterOutput
    {
        std::vector<Sent> sent;
        void noteOn (int note, float velocity) override  { sent.push_back ({ true, note, velocity }); }
        void noteOff (int note, float velocity) override { sent.push_back ({ false, note, velocity }); }
    };

    struct RecordingListener : IncomingNoteFilter::Listener
    {
        // Each row is 1 for on or 0 for off, then the note as played and the note after
        // transposition.
        std::vector<std::vector<int>> calls; // on?, incoming, mapped
        void filteredNoteOn (IncomingNoteFilter*, int in, int mapped, float) override  { calls.push_back ({ 1, in, mapped }); }
        void filteredNoteOff (IncomingNoteFilter*, int in, int mapped, float) override { calls.push_back ({ 0, in, mapped }); }
    };

    // Full velocity arrives at the output as 1.0.
    juce::MidiMessage on (int note, int channel = 1, juce::uint8 velocity = 127)
    {
        return juce::MidiMessage::noteOn (channel, note, velocity);
    }

    juce::MidiMessage off (int note, int channel = 1, juce::uint8 velocity = 64)
    {
        return juce::MidiMessage::noteOff (channel, note, velocity);
    }

    struct NoteFilterTest : ::testing::Test
    {
        IncomingNoteFilter filter;
        RecordingOutput out;

        // A new filter lets through note 0 alone, so the range is opened fully before each test.
        void SetUp() override
        {
            filter.setOutput (&out);
            filter.setLowKey (0);
            filter.setHighKey (128);
        }
    };
}

TEST (IncomingNoteFilter, NewFilterPassesOnlyNoteZero)
{
    IncomingNoteFilter filter;
    RecordingOutput out;
    filter.setOutput (&out);

    filter.handleNoteOn (on (1));
    filter.handleNoteOn (on (60));
    filter.handleNoteOn (on (0));
    ASSERT_EQ (out.sent.size(), 1u);
    EXPECT_EQ (out.sent[0].note, 0);
    EXPECT_TRUE (filter.hasHeldNotes());
}

TEST_F (NoteFilterTest, KeyRangeTable)
{
    // Both ends are inclusive, so 60 to 70 accepts 60 and 70. The keys go up to 128, one above the
    // top note, which lets a low key of 128 shut out everything. A low key above the high key is
    // kept as given, not swapped.
    struct Row { int low, high, note; bool passes; };
    const Row rows[] = {
        { 0, 128, 127, true },   // high key 128 accepts 127
        { 128, 128, 127, false }, // low key 128 rejects everything
        { 128, 128, 0, false },
        { 70, 60, 65, false },    // low above high rejects everything
        { 60, 70, 60, true },
        { 60, 70, 70, true },
        { 60, 70, 59, false },
        { 60, 70, 71, false },
        { -5, 300, 0, true },     // clamped to 0..128
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (juce::String (r.low) + " " + juce::String (r.high) + " " + juce::String (r.note));
        // A note still held from an earlier row would be dropped as a repeat, so each row starts
        // with none held.
        filter.reset();
        out.sent.clear();
        filter.setLowKey (r.low);
        filter.setHighKey (r.high);
        filter.handleNoteOn (on (r.note));
        EXPECT_EQ (out.sent.size(), r.passes ? 1u : 0u);
    }
}

TEST_F (NoteFilterTest, TransposeDropsNotesPushedOutOfRange)
{
    // A sentNote of -1 means that nothing is sent. With +24, note 103 becomes 127 and passes,
    // while 104 would become 128 and is dropped instead of being limited to 127. The transposition
    // itself is limited: 99 acts as 24, so note 0 is sent as 24.
    struct Row { int transpose, note; int sentNote; };
    const Row rows[] = {
        { 24, 103, 127 }, { 24, 104, -1 }, { 24, 127, -1 },
        { -24, 23, -1 }, { -24, 0, -1 }, { -24, 24, 0 },
        { 99, 0, 24 },    // clamped to +24
        { -99, 127, 103 }, // clamped to -24
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (juce::String (r.transpose) + " " + juce::String (r.note));
        filter.reset();
        out.sent.clear();
        filter.setTranspose (r.transpose);
        filter.handleNoteOn (on (r.note));
        filter.handleNoteOff (off (r.note));

        if (r.sentNote < 0)
        {
            EXPECT_TRUE (out.sent.empty()); // the note off of a dropped note is ignored too
        }
        else
        {
            ASSERT_EQ (out.sent.size(), 2u);
            EXPECT_EQ (out.sent[0].note, r.sentNote);
            EXPECT_EQ (out.sent[1].note, r.sentNote);
        }
    }
}

TEST_F (NoteFilterTest, NoteOffReachesTheNoteThatWasStartedWhateverTheSettingsDid)
{
    // Note 60 starts as 65. The note off has to send 65 too: recomputing it with -7 would give 53
    // and leave 65 sounding.
    filter.setTranspose (5);
    filter.handleNoteOn (on (60, 1, 127));
    filter.setTranspose (-7);
    filter.setLowKey (80); // narrowing the range does not block the note off
    filter.handleNoteOff (off (60, 1, 127));

    ASSERT_EQ (out.sent.size(), 2u);
    EXPECT_EQ (out.sent[0], (Sent { true, 65, 1.0f }));
    EXPECT_EQ (out.sent[1], (Sent { false, 65, 1.0f }));
    EXPECT_FALSE (filter.hasHeldNotes());
}

TEST_F (NoteFilterTest, ChannelChangeAndDisableReleaseHeldNotesAscending)
{
    for (auto change : { 0, 1 })
    {
        SCOPED_TRACE (change == 0 ? "channel" : "disable");
        // Each pass uses its own filter, so the channel or disabled state set in the first cannot
        // affect the second.
        IncomingNoteFilter f;
        RecordingOutput o;
        f.setOutput (&o);
        f.setHighKey (128);
        f.setTranspose (2);
        // Transposed by 2, these sound as 69, 62 and 66. The release goes by note number, not by
        // playing order, and has a fixed velocity of 0.5.
        for (auto n : { 67, 60, 64 })
            f.handleNoteOn (on (n));
        o.sent.clear();

        if (change == 0)
            f.setMidiChannel (3);
        else
            f.setEnabled (false);

        const std::vector<Sent> expected { { false, 62, 0.5f }, { false, 66, 0.5f }, { false, 69, 0.5f } };
        EXPECT_EQ (o.sent, expected);
        EXPECT_FALSE (f.hasHeldNotes());

        // Nothing left to release: setting the same value again sends nothing.
        o.sent.clear();
        if (change == 0)
            f.setMidiChannel (3);
        else
            f.setEnabled (false);
        EXPECT_TRUE (o.sent.empty());
    }
}

TEST_F (NoteFilterTest, SameChannelAgainKeepsHeldNotes)
{
    filter.setMidiChannel (2);
    filter.handleNoteOn (on (60, 2));
    out.sent.clear();
    // Setting the current channel again is no change, so the note that is sounding is not cut off.
    filter.setMidiChannel (2);
    EXPECT_TRUE (out.sent.empty());
    EXPECT_TRUE (filter.hasHeldNotes());
}

TEST_F (NoteFilterTest, ChannelFiltering)
{
    filter.setMidiChannel (5);
    filter.handleNoteOn (on (60, 4));
    EXPECT_TRUE (out.sent.empty());
    filter.handleNoteOn (on (60, 5));
    filter.handleNoteOff (off (60, 6)); // another channel does not release it
    EXPECT_EQ (out.sent.size(), 1u);
    EXPECT_TRUE (filter.hasHeldNotes());
    filter.handleNoteOff (off (60, 5));
    EXPECT_EQ (out.sent.size(), 2u);

    EXPECT_TRUE (filter.acceptsChannel (5));
    EXPECT_FALSE (filter.acceptsChannel (1));
    // Channel 0 accepts all sixteen channels.
    filter.setMidiChannel (0);
    for (int ch = 1; ch <= 16; ++ch)
        EXPECT_TRUE (filter.acceptsChannel (ch));
    // Values above the range are limited, so 40 becomes 16.
    filter.setMidiChannel (40);
    EXPECT_EQ (filter.getMidiChannel(), 16);
}

TEST_F (NoteFilterTest, RepeatedNoteOnIsDroppedAndOneNoteOffReleases)
{
    // A note is either held or not, without a count. The second note on is dropped, the first note
    // off releases the note and the second finds nothing to release.
    filter.handleNoteOn (on (60));
    filter.handleNoteOn (on (60));
    filter.handleNoteOff (off (60));
    filter.handleNoteOff (off (60));
    ASSERT_EQ (out.sent.size(), 2u);
    EXPECT_TRUE (out.sent[0].on);
    EXPECT_FALSE (out.sent[1].on);
}

TEST_F (NoteFilterTest, ResetIsSilent)
{
    RecordingListener listener;
    filter.addListener (&listener);
    filter.handleNoteOn (on (60));
    filter.handleNoteOn (on (61));
    out.sent.clear();
    listener.calls.clear();

    filter.reset();
    // Unlike a channel change, a reset sends no note off, so the output has to be silenced by
    // other means if notes are sounding.
    EXPECT_TRUE (out.sent.empty());
    EXPECT_TRUE (listener.calls.empty());
    EXPECT_FALSE (filter.hasHeldNotes());

    filter.handleNoteOff (off (60)); // forgotten: its note off goes nowhere
    EXPECT_TRUE (out.sent.empty());
    // The filter belongs to the fixture and outlives this local listener, so the pointer has to be
    // removed before the test returns.
    filter.removeListener (&listener);
}

TEST_F (NoteFilterTest, DisabledFilterIgnoresNotesAndListenersHearAcceptedOnes)
{
    RecordingListener listener;
    filter.addListener (&listener);
    filter.setTranspose (12);
    filter.handleNoteOn (on (48));
    filter.handleNoteOff (off (48));
    // Listeners get both numbers: 48 as played and 48 + 12 = 60 as sent.
    EXPECT_EQ (listener.calls, (std::vector<std::vector<int>> { { 1, 48, 60 }, { 0, 48, 60 } }));

    filter.handleNoteOn (on (50));
    listener.calls.clear();
    filter.setEnabled (false); // releasing on disable tells no listener
    EXPECT_TRUE (listener.calls.empty());

    // Removes the note off for 62 that disabling sent for the held note 50, so only new output
    // would show up below.
    out.sent.clear();
    filter.handleNoteOn (on (52));
    EXPECT_TRUE (out.sent.empty());
    EXPECT_TRUE (listener.calls.empty());
    filter.removeListener (&listener);

    // Without an output the listeners are still told.
    filter.setEnabled (true);
    filter.setOutput (nullptr);
    filter.addListener (&listener);
    filter.handleNoteOn (on (55));
    EXPECT_EQ (listener.calls.size(), 1u);
    filter.removeListener (&listener);
}

TEST_F (NoteFilterTest, NoteHandlingAllocatesNothing)
{
    // The recording output would grow its vector and allocate, so this one discards the notes.
    struct NullOutput : NoteFilterOutput
    {
        void noteOn (int, float) override {}
        void noteOff (int, float) override {}
    } sink;
    filter.setOutput (&sink);
    const auto noteOn = on (60);
    const auto noteOff = off (60);

    plixtest::ScopedAllocationCounter counter;
    for (int i = 0; i < 100; ++i)
    {
        filter.handleNoteOn (noteOn);
        filter.handleNoteOff (noteOff);
    }
    // Left held on purpose: the channel change then has a note to release, and that path is
    // counted too.
    filter.handleNoteOn (noteOn);
    filter.setMidiChannel (4);
    EXPECT_EQ (counter.count(), 0u);
}
