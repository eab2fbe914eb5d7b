#pragma once

#include <cmath>

/** The constants every DSP block derives from its sample rate, recomputed
    only when the block is prepared so nothing divides or calls pow per sample.
    Per-sample coefficients are written for 44100 Hz; a one-pole coefficient is converted with
    timeConstantCoefficient so its time in seconds holds at every rate. */
struct SampleRateContext
{
    double sampleRate = 44100.0;
    float sampleRateF = 44100.0f;
    /** 0 for 44100, 1 for 48000, 2 for 88200, 3 for 96000, 4 for 192000; other rates leave it unchanged. */
    int rateIndex = 0;
    double samplePeriod = 0.0;
    float samplePeriodF = 0.0f;
    double halfPeriod = 0.0;
    double rateRatio = 1.0;       ///< sr / 44100
    float rateRatioF = 1.0f;
    double k = 1.0;               ///< 2 (1 - 0.5^r): the rate conversion of a coefficient of 0.5
    float kF = 1.0f;
    double inverseRatio = 1.0;    ///< r = 44100 / sr
    double growth = 1.0;          ///< 2^r - 1
    double growthF = 1.0;         ///< 2^r - 1 rounded to float precision
    double kCubed = 1.0;
    float kCubedF = 1.0f;
    double nyquist = 22050.0;
    double slowSmoothing = 0.002;
    float slowSmoothingF = 0.002f;
    float mediumSmoothingF = 0.005f;
    float verySlowSmoothingF = 0.0005f;
    float samplesPerMsF = 44.1f;
    double samplesPerMs = 44.1;
    double slowSmoothing2 = 0.002;
    float slowSmoothing2F = 0.002f;

    SampleRateContext() { setSampleRate (44100.0); }

    /** The per-sample coefficient c of a one-pole step y += (x - y) c, written for 44100 Hz,
        converted so the step takes as long in seconds at this rate: 1 - (1 - c)^r.
        k equals this only for c = 0.5; for the small coefficients of envelopes, followers and
        smoothers k c runs 16 % fast at 96 kHz and 22 % fast at 192 kHz. */
    double timeConstantCoefficient (double c) const noexcept
    {
        // Exactly c at 44100 Hz, so what was written for that rate keeps every bit.
        if (inverseRatio == 1.0)
            return c;
        return c >= 1.0 ? 1.0 : -std::expm1 (inverseRatio * std::log1p (-c));
    }

    /** A filter or LFO frequency limited to just below Nyquist: a host may run the engine
        at any rate down to 1 Hz, where a cookbook section set above Nyquist turns unstable and
        an LFO would step more than a cycle per sample. Unchanged at 44.1 kHz and above for
        every frequency the engine's blocks use up to 20 kHz. */
    double belowNyquist (double hz) const noexcept { return std::fmin (hz, 0.98 * nyquist); }

    /** A rate that is not positive and finite is ignored: it would turn every constant into Inf or NaN. */
    void setSampleRate (double sr)
    {
        if (! (sr > 0.0) || ! std::isfinite (sr))
            return;

        sampleRate = sr;
        sampleRateF = (float) sr;
        samplePeriod = 1.0 / sr;
        samplePeriodF = (float) samplePeriod;
        halfPeriod = 1.0 / (2.0 * sr);
        rateRatio = sr / 44100.0;
        rateRatioF = (float) rateRatio;
        inverseRatio = 44100.0 / sr;
        k = 2.0 * (1.0 - std::pow (0.5, inverseRatio));
        kF = (float) k;
        growth = std::pow (2.0, inverseRatio) - 1.0;
        growthF = (double) (float) growth;
        kCubed = k * k * k;
        kCubedF = (float) kCubed;
        nyquist = 0.5 * sr;
        // The smoothers are one-pole glides: their times in seconds hold at every rate.
        slowSmoothing = timeConstantCoefficient (0.002);
        slowSmoothingF = (float) slowSmoothing;
        mediumSmoothingF = (float) timeConstantCoefficient (0.005);
        verySlowSmoothingF = (float) timeConstantCoefficient (0.0005);
        samplesPerMsF = (float) sr * 0.001f;
        samplesPerMs = 0.001 * sr;
        slowSmoothing2 = slowSmoothing;
        slowSmoothing2F = (float) slowSmoothing2;

        if (sr == 44100.0)       rateIndex = 0;
        else if (sr == 48000.0)  rateIndex = 1;
        else if (sr == 88200.0)  rateIndex = 2;
        else if (sr == 96000.0)  rateIndex = 3;
        else if (sr == 192000.0) rateIndex = 4;
    }
};
