/*
 * Drives a plug-in's 128 host slots from both sides: as the host, through the slot parameters and
 * the index-based calls, and as the plug-in, through the parameters mapped to them. A recording
 * listener shows what the host is told, and a change counter shows when the map itself changes.
 * Further tests save and load the maps as XML, and start a second plug-in to see what its
 * predecessor's settings bring back. Slots count from 0 in code but from 1 in names and map files,
 * so slot 41 is written as "42".
 */
#include "framework/plugin/HostSlotParameter.h"
#include "framework/resources/BundleResources.h"
#include "TestPlugin.h"
#include "common/AllocationCounter.h"

#include <gtest/gtest.h>

using plixtest::HostListener;
using plixtest::ScratchSettings;
using plixtest::TestPlugin;

namespace
{
    // A ChangeBroadcaster folds messages still pending into one callback, so this counts
    // deliveries and not single changes.
    struct ChangeCounter : public juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    };

    /** A started plug-in with an empty map and a counting host. */
    struct HostAutomation : public ::testing::Test
    {
        // The order matters: start-up may load a map, so it is cleared afterwards, and the
        // listeners join last so that none of this is counted. The final flush drops a map message
        // that is still pending.
        HostAutomation()
        {
            plugin.startUp();
            plugin.clearHostParametersMap();
            plugin.addListener (&host);
            plugin.getHostParametersMapBroadcaster().addChangeListener (&mapChanges);
            flushMapChanges();
        }

        // The listeners are members declared after the plug-in and so destroyed before it; they
        // must be removed first, or the plug-in would be left with dangling pointers during its
        // own destruction.
        ~HostAutomation() override
        {
            plugin.getHostParametersMapBroadcaster().removeChangeListener (&mapChanges);
            plugin.removeListener (&host);
        }

        void flushMapChanges()
        {
            plugin.getHostParametersMapBroadcaster().dispatchPendingMessages();
            mapChanges.count = 0;
        }

        // Delivers what is pending at once, without a message loop, then returns the count and
        // resets it, so each call covers only the time since the one before.
        int takeMapChanges()
        {
            plugin.getHostParametersMapBroadcaster().dispatchPendingMessages();
            return std::exchange (mapChanges.count, 0);
        }

        // The index must be a valid slot, as the result is dereferenced unchecked; out-of-range
        // numbers are tried through the plug-in's own calls instead.
        juce::AudioProcessorParameter& slot (int index) { return *plugin.getParameters()[index]; }

        Parameter* masterLevel() { return plugin.getParameterManager().getParameterByName ("Master Level"); }

        // Must stay before the plug-in: the user data folder is emptied before the plug-in is
        // built, and emptied again after its destructor has written the settings.
        ScratchSettings scratch;
        TestPlugin plugin;
        HostListener host;
        ChangeCounter mapChanges;
    };

    // Slot numbers are passed as text so that a test can also write empty or overflowing ones into
    // the map.
    std::unique_ptr<juce::XmlElement> mapXml (const juce::String& name, std::initializer_list<std::pair<const char*, const char*>> assigns)
    {
        auto root = std::make_unique<juce::XmlElement> ("HostParametersMap");
        root->setAttribute ("name", name);

        for (auto& [slotText, parameterName] : assigns)
        {
            auto* assign = root->createNewChildElement ("assign");
            assign->setAttribute ("hostParam", slotText);
            assign->setAttribute ("pluginParam", parameterName);
        }

        return root;
    }
}

TEST_F (HostAutomation, SlotsHaveStableIdsAndNumberedNamesWhenEmpty)
{
    for (int i = 0; i < 128; ++i)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (&slot (i));
        ASSERT_NE (withId, nullptr);
        // Padded to three digits: slot 0 has the id "slot001" and slot 127 "slot128". Hosts store
        // these ids in their projects, so they must not depend on the mapping.
        EXPECT_EQ (withId->paramID, "slot" + juce::String (i + 1).paddedLeft ('0', 3));
        EXPECT_EQ (slot (i).getName (100), "Parameter " + juce::String (i + 1));
        EXPECT_EQ (slot (i).getDefaultValue(), 0.0f);
        EXPECT_TRUE (slot (i).isAutomatable());
    }

    // The index-based calls accept any number: outside 0..127 they answer an empty text, 0, false
    // or -1.
    EXPECT_EQ (plugin.getParameterName (0), "Parameter 1");
    EXPECT_EQ (plugin.getParameterName (127), "Parameter 128");
    EXPECT_EQ (plugin.getParameterName (128), "");
    EXPECT_EQ (plugin.getParameterName (-1), "");
    EXPECT_EQ (plugin.getParameterText (128), "");
    EXPECT_EQ (plugin.getParameter (-1), 0.0f);
    EXPECT_FALSE (plugin.isParameterAutomatable (128));
    EXPECT_TRUE (plugin.isParameterAutomatable (127));
    EXPECT_EQ (plugin.getHostParameterAssignment (128), -1);
}

