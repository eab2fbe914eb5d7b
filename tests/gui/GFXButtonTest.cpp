// Skin buttons, toggles, multi-state buttons and rockers, driven by mouse
// events through the components' own entry points.

#include "SkinWidgetTestSupport.h"
#include "framework/parameters/BoolParameter.h"
#include "framework/parameters/FloatParameter.h"
#include "gui/skin/GFXButton.h"
#include "gui/skin/GFXMultiStateButton.h"
#include "gui/skin/GFXRocker.h"
#include "gui/skin/GFXToggleButton.h"

using namespace plixtest;

namespace
{
    // JUCE's commandModifier is Ctrl on Windows and Linux and the Command key on macOS. The skin's
    // "WithCtrl" actions are therefore tested with commandClick on every platform.
    const auto left = juce::ModifierKeys::leftButtonModifier;
    const auto right = juce::ModifierKeys::rightButtonModifier;
    const auto commandClick = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::commandModifier);
    const auto shiftClick = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);

    // Each test describes its controls as skin XML, has build() turn them into a panel, and then
    // compares the editor's log with the exact list of reports it expects. The log is compared
    // whole, so a missing, extra or misplaced report fails the test.
    class GFXButtonTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The first argument rises from 0 to 9 in the order of adding. The tests and the skin
            // links find the parameters by name instead.
            host.parameters.addParameter (new BoolParameter (0, "Hold", "false"));
            for (int i = 1; i <= 8; ++i)
                host.parameters.addParameter (new BoolParameter (i, "Step " + juce::String (i), "false"));
            host.parameters.addParameter (new FloatParameter (9, "Mode", 0.0f, 1.0f, 0.0f));

            // These numbers appear in the log: an action that names "next" is recorded as "event
            // 1", "previous" as "event 2", "first" as "event 3" and "last" as "event 4".
            host.events.addEvent (1, "next");
            host.events.addEvent (2, "previous");
            host.events.addEvent (3, "first");
            host.events.addEvent (4, "last");

            package.addImage ("button.png", makeStrip (20, 10, 2))
                   .addImage ("toggle2.png", makeStrip (10, 10, 2))
                   .addImage ("toggle3.png", makeStrip (10, 10, 4))
                   .addImage ("multi.png", makeStrip (10, 10, 10))
                   .addImage ("rocker.png", makeStrip (20, 20, 3));
        }

        // Builds a panel, attaches the log and shows it. The caller owns the result, and a test
        // may hold two panels at once, both reporting to the same log.
        std::unique_ptr<GFXPanel> build (const juce::String& controls)
        {
            // EXPECT rather than ASSERT, because a fatal googletest assertion returns without a
            // value and cannot be used in a function that returns one. The check for null below
            // then guards the use of the panel.
            auto built = buildSkin (host, package, controls);
            EXPECT_NE (built, nullptr);
            if (built != nullptr)
            {
                // Listening to the panel is enough to hear its widgets: what a button fires or
                // changes arrives here without a listener on the button.
                built->addListener (&editor);
                putOnScreen (*built);
            }
            return built;
        }

        // The name goes into the attribute as it is, so it must hold no quotes or other characters
        // that are special in XML.
        static juce::String link (const juce::String& parameterName)
        {
            return "<links><link as=\"connectedTo\" param=\"" + parameterName + "\"/></links>";
        }

        // The type selects the mouse gesture and the event must be one of the names registered in
        // SetUp.
        static juce::String action (const juce::String& type, const juce::String& event)
        {
            return "<action type=\"" + type + "\" event=\"" + event + "\"/>";
        }

        // Press and release at one point, so the gesture counts as a click and not as a drag. The
        // default point lies inside even the 10 by 10 widgets.
        static void click (juce::Component& c, juce::ModifierKeys mods = left, juce::Point<float> at = { 2.0f, 2.0f })
        {
            Mouse::press (c, at, mods);
            Mouse::release (c, at, at, mods);
        }

        Parameter& parameter (const juce::String& name) { return *host.parameters.getParameterByName (name); }

        // Panels are locals of the tests, so they are destroyed before these members and can still
        // reach the host and the log while they go.
        TestSkinHost host;
        SkinPackage package;
        ControllerLog editor;
    };

    // Built once by a lambda called on the spot. Step i starts at x = (i - 1) * 10 and its strip
    // is 10 wide, so the eight toggles cover x = 0 to 79 without a gap. Step 1 starts at 0, so an
    // x relative to it is also an x in the panel. With onPress a toggle changes before any drag
    // begins.
    const juce::String eightSteps = []
    {
        juce::String xml;
        for (int i = 1; i <= 8; ++i)
            xml << "<ToggleButton name=\"step" << i << "\" clickEvent=\"onPress\"><gfx resource=\"toggle2.png\"/>"
                << "<pos left=\"" << (i - 1) * 10 << "\" top=\"100\"/>"
                << "<links><link as=\"connectedTo\" param=\"Step " << i << "\"/></links></ToggleButton>";
        return xml;
    }();
}

