// The built LV2 bundle hosted through lilv, as Ardour, Carla and jalv host it:
// parameters set with patch:Set, state saved with lilv's state API to a folder
// and to a string, restored into fresh instances, the values reported back on
// the notify output when asked with a patch:Get.

#include <gtest/gtest.h>

#include "common/AllocationCounter.h"
#include "hosting/lilv/LilvHost.h"

#include <lv2/presets/presets.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <unistd.h>

namespace
{
    using namespace lilvhost;

    double toDb (double rms) { return 20.0 * std::log10 (std::max (rms, 1.0e-12)); }

    // The plug-in's LV2 state is one string: JUCE's packed XML (a magic number, the
    // text's size, the text and a zero) in JUCE's own base-64 form, "size.digits",
    // with six bits per digit taken from the lowest bit of each byte up.
    const std::string juceBase64Digits = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

    std::string unpackStateXml (const std::string& text)
    {
        const auto dot = text.find ('.');
        std::string bytes (std::stoul (text.substr (0, dot)), '\0');

        for (size_t i = dot + 1, bit = 0; i < text.size(); ++i)
            for (size_t digit = juceBase64Digits.find (text[i]), b = 0; b < 6; ++b, ++bit)
                if (bit < bytes.size() * 8 && ((digit >> b) & 1) != 0)
                    bytes[bit / 8] = (char) (bytes[bit / 8] | (1 << (bit % 8)));

        return bytes.size() > 9 ? bytes.substr (8, bytes.size() - 9) : std::string();
    }

    std::string packStateXml (const std::string& xml)
    {
        std::string bytes = "\x56\x43\x32\x21" + std::string (4, '\0') + xml + '\0';
        const auto size = (uint32_t) (xml.size() + 1);

        for (int i = 0; i < 4; ++i)
            bytes[(size_t) (4 + i)] = (char) ((size >> (8 * i)) & 0xff);

        std::string text = std::to_string (bytes.size()) + ".";

        for (size_t bit = 0; bit < bytes.size() * 8; bit += 6)
        {
            size_t digit = 0;

            for (size_t b = 0; b < 6 && bit + b < bytes.size() * 8; ++b)
                digit |= (size_t) ((bytes[(bit + b) / 8] >> ((bit + b) % 8)) & 1) << b;

            text += juceBase64Digits[digit];
        }

        return text;
    }

    /** The values the test sets: a quieter master and a darker layer 1. */
    const std::map<int, float> changedValues { { 1, 0.35f }, { 7, 0.2f } };

    class LilvStateTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_NE (host.plugin, nullptr) << PLIX_LV2_PATH << " does not hold " << pluginUri;
            folder = std::filesystem::temp_directory_path() / ("plix-lilv-state-" + std::to_string (::getpid()));
            std::filesystem::remove_all (folder);
            std::filesystem::create_directories (folder);
        }

        void TearDown() override { std::filesystem::remove_all (folder); }

        /** A state of an instance with the changed values, saved to the folder. */
        LilvState* saveChangedState (Instance& instance)
        {
            instance.runBlock (changedValues);
            instance.runBlock();
            const auto dir = (folder / "saved").string();
            auto* state = lilv_state_new_from_instance (host.plugin, instance.get(), &host.urids.mapFeature,
                                                        nullptr, nullptr, nullptr, dir.c_str(), noPortValue, nullptr,
                                                        LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, host.features);
            if (state != nullptr)
            {
                lilv_state_save (host.world, &host.urids.mapFeature, &host.urids.unmapFeature, state, nullptr,
                                 dir.c_str(), "state.ttl");
            }

            return state;
        }

        /** The folder's "state.ttl" as saveChangedState writes it; empty if no instance ran. */
        std::string savedChangedStateTurtle()
        {
            Instance original (host, 48000.0);

            if (! original.valid())
                return {};

            lilv_state_free (saveChangedState (original));
            std::stringstream content;
            content << std::ifstream (folder / "saved" / "state.ttl").rdbuf();
            return content.str();
        }

        static void expectReportedChangedValues (const std::map<std::string, float>& reported)
        {
            for (const auto& [slotNumber, value] : changedValues)
            {
                const auto found = reported.find (Instance::slotUri (slotNumber));
                ASSERT_NE (found, reported.end()) << "slot " << slotNumber << " not reported";
                EXPECT_NEAR (found->second, value, 1.0e-6f) << "slot " << slotNumber;
            }
        }

        static void expectLevelsMatch (const std::vector<double>& actual, const std::vector<double>& expected, double toleranceDb)
        {
            ASSERT_EQ (actual.size(), expected.size());

            for (size_t c = 0; c < actual.size(); ++c)
            {
                if (expected[c] > 1.0e-5 || actual[c] > 1.0e-5)
                {
                    EXPECT_NEAR (toDb (actual[c]), toDb (expected[c]), toleranceDb) << "channel " << c;
                }
            }
        }

        static double loudest (const std::vector<double>& levels) { return *std::max_element (levels.begin(), levels.end()); }

        Host host;
        std::filesystem::path folder;
    };
}

