// A host-like stress of the built LV2 bundle through lilv, the way Linux DAWs drive
// it: instances created on one thread, restored from saved state, played on an audio
// thread, saved again, deactivated and freed on yet another thread, several at once.
// Built plain for CI and with AddressSanitizer or ThreadSanitizer, where the plug-in
// bundle is instrumented as well; the sanitizers turn any fault into a failure.
//
// usage: lv2_stress_host URI [rounds] [instances]   (LV2_PATH names the bundle's folder)

#include <lilv/lilv.h>

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;
    // Hosts announce a large maximum and then run smaller blocks.
    constexpr int blockSize = 1024;
    constexpr int maxBlockSize = 8192;
    // Counted in bytes. The atom buffers are allocated with it, and the plug-in learns the same
    // figure through the sequenceSize option, so the two must change together.
    constexpr uint32_t atomCapacity = 16384;

    // Gives each distinct URI a small integer that stays the same for the whole run. One map
    // serves all instances, and the lock is needed because the loader thread, the audio threads
    // (through prepareAtoms) and the saving main thread can all reach it.
    class UridMap
    {
    public:
        LV2_URID map (const char* uri)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            auto found = ids.find (uri);
            if (found != ids.end())
                return found->second;
            // Both containers keep their own copy of the string, so the caller's text need not
            // outlive the call. The id is the list's size after the append, so ids start at 1, and
            // 0 stays free as LV2's "no URID". In this program makeFeatures maps first, so the
            // atom Int type gets 1 and Float gets 2.
            names.emplace_back (uri);
            const auto id = (LV2_URID) names.size();
            ids.emplace (names.back(), id);
            return id;
        }

        const char* unmap (LV2_URID id)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            // Id n sits at index n - 1; 0 and ids not handed out yet give null.
            return id >= 1 && id <= names.size() ? names[id - 1].c_str() : nullptr;
        }

        static LV2_URID mapCallback (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); }
        static const char* unmapCallback (LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<UridMap*> (h)->unmap (id); }

    private:
        std::mutex mutex;
        std::map<std::string, LV2_URID> ids;
        std::vector<std::string> names;
    };

    // What all instances share: the lilv world, the chosen plug-in and the feature list. The map
    // features, the options and the feature array hold raw addresses of other members, so a Host
    // has to stay where it was built and outlive its instances. The mutex inside urids already
    // rules out copying it.
    struct Host
    {
        LilvWorld* world = nullptr;
        const LilvPlugin* plugin = nullptr;
        UridMap urids;
        LV2_URID_Map mapFeature { &urids, UridMap::mapCallback };
        LV2_URID_Unmap unmapFeature { &urids, UridMap::unmapCallback };
        int32_t blockLength = 0, sequenceSize = (int32_t) atomCapacity;
        float rate = (float) sampleRate;
        std::vector<LV2_Options_Option> options;
        std::vector<LV2_Feature> featureStore;
        std::vector<const LV2_Feature*> features;

        // Call once, after which the vectors must not change: the options point at blockLength,
        // sequenceSize and rate, the options feature points into options, and features points into
        // featureStore. A second call would append behind the terminating null, and growing a
        // vector could move what the others point to.
        void makeFeatures()
        {
            blockLength = maxBlockSize;
            const auto atomInt = urids.map (LV2_ATOM__Int), atomFloat = urids.map (LV2_ATOM__Float);
            options = {
                { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), 4, atomInt, &blockLength },
                { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__sequenceSize), 4, atomInt, &sequenceSize },
                { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_PARAMETERS__sampleRate), 4, atomFloat, &rate },
                { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
            };
            // The bounded-block-length feature carries no data; its presence promises that no run
            // exceeds the maximum in the options. The 1024-frame runs keep that promise against
            // the announced 8192.
            featureStore = {
                { LV2_URID__map, &mapFeature },
                { LV2_URID__unmap, &unmapFeature },
                { LV2_OPTIONS__options, options.data() },
                { LV2_BUF_SIZE__boundedBlockLength, nullptr },
            };
            for (auto& f : featureStore)
                features.push_back (&f);
            // LV2 feature arrays carry no count, so the null entry marks the end, as the zeroed
            // last entry does for the options.
            features.push_back (nullptr);
        }
    };

    // One plug-in instance with its port buffers.
    struct Instance
    {
        // Instances run at the same time on separate threads but share only this reference;
        // buffers, counters and results below belong to one instance each.
        Host& host;
        LilvInstance* lilv = nullptr;
        std::vector<std::vector<float>> audio;
        std::vector<float> controls;
        std::vector<std::vector<uint64_t>> atoms; // 8-byte aligned atom buffers
        std::vector<int> atomInputs, atomOutputs, slotPorts;
        // Carries on from one play call to the next, so the chord's timing and the automation go
        // on where the previous thread left them.
        int64_t framesPlayed = 0;
        // Both results gather over all runs. The playing thread writes them without a lock, so
        // other threads may read them only after joining it.
        bool finite = true;
        float peak = 0.0f;

        explicit Instance (Host& h) : host (h) {}

        // Instantiates the plug-in and connects each port by its class. The plug-in keeps the raw
        // buffer addresses, so the outer vectors get their final size before the first connection
        // and nothing may resize them afterwards. On failure lilv stays null and no port is
        // touched.
        bool create()
        {
            lilv = lilv_plugin_instantiate (host.plugin, sampleRate, host.features.data());
            if (lilv == nullptr)
                return false;

            auto* world = host.world;
            auto* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
            auto* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
            auto* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
            auto* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);

            const uint32_t n = lilv_plugin_get_num_ports (host.plugin);
            // Each vector is indexed by port number, whatever the port's class, so entries of
            // other classes stay empty and loops over them must allow for that.
            audio.resize (n);
            controls.assign (n, 0.0f);
            atoms.resize (n);
            std::vector<float> defaults (n, 0.0f);
            lilv_plugin_get_port_ranges_float (host.plugin, nullptr, nullptr, defaults.data());

            for (uint32_t i = 0; i < n; ++i)
            {
                const auto* port = lilv_plugin_get_port_by_index (host.plugin, i);
                const bool input = lilv_port_is_a (host.plugin, port, inputClass);
                if (lilv_port_is_a (host.plugin, port, audioClass))
                {
                    audio[i].assign ((size_t) maxBlockSize, 0.0f);
                    lilv_instance_connect_port (lilv, i, audio[i].data());
                }
                else if (lilv_port_is_a (host.plugin, port, controlClass))
                {
                    // lilv reports a port without a default as NaN, which must not reach the
                    // plug-in as a control value.
                    controls[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
                    lilv_instance_connect_port (lilv, i, &controls[i]);

                    // Only the first four characters count, so any control input whose symbol
                    // starts with "slot" is collected for the automation in play.
                    if (input && std::strncmp (lilv_node_as_string (lilv_port_get_symbol (host.plugin, port)), "slot", 4) == 0)
                        slotPorts.push_back ((int) i);
                }
                else if (lilv_port_is_a (host.plugin, port, atomClass))
                {
                    // 16384 bytes make 2048 elements of 8 bytes; the 64-bit element type gives the
                    // alignment LV2 atoms require.
                    atoms[i].assign (atomCapacity / 8, 0);
                    (input ? atomInputs : atomOutputs).push_back ((int) i);
                    lilv_instance_connect_port (lilv, i, atoms[i].data());
                }
                else
                {
                    lilv_instance_connect_port (lilv, i, nullptr);
                }
            }

            lilv_node_free (audioClass);
            lilv_node_free (controlClass);
            lilv_node_free (atomClass);
            lilv_node_free (inputClass);
            return true;
        }

        // Fills the atom inputs with this block's MIDI (a chord that comes and goes)
        // and empties the outputs to their full capacity.
        void prepareAtoms (int64_t blockStart)
        {
            const auto sequenceType = host.urids.map (LV2_ATOM__Sequence);
            const auto chunkType = host.urids.map (LV2_ATOM__Chunk);
            const auto midiType = host.urids.map (LV2_MIDI__MidiEvent);
            const int64_t period = 24000, length = 18000;

            for (int i : atomInputs)
            {
                auto* seq = reinterpret_cast<LV2_Atom_Sequence*> (atoms[(size_t) i].data());
                seq->atom.type = sequenceType;
                // A size of just the body header means an empty sequence. Without this reset each
                // block would add its events behind those of the block before.
                seq->atom.size = sizeof (LV2_Atom_Sequence_Body);
                seq->body.unit = 0;
                seq->body.pad = 0;

                for (int64_t f = 0; f < blockSize; ++f)
                {
                    const int64_t t = (blockStart + f) % period;
                    if (t != 0 && t != length)
                        continue;
                    for (int note : { 48, 55, 60, 64, 67, 71, 74, 79 })
                    {
                        // The append copies the event header and the body.size bytes right behind
                        // it, so the three message bytes must directly follow the header.
                        struct { LV2_Atom_Event event; uint8_t msg[3]; } ev {};
                        ev.event.time.frames = f;
                        ev.event.body.type = midiType;
                        ev.event.body.size = 3;
                        ev.msg[0] = t == 0 ? 0x90 : 0x80;
                        ev.msg[1] = (uint8_t) note;
                        ev.msg[2] = t == 0 ? 100 : 0;
                        // An atom's size leaves out its own 8-byte header, so the capacity does
                        // too: 16376. Attack and release are at least 6000 frames apart, so a
                        // 1024-frame block holds at most one of them: eight events of 24 bytes
                        // padded, 200 bytes with the body header.
                        lv2_atom_sequence_append_event (seq, atomCapacity - sizeof (LV2_Atom), &ev.event);
                    }
                }
            }

            for (int i : atomOutputs)
            {
                auto* seq = reinterpret_cast<LV2_Atom_Sequence*> (atoms[(size_t) i].data());
                // The plug-in reads the size as the room it may fill and then overwrites it with
                // what it used. It is set again before each run, or the next one would see only
                // the previous output's length.
                seq->atom.type = chunkType;
                seq->atom.size = atomCapacity - sizeof (LV2_Atom);
            }
        }

        // Runs whole blocks and scans their audio; one thread at a time may call it for an
        // instance. Every fourth block it moves slot ports 6, 23, 40 and so on, in steps of 17, to
        // a value from 0.0 to 0.9 taken from the block number plus k: in block 0 entry 6 becomes
        // 0.6, in block 4 it becomes 0.0.
        void play (int blocks)
        {
            for (int b = 0; b < blocks; ++b)
            {
                // A host's automation moves a few slot ports now and then, on the audio thread.
                if (b % 4 == 0)
                    for (size_t k = 6; k < slotPorts.size(); k += 17)
                        controls[(size_t) slotPorts[k]] = (float) ((framesPlayed / blockSize + (int64_t) k) % 10) / 10.0f;

                // Has to come before the run, with framesPlayed still at this block's first frame.
                prepareAtoms (framesPlayed);
                lilv_instance_run (lilv, (uint32_t) blockSize);
                framesPlayed += blockSize;

                // Covers every audio port; the size check skips the empty entries of other port
                // classes.
                for (auto& channel : audio)
                    for (size_t i = 0; i < (size_t) blockSize && i < channel.size(); ++i)
                    {
                        const float s = channel[i];
                        // Once false it stays false. A NaN never raises the peak, since the
                        // comparison with it fails, so this flag is what reports it.
                        finite = finite && std::isfinite (s);
                        peak = std::max (peak, std::abs (s));
                    }
            }
        }

        LilvState* save()
        {
            // With no port-value callback and no folders given, the state holds what the plug-in's
            // own save hands over, not the control port values. The caller frees the result.
            return lilv_state_new_from_instance (host.plugin, lilv, &host.mapFeature, nullptr, nullptr, nullptr,
                                                 nullptr, nullptr, nullptr, 0, host.features.data());
        }

        void restore (const LilvState* state)
        {
            // With no callback for port values, the control ports keep what they had. It must not
            // overlap a run of the same instance.
            lilv_state_restore (state, lilv, nullptr, nullptr, 0, host.features.data());
        }

        // There is no destructor to do this, so it must be called before the Instance goes away,
        // after deactivation and once no thread plays or saves it.
        void destroy()
        {
            lilv_instance_free (lilv);
            lilv = nullptr;
        }
    };

    int fail (const char* what)
    {
        std::fprintf (stderr, "lv2_stress_host: %s\n", what);
        return 1;
    }
}

