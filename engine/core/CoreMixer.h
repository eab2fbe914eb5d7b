#pragma once

#include <cstdint>

/** The core's mixer arrays: per layer the level and the three raw sends with their send
    mode, per global effect the on flag, the return level and the pan; and the effective
    values the render reads. An effect that is off receives nothing; a layer in send mode 0
    sends in proportion to its level. */
class CoreMixer
{
public:
    static constexpr int numLayers = 8;
    static constexpr int numEffects = 3;

    /** Gain of a level knob: 0 at 0, 0.2219 at 0.5, 1.0 (0 dB) at 0.8, 4.0 (+12 dB) at 1. */
    static float levelCurve (float v) noexcept
    {
        const float x = (v - 1.2283115f) / -0.0869876f;
        return v * 31.555044f / (x * x + 1.0f);
    }

    void setLayerLevel (int layer, float v) noexcept;
    void setSendMode (int layer, bool independentOfLevel) noexcept;
    void setSend (int layer, int effect, float v) noexcept;
    void setEffectOn (int effect, bool on) noexcept;
    void setReturnLevel (int effect, float v) noexcept { returnLevel[effect] = levelCurve (v); }
    void setReturnPan (int effect, float v) noexcept { returnPan[effect] = 2.0f * v; }

    /** How an effect's return reaches its output pair after pan P (0 to 2) and level G:
        a = min(P, 1), b = min(2 - P, 1); L' = (b L + (1 - a) R) G, R' = ((1 - b) L + a R) G. */
    struct ReturnMatrix { float leftFromLeft, leftFromRight, rightFromLeft, rightFromRight; };
    ReturnMatrix getReturnMatrix (int effect) const noexcept
    {
        const float p = returnPan[effect], g = returnLevel[effect];
        const float a = p < 1.0f ? p : 1.0f;
        const float b = 2.0f - p < 1.0f ? 2.0f - p : 1.0f;
        return { b * g, (1.0f - a) * g, (1.0f - b) * g, a * g };
    }

    float getLayerLevel (int layer) const noexcept { return effective[layer][numEffects]; }
    float getEffectiveSend (int layer, int effect) const noexcept { return effective[layer][effect]; }
    float getRawSend (int layer, int effect) const noexcept { return sends[layer][effect]; }
    bool isEffectOn (int effect) const noexcept { return effectOn[effect] != 0; }
    bool isSendIndependentOfLevel (int layer) const noexcept { return sendMode[layer] != 0; }
    float getReturnLevel (int effect) const noexcept { return returnLevel[effect]; }
    /** 0 to 2, centre 1. */
    float getReturnPan (int effect) const noexcept { return returnPan[effect]; }

private:
    void updateSend (int layer, int effect) noexcept;

    float level[numLayers] {};
    uint8_t sendMode[numLayers] {};
    float sends[numLayers][numEffects] {};
    /** Per layer: FX1, FX2 and FX3 sends, then the level, as the render reads them. */
    float effective[numLayers][numEffects + 1] {};
    float returnLevel[numEffects] {};
    uint8_t effectOn[numEffects] {};
    float returnPan[numEffects] {};
};
