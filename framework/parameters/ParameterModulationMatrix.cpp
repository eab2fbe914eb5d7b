/*
 * Keeps a list of assignments, each linking a source to a parameter with an amount, and one pitch
 * scale value per note, and computes modulation sums from them. Edits happen under the lock, and
 * rebuild derives pointer lists by source and by parameter that the value queries read. Edits of
 * single assignments call the listeners after the lock is released, while the relay gathers
 * source, pitch scale and bulk changes into later broadcasts. loadFromXml replaces the whole state
 * and createXml writes it, naming parameters through the ParameterManager.
 */
#include "framework/parameters/ParameterModulationMatrix.h"

#include "framework/parameters/ParameterManager.h"
#include "framework/parameters/ParameterText.h"
#include "framework/resources/XmlReader.h"

#include <algorithm>
#include <cmath>

namespace
{
    // The position is the source number, and the text is what createXml writes and loadFromXml
    // looks up. Renaming an entry would make assignments saved under the old name load with source
    // -1.
    const char* const sourceNames[ParameterModulationMatrix::numSources] = {
        "Modulation", "Expression", "Pitch Bend", "Velocity", "Pitch",
        "Channel Pressure", "Sustain", "Arpe Gate", "Arpe Tie",
    };

    bool isValidSource (int source) noexcept { return source >= 0 && source < ParameterModulationMatrix::numSources; }

    const juce::XmlElement* findFirstChild (const juce::XmlElement& parent, const char* tag)
    {
        for (auto* child : parent.getChildIterator())
            if (XmlReader::hasTag (child, tag))
                return child;

        return nullptr;
    }
}

// Each flag is cleared before its broadcast, so one that is set again while the receivers run
// stays set for the next update. Several changes of one kind since the last update give a single
// broadcast.
void ParameterModulationMatrix::ChangeRelay::handleAsyncUpdate()
{
    if (pitchScale.exchange (false))
        matrix.pitchScaleBroadcaster.sendSynchronousChangeMessage();

    if (sourceValue.exchange (false))
        matrix.sourceValueBroadcaster.sendSynchronousChangeMessage();

    if (assignments.exchange (false))
        matrix.assignmentsBroadcaster.sendSynchronousChangeMessage();
}

ParameterModulationMatrix::ParameterModulationMatrix()
{
    for (auto& value : sourceValues)
        value.store (0.0f);

    // The default scale is linear: note 0 gives 0, note 64 about 0.504 and note 127 gives 1.
    for (int note = 0; note < numNotes; ++note)
        pitchScale[(size_t) note] = (float) note / 127.0f;
}

ParameterModulationMatrix::~ParameterModulationMatrix()
{
    // The relay's update reads this matrix: it stops before any member goes.
    relay.stopAsyncUpdates();
}

juce::String ParameterModulationMatrix::getSourceName (int source)
{
    return isValidSource (source) ? juce::String (sourceNames[source]) : juce::String();
}

// The match is exact and case-sensitive; -1 stands for an unknown name and fails isValidSource.
int ParameterModulationMatrix::getSourceIndex (const juce::String& name)
{
    for (int i = 0; i < numSources; ++i)
        if (name == sourceNames[i])
            return i;

    return -1;
}