int main (int argc, char** argv)
{
    if (argc < 2)
        return fail ("usage: lv2_stress_host URI [rounds] [instances]");

    // Text that is not a number reads as 0 and is raised to 1, so "x" gives one round, while
    // leaving the argument out gives three.
    const int rounds = argc > 2 ? std::max (1, std::atoi (argv[2])) : 3;
    const int numInstances = argc > 3 ? std::max (1, std::atoi (argv[3])) : 3;

    Host host;
    host.world = lilv_world_new();
    lilv_world_load_all (host.world);
    auto* uri = lilv_new_uri (host.world, argv[1]);
    // The plug-in belongs to the world and is not freed on its own; the URI node is needed only
    // for the lookup.
    host.plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (host.world), uri);
    lilv_node_free (uri);
    if (host.plugin == nullptr)
        return fail ("plug-in not found (is LV2_PATH set?)");
    host.makeFeatures();

    int failures = 0;
    float loudest = 0.0f;

    for (int round = 0; round < rounds; ++round)
    {
        std::vector<std::unique_ptr<Instance>> instances;
        for (int i = 0; i < numInstances; ++i)
            instances.push_back (std::make_unique<Instance> (host));

        // Created on a thread of their own, as a host's loader does, while the
        // previous instances' background threads may still be winding down.
        std::atomic<int> created { 0 };
        std::thread loader ([&] {
            for (auto& instance : instances)
                if (instance->create())
                    ++created;
        });
        loader.join();
        // The join makes the count final. Any shortfall ends the program, so the steps below can
        // rely on every instance being there.
        if (created != numInstances)
            return fail ("instantiation failed");

        // A saved state of the first one restores into every other one.
        LilvState* state = instances[0]->save();
        if (state == nullptr)
            return fail ("saving state failed");
        for (size_t i = 1; i < instances.size(); ++i)
            instances[i]->restore (state);

        for (auto& instance : instances)
            lilv_instance_activate (instance->lilv);

        // Each plays on its own audio thread while the main thread saves, which
        // an instance must take concurrently with its audio (state:threadSafeRestore
        // is not claimed, so restores stay between runs).
        std::vector<std::thread> audioThreads;
        // Rounds cycle through 40, 60 and 80 blocks, so the restore and teardown meet the plug-in
        // at different points of the chord. The round is captured by value, the instance by
        // reference, which holds because the vector is not changed before the joins.
        for (auto& instance : instances)
            audioThreads.emplace_back ([&instance, round] { instance->play (40 + 20 * (round % 3)); });

        // The three saves go round the instances: with three each is saved once, with one it is
        // saved three times, and beyond three the rest only play. The 5 ms pauses spread the saves
        // over the playing time.
        for (int k = 0; k < 3; ++k)
        {
            auto& instance = instances[(size_t) k % instances.size()];
            if (auto* saved = instance->save())
                lilv_state_free (saved);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }

        for (auto& t : audioThreads)
            t.join();

        // Restore between runs, then a short run on another thread after it.
        for (auto& instance : instances)
            instance->restore (state);
        lilv_state_free (state);

        // One thread plays the instances in turn, 8 blocks each, so every instance now runs on a
        // different thread than before the restore.
        std::thread second ([&] {
            for (auto& instance : instances)
                instance->play (8);
        });
        second.join();

        for (auto& instance : instances)
        {
            lilv_instance_deactivate (instance->lilv);
            // Counts instances, so one that fails in several blocks adds one. Reading without a
            // lock is fine here because the playing threads have been joined.
            failures += instance->finite ? 0 : 1;
            loudest = std::max (loudest, instance->peak);
        }

        // Freed on yet another thread, half right away and half after a pause,
        // so teardown overlaps the plug-in's timers and message thread.
        std::thread destroyer ([&] {
            // The pause comes after the middle instance is freed: of three, numbers 0 and 1 go at
            // once and number 2 about 30 ms later.
            for (size_t i = 0; i < instances.size(); ++i)
            {
                instances[i]->destroy();
                if (i == instances.size() / 2)
                    std::this_thread::sleep_for (std::chrono::milliseconds (30));
            }
        });
        destroyer.join();
    }

    // Comes after the last round, whose destroyer has been joined, because the instances and the
    // plug-in pointer depend on the world.
    lilv_world_free (host.world);

    if (failures > 0)
        return fail ("non-finite output");
    // A peak of 0.0001 is 80 dB below full scale. The loudest instance of all rounds decides, so a
    // single silent one does not fail the test.
    if (! (loudest > 1.0e-4f))
        return fail ("the plug-in stayed silent");

    std::printf ("lv2_stress_host: %d rounds of %d instances, peak %.3f\n", rounds, numInstances, loudest);
    return 0;
}
