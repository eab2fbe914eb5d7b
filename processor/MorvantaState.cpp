#include "processor/Morvanta.h"

// The processor's part of the host state, the processing settings of the
// settings file, and what the first-run installer asks about presets.
namespace MORVANTA
{
    namespace
    {
        void addValueElement (juce::XmlElement& parent, const juce::String& tag, const juce::String& value)
        {
            parent.createNewChildElement (tag)->setAttribute ("value", value);
        }

        juce::String layerTag (int layer) { return "Layer" + juce::String (layer + 1); }
    }

    //==============================================================================
    std::unique_ptr<juce::XmlElement> Morvanta::createPluginStateXml()
    {
        auto root = BasePlugin::createPluginStateXml();
        auto& manager = getParameterManager();

        auto parameters = createGlobalPreset();
        parameters->name = "ParametersState";
        root->addChildElement (parameters->toXml (&manager).release());

        Preset others ("OtherParameters", {});
        manager.storeToPreset (others, otherParameterIds);
        root->addChildElement (others.toXml (&manager).release());

        root->addChildElement (createHostParametersMapXml().release());
        root->addChildElement (getMidiControl().createXml().release());
        root->addChildElement (createCurrentPresetsXml().release());
        return root;
    }

    void Morvanta::setPluginStateXml (const juce::XmlElement* element)
    {
        // Foreign or unreadable data changes nothing.
        if (! isPluginStateXml (element))
            return;

        BasePlugin::setPluginStateXml (element);

        auto& manager = getParameterManager();
        bool soundRestored = false;

        // A state holds one sound: the first block of each name is read, in document order;
        // a further one is ignored, so repeated blocks cost no more than their reading.
        bool soundRead = false, othersRead = false;

        for (const auto* child : element->getChildWithTagNameIterator ("Preset"))
        {
            const auto name = child->getStringAttribute ("name");
            const bool isSound = name == "ParametersState";

            if (! isSound && name != "OtherParameters")
                continue;

            if (std::exchange (isSound ? soundRead : othersRead, true))
                continue;

            Preset preset;

            // A block without a single known value is not a sound: keep the current one.
            if (! preset.fromXml (child, &manager, false) || preset.getNumValues() == 0)
                continue;

            if (isSound)
            {
                applyGlobalPreset (preset);
                soundRestored = true;
                continue;
            }

            for (int i = 0; i < preset.getNumValues(); ++i)
                if (const auto* value = preset.getValue (i); otherParameterIds.contains (value->getIndex()))
                    manager.setText (value->getIndex(), value->getValue());
        }

        // The other parameters came after the sound and their preset name (2)
        // marked the global kind: the project as restored is not an edit.
        if (soundRestored)
            globalModified = 0;

        loadHostParametersMap (element->getChildByName ("HostParametersMap"));
        getMidiControl().loadFromXml (element->getChildByName ("MidiControlMap"));

        // A state from before the files were recorded says nothing of them; its sound
        // replaced the presets that were playing, so their files no longer apply.
        if (auto* currentPresets = element->getChildByName ("CurrentPresets"); currentPresets != nullptr || soundRestored)
            loadCurrentPresetsXml (currentPresets);
    }

    //==============================================================================
    // The file of each kind's current preset (per layer for timbres and arpeggios), so that
    // a restored session still knows where its presets came from: the browsers open there
    // and saving writes back to the same file. Paths are stored relative to the kind's
    // folder, so they survive a moved data folder.
    std::unique_ptr<juce::XmlElement> Morvanta::createCurrentPresetsXml() const
    {
        auto element = std::make_unique<juce::XmlElement> ("CurrentPresets");

        const auto add = [&] (int kind, int layer, const juce::File& file, bool initial)
        {
            const auto* collection = presetCollections[kind];

            if (collection == nullptr || ! collection->isInside (file))
                return;

            auto* item = element->createNewChildElement ("CurrentPreset");
            item->setAttribute ("kind", collection->getName());

            if (layer >= 0)
                item->setAttribute ("layer", layer + 1);

            item->setAttribute ("file", file.getRelativePathFrom (collection->getRootFolder()));
            item->setAttribute ("initial", initial ? "yes" : "no");
        };

        for (int kind : { globalKind, reverbKind, delayKind })
            add (kind, -1, presetPaths[(size_t) kind], initialPresets[(size_t) kind]);

        for (int l = 0; l < numLayers; ++l)
        {
            add (timbreKind, l, timbrePaths[(size_t) l], timbreInitial[(size_t) l]);
            add (arpeKind, l, arpePaths[(size_t) l], arpeInitial[(size_t) l]);
        }

        return element;
    }

