#pragma once

// The largest documents of each kind the plug-in writes itself: the host's state and the presets of
// a sound whose modulation matrices are full, with the longest parameter names and numbers, maps with
// every controller and slot assigned, the settings with long map paths, the factory bank's largest
// preset of each kind and the shipped skins' documents. What each kind's ceiling is measured against.

#include "HostileSupport.h"

#include "framework/parameters/ParameterModulationMatrix.h"
#include "framework/presets/PresetCollection.h"
#include "framework/resources/XmlReader.h"

#include <algorithm>

namespace hostile
{
    struct OwnDocument
    {
        juce::String kind, name, text;
        XmlReader::Ceilings ceilings;
    };

    /** A sound that fills everything a state or a preset can hold: every layer's matrix full of
        assignments to the parameters with the longest names, amounts and pitch scales of many digits. */
    inline void fillEverything (Morvanta& plugin)
    {
        auto& manager = plugin.getParameterManager();
        std::vector<int> longest;

        for (int i = 0; i < manager.getNumParameters(); ++i)
            longest.push_back (i);

        std::stable_sort (longest.begin(), longest.end(), [&manager] (int a, int b)
                          { return manager.getParameterName (a).length() > manager.getParameterName (b).length(); });

        juce::Random random (56273);

        for (int layer = 0; layer < Morvanta::numLayers; ++layer)
        {
            auto& matrix = plugin.getModulationMatrix (layer);

            for (int i = 0; i < ParameterModulationMatrix::maxAssignments; ++i)
                matrix.insertAssignment ({ i % ParameterModulationMatrix::numSources, longest[(size_t) (i % 64)],
                                           -0.1234567f - random.nextFloat() * 1.0e-3f }, -1, false);

            for (int note = 0; note < ParameterModulationMatrix::numNotes; ++note)
                matrix.setPitchScale (note, false, -0.98765432f + random.nextFloat() * 1.0e-3f);
        }

        for (int cc = 0; cc < MidiControl::numControllers; ++cc)
            plugin.getMidiControl().assign (cc, manager.getParameter (longest[(size_t) cc]), false);

        for (int slot = 0; slot < BasePlugin::numHostSlots; ++slot)
            plugin.assignHostParameter (slot, longest[(size_t) slot], false);

        plugin.setAuthor (juce::String::repeatedString ("Author ", 40).trim());
    }

    /** The file a preset of the kind is written to, as the plug-in writes it. */
    inline juce::String savedPresetText (Morvanta& plugin, const juce::String& kind)
    {
        auto* collection = plugin.getPresetCollectionByKind (kind);
        const auto file = collection->getRootFolder().getChildFile ("Largest" + collection->getExtension());
        collection->getRootFolder().createDirectory();
        plugin.savePreset (collection, file);
        const auto text = file.loadFileAsString();
        file.deleteFile();
        return text;
    }

    /** Every kind's largest own documents with the ceilings the plug-in reads them within. */
    inline std::vector<OwnDocument> largestOwnDocuments()
    {
        std::vector<OwnDocument> documents;
        const juce::String presetKinds[] = { "Presets", "Timbres", "Arpe", "Reverb", "Delay" };
        juce::File settingsFile;
        {
            Plugin plugin;

            for (const auto& kind : presetKinds)
            {
                juce::String largest;

                for (const auto& text : factoryPresetTexts (kind, 1000))
                    if (text.getNumBytesAsUTF8() > largest.getNumBytesAsUTF8())
                        largest = text;

                documents.push_back ({ kind, "the factory bank's largest", largest,
                                       plugin->getPresetCollectionByKind (kind)->getDocumentCeilings() });
            }

            settingsFile = plugin->getUserSettingsFile();
            fillEverything (*plugin);

            // Map paths as long as a path may be.
            const auto deep = plugin->getUserDataFolder().getChildFile (juce::String::repeatedString ("folder/", 500) + "map");
            plugin->setMidiControlMapFile (deep.getFullPathName() + ".mvccmap");
            plugin->setHostParametersMapFile (deep.withFileExtension ("mvhpmap"));

            documents.push_back ({ "state", "a full sound", plugin.stateText(), XmlReader::hostState });

            for (const auto& kind : presetKinds)
                documents.push_back ({ kind, "a full sound saved", savedPresetText (*plugin, kind),
                                       plugin->getPresetCollectionByKind (kind)->getDocumentCeilings() });

            const auto maps = plugin->getUserDataFolder().getChildFile ("Maps");
            maps.createDirectory();
            const auto midiMap = maps.getChildFile ("All.mvccmap"), hostMap = maps.getChildFile ("All.mvhpmap");
            plugin->getMidiControl().saveToFile (midiMap);
            plugin->saveHostParametersMapFile (hostMap);
            documents.push_back ({ "MIDI control map", "every controller assigned", midiMap.loadFileAsString(), XmlReader::midiControlMap });
            documents.push_back ({ "host parameters map", "every slot assigned", hostMap.loadFileAsString(), XmlReader::hostParametersMap });
            maps.deleteRecursively();
        }

        // Written as the plug-in closes.
        documents.push_back ({ "settings", "everything set", settingsFile.loadFileAsString(), XmlReader::settings });
        settingsFile.deleteFile();

        juce::Array<juce::File> packages;
        juce::File (PLIX_SKINS_DIR).getChildFile ("Skins").findChildFiles (packages, juce::File::findFiles, false, "*.qirskin");

        for (const auto& package : packages)
        {
            juce::MemoryBlock bytes;
            package.loadFileAsData (bytes);

            for (const auto& [name, skin] : readArchive (bytes))
                if (name.endsWith (".skin"))
                    for (const auto& [innerName, inner] : readArchive (skin))
                        if (innerName == "skin.xml")
                            documents.push_back ({ "skin", package.getFileName(), inner.toString(), XmlReader::skinDocument });
        }

        return documents;
    }
}
