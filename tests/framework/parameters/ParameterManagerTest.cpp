/*
 * Tests building parameters from XML definitions and reaching them by index or name. The fixture
 * loads a small definition file before each of its tests, and the expected names, ranges and
 * values come from that file, so the two must change together. Its tests go on from lookup to
 * copying, presets and listeners. The tests without the fixture start from an empty manager, to
 * add parameters by hand, fill it to capacity, load the shipped definitions and read from a second
 * thread during adding.
 */
#include "framework/parameters/AnswerParameter.h"
#include "framework/parameters/BoolParameter.h"
#include "framework/parameters/EnumParameter.h"
#include "framework/parameters/FloatParameter.h"
#include "framework/parameters/IntParameter.h"
#include "framework/parameters/LogicParameter.h"
#include "framework/parameters/NoteParameter.h"
#include "framework/parameters/ParameterManager.h"
#include "framework/parameters/StateParameter.h"
#include "framework/parameters/StringParameter.h"
#include "framework/presets/Preset.h"
#include "framework/resources/BundleResources.h"
#include "framework/resources/XmlReader.h"

#include "common/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    struct ValueChangeCounter : Parameter::Listener
    {
        void parameterValueChanged (Parameter* p) override { ++calls; last = p; }
        int calls = 0;
        Parameter* last = nullptr;
    };

    // The manager loaded from the fixture "parameters.xml" through the override folder.
    class ParameterManagerTest : public ::testing::Test
    {
    protected:
        // The override folder makes the name parameters.xml mean the fixture's file. The setting
        // isn't part of the manager, so it is cleared right after loading; left set, the test of
        // the shipped definitions could read the fixture in the same process.
        void SetUp() override
        {
            setBundleResourceOverrideFolder (juce::File (PLIX_TEST_DATA_DIR).getChildFile ("manager"));
            manager.loadDefinitionsFromResource ("parameters.xml");
            setBundleResourceOverrideFolder ({});
        }

        // Gives nullptr for a vacant index as well as for another class, so one ASSERT_NE checks
        // presence and type.
        template <typename T>
        T* get (int index) const { return dynamic_cast<T*> (manager.getParameter (index)); }

        ParameterManager manager;
    };
}

TEST_F (ParameterManagerTest, DefinitionFileBuildsTheFirstValidRowOfEachIndexAndName)
{
    EXPECT_EQ (manager.getApplicationName(), "Manager Fixture");
    // The 14 are the indices -5, 0, 1, 3 to 12 and 15. A refused row must leave no trace, so the
    // checks below ask by name as well as by index: a row stored under one key alone would still
    // be found by it.
    EXPECT_EQ (manager.getNumParameters(), 14);

    // Duplicate index and duplicate name: the first row wins.
    EXPECT_EQ (manager.getParameterName (1), "Steps");
    EXPECT_EQ (manager.getParameterByName ("Duplicate Index"), nullptr);
    EXPECT_EQ (manager.getParameterIndex ("Level"), 0);
    EXPECT_EQ (manager.getParameter (2), nullptr);

    // "Float" is not a type name; a row without a type is a float 0..1.
    EXPECT_EQ (manager.getParameterByName ("Capital"), nullptr);
    auto* untyped = get<FloatParameter> (3);
    ASSERT_NE (untyped, nullptr);
    EXPECT_EQ (untyped->getName(), "Untyped");
    EXPECT_FLOAT_EQ (untyped->getMinimum(), 0.0f);
    EXPECT_FLOAT_EQ (untyped->getMaximum(), 1.0f);
    EXPECT_FLOAT_EQ (untyped->getFloatValue(), 0.75f);

    // Rows without index or name, with index -1, other tags and unknown types are skipped.
    for (const char* name : { "No Index", "Minus One", "Not A Param", "Unknown Type" })
        EXPECT_EQ (manager.getParameterByName (name), nullptr) << name;

    EXPECT_EQ (manager.getParameter (13), nullptr);
    EXPECT_EQ (manager.getParameter (14), nullptr);

    // Each type builds its class; values are clamped to the row's range.
    ASSERT_NE (get<FloatParameter> (0), nullptr);
    EXPECT_FLOAT_EQ (get<FloatParameter> (0)->getMaximum(), 2.0f);
    ASSERT_NE (get<IntParameter> (1), nullptr);
    EXPECT_EQ (manager.getIntValue (1), 5);
    ASSERT_NE (get<EnumParameter> (4), nullptr);
    EXPECT_EQ (manager.getText (4), "Slow");
    ASSERT_NE (get<NoteParameter> (5), nullptr);
    EXPECT_EQ (manager.getIntValue (5), 60);
    ASSERT_NE (get<StringParameter> (6), nullptr);
    EXPECT_EQ (manager.getText (6), "Hello world");
    ASSERT_NE (get<BoolParameter> (7), nullptr);
    EXPECT_TRUE (manager.getBoolValue (7));
    ASSERT_NE (get<StateParameter> (8), nullptr);
    EXPECT_EQ (manager.getText (8), "on");
    ASSERT_NE (get<LogicParameter> (9), nullptr);
    EXPECT_EQ (manager.getText (9), "1");
    ASSERT_NE (get<AnswerParameter> (10), nullptr);
    EXPECT_EQ (manager.getText (10), "yes");
    EXPECT_FLOAT_EQ (get<FloatParameter> (11)->getFloatValue(), 1.0f);

    // Tag and attribute names are read without regard to case; negative indices are valid.
    ASSERT_NE (get<IntParameter> (15), nullptr);
    EXPECT_EQ (manager.getIntValue (15), 4);
    EXPECT_EQ (manager.getIntValue (-5), -3);
}

