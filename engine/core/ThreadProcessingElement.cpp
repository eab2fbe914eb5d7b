#include "engine/core/ThreadProcessingElement.h"

#include "engine/layer/SynthLayer.h"

namespace MORVANTA
{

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
    layer->render (numSamples);
}

} // namespace MORVANTA
