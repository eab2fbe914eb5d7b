#pragma once

#include <memory>
#include <vector>

#include "engine/dsp/LookupTables.h"
#include "engine/layer/SynthLayer.h"

/** A layer wired the way the engine core wires it: shared tables, its own voice settings,
    prepared, and driven block by block as the render drivers drive it. */
struct LayerTestRig
{
    explicit LayerTestRig (double sampleRate = 44100.0, int blockSize = 512) : block (blockSize)
    {
        tables.prepare (sampleRate);
        layer = std::make_unique<SynthLayer> (tables.bandLimitedStep.data(), tables.bandLimitedStepOffset);
        layer->setSharedTables (tables);
        layer->setVoiceSettings (&settings);
        layer->prepare (blockSize, sampleRate);
    }

    /** A plain audible patch: full saw, gate-like envelope 1 as amplitude, filter open. */
    void setPlainPatch()
    {
        SynthLayer& l = *layer;
        l.setSourceMixer72 (1.0f);
        l.setSourceMixer71 (0.0f);
        l.setSourceMixer73 (0.0f);
        l.setSourceMixer75 (0.0f);
        l.setEnvelope101 (true);
        l.setEnvelope102 (3);       // trigger mode 0: every note
        l.setEnvelope103 (0.0f);
        l.setEnvelope104 (0.5f);
        l.setEnvelope105 (1.0f);
        l.setEnvelope106 (0.2f);
        l.setEnvelope107 (true);
        l.setEnvelope108 (3);
        l.setEnvelope109 (0.0f);
        l.setEnvelope110 (0.5f);
        l.setEnvelope111 (1.0f);
        l.setEnvelope112 (0.2f);
        l.setSourceMixer100 (3);    // amplitude from envelope 1
        l.setFilter84 (2);          // low-pass
        l.setFilter86 (1.0f, true);
        l.setFilter92 (0.0f, true);
        l.setFilter95 (0.0f, true);
        l.setPitchSync61 (true);
        l.setMasterParameter176 (1.0f);
        l.setPan (1.0f);
        l.setPortamentoTime (0.0f);
        l.setFilterMode (0);
    }

    /** One engine block for this layer: begin, voices, output flag, layer render. */
    void renderBlock (int count)
    {
        layer->beginBlock (count);
        layer->renderVoices();
        layer->updateOutputActive();
        layer->render (count);
    }

    /** Renders n samples in blocks and appends the layer output (only what the core would mix). */
    void render (int n)
    {
        while (n > 0)
        {
            const int count = n < block ? n : block;
            renderBlock (count);
            const bool active = layer->isOutputActive();
            for (int i = 0; i < count; ++i)
            {
                left.push_back (active ? layer->getOutputLeft()[i] : 0.0f);
                right.push_back (active ? layer->getOutputRight()[i] : 0.0f);
            }
            n -= count;
        }
    }

    int block;
    LookupTables tables;
    VoiceSettings settings;
    std::unique_ptr<SynthLayer> layer;
    std::vector<float> left, right;
};
