// Binding a widget to a parameter and to editor events, reporting to the
// editor, and blinking.

#include "common/SkinPackageBuilder.h"
#include "framework/parameters/FloatParameter.h"
#include "gui/skin/GFXMultiStateButton.h"
#include "gui/skin/GUIController.h"
#include "gui/skin/Skin.h"

#include <gtest/gtest.h>

namespace
{
    // A widget that records what the binding asks of it and lets the test act as the user.
    struct RecordingController : GUIController
    {
        void updateFromParameter (Parameter* p) override    { shown.add (p); }
        void addAction (const juce::String& type, int id, const juce::String& display) override
        {
            // Joins the three arguments into one string, such as "onClick:7:Loadpreset", so one
            // comparison of lists checks the values, the number of calls and their order.
            actions.add (type + ":" + juce::String (id) + ":" + display);
        }
        void blinkStateChanged() override                    { ++blinkChanges; }

        using GUIController::setNormalisedValueFromUser;
        using GUIController::beginGesture;
        using GUIController::endGesture;
        using GUIController::fireEvent;

        juce::Array<Parameter*> shown;
        juce::StringArray actions;
        int blinkChanges = 0;
    };

    // Several listeners can write into one shared log, each line under its own name, which makes
    // the order between listeners visible.
    struct RecordingListener : GUIController::Listener
    {
        RecordingListener (juce::StringArray& l, juce::String n) : log (l), name (std::move (n)) {}

        void gestureBegan (GUIController*) override                 { log.add (name + " began"); }
        void gestureEnded (GUIController*) override                 { log.add (name + " ended"); }
        void controllerValueChanged (GUIController*) override       { log.add (name + " changed"); }
        void eventTriggered (GUIController*, int id) override       { log.add (name + " event " + juce::String (id)); }

        // A reference to the test's own list, which therefore has to be declared before the
        // listener and outlive it.
        juce::StringArray& log;
        juce::String name;
    };

    struct ParameterLog : Parameter::Listener
    {
        void parameterValueChanged (Parameter*) override        { ++values; }
        void parameterChangeGestureBegin (Parameter*) override  { log.add ("parameter began"); }
        void parameterChangeGestureEnd (Parameter*) override    { log.add ("parameter ended"); }

        // Values are counted apart from the log, so the log holds gestures alone and can be
        // compared without the changes in between.
        int values = 0;
        juce::StringArray log;
    };

    class GUIControllerTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            host.parameters.addParameter (new FloatParameter (1, "Cutoff", 0.0f, 1.0f, 0.0f));
            host.parameters.addParameter (new FloatParameter (2, "Resonance", 0.0f, 1.0f, 0.0f));
            // Looked up by the same names that the links in the XML use, so a test can compare a
            // widget's parameter with these pointers directly.
            cutoff = host.parameters.getParameterByName ("Cutoff");
            resonance = host.parameters.getParameterByName ("Resonance");
            // The ids 7 and 8 come back in the strings that the action test expects.
            host.events.addEvent (7, "loadPreset");
            host.events.addEvent (8, "savePreset");
        }

        void load (RecordingController& controller, const juce::String& xml)
        {
            // A failed ASSERT leaves only this helper, not the test that called it; the test then
            // goes on with a widget that was never loaded.
            const auto element = juce::parseXML (xml);
            ASSERT_NE (element, nullptr) << xml;
            controller.loadFromXml (*element, skin);
        }

        plixtest::TestSkinHost host;
        // Declared after host because its initialiser uses it, and members are built in the order
        // they are declared.
        Skin skin { host, {} };
        Parameter* cutoff = nullptr;
        Parameter* resonance = nullptr;
    };
}

TEST_F (GUIControllerTest, OfTwoConnectedLinksTheSecondWinsAndOnlyItCallsBack)
{
    RecordingController controller;
    load (controller, "<Knob><links><link as=\"connectedTo\" param=\"Cutoff\"/>"
                      "<link as=\"connectedTo\" param=\"Resonance\"/></links></Knob>");
    EXPECT_EQ (controller.getParameter(), resonance);

    // Both parameters change before anything is dispatched. If the first link were still attached,
    // the widget would be shown cutoff as well and the list would hold two entries.
    cutoff->setNormalisedValue (0.25f);
    resonance->setNormalisedValue (0.75f);
    // Parameter changes reach the widgets through deferred updates; this delivers them now,
    // without running a message loop.
    LockFreeAsyncUpdater::dispatchAllPendingUpdates();

    ASSERT_EQ (controller.shown.size(), 1);
    EXPECT_EQ (controller.shown[0], resonance);
}

