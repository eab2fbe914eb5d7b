/*
 * Drives a MIDI controller table through direct assignment, learn mode, XML maps and files, and
 * checks which parameter each controller ends up moving. The fixture shares one parameter manager,
 * one table and a counting listener among the steps of a test. Notifications about the map and
 * moved parameters are queued, so a test drains them before it reads those counters. Turning learn
 * mode on is reported at once, while selection changes inside it wait for the drain.
 */
#include "framework/midi/MidiControl.h"
#include "framework/parameters/FloatParameter.h"
#include "framework/parameters/IntParameter.h"
#include "framework/parameters/ParameterManager.h"

#include "common/AllocationCounter.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    // Counts callbacks by kind. The moved parameter is read inside the callback, so lastMoved
    // holds what the table reported at that moment.
    struct MidiControlCounter : MidiControl::Listener
    {
        void midiControlMapChanged (MidiControl*) override { ++mapChanges; }
        void midiLearnStateChanged (MidiControl*) override { ++learnChanges; }
        void midiControlParameterMoved (MidiControl* m) override { ++moves; lastMoved = m->getLastMovedParameter(); }
        int mapChanges = 0, learnChanges = 0, moves = 0;
        Parameter* lastMoved = nullptr;
    };

    juce::MidiMessage cc (int controller, int value) { return juce::MidiMessage::controllerEvent (1, controller, value); }

    struct MidiControlTest : ::testing::Test
    {
        MidiControlTest()
        {
            // P0 to P3 get ids 1000 to 1003 and the range 0 to 1, so their plain value equals the
            // normalised value a controller sets.
            for (int i = 0; i < 4; ++i)
            {
                auto* p = new FloatParameter (1000 + i, "P" + juce::String (i), 0.0f, 1.0f, 0.0f);
                p->setAutomatable (true);
                manager.addParameter (p);
            }

            manager.addParameter (new IntParameter (7, "Hidden", 0, 10, 0));  // not automatable
            // The name decides which maps are accepted later: a map has to carry it as its name or
            // its application.
            midi.setMapName ("Plix-562");
            midi.addListener (&listener);
        }

        Parameter* param (int i) { return manager.getParameter (1000 + i); }
        Parameter* hidden() { return manager.getParameter (7); }

        // Delivers a pending asynchronous update on the spot, so the tests need no running message
        // loop.
        void drain() { midi.handleUpdateNowIfNeeded(); }

        std::unique_ptr<juce::XmlElement> parse (const char* text) { return juce::parseXML (juce::String (text)); }

        // The manager has to come before the table, which is constructed from it; members are
        // destroyed in reverse, so the manager also outlives it.
        ParameterManager manager;
        MidiControl midi { manager };
        MidiControlCounter listener;
    };
}

TEST_F (MidiControlTest, ControllerValuesSetTheNormalisedValue)
{
    midi.assign (10, param (0));
    // Values are divided by 127, not 128, so the top value reaches exactly 1.0 and 64 gives about
    // 0.504.
    const std::pair<int, float> cases[] = { { 127, 1.0f }, { 0, 0.0f }, { 64, 64.0f / 127.0f } };

    for (const auto& [value, expected] : cases)
    {
        midi.handleMidiMessage (cc (10, value));
        EXPECT_EQ (param (0)->getFloatValue(), expected) << value;
    }

    midi.handleMidiMessage (cc (11, 127));                                   // unbound controller
    midi.handleMidiMessage (juce::MidiMessage::noteOn (1, 10, (juce::uint8) 127));  // not a controller
    EXPECT_EQ (param (0)->getFloatValue(), 64.0f / 127.0f);

    drain();
    // Three accepted messages before the drain merge into one move notification.
    EXPECT_EQ (listener.moves, 1);
    EXPECT_EQ (listener.lastMoved, param (0));
    EXPECT_EQ (listener.mapChanges, 1);
}

TEST_F (MidiControlTest, TableKeepsOneControllerPerParameter)
{
    midi.assign (10, param (0));
    midi.assign (20, param (0));  // moves
    // Binding P0 to 20 frees 10, since a parameter can sit on one controller only.
    EXPECT_EQ (midi.getParameterOfController (10), nullptr);
    EXPECT_EQ (midi.getControllerOfParameter (param (0)), 20);

    midi.assign (20, param (1));  // replaces
    EXPECT_EQ (midi.getControllerOfParameter (param (0)), -1);
    EXPECT_EQ (midi.getAssignedCount(), 1);

    // Controllers run from 0 to 127, so 128 and -1 are ignored and the count stays at 1.
    midi.assign (128, param (2));
    midi.assign (-1, param (2));
    midi.assign (5, hidden());    // cannot be stored, so it is not bound
    EXPECT_EQ (midi.getAssignedCount(), 1);

    // Flushes what the earlier assignments queued; otherwise their notification would be counted
    // against the two calls below that change nothing.
    drain();
    const int before = listener.mapChanges;
    midi.unassign (99);           // free: nothing, nobody told
    midi.assign (20, param (1));  // unchanged
    drain();
    EXPECT_EQ (listener.mapChanges, before);

    midi.unassign (20);
    EXPECT_EQ (midi.getAssignedCount(), 0);

    // Assigned as 3 then 1 but visited as 1 then 3: the iterator walks in controller order and
    // skips free ones. At the end it resets both of its fields.
    midi.assign (3, param (3));
    midi.assign (1, param (2));
    MidiControl::Iterator it (midi);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.controller, 1);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.controller, 3);
    EXPECT_EQ (it.parameter, param (3));
    EXPECT_FALSE (it.next());
    EXPECT_EQ (it.controller, -1);
    EXPECT_EQ (it.parameter, nullptr);

    midi.clear (false);
    EXPECT_EQ (midi.getAssignedCount(), 0);
}

