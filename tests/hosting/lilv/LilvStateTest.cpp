// The built LV2 bundle hosted through lilv, as Ardour, Carla and jalv host it:
// parameters set with patch:Set, state saved with lilv's state API to a folder
// and to a string, restored into fresh instances, the values reported back on
// the notify output.

#include <gtest/gtest.h>

#include "common/AllocationCounter.h"

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
    const std::string pluginUri = PLIX_LV2_URI;
    constexpr uint32_t blockSize = 512;
    constexpr size_t atomBufferSize = 64 * 1024;

    /** urid:map and urid:unmap over one table, as a host keeps it. */
    struct UridTable
    {
        std::vector<std::string> uris;

        LV2_URID map (const char* uri)
        {
            for (size_t i = 0; i < uris.size(); ++i)
                if (uris[i] == uri)
                    return (LV2_URID) i + 1;

            uris.emplace_back (uri);
            return (LV2_URID) uris.size();
        }

        const char* unmap (LV2_URID urid) const { return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr; }

        LV2_URID_Map mapFeature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridTable*> (h)->map (uri); } };
        LV2_URID_Unmap unmapFeature { this, [] (LV2_URID_Unmap_Handle h, LV2_URID u) { return static_cast<UridTable*> (h)->unmap (u); } };
    };

    /** The lilv world, the plug-in and the host features shared by every instance. */
    struct Host
    {
        Host()
        {
            ::setenv ("LV2_PATH", PLIX_LV2_PATH, 1);
            ::setenv ("PLIX_DATA_DIR", PLIX_TEST_DATA_DIR, 1);
            world = lilv_world_new();
            lilv_world_load_all (world);
            auto* uri = lilv_new_uri (world, pluginUri.c_str());
            plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
            lilv_node_free (uri);
        }

        ~Host() { lilv_world_free (world); }

        LilvWorld* world = nullptr;
        const LilvPlugin* plugin = nullptr;
        UridTable urids;
        int32_t maxBlock = (int32_t) blockSize, sequenceSize = (int32_t) atomBufferSize;
        LV2_Options_Option options[3] {
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urids.map (LV2_ATOM__Int), &maxBlock },
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), urids.map (LV2_ATOM__Int), &sequenceSize },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
        LV2_Feature mapFeature { LV2_URID__map, &urids.mapFeature };
        LV2_Feature unmapFeature { LV2_URID__unmap, &urids.unmapFeature };
        LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
        LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature* features[5] { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };
    };

    /** One running instance with its ports connected. */
    class Instance
    {
    public:
        Instance (Host& h, double sampleRate) : host (h)
        {
            instance = lilv_plugin_instantiate (host.plugin, sampleRate, host.features);

            if (instance == nullptr)
                return;

            const uint32_t numPorts = lilv_plugin_get_num_ports (host.plugin);
            auto* audioClass = lilv_new_uri (host.world, LV2_CORE__AudioPort);
            auto* controlClass = lilv_new_uri (host.world, LV2_CORE__ControlPort);
            auto* inputClass = lilv_new_uri (host.world, LV2_CORE__InputPort);
            // Control inputs start at their declared defaults, as hosts start them.
            controls.resize (numPorts, 0.0f);
            lilv_plugin_get_port_ranges_float (host.plugin, nullptr, nullptr, controls.data());

            for (uint32_t i = 0; i < numPorts; ++i)
            {
                auto* port = lilv_plugin_get_port_by_index (host.plugin, i);
                const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (host.plugin, port));

                if (lilv_port_is_a (host.plugin, port, audioClass))
                {
                    audio.emplace_back (blockSize, 0.0f);
                    lilv_instance_connect_port (instance, i, audio.back().data());
                }
                else if (lilv_port_is_a (host.plugin, port, controlClass))
                {
                    if (std::isnan (controls[i]))
                        controls[i] = 0.0f;

                    if (lilv_port_is_a (host.plugin, port, inputClass))
                        controlInputs[symbol] = i;

                    lilv_instance_connect_port (instance, i, &controls[i]);
                }
                else if (symbol == "in")
                    lilv_instance_connect_port (instance, i, input.data());
                else if (symbol == "out")
                    lilv_instance_connect_port (instance, i, output.data());
            }

            lilv_node_free (audioClass);
            lilv_node_free (controlClass);
            lilv_node_free (inputClass);
            lilv_instance_activate (instance);
        }

        ~Instance()
        {
            if (instance != nullptr)
            {
                lilv_instance_deactivate (instance);
                lilv_instance_free (instance);
            }
        }

        bool valid() const { return instance != nullptr && audio.size() >= 2; }
        LilvInstance* get() const { return instance; }

        /** The value buffer of a control input port, by symbol ("slot007"); null if there is none. */
        float* controlPort (const std::string& symbol)
        {
            const auto found = controlInputs.find (symbol);
            return found != controlInputs.end() ? &controls[found->second] : nullptr;
        }

        static std::string slotSymbol (int slotNumber)
        {
            char text[16];
            std::snprintf (text, sizeof (text), "slot%03d", slotNumber);
            return text;
        }

        /** lilv's port value callbacks over this instance's control inputs (the user data). */
        static const void* getPortValue (const char* symbol, void* user, uint32_t* size, uint32_t* type)
        {
            auto& self = *static_cast<Instance*> (user);
            const auto* value = self.controlPort (symbol);
            *size = value != nullptr ? sizeof (float) : 0;
            *type = value != nullptr ? self.host.urids.map (LV2_ATOM__Float) : 0;
            return value;
        }

        static void setPortValue (const char* symbol, void* user, const void* value, uint32_t size, uint32_t type)
        {
            auto& self = *static_cast<Instance*> (user);

            if (auto* port = self.controlPort (symbol); port != nullptr && size == sizeof (float)
                                                         && type == self.host.urids.map (LV2_ATOM__Float))
                std::memcpy (port, value, sizeof (float));
        }

        /** The slot's property URI: the bundle's URI, ':' and "slot" + three digits. */
        static std::string slotUri (int slotNumber) { return pluginUri + ":" + slotSymbol (slotNumber); }

        /** One block with the given patch:Set values (slot number -> value) and
            optionally a patch:Get, all at frame 0; returns the patch:Set values
            the plug-in reported (slot URI -> value). A host's faulty input, not
            marked as a sequence, can be given by naming another atom type. */
        std::map<std::string, float> runBlock (const std::map<int, float>& sets = {}, bool askForValues = false,
                                               const std::vector<std::vector<uint8_t>>& midi = {},
                                               const char* inputType = LV2_ATOM__Sequence)
        {
            auto& u = host.urids;
            LV2_Atom_Forge forge;
            lv2_atom_forge_init (&forge, &u.mapFeature);
            lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (input.data()), atomBufferSize);
            LV2_Atom_Forge_Frame sequence;
            lv2_atom_forge_sequence_head (&forge, &sequence, 0);

            for (const auto& [slotNumber, value] : sets)
            {
                LV2_Atom_Forge_Frame object;
                lv2_atom_forge_frame_time (&forge, 0);
                lv2_atom_forge_object (&forge, &object, 0, u.map (LV2_PATCH__Set));
                lv2_atom_forge_key (&forge, u.map (LV2_PATCH__property));
                lv2_atom_forge_urid (&forge, u.map (slotUri (slotNumber).c_str()));
                lv2_atom_forge_key (&forge, u.map (LV2_PATCH__value));
                lv2_atom_forge_float (&forge, value);
                lv2_atom_forge_pop (&forge, &object);
            }

            if (askForValues)
            {
                LV2_Atom_Forge_Frame object;
                lv2_atom_forge_frame_time (&forge, 0);
                lv2_atom_forge_object (&forge, &object, 0, u.map (LV2_PATCH__Get));
                lv2_atom_forge_pop (&forge, &object);
            }

            for (const auto& message : midi)
            {
                lv2_atom_forge_frame_time (&forge, 0);
                lv2_atom_forge_atom (&forge, (uint32_t) message.size(), u.map (LV2_MIDI__MidiEvent));
                lv2_atom_forge_write (&forge, message.data(), (uint32_t) message.size());
            }

            lv2_atom_forge_pop (&forge, &sequence);
            reinterpret_cast<LV2_Atom*> (input.data())->type = u.map (inputType);

            // The output is a chunk of the buffer's size for the plug-in to fill.
            auto* out = reinterpret_cast<LV2_Atom*> (output.data());
            out->type = u.map (LV2_ATOM__Chunk);
            out->size = (uint32_t) (atomBufferSize - sizeof (LV2_Atom));

            lilv_instance_run (instance, blockSize);
            return reportedValues();
        }

        /** One block with no events; the heap allocations made inside the plug-in's run. */
        std::size_t countAllocationsInRun()
        {
            auto* in = reinterpret_cast<LV2_Atom_Sequence*> (input.data());
            in->atom.type = host.urids.map (LV2_ATOM__Sequence);
            in->atom.size = sizeof (LV2_Atom_Sequence_Body);
            in->body.unit = 0;
            in->body.pad = 0;
            auto* out = reinterpret_cast<LV2_Atom*> (output.data());
            out->type = host.urids.map (LV2_ATOM__Chunk);
            out->size = (uint32_t) (atomBufferSize - sizeof (LV2_Atom));

            const plixtest::ScopedAllocationCounter counter;
            lilv_instance_run (instance, blockSize);
            return counter.count();
        }

        /** Plays a chord for the given number of blocks; the RMS of each audio output. */
        std::vector<double> renderChord (int blocks)
        {
            std::vector<double> sums (audio.size(), 0.0);
            std::vector<std::vector<uint8_t>> notes;

            for (uint8_t note : { 48, 60, 64, 67 })
                notes.push_back ({ 0x90, note, 100 });

            for (int b = 0; b < blocks; ++b)
            {
                runBlock ({}, false, b == 0 ? notes : std::vector<std::vector<uint8_t>> {});

                for (size_t c = 0; c < audio.size(); ++c)
                    for (float x : audio[c])
                        sums[c] += (double) x * x;
            }

            for (auto& s : sums)
                s = std::sqrt (s / ((double) blocks * blockSize));

            return sums;
        }

    private:
        std::map<std::string, float> reportedValues() const
        {
            std::map<std::string, float> values;
            auto& u = host.urids;
            const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (output.data());

            if (sequence->atom.type != u.map (LV2_ATOM__Sequence))
                return values;

            for (auto* event = lv2_atom_sequence_begin (&sequence->body);
                 ! lv2_atom_sequence_is_end (&sequence->body, sequence->atom.size, event);
                 event = lv2_atom_sequence_next (event))
            {
                const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);

                if (event->body.type != u.map (LV2_ATOM__Object) || object->body.otype != u.map (LV2_PATCH__Set))
                    continue;

                const LV2_Atom* property = nullptr;
                const LV2_Atom* value = nullptr;
                lv2_atom_object_get (object, u.map (LV2_PATCH__property), &property, u.map (LV2_PATCH__value), &value, 0);

                if (property != nullptr && value != nullptr && property->type == u.map (LV2_ATOM__URID)
                    && value->type == u.map (LV2_ATOM__Float))
                    values[u.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body)]
                        = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
            }

            return values;
        }

        Host& host;
        LilvInstance* instance = nullptr;
        std::vector<std::vector<float>> audio;
        std::vector<float> controls;
        std::map<std::string, uint32_t> controlInputs;
        std::vector<uint64_t> input = std::vector<uint64_t> (atomBufferSize / 8);
        std::vector<uint64_t> output = std::vector<uint64_t> (atomBufferSize / 8);
    };

    double toDb (double rms) { return 20.0 * std::log10 (std::max (rms, 1.0e-12)); }

    const void* noPortValue (const char*, void*, uint32_t* size, uint32_t* type)
    {
        *size = 0;
        *type = 0;
        return nullptr;
    }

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

TEST_F (LilvStateTest, TheInstanceReportsItsRealValuesAtOnceAndWhenAsked)
{
    Instance instance (host, 48000.0);
    ASSERT_TRUE (instance.valid());

    // The first run after instantiation carries every slot; "Master Level" starts at 0.7.
    const auto first = instance.runBlock();
    EXPECT_EQ (first.size(), 128u);
    EXPECT_NEAR (first.at (Instance::slotUri (1)), 0.7f, 1.0e-6f);

    EXPECT_TRUE (instance.runBlock().empty());
    EXPECT_EQ (instance.runBlock ({}, true).size(), 128u);

    // A host's own write is not echoed.
    EXPECT_EQ (instance.runBlock ({ { 1, 0.5f } }).count (Instance::slotUri (1)), 0u);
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

        expectReportedChangedValues (restored.runBlock());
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
    expectReportedChangedValues (restored.runBlock());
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
    expectReportedChangedValues (fromNewer.runBlock());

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
        const auto before = target.runBlock();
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
    const auto reported = instance.runBlock();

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
    expectReportedChangedValues (restored.runBlock());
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
        expectReportedChangedValues (restored.runBlock());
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

        allocations += instance.countAllocationsInRun();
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