TEST_F (LilvStateTest, TheInstanceReportsItsRealValuesWhenAskedAndNeverUnasked)
{
    // The description declares the slots as ports, not as properties: a patch:Set
    // the host did not ask for names a property it does not know.
    Instance instance (host, 48000.0);
    ASSERT_TRUE (instance.valid());

    // Not in the first run after instantiation, nor after a state of other
    // values was restored into the plug-in, nor after a host's own write. The
    // MIDI that leaves the plug-in beside them stays whole.
    const std::vector<uint8_t> note { 0x90, 60, 100 };
    EXPECT_TRUE (instance.runBlock ({}, false, { note }).empty());
    const auto midi = instance.outputMidi();
    EXPECT_NE (std::find (midi.begin(), midi.end(), note), midi.end()) << midi.size() << " MIDI messages out";

    Instance other (host, 48000.0);
    auto* state = saveChangedState (other);
    ASSERT_NE (state, nullptr);
    lilv_state_restore (state, instance.get(), nullptr, nullptr, 0, host.features);
    lilv_state_free (state);
    EXPECT_TRUE (instance.runBlock().empty());

    // Asked with a patch:Get: every slot, with the restored values.
    const auto asked = instance.runBlock ({}, true);
    EXPECT_EQ (asked.size(), 128u);
    expectReportedChangedValues (asked);

    EXPECT_TRUE (instance.runBlock ({ { 1, 0.5f } }).empty());
    EXPECT_NEAR (instance.runBlock ({}, true).at (Instance::slotUri (1)), 0.5f, 1.0e-6f);
}

TEST_F (LilvStateTest, AStateSavedToAFolderOrAStringRestoresSoundAndValues)
{
    Instance original (host, 48000.0);
    ASSERT_TRUE (original.valid());
    auto* saved = saveChangedState (original);
    ASSERT_NE (saved, nullptr);
    const auto reference = original.renderChord (60);
    ASSERT_GT (loudest (reference), 1.0e-3);

    char* text = lilv_state_to_string (host.world, &host.urids.mapFeature, &host.urids.unmapFeature, saved,
                                       "urn:plix:test-state", nullptr);
    ASSERT_NE (text, nullptr);
    const auto fromFile = (folder / "saved" / "state.ttl").string();
    std::unique_ptr<LilvState, decltype (&lilv_state_free)> loaded[] {
        { lilv_state_new_from_file (host.world, &host.urids.mapFeature, nullptr, fromFile.c_str()), lilv_state_free },
        { lilv_state_new_from_string (host.world, &host.urids.mapFeature, text), lilv_state_free } };
    lilv_free (text);
    lilv_state_free (saved);

    for (auto& state : loaded)
    {
        ASSERT_NE (state, nullptr);
        Instance restored (host, 48000.0);
        ASSERT_TRUE (restored.valid());
        restored.runBlock();
        lilv_state_restore (state.get(), restored.get(), nullptr, nullptr, 0, host.features);

        expectReportedChangedValues (restored.runBlock ({}, true));
        expectLevelsMatch (restored.renderChord (60), reference, 1.0);
    }

    // Without the state the same chord is clearly louder: the test can tell.
    Instance fresh (host, 48000.0);
    EXPECT_GT (toDb (loudest (fresh.renderChord (60))), toDb (loudest (reference)) + 3.0);
}