TEST_F (MidiControlTest, LearnSequences)
{
    // Widget whose parameter sits on 7, then free controller 10: moves to 10.
    midi.assign (7, param (0));
    midi.setLearnMode (true);
    EXPECT_EQ (listener.learnChanges, 1);  // told at once
    // Selecting a bound parameter also selects its controller, here 7. The free controller that
    // follows then moves the binding.
    midi.selectParameter (param (0));
    EXPECT_EQ (midi.getSelectedController(), 7);
    midi.handleMidiMessage (cc (10, 64));
    EXPECT_EQ (midi.getControllerOfParameter (param (0)), 10);
    EXPECT_EQ (midi.getParameterOfController (7), nullptr);

    // Controller 10 (holding P0) first, then widget P1: nothing binds.
    midi.setLearnMode (false);
    midi.setLearnMode (true);
    midi.handleMidiMessage (cc (10, 1));
    EXPECT_EQ (midi.getSelectedParameter(), param (0));
    // Learning does not take over an occupied controller, whereas assign replaces its parameter.
    midi.selectParameter (param (1));
    EXPECT_EQ (midi.getParameterOfController (10), param (0));
    EXPECT_EQ (midi.getControllerOfParameter (param (1)), -1);

    // Free controller first, then a widget: binds.
    midi.toggleLearnMode();
    midi.toggleLearnMode();
    midi.handleMidiMessage (cc (33, 5));
    midi.selectParameter (param (2));
    EXPECT_EQ (midi.getParameterOfController (33), param (2));

    // Widget first, then a free controller: binds.
    midi.setLearnMode (false);
    midi.setLearnMode (true);
    midi.selectParameter (param (3));
    // P3 has no controller yet, so only the parameter half of the selection is filled.
    EXPECT_EQ (midi.getSelectedController(), -1);
    midi.selectController (40);
    EXPECT_EQ (midi.getParameterOfController (40), param (3));

    // A parameter that cannot be stored is never learned.
    midi.setLearnMode (false);
    midi.setLearnMode (true);
    midi.selectParameter (hidden());
    midi.selectController (50);
    EXPECT_EQ (midi.getParameterOfController (50), nullptr);

    // Picking a row selects both halves.
    midi.selectAssignedController (33);
    EXPECT_EQ (midi.getSelectedParameter(), param (2));
    EXPECT_EQ (midi.getSelectedController(), 33);
    midi.selectAssignedController (51);  // empty row: nothing
    EXPECT_EQ (midi.getSelectedController(), 33);

    // Unassigning in learn mode clears the selection.
    midi.unassign (33);
    EXPECT_EQ (midi.getSelectedParameter(), nullptr);
    EXPECT_EQ (midi.getSelectedController(), -1);

    const int learnBefore = listener.learnChanges;
    midi.setLearnMode (true);  // already on: nothing
    EXPECT_EQ (listener.learnChanges, learnBefore);
    // The selections made since learn mode was last switched on are still queued, so the count
    // rises here although the repeated call above added nothing.
    drain();
    EXPECT_GT (listener.learnChanges, learnBefore);
}

