/*
 * Binds controllers to parameters through a table of atomic pointers indexed by controller number.
 * A controller message looks up its entry, sets the parameter and raises a flag; assigning,
 * learning and map loading change the table under the lock and raise flags too. handleAsyncUpdate
 * later turns the flags into listener calls, while setLearnMode calls the listeners directly.
 * Learning collects a parameter and a controller in either order, and completeLearnLocked binds
 * them once both are known. Maps travel as XML that refers to parameters by name.
 */
#include "framework/midi/MidiControl.h"

#include "framework/parameters/ParameterManager.h"
#include "framework/resources/XmlReader.h"

bool MidiControl::Iterator::next()
{
    // position starts at -1 and is advanced before use, so the first call begins at controller 0.
    // The entry is loaded once into p, so a change on another thread cannot turn it null between
    // the test and the use.
    while (++position < numControllers)
    {
        if (auto* p = midiControl.getParameterOfController (position))
        {
            parameter = p;
            controller = position;
            return true;
        }
    }

    // Parking the position at the end makes further calls return false again instead of counting
    // on.
    position = numControllers;
    parameter = nullptr;
    controller = -1;
    return false;
}

MidiControl::MidiControl (ParameterManager& parameterManager)
    : manager (parameterManager)
{
    // Before C++20 a default-constructed std::atomic holds no defined value, so the entries are
    // set explicitly.
    for (auto& entry : table)
        entry.store (nullptr);
}

MidiControl::~MidiControl()
{
    // Done here rather than left to the base class, whose destructor runs when the listener list
    // and this class's handleAsyncUpdate are already gone.
    stopAsyncUpdates();
}

void MidiControl::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void MidiControl::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

template <typename Call>
void MidiControl::callListeners (Call&& call)
{
    // Last added first, re-reading the length so a listener may remove itself.
    for (int i = listeners.size(); --i >= 0;)
    {
        call (*listeners.getUnchecked (i));
        // If the call removed listeners, i drops to the new size so that the next --i lands on a
        // valid index. With five listeners, i = 4 and two removed, i becomes 3 and index 2 is
        // called next; without this, index 3 would be read past the end.
        i = juce::jmin (i, listeners.size());
    }
}

void MidiControl::raise (std::atomic<bool>& flag) noexcept
{
    // The flag is set before the trigger so that the resulting update finds it. Several raises
    // before that update merge into one call per listener.
    flag.store (true, std::memory_order_release);
    triggerAsyncUpdate();
}

//==============================================================================
bool MidiControl::canBeAssigned (const Parameter* parameter) noexcept
{
    return parameter != nullptr && parameter->isAutomatable();
}

Parameter* MidiControl::getParameterOfController (int controller) const noexcept
{
    return juce::isPositiveAndBelow (controller, numControllers) ? table[(size_t) controller].load (std::memory_order_acquire)
                                                                 : nullptr;
}

int MidiControl::getControllerOfParameter (const Parameter* parameter) const noexcept
{
    // Free entries also hold null, so a search for null would return the first free controller.
    if (parameter == nullptr)
        return -1;

    for (int controller = 0; controller < numControllers; ++controller)
        if (table[(size_t) controller].load (std::memory_order_acquire) == parameter)
            return controller;

    return -1;
}

// The caller holds the lock. True means the table changed, which assign and completeLearnLocked
// use to decide whether to notify.
bool MidiControl::assignLocked (int controller, Parameter* parameter)
{
    if (! juce::isPositiveAndBelow (controller, numControllers))
        return false;

    auto& entry = table[(size_t) controller];

    if (entry.load() == parameter)
        return false;

    if (parameter != nullptr)
    {
        if (! canBeAssigned (parameter))
            return false;

        // The old entry is emptied before the new one is filled. A reader without the lock may
        // briefly find the parameter unbound, but the table never holds it twice.
        const int previous = getControllerOfParameter (parameter);

        if (previous >= 0)
            table[(size_t) previous].store (nullptr, std::memory_order_release);
    }

    entry.store (parameter, std::memory_order_release);

    // Counted afresh because one call can add, move, replace or remove a binding. Moving a
    // parameter from controller 7 onto an occupied 20, for instance, lowers the count by one.
    int count = 0;

    for (const auto& e : table)
        count += e.load() != nullptr ? 1 : 0;

    assignedCount.store (count, std::memory_order_release);
    return true;
}

void MidiControl::clear (bool notify)
{
    const juce::ScopedLock sl (lock);

    for (auto& entry : table)
        entry.store (nullptr, std::memory_order_release);

    assignedCount.store (0);

    // Raised even if the table was already empty. Learn mode and its selection stay as they are.
    if (notify)
        raise (mapChanged);
}

