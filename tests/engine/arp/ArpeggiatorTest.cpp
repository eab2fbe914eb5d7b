/*
 * Checks a single arpeggiator: note order per mode, step and gate timing, ties, latching, the
 * sustain pedal, host jumps and allocation-free running. Most tests configure the arpeggiator,
 * switch its mode on for one sample, press keys, and then walk until enough note ons are recorded.
 * Expected times follow from 120 bpm at 44100 Hz, where a step lasts 5512.5 samples. That is not a
 * whole number, so computed times are compared with a tolerance, while events that must coincide
 * are compared exactly.
 */
#include <gtest/gtest.h>

#include "ArpeggiatorWalk.h"
#include "common/AllocationCounter.h"

namespace
{
    // 120 bpm is 22050 samples per beat, and a quarter of that is 5512.5. Rounding up means that n
    // * stepSamples covers at least n full steps.
    constexpr long stepSamples = 5513; // one step at 120 bpm, 4 ticks per beat, 44100 Hz

    void press (Arpeggiator& arp, std::initializer_list<int> notes)
    {
        for (auto n : notes)
            arp.noteOn (n, 0.8f);
    }

    void release (Arpeggiator& arp, std::initializer_list<int> notes)
    {
        for (auto n : notes)
            arp.noteOff (n, 0.0f);
    }

    // A chord step records several note ons in one sample, so a walk can overshoot the count it
    // was asked for. If v is too short the result is short as well, and the comparison fails
    // instead of reading past the end.
    std::vector<int> firstN (const std::vector<int>& v, size_t n)
    {
        return std::vector<int> (v.begin(), v.begin() + (long) std::min (n, v.size()));
    }

    // Switches the mode on and lets the switch take effect before keys arrive.
    void switchOn (Arpeggiator& arp, ArpeggiatorWalk& walk, int mode)
    {
        // The mode is only acted on when a block is processed. The extra sample also means that
        // keys pressed afterwards first sound at sample 1, not 0.
        arp.setMode (mode);
        walk.run (1);
        walk.flags.clear();
    }
}

TEST (RandomGenerator, Seed1234GivesTheReferenceSequence)
{
    RandomGenerator random; // seeded with 1234
    EXPECT_EQ (random.next(), 3249620827u);
    EXPECT_EQ (random.next(), 3181015026u);
    EXPECT_EQ (random.next(), 1277950083u);

    // Seeding again restarts the sequence, so last ends up as the 1000th number from the seed, not
    // the 1003rd.
    random.seed (1234);
    std::uint32_t last = 0;
    for (int i = 0; i < 1000; ++i) // crosses one regeneration of the 624 words
        last = random.next();
    EXPECT_EQ (last, 638513161u);

    for (int i = 0; i < 1000; ++i)
    {
        EXPECT_LT (random.nextBelow (3), 3u);
        EXPECT_EQ (random.nextBelow (1), 0u);
    }
}

