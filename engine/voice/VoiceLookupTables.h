#pragma once

#include "engine/dsp/LookupTables.h"

/** The sixteen shared lookup tables a voice reads, by role. The engine core owns them;
    a voice only holds the pointers the layer hands it. */
struct VoiceLookupTables
{
    const float* noteFrequency = nullptr;      ///< 736 semitones, entry 36 = MIDI note 0
    const float* finePitch = nullptr;          ///< 1024 steps of 1/1024 semitone
    const float* amplitudeCurve = nullptr;     ///< 32768: the soft-knee amplitude curve
    const float* cutoffGain = nullptr;         ///< 32768: input compensation near the top cutoffs
    const float* resonanceGain = nullptr;      ///< 32768: resonance compensation below r = 0.792
    const float* saturation = nullptr;         ///< 32768: 0.33333 tanh over -5..5
    const float* decibels = nullptr;           ///< 32768: 20 log10(i / 32768)
    const float* quarterCoarseDecay = nullptr; ///< 4000: pole per 100 Hz at a quarter of the rate
    const float* quarterFineDecay = nullptr;   ///< 4096: pole per 100/4096 Hz at a quarter of the rate
    const float* correction1 = nullptr;        ///< 32768: per-rate feedback interpolation
    const float* correction2 = nullptr;        ///< 32768: per-rate resonance scale
    const float* topCutoffGain = nullptr;      ///< 32768: gain loss above 18 kHz at 44.1 kHz
    const float* coarseDecay = nullptr;        ///< 4000: pole per 100 Hz
    const float* fineDecay = nullptr;          ///< 4096: pole per 100/4096 Hz
    const float* correction3 = nullptr;        ///< 32768: per-rate gain term
    const float* highCutoffScale = nullptr;    ///< 32768: 5 down to 5e-30

    /** The voice's tables out of the engine's shared ones. */
    static VoiceLookupTables of (const LookupTables& t) noexcept
    {
        VoiceLookupTables v;
        v.noteFrequency = t.noteFrequency.data();
        v.finePitch = t.finePitchRatio.data();
        v.amplitudeCurve = t.amplitudeCurve.data();
        v.cutoffGain = t.cutoffGain.data();
        v.resonanceGain = t.resonanceGain.data();
        v.saturation = t.saturation.data();
        v.decibels = t.amplitudeToDb.data();
        v.quarterCoarseDecay = t.quarterRateCoarseDecay.data();
        v.quarterFineDecay = t.quarterRateFineDecay.data();
        v.correction1 = t.feedbackCorrection.data();
        v.correction2 = t.resonanceCorrection.data();
        v.topCutoffGain = t.gainCompensation.data();
        v.coarseDecay = t.coarseDecay.data();
        v.fineDecay = t.fineDecay.data();
        v.correction3 = t.gainCorrection.data();
        v.highCutoffScale = t.highCutoffScale.data();
        return v;
    }
};

/** Table index of x: truncated and clamped to 0..last; NaN reads entry 0. */
inline int clampedTableIndex (float x, int last) noexcept
{
    x = x > 0.0f ? x : 0.0f;
    x = x < (float) last ? x : (float) last;
    return (int) x;
}
