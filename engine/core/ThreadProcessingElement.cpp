/*
 * Runs a piece of render work and then, through an atomic countdown, the piece that waited for it.
 * A voice or layer element needs set() before process(), which uses the stored layer unchecked.
 */
#include "engine/core/ThreadProcessingElement.h"

#include "engine/layer/SynthLayer.h"

namespace MORVANTA
{

// With three predecessors the counter starts at 3; fetch_sub returns 3, 2, then 1, and the thread
// that gets 1 runs the successor.
void ThreadProcessingElement::processAndFollow() noexcept
{
    process();
    // acq_rel: the thread that runs the successor sees every predecessor's writes.
    if (successor != nullptr && successor->predecessorsLeft.fetch_sub (1, std::memory_order_acq_rel) == 1)
        successor->processAndFollow();
}

void ThreadProcessingElement::setSuccessor (ThreadProcessingElement* next) noexcept
{
    successor = next;
    if (next != nullptr)
        next->predecessorsLeft.fetch_add (1, std::memory_order_relaxed);
}

void ThreadVoiceProcessingElement::set (SynthLayer& layerToRender, int groupIndex) noexcept
{
    layer = &layerToRender;
    group = groupIndex;
    cost = layerToRender.getVoiceGroupCost (groupIndex);
}

void ThreadVoiceProcessingElement::process() noexcept
{
    layer->renderVoiceGroup (group);
}

void ThreadLayerProcessingElement::set (SynthLayer& layerToRender, int count) noexcept
{
    layer = &layerToRender;
    numSamples = count;
    cost = layerToRender.getRenderCost();
}

void ThreadLayerProcessingElement::process() noexcept
{
    layer->updateOutputActive();
    layer->render (numSamples);
}

} // namespace MORVANTA
