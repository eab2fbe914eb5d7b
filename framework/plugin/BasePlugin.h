#pragma once

#include "framework/events/EventsRegistry.h"
#include "framework/midi/MidiControl.h"
#include "framework/parameters/LockFreeAsyncUpdater.h"
#include "framework/parameters/Parameter.h"
#include "framework/parameters/ParameterManager.h"
#include "framework/plugin/MessageThreadHold.h"
#include "framework/plugin/PersistentEditor.h"
#include "framework/presets/PresetCollection.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

class HostSlotParameter;
class Preset;

/**
    The framework's audio processor, the base of every product. It owns the
    parameter manager, the event registry, the host automation map and the one
    editor object of the instance, answers the host the same way for every
    product, and leaves the product-specific parts to virtual hooks.

    The host sees 128 automation slots, not the plug-in's parameters: the host
    parameter map decides which automatable parameter each slot drives. Each
    slot is a HostSlotParameter registered with JUCE, with the stable ID
    "slot1".."slot128", forwarding to the slot operations below.

    Start-up after construction is startUp() (createPluginFilter runs it):
    the constructor alone leaves the instance without editor and listeners.

    Destruction begins with beginTeardown() (the product's destructor calls it
    first): from then on nothing of the instance runs on any thread, and the
    message thread stays held until the last part is freed. Deleted off the
    message thread, the instance needs that thread to be running its loop.
*/
class BasePlugin : private MessageThreadHold,   // first: destroyed last
                   public juce::AudioProcessor,
                   public LockFreeAsyncUpdater,
                   public Parameter::Listener,
                   public PresetCollection::Listener
{
public:
    /** Told on the message thread of state and mode changes, and at once of a new current preset. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        virtual void stateRestored (BasePlugin*) {}
        virtual void stateSaved (BasePlugin*) {}
        virtual void playbackPrepared (BasePlugin*) {}
        /** mode: 1 realtime, 2 offline. */
        virtual void processingModeChanged (BasePlugin*, int /*mode*/) {}
        virtual void currentPresetChanged (PresetCollection*) {}
    };

    static constexpr int numHostSlots = 128;
    static constexpr int editorTimerIntervalMs = 25;

    explicit BasePlugin (const BusesProperties& buses);
    ~BasePlugin() override;

    /** Steps after construction, in order: debug parameters (debug mode only),
        initial settings, every parameter announcing its value,
        initialisationFinished. Once, on the thread that created the instance
        (a host's own thread for some wrappers).

        The persistent editor is not made here: it is made on the message thread
        when a host first asks for an editor window, so that hosts that never
        show one (offline renderers, hosts without a display) never get a
        component, a timer or a look-and-feel. */
    void startUp();

    //==============================================================================
    /** Message thread; null and duplicates are ignored. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);
    using juce::AudioProcessor::addListener;
    using juce::AudioProcessor::removeListener;

    /** Makes, initialises and starts the editor once: after start-up, on the
        message thread only (otherwise nothing happens). The editor state restored and the editor
        settings read while there was no editor are handed to it. True when an
        editor exists afterwards. */
    bool createPersistentEditor();
    /** Stops and deletes the editor. Off the message thread the message thread
        is locked for it (it must then be running its loop, as it is while a
        host that made the editor lives). */
    void deleteEditorComponent();
    /** Message thread; null until a host window asked for the editor. */
    PersistentEditor* getPersistentEditor() const noexcept { return editorComponent.get(); }

    /** The editor element of the plug-in state that the next save writes:
        the editor's own when it exists, else the last one restored. Any thread. */
    std::unique_ptr<juce::XmlElement> getEditorStateXml() const;
    /** The editor element of the settings: the editor's own, else the one read at start. Any thread. */
    std::unique_ptr<juce::XmlElement> getEditorSettingsXml() const;
    /** Message thread: the editor tells the plug-in that its state or settings
        changed, so that saves made on other threads write the new ones. */
    void editorStateChanged();

    void applyInitialSettings();
    void createDebugParameters();

    /** Audio thread: notices a switch between realtime and offline rendering. */
    void checkProcessingMode();

    ParameterManager& getParameterManager() noexcept   { return parameterManager; }
    MidiControl& getMidiControl() noexcept             { return midiControl; }
    EventsRegistry& getEventsRegistry() noexcept       { return eventsRegistry; }
    juce::MidiKeyboardState& getKeyboardState() noexcept { return keyboardState; }
    /** Set to 1 by the audio thread on MIDI input; the editor's activity light exchanges it with 0. */
    std::atomic<int>& getMidiInputFlag() noexcept      { return midiInputFlag; }

    /** A file or a state that was refused (damaged, foreign, beyond the reader's limits): the
        text says which and why, for the editor's status line. Message thread. */
    void reportUnreadableInput (const juce::String& text);
    /** The latest such text (during the start, every text of the start together); the count tells
        the editor's tick that a new one came. */
    juce::String getLastUnreadableInput() const;
    int getNumUnreadableInputs() const noexcept        { return unreadableInputs.load(); }
    /** Counts every change of a current preset (a load, a save, the initial preset), so the
        editor's tick can tell that one succeeded since it last looked. */
    int getNumPresetChanges() const noexcept           { return presetChanges.load(); }
    const juce::File& getPluginBundle() const noexcept { return pluginBundle; }

    //==============================================================================
    // juce::AudioProcessor
    const juce::String getName() const override { return getPluginName(); }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    bool silenceInProducesSilenceOut() const override { return true; }
    double getTailLengthSeconds() const override { return 0.0; }

    /** Message thread: a new wrapper around the persistent editor on every
        call, the editor being made by the first. Null off the message thread
        and when the product makes no editor. */
    juce::AudioProcessorEditor* createEditor() override;
    /** True unless the product was asked for an editor and made none. Never makes one. */
    bool hasEditor() const override;

    // The host slots. JUCE's wrappers reach them through the slot parameter
    // objects; these index-based forms give the same answers.
    int getNumParameters() override { return getNumHostParameters(); }
    using juce::AudioProcessor::getParameterName;
    using juce::AudioProcessor::getParameterText;
    const juce::String getParameterName (int slot) override;
    float getParameter (int slot) override;
    const juce::String getParameterText (int slot) override;
    float getParameterDefaultValue (int slot) override;
    void setParameter (int slot, float value) override;
    bool isParameterAutomatable (int slot) const override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destination) override;
    void getCurrentProgramStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void setCurrentProgramStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    // Product hooks.
    virtual int getRealtimeQualityParameterIndex() const        { return -1; }
    virtual int getOfflineQualityParameterIndex() const         { return -1; }
    virtual int getDefaultRealtimeQualityParameterIndex() const { return -1; }
    virtual int getDefaultOfflineQualityParameterIndex() const  { return -1; }

    /** Audio thread, at once, when the host switches rendering mode. */
    virtual void processingModeChanged (bool /*offline*/) {}

    /** Echoes the change to the host; a product override must call it at its end. */
    void parameterValueChanged (Parameter* parameter) override;
    void parameterChangeGestureBegin (Parameter* parameter) override;
    void parameterChangeGestureEnd (Parameter* parameter) override;

    /** The last step of start-up. */
    virtual void initialisationFinished() {}
    virtual void loadInitialSettings() { applyInitialSettings(); }
    /** The persistent editor (message thread); may give null (then the host gets no editor). */
    virtual PersistentEditor* createEditorComponent();

    virtual juce::String getPluginName() const      { return "BasePlugin"; }
    virtual juce::String getPluginShortName() const { return "XX"; }

    virtual juce::File getUserSettingsFile() const;
    virtual bool isUserSettingsXml (const juce::XmlElement* element) const { return isOwnXml (element, "UserSettings"); }
    virtual void loadUserSettingsXml (const juce::XmlElement& /*root*/) {}
    virtual void saveUserSettingsXml (juce::XmlElement& /*root*/) {}
    virtual bool isPluginStateXml (const juce::XmlElement* element) const { return isOwnXml (element, "PluginState"); }
    virtual void setPluginStateXml (const juce::XmlElement* element);
    virtual std::unique_ptr<juce::XmlElement> createPluginStateXml();
    virtual void setCurrentProgramStateXml (const juce::XmlElement* /*element*/) {}
    virtual std::unique_ptr<juce::XmlElement> createCurrentProgramStateXml() { return nullptr; }
    /** Called after the settings were read. */
    virtual void userSettingsLoaded() {}
    virtual std::unique_ptr<juce::XmlElement> createCustomUserSettingsXml() { return nullptr; }

    /** Fixed: the slot parameter objects are made once, at construction. */
    virtual int getNumHostParameters() const { return numHostSlots; }
    /** The text of a parameter's current value: getPluginParameterTextFor on the parameter. */
    virtual juce::String getPluginParameterText (int parameterIndex);
    /** The text of the value that the given parameter holds, shown as the parameter of the
        same index shows it (the holder may be a scratch copy with another value). The
        base gives the parameter's own text; a product adds its units. */
    virtual juce::String getPluginParameterTextFor (const Parameter& valueHolder);
    /** The normalised value that the text stands for, read as getPluginParameterTextFor
        shows it; the holder (a scratch copy of the parameter) may be changed on the way.
        The base reads the parameter's own text. */
    virtual float getPluginParameterValueForText (Parameter& scratch, const juce::String& text);
    virtual juce::String getPluginParameterName (int parameterIndex);

    /** Editor events that the editor does not handle itself. */
    virtual void handleEvent (int /*eventId*/) {}
    void handleAsyncUpdate() override;
    virtual bool isDebugMode() const        { return false; }
    virtual bool isStateDumpEnabled() const { return false; }

    virtual PresetCollection* getPresetCollectionByKind (const juce::String& kindName);
    virtual int getNumPresetCollections() const { return 1; }
    virtual PresetCollection* getPresetCollection (int index);
    /** A preset of the collection's kind from the current values; none in the base. */
    virtual std::unique_ptr<Preset> createPreset (PresetCollection*) { return nullptr; }
    /** Applies a loaded preset's values; nothing in the base. */
    virtual void applyPreset (PresetCollection*, Preset*) {}
    /** The kind's template, which fills the values a file lacks; none in the base. */
    virtual Preset* getPresetTemplate (PresetCollection*) { return nullptr; }
    virtual bool isInitialPreset (PresetCollection* collection) const;
    virtual void setInitialPreset (PresetCollection* collection, bool isInitial);
    virtual void setPresetModified (PresetCollection* collection, bool isModified);
    virtual bool isPresetModified (PresetCollection* collection) const;
    virtual juce::File getCurrentPresetPath (PresetCollection* collection) const;
    virtual void setCurrentPresetPath (PresetCollection* collection, const juce::File& file);
    virtual juce::String getCurrentPresetName (PresetCollection*) const { return {}; }
    virtual void setCurrentPresetName (PresetCollection*, const juce::String&) {}

    virtual juce::String getInfoString() const { return {}; }
    virtual bool hasBuildInfo() const          { return false; }
    virtual juce::String getBuildInfo() const  { return {}; }

    //==============================================================================
    // Host parameter map (message thread).
    void assignHostParameterToParameter (int slot, Parameter* parameter, bool notify);
    void assignHostParameter (int slot, int parameterIndex, bool notify);
    void clearHostParameter (int slot);
    /** The index of the slot's parameter, -1 when empty or out of range. */
    int getHostParameterAssignment (int slot) const;
    void clearHostParametersMap();

    bool isHostParametersMapXml (const juce::XmlElement* element) const;
    void loadHostParametersMap (const juce::XmlElement* element);
    std::unique_ptr<juce::XmlElement> createHostParametersMapXml() const;
    /** Empty when the file was read; otherwise why it was refused (the map is then unchanged). */
    juce::String loadHostParametersMapFile (const juce::File& file, bool nameInFull = false);
    /** Written through a temporary file; false (old file untouched) when it could not be written. */
    bool saveHostParametersMapFile (const juce::File& file) const;
    void loadHostParametersMapAtStart();

    /** The normalised value the parameter had when start-up began (after the product's
        construction, before settings, state or presets): what a host's reset sets.
        0 for an index that no parameter had then. Any thread, lock-free. */
    float getParameterDefaultNormalisedValue (int parameterIndex) const noexcept;

    /** Tells the host the current value of every slot, as if each had just changed.
        For hosts that never read values back (LV2): when the host asks, and after
        the host parameter map changed. */
    void announceHostSlotValues();

    /** The instance most recently constructed on the calling thread, or null:
        how a format's entry glue finds the instance that JUCE just created. */
    static BasePlugin* getLastConstructedOnThisThread() noexcept;

    /** Sends a change message (heard on the message thread) after each change of the map. */
    juce::ChangeBroadcaster& getHostParametersMapBroadcaster() noexcept { return hostMapBroadcaster; }

    /** What the settings file says of the map to load at start. */
    void setHostParametersMapLoadAtStart (bool shouldLoad) noexcept { hostMapLoadAtStart = shouldLoad; }
    bool getHostParametersMapLoadAtStart() const noexcept           { return hostMapLoadAtStart; }
    void setHostParametersMapFile (const juce::File& file)          { hostMapFile = file; }
    const juce::File& getHostParametersMapFile() const noexcept     { return hostMapFile; }

    /** The resource name of the shipped map: "default" + lower-cased ("." + short name + "hpmap"). */
    juce::String getDefaultHostParametersMapResourceName() const;

    //==============================================================================
    // Settings and host state helpers.
    std::unique_ptr<juce::XmlElement> createRootXml (const juce::String& tagName) const;
    bool isOwnXml (const juce::XmlElement* element, const juce::String& tagName) const;

    /** Reads the settings file; whatever it holds, the working qualities then take
        their stored defaults and userSettingsLoaded runs. */
    void loadUserSettings();
    void saveUserSettings();
    /** The settings written at destruction: the first call writes, later ones do nothing
        (the product's destructor calls it while its hooks still answer). */
    void saveUserSettingsAndSetFlag();

    juce::File getUserDataFolder() const;
    juce::File getCommonDataFolder() const;
    /** The first registration of a key wins (false for a later one). */
    bool registerFolder (const juce::String& key, const juce::File& folder, bool create);
    juce::File getFolder (const juce::String& key) const;

    const juce::String& getAuthor() const noexcept     { return author; }
    void setAuthor (const juce::String& newAuthor)     { author = newAuthor; }

    /** The collection of the default preset hooks; the plug-in listens to it, so it must
        outlive the plug-in or be unset (null) before it goes. */
    void setOwnPresetCollection (PresetCollection* collection);

    static juce::String makeFileWildcard (const juce::String& extension) { return "*" + extension; }

    /** What the settings file says of the MIDI-learn map to load at start. */
    void setMidiControlMapLoadAtStart (bool shouldLoad) noexcept { midiControl.setLoadAtStart (shouldLoad); }
    bool getMidiControlMapLoadAtStart() const noexcept           { return midiControl.getLoadAtStart(); }
    void setMidiControlMapFile (const juce::String& fullPath)    { midiControl.setUserMapFile (fullPath); }
    const juce::String& getMidiControlMapFile() const noexcept   { return midiControl.getUserMapFile(); }

    //==============================================================================
    // State dump (only when isStateDumpEnabled): the host state as a file beside the settings.
    juce::File getStateDumpFile() const;
    void writeStateDump();
    void restoreStateDump();

    //==============================================================================
    // Preset operations (message thread). Each one that changes the current
    // preset tells the listeners' currentPresetChanged at once.

    /** False, with nothing changed, when there is no preset to save or the file
        could not be written (the old file is then untouched). */
    bool savePreset (PresetCollection* collection, const juce::File& file);
    /** False when nothing was loaded; reloading the current file does nothing,
        unless the initial preset was loaded since. */
    bool loadPreset (PresetCollection* collection, const juce::File& file);
    bool loadInitialPreset (PresetCollection* collection);
    /** Step through the collection's list, wrapping at either end; files that cannot be
        read are passed over (and told), and when no other file loads the current preset stays.
        One step reads at most maxFilesPerStep files for at most about maxStepMilliseconds, then
        stops where it is and says so: the next step the same way goes on from there. */
    bool loadPreviousPreset (PresetCollection* collection);
    bool loadNextPreset (PresetCollection* collection);
    static constexpr int maxFilesPerStep = 16;
    static constexpr int maxStepMilliseconds = 250;
    juce::File getCurrentPresetFolder (PresetCollection* collection) const;

    /** Stamps the settings author and the user identifier into a preset file
        without id, or into one of ours with another author (read within its kind's
        ceilings); any thread. */
    bool updatePresetAuthor (const juce::File& file, const XmlReader::Ceilings& ceilings = XmlReader::programPreset) const;
    int getTotalNumPresets();

    /** Written into the "id" of saved presets: whose presets the author update may rewrite. */
    const juce::String& getUserIdentifier() const noexcept    { return userIdentifier; }
    void setUserIdentifier (const juce::String& identifier)    { userIdentifier = identifier; }
    /** A stable text per login on this machine. */
    static juce::String makeDefaultUserIdentifier();

    void presetCollectionChanged (PresetCollection*) override {}

