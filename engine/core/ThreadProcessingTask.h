#pragma once

#include <memory>

#include "engine/core/ThreadProcessingElement.h"

namespace MORVANTA
{

/** The list of work elements handed to one worker for one stage of a render call.
    The list storage is made once at full capacity; filling it never allocates. */
class ThreadProcessingTask
{
public:
    explicit ThreadProcessingTask (int capacity);
    virtual ~ThreadProcessingTask() = default;

    ThreadProcessingTask (const ThreadProcessingTask&) = delete;
    ThreadProcessingTask& operator= (const ThreadProcessingTask&) = delete;

    void clear() noexcept { load = 0; numElements = 0; }
    /** Appends the element and adds its cost to the load; a full list takes nothing more. */
    void add (ThreadProcessingElement& element) noexcept;
    /** Processes every element in list order. */
    void process() noexcept;

    int getLoad() const noexcept { return load; }
    int getNumElements() const noexcept { return numElements; }
    int getCapacity() const noexcept { return capacity; }
    const ThreadProcessingElement* getElement (int i) const noexcept { return elements[i]; }

    /** Sorts the elements by cost, highest first, and gives each in turn to the task with
        the smallest load (the lowest index on a tie); then sorts the task pointers by load,
        lowest first. Both arrays are reordered in place; nothing allocates. */
    static void distribute (ThreadProcessingElement** elementOrder, int numElementsToPlace,
                            ThreadProcessingTask** tasks, int numTasks) noexcept;

private:
    std::unique_ptr<ThreadProcessingElement*[]> elements;
    int capacity = 0;
    int numElements = 0;
    int load = 0;
};

/** A worker's voice list: room for every voice of the eight layers. */
class ThreadVoiceProcessingTask final : public ThreadProcessingTask
{
public:
    static constexpr int maxElements = 256;
    ThreadVoiceProcessingTask() : ThreadProcessingTask (maxElements) {}
};

/** A worker's layer list: room for the eight layers. */
class ThreadLayerProcessingTask final : public ThreadProcessingTask
{
public:
    static constexpr int maxElements = 8;
    ThreadLayerProcessingTask() : ThreadProcessingTask (maxElements) {}
};

} // namespace MORVANTA
