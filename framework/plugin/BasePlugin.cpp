#include "framework/plugin/BasePlugin.h"

#include "framework/parameters/FloatParameter.h"
#include "framework/plugin/AudioProcessorEditorWrapper.h"
#include "framework/plugin/HostSlotParameter.h"
#include "framework/resources/XmlReader.h"

#include <utility>

namespace
{
    thread_local BasePlugin* lastConstructed = nullptr;

    /** Components may be touched on the message thread or on a thread that holds
        its lock: JUCE's Linux VST3 wrapper creates and sizes the editor on the
        host's GUI thread under a MessageManagerLock while its own message loop
        runs on another thread. */
    bool mayTouchComponents()
    {
        return juce::MessageManager::existsAndIsLockedByCurrentThread();
    }
}

BasePlugin* BasePlugin::getLastConstructedOnThisThread() noexcept
{
    return lastConstructed;
}

BasePlugin::BasePlugin (const BusesProperties& buses)
    : juce::AudioProcessor (buses),
      pluginBundle (juce::File::getSpecialLocation (juce::File::currentApplicationFile))
{
    lastConstructed = this;

    for (int slot = 0; slot < numHostSlots; ++slot)
    {
        slotParameters[(size_t) slot].store (nullptr);
        hostValues[(size_t) slot].store (0.0f);
        fromHostFlags[(size_t) slot].store (0);

        auto* slotParameter = new HostSlotParameter (*this, slot);
        hostSlots[(size_t) slot] = slotParameter;
        addParameter (slotParameter);
    }

    parameterManager.loadDefinitionsFromResource ("parameters.xml");

    eventsRegistry.loadFromResource ("events.xml");
    eventsRegistry.registerBuiltInEvents();
}

BasePlugin::~BasePlugin()
{
    if (lastConstructed == this)
        lastConstructed = nullptr;

    // The product's destructor normally did both already, while its members lived.
    beginTeardown();
    deleteEditorComponent();

    if (ownPresetCollection != nullptr)
        ownPresetCollection->removeListener (this);
}

void BasePlugin::beginTeardown()
{
    if (tearingDown.exchange (true))
        return;

    // Waits for a drain in progress on the message thread.
    stopAsyncUpdates();

    // The collection set with setOwnPresetCollection is not ours and may outlive us.
    for (int i = 0; i < getNumPresetCollections(); ++i)
        if (auto* collection = getPresetCollection (i); collection != nullptr && collection != ownPresetCollection)
            collection->stopAsyncUpdates();

    // The editor pointer changes only on the message thread, and a host does not
    // ask for an editor while it deletes the instance.
    if (editorComponent != nullptr)
        editorComponent->stopWorkers();

    hold();
}

//==============================================================================
void BasePlugin::startUp()
{
    if (isDebugMode())
        createDebugParameters();

    captureParameterDefaults();
    startingUp = true;
    loadInitialSettings();
    parameterManager.sendAllValuesChanged();
    initialisationFinished();

    if (isStateDumpEnabled())
        restoreStateDump();

    startingUp = false;
    startedUp = true;
}

void BasePlugin::applyInitialSettings()
{
    parameterManager.addListenerToAll (this);
    loadUserSettings();
    // The MIDI-learn map carries the plug-in's name, and only a map of this name loads.
    midiControl.setMapName (getPluginName());
    if (const auto problem = midiControl.loadUserMapAtStart(); problem.isNotEmpty())
        reportUnreadableInput ("Default MIDI control map: " + problem);

    loadHostParametersMapAtStart();
}

void BasePlugin::createDebugParameters()
{
    for (int i = 0; i < 12; ++i)
    {
        auto* parameter = new FloatParameter (300000 + i, "Debug Parameter " + juce::String (i), 0.0f, 1.0f, 0.0f);

        if (parameterManager.addParameter (parameter))
            parameter->addListener (this);

        eventsRegistry.registerEvent ("Debug Event " + juce::String (i), 10000 + i);
    }
}

//==============================================================================
PersistentEditor* BasePlugin::createEditorComponent()
{
    return createDefaultPersistentEditor (*this);
}

bool BasePlugin::createPersistentEditor()
{
    if (editorComponent != nullptr)
        return true;

    if (! startedUp.load() || editorRefused.load() || ! mayTouchComponents())
        return false;

    editorComponent.reset (createEditorComponent());

    if (editorComponent == nullptr)
    {
        editorRefused = true;
        return false;
    }

    editorComponent->initialise();
    editorComponent->afterInitialise();

    if (isDebugMode())
        editorComponent->createDebugPanel();

    editorComponent->getEditorComponent().sendLookAndFeelChange();
    applyPendingEditorState();
    editorStateChanged();
    editorComponent->startEditorTimer (editorTimerIntervalMs);
    return true;
}