TEST (Arpeggiator, ModeOrdersOverOctavesAndRepeats)
{
    // Each expected list runs past the end of its cycle where it can, to show the wrap. With mode
    // 1, two octaves and two repeats, 60 64 67 plays twice, then 72 76 79 twice, then 60 again.
    // Modes 3 and 4 turn round without doubling the end notes: 60 64 67 64, then 60.
    struct Row { int mode, octaves, repeats; std::vector<int> expected; };
    const Row rows[] = {
        { 1, 2, 1, { 60, 64, 67, 72, 76, 79, 60, 64 } },
        { 1, 2, 2, { 60, 64, 67, 60, 64, 67, 72, 76, 79, 72, 76, 79, 60 } },
        { 2, 2, 1, { 79, 76, 72, 67, 64, 60, 79 } },
        { 2, 2, 2, { 79, 76, 72, 79, 76, 72, 67, 64, 60, 67, 64, 60, 79 } },
        { 3, 1, 1, { 60, 64, 67, 64, 60, 64, 67, 64, 60 } },
        { 3, 2, 2, { 60, 64, 67, 64, 60, 64, 67, 64, 72, 76, 79, 76, 72, 76, 79, 76, 60 } },
        { 4, 1, 1, { 67, 64, 60, 64, 67, 64, 60 } },
        { 4, 2, 2, { 79, 76, 72, 76, 79, 76, 72, 76, 67, 64, 60, 64, 67, 64, 60, 64, 79 } },
        { 6, 2, 2, { 67, 60, 64, 67, 60, 64, 67 } }, // the order played, one octave
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE ("mode " + std::to_string (r.mode) + " octaves " + std::to_string (r.octaves)
                      + " repeats " + std::to_string (r.repeats));
        Arpeggiator arp;
        ArpeggiatorWalk walk ({ &arp });
        arp.setSetting133 (r.octaves);
        arp.setSetting134 (r.repeats);
        switchOn (arp, walk, r.mode);
        // Pressed out of pitch order on purpose: modes 1 to 4 must sort the notes, while mode 6
        // must keep 67, 60, 64.
        press (arp, { 67, 60, 64 });

        walk.runNoteOns ((int) r.expected.size());
        EXPECT_EQ (firstN (walk.noteOns(), r.expected.size()), r.expected);
    }
}

TEST (Arpeggiator, StepsFallOnTheClockAndEndAtItsGateOff)
{
    Arpeggiator arp;
    ArpeggiatorWalk walk ({ &arp });
    switchOn (arp, walk, 1);
    press (arp, { 60 });
    walk.run (2 * stepSamples + 10);

    const auto e = walk.eventsOf (0);
    ASSERT_GE (e.size(), 4u);
    const long start = e[0].sample;
    EXPECT_EQ (e[0].type, 1);
    EXPECT_EQ (e[1].type, 0);
    EXPECT_NEAR ((double) (e[1].sample - start), 2756.25, 1.0); // half a step at gate length 0.5
    EXPECT_EQ (e[2].type, 1);
    EXPECT_NEAR ((double) (e[2].sample - start), 5512.5, 1.0);
    // The walk goes 10 samples beyond two steps, so the third step, numbered 2, has just begun.
    EXPECT_EQ (arp.getCurrentStep(), 2);
}

TEST (Arpeggiator, ModeFivePicksHeldNotesInTheirOctaves)
{
    Arpeggiator arp;
    ArpeggiatorWalk walk ({ &arp });
    arp.setSetting133 (2);
    switchOn (arp, walk, 5);
    press (arp, { 60, 64 });
    // The picks vary, so only membership is checked: each held note, either as played or 12
    // semitones up.
    walk.runNoteOns (40);

    for (auto n : walk.noteOns())
        EXPECT_TRUE (n == 60 || n == 64 || n == 72 || n == 76) << n;
}

TEST (Arpeggiator, ChordModeMovesTheOctaveOnlyAtStepZero)
{
    Arpeggiator arp;
    ArpeggiatorWalk walk ({ &arp });
    arp.setSetting133 (2);
    arp.setFlag139 (true);
    // With two steps per pattern each octave lasts two chords: 3 notes * 2 steps * 2 octaves gives
    // the 12 note ons expected below.
    arp.setPatternLength (2);
    switchOn (arp, walk, 1);
    press (arp, { 64, 60, 67 });
    walk.runNoteOns (12);

    // Every step plays all held notes (in the order latched).
    const std::vector<int> expected { 64, 60, 67, 64, 60, 67, 76, 72, 79, 76, 72, 79 };
    EXPECT_EQ (firstN (walk.noteOns(), 12), expected);
}

TEST (Arpeggiator, UngatedStepStillAdvancesTheOrder)
{
    Arpeggiator arp;
    ArpeggiatorWalk walk ({ &arp });
    arp.setPatternLength (3);
    arp.setStepGate (1, false);
    arp.setStepGate (99, false); // ignored
    switchOn (arp, walk, 1);
    press (arp, { 60, 64, 67 });
    walk.runNoteOns (4);

    // Step 1 is silent but still uses up 64, so step 2 plays 67, and the three-step pattern then
    // starts again at 60.
    EXPECT_EQ (firstN (walk.noteOns(), 4), (std::vector<int> { 60, 67, 60, 67 }));
}

