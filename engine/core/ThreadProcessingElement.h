#pragma once

class SynthLayer;

namespace MORVANTA
{

/** One piece of a render call that a worker thread may take over. The cost is a small
    integer estimate of the work, so the heaviest pieces can be placed first and the
    workers' loads come out even. */
class ThreadProcessingElement
{
public:
    virtual ~ThreadProcessingElement() = default;

    /** Does the work; runs on a worker (or on the audio thread when no worker is there). */
    virtual void process() noexcept = 0;

    int cost = 0;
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

/** One layer: mixes its voices through its insert effect and strip for n samples. */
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
