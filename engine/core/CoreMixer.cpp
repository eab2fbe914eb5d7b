/*
 * Keeps the effective send gains in step with the knobs: each setter stores its raw value, then
 * recomputes through updateSend the sends that depend on it.
 */
#include "engine/core/CoreMixer.h"

void CoreMixer::setLayerLevel (int layer, float v) noexcept
{
    // Stored before the loop because updateSend multiplies by it in mode 0: a knob at 0.5 gives
    // 0.2219, so a raw send of 0.5 becomes about 0.111.
    level[layer] = levelCurve (v);
    effective[layer][numEffects] = level[layer];
    for (int j = 0; j < numEffects; ++j)
        updateSend (layer, j);
}

void CoreMixer::setSendMode (int layer, bool independentOfLevel) noexcept
{
    sendMode[layer] = independentOfLevel ? 1 : 0;
    for (int j = 0; j < numEffects; ++j)
        updateSend (layer, j);
}

void CoreMixer::setSend (int layer, int effect, float v) noexcept
{
    sends[layer][effect] = v;
    updateSend (layer, effect);
}

void CoreMixer::setEffectOn (int effect, bool on) noexcept
{
    effectOn[effect] = on ? 1 : 0;
    // Switching back on restores every layer's send from the stored raw value.
    for (int l = 0; l < numLayers; ++l)
        updateSend (l, effect);
}

void CoreMixer::updateSend (int layer, int effect) noexcept
{
    float send = 0.0f;
    if (effectOn[effect] != 0)
        send = sendMode[layer] != 0 ? sends[layer][effect] : sends[layer][effect] * level[layer];
    effective[layer][effect] = send;
}