TEST_F (GFXButtonTest, AButtonFiresByModifierWithOnClickAsTheRightClickFallback)
{
    // "only" has a single action, which shows what happens to clicks without one of their own.
    // "all" has an action for each of the three gestures.
    const auto panel = build ("<Button name=\"only\"><gfx resource=\"button.png\"/><actions>" + action ("onClick", "next") + "</actions></Button>"
                              "<Button name=\"all\"><gfx resource=\"button.png\"/><actions>" + action ("onClick", "next")
                              + action ("onClickWithCtrl", "first") + action ("onRightClick", "last") + "</actions></Button>");
    auto* only = findWidget<GFXButton> (*panel, "only");
    auto* all = findWidget<GFXButton> (*panel, "all");
    ASSERT_NE (only, nullptr);
    ASSERT_NE (all, nullptr);

    // Released: the default fires on release.
    Mouse::press (*only, { 2.0f, 2.0f });
    // With no clickEvent attribute, the press alone must stay silent.
    EXPECT_TRUE (editor.log.isEmpty());
    Mouse::release (*only, { 2.0f, 2.0f }, { 2.0f, 2.0f });
    EXPECT_EQ (editor.log, juce::StringArray ({ "event 1" }));

    // Two clicks add just one entry: the right click borrows onClick, while the command click
    // finds no action and fires nothing.
    click (*only, right);
    click (*only, commandClick);
    EXPECT_EQ (editor.log, juce::StringArray ({ "event 1", "event 1" }));

    // Emptied so that the next comparison holds the clicks on "all" alone.
    editor.log.clear();
    // With its own action present the right click no longer falls back: last (4), first (3) and
    // next (1) come in the order of the clicks.
    click (*all, right);
    click (*all, commandClick);
    click (*all, left);
    EXPECT_EQ (editor.log, juce::StringArray ({ "event 4", "event 3", "event 1" }));
}

TEST_F (GFXButtonTest, ABoundButtonHoldsItsParameterAndFiresOnPress)
{
    // The skin asks for onRelease, yet the checks below find the event right after the press:
    // being bound to a parameter overrides the attribute.
    const auto panel = build ("<Button name=\"hold\" clickEvent=\"onRelease\"><gfx resource=\"button.png\"/>" + link ("Hold")
                              + "<actions>" + action ("onClick", "next") + "</actions></Button>");
    auto* button = findWidget<GFXButton> (*panel, "hold");
    ASSERT_NE (button, nullptr);

    Mouse::press (*button, { 2.0f, 2.0f });
    EXPECT_TRUE (parameter ("Hold").getBoolValue());
    // The order counts: the parameter is set before the event goes out, so whoever handles the
    // event already sees the new value.
    EXPECT_EQ (editor.log, juce::StringArray ({ "changed", "event 1" }));

    Mouse::release (*button, { 2.0f, 2.0f }, { 2.0f, 2.0f });
    EXPECT_FALSE (parameter ("Hold").getBoolValue());
    // Letting go puts the parameter back and reports that change, but does not fire the action a
    // second time.
    EXPECT_EQ (editor.log, juce::StringArray ({ "changed", "event 1", "changed" }));
}

