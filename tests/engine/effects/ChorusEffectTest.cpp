/*
 * Drives a two-voice chorus and flanger with noise, impulses, sines and silence, and works out
 * from the output where its delay taps are. Because the effect filters its input before the delay,
 * the helpers rebuild that filter chain and correlate its output with the effect's output to
 * measure the delay. The effect keeps its delay lines, filters and LFO phases between process
 * calls, so successive runs on one object continue one signal until reset or prepare clears it.
 * Other tests cover extreme sample rates, settings that are out of range and the mapping from
 * parameter numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "engine/effects/ChorusEffect.h"
#include "engine/effects/ChorusRoles.h"
#include "tests/common/AllocationCounter.h"
#include "tests/engine/EffectTables.h"

namespace
{
    // The fixed default seed gives the same signal on each call, so separate runs can be compared
    // sample by sample.
    std::vector<float> noise (int n, unsigned seed = 5)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
        std::vector<float> x ((size_t) n);
        for (auto& v : x)
            v = dist (rng);
        return x;
    }

    // Runs mono input through the block; returns left (and right when asked).
    std::vector<float> run (ChorusEffect& fx, const std::vector<float>& input, std::vector<float>* right = nullptr, int block = 256)
    {
        // Both sides start as copies of the input because process works in place. The last block
        // is cut to what is left. The effect comes in by reference, so its state carries over into
        // the next call.
        std::vector<float> l (input), r (input);
        for (size_t done = 0; done < l.size(); done += (size_t) block)
            fx.process (l.data() + done, r.data() + done, (int) std::min ((size_t) block, l.size() - done));
        if (right != nullptr)
            *right = r;
        return l;
    }

    // The fixed input chain (low-cut 33 Hz, shelf at 88.5 Hz, 6 kHz low-pass) at 44.1 kHz.
    std::vector<double> inputChain (const std::vector<float>& x, double lowCut = 33.0, double rate = 44100.0)
    {
        // The gain g = (1 + c) / 2 brings the low-cut to exactly 1 at Nyquist, where v - prev is
        // twice the sample and the pole divides by 1 + c.
        const double c = std::exp (-2.0 * M_PI * lowCut / rate), g = (1.0 + c) / 2.0;
        const double c1 = std::exp (-2.0 * M_PI * 88.5 / rate), c2 = std::exp (-2.0 * M_PI * 6000.0 / rate);
        double h = 0, prev = 0, l1 = 0, l2 = 0;
        std::vector<double> out;
        for (float v : x)
        {
            h = c * h + g * (v - prev);
            prev = v;
            l1 = h - (h - l1) * c1;
            // Taking away 1.24 times the low-passed signal leaves the highs alone, while the gain
            // near DC, before the low-cut's own effect, becomes 1 - 1.24 = -0.24.
            const double m = h - 1.24 * l1;
            l2 = m - (m - l2) * c2;
            out.push_back (l2);
        }
        return out;
    }

    // Lag (sub-sample, by parabola) at which y best matches x delayed.
    double delayBetween (const std::vector<double>& x, const std::vector<float>& y, int minLag, int maxLag)
    {
        // A plain sum of products without normalising, which is enough for noise of even level.
        // The lag is converted to an unsigned index, so it must not be negative; since best - 1 is
        // also tried, minLag has to be at least 1.
        auto corr = [&] (int lag)
        {
            double s = 0.0;
            for (size_t i = 0; i < x.size() && i + (size_t) lag < y.size(); ++i)
                s += x[i] * y[i + (size_t) lag];
            return s;
        };
        int best = minLag;
        for (int lag = minLag; lag <= maxLag; ++lag)
            if (corr (lag) > corr (best))
                best = lag;
        // Lays a parabola through the peak and its two neighbours. With a = 1, b = 3 and c = 2 the
        // shift is 0.5 * (1 - 2) / (1 - 6 + 2) = 0.17, towards the larger neighbour.
        const double a = corr (best - 1), b = corr (best), c = corr (best + 1);
        return best + 0.5 * (a - c) / (a - 2.0 * b + c);
    }

    // A chorus whose LFO values stay 0 (waveform value 0.2 rounds to a silent waveform).
    void holdLfo (ChorusEffect& fx)
    {
        fx.setWaveform (0.2f);
        fx.setWaveform2 (0.2f);
    }
}

TEST (ChorusEffect, HeldLfoDelaysByOffsetTimesHalfSweepPlusSixteen)
{
    const auto input = noise (8192);
    const auto chain = inputChain (input);
    for (float offset : { 0.0f, 0.278f, 0.9f })
    {
        ChorusEffect fx;
        holdLfo (fx);
        fx.setDelayOffset (offset);
        fx.prepare (512, 44100.0);
        // The three offsets give 16, 195.45 and 596.95 samples, all inside the search range of 10
        // to 700. 1323 is 0.03 s at 44.1 kHz, and 32 samples are kept back for the interpolation
        // window.
        const double expected = offset * 0.5 * (1323 - 32) + 16.0;
        EXPECT_NEAR (fx.getTapDelay (0, 0.0f), expected, 1e-3);
        // The output is compared with the filtered input, not the raw one, because the filters'
        // own lag would otherwise shift the peak.
        EXPECT_NEAR (delayBetween (chain, run (fx, input), 10, 700), expected, 0.1) << offset;
    }
    EXPECT_NEAR (0.278 * 0.5 * (1323 - 32) + 16.0, 195.45, 0.01);
}

TEST (ChorusEffect, DefaultTapsSpanTheirRanges)
{
    ChorusEffect fx;
    EXPECT_EQ (fx.getSweepLength(), 1323);
    EXPECT_NEAR (fx.getTapDelay (0, 0.0f), 195.45, 0.01);
    EXPECT_NEAR (fx.getTapDelay (0, 1.0f), 399.4, 0.05);
    EXPECT_NEAR (fx.getTapDelay (1, 0.0f), 138.6, 0.05);
    EXPECT_NEAR (fx.getTapDelay (1, 1.0f), 760.9, 0.05);

    // The triangle LFO really sweeps voice 1 across its range.
    ChorusEffect swept;
    swept.setLfoRate (0.5f);   // 0.5 Hz: one sweep in two seconds
    swept.prepare (512, 44100.0);
    const auto input = noise (2 * 44100 + 4410);
    const auto out = run (swept, input);
    const auto chain = inputChain (input);
    double lo = 1e9, hi = 0.0;
    // Starts after 0.1 s, when the delay line holds signal at all lags searched, and moves on by
    // 10 ms.
    for (size_t start = 4410; start + 1500 < out.size(); start += 441)
    {
        // The tap travels about 204 samples in one second, so it moves some 5 samples during a
        // window of 1100. The measured lag is an average over that stretch, hence the tolerance of
        // 10 below.
        std::vector<double> x (chain.begin() + (long) start, chain.begin() + (long) start + 1100);
        std::vector<float> y (out.begin() + (long) start, out.begin() + (long) start + 1500);
        const double d = delayBetween (x, y, 150, 420);
        lo = std::min (lo, d);
        hi = std::max (hi, d);
    }
    EXPECT_NEAR (lo, 195.45, 10.0);
    EXPECT_NEAR (hi, 399.4, 10.0);
}

TEST (ChorusEffect, MonoSweepGivesIdenticalSides)
{
    const auto input = noise (20000);
    {
        ChorusEffect fx;
        ChorusRoles::activateChorus (fx, 1.0f, 1.0f, 0.0f);
        fx.prepare (512, 44100.0);
        std::vector<float> right;
        const auto left = run (fx, input, &right);
        // With no stereo spread both sides do the same arithmetic on the same input, so bit-equal
        // results can be asked for.
        EXPECT_EQ (left, right);
    }
    {
        // A wide chorus differs per side until stereo 0 re-syncs the right LFOs.
        ChorusEffect fx;
        ChorusRoles::activateChorus (fx, 1.0f, 1.0f, 0.7f);
        fx.prepare (512, 44100.0);
        std::vector<float> right;
        auto left = run (fx, input, &right);
        double diff = 0.0;
        for (size_t i = 0; i < left.size(); ++i)
            diff = std::max (diff, (double) std::abs (left[i] - right[i]));
        EXPECT_GT (diff, 0.01);

        ChorusRoles::setChorusStereo (fx, 0.0f);
        left = run (fx, input, &right);
        // The effect keeps running after the change, so the first 15000 samples are left for the
        // glide and the old contents of the lines to fade. The two sides have different histories,
        // which is why a small tolerance replaces equality here.
        for (size_t i = 15000; i < left.size(); ++i)
            ASSERT_NEAR (left[i], right[i], 1e-5f) << i;
    }
}

TEST (ChorusEffect, FlangerFeedbackAndInvert)
{
    for (float invert : { 0.0f, 1.0f })
    {
        ChorusEffect fx;
        ChorusRoles::activateFlanger (fx, 0.0f, 0.5f, 1.0f, invert);
        holdLfo (fx);
        // The tap lies at 400 / 1291 * 0.5 * 1291 + 16 = 216 samples, and the feedback adds one
        // sample on each trip round the loop, which makes the spacing 217.
        fx.setDelayOffset (400.0f / 1291.0f);    // 200 samples: echoes every 217
        fx.prepare (512, 44100.0);
        run (fx, std::vector<float> (5000, 0.0f));   // lets the feedback glide in

        std::vector<float> input (2000, 0.0f);
        input[0] = 1.0f;
        const auto out = run (fx, input);
        for (int echo = 1; echo < 6; ++echo)
        {
            // For echo 1 this compares sample 433 with sample 216, the first arrival. The ratio of
            // neighbours is the loop gain alone, as the input filters and the output level act
            // equally on both; inverting flips the sign from one echo to the next.
            const size_t at = 216 + (size_t) echo * 217, before = at - 217;
            EXPECT_NEAR (out[at] / out[before], invert >= 0.5f ? -0.95f : 0.95f, 0.003f) << echo;
        }
    }
}

TEST (ChorusEffect, SilenceGivesExactZerosAndFreezesTheLfo)
{
    ChorusEffect fx;
    auto input = noise (4000);
    input.resize (4000 + 200000, 0.0f);
    std::vector<float> right;
    const auto out = run (fx, input, &right);
    // The noise ends at sample 4000, so the tail has 146000 samples to die away. A tail that is
    // merely tiny would fail, and only true zeros let the sides be reported as inactive.
    for (size_t i = 150000; i < out.size(); ++i)
        ASSERT_TRUE (out[i] == 0.0f && right[i] == 0.0f) << i;
    EXPECT_FALSE (fx.isSideActive (0) || fx.isSideActive (1));

    // While both sides are idle the phase must stand still; ten samples of signal are enough to
    // set it moving again.
    const float frozen = fx.getLeftPhase (0);
    run (fx, std::vector<float> (1000, 0.0f));
    EXPECT_EQ (fx.getLeftPhase (0), frozen);
    run (fx, std::vector<float> (10, 0.1f));
    EXPECT_NE (fx.getLeftPhase (0), frozen);
}

// After a stop (reset) or a prepare at another rate nothing of the earlier signal may come
// back: neither the lines nor the input filters or the feedback path keep any of it.
TEST (ChorusEffect, NothingOfTheEarlierSignalSurvivesResetOrPrepare)
{
    for (int viaPrepare : { 0, 1 })
    {
        ChorusEffect fx;
        ChorusRoles::activateFlanger (fx, 0.0f, 0.5f, 1.0f, 0.0f);
        fx.prepare (512, 44100.0);
        run (fx, std::vector<float> (20000, 0.9f));   // loud, with DC through the low-cut's tail
        run (fx, noise (3000));
        if (viaPrepare == 1)
            fx.prepare (512, 96000.0);
        else
            fx.reset();

        std::vector<float> right;
        // 4000 samples of silence outlast the longest sweep used here, 0.03 s * 96000 = 2880
        // samples, so the taps would pass over anything left within their reach.
        const auto left = run (fx, std::vector<float> (4000, 0.0f), &right);
        float peak = 0.0f;
        for (size_t i = 0; i < left.size(); ++i)
            peak = std::max ({ peak, std::abs (left[i]), std::abs (right[i]) });
        // 1e-9 is 180 dB below full scale, far under what a leftover of the 0.9 input would give.
        EXPECT_LT (peak, 1.0e-9f) << (viaPrepare == 1 ? "prepare" : "reset");
    }
}

TEST (ChorusEffect, SweepStaysInsideTheLineAtHighRates)
{
    for (double rate : { 192000.0, 384000.0 })
    {
        ChorusEffect fx;
        fx.setDepth2 (1.0f);
        fx.setDelayOffset2 (1.0f);
        fx.setLevel2 (1.0f);
        fx.setFeedback (1.0f);
        fx.setFeedbackSign (-1.0f);
        fx.setLfoRate (1.0f);
        fx.setLfoRate2 (1.0f);
        fx.prepare (512, rate);
        if (rate == 192000.0)
        {
            // 0.03 s * 192000 = 5760 samples still fits the line. At 384 kHz the same time would
            // be 11520, so there the sweep has to be limited, which the bounds below check.
            EXPECT_EQ (fx.getSweepLength(), 5760);
        }
        // The deepest read window (32 samples behind the tap) ends inside the 6000-sample line.
        EXPECT_LE (fx.getTapDelay (1, 1.0f) - 16.0f + 32.0f, 5999.0f) << rate;
        // At 192 kHz the tap may reach 16 + 5760 - 32 = 5744 samples, so its window ends at 5760.
        // An LFO value of 2 must not push it any further.
        EXPECT_LE (fx.getTapDelay (1, 2.0f) - 16.0f + 32.0f, 5999.0f) << rate;   // even beyond the range

        auto left = noise ((int) rate / 2), right = left;
        {
            // Opened after the buffers exist and closed before the assertions, so it counts only
            // what process allocates.
            plixtest::ScopedAllocationCounter allocations;
            for (size_t done = 0; done < left.size(); done += 64)
                fx.process (left.data() + done, right.data() + done, (int) std::min<size_t> (64, left.size() - done));
            EXPECT_EQ (allocations.count(), 0u);
        }
        for (size_t i = 0; i < left.size(); ++i)
            ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << rate;
    }
}

TEST (ChorusEffect, TapsNeverReadAheadOfTheNewestSampleAtLowRates)
{
    // Below about 1067 Hz the 0.03 s sweep is shorter than the interpolator's 32-sample window.
    for (double rate : { 1.0, 100.0, 1000.0, 1066.0, 1067.0, 2000.0 })
    {
        ChorusEffect fx;
        fx.setDepth2 (1.0f);
        fx.setDelayOffset2 (1.0f);
        fx.setLevel2 (1.0f);
        fx.prepare (64, rate);

        for (int voice : { 0, 1 })
            for (float lfo : { 0.0f, 0.5f, 1.0f })
            {
                // 16 is half of the 32-sample window: a shorter delay would make the interpolator
                // reach for samples that are not written yet.
                EXPECT_GE (fx.getTapDelay (voice, lfo), 16.0f) << rate << " Hz";
                // At 1000 Hz the sweep is 30 samples, so the span is clamped to 0 and the tap
                // rests at 16; at 2000 Hz it is 60, which allows up to 44.
                EXPECT_LE (fx.getTapDelay (voice, lfo), 16.0f + (float) std::max (0, fx.getSweepLength() - 32)) << rate << " Hz";
            }

        // Enough samples for the write index to pass the line's end.
        auto left = noise (2 * ChorusEffect::lineSize + 100), right = left;
        for (size_t done = 0; done < left.size(); done += 64)
            fx.process (left.data() + done, right.data() + done, (int) std::min<size_t> (64, left.size() - done));
        for (size_t i = 0; i < left.size(); ++i)
            ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << rate << " Hz";
    }
}

TEST (ChorusEffect, LowCutSurvivesPrepare)
{
    std::vector<float> sine (48000);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = (float) std::sin (2.0 * M_PI * 60.0 * (double) i / 48000.0);
    auto level = [&] (float lowCut)
    {
        ChorusEffect fx (nullptr, nullptr, nullptr, nullptr);
        // Set before prepare on purpose: prepare has to work out the filter for the new rate from
        // the stored frequency and not fall back to a default. The range runs from 1 Hz at 0 to
        // 800 Hz at 1.
        ChorusRoles::setGlobalParameter (fx, 247, lowCut);
        fx.prepare (512, 48000.0);
        EXPECT_NEAR (fx.getLowCutFrequency(), 799.0f * lowCut + 1.0f, 1e-3f);
        const auto out = run (fx, sine);
        double e = 0.0;
        // Measures the second half only, after the filter and the delay lines have settled.
        for (size_t i = 24000; i < out.size(); ++i)
            e += (double) out[i] * out[i];
        return e;
    };
    // A one-pole cut at 800 Hz passes 60 Hz at about 60 / 800 = 0.075, some 0.006 of the energy,
    // so the factor of 0.1 leaves ample room.
    EXPECT_LT (level (1.0f), 0.1 * level (0.0f));
}

TEST (ChorusEffect, GlobalParameterMapping)
{
    // The effect is handed raw pointers into these vectors, so the tables are declared first and
    // outlive it.
    LookupTables tables = tablesAt (44100.0);
    ChorusEffect fx (tables.eqGain.data(), tables.inverseEqGain.data(), tables.cosineTerm.data(), tables.bandwidthTerm.data());
    using ChorusRoles::setGlobalParameter;
    EXPECT_TRUE (setGlobalParameter (fx, 243, 1.0f));
    EXPECT_TRUE (setGlobalParameter (fx, 244, 0.0f));
    fx.prepare (512, 44100.0);
    // Half the sweep span is 645.5 samples, which gives 0.6666 * 645.5 + 16 = 446.3 for voice 0
    // and 645.5 + 16 = 661.5 for voice 1.
    EXPECT_NEAR (fx.getTapDelay (0, 1.0f), 0.6666 * 0.5 * 1291 + 16, 0.01);
    EXPECT_NEAR (fx.getTapDelay (1, 1.0f), 0.5 * 1291 + 16, 0.01);
    // The return value says whether the mapping took the number; 242 is not one of its own.
    EXPECT_FALSE (setGlobalParameter (fx, 242, 1.0f));

    // With the return equaliser at its middle settings the FX3 output is unchanged.
    const auto input = noise (6000);
    const auto plain = run (fx, input);
    for (int id : { 210, 211, 212, 213 })
        setGlobalParameter (fx, id, 0.5f);
    setGlobalParameter (fx, 209, 1.0f);
    // Brings the effect back to the state in which the plain run began. A phase or line content
    // carried over from that run would make the two outputs differ.
    fx.prepare (512, 44100.0);
    auto& b = fx.getBuffer();
    std::vector<float> viaBuffer;
    // 6000 is a multiple of 500, so no shorter last block is needed. The blocks differ from the
    // 256 used by run, so the comparison also shows that the result does not depend on the block
    // size.
    for (size_t done = 0; done < input.size(); done += 500)
    {
        std::copy (input.begin() + (long) done, input.begin() + (long) done + 500, b.getLeft());
        std::copy (input.begin() + (long) done, input.begin() + (long) done + 500, b.getRight());
        // Replaces the buffer's contents with the output, so each block is collected before the
        // next input overwrites it.
        fx.processOwnBuffer (500);
        viaBuffer.insert (viaBuffer.end(), b.getLeft(), b.getLeft() + 500);
    }
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_NEAR (viaBuffer[i], plain[i], 1e-4f) << i;
}

TEST (ChorusEffect, ValuesOutsideTheRangeAreIgnored)
{
    const auto input = noise (6000);
    ChorusEffect reference, fx;
    for (float bad : { std::nanf (""), -1.0f, 2.0f, INFINITY })
    {
        // These setters share one signature, which lets the list hold them as member pointers, and
        // accept 0 to 1. The feedback sign is tested apart because -1 is a valid value there.
        for (auto setter : { &ChorusEffect::setLfoRate, &ChorusEffect::setLfoRate2, &ChorusEffect::setDepth,
                             &ChorusEffect::setDepth2, &ChorusEffect::setDelayOffset, &ChorusEffect::setDelayOffset2,
                             &ChorusEffect::setPhaseOffset, &ChorusEffect::setPhaseOffset2, &ChorusEffect::setWaveform,
                             &ChorusEffect::setWaveform2, &ChorusEffect::setLevel, &ChorusEffect::setLevel2,
                             &ChorusEffect::setFeedback, &ChorusEffect::setLowCutFrequency })
            (fx.*setter) (bad);
    }
    fx.setFeedbackSign (std::nanf (""));
    for (double badRate : { 0.0, -44100.0, (double) NAN, (double) INFINITY })
        fx.prepare (512, badRate);    // keeps the rate it had
    // The reference was left untouched, so a single accepted value would show. A NaN in the output
    // would fail as well, since it does not compare equal even to itself.
    EXPECT_EQ (run (fx, input), run (reference, input));
}
