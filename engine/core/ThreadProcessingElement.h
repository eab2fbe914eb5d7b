#pragma once

#include <atomic>

class SynthLayer;

namespace MORVANTA
{

/** One piece of a render call that a worker thread may take over. The cost is a small
    integer estimate of the work, used to order the pieces and to judge whether a call pays
    for the hand-off.

    An element may have a successor that must wait for it: the successor runs, on the thread
    that finished the last of its predecessors, as soon as all of them are done. So a layer
    starts mixing while the voices of other layers are still rendering, with no barrier. */
class ThreadProcessingElement
{
public:
    virtual ~ThreadProcessingElement() = default;

    /** Does the work; runs on a worker (or on the audio thread). */
    virtual void process() noexcept = 0;

    /** Processes this element, then its successor if this was the last predecessor it
        waited for. */
    void processAndFollow() noexcept;

    /** Before a run: the successor forgets its predecessors of the last run. */
    void clearPredecessors() noexcept { predecessorsLeft.store (0, std::memory_order_relaxed); }
    /** Before a run: this element must finish before next may start. */
    void setSuccessor (ThreadProcessingElement* next) noexcept;
    /** Before a run: this element has no successor. */
    void clearSuccessor() noexcept { successor = nullptr; }

    int cost = 0;

private:
    ThreadProcessingElement* successor = nullptr;
    std::atomic<int> predecessorsLeft { 0 };
};

/** One voice group of one layer: renders its voices against the layer's per-block voice
    context and updates their activity bytes in the layer. */
class ThreadVoiceProcessingElement final : public ThreadProcessingElement
{
public:
    /** Points the element at voice group g of the layer and takes the group's current cost. */
    void set (SynthLayer& layerToRender, int groupIndex) noexcept;
    void process() noexcept override;

    SynthLayer* layer = nullptr;
    int group = 0;
};

/** One layer, once all its voices have rendered: decides whether its output is active, then
    mixes its voices through its insert effect and strip for n samples. */
class ThreadLayerProcessingElement final : public ThreadProcessingElement
{
public:
    /** Points the element at the layer and takes the layer's current cost. */
    void set (SynthLayer& layerToRender, int numSamples) noexcept;
    void process() noexcept override;

    SynthLayer* layer = nullptr;
    int numSamples = 0;
};

} // namespace MORVANTA
