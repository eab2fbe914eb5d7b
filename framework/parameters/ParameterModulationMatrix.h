#pragma once

#include "framework/parameters/LockFreeAsyncUpdater.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>

class ParameterManager;

/** One layer's modulation: assignments (source, parameter, amount), the
    current values of the nine sources and a per-note pitch scale; computes the
    modulated value of a parameter for the layer and its per-note offset and
    scaling at note on. */
class ParameterModulationMatrix
{
public:
    enum Source
    {
        modulationSource = 0,
        expressionSource,
        pitchBendSource,
        velocitySource,
        pitchSource,
        channelPressureSource,
        sustainSource,
        arpeGateSource,
        arpeTieSource,
        numSources
    };

    static constexpr int numNotes = 128;
    /** Assignments one layer holds: far more than a table page shows or a sound uses (nine sources
        over a layer's parameters). Further ones, from the page or a file, are ignored. */
    static constexpr int maxAssignments = 512;

    struct Assignment
    {
        int source = -1;
        int parameter = -1;
        float amount = 0.0f;

        bool operator== (const Assignment& other) const noexcept
        {
            return source == other.source && parameter == other.parameter && amount == other.amount;
        }

        bool operator!= (const Assignment& other) const noexcept { return ! operator== (other); }
    };

    /** Called on the thread that changed the matrix, after its lock was
        released, so a listener may take other locks (the engine's) freely. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void assignmentAdded (ParameterModulationMatrix*, const Assignment&) {}
        virtual void assignmentRemoved (ParameterModulationMatrix*, const Assignment&) {}
        virtual void assignmentChanged (ParameterModulationMatrix*, const Assignment& /*before*/, const Assignment& /*after*/) {}
        /** The list's order changed; no result did. Owners that save the order mark it unsaved. */
        virtual void assignmentMoved (ParameterModulationMatrix*, int /*from*/, int /*to*/) {}
        virtual void pitchScaleChanged (ParameterModulationMatrix*, int /*note*/) {}
    };

    ParameterModulationMatrix();
    virtual ~ParameterModulationMatrix();

    static juce::String getSourceName (int source);
    static int getSourceIndex (const juce::String& name);
    static bool isPerNoteSource (int source) noexcept { return source == velocitySource || source == pitchSource; }

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    //==============================================================================
    int getNumAssignments() const;
    /** The record, or an empty one (source -1, parameter -1, amount 0) out of range. */
    Assignment getAssignment (int index) const;

    /** Stores a copy at the position (-1 or out of range appends). */
    /** False, and nothing changes, when the matrix already holds maxAssignments. */
    bool insertAssignment (const Assignment& assignment, int position = -1, bool notify = true);
    void removeAssignment (int index);
    /** Reorders the list only: no result changes, so nothing is rebuilt; listeners hear
        of it because the order is part of what a preset stores. */
    void moveAssignment (int from, int to);
    void setAssignment (int index, const Assignment& assignment);

    /** Removes every assignment and resets the pitch scale to note / 127. */
    void clear();

    //==============================================================================
    /** The distinct parameters a source modulates, in order of first appearance. */
    int getNumAssignmentsOfSource (int source) const;
    int getAssignmentOfSource (int source, int index) const;

    int getNumPerNoteParameters() const;
    int getPerNoteParameter (int index) const;
    bool hasPerNoteModulation (int parameter) const;

    //==============================================================================
    /** Any thread, lock-free: stored unclamped; the editor learns of it later. */
    void setSourceValue (int source, float value) noexcept;
    float getSourceValue (int source) const noexcept;

    void setPitchScale (int note, bool notify, float value);
    float getPitchScale (int note) const;
    void copyPitchScale (float* destination) const;

    //==============================================================================
    /** base plus source value times amount for every global-source assignment,
        limited to 0..1; base itself (unlimited) when there is none. */
    float getModulatedValue (int parameter, float base) const;

    /** The per-note offset (velocity and pitch sources), limited to -1..1. */
    float getPerNoteModulation (int parameter, int note, float velocity) const;

    /** The per-note scaling factor, limited to -1..1. */
    float getPerNoteScaling (int parameter, int note, float velocity) const;

    //==============================================================================
    /** Clears, then reads a "ModulationMatrix" element; parameters travel by
        name (a name that no parameter bears gives a record that modulates nothing). */
    void loadFromXml (const juce::XmlElement* element, const ParameterManager& parameterManager);
    std::unique_ptr<juce::XmlElement> createXml (const ParameterManager& parameterManager) const;

    //==============================================================================
    /** The editor listens to these; they deliver later on the message thread. */
    juce::ChangeBroadcaster& getPitchScaleBroadcaster() noexcept { return pitchScaleBroadcaster; }
    juce::ChangeBroadcaster& getSourceValueBroadcaster() noexcept { return sourceValueBroadcaster; }
    juce::ChangeBroadcaster& getAssignmentsBroadcaster() noexcept { return assignmentsBroadcaster; }

private:
    using RecordList = juce::Array<const Assignment*>;

    void rebuild();
    float pitchScaleAt (int note) const noexcept;
    template <typename VelocityTerm> float sumPerNote (int parameter, int note, VelocityTerm&& velocityTerm) const;
    template <typename Call> void callListeners (Call&& call);
    void sendPitchScaleAndAssignmentsChanges() noexcept;

    /** Runs the change messages on the message thread; raising a flag is lock-free. */
    class ChangeRelay : public LockFreeAsyncUpdater
    {
    public:
        explicit ChangeRelay (ParameterModulationMatrix& m) : matrix (m) {}
        ~ChangeRelay() override { stopAsyncUpdates(); }
        void raise (std::atomic<bool>& flag) noexcept { flag.store (true); triggerAsyncUpdate(); }
        void handleAsyncUpdate() override;

        std::atomic<bool> pitchScale { false }, sourceValue { false }, assignments { false };

    private:
        ParameterModulationMatrix& matrix;
    };

    juce::Array<Listener*> listeners;
    juce::OwnedArray<Assignment> assignments;

    std::array<RecordList, numSources> recordsOfSource;
    std::array<juce::Array<int>, numSources> parametersOfSource;
    juce::Array<int> globalParameters, perNoteParameters;
    std::map<int, RecordList> globalRecords, perNoteRecords;

    std::array<std::atomic<float>, numSources> sourceValues;
    std::array<float, numNotes> pitchScale;

    juce::CriticalSection lock;

    juce::ChangeBroadcaster pitchScaleBroadcaster, sourceValueBroadcaster, assignmentsBroadcaster;
    ChangeRelay relay { *this };

    JUCE_DECLARE_NON_COPYABLE (ParameterModulationMatrix)
};