TEST_F (LilvStateTest, AStateSavedAt48kHzRestoresAt96kHz)
{
    Instance original (host, 48000.0);
    ASSERT_TRUE (original.valid());
    std::unique_ptr<LilvState, decltype (&lilv_state_free)> saved { saveChangedState (original), lilv_state_free };
    ASSERT_NE (saved, nullptr);

    Instance reference (host, 96000.0);
    reference.runBlock (changedValues);
    const auto expected = reference.renderChord (120);

    Instance restored (host, 96000.0);
    lilv_state_restore (saved.get(), restored.get(), nullptr, nullptr, 0, host.features);
    expectReportedChangedValues (restored.runBlock ({}, true));
    expectLevelsMatch (restored.renderChord (120), expected, 1.0);
}

TEST_F (LilvStateTest, UnknownKeysAreIgnoredAndATruncatedStateChangesNothing)
{
    const auto ttl = savedChangedStateTurtle();
    ASSERT_FALSE (ttl.empty());

    // A newer plug-in's state: one more key beside ours, and inside ours a value
    // and an element this version does not know. What it knows still applies.
    const auto quote = ttl.find ('"', ttl.find ("StateString>"));
    ASSERT_NE (quote, std::string::npos);
    const auto endQuote = ttl.find ('"', quote + 1);
    auto xml = unpackStateXml (ttl.substr (quote + 1, endQuote - quote - 1));
    const auto presetEnd = xml.find ("</Preset>");
    ASSERT_NE (presetEnd, std::string::npos) << xml.substr (0, 200);
    xml.insert (presetEnd, "<param name=\"Layer 9 Future Knob\" value=\"0.5\"/>");
    xml.insert (xml.rfind ("</PluginState>"), "<FutureSection level=\"3\"/>");
    const auto key = ttl.rfind ("<", quote);
    const auto newer = ttl.substr (0, key) + "<" + pluginUri + "#futureValue> \"42\" ;\n\t\t"
                     + ttl.substr (key, quote + 1 - key) + packStateXml (xml) + ttl.substr (endQuote);
    std::ofstream (folder / "saved" / "newer.ttl") << newer;
    const auto newerPath = (folder / "saved" / "newer.ttl").string();
    std::unique_ptr<LilvState, decltype (&lilv_state_free)> newerState {
        lilv_state_new_from_file (host.world, &host.urids.mapFeature, nullptr, newerPath.c_str()), lilv_state_free };
    ASSERT_NE (newerState, nullptr);
    Instance fromNewer (host, 48000.0);
    fromNewer.runBlock();
    lilv_state_restore (newerState.get(), fromNewer.get(), nullptr, nullptr, 0, host.features);
    expectReportedChangedValues (fromNewer.runBlock ({}, true));

    // The same state cut short: the file in the middle of our data (lilv reads
    // what it can), and only our data, in a well-formed file (the plug-in gets
    // half a state). Either way every value stays as it was.
    const std::string cuts[] { ttl.substr (0, quote + (endQuote - quote) / 2),
                               ttl.substr (0, quote + (endQuote - quote) / 2) + ttl.substr (endQuote) };

    for (size_t i = 0; i < std::size (cuts); ++i)
    {
        SCOPED_TRACE (i);
        const auto file = folder / "saved" / ("cut" + std::to_string (i) + ".ttl");
        std::ofstream (file) << cuts[i];
        Instance target (host, 48000.0);
        const auto before = target.runBlock ({}, true);
        ASSERT_EQ (before.size(), 128u);
        const auto path = file.string();

        auto* state = lilv_state_new_from_file (host.world, &host.urids.mapFeature, nullptr, path.c_str());
        if (i == 1)
        {
            ASSERT_NE (state, nullptr);   // the well-formed file does reach the plug-in
        }

        if (state != nullptr)
        {
            lilv_state_restore (state, target.get(), nullptr, nullptr, 0, host.features);
            lilv_state_free (state);
        }

        const auto after = target.runBlock ({}, true);

        for (const auto& [uri, value] : before)
            EXPECT_EQ (after.at (uri), value) << uri;
    }
}