void BasePlugin::deleteEditorComponent()
{
    if (editorComponent == nullptr)
        return;

    const auto destroy = [this]
    {
        editorComponent->stopEditorTimer();
        editorComponent.reset();
    };

    // An editor exists only where a message thread made it; hosts may delete
    // the instance on another thread (JUCE's Linux wrappers do).
    if (mayTouchComponents())
    {
        destroy();
        return;
    }

    const juce::MessageManagerLock lock;
    destroy();
}

juce::AudioProcessorEditor* BasePlugin::createEditor()
{
    if (! createPersistentEditor())
        return nullptr;

    return new AudioProcessorEditorWrapper (*this, editorComponent->getEditorComponent());
}

bool BasePlugin::hasEditor() const
{
    return ! editorRefused.load();
}

std::unique_ptr<juce::XmlElement> BasePlugin::getEditorStateXml() const
{
    const juce::ScopedLock sl (editorXmlLock);
    return editorStateXml != nullptr ? std::make_unique<juce::XmlElement> (*editorStateXml) : nullptr;
}

std::unique_ptr<juce::XmlElement> BasePlugin::getEditorSettingsXml() const
{
    const juce::ScopedLock sl (editorXmlLock);
    return editorSettingsXml != nullptr ? std::make_unique<juce::XmlElement> (*editorSettingsXml) : nullptr;
}

void BasePlugin::editorStateChanged()
{
    // The editor pointer itself belongs to the message thread.
    if (! mayTouchComponents() || editorComponent == nullptr)
        return;

    auto state = editorComponent->createStateXml();
    auto settings = editorComponent->createSettingsXml();

    const juce::ScopedLock sl (editorXmlLock);

    // A state restored meanwhile on another thread wins until the editor has taken it.
    if (! editorStatePending)
        editorStateXml = std::move (state);

    editorSettingsXml = std::move (settings);
}

void BasePlugin::applyPendingEditorState()
{
    if (editorComponent == nullptr)
        return;

    std::unique_ptr<juce::XmlElement> state;

    {
        const juce::ScopedLock sl (editorXmlLock);

        if (! std::exchange (editorStatePending, false) || editorStateXml == nullptr)
            return;

        state = std::make_unique<juce::XmlElement> (*editorStateXml);
    }

    editorComponent->loadStateXml (*state);
    editorStateChanged();
}

void BasePlugin::keepEditorSettingsFrom (const juce::XmlElement& settingsRoot)
{
    for (auto* child : settingsRoot.getChildIterator())
    {
        if (PersistentEditor::isEditorElement (child))
        {
            const juce::ScopedLock sl (editorXmlLock);
            editorSettingsXml = std::make_unique<juce::XmlElement> (*child);
            return;
        }
    }
}

//==============================================================================
void BasePlugin::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void BasePlugin::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

template <typename Call>
void BasePlugin::callListeners (Call&& call)
{
    // Last added first; the length is read again after each call, so a
    // listener may remove itself.
    for (int i = listeners.size(); --i >= 0;)
    {
        if (i < listeners.size())
            call (*listeners.getUnchecked (i));
    }
}

void BasePlugin::raise (std::atomic<int>& flag, int value) noexcept
{
    flag.store (value, std::memory_order_release);
    triggerAsyncUpdate();
}

void BasePlugin::handleAsyncUpdate()
{
    applyPendingEditorState();

    if (stateRestoredFlag.exchange (0) != 0)
        callListeners ([this] (Listener& l) { l.stateRestored (this); });

    if (stateSavedFlag.exchange (0) != 0)
        callListeners ([this] (Listener& l) { l.stateSaved (this); });

    if (playbackPreparedFlag.exchange (0) != 0)
        callListeners ([this] (Listener& l) { l.playbackPrepared (this); });

    if (const int mode = processingModeFlag.exchange (0); mode != 0)
        callListeners ([this, mode] (Listener& l) { l.processingModeChanged (this, mode); });
}

//==============================================================================
void BasePlugin::prepareToPlay (double, int)
{
    checkProcessingMode();
    raise (playbackPreparedFlag, 1);
}

void BasePlugin::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
    checkProcessingMode();
}

void BasePlugin::checkProcessingMode()
{
    const bool offline = isNonRealtime();

    if (lastModeWasOffline.exchange (offline) == offline)
        return;

    processingModeChanged (offline);
    raise (processingModeFlag, offline ? 2 : 1);
}

//==============================================================================
std::unique_ptr<juce::XmlElement> BasePlugin::createRootXml (const juce::String& tagName) const
{
    auto root = std::make_unique<juce::XmlElement> (tagName);
    root->setAttribute ("application", getName());
    return root;
}

