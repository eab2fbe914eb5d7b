/*
 * Keeps the engine in step with edits to the layers' modulation matrices. The listener callbacks
 * forward to the modulationAssignment methods, which turn the matrix pointer into a layer index,
 * resend the parameters concerned and mark the layer's timbre as modified. The values sent are
 * computed from the matrix as it stands, so an edit must already be in it when the callback
 * arrives. Notifications from a matrix that belongs to no layer are ignored.
 */
#include "processor/Morvanta.h"

namespace MORVANTA
{
    namespace
    {
        // Both ends must be chosen. Negative means empty, while 0 is a valid index.
        bool isSet (const ParameterModulationMatrix::Assignment& a) noexcept
        {
            return a.source >= 0 && a.parameter >= 0;
        }
    }

    // Compares addresses, not contents, so a copy of a layer's matrix, or null, gives -1.
    int Morvanta::findLayerOfMatrix (const ParameterModulationMatrix* matrix) const noexcept
    {
        for (int l = 0; l < numLayers; ++l)
            if (&modulationMatrices[(size_t) l] == matrix)
                return l;

        return -1;
    }

    // The matrix calls these after releasing its own lock.
    void Morvanta::assignmentAdded (ParameterModulationMatrix* matrix, const Assignment& assignment)
    {
        modulationAssignmentAdded (matrix, assignment);
    }

    void Morvanta::assignmentRemoved (ParameterModulationMatrix* matrix, const Assignment& assignment)
    {
        modulationAssignmentRemoved (matrix, assignment);
    }

    void Morvanta::assignmentChanged (ParameterModulationMatrix* matrix, const Assignment& before, const Assignment& after)
    {
        // The order flips here: the callback delivers before and after, the method takes the new
        // assignment first. Both have the same type, so a mix-up would compile.
        modulationAssignmentChanged (matrix, after, before);
    }

    void Morvanta::assignmentMoved (ParameterModulationMatrix* matrix, int, int)
    {
        modulationAssignmentMoved (matrix);
    }

    //==============================================================================
    void Morvanta::modulationAssignmentAdded (ParameterModulationMatrix* matrix, const Assignment& assignment)
    {
        const int layer = findLayerOfMatrix (matrix);

        if (layer < 0 || ! isSet (assignment))
            return;

        sendLayerParameterToEngine (layer, assignment.parameter);
        timbreModified[(size_t) layer] = 1;
    }

    void Morvanta::modulationAssignmentRemoved (ParameterModulationMatrix* matrix, const Assignment& assignment)
    {
        const int layer = findLayerOfMatrix (matrix);

        if (layer < 0 || ! isSet (assignment))
            return;

        sendLayerParameterToEngine (layer, assignment.parameter);
        timbreModified[(size_t) layer] = 1;
        // Asks the matrix whether another per-note source still drives this target; the removed
        // one must be gone from it by now.
        resetPerNoteModulationIfUnused (layer, assignment);
    }

    void Morvanta::modulationAssignmentChanged (ParameterModulationMatrix* matrix, const Assignment& newAssignment,
                                                const Assignment& oldAssignment)
    {
        const int layer = findLayerOfMatrix (matrix);

        if (layer < 0)
            return;

        // Marked even when either end is still empty, unlike adding and removing.
        timbreModified[(size_t) layer] = 1;

        if (isSet (newAssignment))
            sendLayerParameterToEngine (layer, newAssignment.parameter);

        // Retargeting from 20 to 30 sends 30 with its new modulation, then 20 without the
        // contribution it lost.
        if (isSet (oldAssignment) && oldAssignment.parameter != newAssignment.parameter)
            sendLayerParameterToEngine (layer, oldAssignment.parameter);

        // Two places suffice, one for each assignment.
        int stale[2];
        const int numStale = findStalePerNoteTargets (*matrix, newAssignment, oldAssignment, stale);

        for (int i = 0; i < numStale; ++i)
            engineResetLayerModulation (layer, stale[i]);
    }

    // Fills targets from the front and returns how many entries are valid, 0 to 2; the rest stay
    // uninitialised. If both assignments name target 20, it is entered once, so the engine gets
    // one reset.
    int Morvanta::findStalePerNoteTargets (const ParameterModulationMatrix& matrix, const Assignment& newAssignment,
                                           const Assignment& oldAssignment, int (&targets)[2])
    {
        int count = 0;

        // The old target may have lost its last per-note source: its per-note
        // modulation must not linger in the engine.
        for (const auto* a : { &newAssignment, &oldAssignment })
            if (isSet (*a) && ParameterModulationMatrix::isPerNoteSource (a->source)
                 && ! matrix.hasPerNoteModulation (a->parameter)
                 && (count == 0 || targets[0] != a->parameter))
                targets[count++] = a->parameter;

        return count;
    }

    // Sends nothing to the engine; a move just counts as a timbre change.
    void Morvanta::modulationAssignmentMoved (ParameterModulationMatrix* matrix)
    {
        const int layer = findLayerOfMatrix (matrix);

        if (layer >= 0)
            timbreModified[(size_t) layer] = 1;
    }

    void Morvanta::resetPerNoteModulationIfUnused (int layer, const Assignment& assignment)
    {
        if (! isSet (assignment) || ! ParameterModulationMatrix::isPerNoteSource (assignment.source))
            return;

        if (! modulationMatrices[(size_t) layer].hasPerNoteModulation (assignment.parameter))
            engineResetLayerModulation (layer, assignment.parameter);
    }
}