TEST_F (GFXButtonTest, AButtonSizesItselfByItsNameUntilTheSkinSaysOtherwise)
{
    // With neither name nor skin the button is an 18 by 18 square.
    EXPECT_EQ (GFXButton().getBounds(), juce::Rectangle<int> (0, 0, 18, 18));

    GFXButton named ("Load");
    EXPECT_EQ (named.getHeight(), 18);
    // The width is that of the name in a 12 point font plus 8 pixels. It is measured here in the
    // same way, since text widths differ between systems.
    EXPECT_EQ (named.getWidth(), juce::Font (12.0f).getStringWidth ("Load") + 8);

    // Once there is a strip, its frame decides the size: 20 wide, and 20 rows shared by 2 frames
    // make a height of 10. The name no longer plays a part.
    const auto panel = build ("<Button name=\"b\"><gfx resource=\"button.png\" framesNum=\"2\"/><pos left=\"7\" top=\"9\"/></Button>");
    EXPECT_EQ (findWidget<GFXButton> (*panel, "b")->getBounds(), juce::Rectangle<int> (7, 9, 20, 10));
}

TEST_F (GFXButtonTest, TheTooltipFollowsTheCommandModifier)
{
    const auto panel = build ("<Button name=\"b\"><actions>" + action ("onClick", "next") + action ("onClickWithCtrl", "first")
                              + "</actions></Button>");
    auto* button = findWidget<GFXButton> (*panel, "b");

    // Called through the base class because juce::Button makes its mouse handlers protected, while
    // they are public in juce::Component.
    static_cast<juce::Component&> (*button).mouseEnter (Mouse::event (*button, {}, {}, {}, false));
    // The tooltip is the name of the event that a click would fire, with a capital first letter.
    EXPECT_EQ (button->getTooltip(), "Next");

    auto& asComponent = static_cast<juce::Component&> (*button);
    // The handler is called directly with the new modifiers, so no key has to be held. The text
    // must change at once, without the mouse entering again.
    asComponent.modifierKeysChanged (juce::ModifierKeys::commandModifier);
    EXPECT_EQ (button->getTooltip(), "First");
}

TEST_F (GFXButtonTest, AutorepeatFiresAfterASecondThenEveryTenthUntilReleased)
{
    // onPress makes the press itself the first fire, which gives the later times a starting point.
    const auto panel = build ("<Button name=\"r\" clickEvent=\"onPress\" autorepeat=\"yes\"><gfx resource=\"button.png\"/>"
                              "<actions>" + action ("onClick", "next") + "</actions></Button>");
    auto* button = findWidget<GFXButton> (*panel, "r");
    ASSERT_NE (button, nullptr);
    EXPECT_TRUE (button->repeatsWhileHeld());

    // The times of the fires, as the message loop delivers them (a loaded machine delays, never hastens them).
    struct Timing : GUIController::Listener
    {
        // Runs on each fire and stores fractional milliseconds. The listener sits on the button
        // itself, so nothing else can add a time.
        void eventTriggered (GUIController*, int) override { times.add (juce::Time::getMillisecondCounterHiRes()); }
        juce::Array<double> times;
    } timing;
    button->addListener (&timing);

    Mouse::press (*button, { 2.0f, 2.0f });
    ASSERT_EQ (timing.times.size(), 1);
    // Five fires are the press, the first repeat and three more. With the delay and interval in
    // the test's name that takes about 1000 + 3 * 100 = 1300 ms, which leaves some room before the
    // limit of 2000.
    EXPECT_TRUE (runUntil ([&] { return timing.times.size() >= 5; }, 2000));
    Mouse::release (*button, { 2.0f, 2.0f }, { 2.0f, 2.0f });

    // The release comes straight after the fifth fire was seen, so a sixth had no turn of the loop
    // in which to arrive. The indices below rely on this count.
    ASSERT_EQ (timing.times.size(), 5);
    // Only coarse bounds: a timer may fire a little early, and a loaded machine
    // delays one tick and lets the next catch up, so the first wait is checked
    // against half the delay and the three repeats together against half their span.
    EXPECT_GE (timing.times[1] - timing.times[0], GFXButton::repeatDelayMs / 2);
    EXPECT_GE (timing.times[4] - timing.times[1], 3 * GFXButton::repeatIntervalMs / 2);

    // Released: no more.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
    // A quarter of a second has room for two more repeats at a tenth each, so a timer left running
    // would show up here.
    EXPECT_EQ (timing.times.size(), 5);
}

