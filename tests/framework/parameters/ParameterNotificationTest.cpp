/*
 * Checks who is told about a parameter change, on which thread and how often. Listeners are called
 * directly by the setter on its own thread, while controllers are refreshed later from the message
 * loop, with many changes merged into one refresh. The helpers count or log these calls, and the
 * message loop is pumped by hand so that deferred refreshes can happen inside a test. The last
 * case also demands that setting values off the message thread allocates no memory.
 */
#include "framework/parameters/BoolParameter.h"
#include "framework/parameters/FloatParameter.h"
#include "framework/parameters/IntParameter.h"
#include "framework/parameters/ParameterController.h"
#include "framework/parameters/StringParameter.h"

#include "common/AllocationCounter.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
    // The counters are atomic because listeners run on the thread that sets the value, which is a
    // second thread in the allocation test.
    struct NotificationCounter : Parameter::Listener
    {
        void parameterValueChanged (Parameter*) override { ++changes; }
        void parameterChangeGestureBegin (Parameter*) override { ++begins; }
        void parameterChangeGestureEnd (Parameter*) override { ++ends; }
        std::atomic<int> changes { 0 }, begins { 0 }, ends { 0 };
    };

    struct OrderRecorder : Parameter::Listener
    {
        // The log is held by reference and shared by several recorders, so it must outlive them;
        // the ids then show the order of the calls.
        OrderRecorder (std::vector<int>& l, int i) : log (l), id (i) {}
        void parameterValueChanged (Parameter*) override { log.push_back (id); }
        std::vector<int>& log;
        int id;
    };

    struct CountingController : ParameterController
    {
        void updateFromParameter (Parameter* p) override
        {
            ++updates;
            lastShown = p->getIntValue();
            // This also covers the immediate update made while attaching, so tests must attach on
            // the message thread.
            EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        }
        int updates = 0, lastShown = -1;
    };

    // Runs the message loop until the controller has refreshed (without a
    // deadline in the assertion), then a little longer to catch extra refreshes.
    void waitForRefresh (const CountingController& controller, int before)
    {
        auto* mm = juce::MessageManager::getInstance();

        // The wait ends at the first refresh and gives up after about 500 * 10 ms = 5 s, so a slow
        // machine does not fail the test and a lost refresh does not hang it.
        for (int i = 0; i < 500 && controller.updates == before; ++i)
            mm->runDispatchLoopUntil (10);

        // Three more refresh intervals give a wrongly repeated refresh time to show up in the
        // count.
        mm->runDispatchLoopUntil (3 * LockFreeAsyncUpdater::refreshIntervalMs);
    }
}

TEST (ParameterNotification, EqualValueAndNotifyOff)
{
    NotificationCounter listener;
    IntParameter p (1, "i", 0, 10, 0);
    p.addListener (&listener);
    p.addListener (&listener);  // duplicates are ignored
    p.addListener (nullptr);

    p.setIntValue (3);
    p.setIntValue (3);
    p.setFloatValue (3.4f);  // truncates to the same value
    // The duplicate registration would have made this 2, and the repeated or truncated 3 would
    // have added more.
    EXPECT_EQ (listener.changes, 1);

    p.setIntValue (5, false);
    EXPECT_EQ (listener.changes, 1);
    // Switching the notification off silences the listener but still stores the value.
    EXPECT_EQ (p.getIntValue(), 5);

    FloatParameter f (2, "f", 0.0f, 1.0f, 0.0f);
    f.addListener (&listener);
    f.setFloatValue (-0.0f);  // compares equal to 0
    f.setText ("0.5");
    // Parsed values are compared, not texts: "0.50" is the same 0.5, so this call is silent.
    f.setText ("0.50");
    // One change came from the integer and one from the first setText; negative zero and "0.50"
    // added none.
    EXPECT_EQ (listener.changes, 2);

    StringParameter s (3, "s", "a");
    s.addListener (&listener);
    s.setText ("a");
    s.setText ("b");
    s.setText ("b");
    EXPECT_EQ (listener.changes, 3);

    p.sendGestureBegin();
    p.sendGestureEnd();
    EXPECT_EQ (listener.begins, 1);
    EXPECT_EQ (listener.ends, 1);
}

TEST (ParameterNotification, ListenersRunLastAddedFirstOnTheCallingThread)
{
    std::vector<int> log;
    OrderRecorder a (log, 1), b (log, 2), c (log, 3);
    BoolParameter p (1, "b", "false");
    p.addListener (&a);
    p.addListener (&b);
    p.addListener (&c);

    std::thread other ([&] { p.setBoolValue (true); });
    // The join makes the log safe to read here without a lock, and it shows that the listeners had
    // run before the setter's thread ended.
    other.join();

    EXPECT_EQ (log, (std::vector<int> { 3, 2, 1 }));
}