TEST_F (HostAutomation, ASlotReportsItsParameterDefaultAndSteps)
{
    struct Case { const char* name; float defaultValue; int steps; bool discrete, boolean; };
    // JUCE's own number for a parameter without fixed steps; it is asked for here so that the
    // table doesn't repeat it.
    const int continuous = juce::AudioProcessor::getDefaultNumParameterSteps();
    // Defaults are normalised: Polyphony at 16 in 1..32 gives (16 - 1) / (32 - 1) = 15/31, with 32
    // steps for its 32 values.
    const Case cases[] = {
        { "Master Level",  0.7f,          continuous, false, false },   // float
        { "Insert Effect", 0.0f,          9,          true,  false },   // enum of nine
        { "Polyphony",     15.0f / 31.0f, 32,         true,  false },   // int 1..32, 16
        { "Active",        1.0f,          2,          true,  true  },   // on/off
        { "Low Key",       0.0f,          128,        true,  false },   // note
    };

    // The five cases take slots 10 to 14, so slot 0 is still empty for the checks at the end.
    int slotIndex = 10;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* parameter = plugin.getParameterManager().getParameterByName (c.name);
        ASSERT_NE (parameter, nullptr);
        plugin.assignHostParameterToParameter (slotIndex, parameter, true);

        // The default is what the instance started with, not the current value.
        parameter->setNormalisedValue (parameter->getNormalisedValue() > 0.5f ? 0.0f : 1.0f, false);

        auto& s = slot (slotIndex++);
        // The value has just been pushed to the far end, 0.7 to 0 for Master Level and 15/31 to 1
        // for Polyphony, so a slot that reported its current value would fail here.
        EXPECT_FLOAT_EQ (s.getDefaultValue(), c.defaultValue);
        EXPECT_EQ (s.getNumSteps(), c.steps);
        EXPECT_EQ (s.isDiscrete(), c.discrete);
        EXPECT_EQ (s.isBoolean(), c.boolean);
    }

    // An empty slot is a plain value starting at 0.
    EXPECT_EQ (slot (0).getDefaultValue(), 0.0f);
    EXPECT_FALSE (slot (0).isDiscrete());
    EXPECT_FALSE (slot (0).isBoolean());
}

TEST_F (HostAutomation, AnEmptySlotKeepsWhatTheHostWrote)
{
    slot (3).setValue (0.25f);
    EXPECT_EQ (plugin.getParameter (3), 0.25f);
    EXPECT_EQ (slot (3).getValue(), 0.25f);
    EXPECT_EQ (plugin.getParameterText (3), "0.25");
    EXPECT_EQ (slot (3).getCurrentValueAsText(), "0.25");

    slot (3).setValue (1.0f / 3.0f);
    // A third has no exact float; the text carries enough digits to tell the nearest float from
    // its neighbours.
    EXPECT_EQ (plugin.getParameterText (3), "0.33333334");

    // Out-of-range and NaN writes read back as a usable normalised value.
    plugin.setParameter (4, std::numeric_limits<float>::quiet_NaN());
    // NaN fails every comparison, so a plain range clamp could let it through; it must come back
    // as 0.
    EXPECT_EQ (plugin.getParameter (4), 0.0f);
    plugin.setParameter (4, 7.0f);
    EXPECT_EQ (plugin.getParameter (4), 1.0f);
    plugin.setParameter (128, 0.5f);   // ignored
    // None of the writes above, to empty slots or out of range, is reported back to the host.
    EXPECT_EQ (host.changes, 0);
}

