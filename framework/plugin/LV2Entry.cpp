// The LV2 entry point of the plug-in, in front of JUCE's LV2 wrapper.
//
// JUCE's wrapper (built with its own entry renamed, see cmake/PlixPlugin.cmake)
// tells the host of every value the plug-in announces, with a patch:Set on its
// notify output, but it ignores a host's patch:Get, with which lilv hosts ask
// for the current values of all properties. This entry forwards everything to
// JUCE's and answers patch:Get by announcing every slot: JUCE's wrapper sends
// the values at the end of the same run. Unasked, no patch:Set leaves the
// plug-in: the description declares the slots as ports, not as properties, so
// a host has no property those messages could be about (the plug-in's own UI
// writes its changes to the ports, LV2SlotPortWriter.h).
//
// It also runs the slots' control ports (LV2SlotPorts.h), which JUCE's wrapper
// does not know: a port's value goes to its slot when the host changes it from
// the last value seen, which starts as the declared default. A host never hears
// of a change the plug-in makes itself (a preset, MIDI learn, the editor), so
// the port values it saves beside the plug-in's state may be older than that
// state. The last values seen are saved in the state too: after a restore, the
// host's port values that match them are not news, and the restored state keeps
// the sound it was saved with. A port value that has not changed is never
// applied again, so a stale one cannot undo what the plug-in changed itself.
//
// The instance handle stays JUCE's own (its UI reaches the instance through the
// host's instance-access feature), so what this entry keeps per instance lives
// in a fixed table keyed by the handle, read lock-free on the audio thread.
// The plug-in's own UI (LV2UiEntry.cpp) finds the plug-in of a handle there too.

#include "framework/plugin/BasePlugin.h"
#include "framework/plugin/DataFolders.h"
#include "framework/plugin/LV2DescriptionTerms.h"
#include "framework/plugin/LV2Instances.h"
#include "framework/plugin/LV2SlotPorts.h"

// The LV2 headers' iteration macros trip -Wparentheses in C++.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#pragma GCC diagnostic pop

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <limits>
#include <locale>
#include <sstream>
#include <stdlib.h>
#include <string>

extern "C" const LV2_Descriptor* juceLv2Descriptor (uint32_t index);

namespace
{
    constexpr int numSlots = BasePlugin::numHostSlots;

    struct InstanceEntry
    {
        std::atomic<int> claimed { 0 };
        std::atomic<LV2_Handle> handle { nullptr };   // published last, cleared first
        BasePlugin* plugin = nullptr;
        uint32_t inputPort = 0, outputPort = 0, firstSlotPort = 0;
        std::atomic<const LV2_Atom_Sequence*> input { nullptr };
        std::atomic<LV2_Atom_Sequence*> output { nullptr };
        LV2_URID atomSequence = 0, atomObject = 0, atomBlank = 0, patchGet = 0, patchSet = 0, atomString = 0,
                 seenPortsKey = 0;

        // The host's slot port buffers, and what was last seen of each (a NaN
        // port value: none yet; the first value is then only taken note of).
        std::array<std::atomic<const float*>, numSlots> slotPorts {};
        LV2Instances::SlotPortsSeen seen {};
    };

    static_assert (std::tuple_size<LV2Instances::SlotPortsSeen>::value == (size_t) numSlots);

    constexpr float notKnown = std::numeric_limits<float>::quiet_NaN();

    // More live instances than this in one process only lose the patch:Get
    // answer and the slot ports.
    std::array<InstanceEntry, 256> entries;

    const LV2_Descriptor& juceDescriptor() { return *juceLv2Descriptor (0); }

    InstanceEntry* findEntry (LV2_Handle handle) noexcept
    {
        // A free entry's handle is null too: a null handle is never an instance.
        if (handle == nullptr)
            return nullptr;

        for (auto& entry : entries)
            if (entry.handle.load (std::memory_order_acquire) == handle)
                return &entry;

        return nullptr;
    }

    const LV2_URID_Map* findUridMap (const LV2_Feature* const* features) noexcept
    {
        for (auto* f = features; f != nullptr && *f != nullptr; ++f)
            if (std::strcmp ((*f)->URI, LV2_URID__map) == 0)
                return static_cast<const LV2_URID_Map*> ((*f)->data);

        return nullptr;
    }

