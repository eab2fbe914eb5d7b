/*
 * Sends parameter values of 0, 0.3 and 1 through the core's setters and compares what the engine
 * stored with maps written out again here. A row pairs a parameter number with its expected map
 * and a getter, and one audit loop runs the rows of both the layer test and the global test. The
 * remaining tests cover the setters that take raw values and the removal of a modulation. No block
 * is rendered, so the checks see what a setter writes at once, such as smoothing targets, and not
 * values that settle while sound runs. Each test builds its own core, so nothing carries over
 * between them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "engine/core/MorvantaCore.h"

// Every value map of the engine, row by row: each parameter goes through the core's own
// dispatch and the test reads what the layer, its strip, the voice settings, a voice, an
// insert effect, the mixer or a global effect stored.

using MORVANTA::MorvantaCore;

namespace
{
    // The mixer getters take this index too, so a level or send stored under another layer's index
    // shows as well.
    constexpr int testLayer = 2;    // not 0, so a dispatch to the wrong layer shows
    // 0.3 is the value that tells maps apart: a curve and a straight line can agree at 0 and 1 but
    // rarely in between. It also sits below the 0.5 switching point, so a switch that turned on
    // for anything above 0 would fail.
    constexpr float testValues[] = { 0.0f, 0.3f, 1.0f };

    // Halves go up: 5 * 0.3 = 1.5 gives 2, and 15 * 0.3 = 4.5 gives 5. A choice of n + 1 settings
    // is therefore rounded (n * v), with half-width steps at both ends of the knob.
    int rounded (double x) { return (int) std::floor (x + 0.5); }
    // 0.5 itself counts as on. The result is a double so that switches fit the same rows and
    // tolerance as the continuous values.
    double on (float v) { return v >= 0.5f ? 1.0 : 0.0; }
    // Caps the top only. None of the three test values goes above 1, so the cap changes nothing in
    // these rows; it records the upper limit of the map.
    double min1 (double x) { return std::min (x, 1.0); }

    /** The level curve of the layer level and the effect returns, in 32-bit floats. */
    double levelCurve (float v)
    {
        // Kept in float because a double evaluation would round differently from a 32-bit curve.
        // At v = 1, d is about 2.625, so the result is 31.555 / 7.889, about 4. At v = 0.3, d is
        // about 10.67 and the result is about 0.082. At v = 0 the leading factor v makes it
        // exactly 0.
        const float d = (v - 1.2283115f) / -0.0869876f;
        return v * 31.555044f / (d * d + 1.0f);
    }

    // Truncates to an entry and does not interpolate: x = 0.3 gives 1228.5 and reads entry 1228, x
    // = 1 reads entry 4095. The curve needs at least 4096 entries, and x must not be negative,
    // since only the top is capped.
    double curveAt (const std::vector<float>& curve, double x) { return curve[(size_t) (min1 (x) * 4095.0)]; }

    /** Weight of a detuned copy: c(y) = 1 above 1, else max(y, 0) (+ a tiny offset). */
    double copyWeight (double y) { return y > 1.0 ? 1.0 : std::max (y, 0.0); }

    // Expected free-running rate in the normal range, shared by both LFOs.
    double lfoRateHz (float v)
    {
        // The constants pin the ends of the knob: v = 0 gives 1.5948 - 1.4948 = 0.1 Hz and v = 1
        // gives about 40 Hz. In between it is exponential, so v = 0.3 gives only about 2.74 Hz.
        return std::exp (3.258840824040285 * v) * 1.5947651006752834 - 1.494765100692059;
    }

    // Indexed by rounded (10 * v), so v = 0 picks 1/128, v = 0.3 picks entry 3, which is 1/16, and
    // v = 1 picks 8. The same number is expected as the layer's multiplier and as its clock's
    // ticks per beat.
    constexpr double noteRates[11] = { 1.0 / 128, 1.0 / 64, 1.0 / 32, 1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 2, 1.0, 2.0, 4.0, 8.0 };

    // One check of one stored value. A parameter that ends up in several places has several rows
    // with the same k, each setting the parameter afresh, so they don't rely on standing next to
    // each other.
    struct Row
    {
        // The number handed to the setter: a layer value number in the layer test, a global
        // parameter number in the global test.
        int k;
        std::function<double (float)> expected;
        // Called after every set, so it has to read the engine's current state through a
        // reference. A value captured when the row was built would never change.
        std::function<double()> stored;
    };

    // A prepared core with short ways to the places where a layer parameter can land. The rows
    // hold references into it, so it must outlive them.
    struct Rig
    {
        Rig()
        {
            // The row for the LFO increment divides by this same 44100, so the two must change
            // together. At v = 1 it expects 2 pi * 40 / 44100, about 0.0057 radians per sample.
            core.prepare (512, 44100.0);
        }

        SynthLayer& layer() { return core.getLayer (testLayer); }
        const VoiceSettings& settings() { return core.getVoiceSettings (testLayer); }
        // A high voice index: a setter that reached only the first voices, or only a sounding one,
        // would fail the rows that read a voice.
        SynthVoice& voice() { return layer().getVoice (31); }
        LayerStrip& strip() { return layer().getStrip(); }
        LayerInsertEffects& inserts() { return layer().getInsertEffects(); }

        // With one processor core the engine starts no worker threads, which these tests have no
        // use for.
        MorvantaCore core { 1 };
    };

    /** Sets each row's parameter at v = 0, 0.3 and 1, compares, then leaves it at 0 so a row
        never depends on the value an earlier row left behind. */
    void audit (const std::vector<Row>& rows, const std::function<void (int, float)>& set)
    {
        // Rows run in order, and a parameter whose row has not come yet still has its starting
        // value. A row whose result depends on another parameter must therefore stand after that
        // parameter's row: the LFO rate rows rely on sync and slow range having been left off just
        // before.
        for (const auto& row : rows)
        {
            for (float v : testValues)
            {
                set (row.k, v);
                const double expected = row.expected (v);
                // The tolerance is absolute up to a magnitude of 1 and relative above it. The
                // delay's filter index reaches 2 * (15990 + 10) = 32000 at v = 1 and may be off by
                // 0.032, while a value of 0.3 may be off by only 0.000001, about what 32-bit
                // storage needs.
                EXPECT_NEAR (row.stored(), expected, 1.0e-6 * std::max (1.0, std::abs (expected)))
                    << "k " << row.k << " at v = " << v;
            }
            // Zero is a known state, not always a neutral one: choices counted from the other end
            // stay at their highest number, such as 3 for parameter 102, and parameter 177 leaves
            // the layer's gain at 1.
            set (row.k, 0.0f);
        }
    }
}