TEST_F (GFXButtonTest, AToggleShowsItsParameterSilentlyAndSetsItWhenClicked)
{
    const auto panel = build ("<ToggleButton name=\"t\"><gfx resource=\"toggle2.png\"/>" + link ("Hold") + "</ToggleButton>");
    auto* toggle = findWidget<GFXToggleButton> (*panel, "t");
    ASSERT_NE (toggle, nullptr);
    // Counts what the parameter itself announces, while the editor's log holds what the user did.
    // The two together tell a silent update from a click.
    ParameterCounter counter;
    parameter ("Hold").addListener (&counter);

    parameter ("Hold").setBoolValue (true);
    LockFreeAsyncUpdater::dispatchAllPendingUpdates();
    EXPECT_TRUE (toggle->getToggleState());
    EXPECT_EQ (shownFrame (*toggle, 2), 1);
    // One announcement is the change made above. A toggle that wrote the value back would make it
    // two.
    EXPECT_EQ (counter.values, 1);
    EXPECT_TRUE (editor.log.isEmpty());

    click (*toggle);
    EXPECT_FALSE (toggle->getToggleState());
    EXPECT_FALSE (parameter ("Hold").getBoolValue());
    // The click adds one announcement, and this time the editor is told as well, because the
    // change came from the user.
    EXPECT_EQ (counter.values, 2);
    EXPECT_EQ (editor.log, juce::StringArray ({ "changed" }));

    // Inverted shows the opposite; the dark half of a blink shows frame 0.
    toggle->setInverted (true);
    // The state is off after the click, so only the inversion brings up frame 1.
    EXPECT_EQ (shownFrame (*toggle, 2), 1);
    // Blinking starts in its lit half, so at first nothing changes to the eye.
    toggle->startBlinking (1);
    EXPECT_EQ (shownFrame (*toggle, 2), 1);
    // The phase is turned by a timer, so the message loop has to run until the dark half arrives.
    ASSERT_TRUE (runUntil ([&] { return toggle->isBlinkPhaseDark(); }));
    EXPECT_EQ (shownFrame (*toggle, 2), 0);
    toggle->stopBlinking();
    EXPECT_EQ (shownFrame (*toggle, 2), 1); // stopped in the dark half: the normal look again
}