    void registerInstance (LV2_Handle handle, BasePlugin& plugin, const LV2_URID_Map& map) noexcept
    {
        for (auto& entry : entries)
        {
            int expected = 0;

            if (! entry.claimed.compare_exchange_strong (expected, 1, std::memory_order_acq_rel))
                continue;

            entry.plugin = &plugin;
            // JUCE's port order: the audio inputs and outputs, then the atom input and output.
            entry.inputPort = (uint32_t) (plugin.getTotalNumInputChannels() + plugin.getTotalNumOutputChannels());
            entry.outputPort = entry.inputPort + 1;
            entry.firstSlotPort = LV2SlotPorts::getFirstIndex (plugin);
            entry.input.store (nullptr, std::memory_order_relaxed);
            entry.output.store (nullptr, std::memory_order_relaxed);

            // A host starts the ports at their declared defaults, which are the
            // shipped map's; with a map of the user's own they say nothing.
            const bool shippedMap = ! plugin.getHostParametersMapLoadAtStart();

            for (int slot = 0; slot < numSlots; ++slot)
            {
                entry.slotPorts[(size_t) slot].store (nullptr, std::memory_order_relaxed);
                entry.seen[(size_t) slot].portValue.store (shippedMap ? plugin.getParameterDefaultValue (slot) : notKnown,
                                                           std::memory_order_relaxed);
                entry.seen[(size_t) slot].appliedValue.store (notKnown, std::memory_order_relaxed);
            }
            entry.atomSequence = map.map (map.handle, LV2_ATOM__Sequence);
            entry.atomObject = map.map (map.handle, LV2_ATOM__Object);
            entry.atomBlank = map.map (map.handle, LV2_ATOM__Blank);
            entry.patchGet = map.map (map.handle, LV2_PATCH__Get);
            entry.patchSet = map.map (map.handle, LV2_PATCH__Set);
            entry.atomString = map.map (map.handle, LV2_ATOM__String);
            entry.seenPortsKey = map.map (map.handle, JucePlugin_LV2URI ":SlotPortsSeen");
            entry.handle.store (handle, std::memory_order_release);
            return;
        }
    }

    bool holdsPatchGet (const InstanceEntry& entry, const LV2_Atom_Sequence* sequence) noexcept
    {
        // An input not marked as a sequence holds no events (JUCE's wrapper ignores it too).
        if (sequence == nullptr || sequence->atom.type != entry.atomSequence
             || sequence->atom.size < sizeof (LV2_Atom_Sequence_Body))
            return false;

        for (auto* event = lv2_atom_sequence_begin (&sequence->body);
             ! lv2_atom_sequence_is_end (&sequence->body, sequence->atom.size, event);
             event = lv2_atom_sequence_next (event))
        {
            const auto type = event->body.type;

            if ((type == entry.atomObject || type == entry.atomBlank)
                && reinterpret_cast<const LV2_Atom_Object*> (&event->body)->body.otype == entry.patchGet)
                return true;
        }

        return false;
    }

    /** Applies each slot port the host changed since the last run, as a host
        write of the slot (the road of a patch:Set, without its echo). */
    void applySlotPorts (InstanceEntry& entry) noexcept
    {
        for (int slot = 0; slot < numSlots; ++slot)
        {
            const float* port = entry.slotPorts[(size_t) slot].load (std::memory_order_relaxed);

            if (port == nullptr)
                continue;

            const float value = *port;
            auto& seen = entry.seen[(size_t) slot];
            const float lastValue = seen.portValue.load (std::memory_order_relaxed);

            // A value that is not a number is no value: it neither applies nor counts as seen.
            if (! std::isfinite (value) || value == lastValue)
                continue;

            float applied = notKnown;

            if (! std::isnan (lastValue))
            {
                entry.plugin->setParameter (slot, juce::jlimit (0.0f, 1.0f, value));
                applied = entry.plugin->getParameter (slot);
            }

            // The UI's writer reads the port value first: it never finds the
            // new port value beside the plug-in's old one.
            seen.appliedValue.store (applied, std::memory_order_release);
            seen.portValue.store (value, std::memory_order_release);
        }
    }

    void setSeenPortValue (InstanceEntry& entry, size_t slot, float value) noexcept
    {
        entry.seen[slot].appliedValue.store (notKnown, std::memory_order_release);
        entry.seen[slot].portValue.store (value, std::memory_order_release);
    }

    /** The port values the host holds now count as seen (not applied at the next run). */
    void takeNoteOfSlotPorts (InstanceEntry& entry) noexcept
    {
        for (size_t slot = 0; slot < (size_t) numSlots; ++slot)
            if (const float* port = entry.slotPorts[slot].load (std::memory_order_relaxed))
                if (const float value = *port; std::isfinite (value))
                    setSeenPortValue (entry, slot, value);
    }