TEST_F (LilvStateTest, TheSlotsAreControlPortsThatStartAtTheRealValues)
{
    auto* controlClass = lilv_new_uri (host.world, LV2_CORE__ControlPort);
    auto* inputClass = lilv_new_uri (host.world, LV2_CORE__InputPort);
    Instance instance (host, 48000.0);
    ASSERT_TRUE (instance.valid());
    const auto reported = instance.runBlock ({}, true);

    for (int slotNumber = 1; slotNumber <= 128; ++slotNumber)
    {
        SCOPED_TRACE (slotNumber);
        auto* symbol = lilv_new_string (host.world, Instance::slotSymbol (slotNumber).c_str());
        const auto* port = lilv_plugin_get_port_by_symbol (host.plugin, symbol);
        lilv_node_free (symbol);
        ASSERT_NE (port, nullptr);
        EXPECT_TRUE (lilv_port_is_a (host.plugin, port, controlClass) && lilv_port_is_a (host.plugin, port, inputClass));

        // The declared default is the value the plug-in starts with.
        LilvNode *deflt = nullptr, *minimum = nullptr, *maximum = nullptr;
        lilv_port_get_range (host.plugin, port, &deflt, &minimum, &maximum);
        ASSERT_TRUE (deflt != nullptr && minimum != nullptr && maximum != nullptr);
        EXPECT_NEAR (lilv_node_as_float (deflt), reported.at (Instance::slotUri (slotNumber)), 1.0e-6f);
        EXPECT_EQ (lilv_node_as_float (minimum), 0.0f);
        EXPECT_EQ (lilv_node_as_float (maximum), 1.0f);
        lilv_node_free (deflt);
        lilv_node_free (minimum);
        lilv_node_free (maximum);
    }

    // The first slot's port follows the wrapper's own ports without a gap.
    auto* enabled = lilv_new_string (host.world, "enabled");
    auto* first = lilv_new_string (host.world, "slot001");
    EXPECT_EQ (lilv_port_get_index (host.plugin, lilv_plugin_get_port_by_symbol (host.plugin, first)),
               lilv_port_get_index (host.plugin, lilv_plugin_get_port_by_symbol (host.plugin, enabled)) + 1);
    EXPECT_EQ (lilv_plugin_get_num_ports (host.plugin),
               lilv_port_get_index (host.plugin, lilv_plugin_get_port_by_symbol (host.plugin, first)) + 128);

    // One host control per slot: the ports, not also a property that a host lists
    // beside them (JUCE's wrapper still takes a patch:Set of a slot).
    for (const auto* predicate : { LV2_PATCH__writable, LV2_PATCH__readable })
    {
        auto* node = lilv_new_uri (host.world, predicate);
        auto* properties = lilv_world_find_nodes (host.world, lilv_plugin_get_uri (host.plugin), node, nullptr);
        EXPECT_EQ (lilv_nodes_size (properties), 0u) << predicate;
        lilv_nodes_free (properties);
        lilv_node_free (node);
    }

    for (auto* node : { controlClass, inputClass, enabled, first })
        lilv_node_free (node);
}

TEST_F (LilvStateTest, TheDescriptionListsNoUnnamedPresetAndCarriesTheVersion)
{
    auto* presetClass = lilv_new_uri (host.world, LV2_PRESETS__Preset);
    auto* label = lilv_new_uri (host.world, LILV_NS_RDFS "label");
    auto* presets = lilv_plugin_get_related (host.plugin, presetClass);

    LILV_FOREACH (nodes, i, presets)
    {
        const auto* preset = lilv_nodes_get (presets, i);
        lilv_world_load_resource (host.world, preset);
        auto* name = lilv_world_get (host.world, preset, label, nullptr);
        EXPECT_TRUE (name != nullptr && *lilv_node_as_string (name) != 0) << lilv_node_as_uri (preset);
        lilv_node_free (name);
    }

    // The release the other formats report: doap:release [ doap:revision "x.y.z" ].
    auto* release = lilv_new_uri (host.world, "http://usefulinc.com/ns/doap#release");
    auto* revision = lilv_new_uri (host.world, "http://usefulinc.com/ns/doap#revision");
    auto* version = lilv_world_get (host.world, lilv_plugin_get_uri (host.plugin), release, nullptr);
    auto* text = version != nullptr ? lilv_world_get (host.world, version, revision, nullptr) : nullptr;
    ASSERT_NE (text, nullptr);
    EXPECT_STREQ (lilv_node_as_string (text), PLIX_VERSION);

    lilv_nodes_free (presets);
    for (auto* node : { presetClass, label, release, revision, version, text })
        lilv_node_free (node);
}

