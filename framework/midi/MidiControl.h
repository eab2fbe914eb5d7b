#pragma once

#include "framework/parameters/LockFreeAsyncUpdater.h"
#include "framework/parameters/Parameter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

class ParameterManager;

/** MIDI learn: a table of the 128 controller numbers, each bound to at most
    one parameter and each parameter to at most one controller. A controller
    message sets its parameter's normalised value; in learn mode a touched
    widget and a moved controller bind, in either order.

    The audio thread reads the table without a lock; every change of the table
    or of the learn selection happens under one short lock that is never held
    while listeners run or files are read. */
class MidiControl : public LockFreeAsyncUpdater
{
public:
    static constexpr int numControllers = 128;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The table changed (assignment, removal, clear, map loaded). */
        virtual void midiControlMapChanged (MidiControl*) {}
        /** Learn mode switched, or the learn selection changed. */
        virtual void midiLearnStateChanged (MidiControl*) {}
        /** A controller message set a parameter (see getLastMovedParameter). */
        virtual void midiControlParameterMoved (MidiControl*) {}
    };

    /** Walks the controllers that hold a parameter, in ascending order. */
    class Iterator
    {
    public:
        explicit Iterator (const MidiControl& owner) : midiControl (owner) {}

        /** Steps to the next bound controller; false (and none, -1) after the last. */
        bool next();

        Parameter* parameter = nullptr;
        int controller = -1;

    private:
        const MidiControl& midiControl;
        int position = -1;
    };

    explicit MidiControl (ParameterManager& parameterManager);
    ~MidiControl() override;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    //==============================================================================
    /** Empties the table; with notify, the listeners learn of it later. */
    void clear (bool notify = true);

    /** Binds the parameter to the controller (moving it off another one), or
        empties the entry for none. Only automatable parameters are bound, since
        only those survive a reload of the map. */
    void assign (int controller, Parameter* parameter, bool notify = true);

    /** Empties the entry of a controller that holds a parameter. */
    void unassign (int controller);

    Parameter* getParameterOfController (int controller) const noexcept;
    int getControllerOfParameter (const Parameter* parameter) const noexcept;
    int getAssignedCount() const noexcept { return assignedCount.load (std::memory_order_acquire); }

    /** Whether a parameter may be bound (it can be stored and reloaded). */
    static bool canBeAssigned (const Parameter* parameter) noexcept;

    //==============================================================================
    bool isLearnModeOn() const noexcept { return learnMode.load (std::memory_order_acquire); }
    /** Listeners hear of a switch at once, on the calling thread. */
    void setLearnMode (bool shouldBeOn);
    void toggleLearnMode() { setLearnMode (! isLearnModeOn()); }

    void selectParameter (Parameter* parameter);
    void selectController (int controller);
    void selectAssignedController (int controller);

    Parameter* getSelectedParameter() const;
    int getSelectedController() const;

    //==============================================================================
    /** Audio thread: a controller message sets its bound parameter (and is
        offered to learning when learn mode is on). Allocation-free. */
    void handleMidiMessage (const juce::MidiMessage& message);

    Parameter* getLastMovedParameter() const noexcept { return lastMoved.load (std::memory_order_acquire); }

    //==============================================================================
    void setMapName (const juce::String& name) { mapName = name; }
    const juce::String& getMapName() const noexcept { return mapName; }

    void setLoadAtStart (bool shouldLoad) noexcept { loadAtStart = shouldLoad; }
    bool getLoadAtStart() const noexcept { return loadAtStart; }
    void setUserMapFile (const juce::String& fullPath) { userMapFile = fullPath; }
    const juce::String& getUserMapFile() const noexcept { return userMapFile; }

    /** True for a "MidiControlMap" (or "MidiCCMap") whose name or application matches the map name. */
    bool isMapXml (const juce::XmlElement* element) const;
    /** Reads a map that isMapXml accepts; anything else changes nothing. */
    void loadFromXml (const juce::XmlElement* element);
    std::unique_ptr<juce::XmlElement> createXml() const;

    /** Empty when the file was read; otherwise why it was refused (the table is then unchanged),
        naming the file by its full path when asked (a file the user did not just choose). */
    juce::String loadFromFile (const juce::File& file, bool nameInFull = false);
    /** Written through a temporary file; false when it could not be written. */
    bool saveToFile (const juce::File& file) const;
    /** As loadFromFile, for the user's default map when it is to be loaded at start (named in full). */
    juce::String loadUserMapAtStart();

    void handleAsyncUpdate() override;

private:
    bool assignLocked (int controller, Parameter* parameter);
    void completeLearnLocked();
    void raise (std::atomic<bool>& flag) noexcept;
    template <typename Call> void callListeners (Call&& call);

    ParameterManager& manager;
    juce::Array<Listener*> listeners;

    std::array<std::atomic<Parameter*>, numControllers> table;
    std::atomic<bool> learnMode { false };
    Parameter* selectedParameter = nullptr;
    int selectedController = -1;
    bool controllerSelectedLast = false;  // which half of the learn pair came last
    juce::String mapName;
    std::atomic<int> assignedCount { 0 };
    bool loadAtStart = false;
    juce::String userMapFile;

    std::atomic<bool> mapChanged { false }, learnStateChanged { false }, parameterMoved { false };
    std::atomic<Parameter*> lastMoved { nullptr };

    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (MidiControl)
};
