#include "processor/Morvanta.h"

#include "engine/core/MorvantaCore.h"

namespace MORVANTA
{
    namespace
    {
        struct PresetKindDefinition
        {
            const char* name;
            const char* folderKey;
            const char* folderName;
            const char* extension;
            XmlReader::Ceilings ceilings;
        };

        constexpr PresetKindDefinition presetKinds[Morvanta::numPresetKinds] = {
            { "Presets", "presetDirectory", "Presets", ".mvprst", XmlReader::programPreset },
            { "Timbres", "timbreDirectory", "Timbres", ".mvtmbr", XmlReader::timbrePreset },
            { "Arpe",    "arpeDirectory",   "Arpe",    ".mvarpe", XmlReader::arpeggioPreset },
            { "Reverb",  "reverbDirectory", "Reverb",  ".mvfx1",  XmlReader::reverbPreset },
            { "Delay",   "delayDirectory",  "Delay",   ".mvfx2",  XmlReader::delayPreset },
        };

        const char* const credits =
            "Plix-562\r\n"
            "Multitimbral Polyphonic Synthesizer\r\n"
            "***\r\n"
            "Sound engine, processor and editor by the Plix-562 team\r\n"
            "***\r\n"
            "Built with JUCE";
    }

    // Eleven stereo output buses (one per output pair), all enabled, so every
    // host sees the same 22 channels; no audio input.
    juce::AudioProcessor::BusesProperties Morvanta::makeBuses()
    {
        BusesProperties buses;
        for (int pair = 0; pair < numOutputPairs; ++pair)
            buses = buses.withOutput ("MV" + juce::String (pair * 2 + 1) + "-" + juce::String (pair * 2 + 2),
                                      juce::AudioChannelSet::stereo(), true);
        return buses;
    }

    Morvanta::Morvanta()
        : BasePlugin (makeBuses()),
          creditsText (credits)
    {
        createCore();

        outputRoutes.fill (0);

        for (int l = 0; l < numLayers; ++l)
        {
            noteFilters[(size_t) l].setOutput (&arpeggiators[(size_t) l]);
            modulationMatrices[(size_t) l].addListener (this);

            // Without a tempo an arpeggiator holds its first step forever, and the
            // standalone (like any host that reports none) never gives one: the
            // arpeggiators start at the engine's tempo until the host says otherwise.
            auto& arpeggiator = arpeggiators[(size_t) l];
            const juce::ScopedLock al (arpeggiator.getLock());
            arpeggiator.setTempo (MorvantaCore::startingTempo);
        }

        buildLayerParameters();

        for (int l = 0; l < numLayers; ++l)
        {
            const int base = getLayerParameterBase (l);
            arpePadlocks[(size_t) l].setRange (base + 131, base + 173);
            timbrePadlocks[(size_t) l].setRange (base + 5, base + 192);
        }

        // Layer 1 on, the others off. Nobody listens yet: the values reach the
        // engine when start-up announces every parameter.
        auto& manager = getParameterManager();
        for (int l = 0; l < numLayers; ++l)
            if (auto* on = manager.getParameter (getLayerParameterBase (l) + 5))
                on->setBoolValue (l == 0, false);

        fillIdSets();

        for (int kind = 0; kind < numPresetKinds; ++kind)
        {
            manager.storeToPreset (templatePresets[(size_t) kind], idSets[(size_t) kind]);
            templatePresets[(size_t) kind].name = "Default";
        }

        createPresetKinds();
    }

    Morvanta::~Morvanta()
    {
        // From here on nothing of the instance runs on another thread, and the message
        // thread is held while everything below and in the bases is freed. The engine's
        // workers wait only for the audio thread: they end with the core, under the hold,
        // which the editor's callbacks need until then.
        beginTeardown();

        // The settings are written while the editor still exists (its settings go with them).
        saveUserSettingsAndSetFlag();
        deleteEditorComponent();

        for (auto& matrix : modulationMatrices)
            matrix.removeListener (this);

        for (auto* collection : presetCollections)
            collection->removeListener (this);

        // The sync groups are destroyed before the arpeggiators, which would
        // otherwise leave their (then freed) groups from their own destructors.
        for (auto& arpeggiator : arpeggiators)
            arpeggiator.setSyncGroup (nullptr);

        for (auto& filter : noteFilters)
            filter.setOutput (nullptr);

        presetCollections.clear();
        destroyCore();
    }