TEST (Arpeggiator, TiedStepSoundsThroughTheNextStep)
{
    Arpeggiator arp;
    ArpeggiatorWalk walk ({ &arp });
    arp.setPatternLength (4);
    // Step 0 is tied into step 1, so 60 sounds for one and a half steps, 5512.5 + 2756.25 =
    // 8268.75 samples, and 64 has to wait for step 2.
    arp.setStepTie (0, true);
    switchOn (arp, walk, 1);
    press (arp, { 60, 64, 67 });
    walk.runNoteOns (3);

    const auto e = walk.eventsOf (0);
    ASSERT_GE (e.size(), 4u);
    const long start = e[0].sample;
    EXPECT_EQ (e[0].type, 1);
    EXPECT_EQ (e[0].note, 60);
    // The note off comes at the gate off of step 1, which started no note.
    EXPECT_EQ (e[1].type, 0);
    EXPECT_EQ (e[1].note, 60);
    EXPECT_NEAR ((double) (e[1].sample - start), 5512.5 + 2756.25, 1.0);
    // The order did not move on the tied-over step.
    EXPECT_EQ (e[2].type, 1);
    EXPECT_EQ (e[2].note, 64);
    EXPECT_NEAR ((double) (e[2].sample - start), 2 * 5512.5, 1.0);
}

TEST (Arpeggiator, FullGateLengthIsLegato)
{
    Arpeggiator arp;
    ArpeggiatorWalk walk ({ &arp });
    arp.setGateLength (1.0);
    switchOn (arp, walk, 1);
    press (arp, { 60, 64 });
    walk.runNoteOns (3);

    const auto e = walk.eventsOf (0);
    ASSERT_GE (e.size(), 5u);
    // Each step's note off follows the next step's note on at the same sample.
    EXPECT_EQ (e[0].type, 1); EXPECT_EQ (e[0].note, 60);
    EXPECT_EQ (e[1].type, 1); EXPECT_EQ (e[1].note, 64);
    EXPECT_EQ (e[2].type, 0); EXPECT_EQ (e[2].note, 60);
    // The order within the sample matters: the new note starts before the old one ends, so there
    // is no gap between them.
    EXPECT_EQ (e[1].sample, e[2].sample);
    EXPECT_EQ (e[3].type, 1); EXPECT_EQ (e[3].note, 60);
    EXPECT_EQ (e[4].type, 0); EXPECT_EQ (e[4].note, 64);

    // A single repeated note is released just before it sounds again.
    Arpeggiator single;
    ArpeggiatorWalk walk1 ({ &single });
    single.setGateLength (1.0);
    switchOn (single, walk1, 1);
    press (single, { 60 });
    walk1.runNoteOns (2);
    const auto s = walk1.eventsOf (0);
    // Exactly on, off, on. With a single pitch the off has to come first, because an off after the
    // second on would match the new note as well.
    ASSERT_EQ (s.size(), 3u);
    EXPECT_EQ (s[1].type, 0);
    EXPECT_EQ (s[2].type, 1);
    EXPECT_EQ (s[1].sample, s[2].sample);
}