TEST_F (HostAutomation, AMappedIntParameterAnswersItsOwnValue)
{
    // The parameter has just two values, 0 and 1, so every host value has to be rounded to one of
    // them.
    auto* toggle = plugin.addIntParameter (500000, "Test Toggle");
    plugin.assignHostParameterToParameter (6, toggle, true);

    slot (6).setValue (0.49f);
    EXPECT_EQ (toggle->getIntValue(), 0);
    // The slot answers with the rounded value: the host wrote 0.49 but reads 0.
    EXPECT_EQ (plugin.getParameter (6), 0.0f);

    slot (6).setValue (0.5f);
    // The halfway point goes up: 0.5 becomes 1, and the slot then reads 1.0 and not the 0.5 that
    // was written.
    EXPECT_EQ (toggle->getIntValue(), 1);
    EXPECT_EQ (slot (6).getValue(), 1.0f);
    EXPECT_EQ (slot (6).getName (100), "Test Toggle");
    EXPECT_EQ (slot (6).getCurrentValueAsText(), toggle->getText());
}

TEST_F (HostAutomation, WidgetChangesAreEchoedOnceAndHostWritesNever)
{
    auto* level = masterLevel();
    ASSERT_NE (level, nullptr);
    plugin.assignHostParameterToParameter (9, level, true);

    // 0.125 and 0.75 are exact in binary, so the values can be compared with plain equality.
    level->setNormalisedValue (0.125f);
    EXPECT_EQ (host.changes, 1);
    EXPECT_EQ (host.lastIndex, 9);
    EXPECT_EQ (host.lastValue, 0.125f);
    EXPECT_EQ (level->getNormalisedValue(), 0.125f);

    slot (9).setValue (0.75f);
    EXPECT_EQ (level->getNormalisedValue(), 0.75f);
    // Still 1: a host write reaches the parameter but is not sent back, or the host could take its
    // own automation for a user's edit.
    EXPECT_EQ (host.changes, 1);

    // An unmapped parameter is nobody's business of the host.
    plugin.getParameterManager().getParameterByName ("FX 1 Level")->setNormalisedValue (0.3f);
    EXPECT_EQ (host.changes, 1);
}

TEST_F (HostAutomation, HostWritesAndEchoesAllocateNothing)
{
    auto* level = masterLevel();
    plugin.assignHostParameterToParameter (9, level, true);
    // One echo and one host write beforehand, so that anything set up on first use is not charged
    // to the counted part.
    level->setNormalisedValue (0.1f);
    slot (9).setValue (0.2f);
    host.changes = 0;

    // Counting starts here, so everything that may allocate, such as the lookup by name and the
    // assignment, has to come before it.
    plixtest::ScopedAllocationCounter allocations;
    slot (9).setValue (0.6f);           // host write to a mapped slot
    slot (20).setValue (0.6f);          // host write to an empty slot
    level->setNormalisedValue (0.4f);   // echo, as from MIDI learn on the audio thread
    level->sendGestureBegin();
    level->sendGestureEnd();
    EXPECT_EQ (allocations.count(), 0u);
    // Only the echo counts: the two host writes stay silent, and gestures are recorded in counters
    // of their own.
    EXPECT_EQ (host.changes, 1);
}

TEST_F (HostAutomation, GesturesReachTheHostForMappedParametersOnly)
{
    auto* level = masterLevel();
    plugin.assignHostParameterToParameter (2, level, true);

    level->sendGestureBegin();
    level->sendGestureEnd();
    EXPECT_EQ (host.gestureBegins, 1);
    // The listener notes the index when a gesture begins but not when it ends, so this is the
    // index of the begin.
    EXPECT_EQ (host.lastIndex, 2);
    EXPECT_EQ (host.gestureEnds, 1);

    plugin.getParameterManager().getParameterByName ("FX 1 Level")->sendGestureBegin();
    // The unmapped parameter's gesture went nowhere, so the count is still the one from Master
    // Level.
    EXPECT_EQ (host.gestureBegins, 1);
}