TEST_F (GUIControllerTest, OnlyTheExactConnectedToBindsWhateverTheElementNamesCase)
{
    struct Case { const char* xml; bool binds; };
    // Element and attribute names may be in either case, but the value "connectedTo" and the
    // parameter's name must match to the letter. A link without "as", or one outside a links
    // element, binds nothing.
    const Case cases[] = {
        { "<K><links><link as=\"connectedTo\" param=\"Cutoff\"/></links></K>", true },
        { "<K><LINKS><LINK AS=\"connectedTo\" PARAM=\"Cutoff\"/></LINKS></K>", true },
        { "<K><links><link as=\"ConnectedTo\" param=\"Cutoff\"/></links></K>", false },
        { "<K><links><link as=\"connectedto\" param=\"Cutoff\"/></links></K>", false },
        { "<K><links><link as=\"connectedTo\" param=\"cutoff\"/></links></K>", false },
        { "<K><links><link param=\"Cutoff\"/></links></K>", false },
        { "<K><link as=\"connectedTo\" param=\"Cutoff\"/></K>", false },
    };

    for (const auto& c : cases)
    {
        RecordingController controller;
        load (controller, c.xml);
        EXPECT_EQ (controller.getParameter() != nullptr, c.binds) << c.xml;
    }
}

TEST_F (GUIControllerTest, ActionsWithAnUnknownEventOrNoTypeAreSkippedAndTheRestBound)
{
    RecordingController controller;
    load (controller, "<Button><actions>"
                      "<action type=\"onClick\" event=\"noSuchEvent\"/>"
                      "<action type=\"\" event=\"loadPreset\"/>"
                      "<action type=\"onClick\" event=\"loadPreset\"/>"
                      "<ACTION TYPE=\"onRightClick\" EVENT=\"savePreset\"/>"
                      "</actions></Button>");

    // The first two actions fall away, one for its unknown event and one for its empty type,
    // without stopping those after them. The fourth shows that tag and attribute names may be in
    // capitals.
    EXPECT_EQ (controller.actions, juce::StringArray ({ "onClick:7:Loadpreset", "onRightClick:8:Savepreset" }));
    EXPECT_EQ (controller.getParameter(), nullptr);
}

TEST_F (GUIControllerTest, UserChangesReachTheParameterThenTheListenersLastAddedFirstOnce)
{
    juce::StringArray log;
    RecordingListener first (log, "first"), second (log, "second");
    ParameterLog parameterLog;
    cutoff->addListener (&parameterLog);

    RecordingController controller;
    controller.connectToParameter (cutoff);
    controller.addListener (&first);
    controller.addListener (&second);
    // Adding first again must neither double its calls nor move it: it stays the one told last, as
    // the expected log shows. The null listener is ignored.
    controller.addListener (&first);
    controller.addListener (nullptr);

    controller.beginGesture();
    controller.setNormalisedValueFromUser (0.5f);
    controller.endGesture();
    controller.fireEvent (12);
    // A negative id is no event, so nothing of it appears in the log.
    controller.fireEvent (-1);

    EXPECT_FLOAT_EQ (cutoff->getNormalisedValue(), 0.5f);
    // One call from the user makes one change of value; the gesture calls around it do not count
    // as changes.
    EXPECT_EQ (parameterLog.values, 1);
    EXPECT_EQ (parameterLog.log, juce::StringArray ({ "parameter began", "parameter ended" }));
    EXPECT_EQ (log, juce::StringArray ({ "second began", "first began", "second changed", "first changed",
                                         "second ended", "first ended", "second event 12", "first event 12" }));
}

TEST_F (GUIControllerTest, AnUnboundWidgetTellsNobodyButStillFiresEvents)
{
    juce::StringArray log;
    RecordingListener listener (log, "l");
    RecordingController controller;
    controller.addListener (&listener);

    controller.beginGesture();
    controller.setNormalisedValueFromUser (0.5f);
    controller.endGesture();
    controller.fireEvent (3);

    // Without a parameter there is nothing to edit, so the gesture and the value stay silent,
    // while events do not need a binding.
    EXPECT_EQ (log, juce::StringArray ({ "l event 3" }));
}

TEST_F (GUIControllerTest, AParameterChangeIsShownWithoutEchoingBack)
{
    juce::StringArray log;
    RecordingListener listener (log, "l");
    ParameterLog parameterLog;
    cutoff->addListener (&parameterLog);

    RecordingController controller;
    controller.connectToParameter (cutoff);
    controller.addListener (&listener);

    cutoff->setNormalisedValue (0.8f);
    LockFreeAsyncUpdater::dispatchAllPendingUpdates();

    EXPECT_EQ (controller.shown.size(), 1);
    // The count would be 2 if the widget wrote the value it was shown back to the parameter. The
    // listeners stay silent too, because they hear of the user's changes and not of the host's.
    EXPECT_EQ (parameterLog.values, 1);
    EXPECT_TRUE (log.isEmpty());
}