void ParameterModulationMatrix::addListener (Listener* listener)
{
    const juce::ScopedLock sl (lock);

    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void ParameterModulationMatrix::removeListener (Listener* listener)
{
    const juce::ScopedLock sl (lock);
    listeners.removeFirstMatchingValue (listener);
}

template <typename Call>
void ParameterModulationMatrix::callListeners (Call&& call)
{
    // Called without the matrix's lock: a listener that sends values to the
    // engine takes the engine's lock, which the audio thread holds while it
    // asks this matrix for per-note values.
    for (int i = listeners.size(); --i >= 0;)
    {
        call (*listeners.getUnchecked (i));
        // Follows a list that shrank during the call: if the listener at 2 of three removes
        // itself, i stays 2 and the next call goes to 1.
        i = juce::jmin (i, listeners.size());
    }
}

void ParameterModulationMatrix::sendPitchScaleAndAssignmentsChanges() noexcept
{
    relay.raise (relay.pitchScale);
    relay.raise (relay.assignments);
}

//==============================================================================
int ParameterModulationMatrix::getNumAssignments() const
{
    const juce::ScopedLock sl (lock);
    return assignments.size();
}

// Returns a copy, because another thread could delete the record once the lock is released.
// OwnedArray gives null for an index out of range, and the result is then a default Assignment.
ParameterModulationMatrix::Assignment ParameterModulationMatrix::getAssignment (int index) const
{
    const juce::ScopedLock sl (lock);

    if (auto* record = assignments[index])
        return *record;

    return {};
}

// A full list refuses the record and tells no one. A position below 0 or past the end appends, as
// OwnedArray::insert does.
bool ParameterModulationMatrix::insertAssignment (const Assignment& assignment, int position, bool notify)
{
    {
        const juce::ScopedLock sl (lock);

        if (assignments.size() >= maxAssignments)
            return false;

        assignments.insert (position, new Assignment (assignment));
        rebuild();
    }

    if (notify)
        callListeners ([&] (Listener& l) { l.assignmentAdded (this, assignment); });

    return true;
}

void ParameterModulationMatrix::removeAssignment (int index)
{
    Assignment removed;

    {
        const juce::ScopedLock sl (lock);

        if (! juce::isPositiveAndBelow (index, assignments.size()))
            return;

        // Copied first: remove deletes the record, and the listeners still need its contents.
        removed = *assignments.getUnchecked (index);
        assignments.remove (index);
        // Until this has run, the derived lists point to the deleted record, so both steps must
        // share one lock.
        rebuild();
    }

    callListeners ([&] (Listener& l) { l.assignmentRemoved (this, removed); });
}

void ParameterModulationMatrix::moveAssignment (int from, int to)
{
    {
        const juce::ScopedLock sl (lock);

        const int size = assignments.size();

        if (! juce::isPositiveAndBelow (from, size) || from == to)
            return;

        // OwnedArray::move sends an out-of-range target to the end.
        to = juce::isPositiveAndBelow (to, size) ? to : size - 1;

        // Tested again with the resolved target: in a list of five, moving 4 to 9 becomes 4 to 4,
        // which is no move to report.
        if (from == to)
            return;

        // No rebuild is needed, since the move shifts pointers and the records keep the addresses
        // that the derived lists hold.
        assignments.move (from, to);
    }

    callListeners ([&] (Listener& l) { l.assignmentMoved (this, from, to); });
}

void ParameterModulationMatrix::setAssignment (int index, const Assignment& assignment)
{
    Assignment before;

    {
        const juce::ScopedLock sl (lock);

        if (! juce::isPositiveAndBelow (index, assignments.size()))
            return;

        auto& record = *assignments.getUnchecked (index);

        if (record == assignment)
            return;

        before = record;
        record = assignment;

        // The derived lists point to the record itself, so a new amount takes effect at once. Only
        // a new source or parameter changes which lists the record belongs in.
        if (before.source != assignment.source || before.parameter != assignment.parameter)
            rebuild();
    }

    callListeners ([&] (Listener& l) { l.assignmentChanged (this, before, assignment); });
}

// Listeners get pitchScaleChanged once per note but no assignmentRemoved; the assignments
// broadcast tells of the emptied list.
void ParameterModulationMatrix::clear()
{
    {
        const juce::ScopedLock sl (lock);
        assignments.clear();
        rebuild();
    }

    for (int note = 0; note < numNotes; ++note)
        setPitchScale (note, true, (float) note / 127.0f);

    sendPitchScaleAndAssignmentsChanges();
}

// The caller holds the lock. The derived lists keep raw pointers into assignments, so this must
// run whenever records are added, deleted or given another source or parameter. Two records from
// source 0 to parameter 10 give two entries in recordsOfSource[0] but one in
// parametersOfSource[0].
void ParameterModulationMatrix::rebuild()
{
    for (auto& list : recordsOfSource)
        list.clearQuick();

    for (auto& list : parametersOfSource)
        list.clearQuick();

    globalParameters.clearQuick();
    perNoteParameters.clearQuick();
    globalRecords.clear();
    perNoteRecords.clear();

    for (const auto* record : assignments)
    {
        // Also keeps the array accesses below in range, as a record's source may be -1.
        if (record->parameter < 0 || ! isValidSource (record->source))
            continue;

        recordsOfSource[(size_t) record->source].add (record);
        parametersOfSource[(size_t) record->source].addIfNotAlreadyThere (record->parameter);

        const bool perNote = isPerNoteSource (record->source);
        (perNote ? perNoteParameters : globalParameters).addIfNotAlreadyThere (record->parameter);
        (perNote ? perNoteRecords : globalRecords)[record->parameter].add (record);
    }
}

//==============================================================================
int ParameterModulationMatrix::getNumAssignmentsOfSource (int source) const
{
    const juce::ScopedLock sl (lock);
    return isValidSource (source) ? parametersOfSource[(size_t) source].size() : 0;
}

// Returns a parameter index, not a position in the assignment list. The index argument counts the
// distinct parameters of the source, and -1 means that there is none at that place.
int ParameterModulationMatrix::getAssignmentOfSource (int source, int index) const
{
    const juce::ScopedLock sl (lock);

    if (! isValidSource (source) || ! juce::isPositiveAndBelow (index, parametersOfSource[(size_t) source].size()))
        return -1;

    return parametersOfSource[(size_t) source].getUnchecked (index);
}

int ParameterModulationMatrix::getNumPerNoteParameters() const
{
    const juce::ScopedLock sl (lock);
    return perNoteParameters.size();
}

int ParameterModulationMatrix::getPerNoteParameter (int index) const
{
    const juce::ScopedLock sl (lock);
    return juce::isPositiveAndBelow (index, perNoteParameters.size()) ? perNoteParameters.getUnchecked (index) : -1;
}

bool ParameterModulationMatrix::hasPerNoteModulation (int parameter) const
{
    const juce::ScopedLock sl (lock);
    return perNoteRecords.count (parameter) != 0;
}

//==============================================================================
void ParameterModulationMatrix::setSourceValue (int source, float value) noexcept
{
    if (! isValidSource (source))
        return;

    // An atomic store instead of the lock, so a thread that delivers controller values never waits
    // for an edit of the list.
    sourceValues[(size_t) source].store (value, std::memory_order_release);
    relay.raise (relay.sourceValue);
}

float ParameterModulationMatrix::getSourceValue (int source) const noexcept
{
    return isValidSource (source) ? sourceValues[(size_t) source].load (std::memory_order_acquire) : 0.0f;
}

void ParameterModulationMatrix::setPitchScale (int note, bool notify, float value)
{
    if (! juce::isPositiveAndBelow (note, numNotes))
        return;

    {
        const juce::ScopedLock sl (lock);
        // NaN needs its own test, because jlimit only compares, and comparisons with NaN are
        // false, so it would pass through.
        pitchScale[(size_t) note] = std::isnan (value) ? 0.0f : juce::jlimit (0.0f, 1.0f, value);
    }

    if (notify)
    {
        callListeners ([&] (Listener& l) { l.pitchScaleChanged (this, note); });
        relay.raise (relay.pitchScale);
    }
}

float ParameterModulationMatrix::pitchScaleAt (int note) const noexcept
{
    // Notes outside the table (a transposed note past 127) have no entry.
    return juce::isPositiveAndBelow (note, numNotes) ? pitchScale[(size_t) note] : 0.0f;
}

float ParameterModulationMatrix::getPitchScale (int note) const
{
    const juce::ScopedLock sl (lock);
    return pitchScaleAt (note);
}

// The destination must have room for numNotes floats. One lock covers the whole copy, so no change
// by setPitchScale can fall in the middle.
void ParameterModulationMatrix::copyPitchScale (float* destination) const
{
    const juce::ScopedLock sl (lock);
    std::copy (pitchScale.begin(), pitchScale.end(), destination);
}

//==============================================================================
float ParameterModulationMatrix::getModulatedValue (int parameter, float base) const
{
    const juce::ScopedLock sl (lock);
    const auto found = globalRecords.find (parameter);

    // Without global records the base comes back as it is, not even clamped.
    if (found == globalRecords.end())
        return base;

    // With base 0.5, a source at 1 with amount 0.3 and one at 0.5 with amount -0.2 give 0.5 + 0.3
    // - 0.1 = 0.7.
    float sum = base;

    for (const auto* record : found->second)
        sum += getSourceValue (record->source) * record->amount;

    return std::isnan (sum) ? 0.0f : juce::jlimit (0.0f, 1.0f, sum);
}

// Adds up the per-note records of one parameter. Pitch records use the note's scale value, and the
// others use velocityTerm, the only part in which the two callers differ. pitchScaleAt takes no
// lock of its own and relies on the one held here.
template <typename VelocityTerm>
float ParameterModulationMatrix::sumPerNote (int parameter, int note, VelocityTerm&& velocityTerm) const
{
    const juce::ScopedLock sl (lock);
    const auto found = perNoteRecords.find (parameter);

    if (found == perNoteRecords.end())
        return 0.0f;

    float sum = 0.0f;

    for (const auto* record : found->second)
        sum += record->source == pitchSource ? pitchScaleAt (note) * record->amount
                                             : velocityTerm (record->amount);

    return std::isnan (sum) ? 0.0f : juce::jlimit (-1.0f, 1.0f, sum);
}

// A velocity record adds its amount times the velocity: -0.4 at velocity 0.5 gives -0.2.
float ParameterModulationMatrix::getPerNoteModulation (int parameter, int note, float velocity) const
{
    return sumPerNote (parameter, note, [velocity] (float amount) { return amount * velocity; });
}

// An amount of 0.5 at velocity 0.5 gives 0.25 + 0.5 = 0.75, and -0.4 at velocity 1 gives 0.6. A
// parameter without per-note records gives 0, not 1; hasPerNoteModulation tells the two cases
// apart.
float ParameterModulationMatrix::getPerNoteScaling (int parameter, int note, float velocity) const
{
    // A velocity record scales from 1 - amount (velocity 0) up to 1 for a
    // positive amount, and from 1 down to 1 + amount for a negative one.
    return sumPerNote (parameter, note, [velocity] (float amount) {
        return amount * velocity + (amount >= 0.0f ? 1.0f - amount : 1.0f);
    });
}

//==============================================================================
void ParameterModulationMatrix::loadFromXml (const juce::XmlElement* element, const ParameterManager& parameterManager)
{
    // Clearing first means that a null or foreign element leaves an empty list and the linear
    // scale, and that notes without a "scale" entry keep their default.
    clear();

    if (XmlReader::hasTag (element, "ModulationMatrix"))
    {
        if (auto* assigns = findFirstChild (*element, "Assigns"))
        {
            // Read in one pass and derived once: a file of thousands of lines takes as long as
            // its first maxAssignments, which is all the matrix keeps.
            juce::OwnedArray<Assignment> loaded;

            for (auto* child : assigns->getChildIterator())
            {
                if (loaded.size() >= maxAssignments)
                    break;

                if (! XmlReader::hasTag (child, "assign"))
                    continue;

                // Unknown sources and parameters stay in the list: they show in
                // the table and are written back, but modulate nothing.
                Assignment record;
                record.source = getSourceIndex (XmlReader::getAttribute (*child, "controller"));
                record.parameter = parameterManager.getParameterIndex (XmlReader::getAttribute (*child, "parameter"));
                // An amount read as 2.5 is kept as 1.
                record.amount = (float) juce::jlimit (-1.0, 1.0, ParameterText::readNumber (XmlReader::getAttribute (*child, "amount")));
                loaded.add (new Assignment (record));
            }

            const juce::ScopedLock sl (lock);
            // Swapped and derived under one lock, so a query on another thread sees the list
            // either before or after the load, never half of it.
            assignments.swapWith (loaded);
            rebuild();
        }

        if (auto* scales = findFirstChild (*element, "PitchScale"))
        {
            // Notification is off because the broadcasts at the end cover the whole scale.
            // setPitchScale ignores a pitch outside the table.
            for (auto* child : scales->getChildIterator())
                if (XmlReader::hasTag (child, "scale"))
                    setPitchScale (XmlReader::parseLeadingInt (XmlReader::getAttribute (*child, "pitch")), false,
                                   ParameterText::readFloat (XmlReader::getAttribute (*child, "value")));
        }
    }

    sendPitchScaleAndAssignmentsChanges();
}

// Copies the state under the lock and builds the XML from the copies, so that threads asking for
// modulation values do not wait while the elements are created.
std::unique_ptr<juce::XmlElement> ParameterModulationMatrix::createXml (const ParameterManager& parameterManager) const
{
    juce::Array<Assignment> records;
    std::array<float, numNotes> scale;

    {
        const juce::ScopedLock sl (lock);

        for (const auto* record : assignments)
            records.add (*record);

        scale = pitchScale;
    }

    auto xml = std::make_unique<juce::XmlElement> ("ModulationMatrix");
    auto* assigns = xml->createNewChildElement ("Assigns");

    for (const auto& record : records)
    {
        // A record with neither end known has no name to write; one known end is enough to keep
        // it.
        if (record.source == -1 && record.parameter == -1)
            continue;

        auto* child = assigns->createNewChildElement ("assign");
        child->setAttribute ("controller", getSourceName (record.source));
        child->setAttribute ("parameter", parameterManager.getParameterName (record.parameter));
        child->setAttribute ("amount", ParameterText::printNumber ((double) record.amount, 20));
    }

    auto* scales = xml->createNewChildElement ("PitchScale");

    // Writes the whole scale, default values included, so that a saved file does not depend on the
    // defaults set by clear.
    for (int note = 0; note < numNotes; ++note)
    {
        auto* child = scales->createNewChildElement ("scale");
        child->setAttribute ("pitch", note);
        child->setAttribute ("value", ParameterText::printNumber ((double) scale[(size_t) note], 20));
    }

    return xml;
}
