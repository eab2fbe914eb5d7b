#pragma once

#include "engine/voice/VoiceLookupTables.h"

/** The voice's four-stage ladder with saturated feedback, as low-, band- and high-pass.
    The fine path runs the ladder four times per sample between half-band interpolator
    and decimator stages; the economy path runs it once and corrects its feedback and
    gain with curves fitted per standard sample rate. Cutoffs are in semitones. */
class VoiceLadderFilter
{
public:
    enum Type { lowPass = 0, bandPass = 1, highPass = 2 };

    /** Pole coefficients for one cutoff, looked up once per sample. */
    struct Coefficients
    {
        float warped;       ///< warped cutoff in Hz, limited to 106754.96
        float ladder;       ///< stage pole
        float highPass;     ///< high-pass section pole
    };

    void clear() noexcept { *this = VoiceLadderFilter(); }

    /** The high-pass chain alone, cleared when the filter type changes. */
    void clearHighPassChain() noexcept { highPassChain = HighPassChain(); }

    float getLastWarpedCutoff() const noexcept { return lastWarpedCutoff; }

    /** Cutoff in semitones to the warped cutoff and the pole pair of a table pair. */
    static Coefficients coefficients (float semitones, const VoiceLookupTables& t,
                                      const float* coarse, const float* fine, bool wantHighPass) noexcept
    {
        float f = pitchToFrequency (semitones, t);
        f = f < 100000.0f ? f : 100000.0f;  // the warp saturates long before; keeps the cubic finite
        const float c = ((f * 6.6170946e-10f - 1.6163827e-05f) * f + 0.99755466f) * f + 0.37437332f;
        Coefficients k;
        k.warped = c < 106754.96f ? c : 106754.96f;
        k.ladder = pole (k.warped * 0.01f, coarse, fine);
        k.highPass = wantHighPass ? pole (c * 0.01f < 3900.0f ? c * 0.01f : 3900.0f, coarse, fine) : 0.0f;
        return k;
    }

    /** Semitones (note 0 = 8.18 Hz) to Hz through the coarse and fine pitch tables. */
    static float pitchToFrequency (float semitones, const VoiceLookupTables& t) noexcept
    {
        float x = semitones + 36.0f;
        x = x > 0.0f ? x : 0.0f;
        x = x < 735.0f ? x : 735.0f;
        const int whole = (int) x;
        return t.noteFrequency[whole] * t.finePitch[(int) ((x - (float) whole) * 1024.0f)];
    }

    /** Per-sample factors of the 4x path that depend only on cutoff and resonance. */
    struct FineFactors
    {
        float inputScale;   ///< compensation x 0.5 x the oversampling's 0.25
        float feedback;     ///< k
        float outputScale;  ///< band-pass gain at high cutoffs, else 1
    };

    static FineFactors fineFactors (float s, float r, int type, const VoiceLookupTables& t) noexcept
    {
        const float R = r < 0.792f ? t.resonanceGain[clampedTableIndex (r * 41373.74f, 32767)] : 1.0f;
        float comp = 1.0f, factor = 3.88f;
        if (s >= 152.0f)
        {
            comp = 1.0f - 0.43435022f * R;
            factor = 1.6402048f;
        }
        else if (s > 133.62756f)
        {
            comp = 1.0f - t.cutoffGain[clampedTableIndex ((s - 133.0f) * 1724.6316f, 32767)] * R;
            factor = 1.0f / (s * 0.019156313f - 2.3020794f);
        }
        return { 0.5f * comp * 0.25f, r * factor * 0.5f, type == bandPass ? highCutoffScale (s, t) : 1.0f };
    }

    /** One sample of the 4x path: four ladder runs between two half-band stages up and down. */
    template <int type>
    [[gnu::always_inline]] float processFine (float input, const FineFactors& ff, const Coefficients& k, const float* saturation) noexcept
    {
        const float x = input * ff.inputScale + 0.016f * 0.25f;
        const float up1 = interpolator1.run (x);
        decimator1.run (fineStep<type> (interpolator2.run (up1), ff.feedback, k, saturation));
        decimator2.run (decimator1.run (fineStep<type> (interpolator2.run (0.0f), ff.feedback, k, saturation)));
        const float up2 = interpolator1.run (x);
        decimator1.run (fineStep<type> (interpolator2.run (up2), ff.feedback, k, saturation));
        return decimator2.run (decimator1.run (fineStep<type> (interpolator2.run (0.0f), ff.feedback, k, saturation)))
               * ff.outputScale;
    }