void MidiControl::assign (int controller, Parameter* parameter, bool notify)
{
    const juce::ScopedLock sl (lock);

    if (assignLocked (controller, parameter) && notify)
        raise (mapChanged);
}

void MidiControl::unassign (int controller)
{
    const juce::ScopedLock sl (lock);

    // A free controller: nothing changes and nobody is told.
    if (getParameterOfController (controller) == nullptr)
        return;

    assignLocked (controller, nullptr);
    raise (mapChanged);

    if (isLearnModeOn())
    {
        // The selection is dropped first, so completeLearnLocked only announces the change. If the
        // freed pair were still selected, it would be bound again at once.
        selectedParameter = nullptr;
        selectedController = -1;
        controllerSelectedLast = false;
        completeLearnLocked();
    }
}

//==============================================================================
void MidiControl::setLearnMode (bool shouldBeOn)
{
    {
        const juce::ScopedLock sl (lock);

        // Tested under the lock, so two threads asking for the same state cause one switch and one
        // round of calls.
        if (isLearnModeOn() == shouldBeOn)
            return;

        learnMode.store (shouldBeOn, std::memory_order_release);
        // Switching either way drops the selection, so half a pair from one learn session cannot
        // complete in the next.
        selectedParameter = nullptr;
        selectedController = -1;
        controllerSelectedLast = false;
    }

    callListeners ([this] (Listener& l) { l.midiLearnStateChanged (this); });
}

// Learn mode is not tested here; that is left to the caller, as handleMidiMessage does for
// selectController.
void MidiControl::selectParameter (Parameter* parameter)
{
    const juce::ScopedLock sl (lock);

    if (parameter == selectedParameter)
        return;

    // A widget touched after another widget shows its own controller; touched
    // after a controller was moved, it pairs with that controller.
    if (selectedController < 0 || ! controllerSelectedLast)
        selectedController = getControllerOfParameter (parameter);

    selectedParameter = parameter;
    controllerSelectedLast = false;
    completeLearnLocked();
}

void MidiControl::selectController (int controller)
{
    if (! juce::isPositiveAndBelow (controller, numControllers))
        return;

    const juce::ScopedLock sl (lock);

    // A turning knob sends many messages with the same number; the repeats end here and raise
    // nothing.
    if (controller == selectedController)
        return;

    // The first controller moved after a widget keeps that widget; a second one in a row shows its
    // own parameter, or none. After touching an unbound P, moving a free 74 binds P to it, and
    // moving 75 next leaves P on 74.
    if (selectedParameter == nullptr || controllerSelectedLast)
        selectedParameter = getParameterOfController (controller);

    selectedController = controller;
    controllerSelectedLast = true;
    completeLearnLocked();
}

// Both halves come from an existing binding, so completeLearnLocked binds nothing and only raises
// learnStateChanged. A free or out-of-range controller leaves the selection alone.
void MidiControl::selectAssignedController (int controller)
{
    const juce::ScopedLock sl (lock);

    if (auto* parameter = getParameterOfController (controller))
    {
        selectedParameter = parameter;
        selectedController = controller;
        completeLearnLocked();
    }
}

// The caller holds the lock and has just set the selection, so the learn state is announced
// whether or not a binding results.
void MidiControl::completeLearnLocked()
{
    // A controller that holds a parameter is never taken over by learning.
    if (selectedController >= 0 && selectedParameter != nullptr && getParameterOfController (selectedController) == nullptr)
        if (assignLocked (selectedController, selectedParameter))
            raise (mapChanged);

    raise (learnStateChanged);
}

Parameter* MidiControl::getSelectedParameter() const
{
    const juce::ScopedLock sl (lock);
    return selectedParameter;
}

int MidiControl::getSelectedController() const
{
    const juce::ScopedLock sl (lock);
    return selectedController;
}

//==============================================================================
void MidiControl::handleMidiMessage (const juce::MidiMessage& message)
{
    if (! message.isController())
        return;

    const int controller = message.getControllerNumber();

    // Learning comes first, so the message that completes a binding also sets the parameter just
    // bound.
    if (isLearnModeOn())
        selectController (controller);

    // Parameters live as long as the plug-in: the entry is read without the
    // lock and the value set outside it, so the parameter's listeners never
    // run under this table's lock.
    if (auto* parameter = getParameterOfController (controller))
    {
        parameter->setNormalisedValue ((float) message.getControllerValue() / 127.0f, true);
        // Stored before the flag is raised, so a listener finds this parameter or a later one. If
        // several move before the update, only the last is reported.
        lastMoved.store (parameter, std::memory_order_release);
        raise (parameterMoved);
    }
}

