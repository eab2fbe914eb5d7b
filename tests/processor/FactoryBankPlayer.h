#pragma once

#include "FactoryRecipes.h"
#include "processor/Morvanta.h"

#include <memory>
#include <vector>

// Plays the generated factory bank through the processor, loaded the way a
// user loads it: the archive unpacked into a scratch data folder, every preset
// read by the processor's own preset code.
namespace factorybank
{
    using MORVANTA::Morvanta;

    constexpr int blockSize = 512;

    struct PresetEntry
    {
        juce::String name, folder, tags, path;   // path: relative to the user data folder
        int index = 0;
    };

    /** The bank's presets of one kind ("Presets" or "Timbres"), in the recipes' order. */
    inline juce::Array<PresetEntry> listFactoryPresets (const char* kindFolder, const char* extension)
    {
        FactoryRecipeBook book;
        juce::Array<PresetEntry> entries;

        if (book.load (juce::File (PLIX_FACTORY_RECIPES_DIR)).failed())
            return entries;

        const auto& recipes = juce::String (kindFolder) == "Timbres" ? book.timbres : book.presets;

        for (const auto& recipe : recipes)
        {
            auto path = juce::String (kindFolder) + "/";
            if (recipe.folder.isNotEmpty())
                path << recipe.folder << "/";
            path << juce::File::createLegalFileName (recipe.name) << extension;
            entries.add ({ recipe.name, recipe.folder, recipe.tags, path, entries.size() });
        }

        return entries;
    }

    inline const juce::Array<PresetEntry>& factoryPresets()
    {
        static const auto entries = listFactoryPresets ("Presets", ".mvprst");
        return entries;
    }

    inline bool saysItDrones (const juce::String& name) { return name.containsIgnoreCase ("drone"); }

    /** Whether a word of the name begins with the given one ("Harp" in "Harpsichord", not "hit" in "White"). */
    inline bool hasWordStartingWith (const juce::String& name, const juce::String& start)
    {
        for (int i = name.indexOfIgnoreCase (start); i >= 0; i = name.indexOfIgnoreCase (i + 1, start))
            if (i == 0 || ! juce::CharacterFunctions::isLetter (name[i - 1]))
                return true;
        return false;
    }

    /** A name that promises a struck or plucked note: its first milliseconds must stand out. */
    inline bool saysItIsStruck (const juce::String& name)
    {
        for (const auto* word : { "Pluck", "Picked", "Piano", "Clav", "Harp", "Kalimba", "Marimba", "Pizzicato",
                                  "Guitar", "Music Box", "Bell", "Hit", "Kick", "Snare", "Hi-Hat" })
            if (hasWordStartingWith (name, word))
                return true;
        return false;
    }

    /** A name that promises a gate: the sound must fall silent between its steps. */
    inline bool saysItIsGated (const juce::String& name) { return hasWordStartingWith (name, "Gate"); }

    /** A name that promises a bell's or a struck metal's partials, off the harmonic series. */
    inline bool saysItRingsLikeMetal (const juce::String& name)
    {
        return hasWordStartingWith (name, "Bell") || (hasWordStartingWith (name, "Metal") && saysItIsStruck (name));
    }