TEST_F (GFXButtonTest, AThreeDeeToggleShowsPressedFramesAndInvertedState)
{
    const auto panel = build ("<ToggleButton name=\"t\" style=\"3D\"><gfx resource=\"toggle3.png\" framesNum=\"9\"/>" + link ("Hold") + "</ToggleButton>");
    auto* toggle = findWidget<GFXToggleButton> (*panel, "t");
    ASSERT_NE (toggle, nullptr);
    // The 3D style has four frames, on and off each with a pressed look, and the 9 in the skin is
    // not taken. The height confirms it: 40 rows over 4 frames give 10.
    EXPECT_EQ (toggle->getNumFrames(), 4);
    EXPECT_EQ (toggle->getBounds(), juce::Rectangle<int> (0, 0, 10, 10));

    struct Case { bool on, inverted, pressed; int frame; };
    // The frame is 2 when the shown state is on, plus 1 when pressed, and the shown state is on
    // when exactly one of on and inverted is set. On, inverted and pressed thus gives 0 + 1 = 1,
    // and off but inverted gives 2 + 0 = 2.
    const Case cases[] = {
        { false, false, false, 0 }, { true, false, false, 2 }, { true, false, true, 3 },
        { true, true, false, 0 }, { true, true, true, 1 }, { false, true, false, 2 },
    };

    for (const auto& c : cases)
    {
        // Set without notification, so the cases try out the look alone and leave the bound
        // parameter as it was.
        toggle->setToggleState (c.on, juce::dontSendNotification);
        toggle->setInverted (c.inverted);
        toggle->setState (c.pressed ? juce::Button::buttonDown : juce::Button::buttonNormal);
        EXPECT_EQ (shownFrame (*toggle, 4), c.frame) << c.on << c.inverted << c.pressed;
    }

    toggle->setState (juce::Button::buttonNormal);
    toggle->setToggleState (true, juce::dontSendNotification);
    toggle->setEnabled (false);
    EXPECT_EQ (shownFrame (*toggle, 4), 0);
}

TEST_F (GFXButtonTest, DraggingAcrossAGroupSetsEveryToggleToTheFirstOnesNewState)
{
    const auto panel = build (eightSteps);
    GFXToggleButtonGroup group;
    juce::Array<GFXToggleButton*> steps;

    for (int i = 1; i <= 8; ++i)
    {
        steps.add (findWidget<GFXToggleButton> (*panel, "step" + juce::String (i)));
        ASSERT_NE (steps.getLast(), nullptr);
        group.addButton (steps.getLast());
    }

    // Adding a member again changes nothing. The group still counts eight.
    group.addButton (steps[0]);
    EXPECT_EQ (group.getNumButtons(), 8);

    // JUCE sends a whole drag to the component where it began, so every event goes to the first
    // toggle, with positions relative to it.
    auto& first = *steps[0];
    const juce::Point<float> start { 5.0f, 5.0f };
    // The press switches step 1 on, and this new state is what the drag spreads to the others.
    Mouse::press (first, start);
    // The drag ends at x = 5 + 75 = 80, one past the last column of step 8. The end point lies on
    // no toggle, so all eight can only be set from the path crossed on the way.
    Mouse::dragTo (first, start, start.translated (75.0f, 3.0f));
    Mouse::dragTo (first, start, start.translated (20.0f, 0.0f)); // back: nothing undone
    Mouse::release (first, start, start.translated (20.0f, 0.0f));

    for (int i = 1; i <= 8; ++i)
    {
        EXPECT_TRUE (steps[i - 1]->getToggleState()) << i;
        EXPECT_TRUE (parameter ("Step " + juce::String (i)).getBoolValue()) << i;
    }

    // One report for each toggle: passing over one that already has the state, as on the way back,
    // reports nothing.
    EXPECT_EQ (editor.log.size(), 8);
}

