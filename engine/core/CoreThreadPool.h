#pragma once

#include <memory>
#include <juce_core/juce_core.h>

#include "engine/core/CoreThread.h"
#include "engine/core/ThreadProcessingTask.h"

namespace MORVANTA
{

/** The engine's worker threads with their voice and layer task lists.

    One worker per processor core (at most 256), and only with at least two cores; if not
    every worker starts, none is kept. The audio thread distributes a stage's elements over
    the tasks by cost, hands task i to worker i and waits for each; nothing allocates after
    construction. A task whose worker is missing or stopping runs on the calling thread. */
class CoreThreadPool
{
public:
    static constexpr int maxWorkers = 256;

    /** processorCores is normally juce::SystemStats::getNumCpus(); tests pass their own. */
    explicit CoreThreadPool (int processorCores);
    /** Tells every worker to stop at once, then deletes them (each lets a task still out
        finish, so nothing can be left waiting). */
    ~CoreThreadPool();

    CoreThreadPool (const CoreThreadPool&) = delete;
    CoreThreadPool& operator= (const CoreThreadPool&) = delete;

    int getNumWorkers() const noexcept { return workers.size(); }
    const CoreThread& getWorker (int i) const noexcept { return *workers.getUnchecked (i); }
    /** Voice tasks in use: the core count (capped at 256). */
    int getNumVoiceTasks() const noexcept { return numVoiceTasks; }
    /** Layer tasks in use: the core count capped at 8. */
    int getNumLayerTasks() const noexcept { return numLayerTasks; }

    /** Spreads the voice elements over the voice tasks, runs them and waits. */
    void runVoiceElements (ThreadProcessingElement** elementOrder, int numElements) noexcept;
    /** Spreads the layer elements over the layer tasks, runs them and waits. */
    void runLayerElements (ThreadProcessingElement** elementOrder, int numElements) noexcept;

    /** The tasks of the last stage, in the order they were handed to workers 0, 1, … */
    const ThreadProcessingTask& getHandedOutVoiceTask (int i) const noexcept { return *voiceTaskOrder[i]; }
    const ThreadProcessingTask& getHandedOutLayerTask (int i) const noexcept { return *layerTaskOrder[i]; }

private:
    void run (ThreadProcessingElement** elementOrder, int numElements,
              ThreadProcessingTask* const* tasks, ThreadProcessingTask** taskOrder, int numTasks) noexcept;

    int numVoiceTasks = 1;
    int numLayerTasks = 1;
    std::unique_ptr<ThreadVoiceProcessingTask[]> voiceTasks; // one per voice task in use
    ThreadLayerProcessingTask layerTasks[8];
    ThreadProcessingTask* voiceTaskList[maxWorkers];
    ThreadProcessingTask* layerTaskList[8];
    ThreadProcessingTask* voiceTaskOrder[maxWorkers];
    ThreadProcessingTask* layerTaskOrder[8];
    juce::OwnedArray<CoreThread> workers;
};

} // namespace MORVANTA