// Rows with the same number follow one value through its stages, for example the knob value in the
// layer's settings and then the scaled or looked-up value a voice works with. A failure in only
// the second row points at the step between them.
TEST (MorvantaCoreParameterMap, EveryLayerRowStoresItsMap)
{
    Rig rig;
    // A function and not a reference to the settings, so each getter asks the core again when the
    // row is checked.
    const auto& s = [&rig]() -> const VoiceSettings& { return rig.settings(); };
    // The envelope rows compare with entries of the core's own tables. They prove which table and
    // which entry a knob picks, not that the curves themselves are right.
    const auto& tables = rig.core.getTables();
    auto& l = rig.layer();

    // Many choices are stored counted from the other end: 3 - rounded (3 * v) turns 0, 0.3 and 1
    // into 3, 2 and 0. Curves worth checking by hand: the portamento coefficient falls from 0.5 at
    // v = 0 to about 0.00005 at v = 1, and the cutoff is 30.8 at v = 0.3 against 130.5 at v = 1.
    // The stack mix brings copies in one after another: at v = 0.3 copy 4 has weight 0.6, while
    // copy 0, at 0.6 - 0.75, is still held at 0.
    const std::vector<Row> rows = {
        // Portamento and unison
        { 11, on, [&] { return (double) l.isMonoMode(); } },
        { 12, [] (float v) { return v; }, [&] { return l.getPortamentoValue(); } },
        { 12, [] (float v) { return (v - 1.1288258284812773) / (-2572.2627344727616 * v - 2.2576516569625547); },
              [&] { return l.getPortamentoCoefficient(); } },
        { 13, [] (float v) { return rounded (2 * v); }, [&] { return s().portamentoMode; } },
        { 14, [] (float v) { return rounded (15 * v) + 1; }, [&] { return l.getUnisonVoices(); } },
        { 15, [] (float v) { return v; }, [&] { return l.getUnisonDetune(); } },
        { 16, [] (float v) { return v; }, [&] { return l.getUnisonStereoSpread(); } },
        { 17, [] (float v) { return v; }, [&] { return l.getUnisonCutoffSpread(); } },

        // Insert effects: the layer keeps every value, active or not
        { 18, [] (float v) { return rounded (8 * v); }, [&] { return l.getInsertEffectType(); } },
        { 19, [] (float v) { return rounded (2 * v); }, [&] { return rig.inserts().getChorusSettings().speed; } },
        { 20, [] (float v) { return rounded (v); }, [&] { return rig.inserts().getChorusSettings().mode; } },
        { 21, [] (float v) { return v; }, [&] { return rig.inserts().getChorusSettings().stereo; } },
        { 22, [] (float v) { return v; }, [&] { return rig.inserts().getChorusSettings().dryWet; } },
        { 23, [] (float v) { return v; }, [&] { return rig.inserts().getFlangerSettings().depth; } },
        { 24, [] (float v) { return v; }, [&] { return rig.inserts().getFlangerSettings().rate; } },
        { 25, [] (float v) { return v; }, [&] { return rig.inserts().getFlangerSettings().feedback; } },
        { 26, on, [&] { return (double) rig.inserts().getFlangerSettings().invert; } },
        { 27, [] (float v) { return v; }, [&] { return rig.inserts().getFlangerSettings().mix; } },
        { 28, [] (float v) { return rounded (v); }, [&] { return rig.inserts().getEnsembleSettings().mode; } },
        { 29, [] (float v) { return v; }, [&] { return rig.inserts().getEnsembleSettings().stereo; } },
        { 30, on, [&] { return (double) rig.inserts().getEnsembleSettings().phaserOn; } },
        { 31, [] (float v) { return v; }, [&] { return rig.inserts().getEnsembleSettings().phaserRate; } },
        { 32, on, [&] { return (double) rig.inserts().getEnsembleSettings().colour; } },
        { 33, [] (float v) { return v; }, [&] { return rig.inserts().getPhaserSettings().speed; } },
        { 34, [] (float v) { return rounded (v); }, [&] { return rig.inserts().getPhaserSettings().mode; } },
        { 35, [] (float v) { return v; }, [&] { return rig.inserts().getPhaserSettings().stereo; } },
        { 36, [] (float v) { return v; }, [&] { return rig.inserts().getPhaserSettings().feedback; } },
        { 37, [] (float v) { return v; }, [&] { return rig.inserts().getVowelSettings().resonance; } },
        { 38, [] (float v) { return v; }, [&] { return rig.inserts().getVowelSettings().lfoRate; } },
        { 39, [] (float v) { return v; }, [&] { return rig.inserts().getVowelSettings().lfoDepth; } },
        { 40, [] (float v) { return v; }, [&] { return rig.inserts().getVowelSettings().position; } },
        { 47, [] (float v) { return v; }, [&] { return rig.inserts().getDistortionSettings().dynamics; } },
        { 48, [] (float v) { return v; }, [&] { return rig.inserts().getDistortionSettings().preamp; } },
        { 49, [] (float v) { return v; }, [&] { return rig.inserts().getDistortionSettings().threshold; } },
        { 50, [] (float v) { return v; }, [&] { return rig.inserts().getDistortionSettings().shape; } },
        { 51, [] (float v) { return v; }, [&] { return rig.inserts().getDecimatorSettings().preamp; } },
        { 52, on, [&] { return (double) rig.inserts().getDecimatorSettings().antiAlias; } },
        { 53, [] (float v) { return v; }, [&] { return rig.inserts().getDecimatorSettings().frequency; } },
        { 54, [] (float v) { return v; }, [&] { return rig.inserts().getDecimatorSettings().quantize; } },
        { 55, [] (float v) { return v; }, [&] { return rig.inserts().getTremoloSettings().rate; } },
        { 56, [] (float v) { return v; }, [&] { return rig.inserts().getTremoloSettings().depth; } },
        { 57, on, [&] { return (double) rig.inserts().getTremoloSettings().waveform; } },
        { 58, [] (float v) { return v; }, [&] { return rig.inserts().getTremoloSettings().stereoSpread; } },

        // Pitch, sync and pulse
        { 59, [] (float v) { return v; }, [&] { return s().pitchModDepth; } },
        { 60, [] (float v) { return 3 - rounded (3 * v); }, [&] { return s().pitchModSource; } },
        { 61, on, [&] { return s().keyboardTracking; } },
        { 62, [] (float v) { return rounded (3 * v) * 12; }, [&] { return s().transpose; } },
        { 63, [] (float v) { return 103.724 * v + 15.49; }, [&] { return s().fixedPitch; } },
        { 64, on, [&] { return s().transposeMovesCutoff; } },
        { 65, on, [&] { return s().hardSync; } },
        { 66, [] (float v) { return 48.0 * v; }, [&] { return s().syncPitch; } },
        { 67, [] (float v) { return v; }, [&] { return s().syncMix; } },
        { 67, [] (float v) { return min1 (v) * 0.5; }, [&] { return rig.voice().modulation.syncMixEffective; } },
        { 68, [] (float v) { return v; }, [&] { return s().pulseWidth; } },
        { 68, [] (float v) { return min1 (v) * 0.926368; }, [&] { return rig.voice().modulation.pulseWidthEffective; } },
        { 69, [] (float v) { return 0.936745 * v; }, [&] { return s().pulseWidthModDepth; } },
        { 70, [] (float v) { return 3 - rounded (3 * v); }, [&] { return s().pulseWidthModSource; } },

        // Source mixer
        { 71, [] (float v) { return v; }, [&] { return s().pulseLevel; } },
        { 71, [] (float v) { return v * 0.65; }, [&] { return rig.voice().modulation.pulseLevelEffective; } },
        { 72, [] (float v) { return v; }, [&] { return s().sawLevel; } },
        { 72, [] (float v) { return v; }, [&] { return rig.voice().modulation.sawLevelEffective; } },
        { 73, [] (float v) { return v; }, [&] { return s().subLevel; } },
        { 73, [] (float v) { return v * 0.48; }, [&] { return rig.voice().modulation.subLevelEffective; } },
        // The voice keeps the sub mode counted from the other end: 4 - choice.
        { 74, [] (float v) { return 4 - rounded (4 * v); }, [&] { return rig.voice().getSubOscillatorMode(); } },
        { 75, [] (float v) { return v; }, [&] { return s().noiseLevel; } },
        { 75, [] (float v) { return v * 0.615; }, [&] { return rig.voice().modulation.noiseLevelEffective; } },
        { 76, [] (float v) { return 2 - rounded (2 * v); }, [&] { return s().noiseColour; } },
        { 77, on, [&] { return s().pulseFollowsEnvelope1; } },
        { 78, on, [&] { return s().sawFollowsEnvelope1; } },
        { 79, on, [&] { return s().subFollowsEnvelope1; } },
        { 80, on, [&] { return s().noiseFollowsEnvelope1; } },
        { 81, on, [&] { return s().stackOn; } },
        { 82, [] (float v) { return 3.0 * v * v * v + 0.001; }, [&] { return s().stackDetune; } },
        { 82, [] (float v) { return std::pow (2.0, 4.0 * (3.0 * v * v * v + 0.001) / 48.0); }, [&] { return s().stackRatios[7]; } },
        { 83, [] (float v) { return v; }, [&] { return s().stackMix; } },
        { 83, [] (float v) { return copyWeight (2.0 * v); }, [&] { return s().stackLevels[4]; } },
        { 83, [] (float v) { return copyWeight (2.0 * v - 0.75); }, [&] { return s().stackLevels[0]; } },
        { 100, [] (float v) { return 3 - rounded (3 * v); }, [&] { return s().amplitudeSource; } },

        // Filters
        { 84, [] (float v) { return 2 - rounded (2 * v); }, [&] { return s().filterType; } },
        { 86, [] (float v) { return ((0.304 * v + 0.696) * v) * 250.0 * 0.522196; }, [&] { return s().cutoff; } },
        { 87, [] (float v) { return ((0.256 * v + 0.744) * v) * 250.0 * 0.354742; }, [&] { return s().envelope1CutoffDepth; } },
        { 88, [] (float v) { return ((0.256 * v + 0.744) * v) * 250.0 * 0.354742; }, [&] { return s().envelope2CutoffDepth; } },
        { 89, [] (float v) { return v; }, [&] { return s().lfo1CutoffDepth; } },
        { 90, [] (float v) { return v; }, [&] { return s().lfo2CutoffDepth; } },
        { 91, [] (float v) { return v; }, [&] { return s().keyFollow; } },
        { 91, [] (float v) { return 24.0 * v; }, [&] { return s().keyFollowOffset; } },
        { 92, [] (float v) { return v; }, [&] { return s().resonance; } },
        { 93, [] (float v) { return v; }, [&] { return s().envelope2ResonanceDepth; } },
        { 94, [] (float v) { return v; }, [&] { return s().lfo2ResonanceDepth; } },
        { 95, [] (float v) { return (v / 2.0) * (v / 2.0) + 0.001; }, [&] { return rig.strip().getLayerFilterTarget(); } },

        // Bender and wheel
        { 96, [] (float v) { return 12.0 * v; }, [&] { return s().bendPitchRange; } },
        { 97, [] (float v) { return 24.0 * v; }, [&] { return s().bendCutoffRange; } },
        { 98, [] (float v) { return (0.5 * v + 0.5) * v * v; }, [&] { return s().wheelVibratoDepth; } },
        { 99, [] (float v) { return v; }, [&] { return s().wheelCutoffDepth; } },

        // Envelopes: the knob value in the settings, the curve value in every voice
        { 101, on, [&] { return s().envelope1.positive; } },
        { 102, [] (float v) { return 3 - rounded (3 * v); }, [&] { return s().envelope1.triggerMode; } },
        { 103, [] (float v) { return v; }, [&] { return s().envelope1.attack; } },
        { 103, [&] (float v) { return curveAt (tables.envelopeRateA, v); }, [&] { return rig.voice().modulation.envelope1.attackCoefficient; } },
        { 104, [] (float v) { return v; }, [&] { return s().envelope1.decay; } },
        { 104, [&] (float v) { return curveAt (tables.envelopeRateB, v); }, [&] { return rig.voice().modulation.envelope1.decayCoefficient; } },
        { 105, [] (float v) { return v; }, [&] { return s().envelope1.sustain; } },
        { 105, [] (float v) { return v; }, [&] { return rig.voice().modulation.envelope1.sustainLevel; } },
        { 106, [] (float v) { return v; }, [&] { return s().envelope1.release; } },
        { 106, [&] (float v) { return curveAt (tables.envelopeRateB, v); }, [&] { return rig.voice().modulation.envelope1.releaseCoefficient; } },
        { 107, on, [&] { return s().envelope2.positive; } },
        { 108, [] (float v) { return 3 - rounded (3 * v); }, [&] { return s().envelope2.triggerMode; } },
        { 109, [] (float v) { return v; }, [&] { return s().envelope2.attack; } },
        { 109, [&] (float v) { return curveAt (tables.envelopeRateA, v); }, [&] { return rig.voice().modulation.envelope2.attackCoefficient; } },
        { 110, [] (float v) { return v; }, [&] { return s().envelope2.decay; } },
        { 110, [&] (float v) { return curveAt (tables.envelopeRateB, v); }, [&] { return rig.voice().modulation.envelope2.decayCoefficient; } },
        { 111, [] (float v) { return v; }, [&] { return s().envelope2.sustain; } },
        { 111, [] (float v) { return v; }, [&] { return rig.voice().modulation.envelope2.sustainLevel; } },
        { 112, [] (float v) { return v; }, [&] { return s().envelope2.release; } },
        { 112, [&] (float v) { return curveAt (tables.envelopeRateB, v); }, [&] { return rig.voice().modulation.envelope2.releaseCoefficient; } },

        // LFOs (free running, normal range: the rows of sync and range leave them off)
        { 113, [] (float v) { return rounded (5 * v); }, [&] { return s().lfo1.waveform; } },
        { 114, [] (float v) { return rounded (3 * v); }, [&] { return s().lfo1.triggerMode; } },
        { 115, on, [&] { return s().lfo1.tempoSync; } },
        { 116, on, [&] { return s().lfo1.sharedPhase; } },
        { 117, on, [&] { return s().lfo1.slowRange; } },
        { 118, [] (float v) { return v; }, [&] { return s().lfo1.rateValue; } },
        { 118, lfoRateHz, [&] { return s().lfo1.rate; } },
        { 118, [] (float v) { return (float) (2.0 * M_PI * lfoRateHz (v) / 44100.0); }, [&] { return rig.voice().getLfoIncrement (0); } },
        { 119, [] (float v) { return noteRates[rounded (10 * v)]; }, [&] { return l.getNoteRateMultiplier (0); } },
        { 119, [] (float v) { return noteRates[rounded (10 * v)]; }, [&] { return l.getClock (0).getTicksPerBeat(); } },
        { 120, [] (float v) { return rounded (5 * v); }, [&] { return s().lfo2.waveform; } },
        { 121, [] (float v) { return rounded (3 * v); }, [&] { return s().lfo2.triggerMode; } },
        { 122, on, [&] { return s().lfo2.tempoSync; } },
        { 123, on, [&] { return s().lfo2.sharedPhase; } },
        { 124, on, [&] { return s().lfo2.slowRange; } },
        { 125, [] (float v) { return v; }, [&] { return s().lfo2.rateValue; } },
        { 125, lfoRateHz, [&] { return s().lfo2.rate; } },
        { 126, [] (float v) { return noteRates[rounded (10 * v)]; }, [&] { return l.getNoteRateMultiplier (1); } },
        { 126, [] (float v) { return noteRates[rounded (10 * v)]; }, [&] { return l.getClock (1).getTicksPerBeat(); } },

        // Master, strip and mixer
        { 174, [] (float v) { return 4.0 * v - 2.0; }, [&] { return rig.voice().getMasterTune(); } },
        { 175, [] (float v) { return 2.0 * v; }, [&] { return rig.strip().getPanTarget(); } },
        { 176, [] (float v) { return v; }, [&] { return rig.strip().getVolumeTarget(); } },
        { 177, [] (float v) { return v >= 0.5f ? 0.0 : 1.0; }, [&] { return l.getLayerGain(); } },
        { 178, levelCurve, [&] { return rig.core.getMixer().getLayerLevel (testLayer); } },
        { 179, on, [&] { return (double) rig.strip().isDynamicsEnabled(); } },
        { 180, [] (float v) { return rounded (2 * v); }, [&] { return rig.strip().getDynamicsSpeed(); } },
        { 181, [] (float v) { return rounded (2 * v); }, [&] { return rig.strip().getDynamicsMode(); } },
        { 182, [] (float v) { return -48.0 * v; }, [&] { return rig.strip().getThresholdDb(); } },
        { 183, on, [&] { return (double) rig.strip().isEqEnabled(); } },
        { 184, on, [&] { return (double) rig.strip().isEqBeforeDynamics(); } },
        { 185, [] (float v) { return v; }, [&] { return rig.strip().getEqLowGainValue(); } },
        { 186, [] (float v) { return v; }, [&] { return rig.strip().getEqMidGainValue(); } },
        { 187, [] (float v) { return v / (10.0 - 9.0 * v); }, [&] { return rig.strip().getEqMidFrequencyValue(); } },
        { 188, [] (float v) { return v; }, [&] { return rig.strip().getEqHighGainValue(); } },
        { 189, on, [&] { return (double) rig.core.getMixer().isSendIndependentOfLevel (testLayer); } },
        { 190, [] (float v) { return v; }, [&] { return rig.core.getMixer().getRawSend (testLayer, 0); } },
        { 191, [] (float v) { return v; }, [&] { return rig.core.getMixer().getRawSend (testLayer, 1); } },
        { 192, [] (float v) { return v; }, [&] { return rig.core.getMixer().getRawSend (testLayer, 2); } },
    };

    // Every row goes through the one layer entry, including those whose value ends up in the mixer
    // (178 and 189 to 192).
    audit (rows, [&rig] (int k, float v) { rig.core.setLayerParameter (testLayer, k, false, v); });
}