TEST_F (GFXButtonTest, AToggleLeavesItsGroupWhenASkinIsReplacedMidDrag)
{
    // Declared before both panels and so destroyed after them: the toggles leave a group that
    // still exists.
    GFXToggleButtonGroup group;
    auto first = build (eightSteps);

    for (int i = 1; i <= 8; ++i)
        group.addButton (findWidget<GFXToggleButton> (*first, "step" + juce::String (i)));

    auto* oldFirst = findWidget<GFXToggleButton> (*first, "step1");
    // Never released: the group is in the middle of a gesture when its first toggle is destroyed.
    Mouse::press (*oldFirst, { 5.0f, 5.0f });

    // The editor loads another skin while the mouse is down.
    auto second = build (eightSteps);
    // The new panel was built before the old one goes, so for a moment two sets of toggles are
    // bound to the same parameters.
    first.reset();
    // Each toggle takes itself out of the group as it is destroyed. Otherwise the group would keep
    // pointers to dead components.
    EXPECT_EQ (group.getNumButtons(), 0);
    // The first press had switched Step 1 on. Left so, the press below would switch the new toggle
    // off and the drag would spread off instead of on.
    parameter ("Step 1").setBoolValue (false);
    LockFreeAsyncUpdater::dispatchAllPendingUpdates();

    // Only the first four join, so that the drag also passes over toggles that are not members.
    for (int i = 1; i <= 4; ++i)
        group.addButton (findWidget<GFXToggleButton> (*second, "step" + juce::String (i)));

    auto* newFirst = findWidget<GFXToggleButton> (*second, "step1");
    Mouse::press (*newFirst, { 5.0f, 5.0f });
    // x = 78 lies over step 8, yet only steps 1 to 4 follow. Step 5 is crossed too and must stay
    // off.
    Mouse::dragTo (*newFirst, { 5.0f, 5.0f }, { 78.0f, 5.0f });

    EXPECT_TRUE (findWidget<GFXToggleButton> (*second, "step4")->getToggleState());
    EXPECT_FALSE (findWidget<GFXToggleButton> (*second, "step5")->getToggleState());

    // A group that goes first leaves its members free.
    auto* member = findWidget<GFXToggleButton> (*second, "step2");
    {
        // Step 2 already belongs to the longer-lived group when it joins this one.
        GFXToggleButtonGroup shortLived;
        shortLived.addButton (member);
    }
    // The member is left without a group: it keeps no pointer to the dead one and does not return
    // to the one it had before.
    EXPECT_EQ (member->getRadioGroup(), nullptr);
}

TEST_F (GFXButtonTest, TogglesOfARadioGroupTurnEachOtherOff)
{
    // The shared id 3 is what ties the two together. Each has its own parameter, so the effect on
    // the other can be read from both the look and the value.
    const auto panel = build ("<ToggleButton name=\"a\" radioGroupId=\"3\">" + link ("Step 1") + "<size width=\"10\" height=\"10\"/></ToggleButton>"
                              "<ToggleButton name=\"b\" radioGroupId=\"3\">" + link ("Step 2") + "<size width=\"10\" height=\"10\"/><pos left=\"20\"/></ToggleButton>");
    auto* a = findWidget<GFXToggleButton> (*panel, "a");
    auto* b = findWidget<GFXToggleButton> (*panel, "b");

    click (*a);
    EXPECT_TRUE (parameter ("Step 1").getBoolValue());
    click (*b);
    // Switching b on must also write a's parameter. If only the look of a changed, two parameters
    // of the radio group would stay true.
    EXPECT_FALSE (a->getToggleState());
    EXPECT_FALSE (parameter ("Step 1").getBoolValue());
    EXPECT_TRUE (parameter ("Step 2").getBoolValue());
}