    void Morvanta::loadCurrentPresetsXml (const juce::XmlElement* element)
    {
        // The parts start from the files of their names, as after any global preset; a
        // layer whose padlock kept its sound keeps its preset's file too.
        presetPaths[globalKind] = juce::File();
        pointReplacedPartsAtTheirFiles();

        if (element == nullptr)
            return;

        // One record per part: a repeated one is ignored, as repeated sound blocks are.
        std::array<bool, numPresetKinds * numLayers> partRead {};

        for (const auto* item : element->getChildWithTagNameIterator ("CurrentPreset"))
        {
            auto* collection = getPresetCollectionByKind (item->getStringAttribute ("kind"));
            const int kind = kindOf (collection);
            const auto stored = item->getStringAttribute ("file");
            const int layer = item->getIntAttribute ("layer") - 1;
            const bool perLayer = kind == timbreKind || kind == arpeKind;

            if (collection == nullptr || stored.isEmpty() || (perLayer && ! juce::isPositiveAndBelow (layer, numLayers)))
                continue;

            if (std::exchange (partRead[(size_t) (kind * numLayers + (perLayer ? layer : 0))], true))
                continue;

            // Only a file of the kind's own folder: a state never points saving elsewhere.
            const auto file = collection->getRootFolder().getChildFile (stored);

            if (! collection->isInside (file))
                continue;

            const bool initial = item->getBoolAttribute ("initial");

            // A file that does not name the part's sound is stale (older states kept a
            // part's file after a global preset replaced its sound): the name's file stays.
            if (perLayer)
            {
                const bool locked = timbrePadlocks[(size_t) layer].isEngaged()
                                     || (kind == arpeKind && arpePadlocks[(size_t) layer].isEngaged());
                if (locked || (! initial && ! isFileOfSound (file, kind, layer)))
                    continue;

                (kind == timbreKind ? timbrePaths : arpePaths)[(size_t) layer] = file;
                (kind == timbreKind ? timbreInitial : arpeInitial)[(size_t) layer] = initial;
            }
            else
            {
                if (kind != globalKind && ! initial && ! isFileOfSound (file, kind, -1))
                    continue;

                presetPaths[(size_t) kind] = file;
                initialPresets[(size_t) kind] = initial;
            }
        }
    }

    //==============================================================================
    void Morvanta::saveUserSettingsXml (juce::XmlElement& settings)
    {
        auto& manager = getParameterManager();

        auto* synthesis = settings.createNewChildElement ("Synthesis");
        addValueElement (*synthesis, "MultiCoreSupport", manager.getText (262));
        addValueElement (*synthesis, "RetriggerMode", manager.getText (265));

        auto* channels = settings.createNewChildElement ("MidiChannels");
        for (int l = 0; l < numLayers; ++l)
            addValueElement (*channels, layerTag (l), manager.getText (266 + l));

        auto* outputs = settings.createNewChildElement ("AudioOutputs");
        for (int l = 0; l < numLayers; ++l)
            addValueElement (*outputs, layerTag (l), manager.getText (274 + l));
        for (int fx = 0; fx < 3; ++fx)
            addValueElement (*outputs, "FX" + juce::String (fx + 1), manager.getText (282 + fx));
    }

    void Morvanta::loadUserSettingsXml (const juce::XmlElement& settings)
    {
        if (! isUserSettingsXml (&settings))
            return;

        auto& manager = getParameterManager();

        const auto setFrom = [&manager] (const juce::XmlElement* element, int index)
        {
            if (element != nullptr && element->hasAttribute ("value"))
                manager.setText (index, element->getStringAttribute ("value"));
        };

        for (const auto* child : settings.getChildIterator())
        {
            if (child->hasTagName ("Synthesis"))
            {
                setFrom (child->getChildByName ("MultiCoreSupport"), 262);
                setFrom (child->getChildByName ("SoundQuality"), 263);
                setFrom (child->getChildByName ("OfflineQuality"), 264);
                setFrom (child->getChildByName ("RetriggerMode"), 265);
            }
            else if (child->hasTagName ("MidiChannels") || child->hasTagName ("AudioOutputs"))
            {
                // By position, whatever the children's tags; extra ones are ignored.
                const int first = child->hasTagName ("MidiChannels") ? 266 : 274;
                const int count = child->hasTagName ("MidiChannels") ? numLayers : numLayers + 3;
                int position = 0;

                for (const auto* item : child->getChildIterator())
                {
                    if (item->isTextElement())
                        continue;
                    if (position >= count)
                        break;
                    setFrom (item, first + position++);
                }
            }
        }
    }

    void Morvanta::userSettingsLoaded()
    {
        auto& manager = getParameterManager();
        manager.copyValue (252, 262);
        manager.copyValue (255, 265);

        for (int l = 0; l < numLayers; ++l)
        {
            manager.copyValue (getLayerParameterBase (l) + 3, 274 + l);
            manager.copyValue (getLayerParameterBase (l) + 4, 266 + l);
        }

        for (int fx = 0; fx < 3; ++fx)
            manager.copyValue (249 + fx, 282 + fx);
    }

    //==============================================================================
    bool Morvanta::hasPresetFiles() const
    {
        for (const char* key : { "presetDirectory", "timbreDirectory", "arpeDirectory", "reverbDirectory", "delayDirectory" })
        {
            const auto folder = getFolder (key);

            if (folder.isDirectory()
                 && folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*") > 0)
                return true;
        }

        return false;
    }

    juce::File Morvanta::getFactoryPresetsArchive() const
    {
        // The common data folder: the system-wide installation, else the
        // plug-in's own bundle (see DataFolders).
        return getCommonDataFolder().getChildFile (factoryPresetsArchiveName);
    }
}