TEST (ParameterNotification, ControllerMayRemoveItselfDuringRefresh)
{
    // Removing itself changes the controller list while it is being walked. A walk that skipped an
    // entry after a removal would miss one of the three.
    struct SelfRemoving : Parameter::Listener
    {
        void parameterValueChanged (Parameter* p) override { ++calls; p->removeController (this); }
        int calls = 0;
    };

    SelfRemoving first, second, third;
    IntParameter p (1, "i", 0, 10, 0);
    p.addController (&first);
    p.addController (&second);
    p.addController (&third);

    // Calling the handler directly stands in for the message loop, so nothing has to be waited
    // for.
    p.handleAsyncUpdate();
    EXPECT_EQ (first.calls + second.calls + third.calls, 3);

    p.handleAsyncUpdate();
    // The total stays at 3 because the first pass left no controller registered.
    EXPECT_EQ (first.calls + second.calls + third.calls, 3);
}

TEST (ParameterNotification, ManyChangesGiveOneControllerRefresh)
{
    IntParameter p (1, "i", 0, 100, 0);
    CountingController controller;
    controller.attachToParameter (&p);
    EXPECT_EQ (controller.updates, 1);  // attaching shows the value at once
    controller.attachToParameter (&p);  // a second attach is ignored
    EXPECT_EQ (controller.updates, 1);

    for (int v = 1; v <= 50; ++v)
        p.setIntValue (v);

    EXPECT_EQ (controller.updates, 1);  // nothing before the message loop runs
    waitForRefresh (controller, 1);
    // Fifty changes add one refresh to the one made on attaching, and it shows the latest value,
    // not the first.
    EXPECT_EQ (controller.updates, 2);
    EXPECT_EQ (controller.lastShown, 50);

    // Silent changes do not reach the controller either.
    p.setIntValue (7, false);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (3 * LockFreeAsyncUpdater::refreshIntervalMs);
    EXPECT_EQ (controller.updates, 2);

    // The controller's own setter goes the same way.
    controller.setParameterIntValue (9);
    waitForRefresh (controller, 2);
    EXPECT_EQ (controller.updates, 3);
    EXPECT_EQ (controller.lastShown, 9);
}

TEST (ParameterNotification, DestroyedControllerLeavesTheParameter)
{
    IntParameter p (1, "i", 0, 10, 0);

    {
        // The inner scope destroys the controller while the parameter lives on, so its destructor
        // has to detach it before the next change.
        CountingController controller;
        controller.attachToParameter (&p);
    }

    p.setIntValue (4);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (3 * LockFreeAsyncUpdater::refreshIntervalMs);
    SUCCEED();  // no call into the destroyed controller
}

TEST (ParameterNotification, SettingOffTheMessageThreadAllocatesNothing)
{
    NotificationCounter listener;
    FloatParameter f (1, "f", 0.0f, 1.0f, 0.0f);
    IntParameter i (2, "i", 0, 127, 0);
    BoolParameter b (3, "b", "false");
    f.addListener (&listener);
    i.addListener (&listener);
    b.addListener (&listener);

    CountingController controller;
    controller.attachToParameter (&i);

    // Starting at 1 makes the final check fail if the thread never stores its count.
    std::size_t allocations = 1;
    bool counterWorks = false;

    std::thread audio ([&] {
        // The counter is created inside the thread because it is that thread's allocations that
        // matter.
        plixtest::ScopedAllocationCounter counter;

        for (int n = 1; n <= 1000; ++n)
        {
            f.setNormalisedValue ((float) (n % 100) / 99.0f);
            f.setFloatValue ((float) (n % 7) / 7.0f);
            i.setNormalisedValue ((float) (n % 128) / 127.0f);
            i.setIntValue (n % 128);
            b.setBoolValue ((n & 1) != 0);
            b.setNormalisedValue ((n & 2) != 0 ? 1.0f : 0.0f);
            f.sendGestureBegin();
            f.sendGestureEnd();
        }

        // The count must be taken before the probe below, whose vector allocates on purpose.
        allocations = counter.count();

        // The counter does see this thread's allocations.
        std::vector<int> probe (16);
        counterWorks = counter.count() > allocations;
    });
    audio.join();

    EXPECT_TRUE (counterWorks);
    EXPECT_EQ (allocations, 0u);
    // Consecutive values of n % 128 differ, so the integer alone gives at least 1000 changes, and
    // the other two parameters add more.
    EXPECT_GT (listener.changes, 1000);

    // The flags raised on that thread still reach the controller.
    waitForRefresh (controller, 1);
    EXPECT_EQ (controller.updates, 2);
    // 1000 % 128 = 1000 - 896 = 104, the last value set on the other thread.
    EXPECT_EQ (controller.lastShown, 1000 % 128);
}
