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

        for (const auto* child : element->getChildWithTagNameIterator ("Preset"))
        {
            const auto name = child->getStringAttribute ("name");

            if (name != "ParametersState" && name != "OtherParameters")
                continue;

            Preset preset;

            // A block without a single known value is not a sound: keep the current one.
            if (! preset.fromXml (child, &manager, false) || preset.getNumValues() == 0)
                continue;

            if (name == "ParametersState")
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