    //==============================================================================
    void Morvanta::buildLayerParameters()
    {
        auto& manager = getParameterManager();

        for (int l = 0; l < numLayers; ++l)
        {
            const juce::String prefix = "Layer " + juce::String (l + 1) + " ";

            for (int k = firstLayerK; k <= lastLayerK; ++k)
                if (const auto* viewParameter = manager.getParameter (k))
                    manager.addParameter (viewParameter->clone (getLayerParameterBase (l) + k,
                                                                prefix + viewParameter->getName()));
        }

        // Only the layers' own copies may sit on host slots: the view changes meaning with the layer.
        for (int k = firstLayerK; k <= lastLayerK; ++k)
            if (auto* viewParameter = manager.getParameter (k))
                viewParameter->setAutomatable (false);
    }

    void Morvanta::fillIdSets()
    {
        auto& global = idSets[globalKind];
        global.addRange ({ 0, 2 });
        for (int l = 0; l < numLayers; ++l)
            global.addRange ({ getLayerParameterBase (l) + 5, getLayerParameterBase (l) + 193 });
        global.addRange ({ 193, 249 });

        idSets[timbreKind].addRange ({ 9, 177 });
        idSets[arpeKind].addRange ({ 131, 174 });
        idSets[reverbKind].addRange ({ 216, 226 });
        idSets[delayKind].addRange ({ 228, 242 });

        otherParameterIds.addRange ({ 2, 3 });
        for (int l = 0; l < numLayers; ++l)
            otherParameterIds.addRange ({ getLayerParameterBase (l) + 3, getLayerParameterBase (l) + 5 });
        otherParameterIds.addRange ({ 249, 256 });
    }

    void Morvanta::createPresetKinds()
    {
        const auto userData = getUserDataFolder();

        for (const auto& kind : presetKinds)
            registerFolder (kind.folderKey, userData.getChildFile (kind.folderName), true);

        for (const auto& kind : presetKinds)
        {
            auto* collection = presetCollections.add (new PresetCollection (kind.name, kind.extension));
            collection->setDocumentCeilings (kind.ceilings);
            collection->addListener (this);
            collection->setRootFolder (getFolder (kind.folderKey));
        }
    }

    //==============================================================================
    PresetCollection* Morvanta::getPresetCollectionByKind (const juce::String& kindName)
    {
        for (auto* collection : presetCollections)
            if (collection->getName() == kindName)
                return collection;

        return nullptr;
    }

    PresetCollection* Morvanta::getPresetCollection (int index)
    {
        return presetCollections[index];
    }

    Preset* Morvanta::getPresetTemplate (PresetCollection* collection)
    {
        const int kind = presetCollections.indexOf (collection);
        return kind >= 0 ? &templatePresets[(size_t) kind] : nullptr;
    }

    void Morvanta::setGlobalPresetModified (bool isModified)
    {
        globalModified = isModified ? 1 : 0;

        if (isModified)
            return;

        reverbModified = 0;
        delayModified = 0;

        for (int l = 0; l < numLayers; ++l)
        {
            if (! timbrePadlocks[(size_t) l].isEngaged())
            {
                timbreModified[(size_t) l] = 0;
                layerSettingsModified[(size_t) l] = 0;
            }

            if (! arpePadlocks[(size_t) l].isEngaged())
                arpeModified[(size_t) l] = 0;
        }
    }

    void Morvanta::initialisationFinished()
    {
        BasePlugin::initialisationFinished();
        setGlobalPresetModified (false);
    }

    //==============================================================================
    juce::String Morvanta::getOutputChannelNameFor (int channelIndex) const
    {
        return getPluginShortName() + juce::String (channelIndex + 1);
    }

    bool Morvanta::isBusesLayoutSupported (const BusesLayout& layouts) const
    {
        if (! layouts.inputBuses.isEmpty())
            return false;

        for (int i = 0; i < layouts.outputBuses.size(); ++i)
        {
            const auto& set = layouts.outputBuses.getReference (i);
            // The first pair must stay; the others may be switched off by the host.
            if (set != juce::AudioChannelSet::stereo() && ! (i > 0 && set.isDisabled()))
                return false;
        }
        return true;
    }

    int Morvanta::getOutputRoute (int source) const
    {
        if (source < 0 || source >= numOutputSources)
            return 0;

        const juce::ScopedLock sl (outputLock);
        return (int) outputRoutes[(size_t) source];
    }

    BasePlugin* createMorvantaProcessor() { return new Morvanta(); }
}