    /** Takes the patch:Set messages out of what JUCE's wrapper wrote to the
        notify output, keeping every other event in its order. */
    void removePatchSets (const InstanceEntry& entry, LV2_Atom_Sequence* sequence) noexcept
    {
        if (sequence == nullptr || sequence->atom.type != entry.atomSequence
             || sequence->atom.size < sizeof (LV2_Atom_Sequence_Body))
            return;

        auto* body = reinterpret_cast<uint8_t*> (&sequence->body);
        // The body's size counts its header, then the events, each padded to 8 bytes.
        const size_t end = sequence->atom.size;
        size_t read = sizeof (LV2_Atom_Sequence_Body), kept = read;

        while (read + sizeof (LV2_Atom_Event) <= end)
        {
            const auto* event = reinterpret_cast<const LV2_Atom_Event*> (body + read);
            const auto size = (size_t) lv2_atom_pad_size ((uint32_t) sizeof (LV2_Atom_Event) + event->body.size);

            if (size > end - read)
                break;

            const auto type = event->body.type;
            const bool isPatchSet = (type == entry.atomObject || type == entry.atomBlank)
                                 && event->body.size >= sizeof (LV2_Atom_Object_Body)
                                 && reinterpret_cast<const LV2_Atom_Object*> (&event->body)->body.otype == entry.patchSet;

            if (! isPatchSet)
            {
                if (kept != read)
                    std::memmove (body + kept, body + read, size);

                kept += size;
            }

            read += size;
        }

        sequence->atom.size = (uint32_t) kept;
    }

    LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char* bundlePath,
                            const LV2_Feature* const* features)
    {
        auto& juce = juceDescriptor();
        auto handle = juce.instantiate (&juce, sampleRate, bundlePath, features);

        if (handle != nullptr)
            if (auto* plugin = BasePlugin::getLastConstructedOnThisThread())
                if (auto* map = findUridMap (features))
                    registerInstance (handle, *plugin, *map);

        return handle;
    }

    // A host's null handle is ignored by the calls below: JUCE's wrapper would
    // dereference it.
    void connectPort (LV2_Handle handle, uint32_t port, void* data)
    {
        if (handle == nullptr)
            return;

        if (auto* entry = findEntry (handle))
        {
            if (port >= entry->firstSlotPort)
            {
                // Ports JUCE's wrapper does not have; an index beyond the slots is ignored.
                if (port - entry->firstSlotPort < (uint32_t) numSlots)
                    entry->slotPorts[port - entry->firstSlotPort].store (static_cast<const float*> (data),
                                                                         std::memory_order_relaxed);
                return;
            }

            if (port == entry->inputPort)
                entry->input.store (static_cast<const LV2_Atom_Sequence*> (data), std::memory_order_release);

            if (port == entry->outputPort)
                entry->output.store (static_cast<LV2_Atom_Sequence*> (data), std::memory_order_release);
        }

        juceDescriptor().connect_port (handle, port, data);
    }

    void run (LV2_Handle handle, uint32_t sampleCount)
    {
        if (handle == nullptr)
            return;

        auto* entry = findEntry (handle);
        bool askedForValues = false;

        if (entry != nullptr)
        {
            applySlotPorts (*entry);
            askedForValues = holdsPatchGet (*entry, entry->input.load (std::memory_order_acquire));

            if (askedForValues)
                entry->plugin->announceHostSlotValues();
        }

        juceDescriptor().run (handle, sampleCount);

        if (entry != nullptr && ! askedForValues)
            removePatchSets (*entry, entry->output.load (std::memory_order_acquire));
    }

    void cleanup (LV2_Handle handle)
    {
        if (handle == nullptr)
            return;

        if (auto* entry = findEntry (handle))
        {
            entry->handle.store (nullptr, std::memory_order_release);
            entry->claimed.store (0, std::memory_order_release);
        }

        juceDescriptor().cleanup (handle);
    }

    //==============================================================================
    const LV2_State_Interface* juceStateInterface() noexcept
    {
        return static_cast<const LV2_State_Interface*> (juceDescriptor().extension_data (LV2_STATE__interface));
    }

    /** The last port values seen, as text: one number per slot, "-" for none. */
    std::string writeSeenPorts (const InstanceEntry& entry)
    {
        std::ostringstream out;
        out.imbue (std::locale::classic());
        out << std::setprecision (9);

        for (const auto& seen : entry.seen)
        {
            const float value = seen.portValue.load (std::memory_order_relaxed);

            if (std::isfinite (value))
                out << value << ' ';
            else
                out << "- ";
        }

        return out.str();
    }

    /** Reads writeSeenPorts' text; false, with nothing changed, unless it holds one entry per slot. */
    bool readSeenPorts (InstanceEntry& entry, const char* text, size_t size)
    {
        std::istringstream in (std::string (text, ::strnlen (text, size)));
        in.imbue (std::locale::classic());
        std::array<float, numSlots> values {};

        for (auto& value : values)
        {
            std::string word;

            if (! (in >> word))
                return false;

            std::istringstream number (word);
            number.imbue (std::locale::classic());

            if (word == "-" || ! (number >> value) || ! number.eof() || ! std::isfinite (value))
                value = std::numeric_limits<float>::quiet_NaN();
        }

        for (size_t slot = 0; slot < values.size(); ++slot)
            setSeenPortValue (entry, slot, values[slot]);

        return true;
    }

    LV2_State_Status saveState (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state,
                                uint32_t flags, const LV2_Feature* const* features)
    {
        if (handle == nullptr)
            return LV2_STATE_ERR_UNKNOWN;

        const auto status = juceStateInterface()->save (handle, store, state, flags, features);

        if (auto* entry = findEntry (handle); entry != nullptr && status == LV2_STATE_SUCCESS)
        {
            const auto text = writeSeenPorts (*entry);
            store (state, entry->seenPortsKey, text.c_str(), text.size() + 1, entry->atomString,
                   LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
        }

        return status;
    }

    LV2_State_Status restoreState (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state,
                                   uint32_t flags, const LV2_Feature* const* features)
    {
        if (handle == nullptr)
            return LV2_STATE_ERR_UNKNOWN;

        const auto status = juceStateInterface()->restore (handle, retrieve, state, flags, features);
        auto* entry = findEntry (handle);

        if (entry == nullptr || status != LV2_STATE_SUCCESS)
            return status;

        // The port values the host saved with this state are the ones seen then.
        // A state without them (an older version's): the values the host holds now.
        size_t size = 0;
        uint32_t type = 0, valueFlags = 0;
        const auto* seen = static_cast<const char*> (retrieve (state, entry->seenPortsKey, &size, &type, &valueFlags));

        if (seen == nullptr || type != entry->atomString || ! readSeenPorts (*entry, seen, size))
            takeNoteOfSlotPorts (*entry);

        return status;
    }

    const LV2_State_Interface stateInterface { saveState, restoreState };

    //==============================================================================
    // JUCE's build step (juce_lv2_helper) asks the library for this extension and
    // calls it to write the bundle's description files; ours adds the slot ports
    // and corrects the terms JUCE misuses.
    constexpr auto turtleRecallUri = "https://lv2-extensions.juce.com/turtle_recall";

    struct TurtleRecall
    {
        int (*doRecall) (const char* libraryPath);
    };

    int writeDescription (const char* libraryPath)
    {
        const auto* juceRecall = static_cast<const TurtleRecall*> (juceDescriptor().extension_data (turtleRecallUri));

        if (juceRecall == nullptr || libraryPath == nullptr)
            return 1;

        // The description is the shipped plug-in's, whoever builds it: the
        // instances made here read and write a throwaway data folder, never the
        // builder's own settings, maps and presets.
        const juce::TemporaryFile dataFolder;
        dataFolder.getFile().createDirectory();
        ::setenv (DataFolders::overrideVariable, dataFolder.getFile().getFullPathName().toRawUTF8(), 1);

        const auto result = [&]
        {
            if (juceRecall->doRecall (libraryPath) != 0)
                return juce::Result::fail ("JUCE's LV2 description step failed");

            const juce::ScopedJuceInitialiser_GUI juceInitialiser;
            const auto processor = juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_LV2);

            if (processor == nullptr)
                return juce::Result::fail ("LV2 description: no plug-in");

            // The bus layout JUCE's wrapper gives the processor, which numbers the ports.
            processor->enableAllBuses();

            const auto library = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (libraryPath));

            if (auto ports = LV2SlotPorts::addToDescription (*processor, library.getSiblingFile ("dsp.ttl")); ports.failed())
                return ports;

            if (auto programs = LV2SlotPorts::removeUnnamedPrograms (library.getSiblingFile ("manifest.ttl")); programs.failed())
                return programs;

            return LV2DescriptionTerms::correctBundle (library.getParentDirectory(), JucePlugin_LV2URI);
        }();

        if (result.failed())
            std::cerr << result.getErrorMessage() << '\n';

        dataFolder.getFile().deleteRecursively();
        return result.wasOk() ? 0 : 1;
    }

    const TurtleRecall turtleRecall { writeDescription };

    const void* extensionData (const char* uri)
    {
        if (uri == nullptr)
            return nullptr;

        if (std::strcmp (uri, LV2_STATE__interface) == 0 && juceStateInterface() != nullptr)
            return &stateInterface;

        if (std::strcmp (uri, turtleRecallUri) == 0)
            return &turtleRecall;

        return juceDescriptor().extension_data (uri);
    }
}

LV2Instances::Instance LV2Instances::find (const void* handle) noexcept
{
    if (auto* entry = findEntry (const_cast<void*> (handle)))
        return { entry->plugin, entry->firstSlotPort, &entry->seen };

    return {};
}

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    if (index != 0)
        return nullptr;

    static const LV2_Descriptor descriptor
    {
        juceDescriptor().URI,
        instantiate,
        connectPort,
        juceDescriptor().activate,
        run,
        juceDescriptor().deactivate,
        cleanup,
        extensionData
    };

    return &descriptor;
}