TEST_F (HostAutomation, AParameterMovesBetweenSlotsAndNeverHoldsTwo)
{
    auto* level = masterLevel();
    // This overload takes the parameter's index, the other one a pointer; the test uses both for
    // the same parameter.
    plugin.assignHostParameter (1, level->getIndex(), true);
    EXPECT_EQ (plugin.getHostParameterAssignment (1), level->getIndex());
    EXPECT_EQ (host.displayUpdates, 1);
    EXPECT_EQ (takeMapChanges(), 1);

    plugin.assignHostParameterToParameter (4, level, true);
    // Taking slot 4 empties slot 1, which gets back its numbered name: index 1 reads "Parameter
    // 2".
    EXPECT_EQ (plugin.getHostParameterAssignment (1), -1);
    EXPECT_EQ (plugin.getParameterName (1), "Parameter 2");
    EXPECT_EQ (plugin.getHostParameterAssignment (4), level->getIndex());
    // One update for the whole move, although two slots changed.
    EXPECT_EQ (host.displayUpdates, 2);
    EXPECT_GE (takeMapChanges(), 1);

    // The same assignment again changes nothing.
    plugin.assignHostParameterToParameter (4, level, true);
    EXPECT_EQ (host.displayUpdates, 2);
    EXPECT_EQ (takeMapChanges(), 0);

    // Another parameter on the slot releases the first one.
    auto* fx = plugin.getParameterManager().getParameterByName ("FX 1 Level");
    plugin.assignHostParameterToParameter (4, fx, false);
    EXPECT_EQ (plugin.getHostParameterAssignment (4), fx->getIndex());
    level->setNormalisedValue (0.9f);
    // Master Level lost its slot to the other parameter, so its new value no longer reaches the
    // host.
    EXPECT_EQ (host.changes, 0);
    EXPECT_EQ (host.displayUpdates, 2);   // not told without notify

    // An index of -1 empties the slot.
    plugin.assignHostParameter (4, -1, true);
    EXPECT_EQ (plugin.getHostParameterAssignment (4), -1);
    EXPECT_EQ (takeMapChanges(), 1);
}

TEST_F (HostAutomation, ANonAutomatableParameterOnlyLeavesItsOldSlot)
{
    auto* level = masterLevel();
    auto* other = plugin.addIntParameter (500001, "Other");
    plugin.assignHostParameterToParameter (7, other, true);
    plugin.assignHostParameterToParameter (2, level, true);

    // The parameter is already in slot 2 when it stops being automatable, so the next assignment
    // has an old slot to release.
    level->setAutomatable (false);
    plugin.assignHostParameterToParameter (7, level, true);
    EXPECT_EQ (plugin.getHostParameterAssignment (2), -1);
    // The refused parameter does not push out the one already in slot 7, though it has given up
    // its own slot 2.
    EXPECT_EQ (plugin.getHostParameterAssignment (7), other->getIndex());

    // Not automatable from the beginning and never mapped: the assignment simply has no effect,
    // and slot 8 stays empty.
    auto* fixed = plugin.addIntParameter (500002, "Fixed", false);
    plugin.assignHostParameterToParameter (8, fixed, true);
    EXPECT_EQ (plugin.getHostParameterAssignment (8), -1);
    plugin.assignHostParameterToParameter (128, other, true);   // out of range: the old slot is left
    EXPECT_EQ (plugin.getHostParameterAssignment (7), -1);
}

TEST_F (HostAutomation, MapXmlRoundTripsAndIsMatchedByNameInAnyCase)
{
    // The first and the last slot, to catch a shift by one at either end.
    plugin.assignHostParameterToParameter (0, masterLevel(), true);
    plugin.assignHostParameter (127, plugin.getParameterManager().getParameterIndex ("FX 1 Level"), true);

    const auto xml = plugin.createHostParametersMapXml();
    EXPECT_TRUE (xml->hasTagName ("HostParametersMap"));
    EXPECT_EQ (xml->getStringAttribute ("name"), "BasePlugin");
    // Only assigned slots are written: two entries, not 128.
    ASSERT_EQ (xml->getNumChildElements(), 2);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("hostParam"), "1");
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("pluginParam"), "Master Level");
    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("hostParam"), "128");
    // Fixes the order of the attributes too, so that the slot number is written before the name.
    EXPECT_EQ (xml->getChildElement (0)->getAttributeName (0), "hostParam");

    plugin.clearHostParametersMap();
    EXPECT_EQ (plugin.getHostParameterAssignment (0), -1);
    // Assigning and clearing may have told the host already; only the load below should count.
    host.displayUpdates = 0;

    xml->setTagName ("hostparametersMAP");
    xml->setAttribute ("name", "BASEPLUGIN");
    plugin.loadHostParametersMap (xml.get());
    EXPECT_EQ (plugin.getHostParameterAssignment (0), masterLevel()->getIndex());
    EXPECT_EQ (plugin.getParameterName (127), "FX 1 Level");
    // The host is told once for the whole map and not once for each of its two entries.
    EXPECT_EQ (host.displayUpdates, 1);
}

