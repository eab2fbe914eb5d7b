#pragma once

#include <juce_core/juce_core.h>

#include "engine/dsp/Float4.h"
#include "engine/voice/VoiceLookupTables.h"

/** The voice's four-stage ladder with saturated feedback, as low-, band- and high-pass.
    The fine path runs the ladder four times per sample between half-band interpolator
    and decimator stages; the economy path runs it once and corrects its feedback and
    gain with curves fitted per standard sample rate. Cutoffs are in semitones.

    The voice fills a Control chunk with each sample's input and coefficients, then the
    filter runs the whole chunk in one loop with its state in registers. */
class VoiceLadderFilter
{
public:
    enum Type { lowPass = 0, bandPass = 1, highPass = 2 };

    /** Pole coefficients for one cutoff. */
    struct Coefficients
    {
        float warped;       ///< warped cutoff in Hz, limited to 106754.96
        float ladder;       ///< stage pole
        float highPass;     ///< high-pass section pole
    };

    /** What depends on cutoff and resonance only: looked up again when either changes. */
    struct Factors
    {
        float feedback;     ///< fine: k; economy: q r 3.88
        float inputScale;   ///< fine: compensation x 0.5 x the oversampling's 0.25; economy: 0.5
        float interpolation;///< economy: feedback interpolation a
        float gain;         ///< economy: gain compensation G
        float hpFeedback;   ///< economy high-pass: 0.666 x 3.88 x r x G
        float outputScale;  ///< band- and high-pass scale at high cutoffs, else 1
    };

    /** One chunk of per-sample inputs and coefficients. */
    struct Control
    {
        static constexpr int size = 64;
        float input[size], ladder[size], highPass[size];
        float feedback[size], inputScale[size], interpolation[size], gain[size], hpFeedback[size], outputScale[size];

        void set (int i, float in, const Coefficients& k, const Factors& f) noexcept
        {
            input[i] = in;
            ladder[i] = k.ladder;
            highPass[i] = k.highPass;
            feedback[i] = f.feedback;
            inputScale[i] = f.inputScale;
            interpolation[i] = f.interpolation;
            gain[i] = f.gain;
            hpFeedback[i] = f.hpFeedback;
            outputScale[i] = f.outputScale;
        }

        /** The same, storing only what the chosen path and type read. */
        template <bool economy, int type>
        void setFor (int i, const Coefficients& k, const Factors& f) noexcept
        {
            ladder[i] = k.ladder;
            feedback[i] = f.feedback;
            if constexpr (type != VoiceLadderFilter::lowPass)
                highPass[i] = k.highPass;
            if constexpr (economy)
            {
                interpolation[i] = f.interpolation;
                gain[i] = f.gain;
                if constexpr (type == VoiceLadderFilter::highPass)
                    hpFeedback[i] = f.hpFeedback;
                if constexpr (type != VoiceLadderFilter::lowPass)
                    outputScale[i] = f.outputScale;
            }
            else
            {
                inputScale[i] = f.inputScale;
                if constexpr (type == VoiceLadderFilter::bandPass)
                    outputScale[i] = f.outputScale;
            }
        }
    };

    void clear() noexcept { *this = VoiceLadderFilter(); }

    /** The high-pass chain alone, cleared when the filter type changes. */
    void clearHighPassChain() noexcept
    {
        for (int j = 0; j < 3; ++j)
            hpY[j] = hpX[j] = 0.0f;
    }

    float getLastWarpedCutoff() const noexcept { return lastWarpedCutoff; }
    void setLastWarpedCutoff (float c) noexcept { lastWarpedCutoff = c; }

    // The lookups below run per sample while a cutoff moves: forced inline, so that the
    // compiler's growth limits for the voice's loops never turn them into calls.

    /** Semitones (note 0 = 8.18 Hz) to Hz through the coarse and fine pitch tables. */
    static forcedinline float pitchToFrequency (float semitones, const VoiceLookupTables& t) noexcept
    {
        float x = semitones + 36.0f;
        x = x > 0.0f ? x : 0.0f;
        x = x < 735.0f ? x : 735.0f;
        const int whole = (int) x;
        return t.noteFrequency[whole] * t.finePitch[(int) ((x - (float) whole) * 1024.0f)];
    }

