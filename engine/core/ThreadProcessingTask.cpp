/*
 * Fills fixed-size lists with borrowed element pointers and balances them by cost. The loads kept
 * by add() steer distribute(), which empties the tasks before filling them.
 */
#include "engine/core/ThreadProcessingTask.h"

#include <algorithm>

namespace MORVANTA
{

ThreadProcessingTask::ThreadProcessingTask (int capacityToUse)
    : elements (new ThreadProcessingElement*[(size_t) std::max (capacityToUse, 1)]),
      capacity (std::max (capacityToUse, 1))
{
}

void ThreadProcessingTask::add (ThreadProcessingElement& element) noexcept
{
    if (numElements >= capacity)
        return;
    elements[numElements++] = &element;
    load += element.cost;
}

// Calls process() rather than processAndFollow(), so no successor is counted down or started here.
void ThreadProcessingTask::process() noexcept
{
    for (int i = 0; i < numElements; ++i)
        elements[i]->process();
}

void ThreadProcessingTask::distribute (ThreadProcessingElement** elementOrder, int numElementsToPlace,
                                       ThreadProcessingTask** tasks, int numTasks) noexcept
{
    if (numTasks <= 0)
        return;

    std::sort (elementOrder, elementOrder + numElementsToPlace,
               [] (const ThreadProcessingElement* a, const ThreadProcessingElement* b) { return a->cost > b->cost; });

    for (int t = 0; t < numTasks; ++t)
        tasks[t]->clear();

    // Costs 5, 4, 3, 3 on two tasks: 5 goes to the first, 4 and 3 to the second (7), the last 3 to
    // the first (8). Placing large costs first leaves small ones to even out the loads.
    for (int e = 0; e < numElementsToPlace; ++e)
    {
        int lightest = 0;
        for (int t = 1; t < numTasks; ++t)
            if (tasks[t]->load < tasks[lightest]->load)
                lightest = t;
        tasks[lightest]->add (*elementOrder[e]);
    }

    std::sort (tasks, tasks + numTasks,
               [] (const ThreadProcessingTask* a, const ThreadProcessingTask* b) { return a->load < b->load; });
}

} // namespace MORVANTA
