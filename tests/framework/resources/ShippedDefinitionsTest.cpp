/*
 * Holds tables of the kind each parameter identifier must have and compares them with the
 * definitions embedded in the plug-in, then checks the default host map and the events. The two
 * table builders produce rows for the layer view (3 to 192) and for the globals; expectKind looks
 * a row up in the manager and tests the parameter's type against it. The fixture loads the
 * definitions and adds eight sets of layer clones before each of its tests, so no test sees
 * another's manager. The events test stands apart, with a registry of its own.
 */
#include <gtest/gtest.h>

#include "framework/events/EventsRegistry.h"
#include "framework/parameters/BoolParameter.h"
#include "framework/parameters/EnumParameter.h"
#include "framework/parameters/FloatParameter.h"
#include "framework/parameters/IntParameter.h"
#include "framework/parameters/NoteParameter.h"
#include "framework/parameters/ParameterManager.h"
#include "framework/parameters/StringParameter.h"
#include "framework/resources/BundleResources.h"

#include <map>
#include <set>

// Checks the definition files embedded in the plug-in against what the engine,
// the processor and the editor read of each identifier.
namespace
{
    // A kind says how a value is read and not which class holds it: Switch and Choice each accept
    // several parameter classes, while Continuous, Text and Note each ask for one.
    enum class Kind { Continuous, Switch, Choice, Text, Note };

    struct Expectation
    {
        // The identifier handed to ParameterManager::getParameter, not a position in the table.
        int index;
        Kind kind;
        int choices = 0; // number of distinct values a Choice must offer
    };

    // A switch is any two-valued parameter (bool family or a two-name enum).
    bool isSwitch (const Parameter* p)
    {
        if (dynamic_cast<const BoolParameter*> (p) != nullptr)
            return true;
        // Two names pass and three fail, so a definition cannot gain a middle position while its
        // reader still splits the value at one half.
        if (auto* e = dynamic_cast<const EnumParameter*> (p))
            return e->getNames().size() == 2;
        // A null pointer ends up here as well, because dynamic_cast of null gives null.
        return false;
    }

    // Counts the distinct values by asking for one parameter class after another. A class without
    // a countable set, such as a float or a text, falls through to 0, which matches no Choice row
    // because each of those names a count of two or more.
    int numChoices (const Parameter* p)
    {
        if (auto* e = dynamic_cast<const EnumParameter*> (p))
            return e->getNames().size();
        if (dynamic_cast<const NoteParameter*> (p) != nullptr)
            return 128;
        // Both ends of the range belong to it, hence the added one: a range of 0 to 15 offers 16
        // values.
        if (auto* i = dynamic_cast<const IntParameter*> (p))
            return i->getMaximum() - i->getMinimum() + 1;
        if (dynamic_cast<const BoolParameter*> (p) != nullptr)
            return 2;
        return 0;
    }