TEST_F (GUIControllerTest, AListenerMayDeleteTheWidgetItIsToldAbout)
{
    // The editor replaces the whole skin from an event handler.
    struct Deleter : GUIController::Listener
    {
        // Destroys the widget while its fireEvent is still running, so fireEvent must not touch
        // the widget or its list of listeners after this returns.
        void eventTriggered (GUIController*, int) override { ++calls; owned.reset(); }
        std::unique_ptr<RecordingController> owned;
        int calls = 0;
    };

    Deleter deleter, other;
    deleter.owned = std::make_unique<RecordingController>();
    auto* controller = deleter.owned.get();
    controller->connectToParameter (cutoff);
    controller->addListener (&other);
    // The last listener added is told first, so the deleter runs before other. The loop must then
    // end, and other is never called.
    controller->addListener (&deleter);

    controller->fireEvent (1);

    EXPECT_EQ (deleter.calls, 1);
    EXPECT_EQ (other.calls, 0);

    // The deleted widget left the parameter's controllers.
    cutoff->setNormalisedValue (0.3f);
    // Would call into the destroyed widget if its destructor had left it registered with the
    // parameter.
    LockFreeAsyncUpdater::dispatchAllPendingUpdates();
}

TEST_F (GUIControllerTest, BlinkIntervalsAreKeptAcrossStartsWithZero)
{
    RecordingController fresh;
    // Zero means "keep the interval you have", and a widget that never had one takes the default.
    fresh.startBlinking (0);
    EXPECT_TRUE (fresh.isBlinking());
    EXPECT_EQ (fresh.getBlinkInterval(), BlinkingComponent::defaultIntervalMs);

    RecordingController learnButton;
    learnButton.startBlinking (100);
    learnButton.stopBlinking();
    EXPECT_FALSE (learnButton.isBlinking());
    // Stopping does not forget the 100 ms, so starting with zero picks them up again.
    learnButton.setBlinking (true, 0);
    EXPECT_EQ (learnButton.getBlinkInterval(), 100);
}

TEST_F (GUIControllerTest, AHiddenMultiStateButtonHoldsItsBlinkUntilShownAgain)
{
    // The arpeggiator's length rows blink from the start but are hidden most of the time:
    // hidden, their timers rest; shown, they blink on from the bright half.
    juce::Component parent;
    GFXMultiStateButton button ("ArpeLengthRow1Step1Button");
    parent.addAndMakeVisible (button);
    button.setBlinking (true, 0);
    EXPECT_TRUE (button.isBlinkTimerRunning());

    button.setVisible (false);
    // Blinking is a state of its own, apart from the timer: it stays on while hidden, and that is
    // how the button knows to go on when shown.
    EXPECT_TRUE (button.isBlinking());
    EXPECT_FALSE (button.isBlinkTimerRunning());

    button.setVisible (true);
    EXPECT_TRUE (button.isBlinkTimerRunning());
    EXPECT_FALSE (button.isBlinkPhaseDark());

    // Stopped while hidden, it stays stopped when shown.
    button.setVisible (false);
    button.setBlinking (false);
    button.setVisible (true);
    EXPECT_FALSE (button.isBlinking());
    EXPECT_FALSE (button.isBlinkTimerRunning());
}

TEST_F (GUIControllerTest, BlinkingFlipsThePhaseAndStoppingKeepsIt)
{
    RecordingController controller;
    controller.startBlinking (1);
    EXPECT_FALSE (controller.isBlinkPhaseDark());
    // Starting counts as one change, so the loop below waits for the second, which the first tick
    // of the timer brings.
    EXPECT_EQ (controller.blinkChanges, 1);

    // Wait for one tick, however long the machine takes.
    while (controller.blinkChanges < 2)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    controller.stopBlinking();
    // More than one tick can pass within a turn of the loop, so the phase here may be bright or
    // dark. It is remembered instead of being expected, and the second stop must leave it alone.
    const bool phaseAtStop = controller.isBlinkPhaseDark();
    const int changesAtStop = controller.blinkChanges;
    controller.stopBlinking();

    EXPECT_EQ (controller.isBlinkPhaseDark(), phaseAtStop);
    EXPECT_EQ (controller.blinkChanges, changesAtStop);

    controller.startBlinking (0);
    // A start goes back to the bright half whatever the phase was when it stopped, and the zero
    // keeps the interval of 1 ms.
    EXPECT_FALSE (controller.isBlinkPhaseDark());
    EXPECT_EQ (controller.getBlinkInterval(), 1);
}