TEST (Arpeggiator, InsertedAndReleasedNotesKeepTheOrderGoing)
{
    {
        SCOPED_TRACE ("inserting 62 while 64 plays");
        Arpeggiator arp;
        ArpeggiatorWalk walk ({ &arp });
        switchOn (arp, walk, 1);
        press (arp, { 60, 64 });
        walk.runNoteOns (2);
        press (arp, { 62 });
        // The count is a total since the events began, so 5 asks for three more notes after the
        // first two.
        walk.runNoteOns (5);
        // The position follows 64 when 62 moves it from index 1 to 2, so the order wraps to 60
        // next. Staying at index 1 would have played 64 twice in a row.
        EXPECT_EQ (walk.noteOns(), (std::vector<int> { 60, 64, 60, 62, 64 }));
    }
    {
        SCOPED_TRACE ("releasing the note being played");
        Arpeggiator arp;
        ArpeggiatorWalk walk ({ &arp });
        switchOn (arp, walk, 1);
        press (arp, { 60, 64, 67 });
        walk.runNoteOns (2);
        release (arp, { 64 });
        walk.runNoteOns (4);
        // Removing 64 moves 67 down to index 1, and it must still be the next note. Stepping on to
        // index 2 would skip it and wrap to 60.
        EXPECT_EQ (walk.noteOns(), (std::vector<int> { 60, 64, 67, 60 }));
    }
}

TEST (Arpeggiator, HoldModes)
{
    {
        SCOPED_TRACE ("latch with replacement");
        Arpeggiator arp;
        ArpeggiatorWalk walk ({ &arp });
        arp.setHoldMode (2);
        switchOn (arp, walk, 1);
        press (arp, { 60, 64 });
        walk.run (1);
        release (arp, { 60, 64 });
        walk.runNoteOns (4);
        // The chord goes on although both keys are up, because hold mode 2 keeps notes until a new
        // key arrives.
        EXPECT_EQ (walk.noteOns(), (std::vector<int> { 60, 64, 60, 64 }));
        EXPECT_EQ (arp.getNumHeldNotes(), 2);

        press (arp, { 67 });
        walk.run (1);
        EXPECT_EQ (arp.getNumHeldNotes(), 1); // the new key replaced the latched chord
        walk.runNoteOns (6);
        // The first four notes are the old chord; after the replacement only 67 is left to repeat.
        EXPECT_EQ (walk.noteOns(), (std::vector<int> { 60, 64, 60, 64, 67, 67 }));
    }
    {
        SCOPED_TRACE ("toggle");
        Arpeggiator arp;
        ArpeggiatorWalk walk ({ &arp });
        arp.setHoldMode (3);
        switchOn (arp, walk, 1);
        press (arp, { 60, 64 });
        walk.run (1);
        release (arp, { 60, 64 }); // key ups do nothing
        EXPECT_EQ (arp.getNumHeldNotes(), 2);
        press (arp, { 60 });       // a latched key toggles off
        release (arp, { 60 });
        EXPECT_EQ (arp.getNumHeldNotes(), 1);
        walk.runNoteOns (4);
        // The first 60 sounded in the single sample walked before it was toggled off. After that
        // 64 is the only latched note.
        EXPECT_EQ (walk.noteOns(), (std::vector<int> { 60, 64, 64, 64 }));

        // Back to hold mode 0: the latched notes whose keys are up go.
        arp.setHoldMode (0);
        walk.run (1);
        EXPECT_EQ (arp.getNumHeldNotes(), 0);
    }
}

TEST (Arpeggiator, SustainPedalHoldsReleasedKeysUntilItGoesUp)
{
    Arpeggiator arp;
    ArpeggiatorWalk walk ({ &arp });
    switchOn (arp, walk, 1);
    arp.setSustainPedal (true);
    press (arp, { 60, 64 });
    walk.run (10);
    release (arp, { 60, 64 });
    walk.runNoteOns (4);
    EXPECT_EQ (walk.noteOns(), (std::vector<int> { 60, 64, 60, 64 }));
    EXPECT_TRUE (arp.isRunning());

    arp.setSustainPedal (false);
    // With the flags cleared, the stop checked below has to come within the next two samples.
    walk.flags.clear();
    walk.run (1);
    walk.run (1);
    EXPECT_EQ (arp.getNumHeldNotes(), 0);
    EXPECT_FALSE (arp.isRunning());
    EXPECT_EQ (arp.getCurrentStep(), -1);
    ASSERT_FALSE (walk.flags.empty());
    EXPECT_TRUE (walk.flags.back().stopped);
    // The sounding note was switched off.
    EXPECT_EQ (walk.events.back().type, 0);
}