    // Builds the rows for the layer view, 3 to 192. The explicit lists come first, because the
    // loop at the end fills in the identifiers they leave out as Continuous. An identifier dropped
    // from a list is therefore not ignored: it is then expected to be a float.
    std::vector<Expectation> layerExpectations()
    {
        std::vector<Expectation> rows;
        auto add = [&rows] (std::initializer_list<int> ks, Kind kind, int choices = 0)
        {
            for (int k : ks)
                rows.push_back ({ k, kind, choices });
        };

        // Engine layer setters: switches (v >= 0.5) and rounded choices floor(n v + 0.5).
        add ({ 5, 11, 26, 30, 32, 52, 57, 61, 64, 65, 77, 78, 79, 80, 81, 101, 107, 115, 116, 117, 122, 123, 124,
               128, 130, 139, 177, 179, 183, 184, 189 }, Kind::Switch);
        // A Choice of two is looser than a Switch: numChoices also gives 2 for an integer
        // parameter that runs from 0 to 1, which isSwitch turns away.
        add ({ 20, 28, 34, 85, 129 }, Kind::Choice, 2);
        add ({ 13, 19, 76, 84, 180, 181 }, Kind::Choice, 3);
        add ({ 60, 62, 70, 100, 102, 108, 114, 121 }, Kind::Choice, 4);
        add ({ 74 }, Kind::Choice, 5);
        add ({ 113, 120 }, Kind::Choice, 6);
        add ({ 18 }, Kind::Choice, 9);
        add ({ 119, 126 }, Kind::Choice, 11);
        add ({ 14 }, Kind::Choice, 16);

        // Processor: routing, note filter, vowels, velocity curve, arpeggiator.
        add ({ 3 }, Kind::Choice, 11);
        add ({ 4 }, Kind::Choice, 17);
        add ({ 6 }, Kind::Choice, 49);
        add ({ 7, 8 }, Kind::Note);
        add ({ 9, 131 }, Kind::Text);
        add ({ 41, 42, 43, 44, 45 }, Kind::Choice, 5);
        add ({ 46 }, Kind::Choice, 6);
        add ({ 127 }, Kind::Choice, 7);
        add ({ 132 }, Kind::Choice, 7);
        add ({ 133, 134 }, Kind::Choice, 4);
        add ({ 137 }, Kind::Choice, 7);
        add ({ 138 }, Kind::Choice, 3);
        add ({ 140 }, Kind::Choice, 4);
        add ({ 141 }, Kind::Choice, 16);
        for (int k = 142; k <= 173; ++k)
            add ({ k }, Kind::Switch);

        // Everything else the engine reads as a plain value.
        std::set<int> listed;
        // Collected only after the last add, since a row added later would be missing from the set
        // and get a second, Continuous row.
        for (auto& r : rows)
            listed.insert (r.index);
        // Index 5 is in the set and is passed over, 12 is not and becomes Continuous. Index 10 has
        // no row at all: it is the polyphony, an integer parameter that the first test checks by
        // itself.
        for (int k = 3; k <= 192; ++k)
            if (listed.count (k) == 0 && k != 10)
                rows.push_back ({ k, Kind::Continuous });
        return rows;
    }

    // Builds the rows for identifiers outside the layer view. Nothing is filled in here, so a
    // global gets a kind check only if it is listed by hand.
    std::vector<Expectation> globalExpectations()
    {
        std::vector<Expectation> rows;
        auto add = [&rows] (std::initializer_list<int> ids, Kind kind, int choices = 0)
        {
            for (int id : ids)
                rows.push_back ({ id, kind, choices });
        };
        add ({ 0 }, Kind::Continuous);
        add ({ 1 }, Kind::Choice, 3);
        add ({ 2, 214, 226 }, Kind::Text);
        // Three blocks of seven identifiers with the same layout. Base 193 covers 193 to 199 with
        // its switch at 195, and the next block starts right after it at 200.
        for (int base : { 193, 200, 207 })
        {
            add ({ base, base + 1, base + 3, base + 4, base + 5, base + 6 }, Kind::Continuous);
            add ({ base + 2 }, Kind::Switch);
        }
        add ({ 215, 227, 242, 231, 241, 252, 257, 262 }, Kind::Switch);
        for (int id = 216; id <= 225; ++id)
            add ({ id }, Kind::Continuous);
        add ({ 228, 229, 230, 232, 233, 243, 244, 245, 246, 247, 248, 258, 259 }, Kind::Continuous);
        add ({ 234 }, Kind::Choice, 4);
        add ({ 235, 238 }, Kind::Choice, 3);
        add ({ 236, 237, 239, 240 }, Kind::Choice, 32);
        add ({ 249, 250, 251 }, Kind::Choice, 11);
        add ({ 253, 254, 263, 264 }, Kind::Choice, 2);
        add ({ 255, 265 }, Kind::Choice, 2);
        add ({ 256 }, Kind::Choice, 8);
        add ({ 261 }, Kind::Choice, 3);
        for (int id = 266; id <= 273; ++id)
            add ({ id }, Kind::Choice, 17);
        for (int id = 274; id <= 284; ++id)
            add ({ id }, Kind::Choice, 11);
        return rows;
    }

