/*
 * Builds processors and checks the state they start in. Most tests make a fresh instance and read
 * back its parameters, routes, padlocks, preset id sets and collections without running audio. One
 * numbering ties them together: the view ids 3 to 192 have a twin in each of eight layers at 1000
 * * (layer + 1) + id, and many expected values follow from that sum. The last test builds and
 * prepares four instances on four threads and compares them with one built afterwards.
 */
#include <gtest/gtest.h>

#include "engine/core/MorvantaCore.h"
#include "processor/Morvanta.h"

#include <memory>
#include <thread>
#include <vector>

namespace
{
    using MORVANTA::Morvanta;
}

TEST (MorvantaConstruction, EveryLayerHasItsOwnCopyOfTheViewParameters)
{
    Morvanta p;
    auto& manager = p.getParameterManager();

    int numLayerParameters = 0;
    for (int l = 0; l < 8; ++l)
    {
        for (int k = 3; k <= 192; ++k)
        {
            // Layer 0 with k = 3 gives 1003 and layer 7 with k = 192 gives 8192, the highest id of
            // a layer copy, so 8193 must find nothing below.
            const int id = 1000 * (l + 1) + k;
            auto* clone = manager.getParameter (id);
            auto* view = manager.getParameter (k);
            ASSERT_NE (clone, nullptr) << id;
            ASSERT_NE (view, nullptr) << k;
            EXPECT_EQ (clone->getName(), "Layer " + juce::String (l + 1) + " " + view->getName());
            ++numLayerParameters;
        }
    }
    // Eight layers times the 190 ids from 3 to 192 inclusive.
    EXPECT_EQ (numLayerParameters, 1520);
    EXPECT_EQ (manager.getParameter (8193), nullptr);
}

TEST (MorvantaConstruction, StartsWithLayerOneOnAndEverythingOnPairZero)
{
    Morvanta p;
    auto& manager = p.getParameterManager();

    for (int l = 0; l < 8; ++l)
        EXPECT_EQ (manager.getBoolValue (1000 * (l + 1) + 5), l == 0) << "layer " << l + 1;

    for (int source = 0; source < Morvanta::numOutputSources; ++source)
        EXPECT_EQ (p.getOutputRoute (source), 0);

    EXPECT_EQ (p.getCurrentLayer(), 0);
    EXPECT_EQ (p.getKeyRangeLearnMode(), 0);
    for (int g = 0; g < Morvanta::numSyncGroups; ++g)
    {
        EXPECT_FALSE (p.getSyncGroup (g).hasMembers());
        EXPECT_FALSE (p.getSyncGroup (g).hasMaster());
    }
}

TEST (MorvantaConstruction, OnlyTheLayerCopiesCanBeAutomated)
{
    Morvanta p;
    auto& manager = p.getParameterManager();

    // Read what the definitions say, since the view's own flags were cleared.
    auto definitions = juce::parseXML (juce::File (PLIX_SOURCE_DIR).getChildFile ("resources/parameters.xml"));
    // parseXML returns null for a missing or malformed file, and the loop below needs the root
    // element.
    ASSERT_NE (definitions, nullptr);

    int checked = 0;
    for (auto* definition : definitions->getChildWithTagNameIterator ("param"))
    {
        const int k = definition->getIntAttribute ("index");
        if (k < 3 || k > 192)
            continue;

        const bool definedAutomatable = definition->getStringAttribute ("auto") == "yes";
        EXPECT_FALSE (manager.getParameter (k)->isAutomatable()) << k;
        for (int l = 0; l < 8; ++l)
            EXPECT_EQ (manager.getParameter (1000 * (l + 1) + k)->isAutomatable(), definedAutomatable) << k;
        ++checked;
    }
    // The count guards against a pass with little checked: if definitions in the range were
    // absent, the loop alone would not notice.
    EXPECT_EQ (checked, 190);
}

TEST (MorvantaConstruction, PadlocksCoverTheLayerRanges)
{
    Morvanta p;
    for (int l = 0; l < 8; ++l)
    {
        const int base = 1000 * (l + 1);
        // The arpeggio range lies inside the timbre range: for layer 0 it is 1131 to 1173 within
        // 1005 to 1192.
        EXPECT_EQ (p.getArpePadlock (l).getLow(), base + 131);
        EXPECT_EQ (p.getArpePadlock (l).getHigh(), base + 173);
        EXPECT_EQ (p.getTimbrePadlock (l).getLow(), base + 5);
        EXPECT_EQ (p.getTimbrePadlock (l).getHigh(), base + 192);
        EXPECT_FALSE (p.getTimbrePadlock (l).isEngaged());
    }
}

