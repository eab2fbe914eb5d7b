#pragma once

#include "engine/arp/Arpeggiator.h"
#include "engine/arp/ArpeggiatorSyncGroup.h"
#include "engine/arp/VelocityCurve.h"
#include "framework/notes/IncomingNoteFilter.h"
#include "framework/parameters/ParameterModulationMatrix.h"
#include "framework/parameters/ParameterPadlockRange.h"
#include "framework/plugin/BasePlugin.h"
#include "framework/plugin/PluginCreation.h"
#include "framework/plugin/ProductInfo.h"
#include "framework/presets/Preset.h"
#include "processor/MidiEventQueue.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace MORVANTA
{
    class MorvantaCore;
    class Morvanta;

    /** Makes the synthesizer's editor (the editor part of the plug-in provides it). */
    PersistentEditor* createMorvantaEditor (Morvanta& processor);

    /**
        The synthesizer's audio processor: what the host creates, feeds and renders.
        Owns everything between the host and the sound engine: per layer a
        modulation matrix, note filter, arpeggiator, velocity curve and two
        padlocks; the arpeggiator sync groups; the output routing; the preset
        kinds; and the engine core itself.

        Parameter layout: layer parameters are 1000 * (layer + 1) + k with k 3..192;
        the indices 3..192 themselves are a view of the current layer, mirrored
        both ways; global parameters are 0..284 (minus the view) and 300000..300011.

        Locks, outermost first: the main lock (whole audio block, sync-mode changes),
        the eight arpeggiator locks in layer order, the core lock (every engine call).
        The output lock is taken alone. All are re-entrant: MIDI learn dispatches
        on the audio thread with the main and arpeggiator locks already held.
    */
    class Morvanta : public BasePlugin,
                     public ProductInfo,
                     public ParameterModulationMatrix::Listener
    {
    public:
        static constexpr int numLayers = 8;
        static constexpr int numOutputPairs = 11;
        static constexpr int numOutputChannels = numOutputPairs * 2;
        static constexpr int numOutputSources = numOutputPairs;   // layers 0..7, FX1..FX3
        static constexpr int numSyncGroups = 18;                  // per channel setting 0..16, then the common one
        static constexpr int commonSyncGroup = 17;
        static constexpr int firstLayerK = 3, lastLayerK = 192;
        static constexpr int numPresetKinds = 5;

        enum PresetKind { globalKind = 0, timbreKind, arpeKind, reverbKind, delayKind };

        /** The id of the parameter that names the kind's current preset; timbre and arpe: of the layer. */
        static int getPresetNameParameter (int kind, int layer) noexcept;

        using Assignment = ParameterModulationMatrix::Assignment;

        /** Told after every pitch-wheel and mod-wheel change, on the thread that made it. */
        class Listener
        {
        public:
            virtual ~Listener() = default;
            virtual void pitchWheelMoved() = 0;
            virtual void modWheelMoved() = 0;
        };

        Morvanta();
        ~Morvanta() override;

        //==============================================================================
        // Identity
        juce::String getPluginName() const override      { return "Plix-562"; }
        juce::String getPluginShortName() const override { return "MV"; }
        juce::String getVersionString() const override      { return "1.1.3"; }
        juce::String getProductUrl() const override         { return "https://plix562.example.org"; }
        juce::String getCopyrightYear() const               { return "2012"; }
        juce::String getProductDescription() const override { return "Multitimbral Polyphonic Synthesizer"; }
        juce::String getBuildDate() const override          { return "2015-01-08"; }
        juce::String getBuildRevision() const override      { return "C44223E"; }
        juce::String getBuildBranch() const                 { return "master"; }
        juce::String getBuildTag() const                    { return {}; }
        juce::String getBuildNumber() const override        { return juce::String (0); }
        juce::String getPluginFormatName() const            { return "AU"; }
        bool hasBuildInfo() const override               { return true; }
        juce::String getBuildInfo() const override       { return creditsText; }

        int getRealtimeQualityParameterIndex() const override        { return 253; }
        int getOfflineQualityParameterIndex() const override         { return 254; }
        int getDefaultRealtimeQualityParameterIndex() const override { return 263; }
        int getDefaultOfflineQualityParameterIndex() const override  { return 264; }

        //==============================================================================
        // Host answers
        /** "MV" followed by the channel number from 1, without separator. */
        juce::String getOutputChannelNameFor (int channelIndex) const;

        JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
        const juce::String getInputChannelName (int) const override         { return {}; }
        const juce::String getOutputChannelName (int channelIndex) const override { return getOutputChannelNameFor (channelIndex); }
        bool isInputChannelStereoPair (int) const override                  { return false; }
        bool isOutputChannelStereoPair (int) const override                 { return true; }
        JUCE_END_IGNORE_WARNINGS_GCC_LIKE

        bool isBusesLayoutSupported (const BusesLayout&) const override;
        bool acceptsMidi() const override  { return true; }
        bool producesMidi() const override { return true; }
        bool isMidiEffect() const override { return false; }

        void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
        void releaseResources() override;
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
        using juce::AudioProcessor::processBlock;
        void processingModeChanged (bool offline) override;

        void initialisationFinished() override;
        /** The synthesizer's own editor. */
        PersistentEditor* createEditorComponent() override { return createMorvantaEditor (*this); }

        //==============================================================================
        // Parameter dispatch (any thread)
        void parameterValueChanged (Parameter* parameter) override;
        /** A gesture on a view parameter is also one on its twin in the current
            layer: the host's slots hold the layers' parameters, and a host
            records automation only while it knows the control is held. */
        void parameterChangeGestureBegin (Parameter* parameter) override;
        void parameterChangeGestureEnd (Parameter* parameter) override;
        void setCurrentLayer (int layer);
        void setArpeggioSyncMode (int mode);
        void setKeyRangeLearnMode (int mode);
        void sendLayerParameterToEngine (int layer, int k);
        void handleEvent (int eventId) override;

        /** One MIDI message of the block walk (audio thread, main and arpeggiator locks held). */
        void handleMidiMessage (const juce::MidiMessage& message);
        /** velocity 0..1, before the layer's velocity curve. */
        void layerNoteOn (int layer, int note, float velocity);
        void layerNoteOff (int layer, int note, float velocity);
        /** Silences every layer and forgets every held key and arpeggiated note. */
        void resetAllLayerNotes();
        /** All notes off: every held note gets its note off; sustain pedals still hold. */
        void releaseAllLayerNotes();
        int quietArpeggiatorSamples (bool synced) const noexcept;
        /** All sound off: notes forgotten, and the engine fades everything out at once. */
        void silenceAllSound();

        /** A note consumed by key-range learning (audio thread, from the MIDI walk). */
        void learnKeyRangeFromNote (int note);
        /** value -1..1 / 0..1 to every layer listening on the channel, then the listeners. */
        void handlePitchWheel (int channel, float value);
        void handleModWheel (int channel, float value);
        /** Re-applies every assignment of a global source of the layer's matrix. */
        void applySourceModulation (int layer, int source);

        static int getLayerParameterBase (int layer) noexcept { return 1000 * layer + 1000; }
        int getCurrentLayerParameterBase() const noexcept     { return getLayerParameterBase (getCurrentLayer()); }
        /** k of a layer id; ids below 1000 and from 8193 up are returned unchanged. */
        static int getLayerParameterOffset (int index) noexcept;
        /** The layer of a layer id 1003..8192. */
        static int getLayerOfParameter (int index) noexcept;
        /** Voices in use of a layer: polyphony times unison voices, limited to 1..32. */
        static int computeVoiceCount (int polyphony, int unisonVoices) noexcept;

        //==============================================================================
        // Modulation matrix listener
        void assignmentAdded (ParameterModulationMatrix*, const Assignment&) override;
        void assignmentRemoved (ParameterModulationMatrix*, const Assignment&) override;
        void assignmentChanged (ParameterModulationMatrix*, const Assignment& before, const Assignment& after) override;
        void assignmentMoved (ParameterModulationMatrix*, int from, int to) override;

        void modulationAssignmentAdded (ParameterModulationMatrix* matrix, const Assignment& assignment);
        void modulationAssignmentRemoved (ParameterModulationMatrix* matrix, const Assignment& assignment);
        void modulationAssignmentChanged (ParameterModulationMatrix* matrix, const Assignment& newAssignment,
                                          const Assignment& oldAssignment);
        void modulationAssignmentMoved (ParameterModulationMatrix* matrix);

        /** The targets whose per-note modulation must be reset after an assignment
            changed: the new and the old one, when a per-note source (velocity, pitch)
            drove them and none drives them any more. Gives their number (0..2). */
        static int findStalePerNoteTargets (const ParameterModulationMatrix& matrix, const Assignment& newAssignment,
                                            const Assignment& oldAssignment, int (&targets)[2]);

        //==============================================================================
        // Listeners of the wheels (at most maxListeners; read lock-free on the audio thread)
        static constexpr int maxListeners = 8;
        void addListener (Listener* listener);
        void removeListener (Listener* listener);
        using BasePlugin::addListener;
        using BasePlugin::removeListener;

        //==============================================================================
        // Presets (the kinds' state; applying and building presets come with the preset kinds)
        PresetCollection* getPresetCollectionByKind (const juce::String& kindName) override;
        int getNumPresetCollections() const override { return numPresetKinds; }
        PresetCollection* getPresetCollection (int index) override;
        Preset* getPresetTemplate (PresetCollection* collection) override;
        const juce::SparseSet<int>& getPresetIdSet (int kind) const { return idSets[(size_t) juce::jlimit (0, numPresetKinds - 1, kind)]; }
        const juce::SparseSet<int>& getOtherParametersIdSet() const noexcept { return otherParameterIds; }

        std::unique_ptr<Preset> createPreset (PresetCollection* collection) override;
        void applyPreset (PresetCollection* collection, Preset* preset) override;
        juce::String getCurrentPresetName (PresetCollection* collection) const override;
        void setCurrentPresetName (PresetCollection* collection, const juce::String& name) override;
        bool isInitialPreset (PresetCollection* collection) const override;
        void setInitialPreset (PresetCollection* collection, bool isInitial) override;
        juce::File getCurrentPresetPath (PresetCollection* collection) const override;
        void setCurrentPresetPath (PresetCollection* collection, const juce::File& file) override;
        void setPresetModified (PresetCollection* collection, bool isModified) override;
        bool isPresetModified (PresetCollection* collection) const override;

        /** Layer values first, then the global ones, each ascending. */
        class GlobalPresetComparator : public Preset::Comparator
        {
        public:
            int compareElements (const PresetParameterValue* a, const PresetParameterValue* b) const override;
        };

        /** The kinds' presets of the current sound (null for a layer outside 0..7). */
        std::unique_ptr<Preset> createGlobalPreset();
        std::unique_ptr<Preset> createTimbrePreset (int layer);
        std::unique_ptr<Preset> createArpePreset (int layer);
        std::unique_ptr<Preset> createTimbrePresetOfCurrentLayer() { return createTimbrePreset (getCurrentLayer()); }
        std::unique_ptr<Preset> createArpePresetOfCurrentLayer()   { return createArpePreset (getCurrentLayer()); }
        void applyGlobalPreset (const Preset& preset);
        void applyTimbrePreset (int layer, const Preset& preset);
        void applyArpePreset (int layer, const Preset& preset);
        void applyTimbrePresetToCurrentLayer (const Preset* preset);
        void applyArpePresetToCurrentLayer (const Preset* preset);

        // Padlocks for the editor; layers outside 0..7 are ignored (false).
        void toggleCurrentArpePadlock();
        bool isCurrentArpePadlockEngaged() const;
        void setArpePadlock (int layer, bool engaged);
        void toggleTimbrePadlock (int layer);
        bool isTimbrePadlockEngaged (int layer) const;
        void setTimbrePadlock (int layer, bool engaged);
        void addArpePadlockListener (ParameterPadlock::Listener* listener);
        void removeArpePadlockListener (ParameterPadlock::Listener* listener);
        void addTimbrePadlockListener (ParameterPadlock::Listener* listener);
        void removeTimbrePadlockListener (ParameterPadlock::Listener* listener);

        //==============================================================================
        // Host state and processing settings
        std::unique_ptr<juce::XmlElement> createPluginStateXml() override;
        void setPluginStateXml (const juce::XmlElement* element) override;
        std::unique_ptr<juce::XmlElement> createCurrentProgramStateXml() override { return createPluginStateXml(); }
        void setCurrentProgramStateXml (const juce::XmlElement* element) override { setPluginStateXml (element); }
        void saveUserSettingsXml (juce::XmlElement& settings) override;
        void loadUserSettingsXml (const juce::XmlElement& settings) override;
        void userSettingsLoaded() override;
        /** True when one of the five preset folders holds anything. */
        bool hasPresetFiles() const;
        static constexpr const char* factoryPresetsArchiveName = "Plix-562 Factory Presets v1.0.zip";
        /** In the common data folder; it need not exist. */
        juce::File getFactoryPresetsArchive() const;

        //==============================================================================
        /** Values in engineering units for the listed parameters, the parameter's own text otherwise. */
        juce::String getPluginParameterTextFor (const Parameter& valueHolder) override;
        float getPluginParameterValueForText (Parameter& scratch, const juce::String& text) override;

        /** Stores the global flag; false also clears the flags of everything not padlocked. */
        void setGlobalPresetModified (bool isModified);
        bool isGlobalFlagSet() const noexcept                { return globalModified.load() != 0; }
        bool isReverbFlagSet() const noexcept                { return reverbModified.load() != 0; }
        bool isDelayFlagSet() const noexcept                 { return delayModified.load() != 0; }
        bool isTimbreFlagSet (int layer) const noexcept      { return timbreModified[(size_t) (layer & 7)].load() != 0; }
        bool isArpeFlagSet (int layer) const noexcept        { return arpeModified[(size_t) (layer & 7)].load() != 0; }
        bool isLayerSettingsFlagSet (int layer) const noexcept { return layerSettingsModified[(size_t) (layer & 7)].load() != 0; }

        //==============================================================================
        // Read access for the editor and the tests
        int getCurrentLayer() const noexcept                         { return currentLayer.load (std::memory_order_relaxed); }
        int getArpeggioSyncMode() const noexcept                     { return arpeggioSyncMode.load (std::memory_order_relaxed); }
        int getKeyRangeLearnMode() const noexcept                    { return keyRangeLearnMode.load (std::memory_order_relaxed); }
        ParameterModulationMatrix& getModulationMatrix (int layer)   { return modulationMatrices[(size_t) (layer & 7)]; }
        IncomingNoteFilter& getNoteFilter (int layer)                { return noteFilters[(size_t) (layer & 7)]; }
        Arpeggiator& getArpeggiator (int layer)                      { return arpeggiators[(size_t) (layer & 7)]; }
        ArpeggiatorSyncGroup& getSyncGroup (int index)               { return syncGroups[(size_t) juce::jlimit (0, numSyncGroups - 1, index)]; }
        VelocityCurve& getVelocityCurve (int layer)                  { return velocityCurves[(size_t) (layer & 7)]; }
        ParameterPadlockRange& getArpePadlock (int layer)            { return arpePadlocks[(size_t) (layer & 7)]; }
        ParameterPadlockRange& getTimbrePadlock (int layer)          { return timbrePadlocks[(size_t) (layer & 7)]; }
        float getModulationSourceValue (int layer, int source) const { return modulationMatrices[(size_t) (layer & 7)].getSourceValue (source); }
        /** The output pair (0..10) of an output source (0..7 layers, 8..10 FX1..FX3). */
        int getOutputRoute (int source) const;
        juce::CriticalSection& getMainLock() noexcept                { return mainLock; }
        MorvantaCore* getCore() const noexcept                       { return core; }
        void getLayerMeterLevels (float* levels16) const;
        void getLayerClipFlags (bool* flags16) const;
        void getFxClipFlags (bool* flags6) const;
        void getLayerSignalFlags (bool* flags16) const;
        float getElapsedSeconds() const noexcept                     { return elapsedSeconds.load(); }
        /** Engine render calls since construction: the block walk's segments. */
        int getNumRenderedSegments() const noexcept                  { return numRenderedSegments; }
        /** MIDI events waiting in the block queue (those the host placed beyond the block). */
        int getNumQueuedMidiEvents() const noexcept                  { return midiQueue.getNumEvents(); }
        /** MIDI events dropped because a host block brought more than the queue takes (any thread). */
        std::uint64_t getNumDroppedMidiEvents() const noexcept       { return midiQueue.getNumDroppedEvents(); }
        /** Events the MIDI queue has written into its storage: its work, in proportion to a block's events. */
        std::uint64_t getNumMidiQueueWrites() const noexcept         { return midiQueue.getNumEventWrites(); }
        /** Engine values that were not finite and were sent as 0 instead (should stay 0). */
        int getNumNonFiniteEngineValues() const noexcept             { return nonFiniteEngineValues.load(); }

    private:
        static BusesProperties makeBuses();

        void dispatchLayerParameter (Parameter* parameter, int layer, int k);
        void dispatchGlobalParameter (Parameter* parameter, int index);
        void markLayerKind (int layer, int k) noexcept;
        /** The current layer's parameter that a view parameter shows; none for any other parameter. */
        Parameter* getViewTwin (const Parameter* parameter);
        void markGlobalKind (int index) noexcept;
        void setRoute (int source, int parameterValue);
        void updateVoiceCount (int layer);
        int findLayerOfMatrix (const ParameterModulationMatrix* matrix) const noexcept;
        void resetPerNoteModulationIfUnused (int layer, const Assignment& assignment);
        int getCurrentLayerChannel() const;
        template <typename Call> void callListeners (Call&& call);

        void buildLayerParameters();
        void fillIdSets();
        void createPresetKinds();

        // The engine seam: every call into the core goes through these, under the
        // core lock, and does nothing without a core.
        template <typename Call> void withCore (Call&& call)
        {
            const juce::ScopedLock sl (coreLock);

            if (core != nullptr)
                call (*core);
        }
        void createCore();
        void destroyCore();
        float toEngineValue (float value) noexcept;
        void engineSetLayerParameter (int layer, int k, float value, bool fromArpeggiator);
        void engineSetGlobalParameter (int index, float value);
        void engineSetLayerVoiceCount (int layer, int count);
        void engineSetLayerVowel (int layer, int slot, int vowel);
        void engineSetLayerVocalType (int layer, int type);
        void engineSetLayerFilterMode (int layer, int mode);
        void engineSetLayerPolyphonyMode (int layer, int mode);
        void engineSetLayerOscillatorsHardRestart (int layer, bool on);
        void engineSetLayerSustain (int layer, bool on);
        void engineSetLayerArpeggiatorEnabled (int layer, bool on);
        void engineSetLayerPitchBend (int layer, float value);
        void engineSetLayerModWheel (int layer, float value);
        void engineResetLayerModulation (int layer, int k);
        void engineSetMultiCoreEnabled (bool on);
        void engineSetSoundQuality (int mode);
        void engineSetRetriggerMode (int mode);
        void engineHandleQualityCommand (int eventId);
        void enginePrepare (int blockSize, double sampleRate);
        void engineResetAll();
        void engineResetLayer (int layer);
        void engineResetReverb();
        void engineResetDelay();
        float engineReverbDisplayValue (int index);
        int kindOf (const PresetCollection* collection) const { return presetCollections.indexOf (collection); }
        /** The host state's record of each kind's current preset file. */
        std::unique_ptr<juce::XmlElement> createCurrentPresetsXml() const;
        void loadCurrentPresetsXml (const juce::XmlElement* element);
        /** After a global preset: the current file of each part it replaced. */
        void pointReplacedPartsAtTheirFiles();
        /** Whether the file is named as the kind's current sound is (layer: timbre and arpe only). */
        bool isFileOfSound (const juce::File& file, int kind, int layer);
        bool isLockedByAnyPadlock (int index) const;
        void engineReleaseResources();

        // The audio block (audio thread, main lock held).
        void resendEngineValues();
        void followHostPosition();
        void pointOutputsAt (juce::AudioBuffer<float>& buffer, int start, int count);
        void walkSamples (int numSamples, bool synced);
        void handleArpeggiatorReport (int layer);
        void renderSegment();
        void handleSustain (int channel, int value);
        void setSourceOnAcceptingLayers (int channel, int source, float value);
        void copyFlags (bool* flags, int count, void (MorvantaCore::*read) (uint8_t*) const noexcept) const;

        //==============================================================================
        std::atomic<int> keyRangeLearnMode { 0 };
        int savedLowKey = -1, savedHighKey = -1;   // -1: nothing saved (learning never entered mode 2)
        int learningLayer = 0;
        int lastLearnedMode = 0;
        std::atomic<int> currentLayer { 0 };

        std::array<juce::SparseSet<int>, numPresetKinds> idSets;
        std::array<Preset, numPresetKinds> templatePresets;

        // Preset kinds' modified flags: written by the dispatch on any thread.
        std::atomic<int> globalModified { 0 }, reverbModified { 0 }, delayModified { 0 };
        std::array<std::atomic<int>, numLayers> timbreModified {}, arpeModified {}, layerSettingsModified {};

        MorvantaCore* core = nullptr;   // owned
        juce::CriticalSection coreLock;

        std::array<ParameterModulationMatrix, numLayers> modulationMatrices;
        std::array<IncomingNoteFilter, numLayers> noteFilters;
        std::array<Arpeggiator, numLayers> arpeggiators;
        std::array<ArpeggiatorSyncGroup, numSyncGroups> syncGroups;
        juce::CriticalSection mainLock;
        juce::CriticalSection outputLock;
        std::array<float*, numOutputChannels> outputPointers {};
        juce::AudioBuffer<float> scratch;   // all 22 channels, for hosts that switched buses off
        int pendingSamples = 0;
        int preparedBlockSize = 0;
        int numRenderedSegments = 0;
        MidiEventQueue midiQueue;
        std::array<std::uint32_t, numOutputSources> outputRoutes {};
        std::array<VelocityCurve, numLayers> velocityCurves;
        float sampleRate = 44100.0f;
        std::atomic<float> elapsedSeconds { 0.0f };
        std::array<ParameterPadlockRange, numLayers> arpePadlocks;
        std::array<ParameterPadlockRange, numLayers> timbrePadlocks;
        juce::SparseSet<int> otherParameterIds;
        std::array<std::atomic<Listener*>, maxListeners> listeners {};
        std::atomic<int> arpeggioSyncMode { -1 };   // none until parameter 1 is first applied
        juce::String creditsText;

        juce::OwnedArray<PresetCollection> presetCollections;
        // Per kind (timbre and arpe: per layer) the current file and whether the template sounds.
        std::array<juce::File, numPresetKinds> presetPaths;
        std::array<bool, numPresetKinds> initialPresets {};
        std::array<juce::File, numLayers> timbrePaths, arpePaths;
        std::array<bool, numLayers> timbreInitial {}, arpeInitial {};
        std::atomic<int> nonFiniteEngineValues { 0 };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Morvanta)
    };
}