    // Checks one row. A failed ASSERT returns from this helper only, so the caller's loop goes on
    // and one run reports each missing parameter.
    void expectKind (const ParameterManager& manager, const Expectation& e)
    {
        auto* p = manager.getParameter (e.index);
        ASSERT_NE (p, nullptr) << "missing parameter " << e.index;
        // Built after the null check because it reads the parameter's name; it puts the identifier
        // and name into the failure message.
        const auto where = "parameter " + std::to_string (e.index) + " " + p->getName().toStdString();
        switch (e.kind)
        {
            case Kind::Continuous:
                EXPECT_NE (dynamic_cast<const FloatParameter*> (p), nullptr) << where;
                break;
            case Kind::Switch:
                EXPECT_TRUE (isSwitch (p)) << where;
                break;
            case Kind::Choice:
                EXPECT_EQ (numChoices (p), e.choices) << where;
                EXPECT_EQ (dynamic_cast<const FloatParameter*> (p), nullptr) << where;
                break;
            case Kind::Text:
                EXPECT_NE (dynamic_cast<const StringParameter*> (p), nullptr) << where;
                break;
            case Kind::Note:
                EXPECT_NE (dynamic_cast<const NoteParameter*> (p), nullptr) << where;
                break;
        }
    }

    // The shipped files exactly as the plug-in embeds them.
    struct ShippedDefinitions : public ::testing::Test
    {
        void SetUp() override
        {
            // The override is a setting outside the fixture, so it has to be settled before the
            // load that follows.
            setBundleResourceOverrideFolder ({});
            // Must precede the cloning, which copies the view parameters it finds and skips absent
            // ones. Layer 0 with index 3 gives 1003, named as Layer 1, and layer 7 with index 192
            // gives 8192, so clones never meet the identifiers 0 to 284.
            manager.loadDefinitionsFromResource ("parameters.xml");

            // The processor clones the current-layer view once per layer.
            for (int layer = 0; layer < 8; ++layer)
                for (int k = 3; k <= 192; ++k)
                    if (auto* view = manager.getParameter (k))
                        manager.addParameter (view->clone (1000 * (layer + 1) + k,
                                                           "Layer " + juce::String (layer + 1) + " " + view->getName()));
        }

        ParameterManager manager;
    };
}

TEST_F (ShippedDefinitions, EveryIdentifierHasTheKindItsValueMapNeeds)
{
    for (auto& e : layerExpectations())
        expectKind (manager, e);
    for (auto& e : globalExpectations())
        expectKind (manager, e);

    // Covers existence alone, for the whole range, including identifiers that have no row in the
    // tables.
    for (int id = 0; id <= 284; ++id)
        EXPECT_NE (manager.getParameter (id), nullptr) << id;
    for (int id = 300000; id <= 300011; ++id)
        EXPECT_NE (manager.getParameter (id), nullptr) << id;

    // The polyphony times unison product must be able to reach 32 voices.
    auto* polyphony = dynamic_cast<IntParameter*> (manager.getParameter (10));
    // Fails for a missing parameter and for one of another class alike, since the cast gives null
    // in both cases.
    ASSERT_NE (polyphony, nullptr);
    // With the factor of 16 the maximum has to be at least 2, as 2 * 16 is exactly 32.
    EXPECT_GE (polyphony->getMaximum() * 16, 32);
}

TEST_F (ShippedDefinitions, NamesAreUniqueAndEnumsOfferAChoice)
{
    // 285 globals + 12 debug parameters + 8 x 190 layer clones, each added only when unique.
    EXPECT_EQ (manager.getNumParameters(), 285 + 12 + 8 * 190);

    std::set<juce::String> names;
    // Walks 0 to 8192, where the last layer's clones end, then jumps to 300000 and on to 300099.
    // Gaps between the ranges give null and are skipped.
    for (int i = 0; i < 300100; i = (i == 8192 ? 300000 : i + 1))
    {
        auto* p = manager.getParameter (i);
        if (p == nullptr)
            continue;
        // The second member of the insert result is false when the name is already in the set, so
        // the later of two equal names is the one reported.
        EXPECT_TRUE (names.insert (p->getName()).second) << p->getName();
        EXPECT_FALSE (p->getName().trim().isEmpty()) << i;
        if (auto* e = dynamic_cast<const EnumParameter*> (p))
        {
            EXPECT_GE (e->getNames().size(), 2) << p->getName();
        }
    }
}