// The effects' own parameters are listed by hand and the three return strips are added in a loop,
// then one audit runs them all. The test tone is checked separately because its switch acts on a
// layer chosen by another parameter, which a row with one number can't express.
TEST (MorvantaCoreParameterMap, EveryGlobalRowStoresItsMap)
{
    Rig rig;
    MorvantaCore& core = rig.core;
    const auto& mixer = core.getMixer();
    auto& reverb = core.getReverb();
    auto& delay = core.getDelay();
    auto& chorus = core.getChorus();
    const auto same = [] (float v) { return (double) v; };
    // Bends the knob so that most of its travel covers low values: 0.3 gives 0.3 / 7.3, about
    // 0.041, while 0 and 1 map to themselves. The divisor runs from 10 to 1 and so never reaches
    // 0.
    const auto midFrequency = [] (float v) { return v / (10.0 - 9.0 * v); };
    // The three test values hit all three choices: 0 gives 1.5, 0.3 rounds 0.6 up to choice 1 and
    // gives 2/3, and 1 gives 1.
    const auto scale = [] (float v) { const int c = rounded (2 * v); return c == 0 ? 1.5 : c == 1 ? 2.0 / 3.0 : 1.0; };
    // Whole numbers from 1 to 32; 0.3 gives 9 + 1 = 10. The + 1 keeps the denominators away from
    // 0.
    const auto ratio = [] (float v) { return rounded (31 * v) + 1; };

    // Not const, since the return strips' rows are appended below. In the chorus rows index 0 is
    // expected at a fixed fraction of index 1 for offset, depth and rate, so swapped indices fail.
    // The last row needs its cap: 8 * 1 would name layer 8, one past the highest index, 7.
    std::vector<Row> rows = {
        { 0, [] (float v) { return 2.0 * v * v; }, [&] { return core.getMasterGain(); } },

        { 216, same, [&] { return reverb.getEarlySizeValue(); } },
        { 217, same, [&] { return reverb.getDisplayValue (217); } },
        { 218, [] (float v) { return MORVANTA::ReverbCore::dampingFrequency (v); }, [&] { return reverb.getDisplayValue (218); } },
        { 219, same, [&] { return reverb.getPreDelayValue(); } },
        { 220, same, [&] { return reverb.getDisplayValue (220); } },
        { 221, same, [&] { return reverb.getDisplayValue (221); } },
        { 222, same, [&] { return reverb.getLateSizeValue(); } },
        { 223, same, [&] { return reverb.getDisplayValue (223); } },
        { 224, [] (float v) { return MORVANTA::ReverbCore::dampingFrequency (v); }, [&] { return reverb.getDisplayValue (224); } },
        { 225, [] (float v) { return 0.99 * v; }, [&] { return reverb.getDisplayValue (225); } },

        { 228, same, [&] { return delay.getStereoOffsetValue(); } },
        { 229, same, [&] { return delay.getFeedbackValue(); } },
        { 230, same, [&] { return delay.getTimeValue(); } },
        { 231, on, [&] { return (double) delay.isSynced(); } },
        { 232, [] (float v) { return 2.0 * (v * v * 15990.0 + 10.0); }, [&] { return delay.getFilterIndex(); } },
        { 233, [] (float v) { return 0.8 * v + 0.1; }, [&] { return delay.getFilterQ(); } },
        { 234, [] (float v) { return rounded (3 * v); }, [&] { return delay.getFilterType(); } },
        { 235, scale, [&] { return delay.getScale (0); } },
        { 236, ratio, [&] { return delay.getNumerator (0); } },
        { 237, ratio, [&] { return delay.getDenominator (0); } },
        { 238, scale, [&] { return delay.getScale (1); } },
        { 239, ratio, [&] { return delay.getNumerator (1); } },
        { 240, ratio, [&] { return delay.getDenominator (1); } },
        { 241, on, [&] { return (double) delay.isRightLinked(); } },

        { 243, [] (float v) { return 0.6666f * v; }, [&] { return chorus.getDelayOffsetTarget (0); } },
        { 243, same, [&] { return chorus.getDelayOffsetTarget (1); } },
        { 244, [] (float v) { return 0.6666f * v; }, [&] { return chorus.getDepthTarget (0); } },
        { 244, same, [&] { return chorus.getDepthTarget (1); } },
        { 245, [] (float v) { return 0.9f * v; }, [&] { return chorus.getLfoRateValue (0); } },
        { 245, same, [&] { return chorus.getLfoRateValue (1); } },
        { 246, same, [&] { return chorus.getLevelTarget (1); } },
        { 247, [] (float v) { return 799.0 * v + 1.0; }, [&] { return chorus.getLowCutFrequency(); } },
        { 248, [] (float v) { return v * 3.14159265358979; }, [&] { return chorus.getPhaseOffsetTarget (0); } },
        { 248, [] (float v) { return v * 3.14159265358979; }, [&] { return chorus.getPhaseOffsetTarget (1); } },

        { 256, [] (float v) { return std::min (rounded (8 * v), 7); }, [&] { return core.getCurrentLayer(); } },
    };

    // The three return strips share one layout: pan, level, EQ on, gain, gain, mid frequency, gain.
    const ReturnEqualiser* equalisers[3] = { &reverb.getReturnEqualiser(), &delay.getReturnEqualiser(), &chorus.getReturnEqualiser() };
    // The on switches don't follow the regular spacing of the strips (the gaps are 12 and 15), so
    // they are listed. The order has to match the equalisers above and the mixer's effect index:
    // reverb, delay, chorus.
    const int onIds[3] = { 215, 227, 242 };
    for (int fx = 0; fx < 3; ++fx)
    {
        // Seven numbers per strip: 193 to 199, 200 to 206 and 207 to 213.
        const int base = 193 + 7 * fx;
        const ReturnEqualiser& eq = *equalisers[fx];
        // The getters run after this loop has ended, so fx is captured by value. Capturing eq by
        // reference is fine, because it refers to the equaliser inside the core and not to a
        // variable of the loop.
        rows.push_back ({ base, [] (float v) { return 2.0 * v; }, [&mixer, fx] { return mixer.getReturnPan (fx); } });
        rows.push_back ({ base + 1, levelCurve, [&mixer, fx] { return mixer.getReturnLevel (fx); } });
        rows.push_back ({ base + 2, on, [&eq] { return (double) eq.isEnabled(); } });
        rows.push_back ({ base + 3, same, [&eq] { return eq.getLowShelfGain(); } });
        rows.push_back ({ base + 4, same, [&eq] { return eq.getMidGain(); } });
        // The mid frequency sits between the mid gain and the high shelf's gain, at 198, 205 and
        // 212. A strip that read its numbers in another order would fail here at v = 0.3, where
        // the bent map gives 0.041 and not 0.3.
        rows.push_back ({ base + 5, midFrequency, [&eq] { return eq.getMidFrequencyValue(); } });
        rows.push_back ({ base + 6, same, [&eq] { return eq.getHighShelfGain(); } });
        rows.push_back ({ onIds[fx], on, [&mixer, fx] { return (double) mixer.isEffectOn (fx); } });
    }

    audit (rows, [&core] (int id, float v) { core.setGlobalParameter (id, v); });

    // 257 flags the current layer's test tone; off clears the flagged layer, wherever 256 points.
    core.setGlobalParameter (256, 3.0f / 8.0f);
    // 3/8 selected layer 3 (8 * 0.375 = 3), so that is the layer the tone must appear on.
    core.setGlobalParameter (257, 1.0f);
    EXPECT_TRUE (core.getLayer (3).getStrip().isTestToneOn());
    // Selects layer 5 before the tone goes off. If switching off acted on the current layer, layer
    // 3 would keep its tone and the last check would fail.
    core.setGlobalParameter (256, 5.0f / 8.0f);
    core.setGlobalParameter (257, 0.0f);
    EXPECT_FALSE (core.getLayer (3).getStrip().isTestToneOn());
}