TEST_F (HostAutomation, ForeignOrBrokenMapsChangeNothing)
{
    plugin.assignHostParameterToParameter (0, masterLevel(), true);
    const int level = masterLevel()->getIndex();

    // Slot "2" would be index 1, which is checked below to be still empty.
    plugin.loadHostParametersMap (mapXml ("Another Plugin", { { "2", "Master Level" } }).get());
    plugin.loadHostParametersMap (nullptr);
    // The name is right here and only the tag is wrong, so the tag has to be tested on its own.
    juce::XmlElement wrongTag ("MidiControlMap");
    wrongTag.setAttribute ("name", "BasePlugin");
    plugin.loadHostParametersMap (&wrongTag);
    EXPECT_EQ (plugin.getHostParameterAssignment (0), level);
    EXPECT_EQ (plugin.getHostParameterAssignment (1), -1);

    // A refused file says which and why.
    const auto missing = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("no-such-map.xxhpmap");
    // The message names the file without its folder.
    EXPECT_EQ (plugin.loadHostParametersMapFile (missing), "'no-such-map.xxhpmap' could not be read: missing or empty.");
    EXPECT_EQ (plugin.getHostParameterAssignment (0), level);

    juce::TemporaryFile garbage (".xxhpmap");
    // Cut off in the middle of an attribute: the file has content, so it gets a different reason
    // from the missing one.
    garbage.getFile().replaceWithText ("<HostParametersMap name=\"BasePlugin\"><assign hostParam=");
    EXPECT_EQ (plugin.loadHostParametersMapFile (garbage.getFile()),
               "'" + garbage.getFile().getFileName() + "' could not be read: not a readable XML document.");
    EXPECT_EQ (plugin.getHostParameterAssignment (0), level);

    // Well-formed XML with the right tag: only the plug-in's name makes it foreign, and the
    // message says so instead of calling it unreadable.
    garbage.getFile().replaceWithText ("<HostParametersMap name=\"Another Plugin\"><assign hostParam=\"2\" pluginParam=\"Master Level\"/></HostParametersMap>");
    EXPECT_EQ (plugin.loadHostParametersMapFile (garbage.getFile()),
               "'" + garbage.getFile().getFileName() + "' is not a host parameters map of BasePlugin.");
    EXPECT_EQ (plugin.getHostParameterAssignment (1), -1);
}

TEST_F (HostAutomation, MapEntriesAreReadOneByOne)
{
    // Slot 9 does not occur in the map below, so it can only become empty by the clearing that
    // comes before the entries.
    plugin.assignHostParameterToParameter (9, masterLevel(), true);

    // Unknown names and numbers outside 1..128 are skipped; a later entry of
    // the same parameter moves it; the old map is cleared first.
    plugin.loadHostParametersMap (mapXml ("BasePlugin", { { "3", "Master Level" },
                                                           { "4", "No Such Parameter" },
                                                           { "0", "FX 1 Level" },
                                                           { "129", "FX 1 Level" },
                                                           { "", "FX 1 Level" },
                                                           // Saturated by the reader: counting from 0 must not overflow.
                                                           { "-2147483648", "FX 1 Level" },
                                                           { "-99999999999", "FX 1 Level" },
                                                           { "2147483647", "FX 1 Level" },
                                                           { "99999999999", "FX 1 Level" },
                                                           { "5", "FX 1 Level" },
                                                           { "6", "Master Level" } }).get());
    EXPECT_EQ (plugin.getHostParameterAssignment (9), -1);
    // "3" put Master Level at index 2, then "6" moved it to index 5, so the last entry wins.
    EXPECT_EQ (plugin.getHostParameterAssignment (2), -1);
    EXPECT_EQ (plugin.getHostParameterAssignment (3), -1);
    // Of all the entries for FX 1 Level only "5" is within range, and it lands at index 4.
    EXPECT_EQ (plugin.getParameterName (4), "FX 1 Level");
    EXPECT_EQ (plugin.getParameterName (5), "Master Level");
}