// One character decides, in either case, so any text that starts with y or t counts. The comments
// in the table quote the attribute as the definition file has it.
TEST_F (ParameterManagerTest, AutomatableWhenTheFirstNonBlankCharacterIsOneYOrT)
{
    const std::pair<int, bool> table[] = {
        { 0, true },   // "yes"
        { 1, true },   // "Yes"
        { 3, true },   // "true"
        { 4, true },   // "  t"
        { 5, false },  // "0"
        { 6, false },  // "no"
        { 7, false },  // missing
        { 8, true },   // "Y"
        { 9, true },   // "T"
        { 10, false }, // "false"
        { 11, false }, // "n"
        { 15, true },  // "yes" under an upper-case attribute name
    };

    for (auto [index, automatable] : table)
    {
        ASSERT_NE (manager.getParameter (index), nullptr) << index;
        EXPECT_EQ (manager.getParameter (index)->isAutomatable(), automatable) << manager.getParameterName (index);
    }
}

TEST_F (ParameterManagerTest, VacantIndicesReadAsNothingAndChangeNothing)
{
    // A negative index can belong to a parameter, as -5 does here, so the sign alone tells
    // nothing. The two int limits would expose index arithmetic that overflows.
    for (int vacant : { 2, 13, 99, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
    {
        EXPECT_EQ (manager.getParameter (vacant), nullptr);
        EXPECT_EQ (manager.getParameterName (vacant), "");
        EXPECT_EQ (manager.getText (vacant), "");
        EXPECT_EQ (manager.getIntValue (vacant), 0);
        EXPECT_FALSE (manager.getBoolValue (vacant));
        EXPECT_EQ (manager.getNormalisedValue (vacant), 0.0f);

        manager.setText (vacant, "1");
        manager.setIntValue (vacant, 1);
        manager.setBoolValue (vacant, true);
        manager.setFromParameter (vacant, manager.getParameter (0));
        manager.copyValue (vacant, 0);
        // copyValue takes the destination first. Here the source is vacant, and parameter 0 must
        // keep its 0.25 rather than take the 0 that a vacant index reads as.
        manager.copyValue (0, vacant);
        manager.addListener (vacant, nullptr);
        manager.addController (vacant, nullptr);
        manager.removeController (vacant, nullptr);
    }

    // -1 can stand for "not found" because no row is accepted under that index.
    EXPECT_EQ (manager.getParameterIndex ("Nobody"), -1);
    EXPECT_EQ (manager.getParameterIndex ("level"), -1); // names are case-sensitive
    EXPECT_FLOAT_EQ (get<FloatParameter> (0)->getFloatValue(), 0.25f);
    EXPECT_EQ (manager.getNumParameters(), 14);
}

// The steps build on one another: parameter 1 goes from 5 to 4 to 1, which makes two calls to its
// listener. Copying out of it makes none, and the last set finds 1 already there.
TEST_F (ParameterManagerTest, CopyValueGoesThroughTheDestinationsConversion)
{
    ValueChangeCounter listener;
    manager.addListener (1, &listener);

    // Float 4.8 into the int -2..5: the int value of the source, 4.
    manager.copyValue (1, 12);
    EXPECT_EQ (manager.getIntValue (1), 4);
    EXPECT_EQ (listener.calls, 1);

    // Int 4 into the float 0..2: the float value of the source, clamped.
    manager.copyValue (0, 1);
    EXPECT_FLOAT_EQ (get<FloatParameter> (0)->getFloatValue(), 2.0f);
    manager.copyValue (12, 1);
    EXPECT_FLOAT_EQ (get<FloatParameter> (12)->getFloatValue(), 4.0f);

    // The enum's text does not travel: its index does.
    manager.copyValue (1, 4);
    EXPECT_EQ (manager.getIntValue (1), 1);

    // Setting the same value again tells nobody.
    manager.setIntValue (1, 1);
    EXPECT_EQ (listener.calls, 2);
}

TEST_F (ParameterManagerTest, StoreToPresetWalksEachRangeUpToItsEndInAscendingOrder)
{
    // Ranges are half open: { 10, 11 } is index 10 alone and { 3, 5 } is 3 and 4. They are added
    // out of order, but the set keeps itself sorted, so the values arrive as 3, 4, 10.
    juce::SparseSet<int> indices;
    indices.addRange ({ 10, 11 });
    indices.addRange ({ 3, 5 });
    indices.addRange ({ 20, 22 }); // no parameters there

    Preset preset;
    // 7 lies outside the ranges and must be gone afterwards: storing replaces the preset's values
    // and doesn't add to them.
    preset.addValue (new PresetParameterValue (7, "stale"));
    manager.storeToPreset (preset, indices);

    ASSERT_EQ (preset.getNumValues(), 3);
    EXPECT_EQ (preset.getValue (0)->getIndex(), 3);
    EXPECT_EQ (preset.getValue (0)->getValue(), "0.75");
    EXPECT_EQ (preset.getValue (1)->getIndex(), 4);
    EXPECT_EQ (preset.getValue (1)->getValue(), "Slow");
    EXPECT_EQ (preset.getValue (2)->getIndex(), 10);
    EXPECT_EQ (preset.getValue (2)->getValue(), "yes");
    EXPECT_FALSE (preset.hasValueFor (7));
}

TEST_F (ParameterManagerTest, BulkOperationsReachEveryParameterOnce)
{
    ValueChangeCounter listener;
    manager.addListenerToAll (&listener);
    manager.addListenerToAll (&listener); // no duplicates
    // Listeners are told before this returns, so the count can be read at once. It is 14, where a
    // listener held twice would make it 28.
    manager.sendAllValuesChanged();
    EXPECT_EQ (listener.calls, manager.getNumParameters());

    ValueChangeCounter controller;
    manager.addControllerToAll (&controller);
    manager.removeControllerFromAll (&controller);
    manager.addController (0, &controller);
    manager.removeController (0, &controller);
    // A call may be queued for the message thread, so a count of 0 right after the removal would
    // prove little; these 50 ms of dispatching let a leftover call arrive.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (controller.calls, 0);
}

TEST_F (ParameterManagerTest, LoadingClearsAndRejectsForeignOrMissingDefinitions)
{
    const auto foreign = XmlReader::parse ("<Something application=\"Other\"><param index=\"1\" name=\"x\"/></Something>");
    // The old parameters go even when the new root is refused: the fixture's 14 are gone, while
    // the application name of the foreign root is still taken. Null and a missing resource also
    // leave the manager empty.
    manager.loadDefinitions (foreign.get());
    EXPECT_EQ (manager.getNumParameters(), 0);
    EXPECT_EQ (manager.getApplicationName(), "Other");
    EXPECT_EQ (manager.getParameter (0), nullptr);

    // The root's tag is compared without regard to case.
    const auto lowerCase = XmlReader::parse ("<pluginparameters><param index='1' name='x'/></pluginparameters>");
    manager.loadDefinitions (lowerCase.get());
    EXPECT_EQ (manager.getNumParameters(), 1);

    manager.loadDefinitions (nullptr);
    EXPECT_EQ (manager.getNumParameters(), 0);

    manager.loadDefinitionsFromResource ("missing-definitions.xml");
    EXPECT_EQ (manager.getNumParameters(), 0);
}

TEST (ParameterManager, AddParameterRefusesTheSameObjectIndexOrName)
{
    ParameterManager manager;
    auto* first = new FloatParameter (300000, "Debug Parameter 0", 0.0f, 1.0f, 0.0f);

    EXPECT_TRUE (manager.addParameter (first));
    EXPECT_FALSE (manager.addParameter (first)); // still owned, still usable
    EXPECT_EQ (manager.getParameter (300000), first);
    EXPECT_FALSE (manager.addParameter (new FloatParameter (300000, "Other Name", 0.0f, 1.0f, 0.0f)));
    EXPECT_FALSE (manager.addParameter (new IntParameter (300001, "Debug Parameter 0", 0, 1, 0)));
    EXPECT_FALSE (manager.addParameter (nullptr));
    EXPECT_EQ (manager.getNumParameters(), 1);

    // Clones under layer identifiers, as the processor adds them.
    EXPECT_TRUE (manager.addParameter (first->clone (1003, "Layer 1 Debug")));
    EXPECT_EQ (manager.getParameterIndex ("Layer 1 Debug"), 1003);
}

TEST (ParameterManager, RefusesParametersBeyondItsCapacity)
{
    ParameterManager manager;

    for (int i = 0; i < ParameterLookup::maxEntries; ++i)
        ASSERT_TRUE (manager.addParameter (new BoolParameter (i * 1000, "p" + juce::String (i), "false")));

    // Index and name are both new, so capacity is the one reason to refuse it. Looking up the last
    // accepted entry afterwards shows that the refusal displaced nothing.
    EXPECT_FALSE (manager.addParameter (new BoolParameter (-7, "one too many", "false")));
    EXPECT_EQ (manager.getParameter (-7), nullptr);
    EXPECT_EQ (manager.getParameterName ((ParameterLookup::maxEntries - 1) * 1000), "p" + juce::String (ParameterLookup::maxEntries - 1));
}

// A row that repeats an index or a name is skipped during loading, which is easy to miss when
// definitions are edited. Comparing the manager with a separate count of the file's param elements
// brings it to light.
TEST (ParameterManager, ShippedDefinitionsAreAllAccepted)
{
    ParameterManager manager;
    manager.loadDefinitionsFromResource ("parameters.xml");

    const auto root = XmlReader::parse (getBundleResourceAsString ("parameters.xml"));
    ASSERT_NE (root, nullptr);
    int rows = 0;

    for (auto* child : root->getChildIterator())
        rows += XmlReader::hasTag (child, "param") ? 1 : 0;

    EXPECT_GT (rows, 0);
    EXPECT_EQ (manager.getNumParameters(), rows) << "a row of the shipped parameters.xml was dropped";
}

TEST_F (ParameterManagerTest, LookupsAndValueAccessAllocateNothing)
{
    ValueChangeCounter listener;
    manager.addListener (0, &listener);
    // Built before the counter starts, since constructing a juce::String from text allocates.
    const juce::String name ("Untyped");
    float sum = 0.0f;

    const plixtest::ScopedAllocationCounter allocations;

    for (int i = 0; i < 100; ++i)
    {
        sum += manager.getNormalisedValue (i % 16);
        sum += (float) manager.getIntValue (1) + (manager.getBoolValue (7) ? 1.0f : 0.0f);
        sum += (float) manager.getParameterIndex (name);
        // The values differ from one pass to the next, because setting the same value again tells
        // nobody and would leave the notification path unmeasured.
        manager.setIntValue (1, i % 3);
        manager.setBoolValue (7, (i & 1) != 0);
        manager.copyValue (0, 12);

        // copyValue has just put 2.0, the top of the range, into parameter 0, so setting at most
        // 0.9 of the range is a change on each pass and calls the listener.
        if (auto* p = manager.getParameter (0))
            p->setNormalisedValue ((float) (i % 10) / 10.0f);
    }

    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_GT (sum, 0.0f);
    EXPECT_GT (listener.calls, 0);
}

TEST (ParameterManager, ReadersOnAnotherThreadSeeOnlyCompleteEntriesWhileParametersAreAdded)
{
    ParameterManager manager;
    constexpr int count = 3000;
    std::atomic<bool> done { false };
    std::atomic<int> mismatches { 0 };

    std::thread reader ([&]
    {
        while (! done.load())
        {
            for (int i = 0; i < count; i += 7)
            {
                // Null is a valid answer, as the index may not be added yet. A pointer that could
                // be found before its entry is complete might show a wrong index.
                if (auto* p = manager.getParameter (1000 + i))
                    if (p->getIndex() != 1000 + i)
                        ++mismatches;
            }
        }
    });

    for (int i = 0; i < count; ++i)
        manager.addParameter (new IntParameter (1000 + i, "Parameter " + juce::String (i), 0, 10, i % 10));

    // Must come before the join, since the reader loops until it sees the flag.
    done = true;
    reader.join();

    EXPECT_EQ (mismatches.load(), 0);
    EXPECT_EQ (manager.getNumParameters(), count);
    EXPECT_EQ (manager.getParameterIndex ("Parameter 2999"), 3999);
}