// These setters take the value itself and not a knob position from 0 to 1, so no map is repeated
// here. The values set first then serve as markers for the numbers that must have no effect.
TEST (MorvantaCoreParameterMap, DedicatedLayerEntriesReachTheLayer)
{
    Rig rig;
    MorvantaCore& core = rig.core;
    SynthLayer& l = rig.layer();

    core.setLayerVoiceCount (testLayer, 7);             EXPECT_EQ (l.getVoiceCount(), 7);
    core.setLayerPolyphonyMode (testLayer, 1);          EXPECT_EQ (l.getPolyphonyMode(), 1);
    core.setLayerOscillatorsHardRestart (testLayer, true); EXPECT_TRUE (l.isOscillatorsHardRestart());
    core.setLayerArpeggiatorEnabled (testLayer, true);  EXPECT_TRUE (l.isArpeggiatorOn());
    // The arguments after the layer are the slot and the vowel; using different numbers, 4 and 2,
    // makes a swap show.
    core.setLayerVowel (testLayer, 4, 2);               EXPECT_EQ (rig.inserts().getVowelSettings().slots[4], 2);
    core.setLayerVocalType (testLayer, 1);              EXPECT_EQ (rig.inserts().getVowelSettings().vocalType, 1);
    core.setLayerPitchBend (testLayer, -0.5f);          EXPECT_EQ (rig.settings().pitchBend, -0.5f);
    // The wheel is stored scaled, 4.5 for a position of 0.5, unlike the bend, which is stored as
    // given. Both numbers are exact in binary, so they can be compared without a tolerance.
    core.setLayerModWheel (testLayer, 0.5f);            EXPECT_EQ (rig.settings().modWheel, 4.5f);

    // The numbers the processor keeps for itself change nothing here.
    for (int k : { 3, 10, 41, 46, 85, 127, 131, 150, 173, 193 })
        core.setLayerParameter (testLayer, k, false, 1.0f);
    // The bend, voice count and vocal type must still hold what was set above, although every
    // number in the loop was sent with 1.
    EXPECT_EQ (rig.settings().pitchBend, -0.5f);
    EXPECT_EQ (l.getVoiceCount(), 7);
    EXPECT_EQ (rig.inserts().getVowelSettings().vocalType, 1);
    // Never set in this test, so it must still be Bypass. A 1 that strayed into the insert type's
    // map would have made it 8.
    EXPECT_EQ (l.getInsertEffectType(), 0);
}