    /** Cutoff in semitones to the warped cutoff and the pole pair of a table pair
        (the quarter-rate pair for the fine path, the full-rate pair for the economy path). */
    static forcedinline Coefficients coefficients (float semitones, const VoiceLookupTables& t,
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

    /** Factors of the fine path at cutoff s (semitones) and resonance r. */
    static forcedinline Factors fineFactors (float s, float r, int type, const VoiceLookupTables& t) noexcept
    {
        return fineFactors (s, r, resonanceGain (r, t), type, t);
    }

    /** The fine path's resonance compensation R, which depends on the resonance alone. */
    static forcedinline float resonanceGain (float r, const VoiceLookupTables& t) noexcept
    {
        return r < 0.792f ? t.resonanceGain[clampedTableIndex (r * 41373.74f, 32767)] : 1.0f;
    }

    /** The same with R already looked up, for a cutoff that moves under a held resonance. */
    static forcedinline Factors fineFactors (float s, float r, float R, int type, const VoiceLookupTables& t) noexcept
    {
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
        Factors f {};
        f.feedback = r * factor * 0.5f;
        f.inputScale = 0.5f * comp * 0.25f;
        f.outputScale = type == bandPass ? highCutoffScale (s, t) : 1.0f;
        return f;
    }

    /** The fine path's entries of a chunk whose cutoff moves: for each sample i < n what
        setFor<false, type> stores for cutoff s[i] (semitones), resonance r[i] and its
        resonance gain R[i] (with resonanceHolds, r[0] and R[0] for every sample). The
        arithmetic of coefficients() and fineFactors(), bit for bit, V::lanes samples at a
        time; the last few one by one. */
    template <int type, typename V = Float4>
    static void fineControls (Control& c, const float* s, const float* r, const float* R, bool resonanceHolds, int n,
                              const VoiceLookupTables& t) noexcept
    {
        const int step = resonanceHolds ? 0 : 1;
        constexpr int lanes = V::lanes;
        const auto constant = [] (float x) { return V::broadcast (x); };
        const V zero = constant (0.0f), one = constant (1.0f);
        const auto poleOf = [&] (V hundredsOfHz)
        {
            // pole(): the coarse entry at the clamped whole part, the fine one at the fraction.
            const V whole = V::min (V::max (hundredsOfHz, zero), constant (3999.0f)).truncated();
            return hundredsOfHz.lookup (t.quarterCoarseDecay, 3999.0f)
                 * ((hundredsOfHz - whole) * constant (4096.0f)).lookup (t.quarterFineDecay, 4095.0f);
        };

        int i = 0;
        for (; i + lanes <= n; i += lanes)
        {
            const V cutoff = V::loadUnaligned (s + i);

            // pitchToFrequency() and the warp of coefficients().
            const V x = V::min (V::max (cutoff + constant (36.0f), zero), constant (735.0f));
            V f = x.lookup (t.noteFrequency, 735.0f) * ((x - x.truncated()) * constant (1024.0f)).lookup (t.finePitch, 1023.0f);
            f = V::min (f, constant (100000.0f));
            const V warp = ((f * constant (6.6170946e-10f) - constant (1.6163827e-05f)) * f + constant (0.99755466f)) * f
                         + constant (0.37437332f);
            poleOf (V::min (warp, constant (106754.96f)) * constant (0.01f)).storeUnaligned (c.ladder + i);
            if constexpr (type != lowPass)
                poleOf (V::min (warp * constant (0.01f), constant (3900.0f))).storeUnaligned (c.highPass + i);

            // fineFactors(): the three cutoff ranges.
            const V resonanceGain = resonanceHolds ? V::broadcast (R[0]) : V::loadUnaligned (R + i);
            const V resonance = resonanceHolds ? V::broadcast (r[0]) : V::loadUnaligned (r + i);
            const V middleGain = ((cutoff - constant (133.0f)) * constant (1724.6316f)).lookup (t.cutoffGain, 32767.0f);
            const V middleFactor = one / (cutoff * constant (0.019156313f) - constant (2.3020794f));
            const V top = constant (152.0f), middle = constant (133.62756f);
            const V comp = V::ifGreaterEqual (cutoff, top, one - constant (0.43435022f) * resonanceGain,
                                              V::ifGreater (cutoff, middle, one - middleGain * resonanceGain, one));
            const V factor = V::ifGreaterEqual (cutoff, top, constant (1.6402048f),
                                                V::ifGreater (cutoff, middle, middleFactor, constant (3.88f)));
            (resonance * factor * constant (0.5f)).storeUnaligned (c.feedback + i);
            (constant (0.5f) * comp * constant (0.25f)).storeUnaligned (c.inputScale + i);
            if constexpr (type == bandPass)
            {
                const V scale = ((cutoff - constant (137.0f)) * constant (65.536f)).lookup (t.highCutoffScale, 32767.0f);
                V::ifGreaterEqual (constant (137.0f), cutoff, constant (5.0f), scale).storeUnaligned (c.outputScale + i);
            }
        }
        for (; i < n; ++i)
        {
            const bool wantHighPass = type != lowPass;
            const Coefficients k = coefficients (s[i], t, t.quarterCoarseDecay, t.quarterFineDecay, wantHighPass);
            c.template setFor<false, type> (i, k, fineFactors (s[i], r[step * i], R[step * i], type, t));
        }
    }

    /** Factors of the economy path: the fitted corrections of rate class rateIndex (0..4)
        at warped cutoff c, for cutoff s in semitones and resonance r. */
    static forcedinline Factors economyFactors (float c, float s, float r, int type, int rateIndex, const VoiceLookupTables& t) noexcept;

    /** The 4x path over a chunk, one input sample at a time through up-sampling, ladder and
        down-sampling. The ladder is one long chain of dependent steps; the two half-band
        chains beside it are independent of it within a sample, so the processor runs them
        in the ladder's waiting time instead of in passes of their own. With `steady` the
        coefficients of entry 0 hold for the whole chunk and only the inputs are read per
        sample. */
    template <int type, bool steady = false>
    void processFine (const Control& c, float* out, int n, const float* saturation) noexcept
    {
        constexpr float tiny = 1.0e-20f;
        float u1x = halfBand[0].x1, u1a = halfBand[0].a, u1b = halfBand[0].b;
        float u2x = halfBand[1].x1, u2a = halfBand[1].a, u2b = halfBand[1].b;
        float d1x = halfBand[2].x1, d1a = halfBand[2].a, d1b = halfBand[2].b;
        float d2x = halfBand[3].x1, d2a = halfBand[3].a, d2b = halfBand[3].b;
        float s0 = stage[0], s1 = stage[1], s2 = stage[2], s3 = stage[3], prev = previousStage4;
        float hy0 = hpY[0], hy1 = hpY[1], hy2 = hpY[2], hx0 = hpX[0], hx1 = hpX[1], hx2 = hpX[2];
        for (int i = 0; i < n; ++i)
        {
            const float x = c.input[i] * c.inputScale[steady ? 0 : i] + 0.016f * 0.25f;
            float w[4];
            w[0] = halfBandStep (halfBandStep (x, u1x, u1a, u1b), u2x, u2a, u2b);
            w[1] = halfBandStepOnZero (u2x, u2a, u2b);
            w[2] = halfBandStep (halfBandStep (x, u1x, u1a, u1b), u2x, u2a, u2b);
            w[3] = halfBandStepOnZero (u2x, u2a, u2b);

            const float k = c.feedback[steady ? 0 : i], gHp = c.highPass[steady ? 0 : i];
            const float h = 1.0f - c.ladder[steady ? 0 : i], g = 1.0f - h, kIndex = k * 3276.7f;
            for (int j = 0; j < 4; ++j)
            {
                const float b = s3 + prev;
                prev = s3;
                // Saturation table index (k b + 5) x 3276.7, folded.
                const float in = w[j] - saturation[clampedTableIndex (b * kIndex + 16383.5f, 32767)];
                // s + (in - s) h, written so that each stage waits on its input for one
                // multiply and one add only.
                s0 = (s0 * g + tiny) + in * h;
                s1 = (s1 * g + tiny) + s0 * h;
                s2 = (s2 * g + tiny) + s1 * h;
                s3 = (s3 * g + tiny) + s2 * h;
                if constexpr (type == lowPass)
                    w[j] = s3;
                else if constexpr (type == bandPass)
                    w[j] = highPassStep (s3, gHp, hy0, hy1, hy2, hx0, hx1, hx2);
                else
                    w[j] = highPassStep (((w[j] - 0.333f * k * b) - s3) * 0.85f, gHp, hy0, hy1, hy2, hx0, hx1, hx2);
            }

            halfBandStep (w[0], d1x, d1a, d1b);
            halfBandStep (halfBandStep (w[1], d1x, d1a, d1b), d2x, d2a, d2b);
            halfBandStep (w[2], d1x, d1a, d1b);
            const float y3 = halfBandStep (halfBandStep (w[3], d1x, d1a, d1b), d2x, d2a, d2b);
            // Only the band-pass scales its output; the others' scale is 1.
            if constexpr (type == bandPass)
                out[i] = y3 * c.outputScale[steady ? 0 : i];
            else
                out[i] = y3;
        }
        halfBand[0] = { u1x, u1a, u1b };
        halfBand[1] = { u2x, u2a, u2b };
        halfBand[2] = { d1x, d1a, d1b };
        halfBand[3] = { d2x, d2a, d2b };
        stage[0] = s0; stage[1] = s1; stage[2] = s2; stage[3] = s3; previousStage4 = prev;
        hpY[0] = hy0; hpY[1] = hy1; hpY[2] = hy2; hpX[0] = hx0; hpX[1] = hx1; hpX[2] = hx2;
    }

    /** The 4x path for V::lanes voices at once, one per vector lane, with the arithmetic of
        processFine in the same order: each lane gives the bits its voice's filter alone would.
        A lane whose filter is null runs on a scratch filter and is dropped; lane 0 must be set.
        steady[l] says that lane l's coefficients are those of entry 0 for the whole chunk. */
    template <int type, typename V = Float4>
    static void processFineLanes (VoiceLadderFilter* const filters[], const Control* const controls[],
                                  const bool steady[], float* const outputs[], int n, const float* saturation) noexcept
    {
        if (allHeld<V::lanes> (filters, steady))
            processFineLanesOf<type, V, true> (filters, controls, steady, outputs, n, saturation);
        else
            processFineLanesOf<type, V, false> (filters, controls, steady, outputs, n, saturation);
    }

    /** The 1x path for V::lanes voices at once, as processFineLanes is for the 4x path. */
    template <int type, typename V = Float4>
    static void processEconomyLanes (VoiceLadderFilter* const filters[], const Control* const controls[],
                                     const bool steady[], float* const outputs[], int n, const float* saturation) noexcept
    {
        if (allHeld<V::lanes> (filters, steady))
            processEconomyLanesOf<type, V, true> (filters, controls, steady, outputs, n, saturation);
        else
            processEconomyLanesOf<type, V, false> (filters, controls, steady, outputs, n, saturation);
    }

private:
    /** processFineLanes with `held`: every lane's coefficients hold for the chunk. */
    template <int type, typename V, bool held>
    static void processFineLanesOf (VoiceLadderFilter* const filters[], const Control* const controls[],
                                    const bool steady[], float* const outputs[], int n, const float* saturation) noexcept
    {
        constexpr int lanes = V::lanes, size = Control::size;
        VoiceLadderFilter scratch;
        VoiceLadderFilter* f[lanes];
        const Control* c[lanes];
        bool heldLanes[lanes], moving[lanes] {};
        laneSources<lanes> (filters, controls, steady, scratch, f, c, heldLanes);
        LaneState<V> state;
        state.gather (f);

        // The chunk's inputs and coefficients, interleaved lane by lane.
        LaneValues<V, false> input;
        LaneValues<V, held> inputScale, feedback, ladder, highPassPole, outputScale;
        input.fill (&Control::input, c, moving, n);
        inputScale.fill (&Control::inputScale, c, heldLanes, n);
        feedback.fill (&Control::feedback, c, heldLanes, n);
        ladder.fill (&Control::ladder, c, heldLanes, n);
        if constexpr (type != lowPass)
            highPassPole.fill (&Control::highPass, c, heldLanes, n);
        if constexpr (type == bandPass)
            outputScale.fill (&Control::outputScale, c, heldLanes, n);

        alignas (16) float over[lanes * 4 * size];
        const V tiny = V::broadcast (1.0e-20f);
        {
            V u1x = state.halfBand[0].x1, u1a = state.halfBand[0].a, u1b = state.halfBand[0].b;
            V u2x = state.halfBand[1].x1, u2a = state.halfBand[1].a, u2b = state.halfBand[1].b;
            const V offset = V::broadcast (0.016f * 0.25f);
            for (int i = 0; i < n; ++i)
            {
                const V x = input.at (i) * inputScale.at (i) + offset;
                float* w = over + lanes * 4 * i;
                halfBandStep (halfBandStep (x, u1x, u1a, u1b, tiny), u2x, u2a, u2b, tiny).store (w);
                halfBandStepOnZero (u2x, u2a, u2b, tiny).store (w + lanes);
                halfBandStep (halfBandStep (x, u1x, u1a, u1b, tiny), u2x, u2a, u2b, tiny).store (w + 2 * lanes);
                halfBandStepOnZero (u2x, u2a, u2b, tiny).store (w + 3 * lanes);
            }
            state.halfBand[0] = { u1x, u1a, u1b };
            state.halfBand[1] = { u2x, u2a, u2b };
        }

        {
            V s0 = state.stage[0], s1 = state.stage[1], s2 = state.stage[2], s3 = state.stage[3], prev = state.previousStage4;
            V hy0 = state.hpY[0], hy1 = state.hpY[1], hy2 = state.hpY[2], hx0 = state.hpX[0], hx1 = state.hpX[1], hx2 = state.hpX[2];
            const V one = V::broadcast (1.0f), indexScale = V::broadcast (3276.7f), indexOffset = V::broadcast (16383.5f);
            for (int i = 0; i < n; ++i)
            {
                const V k = feedback.at (i);
                const V h = one - ladder.at (i), g = one - h, kIndex = k * indexScale;
                V gHp = tiny;
                if constexpr (type != lowPass)
                    gHp = highPassPole.at (i);
                float* w = over + lanes * 4 * i;
                for (int j = 0; j < 4; ++j)
                {
                    const V b = s3 + prev;
                    prev = s3;
                    const V x = V::load (w + lanes * j);
                    const V in = x - (b * kIndex + indexOffset).lookup (saturation, 32767.0f);
                    s0 = (s0 * g + tiny) + in * h;
                    s1 = (s1 * g + tiny) + s0 * h;
                    s2 = (s2 * g + tiny) + s1 * h;
                    s3 = (s3 * g + tiny) + s2 * h;
                    V y = s3;
                    if constexpr (type == bandPass)
                        y = highPassStep (s3, gHp, hy0, hy1, hy2, hx0, hx1, hx2, one, tiny);
                    else if constexpr (type == highPass)
                        y = highPassStep (((x - V::broadcast (0.333f) * k * b) - s3) * V::broadcast (0.85f),
                                          gHp, hy0, hy1, hy2, hx0, hx1, hx2, one, tiny);
                    y.store (w + lanes * j);
                }
            }
            state.stage[0] = s0; state.stage[1] = s1; state.stage[2] = s2; state.stage[3] = s3; state.previousStage4 = prev;
            state.hpY[0] = hy0; state.hpY[1] = hy1; state.hpY[2] = hy2; state.hpX[0] = hx0; state.hpX[1] = hx1; state.hpX[2] = hx2;
        }

        {
            V d1x = state.halfBand[2].x1, d1a = state.halfBand[2].a, d1b = state.halfBand[2].b;
            V d2x = state.halfBand[3].x1, d2a = state.halfBand[3].a, d2b = state.halfBand[3].b;
            for (int i = 0; i < n; ++i)
            {
                const float* y = over + lanes * 4 * i;
                halfBandStep (V::load (y), d1x, d1a, d1b, tiny);
                halfBandStep (halfBandStep (V::load (y + lanes), d1x, d1a, d1b, tiny), d2x, d2a, d2b, tiny);
                halfBandStep (V::load (y + 2 * lanes), d1x, d1a, d1b, tiny);
                V y3 = halfBandStep (halfBandStep (V::load (y + 3 * lanes), d1x, d1a, d1b, tiny), d2x, d2a, d2b, tiny);
                if constexpr (type == bandPass)
                    y3 = y3 * outputScale.at (i);
                y3.store (input.data + lanes * i);  // the inputs are spent: their room takes the outputs
            }
            state.halfBand[2] = { d1x, d1a, d1b };
            state.halfBand[3] = { d2x, d2a, d2b };
        }

        state.scatter (f);
        deinterleave<lanes> (input.data, filters, outputs, n);
    }

    /** processEconomyLanes with `held` as for processFineLanesOf. */
    template <int type, typename V, bool held>
    static void processEconomyLanesOf (VoiceLadderFilter* const filters[], const Control* const controls[],
                                       const bool steady[], float* const outputs[], int n, const float* saturation) noexcept
    {
        constexpr int lanes = V::lanes;
        VoiceLadderFilter scratch;
        VoiceLadderFilter* f[lanes];
        const Control* c[lanes];
        bool heldLanes[lanes], moving[lanes] {};
        laneSources<lanes> (filters, controls, steady, scratch, f, c, heldLanes);
        LaneState<V> state;
        state.gather (f);

        LaneValues<V, false> input;
        LaneValues<V, held> ladder, feedback, interpolation, gain, highPassPole, hpFeedback, outputScale;
        input.fill (&Control::input, c, moving, n);
        ladder.fill (&Control::ladder, c, heldLanes, n);
        feedback.fill (&Control::feedback, c, heldLanes, n);
        interpolation.fill (&Control::interpolation, c, heldLanes, n);
        gain.fill (&Control::gain, c, heldLanes, n);
        if constexpr (type != lowPass)
        {
            highPassPole.fill (&Control::highPass, c, heldLanes, n);
            outputScale.fill (&Control::outputScale, c, heldLanes, n);
        }
        if constexpr (type == highPass)
            hpFeedback.fill (&Control::hpFeedback, c, heldLanes, n);

        const V tiny = V::broadcast (1.0e-20f), one = V::broadcast (1.0f), half = V::broadcast (0.5f);
        const V offset = V::broadcast (0.016f), four = V::broadcast (4.0f);
        const V indexScale = V::broadcast (3276.7f), indexOffset = V::broadcast (16383.5f);
        V s0 = state.stage[0], s1 = state.stage[1], s2 = state.stage[2], s3 = state.stage[3], prev = state.previousStage4;
        V fb = state.economyFeedback;
        V hy0 = state.hpY[0], hy1 = state.hpY[1], hy2 = state.hpY[2], hx0 = state.hpX[0], hx1 = state.hpX[1], hx2 = state.hpX[2];
        for (int i = 0; i < n; ++i)
        {
            const V x = input.at (i) * half + offset;
            const V h = one - ladder.at (i), g = one - h;
            const V b = fb;
            const V in = x * half - (b * (feedback.at (i) * indexScale) + indexOffset).lookup (saturation, 32767.0f);
            s0 = (s0 * g + tiny) + in * h;
            s1 = (s1 * g + tiny) + s0 * h;
            s2 = (s2 * g + tiny) + s1 * h;
            s3 = (s3 * g + tiny) + s2 * h;
            fb = interpolation.at (i) * (s3 - prev) + prev;
            prev = s3;

            V y;
            if constexpr (type == lowPass)
                y = gain.at (i) * s3 * four;
            else if constexpr (type == bandPass)
                y = highPassStep (gain.at (i) * s3 * four, highPassPole.at (i), hy0, hy1, hy2, hx0, hx1, hx2, one, tiny)
                  * outputScale.at (i);
            else
                y = highPassStep (((x - hpFeedback.at (i) * b) - s3) * V::broadcast (1.7f),
                                  highPassPole.at (i), hy0, hy1, hy2, hx0, hx1, hx2, one, tiny)
                  * outputScale.at (i);
            y.store (input.data + lanes * i);  // the inputs are spent: their room takes the outputs
        }
        state.stage[0] = s0; state.stage[1] = s1; state.stage[2] = s2; state.stage[3] = s3; state.previousStage4 = prev;
        state.economyFeedback = fb;
        state.hpY[0] = hy0; state.hpY[1] = hy1; state.hpY[2] = hy2; state.hpX[0] = hx0; state.hpX[1] = hx1; state.hpX[2] = hx2;
        state.scatter (f);
        deinterleave<lanes> (input.data, filters, outputs, n);
    }

public:
    /** The 1x path over a chunk; `steady` as for the fine path. */
    template <int type, bool steady = false>
    void processEconomy (const Control& c, float* out, int n, const float* saturation) noexcept
    {
        constexpr float tiny = 1.0e-20f;
        float s0 = stage[0], s1 = stage[1], s2 = stage[2], s3 = stage[3], prev = previousStage4;
        float fb = economyFeedback;
        float hy0 = hpY[0], hy1 = hpY[1], hy2 = hpY[2], hx0 = hpX[0], hx1 = hpX[1], hx2 = hpX[2];

        for (int i = 0; i < n; ++i)
        {
            const float x = c.input[i] * 0.5f + 0.016f;
            const float h = 1.0f - c.ladder[steady ? 0 : i], g = 1.0f - h;
            const float b = fb;
            const float in = x * 0.5f - saturation[clampedTableIndex (b * (c.feedback[steady ? 0 : i] * 3276.7f) + 16383.5f, 32767)];
            s0 = (s0 * g + tiny) + in * h;
            s1 = (s1 * g + tiny) + s0 * h;
            s2 = (s2 * g + tiny) + s1 * h;
            s3 = (s3 * g + tiny) + s2 * h;
            fb = c.interpolation[steady ? 0 : i] * (s3 - prev) + prev;
            prev = s3;

            if constexpr (type == lowPass)
                out[i] = c.gain[steady ? 0 : i] * s3 * 4.0f;
            else if constexpr (type == bandPass)
                out[i] = highPassStep (c.gain[steady ? 0 : i] * s3 * 4.0f, c.highPass[steady ? 0 : i], hy0, hy1, hy2, hx0, hx1, hx2) * c.outputScale[steady ? 0 : i];
            else
                out[i] = highPassStep (((x - c.hpFeedback[steady ? 0 : i] * b) - s3) * 1.7f, c.highPass[steady ? 0 : i], hy0, hy1, hy2, hx0, hx1, hx2)
                       * c.outputScale[steady ? 0 : i];
        }

        stage[0] = s0; stage[1] = s1; stage[2] = s2; stage[3] = s3; previousStage4 = prev;
        economyFeedback = fb;
        hpY[0] = hy0; hpY[1] = hy1; hpY[2] = hy2; hpX[0] = hx0; hpX[1] = hx1; hpX[2] = hx2;
    }

    /** A chunk through the path and type chosen at run time. */
    void process (const Control& c, float* out, int n, int type, bool economy, const float* saturation) noexcept
    {
        if (economy)
        {
            if (type == lowPass)       processEconomy<lowPass> (c, out, n, saturation);
            else if (type == bandPass) processEconomy<bandPass> (c, out, n, saturation);
            else                       processEconomy<highPass> (c, out, n, saturation);
        }
        else
        {
            if (type == lowPass)       processFine<lowPass> (c, out, n, saturation);
            else if (type == bandPass) processFine<bandPass> (c, out, n, saturation);
            else                       processFine<highPass> (c, out, n, saturation);
        }
    }

private:
    struct HalfBandState
    {
        float x1 = 0.0f, a = 0.0f, b = 0.0f;  ///< the shared previous input, A's and B's outputs
    };

    /** Polyphase half-band section: allpass A on this input plus allpass B's output of the
        previous run; both sections saw the same inputs, so they share the previous one. */
    static float halfBandStep (float x, float& x1, float& a, float& b) noexcept
    {
        // (x - a) c + held, with a's own multiply the last step before the add: the
        // recursion then waits on one multiply and one add per sample.
        const float held = x1 + 1.0e-20f;
        const float newA = (x * 0.6457318f + held) - a * 0.6457318f;
        const float result = newA + b;
        b = (x * 0.9585033f + held) - b * 0.9585033f;
        a = newA;
        x1 = x;
        return result;
    }

    /** The same on a zero input (the interpolator's stuffed samples). */
    static float halfBandStepOnZero (float& x1, float& a, float& b) noexcept
    {
        const float held = x1 + 1.0e-20f;
        const float newA = held - a * 0.6457318f;
        const float result = newA + b;
        b = held - b * 0.9585033f;
        a = newA;
        x1 = 0.0f;
        return result;
    }

    /** halfBandStep on vector lanes. */
    template <typename V>
    static V halfBandStep (V x, V& x1, V& a, V& b, V tiny) noexcept
    {
        const V held = x1 + tiny;
        const V cA = V::broadcast (0.6457318f), cB = V::broadcast (0.9585033f);
        const V newA = (x * cA + held) - a * cA;
        const V result = newA + b;
        b = (x * cB + held) - b * cB;
        a = newA;
        x1 = x;
        return result;
    }

    /** halfBandStepOnZero on vector lanes. */
    template <typename V>
    static V halfBandStepOnZero (V& x1, V& a, V& b, V tiny) noexcept
    {
        const V held = x1 + tiny;
        const V newA = held - a * V::broadcast (0.6457318f);
        const V result = newA + b;
        b = held - b * V::broadcast (0.9585033f);
        a = newA;
        x1 = V::broadcast (0.0f);
        return result;
    }

    /** highPassStep on vector lanes. */
    template <typename V>
    static V highPassStep (V in, V g, V& y0, V& y1, V& y2, V& x0, V& x1, V& x2, V one, V tiny) noexcept
    {
        const V h = (g + one) * V::broadcast (0.5f);
        const V in2 = y0, in3 = y1;
        y0 = g * y0 + (in - x0) * h + tiny;
        x0 = in;
        y1 = g * y1 + (in2 - x1) * h + tiny;
        x1 = in2;
        y2 = g * y2 + (in3 - x2) * h + tiny;
        x2 = in3;
        return y2;
    }

    /** Each lane's filter, control and held flag; an empty lane runs lane 0's chunk on scratch. */
    template <int lanes>
    static void laneSources (VoiceLadderFilter* const filters[], const Control* const controls[], const bool steady[],
                             VoiceLadderFilter& scratch, VoiceLadderFilter* f[], const Control* c[], bool held[]) noexcept
    {
        for (int l = 0; l < lanes; ++l)
        {
            const int source = filters[l] != nullptr ? l : 0;
            f[l] = filters[l] != nullptr ? filters[l] : &scratch;
            c[l] = controls[source];
            held[l] = steady[source];
        }
    }

    /** Whether every lane that has a filter holds its coefficients for the chunk. */
    template <int lanes>
    static bool allHeld (VoiceLadderFilter* const filters[], const bool steady[]) noexcept
    {
        for (int l = 0; l < lanes; ++l)
            if (filters[l] != nullptr && ! steady[l])
                return false;
        return true;
    }

    /** One input or coefficient of the lanes' chunks: interleaved lane by lane (a held lane
        repeats its entry 0), or with `constant` one vector of the entries 0 for every sample. */
    template <typename V, bool constant>
    struct LaneValues
    {
        alignas (16) float data[constant ? V::lanes : V::lanes * Control::size];
        V value;

        void fill (float (Control::*member)[Control::size], const Control* const c[], const bool held[], int n) noexcept
        {
            constexpr int lanes = V::lanes;
            if constexpr (constant)
            {
                for (int l = 0; l < lanes; ++l)
                    data[l] = (c[l]->*member)[0];
                value = V::load (data);
            }
            else
            {
                // A chunk never exceeds the controls' length; saying so also lets the
                // compiler see that the interleaved index cannot overflow.
                n = std::min (n, Control::size);

                // Four samples of four lanes at a time, as one 4 x 4 transpose.
                static_assert (lanes % 4 == 0);
                int i = 0;
                for (; i + 4 <= n; i += 4)
                    for (int g = 0; g < lanes; g += 4)
                    {
                        Float4 rows[4];
                        for (int k = 0; k < 4; ++k)
                        {
                            const float* source = c[g + k]->*member;
                            rows[k] = held[g + k] ? Float4::broadcast (source[0]) : Float4::loadUnaligned (source + i);
                        }
                        Float4::transpose (rows[0], rows[1], rows[2], rows[3]);
                        for (int k = 0; k < 4; ++k)
                            rows[k].store (data + lanes * (i + k) + g);
                    }
                for (int l = 0; l < lanes; ++l)
                {
                    const float* source = c[l]->*member;
                    const int step = held[l] ? 0 : 1;
                    for (int j = i; j < n; ++j)
                        data[lanes * j + l] = source[step * j];
                }
            }
        }

        V at (int i) const noexcept
        {
            if constexpr (constant)
                return value;
            else
                return V::load (data + V::lanes * i);
        }
    };

    /** Interleaved results back to each lane's output; empty lanes are dropped. */
    template <int lanes>
    static void deinterleave (const float* source, VoiceLadderFilter* const filters[], float* const outputs[], int n) noexcept
    {
        static_assert (lanes % 4 == 0);
        n = std::min (n, Control::size);   // as in LaneValues::fill: the source holds one chunk
        int i = 0;
        for (; i + 4 <= n; i += 4)
            for (int g = 0; g < lanes; g += 4)
            {
                Float4 columns[4];
                for (int k = 0; k < 4; ++k)
                    columns[k] = Float4::load (source + lanes * (i + k) + g);
                Float4::transpose (columns[0], columns[1], columns[2], columns[3]);
                for (int k = 0; k < 4; ++k)
                    if (filters[g + k] != nullptr)
                        columns[k].storeUnaligned (outputs[g + k] + i);
            }
        for (int l = 0; l < lanes; ++l)
            if (filters[l] != nullptr)
                for (int j = i; j < n; ++j)
                    outputs[l][j] = source[lanes * j + l];
    }

    /** Every state value of the filter, in one fixed order. */
    template <typename Visit>
    void forEachState (Visit&& visit) noexcept
    {
        for (float& x : stage)
            visit (x);
        visit (previousStage4);
        visit (economyFeedback);
        for (float& x : hpY)
            visit (x);
        for (float& x : hpX)
            visit (x);
        for (auto& h : halfBand)
        {
            visit (h.x1);
            visit (h.a);
            visit (h.b);
        }
    }

    /** The state of V::lanes filters, one lane per filter, named as in the filter. */
    template <typename V>
    struct LaneState
    {
        struct HalfBand
        {
            V x1, a, b;
        };
        V stage[4], previousStage4, economyFeedback, hpY[3], hpX[3];
        HalfBand halfBand[4];

        template <typename Visit>
        void forEach (Visit&& visit) noexcept
        {
            for (V& x : stage)
                visit (x);
            visit (previousStage4);
            visit (economyFeedback);
            for (V& x : hpY)
                visit (x);
            for (V& x : hpX)
                visit (x);
            for (auto& h : halfBand)
            {
                visit (h.x1);
                visit (h.a);
                visit (h.b);
            }
        }

        void gather (VoiceLadderFilter* const* f) noexcept
        {
            alignas (16) float values[stateCount][V::lanes];
            for (int l = 0; l < V::lanes; ++l)
            {
                int k = 0;
                f[l]->forEachState ([&] (float& x) { values[k++][l] = x; });
            }
            int k = 0;
            forEach ([&] (V& x) { x = V::load (values[k++]); });
        }

        void scatter (VoiceLadderFilter* const* f) noexcept
        {
            alignas (16) float values[stateCount][V::lanes];
            int k = 0;
            forEach ([&] (V& x) { x.store (values[k++]); });
            for (int l = 0; l < V::lanes; ++l)
            {
                k = 0;
                f[l]->forEachState ([&] (float& x) { x = values[k++][l]; });
            }
        }
    };

    /** Three first-order high-pass sections run as a pipeline: each later section takes
        the output its predecessor had at the previous sample. */
    static float highPassStep (float in, float g, float& y0, float& y1, float& y2, float& x0, float& x1, float& x2) noexcept
    {
        const float h = (g + 1.0f) * 0.5f;
        const float in2 = y0, in3 = y1;
        y0 = g * y0 + (in - x0) * h + 1.0e-20f;
        x0 = in;
        y1 = g * y1 + (in2 - x1) * h + 1.0e-20f;
        x1 = in2;
        y2 = g * y2 + (in3 - x2) * h + 1.0e-20f;
        x2 = in3;
        return y2;
    }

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

    static forcedinline float pole (float hundredsOfHz, const float* coarse, const float* fine) noexcept
    {
        const int j = clampedTableIndex (hundredsOfHz, 3999);
        float frac = (hundredsOfHz - (float) j) * 4096.0f;
        frac = frac > 0.0f ? frac : 0.0f;
        return coarse[j] * fine[frac < 4095.0f ? (int) frac : 4095];
    }

    static forcedinline float highCutoffScale (float s, const VoiceLookupTables& t) noexcept
    {
        return s <= 137.0f ? 5.0f : t.highCutoffScale[clampedTableIndex ((s - 137.0f) * 65.536f, 32767)];
    }

    static constexpr int stateCount = 4 + 1 + 1 + 3 + 3 + 4 * 3;  ///< the values forEachState visits
    float stage[4] {};
    float previousStage4 = 0.0f;
    float economyFeedback = 0.0f;
    float hpY[3] {}, hpX[3] {};
    HalfBandState halfBand[4];  ///< interpolator stages 1 and 2, decimator stages 1 and 2
    float lastWarpedCutoff = 0.0f;
};

forcedinline VoiceLadderFilter::Factors VoiceLadderFilter::economyFactors (float c, float s, float r, int type, int rateIndex,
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

    Factors f {};
    f.interpolation = rc.a.at (c, t.correction1);
    f.feedback = rc.q.at (c, t.correction2) * r * 3.88f;
    f.inputScale = 0.5f;

    // The compensations are fitted for r >= 0; a negative sum would reach their poles.
    const float rp = r > 0.0f ? r : 0.0f;
    if (index == 0)
    {
        const float h = 0.25f * rp;
        const float m = 7.3333335f * h / (6.3333335f * h + 1.0f);
        f.gain = 1.0f;
        if (c >= 22000.0f)
            f.gain = 1.0f - 0.74f * m;
        else if (c >= 18000.0f)
            f.gain = 1.0f - m * t.topCutoffGain[clampedTableIndex ((c - 18000.0f) * 8.192f, 32767)];
    }
    else
    {
        const float term = 1.0f - rc.t.at (c, t.correction3);
        if (index == 3)
            f.gain = 1.0f - term * (0.032193936f * rp + 0.9261738f * rp / (rp + 0.20700735f));
        else
            f.gain = 1.0f - term * (rp / (0.8126114f * rp + 0.72848415f) + 0.0008278671f);
    }
    f.hpFeedback = 0.666f * 3.88f * r * f.gain;
    f.outputScale = 1.0f;
    if (type == bandPass)
        f.outputScale = highCutoffScale (s, t);
    else if (type == highPass && s > 137.0f)
        f.outputScale = 0.2f * highCutoffScale (s, t);
    return f;
}