TEST_F (ShippedDefinitions, InitialSoundIsAudible)
{
    const auto value = [this] (int id) { return manager.getNormalisedValue (id); };
    EXPECT_TRUE (manager.getBoolValue (5));             // layer on (the processor keeps only layer 1 on)
    // The sum lets one oscillator carry the sound: 0.4 with two at zero is enough.
    EXPECT_GT (value (72) + value (71) + value (73), 0.3f); // an oscillator is up
    EXPECT_GE (value (86), 0.5f);                       // filter open
    EXPECT_GT (value (105), 0.5f);                      // amplitude envelope sustains
    EXPECT_TRUE (manager.getBoolValue (101));           // positive polarity: the envelope opens the amplifier
    EXPECT_EQ (manager.getIntValue (100), 3);           // amplitude follows envelope 1
    EXPECT_GT (value (176), 0.5f);                      // layer volume
    EXPECT_GE (value (178), 0.7f);                      // layer level near 0 dB
    EXPECT_GT (value (0), 0.5f);                        // master level
    EXPECT_EQ (manager.getIntValue (18), 0);            // no insert effect
}

TEST_F (ShippedDefinitions, DefaultHostMapNamesExistingAutomatableParameters)
{
    auto text = getBundleResourceAsString ("default.mvhpmap");
    auto xml = juce::parseXML (text);
    // An assertion, because the lines below go through the pointer.
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("HostParametersMap"));
    EXPECT_TRUE (xml->getStringAttribute ("name").equalsIgnoreCase ("Plix-562"));

    std::set<int> slots;
    int count = 0;
    for (auto* assign : xml->getChildWithTagNameIterator ("assign"))
    {
        ++count;
        // An absent hostParam attribute reads as 0 and so fails the range check, which starts at
        // 1.
        const int slot = assign->getIntAttribute ("hostParam");
        EXPECT_TRUE (slot >= 1 && slot <= 128) << slot;
        EXPECT_TRUE (slots.insert (slot).second) << slot;
        // The map refers to parameters by name, so renaming one in the definitions breaks its
        // entry here. An unknown name ends the test at once, since the checks after it need the
        // parameter.
        auto* p = manager.getParameterByName (assign->getStringAttribute ("pluginParam"));
        ASSERT_NE (p, nullptr) << assign->getStringAttribute ("pluginParam");
        EXPECT_TRUE (p->isAutomatable()) << p->getName();
        // Refuses the view range 3 to 192. A layer's own clone passes, for example 1072 for index
        // 72 of layer 1.
        EXPECT_TRUE (p->getIndex() < 3 || p->getIndex() > 192) << "view parameters are not automatable: " << p->getName();
    }
    EXPECT_LE (count, 128);
}

TEST (ShippedEvents, EditorEventsExistBesideTheBuiltIns)
{
    setBundleResourceOverrideFolder ({});
    EventsRegistry registry;
    registry.loadFromResource ("events.xml");
    for (int id = 0; id <= 86; ++id)
        EXPECT_FALSE (registry.getEventName (id).isEmpty()) << id;

    const char* builtIns[] = { "Options", "About", "Select next preset", "Select previous preset", "Browse presets",
                               "Save preset", "Save preset as", "Copy current preset", "Paste copied preset",
                               "Store current preset", "Toggle Midi Learn" };
    // The identifiers 1000 to 1010 lie well beyond the 0 to 86 checked above. The bound has to
    // follow the length of the list.
    for (int i = 0; i < 11; ++i)
        EXPECT_TRUE (registry.addEvent (1000 + i, builtIns[i])) << builtIns[i];
}