// The plain core never sees a modulation and shows what the voices should hold. Since both cores
// went through the same setters in the same order, any difference was left by applying and
// resetting a modulation.
TEST (MorvantaCoreParameterMap, ARemovedModulationLeavesExactlyTheUnmodulatedVoice)
{
    // Two cores with the same settings and note; one has each target modulated and the
    // modulation removed again. Knob values below 1 show a reset that only agrees at 1.
    Rig modulated, plain;
    // Knobs with a continuous range and no switches or choices; 260 is the one number here without
    // a row in the layer test.
    const int targets[] = { 59, 66, 67, 68, 69, 71, 72, 73, 75, 86, 87, 88, 89, 90, 92, 93, 94,
                            103, 104, 105, 106, 109, 110, 111, 112, 260 };
    for (Rig* rig : { &modulated, &plain })
    {
        for (int k : targets)
            rig->core.setLayerParameter (testLayer, k, false, 0.3f);
        // Played after the settings and alike in both cores, so the comparison covers a voice that
        // holds a note as well as idle ones.
        rig->core.noteOn (testLayer, 60, 0.8f);
    }

    // The modulated core is not rebuilt between targets, so a trace left by one would stay for the
    // rest. The assertion stops at the first difference, which makes the target it names the one
    // that caused it.
    for (int k : targets)
    {
        modulated.core.applyLayerModulation (testLayer, k, 0.45f);
        modulated.core.resetLayerModulation (testLayer, k);
        // Looks at every voice, because a reset that skipped idle voices would leave the wrong
        // value for their next note.
        for (int i = 0; i < SynthLayer::numVoices; ++i)
        {
            const VoiceModulation& a = modulated.layer().getVoice (i).modulation;
            const VoiceModulation& b = plain.layer().getVoice (i).modulation;
            // Compares bytes, with no tolerance: a reset that recomputes a value along another
            // path and differs in the last bit fails, and so does -0 in place of 0.
            ASSERT_EQ (std::memcmp (&a, &b, sizeof (VoiceModulation)), 0) << "target " << k << ", voice " << i;
        }
    }
}
