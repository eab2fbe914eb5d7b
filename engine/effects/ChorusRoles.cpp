/*
 * Turns each role's few controls into settings of the shared two-voice chorus block. An activation
 * writes the role's constants and then calls the same per-control functions that serve later
 * control moves, so both paths apply one mapping. No state is kept here; it all lives in the
 * effect passed in.
 */
#include "engine/effects/ChorusRoles.h"

#include "engine/effects/ChorusEffect.h"

namespace
{
    constexpr float triangle = 0.0f;
    constexpr float sine = 0.34f;    // rounds to waveform 2

    // Rounds 0..1 to the nearest of steps + 1 choices: with two steps, 0.2 gives 0, 0.25 gives 1
    // and 0.75 gives 2.
    int choice (float v, int steps) noexcept { return (int) ((float) steps * v + 0.5f); }

    void setBothWaveforms (ChorusEffect& fx, float w) noexcept
    {
        fx.setWaveform (w);
        fx.setWaveform2 (w);
    }
}

namespace ChorusRoles
{
void activateChorus (ChorusEffect& fx, float speed, float mode, float stereo) noexcept
{
    fx.resyncPhases();
    fx.setLfosLinked (1.0f);
    setBothWaveforms (fx, triangle);
    fx.setDepth (0.316f);
    fx.setDelayOffset (0.278f);
    fx.setDepth2 (0.964f);
    fx.setDelayOffset2 (0.19f);
    fx.setPhaseOffset (stereo);
    fx.setPhaseOffset2 (stereo);
    fx.setFeedback (0.0f);
    setChorusSpeed (fx, speed);
    setChorusMode (fx, mode);
    setChorusStereo (fx, stereo);
}

void setChorusSpeed (ChorusEffect& fx, float v) noexcept
{
    static constexpr float rates[] = { 0.244f, 0.452f, 0.628f };
    const int speed = choice (v, 2);
    // Clamped because v is not range-checked before it picks a table entry: 1.5 would give choice
    // 3.
    const float rate = rates[speed < 0 ? 0 : (speed > 2 ? 2 : speed)];
    fx.setLfoRate (rate);
    fx.setLfoRate2 (rate);
}

void setChorusMode (ChorusEffect& fx, float v) noexcept
{
    // The mode only switches the second voice, on from 0.5 upwards; the first voice keeps its
    // level.
    fx.setLevel2 (choice (v, 1) >= 1 ? 1.0f : 0.0f);
}

void setChorusStereo (ChorusEffect& fx, float v) noexcept
{
    fx.setPhaseOffset (v);
    fx.setPhaseOffset2 (v);
    // A zero offset gives a mono sweep only if both sides' accumulators agree, so they are aligned
    // here.
    if (v == 0.0f)
        fx.resyncPhases();
}

void activateFlanger (ChorusEffect& fx, float depth, float rate, float feedback, float invert) noexcept
{
    fx.setLevel (1.0f);
    fx.setLevel2 (0.0f);
    setBothWaveforms (fx, sine);
    fx.setDelayOffset (0.001f);
    fx.setDepth2 (0.06f);
    fx.setDelayOffset2 (0.001f);
    fx.setPhaseOffset (0.1f);
    setFlangerDepth (fx, depth);
    setFlangerRate (fx, rate);
    setFlangerFeedback (fx, feedback);
    setFlangerInvert (fx, invert);
}

// Squaring gives finer control at small depths: 0.5 becomes 0.25.
void setFlangerDepth (ChorusEffect& fx, float v) noexcept { fx.setDepth (v * v); }
void setFlangerRate (ChorusEffect& fx, float v) noexcept { fx.setLfoRate (v); }
void setFlangerFeedback (ChorusEffect& fx, float v) noexcept { fx.setFeedback (v); }
void setFlangerInvert (ChorusEffect& fx, float v) noexcept { fx.setFeedbackSign (v >= 0.5f ? -1.0f : 1.0f); }

void activateEnsemble (ChorusEffect& fx, float mode, float stereo) noexcept
{
    fx.setLfosLinked (0.0f);
    fx.setLevel (1.0f);
    fx.setLevel2 (1.0f);
    setBothWaveforms (fx, sine);
    fx.setFeedback (0.0f);
    setEnsembleMode (fx, mode);
    setEnsembleStereo (fx, stereo);
}

void setEnsembleMode (ChorusEffect& fx, float v) noexcept
{
    const bool wide = choice (v, 1) >= 1;
    fx.setDepth (wide ? 0.072f : 0.048f);
    fx.setDelayOffset (0.024f);
    fx.setDepth2 (wide ? 0.152f : 0.06f);
    fx.setDelayOffset2 (wide ? 0.0f : 0.028f);
    fx.setLfoRate (0.82f);
    fx.setLfoRate2 (wide ? 0.5f : 0.564f);
}

void setEnsembleStereo (ChorusEffect& fx, float v) noexcept
{
    // The setter multiplies by pi, so full stereo shifts the first voice by about 0.48 rad and the
    // second by half a cycle.
    fx.setPhaseOffset (0.152f * v);
    fx.setPhaseOffset2 (v);
    if (v == 0.0f)
        fx.resyncPhases();
}

// True means that the id is known, even if the setter ignored the value.
bool setGlobalParameter (ChorusEffect& fx, int id, float v) noexcept
{
    switch (id)
    {
        // The first voice follows at two thirds, so above zero the two delays differ: 0.9 gives
        // 0.6 and 0.9.
        case 243: fx.setDelayOffset (0.6666f * v); fx.setDelayOffset2 (v); return true;
        case 244: fx.setDepth (0.6666f * v); fx.setDepth2 (v); return true;
        case 245: fx.setLfoRate (0.9f * v); fx.setLfoRate2 (v); return true;
        case 246: fx.setLevel2 (v); return true;
        case 247: fx.setLowCutFrequency (v); return true;
        case 248:
            if (v == 0.0f)
                fx.resyncPhases();
            fx.setPhaseOffset (v);
            fx.setPhaseOffset2 (v);
            return true;
        case 209: fx.setReturnEqEnabled (v >= 0.5f); return true;
        case 210: fx.setReturnEqGain210 (v); return true;
        case 211: fx.setReturnEqGain211 (v); return true;
        case 212: fx.setReturnEqMidFrequency (v); return true;
        case 213: fx.setReturnEqGain213 (v); return true;
        default: return false;
    }
}
}