protected:
    /** Tells the listeners that the kind's current preset changed. */
    void notifyCurrentPresetChanged (PresetCollection* collection);

    /** The first step of destruction; the product's destructor calls it before anything else
        (this one again, harmlessly). In order: the product's collections and the host
        notifications post nothing more and drop what is pending; the editor's threads end,
        waited for without the message thread held, since they may still post to it; then the
        message thread is held until the instance is gone. Threads that never wait for the
        message thread (the engine's) may end later, under the hold. */
    void beginTeardown();

private:
    friend class HostSlotParameter;

    void raise (std::atomic<int>& flag, int value) noexcept;

    Parameter* getSlotParameter (int slot) const noexcept;
    /** The slot that holds the parameter, -1 when none. Lock-free. */
    int findSlotOf (const Parameter* parameter) const noexcept;
    static bool isSlotInRange (int slot) noexcept { return (unsigned int) slot < (unsigned int) numHostSlots; }
    void storeHostValue (int slot, float value) noexcept;
    /** The slot's text for a normalised value and the value for a text (HostSlotParameter). */
    juce::String getSlotText (int slot, float normalisedValue);
    float getSlotValueForText (int slot, const juce::String& text);
    void notifyHostOfMapChange();
    void captureParameterDefaults();

    template <typename Call> void callListeners (Call&& call);
    /** Message thread, editor present: hands it a restored state it has not seen yet. */
    void applyPendingEditorState();
    void keepEditorSettingsFrom (const juce::XmlElement& settingsRoot);
    bool stepPreset (PresetCollection* collection, int step);
    /** loadPreset, leaving why a file was refused in refusal instead of telling it. */
    bool loadPresetOrSayWhy (PresetCollection* collection, const juce::File& file, juce::String& refusal);

    //==============================================================================
    std::atomic<bool> tearingDown { false };
    std::atomic<bool> lastModeWasOffline { false };
    std::unique_ptr<PersistentEditor> editorComponent;
    std::atomic<bool> editorRefused { false }, startedUp { false }, startingUp { false };
    // The editor's elements as saves on any thread write them, and a restored
    // state waiting for the editor (made later, or reached on the message thread).
    juce::CriticalSection editorXmlLock;
    std::unique_ptr<juce::XmlElement> editorStateXml, editorSettingsXml;
    bool editorStatePending = false;
    juce::File pluginBundle;
    juce::HashMap<juce::String, juce::File> folders { 101 };
    ParameterManager parameterManager;

    // Host automation map. Slots are read lock-free from any thread; they are
    // changed on the message thread, one change at a time under mapLock.
    std::array<std::atomic<Parameter*>, numHostSlots> slotParameters;
    juce::CriticalSection mapLock;
    std::array<std::atomic<float>, numHostSlots> hostValues;
    std::array<std::atomic<int>, numHostSlots> fromHostFlags;
    std::array<HostSlotParameter*, numHostSlots> hostSlots {};   // owned by juce::AudioProcessor
    juce::ChangeBroadcaster hostMapBroadcaster;
    // One copy of each slot's parameter, which the texts of values other than the
    // current one are worked out on; replaced when the slot gets another parameter.
    std::array<std::unique_ptr<Parameter>, numHostSlots> slotScratch;
    std::array<juce::SpinLock, numHostSlots> slotScratchLocks;
    // Filled once at start-up and only read afterwards.
    juce::HashMap<int, float> parameterDefaults;
    juce::File hostMapFile;
    bool hostMapLoadAtStart = false;

    MidiControl midiControl { parameterManager };
    EventsRegistry eventsRegistry;

    std::atomic<int> stateRestoredFlag { 0 }, stateSavedFlag { 0 }, playbackPreparedFlag { 0 }, processingModeFlag { 0 };
    std::atomic<int> midiInputFlag { 0 };
    std::atomic<int> unreadableInputs { 0 }, presetChanges { 0 };
    juce::String lastUnreadableInput;
    juce::CriticalSection unreadableInputLock;

    juce::Array<Listener*> listeners;

    // Where a step that stopped early left off, for the next one from the same preset the same way.
    struct StepStop { const PresetCollection* collection = nullptr; juce::File from, lastTried; int step = 0; };
    StepStop stepStop;

    PresetCollection* ownPresetCollection = nullptr;
    juce::File currentPresetPath;
    bool presetModified = false, initialPreset = false;
    juce::String author;
    juce::String userIdentifier { makeDefaultUserIdentifier() };
    // A settings file that was there but could not be read is set aside before being replaced.
    bool settingsFileWasUnreadable = false;
    bool userSettingsSaved = false;

    juce::MidiKeyboardState keyboardState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BasePlugin)
};