    /** Economy-path corrections that depend only on cutoff and resonance. */
    struct Corrections
    {
        float interpolation, resonanceScale, gain, outputScale;
    };

    /** The fitted corrections of rate class rateIndex (0..4) at warped cutoff c. */
    static Corrections corrections (float c, float s, float r, int type, int rateIndex, const VoiceLookupTables& t) noexcept;

    /** One sample of the 1x path. */
    template <int type>
    [[gnu::always_inline]] float processEconomy (float input, float r, const Corrections& cor, const Coefficients& k,
                          const float* saturation) noexcept
    {
        lastWarpedCutoff = k.warped;
        const float x = input * 0.5f + 0.016f;
        const float feedback = cor.resonanceScale * r * 3.88f;
        const float b = economyFeedback;
        const float y4 = runLadder (x * 0.5f - saturate (feedback * b, saturation), k.ladder);
        economyFeedback = cor.interpolation * (y4 - previousStage4) + previousStage4;
        previousStage4 = y4;

        if constexpr (type == lowPass)
            return cor.gain * y4 * 4.0f;
        else if constexpr (type == bandPass)
            return highPassChain.run (cor.gain * y4 * 4.0f, k.highPass) * cor.outputScale;
        else
            return highPassChain.run (((x - 0.666f * 3.88f * r * b * cor.gain) - y4) * 1.7f, k.highPass) * cor.outputScale;
    }

    /** Runtime choice of path and type, for callers outside the voice's loop. */
    float process (float input, float s, float r, int type, bool economy, int rateIndex, const Coefficients& k,
                   const VoiceLookupTables& t) noexcept
    {
        if (economy)
        {
            const auto cor = corrections (k.warped, s, r, type, rateIndex, t);
            return type == lowPass ? processEconomy<lowPass> (input, r, cor, k, t.saturation)
                 : type == bandPass ? processEconomy<bandPass> (input, r, cor, k, t.saturation)
                                    : processEconomy<highPass> (input, r, cor, k, t.saturation);
        }
        const auto ff = fineFactors (s, r, type, t);
        return type == lowPass ? processFine<lowPass> (input, ff, k, t.saturation)
             : type == bandPass ? processFine<bandPass> (input, ff, k, t.saturation)
                                : processFine<highPass> (input, ff, k, t.saturation);
    }

private:
    struct Allpass
    {
        float x1 = 0.0f, y1 = 0.0f;
        float run (float x, float c) noexcept
        {
            const float y = (x - y1) * c + x1 + 1.0e-20f;
            x1 = x;
            y1 = y;
            return y;
        }
    };

    /** Polyphase half-band section: A on this input plus B's output of the previous run. */
    struct HalfBandPair
    {
        Allpass a, b;
        float run (float x) noexcept
        {
            const float out = a.run (x, 0.6457318f) + b.y1;
            b.run (x, 0.9585033f);
            return out;
        }
    };

    /** Three first-order high-pass sections run as a pipeline. */
    struct HighPassChain
    {
        float y[3] {}, x[3] {};
        float run (float in, float g) noexcept
        {
            const float h = (g + 1.0f) * 0.5f;
            const float in2 = y[0], in3 = y[1];
            y[0] = g * y[0] + (in - x[0]) * h + 1.0e-20f;
            x[0] = in;
            y[1] = g * y[1] + (in2 - x[1]) * h + 1.0e-20f;
            x[1] = in2;
            y[2] = g * y[2] + (in3 - x[2]) * h + 1.0e-20f;
            x[2] = in3;
            return y[2];
        }
    };

    /** A fitted correction: a constant up to `low`, the table from there to `high`, a constant above. */
    struct Piece
    {
        float low, lowValue, scale, high, highValue;
        float at (float c, const float* table) const noexcept
        {
            if (c <= low)
                return lowValue;
            if (c < high)
                return table[clampedTableIndex ((c - low) * scale, 32767)];
            return highValue;
        }
    };

    static float pole (float hundredsOfHz, const float* coarse, const float* fine) noexcept
    {
        const int j = clampedTableIndex (hundredsOfHz, 3999);
        float frac = (hundredsOfHz - (float) j) * 4096.0f;
        frac = frac > 0.0f ? frac : 0.0f;
        return coarse[j] * fine[frac < 4095.0f ? (int) frac : 4095];
    }

    static float saturate (float u, const float* saturation) noexcept
    {
        // Beyond +-5 the curve's end values hold, so the stage input stays bounded.
        return saturation[clampedTableIndex ((u + 5.0f) * 3276.7f, 32767)];
    }