void MidiControl::handleAsyncUpdate()
{
    // Each flag is cleared before its listeners run, so a change made during the calls raises it
    // again instead of being lost.
    if (mapChanged.exchange (false))
        callListeners ([this] (Listener& l) { l.midiControlMapChanged (this); });

    if (learnStateChanged.exchange (false))
        callListeners ([this] (Listener& l) { l.midiLearnStateChanged (this); });

    if (parameterMoved.exchange (false))
        callListeners ([this] (Listener& l) { l.midiControlParameterMoved (this); });
}

//==============================================================================
bool MidiControl::isMapXml (const juce::XmlElement* element) const
{
    if (! (XmlReader::hasTag (element, "MidiControlMap") || XmlReader::hasTag (element, "MidiCCMap")))
        return false;

    // An empty map name accepts a map of any name; otherwise one matching attribute is enough,
    // whatever its case.
    return mapName.isEmpty()
        || mapName.equalsIgnoreCase (XmlReader::getAttribute (*element, "name"))
        || mapName.equalsIgnoreCase (XmlReader::getAttribute (*element, "application"));
}

void MidiControl::loadFromXml (const juce::XmlElement* element)
{
    if (! isMapXml (element))
        return;

    // The names are looked up before the lock is taken: the audio thread
    // never waits for the parameter manager.
    std::array<Parameter*, numControllers> loaded {};

    for (auto* child : element->getChildIterator())
    {
        if (! XmlReader::hasTag (child, "assign"))
            continue;

        auto* parameter = manager.getParameterByName (XmlReader::getAttribute (*child, "param"));

        // A line that cannot be used is skipped and the rest of the map still loads.
        if (! canBeAssigned (parameter))
            continue;

        const int controller = XmlReader::parseLeadingInt (XmlReader::getAttribute (*child, "CC"));

        if (! juce::isPositiveAndBelow (controller, numControllers))
            continue;

        // A later line for the same parameter moves it; one for the same controller replaces it.
        for (auto& entry : loaded)
            if (entry == parameter)
                entry = nullptr;

        loaded[(size_t) controller] = parameter;
    }

    // Called before the lock is taken because it runs listeners on this thread. It also drops a
    // half-made learn pair before the new table goes in.
    setLearnMode (false);

    const juce::ScopedLock sl (lock);
    int count = 0;

    // Every entry is overwritten, so controllers the map leaves out become free. The stores are
    // separate, so a reader without the lock may briefly see old and new bindings side by side.
    for (int controller = 0; controller < numControllers; ++controller)
    {
        table[(size_t) controller].store (loaded[(size_t) controller], std::memory_order_release);
        count += loaded[(size_t) controller] != nullptr ? 1 : 0;
    }

    assignedCount.store (count, std::memory_order_release);
    raise (mapChanged);
}

std::unique_ptr<juce::XmlElement> MidiControl::createXml() const
{
    auto xml = std::make_unique<juce::XmlElement> ("MidiControlMap");
    xml->setAttribute ("name", mapName);

    for (Iterator it (*this); it.next();)
    {
        auto* assignElement = xml->createNewChildElement ("assign");
        assignElement->setAttribute ("CC", it.controller);
        assignElement->setAttribute ("param", it.parameter->getName());
    }

    return xml;
}

juce::String MidiControl::loadFromFile (const juce::File& file, bool nameInFull)
{
    XmlReader::Failure failure {};
    const auto xml = XmlReader::parseFile (file, false, &failure, XmlReader::midiControlMap);
    const auto shownName = nameInFull ? file.getFullPathName() : file.getFileName();

    if (xml == nullptr)
        return XmlReader::describeFile (shownName, failure, XmlReader::midiControlMap);

    // loadFromXml makes the same test but refuses silently; testing here gives the user a reason.
    if (! isMapXml (xml.get()))
        return "'" + shownName + "' is not a MIDI control map" + (mapName.isNotEmpty() ? " of " + mapName : juce::String()) + ".";

    loadFromXml (xml.get());
    return {};
}

bool MidiControl::saveToFile (const juce::File& file) const
{
    // XmlElement::writeTo goes through a temporary file, so a failed write
    // leaves an existing map intact. Default format: UTF-8, line width 60.
    return createXml()->writeTo (file, juce::XmlElement::TextFormat());
}

juce::String MidiControl::loadUserMapAtStart()
{
    // juce::File expects an absolute path, so an empty or relative setting is skipped and returns
    // no error text.
    if (loadAtStart && userMapFile.isNotEmpty() && juce::File::isAbsolutePath (userMapFile))
        return loadFromFile (juce::File (userMapFile), true);

    return {};
}