TEST (Arpeggiator, SwitchingTheModeOnRaisesModeSwitchedAndKeepsKeysPressed)
{
    Arpeggiator arp;
    ArpeggiatorWalk walk ({ &arp });
    press (arp, { 60 }); // mode 0: passed straight through
    walk.run (1);
    ASSERT_EQ (walk.events.size(), 1u);
    EXPECT_EQ (walk.events[0].note, 60);
    // Nothing was walked beforehand, so the passed-through note lands on sample 0.
    EXPECT_EQ (walk.events[0].sample, 0);
    // Off, it runs with a key down but shows no step.
    walk.run (2 * stepSamples);
    EXPECT_TRUE (arp.isRunning());
    EXPECT_EQ (arp.getCurrentStep(), -1);

    arp.setMode (1);
    walk.run (1);
    ASSERT_FALSE (walk.flags.empty());
    EXPECT_TRUE (walk.flags.back().modeSwitched);
    // The key still counts as pressed after the switch although no note is latched, so the two
    // counts can differ.
    EXPECT_EQ (arp.getPressedCount(), 1);
    EXPECT_GE (arp.getCurrentStep(), 0);

    press (arp, { 60 });   // still marked as pressed: ignored
    EXPECT_EQ (arp.getNumHeldNotes(), 0);
    release (arp, { 60 });
    press (arp, { 60 });   // pressed again: now it latches
    EXPECT_EQ (arp.getNumHeldNotes(), 1);

    // Between two non-zero modes nothing is dropped.
    walk.flags.clear();
    arp.setMode (2);
    walk.run (1);
    EXPECT_EQ (arp.getNumHeldNotes(), 1);
    for (const auto& f : walk.flags)
        EXPECT_FALSE (f.modeSwitched);
}

TEST (Arpeggiator, StartTimingAgainstTheTickGrid)
{
    // Offsets are fractions of a tick past the grid point at beat 4. A start 1/48 of a tick late
    // still plays at once, while one 1/12 late waits for the next tick, 11/12 * 5512.5, or about
    // 5053 samples.
    struct Row { double offsetInTicks; bool playsAtOnce; };
    const Row rows[] = { { 0.0, true }, { 1.0 / 48.0, true }, { 1.0 / 12.0, false } };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.offsetInTicks);
        Arpeggiator arp;
        ArpeggiatorWalk walk ({ &arp });
        {
            // The transport setters are called with the arpeggiator's lock held, as in the walk's
            // constructor; setMode and noteOn are called without it.
            const juce::ScopedLock sl (arp.getLock());
            arp.setHostPlaying (true);
            arp.setHostPosition (4.0 + 0.25 * r.offsetInTicks);
        }
        switchOn (arp, walk, 1);
        press (arp, { 60 });
        walk.runNoteOns (1);
        ASSERT_EQ (walk.events.size(), 1u);

        if (r.playsAtOnce)
            EXPECT_EQ (walk.events[0].sample, 1);
        else
            EXPECT_NEAR ((double) walk.events[0].sample, 1 + (1.0 - r.offsetInTicks) * 5512.5, 2.0);
    }
}