TEST (MorvantaConstruction, PresetKindsHaveTheirSetsTemplatesFoldersAndCollections)
{
    Morvanta p;
    const auto& global = p.getPresetIdSet (Morvanta::globalKind);
    // Offsets 3 and 4 of a layer stay out of the global preset, so 1003 and 1004 are absent while
    // 1005 is in.
    EXPECT_TRUE (global.contains (0) && global.contains (1) && global.contains (1005) && global.contains (8192));
    EXPECT_FALSE (global.contains (2) || global.contains (1003) || global.contains (1004) || global.contains (249));
    EXPECT_TRUE (global.contains (193) && global.contains (248));

    // juce::Range leaves out its end, so 9 to 177 makes 176 the last timbre id, and 131 to 174
    // makes 173 the last arpeggio id.
    EXPECT_EQ (p.getPresetIdSet (Morvanta::timbreKind).getTotalRange(), juce::Range<int> (9, 177));
    EXPECT_EQ (p.getPresetIdSet (Morvanta::arpeKind).getTotalRange(), juce::Range<int> (131, 174));
    EXPECT_EQ (p.getPresetIdSet (Morvanta::reverbKind).getTotalRange(), juce::Range<int> (216, 226));
    EXPECT_EQ (p.getPresetIdSet (Morvanta::delayKind).getTotalRange(), juce::Range<int> (228, 242));

    const auto& other = p.getOtherParametersIdSet();
    EXPECT_TRUE (other.contains (2) && other.contains (1003) && other.contains (8004) && other.contains (255));
    EXPECT_FALSE (other.contains (1005) || other.contains (256));

    const char* kinds[] = { "Presets", "Timbres", "Arpe", "Reverb", "Delay" };
    const char* extensions[] = { ".mvprst", ".mvtmbr", ".mvarpe", ".mvfx1", ".mvfx2" };
    const char* keys[] = { "presetDirectory", "timbreDirectory", "arpeDirectory", "reverbDirectory", "delayDirectory" };

    // The loop uses kind as the collection index and as the index into the three arrays, so their
    // rows must keep the order of the collections.
    ASSERT_EQ (p.getNumPresetCollections(), 5);
    for (int kind = 0; kind < 5; ++kind)
    {
        auto* collection = p.getPresetCollectionByKind (kinds[kind]);
        ASSERT_NE (collection, nullptr) << kinds[kind];
        EXPECT_EQ (collection, p.getPresetCollection (kind));
        EXPECT_EQ (collection->getExtension(), extensions[kind]);
        EXPECT_EQ (collection->getRootFolder(), p.getUserDataFolder().getChildFile (kinds[kind]));
        EXPECT_EQ (p.getFolder (keys[kind]), collection->getRootFolder());
        EXPECT_TRUE (collection->getRootFolder().isDirectory());

        auto* preset = p.getPresetTemplate (collection);
        ASSERT_NE (preset, nullptr);
        EXPECT_EQ (preset->name, "Default");
    }
    EXPECT_EQ (p.getPresetCollectionByKind ("Skins"), nullptr);

    // The templates hold the start-up values of their sets.
    auto* timbre = p.getPresetTemplate (p.getPresetCollectionByKind ("Timbres"));
    EXPECT_EQ (timbre->getNumValues(), 176 - 9 + 1);
    // Ids 0 and 1 make 2, ids 5 to 192 of eight layers make 8 * 188 = 1504, and ids 193 to 248
    // make 56, which is 1562 in total.
    EXPECT_EQ (p.getPresetTemplate (p.getPresetCollectionByKind ("Presets"))->getNumValues(), 2 + 8 * 188 + 56);
}

TEST (MorvantaConstruction, LayerParameterArithmetic)
{
    EXPECT_EQ (Morvanta::getLayerParameterBase (0), 1000);
    EXPECT_EQ (Morvanta::getLayerParameterBase (7), 8000);

    struct Case { int id, layer, k; };
    for (auto c : { Case { 1003, 0, 3 }, Case { 1192, 0, 192 }, Case { 2003, 1, 3 }, Case { 5130, 4, 130 }, Case { 8192, 7, 192 } })
    {
        EXPECT_EQ (Morvanta::getLayerOfParameter (c.id), c.layer) << c.id;
        EXPECT_EQ (Morvanta::getLayerParameterOffset (c.id), c.k) << c.id;
    }

    // Global and view ids never give a negative offset.
    for (int id : { 0, 1, 4, 192, 261, 999 })
        EXPECT_EQ (Morvanta::getLayerParameterOffset (id), id);
    // An id above the layers comes back unchanged too; a bare remainder by 1000 would give 0 here.
    EXPECT_EQ (Morvanta::getLayerParameterOffset (300000), 300000);
}

TEST (MorvantaConstruction, InstancesMadeOnSeveralThreadsAtOnceAreWhatOneMadeAloneIs)
{
    // A host scanning or loading a project may create and prepare instances side by side: the
    // constant tables and parsed resources they share are built once, by whichever comes first.
    constexpr int count = 4;
    // Sized up front so that each thread moves its result into an element of its own; nothing
    // grows the vector while the threads run, so the writes need no lock.
    std::vector<std::unique_ptr<Morvanta>> made (count);
    {
        std::vector<std::thread> threads;
        for (int i = 0; i < count; ++i)
            threads.emplace_back ([&made, i]
            {
                auto p = std::make_unique<Morvanta>();
                p->prepareToPlay (i % 2 == 0 ? 48000.0 : 96000.0, 256);
                made[(size_t) i] = std::move (p);
            });
        // Destroying a joinable std::thread ends the program, and joining also makes the writes to
        // made visible to the reads that follow.
        for (auto& t : threads)
            t.join();
    }

    Morvanta alone;
    alone.prepareToPlay (48000.0, 256);
    int parameters = 0;
    alone.getParameterManager().forEachParameter ([&] (const Parameter&) { ++parameters; });

    for (int i = 0; i < count; ++i)
    {
        auto& p = *made[(size_t) i];
        int n = 0;
        p.getParameterManager().forEachParameter ([&] (const Parameter&) { ++n; });
        EXPECT_EQ (n, parameters) << i;
        ASSERT_NE (p.getCore(), nullptr);
        EXPECT_EQ (p.getCore()->getTables().getSampleRate(), i % 2 == 0 ? 48000.0 : 96000.0);
        // Instances 0 and 2 were prepared at 48000 like the lone one, so their tables must be the
        // same object and not merely equal; 1 and 3 run at 96000.
        if (i % 2 == 0)
        {
            EXPECT_EQ (&p.getCore()->getTables(), &alone.getCore()->getTables()) << "one copy per rate";
        }
    }
}