TEST_F (GFXButtonTest, AMultiStateButtonClampsItsStatesAndShowsItsParameter)
{
    struct Case { const char* attributes; int states; int frames; };
    // Counts below 2 become 2, and 99999999999, too big for a 32-bit int, becomes maxStates. A
    // flat button has one frame for each state and a 3D one has two, so 5 states need 10. The
    // strip is 10 frames of 10 rows, which caps the frames at 100.
    const Case cases[] = {
        { "states=\"1\"", 2, 2 }, { "states=\"5\" style=\"3D\"", 5, 10 }, { "states=\"5\"", 5, 5 },
        { "states=\"0\"", 2, 2 }, { "states=\"-7\"", 2, 2 }, { "states=\"99999999999\"", GFXMultiStateButton::maxStates, 100 }, // no more frames than pixel rows
        { "", 2, 2 },
    };

    for (const auto& c : cases)
    {
        // Every case gets a fresh panel, destroyed at the end of its turn, so no state carries
        // over.
        const auto panel = build (juce::String ("<MultiStateButton name=\"m\" ") + c.attributes + "><gfx resource=\"multi.png\"/>"
                                  + link ("Mode") + "</MultiStateButton>");
        auto* button = findWidget<GFXMultiStateButton> (*panel, "m");
        ASSERT_NE (button, nullptr) << c.attributes;
        EXPECT_EQ (button->getNumStates(), c.states) << c.attributes;
        EXPECT_EQ (button->getNumFrames(), c.frames) << c.attributes;
    }

    const auto panel = build ("<MultiStateButton name=\"m\" states=\"5\" style=\"3D\"><gfx resource=\"multi.png\"/>" + link ("Mode") + "</MultiStateButton>");
    auto* button = findWidget<GFXMultiStateButton> (*panel, "m");
    // Five states are numbered 0 to 4, so 0.6 is scaled by 4 to 2.4 and shows state 2. Scaling by
    // 5 would give 3.
    parameter ("Mode").setNormalisedValue (0.6f);
    LockFreeAsyncUpdater::dispatchAllPendingUpdates();
    EXPECT_EQ (button->getState(), 2);
    // Each state owns two neighbouring frames, normal and pressed: 2 * 2 = 4, and 5 while held
    // down.
    EXPECT_EQ (shownFrame (*button, 10), 4);
    // setState has two meanings here: a juce::Button state sets the pressed look, while a plain
    // int chooses the state of the button.
    button->setState (juce::Button::buttonDown);
    EXPECT_EQ (shownFrame (*button, 10), 5);
}

TEST_F (GFXButtonTest, AMultiStateButtonFiresByModifierWithoutChangingItsState)
{
    const auto panel = build ("<MultiStateButton name=\"m\" states=\"3\"><gfx resource=\"multi.png\"/>" + link ("Mode") + "<actions>"
                              + action ("onClick", "next") + action ("onClickWithShift", "previous") + action ("onRightClick", "last")
                              + "</actions></MultiStateButton>");
    auto* button = findWidget<GFXMultiStateButton> (*panel, "m");
    ASSERT_NE (button, nullptr);

    // A state other than 0 is set by hand, so a click that stepped on or started again from 0
    // would be noticed.
    button->setState (1);
    click (*button, commandClick); // no Ctrl action: onClick
    click (*button, shiftClick);
    click (*button, right);
    click (*button, left);

    EXPECT_EQ (editor.log, juce::StringArray ({ "event 1", "event 2", "event 4", "event 1" }));
    EXPECT_EQ (button->getState(), 1);
    // Neither the clicks nor setState wrote the parameter. Stepping to another state is left to
    // whoever receives the events.
    EXPECT_EQ (parameter ("Mode").getNormalisedValue(), 0.0f);
}