bool BasePlugin::isOwnXml (const juce::XmlElement* element, const juce::String& tagName) const
{
    return XmlReader::hasTag (element, tagName)
        && XmlReader::getAttribute (*element, "application").equalsIgnoreCase (getPluginName());
}

std::unique_ptr<juce::XmlElement> BasePlugin::createPluginStateXml()
{
    auto root = createRootXml ("PluginState");

    // On the message thread the editor's own state is taken fresh; elsewhere
    // the copy it last handed over (the editor is never touched off its thread).
    editorStateChanged();

    if (auto editorState = getEditorStateXml())
        root->addChildElement (editorState.release());

    return root;
}

void BasePlugin::setPluginStateXml (const juce::XmlElement* element)
{
    if (! isPluginStateXml (element))
        return;

    const juce::XmlElement* editorState = nullptr;

    for (auto* child : element->getChildIterator())
        if (PersistentEditor::isEditorElement (child) && editorState == nullptr)
            editorState = child;

    if (editorState == nullptr)
        return;

    {
        const juce::ScopedLock sl (editorXmlLock);
        editorStateXml = std::make_unique<juce::XmlElement> (*editorState);
        editorStatePending = true;
    }

    // The editor takes it now on its own thread, or from the asynchronous
    // update, or when it is made.
    if (mayTouchComponents())
        applyPendingEditorState();
    else
        triggerAsyncUpdate();
}

void BasePlugin::getStateInformation (juce::MemoryBlock& destination)
{
    if (auto element = createPluginStateXml())
        XmlReader::writeBinaryState (*element, destination);

    raise (stateSavedFlag, 1);
}

void BasePlugin::reportUnreadableInput (const juce::String& text)
{
    {
        const juce::ScopedLock sl (unreadableInputLock);

        // The editor, made after the start, shows the latest text: what the start refused (the
        // settings, both maps) is said in one.
        lastUnreadableInput = startingUp.load() && lastUnreadableInput.isNotEmpty() ? lastUnreadableInput + " " + text : text;
    }

    ++unreadableInputs;
}

juce::String BasePlugin::getLastUnreadableInput() const
{
    const juce::ScopedLock sl (unreadableInputLock);
    return lastUnreadableInput;
}

void BasePlugin::setStateInformation (const void* data, int sizeInBytes)
{
    XmlReader::Failure failure {};

    if (auto element = XmlReader::parseBinaryState (data, sizeInBytes, &failure))
    {
        if (! isPluginStateXml (element.get()))
            reportUnreadableInput ("The host's saved state is not one of " + getPluginName() + ": the sound was left as it was.");

        setPluginStateXml (element.get());
    }
    else if (sizeInBytes > 0)
    {
        reportUnreadableInput ("The host's saved state could not be read (" + XmlReader::describe (failure, XmlReader::hostState)
                               + "): the sound was left as it was.");
    }

    // Told even when the data held nothing usable: the host did restore.
    // (A VST3 host reads every value back after a restore; an LV2 host's slot
    // ports are the plug-in's UI's to write, see LV2SlotPortWriter.)
    raise (stateRestoredFlag, 1);
}

void BasePlugin::getCurrentProgramStateInformation (juce::MemoryBlock& destination)
{
    if (auto element = createCurrentProgramStateXml())
        XmlReader::writeBinaryState (*element, destination);
}

void BasePlugin::setCurrentProgramStateInformation (const void* data, int sizeInBytes)
{
    if (auto element = XmlReader::parseBinaryState (data, sizeInBytes))
        setCurrentProgramStateXml (element.get());
}

//==============================================================================
PresetCollection* BasePlugin::getPresetCollectionByKind (const juce::String&) { return ownPresetCollection; }
PresetCollection* BasePlugin::getPresetCollection (int)                       { return ownPresetCollection; }

bool BasePlugin::isInitialPreset (PresetCollection* collection) const
{
    return collection != nullptr && collection == ownPresetCollection && initialPreset;
}

void BasePlugin::setInitialPreset (PresetCollection* collection, bool isInitial)
{
    if (collection != nullptr && collection == ownPresetCollection)
        initialPreset = isInitial;
}

void BasePlugin::setPresetModified (PresetCollection* collection, bool isModified)
{
    if (collection != nullptr && collection == ownPresetCollection)
        presetModified = isModified;
}

bool BasePlugin::isPresetModified (PresetCollection* collection) const
{
    return collection != nullptr && collection == ownPresetCollection && presetModified;
}

juce::File BasePlugin::getCurrentPresetPath (PresetCollection* collection) const
{
    return collection != nullptr && collection == ownPresetCollection ? currentPresetPath : juce::File();
}

void BasePlugin::setCurrentPresetPath (PresetCollection* collection, const juce::File& file)
{
    if (collection != nullptr && collection == ownPresetCollection)
        currentPresetPath = file;
}