TEST_F (LilvStateTest, AControlPortChangeReachesItsSlotAndHostileValuesDoNot)
{
    Instance reference (host, 48000.0);
    reference.runBlock (changedValues);
    const auto expected = reference.renderChord (60);

    Instance instance (host, 48000.0);
    ASSERT_TRUE (instance.valid());
    instance.runBlock();

    for (const auto& [slotNumber, value] : changedValues)
        *instance.controlPort (Instance::slotSymbol (slotNumber)) = value;

    // Applied without an echo: the host wrote it.
    EXPECT_EQ (instance.runBlock().size(), 0u);
    expectReportedChangedValues (instance.runBlock ({}, true));
    expectLevelsMatch (instance.renderChord (60), expected, 1.0);

    // Not a number, or out of range: nothing changes, or the value is held to 0..1.
    auto& master = *instance.controlPort ("slot001");
    const std::pair<float, float> cases[] { { std::nanf (""), 0.35f }, { INFINITY, 0.35f }, { -INFINITY, 0.35f },
                                            { 7.0f, 1.0f }, { -2.0f, 0.0f }, { 0.6f, 0.6f } };

    for (const auto& [written, held] : cases)
    {
        SCOPED_TRACE (written);
        master = written;
        EXPECT_NEAR (instance.runBlock ({}, true).at (Instance::slotUri (1)), held, 1.0e-6f);
    }

    // A port taken away, or one the plug-in does not have: no crash, the value stays.
    float spare = 0.1f;
    lilv_instance_connect_port (instance.get(), lilv_plugin_get_num_ports (host.plugin) + 3, &spare);
    lilv_instance_connect_port (instance.get(), lilv_plugin_get_num_ports (host.plugin) - 128, nullptr);
    EXPECT_NEAR (instance.runBlock ({}, true).at (Instance::slotUri (1)), 0.6f, 1.0e-6f);
}

TEST_F (LilvStateTest, PortValuesSavedWithTheStateRestoreTheSameSoundEvenWhenStale)
{
    // The host's port says 0.9 for the cutoff, but the plug-in changed it since
    // (as a preset or MIDI learn would): the saved state holds the sound.
    Instance original (host, 48000.0);
    ASSERT_TRUE (original.valid());
    original.runBlock();
    *original.controlPort (Instance::slotSymbol (7)) = 0.9f;
    original.runBlock();
    original.runBlock (changedValues);
    const auto dir = (folder / "with-ports").string();
    std::unique_ptr<LilvState, decltype (&lilv_state_free)> saved {
        lilv_state_new_from_instance (host.plugin, original.get(), &host.urids.mapFeature, nullptr, nullptr, nullptr,
                                      dir.c_str(), Instance::getPortValue, &original,
                                      LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, host.features),
        lilv_state_free };
    ASSERT_NE (saved, nullptr);
    const auto reference = original.renderChord (60);

    Instance restored (host, 48000.0);
    ASSERT_TRUE (restored.valid());
    restored.runBlock();
    lilv_state_restore (saved.get(), restored.get(), Instance::setPortValue, &restored, 0, host.features);
    EXPECT_EQ (*restored.controlPort (Instance::slotSymbol (7)), 0.9f);
    expectReportedChangedValues (restored.runBlock ({}, true));
    expectLevelsMatch (restored.renderChord (60), reference, 1.0);

    // The host's next change of the port does apply.
    *restored.controlPort (Instance::slotSymbol (7)) = 0.5f;
    restored.runBlock();
    EXPECT_NEAR (restored.runBlock ({}, true).at (Instance::slotUri (7)), 0.5f, 1.0e-6f);
}

TEST_F (LilvStateTest, MalformedPortNotesInAStateAreIgnored)
{
    const auto ttl = savedChangedStateTurtle();
    const auto quote = ttl.find ('"', ttl.find ("SlotPortsSeen>"));
    ASSERT_NE (quote, std::string::npos);
    const auto endQuote = ttl.find ('"', quote + 1);

    std::string overflowing;
    for (int i = 0; i < 128; ++i)
        overflowing += i % 2 == 0 ? "1e999 " : "nan ";

    for (const auto& notes : std::vector<std::string> { "", "garbage", "0.5 0.5", "- - 0.5x", overflowing })
    {
        SCOPED_TRACE (notes.substr (0, 20));
        const auto file = folder / "saved" / "notes.ttl";
        std::ofstream (file) << ttl.substr (0, quote + 1) + notes + ttl.substr (endQuote);
        const auto path = file.string();
        std::unique_ptr<LilvState, decltype (&lilv_state_free)> state {
            lilv_state_new_from_file (host.world, &host.urids.mapFeature, nullptr, path.c_str()), lilv_state_free };
        ASSERT_NE (state, nullptr);

        // The plug-in's own state restores, and the ports go on working.
        Instance restored (host, 48000.0);
        lilv_state_restore (state.get(), restored.get(), nullptr, nullptr, 0, host.features);
        expectReportedChangedValues (restored.runBlock ({}, true));
        *restored.controlPort (Instance::slotSymbol (7)) = 0.5f;
        restored.runBlock();
        EXPECT_NEAR (restored.runBlock ({}, true).at (Instance::slotUri (7)), 0.5f, 1.0e-6f);
    }
}

