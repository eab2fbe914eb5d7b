/*
 * Checks a lock over a range of parameter indexes: how its bounds are normalised, which indexes it
 * blocks, and when its listeners hear of a toggle. Covering a parameter and locking an index are
 * separate questions, since locking also needs the padlock to be engaged. Toggling takes effect at
 * once, but listeners are told later from the message loop.
 */
#include "framework/parameters/IntParameter.h"
#include "framework/parameters/ParameterPadlockRange.h"

#include <gtest/gtest.h>

TEST (ParameterPadlock, RangesAreOrderedAndStartAtZero)
{
    struct Case { int a, b, low, high; };
    // Swapped ends are put in order and negative ends are raised to 0, so { -5, -1 } collapses to
    // 0..0.
    const Case cases[] = { { 2000, 1003, 1003, 2000 }, { -5, 10, 0, 10 }, { -5, -1, 0, 0 }, { 7, 7, 7, 7 } };

    for (const auto& c : cases)
    {
        ParameterPadlockRange padlock;
        padlock.setRange (c.a, c.b);
        EXPECT_EQ (padlock.getLow(), c.low);
        EXPECT_EQ (padlock.getHigh(), c.high);
    }
}

TEST (ParameterPadlock, LocksExactlyItsRangeWhileEngaged)
{
    ParameterPadlockRange padlock (1003, 1100);
    IntParameter inside (1050, "in", 0, 1, 0), outside (1101, "out", 0, 1, 0);

    // A new padlock is not engaged, so even indexes inside its range are free.
    for (const int index : { 1002, 1003, 1050, 1100, 1101 })
        EXPECT_FALSE (padlock.isLocked (index)) << index;

    padlock.toggle();
    EXPECT_TRUE (padlock.isEngaged());

    // Both ends belong to the range; 1002 and 1101 are the nearest indexes outside it.
    for (const int index : { 1003, 1050, 1100 })
        EXPECT_TRUE (padlock.isLocked (index)) << index;

    for (const int index : { 1002, 1101, -1 })
        EXPECT_FALSE (padlock.isLocked (index)) << index;

    EXPECT_TRUE (padlock.coversParameter (&inside));
    EXPECT_FALSE (padlock.coversParameter (&outside));
    EXPECT_FALSE (padlock.coversParameter (nullptr));
}

TEST (ParameterPadlock, ListenersHearOnTheMessageThread)
{
    struct Counter : ParameterPadlock::Listener
    {
        void padlockChanged (ParameterPadlock* p) override { ++calls; last = p; }
        int calls = 0;
        ParameterPadlock* last = nullptr;
    };

    Counter counter;
    ParameterPadlockRange padlock (0, 10);
    padlock.addListener (&counter);
    // The second registration must be ignored, or the single pending call would be counted twice.
    padlock.addListener (&counter);

    padlock.toggle();
    padlock.toggle();
    EXPECT_FALSE (padlock.isEngaged());
    EXPECT_EQ (counter.calls, 0);  // nothing before the message loop runs

    auto* mm = juce::MessageManager::getInstance();

    for (int i = 0; i < 500 && counter.calls == 0; ++i)
        mm->runDispatchLoopUntil (10);

    mm->runDispatchLoopUntil (30);
    EXPECT_EQ (counter.calls, 1);  // two quick toggles, one call
    EXPECT_EQ (counter.last, &padlock);

    padlock.removeListener (&counter);
    padlock.toggle();
    mm->runDispatchLoopUntil (30);
    EXPECT_EQ (counter.calls, 1);
}
