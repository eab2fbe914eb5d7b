#include "engine/core/CoreThreadPool.h"

#include <algorithm>
#include <juce_audio_basics/juce_audio_basics.h>

namespace MORVANTA
{

CoreThreadPool::CoreThreadPool (int processorCores)
{
    const int n = juce::jlimit (1, maxWorkers, processorCores);
    numVoiceTasks = n;
    numLayerTasks = std::min (n, 8);

    voiceTasks.reset (new ThreadVoiceProcessingTask[(size_t) n]);
    for (int i = 0; i < n; ++i)
        voiceTaskList[i] = voiceTaskOrder[i] = &voiceTasks[i];
    for (int i = 0; i < 8; ++i)
        layerTaskList[i] = layerTaskOrder[i] = &layerTasks[i];

    if (n < 2)
        return;

    for (int i = 0; i < n; ++i)
    {
        auto* worker = workers.add (new CoreThread (i));
        if (! worker->start())
            break;
    }

    // A partial pool could not serve every task: render on the calling thread instead.
    if (workers.size() != n || ! workers.getLast()->isThreadRunning())
    {
        for (auto* worker : workers)
            worker->signalThreadShouldExit();
        workers.clear();
    }
}

CoreThreadPool::~CoreThreadPool()
{
    // Every worker is told first, so they wind down together rather than one by one.
    for (auto* worker : workers)
    {
        worker->signalThreadShouldExit();
        worker->notify();
    }
    workers.clear();
}

void CoreThreadPool::runVoiceElements (ThreadProcessingElement** elementOrder, int numElements) noexcept
{
    run (elementOrder, numElements, voiceTaskList, voiceTaskOrder, numVoiceTasks);
}

void CoreThreadPool::runLayerElements (ThreadProcessingElement** elementOrder, int numElements) noexcept
{
    run (elementOrder, numElements, layerTaskList, layerTaskOrder, numLayerTasks);
}

void CoreThreadPool::run (ThreadProcessingElement** elementOrder, int numElements,
                          ThreadProcessingTask* const* tasks, ThreadProcessingTask** taskOrder, int numTasks) noexcept
{
    std::copy (tasks, tasks + numTasks, taskOrder);
    ThreadProcessingTask::distribute (elementOrder, numElements, taskOrder, numTasks);

    const bool denormalsDisabled = juce::FloatVectorOperations::areDenormalsDisabled();
    for (int i = 0; i < numTasks; ++i)
        if (i >= workers.size() || ! workers.getUnchecked (i)->handOut (*taskOrder[i], denormalsDisabled))
            taskOrder[i]->process();

    for (int i = 0; i < numTasks && i < workers.size(); ++i)
        workers.getUnchecked (i)->waitUntilDone();
}

} // namespace MORVANTA
