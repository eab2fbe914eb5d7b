#include "engine/core/ThreadProcessingElement.h"

#include "engine/layer/SynthLayer.h"

namespace MORVANTA
{

void ThreadVoiceProcessingElement::set (SynthLayer& layerToRender, int voiceIndex) noexcept
{
    layer = &layerToRender;
    voice = voiceIndex;
    cost = layerToRender.getVoice (voiceIndex).getRenderCost (&layerToRender.getBlockHeader());
}

void ThreadVoiceProcessingElement::process() noexcept
{
    layer->renderVoice (voice);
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