TEST_F (MidiControlTest, MapsRoundTripAndForeignMapsAreIgnored)
{
    midi.assign (1, param (0));
    midi.assign (64, param (3));
    auto xml = midi.createXml();
    EXPECT_EQ (xml->getTagName(), juce::String ("MidiControlMap"));
    EXPECT_EQ (xml->getStringAttribute ("name"), juce::String ("Plix-562"));
    // Parameters are stored by name, not by id.
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("param"), juce::String ("P0"));

    midi.clear();
    // Switched on beforehand to show that loading a map ends learn mode.
    midi.setLearnMode (true);
    midi.loadFromXml (xml.get());
    EXPECT_FALSE (midi.isLearnModeOn());
    EXPECT_EQ (midi.getParameterOfController (1), param (0));
    EXPECT_EQ (midi.getParameterOfController (64), param (3));
    EXPECT_EQ (midi.getAssignedCount(), 2);

    // Foreign or malformed: nothing changes.
    for (const char* text : { R"(<MidiControlMap name="Other" application="Other"><assign CC="5" param="P1"/></MidiControlMap>)",
                              R"(<Preset name="Plix-562"><assign CC="5" param="P1"/></Preset>)" })
    {
        // The first text has the right tag but another name and application, the second the right
        // name under another tag. Either one, if accepted, would replace the table and leave a
        // single pair.
        auto foreign = parse (text);
        midi.loadFromXml (foreign.get());
        EXPECT_EQ (midi.getAssignedCount(), 2) << text;
    }

    midi.loadFromXml (nullptr);
    EXPECT_EQ (midi.getAssignedCount(), 2);

    // The old tag in lower case, matched by application; doubles take the later line.
    auto old = parse (R"(<midiccmap name="x" application="PLIX-562">
        <assign CC="3" param="P1"/>
        <assign CC="4" param="P1"/>
        <assign CC="9" param="P2"/>
        <assign CC="9" param="P3"/>
        <assign CC="200" param="P0"/>
        <assign CC="6" param="Unknown"/>
        <assign CC="8" param="Hidden"/>
    </midiccmap>)");
    // P1 goes from 3 to 4, and 9 goes from P2 to P3. Controller 200 is out of range, "Unknown"
    // matches no parameter and "Hidden" is not automatable, so two pairs remain. P0 loses its old
    // place on 1 because an accepted map replaces the whole table.
    midi.loadFromXml (old.get());
    EXPECT_EQ (midi.getControllerOfParameter (param (1)), 4);
    EXPECT_EQ (midi.getParameterOfController (9), param (3));
    EXPECT_EQ (midi.getControllerOfParameter (param (2)), -1);
    EXPECT_EQ (midi.getControllerOfParameter (param (0)), -1);
    EXPECT_EQ (midi.getParameterOfController (8), nullptr);
    EXPECT_EQ (midi.getAssignedCount(), 2);
}

TEST_F (MidiControlTest, LearnedMapSurvivesSaveAndLoad)
{
    juce::TemporaryFile temp (".ccmap");
    const juce::File file = temp.getFile();

    midi.setLearnMode (true);
    midi.selectParameter (param (2));
    // A controller value of 0 binds as well: learning looks at the controller number, not at its
    // position.
    midi.handleMidiMessage (cc (21, 0));
    midi.setLearnMode (false);
    ASSERT_EQ (midi.getParameterOfController (21), param (2));
    ASSERT_TRUE (midi.saveToFile (file));
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    // A second table on the same manager plays the part of a new session. It needs the same map
    // name, or the saved file would count as foreign.
    MidiControl restarted (manager);
    restarted.setMapName ("Plix-562");
    restarted.setUserMapFile (file.getFullPathName());
    restarted.loadUserMapAtStart();  // not asked to load at start
    EXPECT_EQ (restarted.getAssignedCount(), 0);
    restarted.setLoadAtStart (true);
    restarted.loadUserMapAtStart();
    EXPECT_EQ (restarted.getParameterOfController (21), param (2));

    // A broken file leaves the table as it was.
    file.replaceWithText ("<MidiControlMap name=\"Plix-562\"><assign CC=");
    restarted.loadFromFile (file);
    restarted.loadFromFile (file.getSiblingFile ("missing.ccmap"));
    EXPECT_EQ (restarted.getParameterOfController (21), param (2));
}

TEST_F (MidiControlTest, ControllerMessagesOnTheAudioThreadAllocateNothing)
{
    midi.assign (1, param (0));
    midi.assign (2, param (1));
    // Learning on the audio thread too: the first free controller takes P2.
    midi.setLearnMode (true);
    midi.selectParameter (param (2));
    // Starts at 1 so that the test fails if the thread never stores its count.
    std::size_t allocations = 1;

    std::thread audio ([&] {
        // Built before the counter starts, so preparing the array is not counted.
        const auto messages = std::array<juce::MidiMessage, 3> { cc (1, 0), cc (2, 0), cc (3, 0) };
        plixtest::ScopedAllocationCounter counter;

        for (int i = 0; i < 1000; ++i)
        {
            // With i = 0 this sends controller 3, the free one, which binds to the selected P2. In
            // the last round, i = 999, messages[0] sends 0 on controller 1, so P0 ends at 0.0.
            midi.handleMidiMessage (juce::MidiMessage::controllerEvent (1, 3 - i % 3, i % 128));
            midi.handleMidiMessage (messages[(size_t) i % 3]);
        }

        allocations = counter.count();
    });
    // The join has to come before the count is read, as it makes the thread's write visible here.
    audio.join();
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (param (0)->getFloatValue(), 0.0f);
    EXPECT_EQ (midi.getParameterOfController (3), param (2));
}