TEST_F (GFXButtonTest, RockerHalvesSplitAtHalfTheSize)
{
    const juce::String actions = "<actions>" + action ("onLessClick", "previous") + action ("onMoreClick", "next")
                               + action ("onLessClickWithCtrl", "first") + action ("onMoreClickWithCtrl", "last") + "</actions>";
    // The same four actions serve both rockers, so only the direction of the split differs. The
    // first has no type and splits vertically.
    const auto panel = build ("<Rocker name=\"v\"><gfx resource=\"rocker.png\" framesNum=\"3\"/>" + actions + "</Rocker>"
                              "<Rocker name=\"h\" type=\"horizontal\"><gfx resource=\"rocker.png\" framesNum=\"3\"/>" + actions + "</Rocker>");
    auto* v = findWidget<GFXRocker> (*panel, "v");
    auto* h = findWidget<GFXRocker> (*panel, "h");
    ASSERT_NE (v, nullptr);
    ASSERT_NE (h, nullptr);
    EXPECT_EQ (h->getType(), GFXRocker::horizontal);

    struct Case { GFXRocker* rocker; juce::Point<float> at; juce::ModifierKeys mods; const char* event; GFXRocker::State state; };
    // The frame is 20 by 20, and the pixel at 10 belongs to "less" in both directions. In the
    // vertical rocker "more" is on top (y = 9) and in the horizontal one it is on the right (x =
    // 11). The command clicks use the halves' own Ctrl actions: events 3 and 4.
    const Case cases[] = {
        { v, { 5.0f, 10.0f }, left, "event 2", GFXRocker::lessPressed },
        { v, { 5.0f, 9.0f }, left, "event 1", GFXRocker::morePressed },
        { v, { 5.0f, 2.0f }, commandClick, "event 4", GFXRocker::morePressed },
        { h, { 10.0f, 5.0f }, left, "event 2", GFXRocker::lessPressed },
        { h, { 11.0f, 5.0f }, left, "event 1", GFXRocker::morePressed },
        { h, { 1.0f, 5.0f }, commandClick, "event 3", GFXRocker::lessPressed },
    };

    for (const auto& c : cases)
    {
        editor.log.clear();
        // The log is read before the release, so the event must come from the press.
        Mouse::press (*c.rocker, c.at, c.mods);
        EXPECT_EQ (editor.log, juce::StringArray ({ c.event })) << c.at.toString();
        EXPECT_EQ (c.rocker->getState(), c.state) << c.at.toString();
        // The values of State double as frame numbers, so reordering the enum would show the wrong
        // pictures. The frame at rest is the middle one, 1.
        EXPECT_EQ (shownFrame (*c.rocker, 3), (int) c.state) << c.at.toString();

        // Dragged off it shows the rest frame; released it is at rest and fires nothing more.
        Mouse::dragTo (*c.rocker, c.at, { 100.0f, 100.0f }, c.mods);
        EXPECT_EQ (shownFrame (*c.rocker, 3), 1);
        // The mouse comes back onto the rocker before it is let go. Even there the release must
        // not count as a second click.
        Mouse::release (*c.rocker, c.at, c.at, c.mods);
        EXPECT_EQ (c.rocker->getState(), GFXRocker::atRest);
        EXPECT_EQ (editor.log.size(), 1);
    }
}

TEST_F (GFXButtonTest, WithoutStripsTheWidgetsDrawPlainLooks)
{
    const auto panel = build ("<Button name=\"Load\"><size width=\"60\" height=\"20\"/></Button>"
                              "<ToggleButton name=\"t\">" + link ("Hold") + "<size width=\"60\" height=\"80\"/><pos left=\"70\"/></ToggleButton>"
                              "<MultiStateButton name=\"m\" states=\"3\"><size width=\"30\" height=\"30\"/><pos left=\"140\"/></MultiStateButton>"
                              "<Rocker name=\"r\"><size width=\"20\" height=\"40\"/><pos left=\"180\"/></Rocker>");
    ASSERT_NE (panel, nullptr);
    parameter ("Hold").setBoolValue (true);
    LockFreeAsyncUpdater::dispatchAllPendingUpdates();
    // The state is set directly because this button has no link. State 2 of 3 is the last one,
    // drawn with the largest dot.
    findWidget<GFXMultiStateButton> (*panel, "m")->setState (2);
    // Wide enough for the last widget, which ends at 180 + 20 = 200, and high enough for the
    // toggle's 80.
    panel->setSize (210, 90);
    writeRender (*panel, "skin_buttons_plain.png");

    const auto image = panel->createComponentSnapshot (panel->getLocalBounds(), false);
    // The points are worked out from the sizes and positions above. The toggle spans x = 70 to 130
    // and y = 0 to 80, so its centre is (100, 40). The dots are centred at (140 + 15, 15), and
    // (190, 10) is the middle of the rocker's upper half. Moving a widget in the skin means moving
    // its point.
    EXPECT_EQ (image.getPixelAt (2, 2), juce::Colour::greyLevel (0.9f));                    // button face
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colours::black);                              // its outline
    EXPECT_EQ (image.getPixelAt (100, 40), juce::Colours::black);                           // the toggle's filled circle
    EXPECT_EQ (image.getPixelAt (155, 15), juce::Colours::black);                           // the largest dot
    EXPECT_EQ (image.getPixelAt (190, 10), juce::Colour::greyLevel (0.7f));                 // rocker half at rest
}