    // A host at 120 BPM with its transport stopped: someone playing live.
    class StoppedHost : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (120.0);
            info.setIsPlaying (false);
            return info;
        }
    };

    /** One key of a performance: when it goes down and for how long, in seconds. */
    struct NoteEvent
    {
        int note = 60;
        double start = 0.0, length = 1.0;
    };

    /** The main output pair of one render: held notes, then their release. */
    struct Render
    {
        juce::AudioBuffer<float> audio;   // channels 0 and 1
        int releaseSample = 0;            // the last key up
        int ringSamples = -1;             // after the release until silence; -1: not silent in time
    };

    class FactoryPlayer
    {
    public:
        static constexpr float silentPeak = 0.001f;      // -60 dBFS
        static constexpr double maxRingSeconds = 10.0;

        FactoryPlayer()
            : plugin (dynamic_cast<Morvanta*> (createPluginFilter()))
        {
            juce::ZipFile archive (juce::File (PLIX_FACTORY_ARCHIVE));
            archiveEntries = archive.getNumEntries();
            archive.uncompressTo (plugin->getUserDataFolder());
            presets = plugin->getPresetCollectionByKind ("Presets");
            timbres = plugin->getPresetCollectionByKind ("Timbres");
            presets->rescan();
            timbres->rescan();
            plugin->setPlayHead (&host);
        }

        bool load (const PresetEntry& entry)
        {
            auto* collection = entry.path.startsWith ("Timbres/") ? timbres : presets;

            if (! plugin->loadPreset (collection, plugin->getUserDataFolder().getChildFile (entry.path)))
                return false;

            // A host goes on rendering between the load and the first key; an
            // arpeggiator switched on takes its new mode at its next sample.
            juce::MidiBuffer none;
            plugin->processBlock (buffer, none);
            return true;
        }

        void prepare (double rate)
        {
            sampleRate = rate;
            plugin->prepareToPlay (rate, blockSize);
            buffer.setSize (Morvanta::numOutputChannels, blockSize);
        }

        /** Whether a layer that is on plays its notes through the arpeggiator. */
        bool playsAnArpeggio()
        {
            auto& manager = plugin->getParameterManager();
            for (int l = 0; l < Morvanta::numLayers; ++l)
            {
                const int base = Morvanta::getLayerParameterBase (l);
                if (manager.getBoolValue (base + 5) && manager.getIntValue (base + 132) != 0)
                    return true;
            }
            return false;
        }

        /** Plays the notes for the held time, then releases them and goes on for
            the released time, or until silence (up to maxRingSeconds) when asked. */
        Render play (const int* notes, int numNotes, bool untilSilent,
                     double holdSeconds = 2.0, double releaseSeconds = 3.0)
        {
            std::vector<NoteEvent> events;
            for (int n = 0; n < numNotes; ++n)
                events.push_back ({ notes[n], 0.0, holdSeconds });

            return perform (events, untilSilent ? maxRingSeconds + 0.5 : releaseSeconds,
                            untilSilent ? releaseSeconds : -1.0, silentPeak);
        }

        /** Plays the events at velocity 100, then renders on for up to releaseSeconds
            after the last key up. With a minimum (>= 0) it stops once a quarter
            second after that minimum stayed below the quiet level. */
        Render perform (const std::vector<NoteEvent>& events, double releaseSeconds,
                        double minimumReleaseSeconds, float quietPeak)
        {
            Render render;
            double end = 0.0;
            for (const auto& e : events)
                end = juce::jmax (end, e.start + e.length);

            const int held = (int) (end * sampleRate);
            const int total = held + (int) (releaseSeconds * sampleRate);
            const int window = (int) (0.25 * sampleRate);
            const bool untilSilent = minimumReleaseSeconds >= 0.0;
            render.audio.setSize (2, total);
            render.audio.clear();
            render.releaseSample = held;

            int position = 0, quietSince = -1;

            while (position < total)
            {
                juce::MidiBuffer midi;

                for (const auto& e : events)
                {
                    const int on = (int) (e.start * sampleRate), off = (int) ((e.start + e.length) * sampleRate);
                    if (position <= on && on < position + blockSize)
                        midi.addEvent (juce::MidiMessage::noteOn (1, e.note, (juce::uint8) 100), on - position);
                    if (position <= off && off < position + blockSize)
                        midi.addEvent (juce::MidiMessage::noteOff (1, e.note), off - position);
                }

                plugin->processBlock (buffer, midi);
                const int count = juce::jmin (blockSize, total - position);

                for (int ch = 0; ch < 2; ++ch)
                    render.audio.copyFrom (ch, position, buffer, ch, 0, count);

                // Silent: a whole window after the release below the threshold.
                const float peak = juce::jmax (buffer.getMagnitude (0, 0, count), buffer.getMagnitude (1, 0, count));
                if (position >= held && peak < quietPeak)
                {
                    if (quietSince < 0)
                        quietSince = position;
                }
                else
                {
                    quietSince = -1;
                }

                position += count;

                if (untilSilent && quietSince >= 0 && position - quietSince >= window
                     && position >= held + (int) (minimumReleaseSeconds * sampleRate))
                {
                    render.ringSamples = quietSince - held;
                    render.audio.setSize (2, position, true);
                    break;
                }
            }

            return render;
        }

        StoppedHost host;
        std::unique_ptr<Morvanta> plugin;
        PresetCollection* presets = nullptr;
        PresetCollection* timbres = nullptr;
        juce::AudioBuffer<float> buffer;
        double sampleRate = 44100.0;
        int archiveEntries = 0;
    };
}
