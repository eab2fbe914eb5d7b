/*
 * Loads the built bundle into a lilv world and runs instances of its plug-in block by block, so
 * tests can drive it through control ports, atom events and saved state. A Host comes first and
 * must outlive its instances, which use its world, feature list and URID table. An Instance owns
 * the memory its ports point to: callers write control values straight into it, while runBlock
 * forges an input sequence, runs the plug-in and parses what it reported. The next run reuses the
 * same buffers, so read results before it. Both types hold pointers into themselves and must stay
 * where they were built.
 */
#pragma once

// A small lilv host for the built LV2 bundle, as Ardour, Carla and jalv host
// it: the world and host features, and instances with every port connected,
// control inputs at their declared defaults, patch:Set in and out.

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace lilvhost
{
    inline const std::string pluginUri = PLIX_LV2_URI;
    constexpr uint32_t blockSize = 512;
    constexpr size_t atomBufferSize = 64 * 1024;

    /** A port value callback for lilv's state API that saves no port. */
    inline const void* noPortValue (const char*, void*, uint32_t* size, uint32_t* type)
    {
        *size = 0;
        *type = 0;
        return nullptr;
    }

    /** urid:map and urid:unmap over one table, as a host keeps it. */
    struct UridTable
    {
        // A URID is the index plus one: the first URI mapped gets 1, and 0 stays free to mean no
        // URID. Entries are only appended, so numbers already handed out keep their meaning.
        std::vector<std::string> uris;

        LV2_URID map (const char* uri)
        {
            // Compares the text, not the pointer, so mapping the same URI again from another
            // string gives the same number.
            for (size_t i = 0; i < uris.size(); ++i)
                if (uris[i] == uri)
                    return (LV2_URID) i + 1;

            uris.emplace_back (uri);
            return (LV2_URID) uris.size();
        }

        // 0 and numbers not yet handed out give null instead of an index outside the table.
        const char* unmap (LV2_URID urid) const { return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr; }

        // The handle is this table's own address, so a copy of the table would still send the
        // plug-in's calls to the original.
        LV2_URID_Map mapFeature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridTable*> (h)->map (uri); } };
        LV2_URID_Unmap unmapFeature { this, [] (LV2_URID_Unmap_Handle h, LV2_URID u) { return static_cast<UridTable*> (h)->unmap (u); } };
    };

    /** The lilv world, the plug-in and the host features shared by every instance. */
    struct Host
    {
        // The environment belongs to the process: both values stay set after the Host is gone,
        // until a later Host replaces them.
        explicit Host (const char* dataFolder = PLIX_TEST_DATA_DIR)
        {
            ::setenv ("LV2_PATH", PLIX_LV2_PATH, 1);
            ::setenv ("PLIX_DATA_DIR", dataFolder, 1);
            // lilv looks up LV2_PATH while loading the world, so the variable has to be set before
            // the load.
            world = lilv_world_new();
            lilv_world_load_all (world);
            auto* uri = lilv_new_uri (world, pluginUri.c_str());
            // Null when the path holds no plug-in of that URI, which a caller must check before
            // making an Instance. The world owns the plug-in; only the node used for the lookup is
            // freed here.
            plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
            lilv_node_free (uri);
        }

        ~Host() { lilv_world_free (world); }

        LilvWorld* world = nullptr;
        const LilvPlugin* plugin = nullptr;
        // Has to be declared before the options, as do the two sizes below: members are
        // initialised in order, and the options map URIs and take addresses from them.
        UridTable urids;
        int32_t maxBlock = (int32_t) blockSize, sequenceSize = (int32_t) atomBufferSize;
        // In the fresh table the initialisers give maxBlockLength 1, atom Int 2 and sequenceSize
        // 3. The entry with key 0 ends the list.
        LV2_Options_Option options[3] {
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urids.map (LV2_ATOM__Int), &maxBlock },
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), urids.map (LV2_ATOM__Int), &sequenceSize },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
        LV2_Feature mapFeature { LV2_URID__map, &urids.mapFeature };
        LV2_Feature unmapFeature { LV2_URID__unmap, &urids.unmapFeature };
        LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
        // Promises that no run is longer than the maxBlockLength option; the runs below use
        // exactly that length, 512.
        LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature* features[5] { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };
    };

    /** One running instance with its ports connected. */
    class Instance
    {
    public:
        Instance (Host& h, double sampleRate) : host (h)
        {
            // On failure the constructor stops with no ports set up, so valid() is false and the
            // destructor has nothing to release.
            instance = lilv_plugin_instantiate (host.plugin, sampleRate, host.features);

            if (instance == nullptr)
                return;

            const uint32_t numPorts = lilv_plugin_get_num_ports (host.plugin);
            auto* audioClass = lilv_new_uri (host.world, LV2_CORE__AudioPort);
            auto* controlClass = lilv_new_uri (host.world, LV2_CORE__ControlPort);
            auto* inputClass = lilv_new_uri (host.world, LV2_CORE__InputPort);
            // Control inputs start at their declared defaults, as hosts start them.
            controls.resize (numPorts, 0.0f);
            // Indexed by port, audio and atom ports included. A port without a default comes back
            // as NaN, which the loop turns into 0 for control ports.
            lilv_plugin_get_port_ranges_float (host.plugin, nullptr, nullptr, controls.data());

            for (uint32_t i = 0; i < numPorts; ++i)
            {
                auto* port = lilv_plugin_get_port_by_index (host.plugin, i);
                const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (host.plugin, port));

                if (lilv_port_is_a (host.plugin, port, audioClass))
                {
                    // Growing the outer vector moves the inner ones, and a moved vector keeps its
                    // heap block, so addresses connected earlier stay good.
                    audio.emplace_back (blockSize, 0.0f);
                    lilv_instance_connect_port (instance, i, audio.back().data());
                }
                else if (lilv_port_is_a (host.plugin, port, controlClass))
                {
                    if (std::isnan (controls[i]))
                        controls[i] = 0.0f;

                    // Control outputs get a buffer as well but are left out of the map, so
                    // controlPort returns null for them.
                    if (lilv_port_is_a (host.plugin, port, inputClass))
                        controlInputs[symbol] = i;

                    // The port keeps this address for the instance's life, so controls must not be
                    // resized after the loop.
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
            // Comes after the connections and before any run, as LV2 requires activation before
            // running.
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

        // Counts audio inputs and outputs together, since both kinds are kept in the audio vector.
        bool valid() const { return instance != nullptr && audio.size() >= 2; }
        LilvInstance* get() const { return instance; }

        /** The value buffer of a control input port, by symbol ("slot007"); null if there is none. */
        float* controlPort (const std::string& symbol)
        {
            // Writing through the returned pointer makes no call into the plug-in; the value is
            // seen at the next run.
            const auto found = controlInputs.find (symbol);
            return found != controlInputs.end() ? &controls[found->second] : nullptr;
        }

        static std::string slotSymbol (int slotNumber)
        {
            // Pads to three digits, so 7 gives "slot007". Even the longest int, 11 characters with
            // its sign, fits with "slot" and the final zero in 16.
            char text[16];
            std::snprintf (text, sizeof (text), "slot%03d", slotNumber);
            return text;
        }

        /** lilv's port value callbacks over this instance's control inputs (the user data). */
        static const void* getPortValue (const char* symbol, void* user, uint32_t* size, uint32_t* type)
        {
            // Reports what the host last wrote to the port. A patch:Set leaves that buffer alone,
            // so the answer can differ from the value the plug-in now holds.
            auto& self = *static_cast<Instance*> (user);
            const auto* value = self.controlPort (symbol);
            *size = value != nullptr ? sizeof (float) : 0;
            *type = value != nullptr ? self.host.urids.map (LV2_ATOM__Float) : 0;
            return value;
        }

        static void setPortValue (const char* symbol, void* user, const void* value, uint32_t size, uint32_t type)
        {
            auto& self = *static_cast<Instance*> (user);

            // An unknown symbol, another size or another type leaves the port as it was. An
            // accepted value reaches the plug-in at the next run.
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
            // Unit 0 means that event times count in frames.
            lv2_atom_forge_sequence_head (&forge, &sequence, 0);

            for (const auto& [slotNumber, value] : sets)
            {
                LV2_Atom_Forge_Frame object;
                // An event is its time followed by its atom, so this must come straight before the
                // object.
                lv2_atom_forge_frame_time (&forge, 0);
                lv2_atom_forge_object (&forge, &object, 0, u.map (LV2_PATCH__Set));
                lv2_atom_forge_key (&forge, u.map (LV2_PATCH__property));
                lv2_atom_forge_urid (&forge, u.map (slotUri (slotNumber).c_str()));
                lv2_atom_forge_key (&forge, u.map (LV2_PATCH__value));
                lv2_atom_forge_float (&forge, value);
                // Closes the object; without it the next event would be written inside this one.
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
                // The forge writes the header and then the bytes, padded to 8: a three-byte note
                // takes 8 for the time, 8 for the header and 8 for the padded body, 24 in all.
                lv2_atom_forge_atom (&forge, (uint32_t) message.size(), u.map (LV2_MIDI__MidiEvent));
                lv2_atom_forge_write (&forge, message.data(), (uint32_t) message.size());
            }

            lv2_atom_forge_pop (&forge, &sequence);
            // Replaces only the type, after the sequence is complete, so a faulty input still
            // carries the same size and events.
            reinterpret_cast<LV2_Atom*> (input.data())->type = u.map (inputType);

            // The output is a chunk of the buffer's size for the plug-in to fill.
            auto* out = reinterpret_cast<LV2_Atom*> (output.data());
            out->type = u.map (LV2_ATOM__Chunk);
            // An atom's size leaves out its own 8-byte header: 65536 - 8 = 65528 bytes for the
            // plug-in to fill.
            out->size = (uint32_t) (atomBufferSize - sizeof (LV2_Atom));

            lilv_instance_run (instance, blockSize);
            return reportedValues();
        }

        /** One block with no events. */
        void runSilentBlock()
        {
            // Writes the empty sequence by hand and returns no map, so the host side allocates
            // nothing once these URIs are in the table. The test that counts allocations during a
            // run depends on this.
            auto* in = reinterpret_cast<LV2_Atom_Sequence*> (input.data());
            in->atom.type = host.urids.map (LV2_ATOM__Sequence);
            // With no events the size covers just the unit and pad fields, not the atom header.
            in->atom.size = sizeof (LV2_Atom_Sequence_Body);
            in->body.unit = 0;
            in->body.pad = 0;
            auto* out = reinterpret_cast<LV2_Atom*> (output.data());
            out->type = host.urids.map (LV2_ATOM__Chunk);
            out->size = (uint32_t) (atomBufferSize - sizeof (LV2_Atom));

            lilv_instance_run (instance, blockSize);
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
                // The notes start in the first block and get no note-offs, so they are still held
                // when this returns.
                runBlock ({}, false, b == 0 ? notes : std::vector<std::vector<uint8_t>> {});

                for (size_t c = 0; c < audio.size(); ++c)
                    for (float x : audio[c])
                        sums[c] += (double) x * x;
            }

            // Each sum covers blocks * 512 samples, 30720 for 60 blocks, so a steady 0.5 gives
            // 0.5. The number of blocks must be above 0, or this divides zero by zero.
            for (auto& s : sums)
                s = std::sqrt (s / ((double) blocks * blockSize));

            return sums;
        }

        /** The MIDI messages of the last block's notify output, in their order. */
        std::vector<std::vector<uint8_t>> outputMidi() const
        {
            std::vector<std::vector<uint8_t>> messages;
            const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (output.data());

            // The buffer went in typed as a chunk; unless the plug-in made it a sequence, there
            // are no events to walk.
            if (sequence->atom.type != host.urids.map (LV2_ATOM__Sequence))
                return messages;

            for (auto* event = lv2_atom_sequence_begin (&sequence->body);
                 ! lv2_atom_sequence_is_end (&sequence->body, sequence->atom.size, event);
                 event = lv2_atom_sequence_next (event))
                if (event->body.type == host.urids.map (LV2_MIDI__MidiEvent))
                {
                    // The bytes follow the event's atom header directly, and its size leaves out
                    // the padding after them.
                    const auto* bytes = reinterpret_cast<const uint8_t*> (&event->body + 1);
                    messages.emplace_back (bytes, bytes + event->body.size);
                }

            return messages;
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

                // The type is tested first, because otype exists only in an object's body; other
                // events, MIDI among them, are skipped.
                if (event->body.type != u.map (LV2_ATOM__Object) || object->body.otype != u.map (LV2_PATCH__Set))
                    continue;

                const LV2_Atom* property = nullptr;
                const LV2_Atom* value = nullptr;
                // Sets a pointer only for a key it finds, so both must start as null. The final 0
                // ends the list of keys.
                lv2_atom_object_get (object, u.map (LV2_PATCH__property), &property, u.map (LV2_PATCH__value), &value, 0);

                // Both types are checked before the bodies are read as a URID and a float. If a
                // slot is reported twice in a block, the later value replaces the earlier.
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
        // Made of uint64_t because atoms need 8-byte alignment: 65536 / 8 = 8192 elements.
        std::vector<uint64_t> input = std::vector<uint64_t> (atomBufferSize / 8);
        std::vector<uint64_t> output = std::vector<uint64_t> (atomBufferSize / 8);
    };
}