TEST_F (LilvStateTest, PortChangesAllocateNothingInRun)
{
    // The counter sees the plug-in's own allocations (thousands as it starts).
    const plixtest::ScopedAllocationCounter startUp;
    Instance instance (host, 48000.0);
    ASSERT_TRUE (instance.valid());
    ASSERT_GT (startUp.count(), 1000u);
    instance.renderChord (4);

    // A host's automation: every block moves the ports of a few slots.
    std::size_t allocations = 0;

    for (int block = 0; block < 200; ++block)
    {
        for (int slotNumber : { 1, 7, 8, 125 })
            *instance.controlPort (Instance::slotSymbol (slotNumber)) = (float) ((block * 7 + slotNumber) % 100) / 100.0f;

        {
            const plixtest::ScopedAllocationCounter counter;
            instance.runSilentBlock();
            allocations += counter.count();
        }
    }

    EXPECT_EQ (allocations, 0u);
}

TEST_F (LilvStateTest, ANullInstanceHandleIsIgnoredAndTheLiveInstancesGoOn)
{
    // An instance freed before leaves its place in the plug-in's instance table
    // free; a host's null handle must reach neither that place nor JUCE's wrapper.
    auto gone = std::make_unique<Instance> (host, 48000.0);
    Instance live (host, 48000.0);
    ASSERT_TRUE (gone->valid() && live.valid());
    *gone->controlPort ("slot001") = 0.2f;
    gone->runBlock();
    live.runBlock();
    const auto* descriptor = lilv_instance_get_descriptor (live.get());
    const auto* state = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
    ASSERT_NE (state, nullptr);
    gone.reset();

    float value = 0.9f;
    const uint32_t firstSlot = lilv_plugin_get_num_ports (host.plugin) - 128;
    descriptor->connect_port (nullptr, firstSlot, &value);
    descriptor->run (nullptr, blockSize);
    descriptor->cleanup (nullptr);
    const auto store = [] (LV2_State_Handle, uint32_t, const void*, size_t, uint32_t, uint32_t) { return LV2_STATE_SUCCESS; };
    const auto retrieve = [] (LV2_State_Handle, uint32_t, size_t*, uint32_t*, uint32_t*) -> const void* { return nullptr; };
    EXPECT_NE (state->save (nullptr, store, nullptr, 0, host.features), LV2_STATE_SUCCESS);
    EXPECT_NE (state->restore (nullptr, retrieve, nullptr, 0, host.features), LV2_STATE_SUCCESS);

    // The live instance keeps its ports, and a new one gets a place of its own.
    Instance next (host, 48000.0);
    ASSERT_TRUE (next.valid());
    *live.controlPort ("slot001") = 0.4f;
    *next.controlPort ("slot001") = 0.6f;
    live.runBlock();
    next.runBlock();
    EXPECT_NEAR (live.runBlock ({}, true).at (Instance::slotUri (1)), 0.4f, 1.0e-6f);
    EXPECT_NEAR (next.runBlock ({}, true).at (Instance::slotUri (1)), 0.6f, 1.0e-6f);
}

TEST_F (LilvStateTest, AnInputThatIsNoSequenceIsNotReadForAPatchGet)
{
    Instance instance (host, 48000.0);
    ASSERT_TRUE (instance.valid());
    instance.runBlock();

    // JUCE's wrapper ignores such an input; the patch:Get inside is not answered either.
    EXPECT_TRUE (instance.runBlock ({}, true, {}, LV2_ATOM__Chunk).empty());
    EXPECT_EQ (instance.runBlock ({}, true).size(), 128u);
}