TEST_F (HostAutomation, MapFilesRoundTrip)
{
    plugin.assignHostParameterToParameter (41, masterLevel(), true);

    juce::TemporaryFile file (".xxhpmap");
    ASSERT_TRUE (plugin.saveHostParametersMapFile (file.getFile()));
    // Compares the text itself and not the parsed values, so a change in how entries are written
    // shows up even if loading still works.
    EXPECT_TRUE (file.getFile().loadFileAsString().contains ("<assign hostParam=\"42\" pluginParam=\"Master Level\"/>"));

    plugin.clearHostParametersMap();
    plugin.loadHostParametersMapFile (file.getFile());
    EXPECT_EQ (plugin.getParameterName (41), "Master Level");

    // The target is a folder, which cannot be written as a file, so saving has to report failure.
    EXPECT_FALSE (plugin.saveHostParametersMapFile (juce::File::getSpecialLocation (juce::File::tempDirectory)));
}

TEST (HostParametersMapAtStart, TheUserMapWhenFlaggedElseTheShippedOne)
{
    // Shared by both plug-ins below: the first writes its settings here when it is destroyed, and
    // the second reads them in startUp.
    ScratchSettings scratch;
    juce::TemporaryFile file (".xxhpmap");
    {
        // The base's short name has no shipped map: the map stays empty.
        TestPlugin plugin;
        EXPECT_EQ (plugin.getDefaultHostParametersMapResourceName(), "default.xxhpmap");
        plugin.startUp();
        for (int i = 0; i < 128; ++i)
            EXPECT_EQ (plugin.getHostParameterAssignment (i), -1);

        // Chosen as the map to load at start: the settings written now say so.
        plugin.assignHostParameter (10, 0, false);
        // The map must be on disk before the scope ends; the settings only hold the file's path
        // and the flag.
        ASSERT_TRUE (plugin.saveHostParametersMapFile (file.getFile()));
        plugin.setHostParametersMapLoadAtStart (true);
        plugin.setHostParametersMapFile (file.getFile());
    }

    // A new instance knows nothing of the slot assigned above, so parameter 0 in slot 10 can only
    // come from the map file.
    TestPlugin plugin;
    plugin.startUp();
    EXPECT_EQ (plugin.getHostParameterAssignment (10), 0);
}

TEST_F (HostAutomation, AMidiLearnedChangeIsEchoedToTheHostWithoutAllocating)
{
    auto* level = masterLevel();
    plugin.assignHostParameterToParameter (12, level, true);
    plugin.getMidiControl().assign (7, level);

    // Built before the counting starts, so that only the handling of the message is measured.
    const auto message = juce::MidiMessage::controllerEvent (1, 7, 64);
    plixtest::ScopedAllocationCounter allocations;
    plugin.getMidiControl().handleMidiMessage (message);
    EXPECT_EQ (allocations.count(), 0u);

    EXPECT_EQ (host.changes, 1);
    EXPECT_EQ (host.lastIndex, 12);
    // Compared with the parameter's own value, so the test does not fix how controller value 64 is
    // scaled.
    EXPECT_FLOAT_EQ (host.lastValue, level->getNormalisedValue());
}

TEST (MidiControlMapAtStart, TheUserMapLoadsWhenFlagged)
{
    ScratchSettings scratch;
    juce::TemporaryFile file (".xxccmap");

    // Both rounds save the map and name its file; only the flag differs, so the flag alone must
    // decide whether the map is loaded.
    for (bool flagged : { false, true })
    {
        {
            // An inner scope, so that the destructor writes the settings before the next plug-in
            // starts and reads them.
            TestPlugin plugin;
            plugin.startUp();
            EXPECT_EQ (plugin.getMidiControl().getMapName(), "BasePlugin");
            plugin.getMidiControl().assign (21, plugin.getParameterManager().getParameterByName ("Master Level"));
            ASSERT_TRUE (plugin.getMidiControl().saveToFile (file.getFile()));
            plugin.setMidiControlMapLoadAtStart (flagged);
            plugin.setMidiControlMapFile (file.getFile().getFullPathName());
        }

        TestPlugin plugin;
        plugin.startUp();
        auto* bound = plugin.getMidiControl().getParameterOfController (21);
        // Without the flag the controller may be unbound or bound to something else; it just must
        // not be Master Level. The null check comes first, as an unbound controller gives no
        // parameter to ask for a name.
        EXPECT_EQ (bound != nullptr && bound->getName() == "Master Level", flagged);
    }
}
