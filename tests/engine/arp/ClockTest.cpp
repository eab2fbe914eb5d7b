/*
 * Steps Clock and ShuffledClock sample by sample and checks on which sample the gate turns on or
 * off. The tests set a clock up, start it and drive it through run(), which keeps what the clock
 * reports after each processSample() that returned true. Even states mean gate on and odd ones
 * gate off; the shuffled clock counts 0 to 3 over a pair of ticks. Expected samples are the target
 * in beats times the samples per beat, rounded up.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/AllocationCounter.h"
#include "engine/arp/Clock.h"
#include "engine/arp/ShuffledClock.h"

namespace
{
    // The sample index counts from 0 in each run() call, so a second run on the same clock does
    // not continue the numbering.
    struct Change { int sample; int state; bool first; double position; };

    // Steps a clock and records every change with the position at which it happened.
    std::vector<Change> run (Clock& clock, int samples)
    {
        std::vector<Change> changes;
        for (int i = 0; i < samples; ++i)
            if (clock.processSample())
                changes.push_back ({ i, clock.getState(), clock.isFirstChange(), clock.getPositionAtChange() });
        return changes;
    }

    // At the default tempo a beat is 44100 * 60 / 120 = 22050 samples and a tick 5512.5. The gate
    // length is not set here; tests that leave it alone expect half a tick.
    void setUp (Clock& clock, double bpm = 120.0)
    {
        clock.setSampleRate (44100.0);
        clock.setBpm (bpm);
        clock.setTicksPerBeat (4.0);
    }

    // Counts the virtual call and then passes it on, so the schedule still works as in a plain
    // Clock.
    struct CountingClock : Clock
    {
        int recomputes = 0;
        void updateSchedule() noexcept override { ++recomputes; Clock::updateSchedule(); }
    };

    struct RecordingListener : Clock::Listener
    {
        int running = 0, gate = 0;
        void clockRunningChanged (Clock*) override { ++running; }
        void clockGateChanged (Clock*) override { ++gate; }
    };
}

TEST (Clock, GateOnAndOffAtExactSamples)
{
    Clock clock;
    setUp (clock);
    clock.start (0.0);

    // 0.125 * 22050 = 2756.25 gives sample 2757, and 0.25 * 22050 = 5512.5 gives 5513. The run
    // stops soon after the second tick, so the gate is still on at the end.
    const auto changes = run (clock, 5600);
    ASSERT_EQ (changes.size(), 3u);
    EXPECT_EQ (changes[0].sample, 0);
    EXPECT_EQ (changes[0].state, 0);
    EXPECT_TRUE (changes[0].first);
    EXPECT_EQ (changes[1].sample, 2757);   // first sample at or after 0.125 beat
    EXPECT_EQ (changes[1].state, 1);
    EXPECT_FALSE (changes[1].first);
    EXPECT_EQ (changes[2].sample, 5513);   // first sample at or after 0.25 beat
    EXPECT_EQ (changes[2].state, 0);
    EXPECT_TRUE (clock.isGateOn());
}

TEST (Clock, SteadyRunningStaysOnTheGrid)
{
    Clock clock;
    setUp (clock, 137.0);
    clock.setGateLength (0.3);
    clock.start (0.0);

    const double samplesPerBeat = 44100.0 * 60.0 / 137.0;
    // 16 beats of 4 ticks with 2 changes each make 128. The cast rounds 309021.9 down, so the tick
    // at beat 16 is not reached.
    const auto changes = run (clock, (int) (samplesPerBeat * 16));
    ASSERT_EQ (changes.size(), 128u);

    for (size_t i = 0; i < changes.size(); ++i)
    {
        // Changes come in on/off pairs: i = 5 is the off of tick 2, due at 0.5 + 0.075 = 0.575
        // beat.
        const int tick = (int) i / 2;
        const double target = tick * 0.25 + (i % 2 == 1 ? 0.25 * 0.3 : 0.0);
        EXPECT_EQ (changes[i].state, (int) (i % 2));
        // At or after the target, and less than one sample late.
        EXPECT_GE (changes[i].position, target - 1e-9) << i;
        EXPECT_LT (changes[i].position, target + 1.0 / samplesPerBeat + 1e-9) << i;
    }
}

TEST (Clock, NegativeStartWaitsForZero)
{
    Clock clock;
    setUp (clock);
    clock.start (-0.1);
    EXPECT_DOUBLE_EQ (clock.getPosition(), -0.1);

    const auto changes = run (clock, 3000);
    ASSERT_FALSE (changes.empty());
    EXPECT_NEAR (changes[0].sample, 2205, 1);   // 0.1 beat at 22050 samples per beat
    EXPECT_GE (changes[0].position, 0.0);
    EXPECT_EQ (changes[0].state, 0);
    EXPECT_TRUE (changes[0].first);
}

TEST (Clock, StartWhileRunningChangesNothing)
{
    Clock clock;
    setUp (clock);
    clock.start (0.0);
    run (clock, 1000);
    const double position = clock.getPosition();

    // 3.0 is itself a tick, so a clock that took the new position would report a change on the
    // next step. The true next change is not due until sample 2757.
    clock.start (3.0);
    EXPECT_DOUBLE_EQ (clock.getPosition(), position);
    EXPECT_FALSE (clock.processSample());
}

TEST (Clock, FullGateTurnsOffAtTickAndOnAtNextSample)
{
    Clock clock;
    setUp (clock);
    // With a full gate the off falls due together with the next tick. One step reports one change,
    // so sample 5513 takes the off and 5514 the on.
    clock.setGateLength (1.0);
    clock.start (0.0);

    const auto changes = run (clock, 11100);
    ASSERT_GE (changes.size(), 5u);
    EXPECT_EQ (changes[0].sample, 0);
    EXPECT_EQ (changes[1].sample, 5513);
    EXPECT_EQ (changes[1].state, 1);
    EXPECT_EQ (changes[2].sample, 5514);
    EXPECT_EQ (changes[2].state, 0);
    // 0.5 beat is sample 11025 exactly; the summed position may reach it one sample later.
    EXPECT_GE (changes[3].position, 0.5);
    EXPECT_NEAR (changes[3].sample, 11025, 1);
    EXPECT_EQ (changes[4].sample, changes[3].sample + 1);
    EXPECT_EQ (changes[4].state, 0);
}

TEST (Clock, StopAndResetRestartTheGate)
{
    Clock clock;
    setUp (clock);
    clock.start (0.0);
    run (clock, 3000);
    EXPECT_TRUE (clock.isGateOff());

    // 3000 samples is past the off at 2757. A reset keeps the clock running and makes the very
    // next step report gate on as a first change.
    clock.reset();
    EXPECT_TRUE (clock.isRunning());
    EXPECT_TRUE (clock.processSample());
    EXPECT_TRUE (clock.isGateOn());
    EXPECT_TRUE (clock.isFirstChange());

    clock.stop();
    EXPECT_FALSE (clock.isRunning());
    // A stopped clock is neither on nor off, so isGateOff() is not the opposite of isGateOn().
    EXPECT_FALSE (clock.isGateOn());
    EXPECT_FALSE (clock.isGateOff());
    EXPECT_TRUE (run (clock, 10000).empty());
    EXPECT_DOUBLE_EQ (clock.getPosition(), 0.0);
}

TEST (Clock, EqualSettingDoesNotRecompute)
{
    CountingClock clock;
    setUp (clock);
    clock.start (0.0);
    run (clock, 100);
    // Read after the first run, so the initial schedule is not counted. No gate change falls due
    // in the samples that follow, so a higher count points to the setters.
    const int before = clock.recomputes;

    clock.setBpm (120.0);
    clock.setGateLength (0.5);
    clock.setTicksPerBeat (4.0);
    clock.setSampleRate (44100.0);
    run (clock, 100);
    EXPECT_EQ (clock.recomputes, before);

    clock.setBpm (121.0);
    // One step is enough to catch a recompute that the setter leaves to processSample().
    run (clock, 1);
    EXPECT_EQ (clock.recomputes, before + 1);
}

TEST (Clock, UnusableTempoHoldsState)
{
    // bpm starts at 0; non-finite or negative values must not reach the sample countdown.
    for (double bpm : { 0.0, -120.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() })
    {
        Clock clock;
        clock.setBpm (bpm);
        clock.start (0.0);
        EXPECT_TRUE (run (clock, 1000).empty()) << bpm;
        EXPECT_DOUBLE_EQ (clock.getPosition(), 0.0);

        // The clock has been running since start() with its position held at 0, so a usable tempo
        // brings tick 0 on the first sample. Sample 2757 also rests on the default rate and ticks
        // per beat, as setUp() is not called here.
        clock.setBpm (120.0);
        const auto changes = run (clock, 3000);
        ASSERT_EQ (changes.size(), 2u) << bpm;
        EXPECT_EQ (changes[0].sample, 0);
        EXPECT_EQ (changes[1].sample, 2757);

        clock.setBpm (0.0);
        EXPECT_TRUE (run (clock, 100000).empty()) << bpm;
        EXPECT_TRUE (clock.isGateOff());
    }

    Clock broken;
    setUp (broken);
    broken.setTicksPerBeat (0.0);
    broken.start (0.0);
    EXPECT_TRUE (run (broken, 1000).empty());
    EXPECT_FALSE (broken.isNearerPreviousTick());
}

TEST (Clock, VerySlowTempoDoesNotOverflowTheCountdown)
{
    Clock clock;
    // A beat lasts 2.646e15 samples here, so the off at 0.125 beat is about 3.3e14 samples away,
    // more than a 32-bit int holds. Only the on at sample 0 may appear.
    setUp (clock, 1.0e-9);
    clock.start (0.0);
    const auto changes = run (clock, 1000);
    ASSERT_EQ (changes.size(), 1u);
    EXPECT_TRUE (clock.isGateOn());
}

TEST (Clock, NearerPreviousTick)
{
    // Ticks are 0.25 beat apart: 1.3 is 0.05 after 1.25 and 0.2 before 1.5, so true. The midpoint
    // 0.125, a position on a tick and a negative position give false.
    const struct { double position; bool nearer; } cases[] = {
        { 0.0, false }, { 0.001, true }, { 0.1, true }, { 0.125, false },
        { 0.2, false }, { 0.25, false }, { 1.3, true }, { -0.1, false },
    };

    Clock clock;
    for (auto c : cases)
    {
        clock.setPosition (c.position);
        EXPECT_EQ (clock.isNearerPreviousTick(), c.nearer) << c.position;
    }

    // Shuffle 0.5: ticks at 0, 0.375, 0.5, 0.875 beat.
    ShuffledClock shuffled;
    shuffled.setShuffle (0.5);
    // The steps are uneven, so the midpoints are 0.1875 and 0.4375: 0.2 and 0.45 lie just past
    // them, 0.4 before.
    for (auto [position, nearer] : { std::pair { 0.1, true }, { 0.2, false }, { 0.4, true }, { 0.45, false }, { 0.375, false } })
    {
        shuffled.setPosition (position);
        EXPECT_EQ (shuffled.isNearerPreviousTick(), nearer) << position;
    }
}

TEST (Clock, NoMessageAndNoAllocationWithoutListeners)
{
    Clock clock;
    setUp (clock);
    ShuffledClock shuffled;
    setUp (shuffled);
    shuffled.setShuffle (0.3);

    plixtest::ScopedAllocationCounter counter;
    clock.start (0.0);
    shuffled.start (0.0);
    int changes = 0;
    // 44100 samples are 2 beats, so each clock makes 16 changes, 32 together.
    for (int i = 0; i < 44100; ++i)
        changes += (clock.processSample() ? 1 : 0) + (shuffled.processSample() ? 1 : 0);
    clock.stop();

    EXPECT_EQ (counter.count(), 0u);
    EXPECT_GT (changes, 30);
    EXPECT_FALSE (clock.isUpdatePending());
    EXPECT_FALSE (shuffled.isUpdatePending());
}

TEST (Clock, ListenersHearOnTheMessageThread)
{
    Clock clock;
    setUp (clock);
    RecordingListener listener;
    clock.addListener (&listener);

    clock.start (0.0);
    run (clock, 3000);   // on, then off: one coalesced notification
    EXPECT_TRUE (clock.isUpdatePending());
    // The shared 20 ms timer drains it; a loaded machine can hold that timer up.
    for (int i = 0; i < 500 && clock.isUpdatePending(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_EQ (listener.running, 1);
    EXPECT_EQ (listener.gate, 1);

    // Removed before the stop, so the change of running state has no one to tell and leaves no
    // update pending.
    clock.removeListener (&listener);
    clock.stop();
    EXPECT_FALSE (clock.isUpdatePending());
}

TEST (ShuffledClock, NoShuffleMatchesTheStraightClock)
{
    Clock straight;
    ShuffledClock shuffled;
    for (Clock* c : { &straight, (Clock*) &shuffled })
    {
        setUp (*c, 133.0);
        c->setGateLength (0.4);
        c->start (0.0);
    }

    const auto a = run (straight, 60000);
    const auto b = run (shuffled, 60000);
    ASSERT_EQ (a.size(), b.size());
    ASSERT_GT (a.size(), 20u);
    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ (a[i].sample, b[i].sample) << i;
        EXPECT_EQ (a[i].state, b[i].state % 2) << i;
    }
}

TEST (ShuffledClock, ShuffleDelaysEverySecondTick)
{
    ShuffledClock clock;
    setUp (clock);
    clock.setShuffle (0.5);
    clock.start (0.0);

    // 2 beats hold 4 pairs with 4 states each; the 10 extra samples let in the on at beat 2 as
    // number 17.
    const auto changes = run (clock, 2 * 22050 + 10);
    ASSERT_EQ (changes.size(), 17u);
    const double oneSample = 1.0 / 22050.0;
    // Pair of 0.5 beat: first tick 0 (gate to 0.1875), second 0.375 (gate to 0.4375).
    const double targets[] = { 0.0, 0.1875, 0.375, 0.4375 };
    for (size_t i = 0; i < changes.size(); ++i)
    {
        const double target = 0.5 * (double) (i / 4) + targets[i % 4];
        EXPECT_EQ (changes[i].state, (int) (i % 4)) << i;
        EXPECT_GE (changes[i].position, target - 1e-9) << i;
        EXPECT_LT (changes[i].position, target + oneSample + 1e-9) << i;
        EXPECT_EQ (clock.isGateOn(), clock.getState() % 2 == 0);
    }
}