TEST (Arpeggiator, HostJumpBackRealignsToTheNearestTick)
{
    Arpeggiator arp;
    ArpeggiatorWalk walk ({ &arp });
    {
        const juce::ScopedLock sl (arp.getLock());
        arp.setHostPlaying (true);
        arp.setHostPosition (8.0);
    }
    switchOn (arp, walk, 1);
    press (arp, { 60, 64, 67 });
    walk.runNoteOns (2);
    walk.run (1000);
    EXPECT_DOUBLE_EQ (arp.getAnchor(), 8.0);

    {
        const juce::ScopedLock sl (arp.getLock());
        arp.setHostPosition (2.1); // back by several beats, before the anchor
        EXPECT_TRUE (arp.wasRealigned());
        EXPECT_DOUBLE_EQ (arp.getAnchor(), 2.0);
        // A walked step clears the block flags itself. This jump happens between steps, so the
        // flag has to be cleared by hand or the next check would still see it.
        arp.clearBlockFlags();

        arp.setHostPosition (2.2); // forward again: no realignment
        EXPECT_FALSE (arp.wasRealigned());
    }

    // The pattern goes on from its place, on the host's new grid: the next step at 2.25.
    walk.events.clear();
    // Taken before walking on, so that the distance to the next note counts from host position
    // 2.2.
    const long jumpSample = walk.sample;
    walk.runNoteOns (1);
    ASSERT_FALSE (walk.events.empty());
    const auto& on = walk.events.back();
    EXPECT_EQ (on.note, 67);
    // One beat is 22050 samples, so the 0.05 beats from 2.2 to 2.25 take about 1102 samples.
    EXPECT_NEAR (2.2 + (double) (on.sample - jumpSample) / 22050.0, 2.25, 1.0e-4);
}

TEST (Arpeggiator, OctavesGoAboveMidiRange)
{
    Arpeggiator arp;
    ArpeggiatorWalk walk ({ &arp });
    arp.setSetting133 (9); // clamped to 4
    switchOn (arp, walk, 1);
    press (arp, { 100 });
    walk.runNoteOns (4);
    // The fourth octave is 100 + 3 * 12 = 136. Notes above 127 are neither folded back nor
    // dropped.
    EXPECT_EQ (walk.noteOns(), (std::vector<int> { 100, 112, 124, 136 }));
}

TEST (Arpeggiator, ClearNotesForgetsEverythingSilently)
{
    Arpeggiator arp;
    ArpeggiatorWalk walk ({ &arp });
    switchOn (arp, walk, 1);
    press (arp, { 60, 64 });
    walk.runNoteOns (1);

    walk.events.clear();
    {
        const juce::ScopedLock sl (arp.getLock());
        arp.clearNotes();
    }
    EXPECT_EQ (arp.getPressedCount(), 0);
    EXPECT_EQ (arp.getNumHeldNotes(), 0);
    // Two steps are long enough for the gate off of the interrupted note to have shown up, had it
    // still been pending.
    walk.run (2 * stepSamples);
    EXPECT_TRUE (walk.events.empty()); // no note off: the processor has reset the layer
    EXPECT_FALSE (arp.isRunning());

    release (arp, { 60, 64 }); // key ups of forgotten keys are ignored
    walk.run (1);
    EXPECT_TRUE (walk.events.empty());
}

TEST (Arpeggiator, WalkAllocatesNothing)
{
    Arpeggiator arp;
    ArpeggiatorWalk walk ({ &arp });
    arp.setSetting133 (4);
    arp.setFlag139 (true);
    switchOn (arp, walk, 3);
    // Space is reserved before the counter exists, so that recording events and flags does not
    // count as an allocation.
    walk.events.reserve (100000);
    walk.flags.reserve (100000);

    // The lock is taken here and step() is called directly, because run() builds a vector of locks
    // and would itself allocate.
    const juce::ScopedLock sl (arp.getLock());
    plixtest::ScopedAllocationCounter counter;
    for (int n = 40; n < 100; ++n)
        arp.noteOn (n, 0.7f);
    for (int i = 0; i < 8 * stepSamples; ++i)
        walk.step();
    for (int n = 40; n < 100; ++n)
        arp.noteOff (n, 0.0f);
    arp.setMode (0);
    for (int i = 0; i < 100; ++i)
        walk.step();
    arp.noteOn (60, 1.0f); // pass-through
    walk.step();
    EXPECT_EQ (counter.count(), 0u);
    // Guards against an empty pass: a count of zero allocations means little unless notes were
    // actually played.
    EXPECT_GT (walk.events.size(), 100u);
}