    /** One oversampled ladder run; b is the sum of the two latest fourth-stage outputs. */
    template <int type>
    float fineStep (float w, float feedback, const Coefficients& k, const float* saturation) noexcept
    {
        const float b = stage[3] + previousStage4;
        previousStage4 = stage[3];
        const float y4 = runLadder (w - saturate (feedback * b, saturation), k.ladder);
        if constexpr (type == lowPass)
            return y4;
        else if constexpr (type == bandPass)
            return highPassChain.run (y4, k.highPass);
        else
            return highPassChain.run (((w - 0.333f * feedback * b) - y4) * 0.85f, k.highPass);
    }

    static float highCutoffScale (float s, const VoiceLookupTables& t) noexcept
    {
        return s <= 137.0f ? 5.0f : t.highCutoffScale[clampedTableIndex ((s - 137.0f) * 65.536f, 32767)];
    }

    float runLadder (float in, float g) noexcept
    {
        float s = in;
        for (float& y : stage)
            s = y = s - (s - y) * g + 1.0e-20f;
        return s;
    }

    float stage[4] {};
    float previousStage4 = 0.0f;
    float economyFeedback = 0.0f;
    HighPassChain highPassChain;
    HalfBandPair interpolator1, interpolator2, decimator1, decimator2;
    float lastWarpedCutoff = 0.0f;
};

inline VoiceLadderFilter::Corrections VoiceLadderFilter::corrections (float c, float s, float r, int type, int rateIndex,
                                                                   const VoiceLookupTables& t) noexcept
{
    struct RateCurves { Piece a, q, t; };
    static constexpr RateCurves curves[5] = {
        { { 125.0f, 0.117214f, 1.4979657f, 22000.0f, 1.0f },
          { 250.0f, 1.00034f, 1.5065747f, 22000.0f, 0.06648f },
          { 0.0f, 1.0f, 0.0f, 0.0f, 1.0f } },
        { { 50.5518f, 0.116f, 32768.0f / 23369.771f, 23420.324f, 0.806073f },
          { 249.361f, 1.0f, 32768.0f / 37854.74f, 38104.098f, 0.11959f },
          { 11140.958f, 1.0f, 32768.0f / 26963.14f, 38104.098f, 0.29054594f } },
        { { 49.80514f, 0.0f, 1.4928341f, 20842.3f, 0.663032f },
          { 995.9276f, 1.0f, 1.5600784f, 20842.3f, 0.0f },
          { 18366.0f, 1.0f, 3.791715f, 20825.0f, 0.184742f } },
        { { 49.821857f, 0.0f, 1.5710317f, 20907.453f, 0.522269f },
          { 996.0935f, 1.0f, 1.4646908f, 23655.043f, 8.620664e-06f },
          { 20907.453f, 1.0f, 13.0588255f, 23416.715f, 0.19587082f } },
        { { 49.838585f, 0.0f, 1.5511895f, 21174.271f, 0.351962f },
          { 998.86273f, 1.0f, 1.4648721f, 23368.05f, 0.0001559174f },
          { 21174.271f, 1.0f, 14.863619f, 23378.85f, 0.2058991f } },
    };
    const int index = rateIndex >= 0 && rateIndex < 5 ? rateIndex : 0;
    const RateCurves& rc = curves[index];

    Corrections out;
    out.interpolation = rc.a.at (c, t.correction1);
    out.resonanceScale = rc.q.at (c, t.correction2);

    // The compensations are fitted for r >= 0; a negative sum would reach their poles.
    const float rp = r > 0.0f ? r : 0.0f;
    if (index == 0)
    {
        const float h = 0.25f * rp;
        const float m = 7.3333335f * h / (6.3333335f * h + 1.0f);
        out.gain = 1.0f;
        if (c >= 22000.0f)
            out.gain = 1.0f - 0.74f * m;
        else if (c >= 18000.0f)
            out.gain = 1.0f - m * t.topCutoffGain[clampedTableIndex ((c - 18000.0f) * 8.192f, 32767)];
    }
    else
    {
        const float term = 1.0f - rc.t.at (c, t.correction3);
        if (index == 3)
            out.gain = 1.0f - term * (0.032193936f * rp + 0.9261738f * rp / (rp + 0.20700735f));
        else
            out.gain = 1.0f - term * (rp / (0.8126114f * rp + 0.72848415f) + 0.0008278671f);
    }
    out.outputScale = 1.0f;
    if (type == bandPass)
        out.outputScale = highCutoffScale (s, t);
    else if (type == highPass && s > 137.0f)
        out.outputScale = 0.2f * highCutoffScale (s, t);
    return out;
}
