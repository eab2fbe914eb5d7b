/*
 * Checks how normalised parameter values become the numbers that the voices, LFOs, envelopes and
 * effects use. Knob setters write the shared VoiceSettings or push values to all voices, while the
 * modulate calls add an offset or scale to the current voice alone. The value in effect combines
 * knob and offset, is limited, and is then scaled or looked up in a table. Resetting a modulation
 * goes back to the knob value. Several tests reuse one layer from step to step, so their order
 * matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/engine/layer/LayerTestRig.h"

namespace
{
    // Halves go up: the chorus row with v = 0.75 gives 2 * 0.75 = 1.5 and so choice 2, and v =
    // 0.25 gives 0.5 and so choice 1.
    int round (float x) { return (int) std::floor (x + 0.5f); }

    /** The core dispatcher's conversion for the rows used here (flag, rounded choice or v). */
    void setParameter (SynthLayer& layer, int k, float v)
    {
        switch (k)
        {
            // Maps 0..1 to 1..16 voices, so v = 0 still leaves one voice.
            case 14:  layer.setUnisonVoices (round (15.0f * v) + 1); break;
            case 19:  layer.setChorusSpeed (round (2.0f * v)); break;
            case 86:  layer.setFilter86 (v, false); break;
            case 117: layer.setLfo1RateRange (v >= 0.5f); break;
            case 118: layer.setLfo1Rate (v); break;
            case 187: layer.setStripEqMidFrequency (v); break;
            // FAIL returns from this helper only; the calling loop goes on to its own check.
            default:  FAIL() << "no row for k " << k;
        }
    }
}

TEST (SynthLayerParameters, ValueMapsOfTheParameterTable)
{
    LayerTestRig rig;
    SynthLayer& layer = *rig.layer;
    // The chorus has to be the selected insert, because a chorus speed set under another effect
    // may only be stored and would not show in the rate read below.
    layer.setInsertEffectType (1);

    struct Row
    {
        int k;
        float v;
        double expected;
        // Called after the parameter is set, so it reads the live value and not one captured when
        // the table was built.
        std::function<double()> read;
        double tolerance;
    };
    auto chorusRate = [&] { return layer.getInsertEffects().getChorusEffect().getLfoRateValue (0); };
    auto lfoRate = [&] { return layer.getLfoRateHz (0); };
    // The rows run in order on one layer and build on each other. Row 117 reads 0.5 Hz because the
    // row before it left the LFO rate at v = 1, and the 118 rows after it are in the slow range: v
    // = 0.5 then means a period of 16 s. Moving a row can change what it should expect.
    const Row rows[] = {
        { 14, 1.0f, 16.0, [&] { return (double) layer.getUnisonVoices(); }, 0.0 },
        { 14, 0.0f, 1.0, [&] { return (double) layer.getUnisonVoices(); }, 0.0 },
        { 19, 0.75f, 0.628, chorusRate, 1.0e-6 },
        { 19, 0.25f, 0.452, chorusRate, 1.0e-6 },
        { 118, 0.0f, 0.1, lfoRate, 1.0e-6 },
        { 118, 1.0f, 40.0, lfoRate, 1.0e-4 },
        { 117, 1.0f, 0.5, lfoRate, 1.0e-9 },     // slow range re-applies the rate: a 2 s period at v = 1
        { 118, 0.5f, 1.0 / 16.0, lfoRate, 1.0e-9 },
        { 118, 0.75f, 1.0 / 9.0, lfoRate, 1.0e-9 },
        { 118, 0.0f, 1.0 / 116.0, lfoRate, 1.0e-9 },
        { 187, 0.5f, 0.5 / 5.5, [&] { return (double) layer.getStrip().getEqMidFrequencyValue(); }, 1.0e-6 },
        { 86, 1.0f, 130.549, [&] { return (double) rig.settings.cutoff; }, 1.0e-3 },
        { 86, 0.0f, 0.0, [&] { return (double) rig.settings.cutoff; }, 1.0e-6 },
    };
    for (const auto& row : rows)
    {
        setParameter (layer, row.k, row.v);
        EXPECT_NEAR (row.read(), row.expected, row.tolerance) << "k " << row.k << " v " << row.v;
    }
}

TEST (SynthLayerParameters, LfoRateReachesEveryVoiceAndFollowsTheTempo)
{
    LayerTestRig rig (48000.0);
    SynthLayer& layer = *rig.layer;
    // Rate 0 is 0.1 Hz, the bottom of the range. Voices hold it as radians per sample, about
    // 1.31e-5 at 48 kHz.
    layer.setLfo2Rate (0.0f);
    for (int i = 0; i < SynthLayer::numVoices; ++i)
        EXPECT_NEAR (layer.getVoice (i).getLfoIncrement (1), 2.0 * M_PI * 0.1 / 48000.0, 1.0e-9);

    layer.setLfo2TempoSync (true);
    layer.setLfo2NoteRate (8);             // x 2
    // 120 BPM is 2 beats per second, times 2 gives 4 Hz. At 90 BPM it is 1.5 * 2 = 3 Hz, and the
    // tempo change alone has to carry the new increment to the voices.
    EXPECT_NEAR (layer.getLfoRateHz (1), 4.0, 1.0e-9);     // 120 BPM
    layer.setTempo (90.0);
    EXPECT_NEAR (layer.getLfoRateHz (1), 3.0, 1.0e-9);
    EXPECT_NEAR (layer.getVoice (31).getLfoIncrement (1), 2.0 * M_PI * 3.0 / 48000.0, 1.0e-8);
    EXPECT_EQ (layer.getClock (1).getTicksPerBeat(), 2.0);
}

TEST (SynthLayerParameters, VoiceSettingsFieldsAsTheVoicesReadThem)
{
    LayerTestRig rig;
    SynthLayer& layer = *rig.layer;
    VoiceSettings& s = rig.settings;

    // Choices are not passed through as they come: 1 becomes source 2, and further down choice 0
    // becomes noise colour 2, filter type 2 and trigger mode 3. Continuous values are scaled, for
    // instance 0.5 to 6 for the bend range and to 4.5 for the wheel. Results that a float holds
    // exactly are compared with EXPECT_EQ.
    layer.setPitchSync60 (1);       EXPECT_EQ (s.pitchModSource, 2);
    layer.setPitchSync62 (3);       EXPECT_EQ (s.transpose, 36.0f);
    layer.setPitchSync63 (1.0f, false);  EXPECT_NEAR (s.fixedPitch, 119.214f, 1.0e-3f);
    layer.setPitchSync66 (0.5f, false);  EXPECT_EQ (s.syncPitch, 24.0f);
    layer.setPulse69 (1.0f, false); EXPECT_NEAR (s.pulseWidthModDepth, 0.936745f, 1.0e-6f);
    layer.setSourceMixer76 (0);     EXPECT_EQ (s.noiseColour, 2);
    layer.setFilter84 (0);          EXPECT_EQ (s.filterType, 2);
    layer.setFilter87 (1.0f, false); EXPECT_NEAR (s.envelope1CutoffDepth, 88.6855f, 1.0e-3f);
    layer.setFilter91 (0.5f);       EXPECT_EQ (s.keyFollowOffset, 12.0f);
    layer.setBenderWheel96 (0.5f);  EXPECT_EQ (s.bendPitchRange, 6.0f);
    layer.setBenderWheel98 (1.0f);  EXPECT_EQ (s.wheelVibratoDepth, 1.0f);
    layer.setModWheel (0.5f);       EXPECT_EQ (s.modWheel, 4.5f);
    layer.setEnvelope102 (0);       EXPECT_EQ (s.envelope1.triggerMode, 3);
    layer.setPortamentoMode (2);    EXPECT_EQ (s.portamentoMode, 2);
    layer.setLfo1TriggerMode (0.5f); EXPECT_EQ (s.lfo1.triggerMode, 2);
    layer.setSourceMixer81 (true);
    layer.setSourceMixer83 (1.0f);  EXPECT_NEAR (s.sawGain, 0.25f, 1.0e-6f);

    // The immediate flag also jumps the voices' running copies.
    layer.setFilter86 (0.5f, true);
    // No note has been played in this test, so the jump is shown to reach idle voices too.
    EXPECT_EQ (layer.getVoice (17).getKnobValue (SynthVoice::cutoffKnob), s.cutoff);
    layer.setPulse68 (1.0f, true);
    EXPECT_NEAR (layer.getVoice (3).getKnobValue (SynthVoice::pulseWidthKnob), 0.926368f, 1.0e-6f);
    layer.setFilter95 (1.0f, true);
    EXPECT_NEAR (layer.getStrip().getLayerFilterValue(), 0.251f, 1.0e-6f);

    // The portamento coefficient follows the rate on prepare.
    layer.setPortamentoTime (0.0f);
    EXPECT_NEAR (layer.getPortamentoCoefficient(), 0.5f, 1.0e-6f);
    // The time is not set again after this, so prepare has to work out the coefficient from the
    // stored time and the new rate.
    layer.prepare (512, 96000.0);
    EXPECT_NEAR (layer.getPortamentoCoefficient(), 0.5 * layer.getRateContext().k, 1.0e-6);
}

TEST (SynthLayerParameters, ModulationReachesOnlyTheLatestNote)
{
    LayerTestRig rig;
    SynthLayer& layer = *rig.layer;
    layer.noteOn (60, 1.0f);   // voice 31
    layer.noteOn (64, 1.0f);   // voice 30
    // Voice 30 is the current one. The offset uses the same scale as the knob, where 1 also gives
    // 130.549.
    layer.modulateFilter86 (1.0f);
    EXPECT_NEAR (layer.getVoice (30).modulation.cutoff, 130.549f, 1.0e-3f);
    EXPECT_EQ (layer.getVoice (31).modulation.cutoff, 0.0f);
    layer.modulateLevel260 (0.5f);
    EXPECT_EQ (layer.getVoice (30).modulation.amplitudeScale, 0.5f);

    // The neutral values differ: an offset goes back to 0, an amplitude scale to 1.
    layer.resetModulationFilter86();
    layer.resetModulationLevel260();
    EXPECT_EQ (layer.getVoice (30).modulation.cutoff, 0.0f);
    EXPECT_EQ (layer.getVoice (30).modulation.amplitudeScale, 1.0f);
}

TEST (SynthLayerParameters, ModulationIsIgnoredDuringLegato)
{
    LayerTestRig rig;
    SynthLayer& layer = *rig.layer;
    layer.setMonoMode (true);
    // The effective mix is half of knob plus offset, so 0.4 alone gives 0.2.
    layer.setPitchSync67 (0.4f);
    layer.noteOn (60, 1.0f);
    layer.noteOn (62, 1.0f);
    ASSERT_TRUE (layer.isLegato());
    // Key 60 is still held, so the call changes neither the offset nor the effective mix.
    layer.modulatePitchSync67 (0.5f);
    EXPECT_EQ (layer.getVoice (0).modulation.syncMix, 0.0f);
    EXPECT_FLOAT_EQ (layer.getVoice (0).modulation.syncMixEffective, 0.2f);

    // Releasing 62 falls back to 60; the phrase ends only when 60 is released as well, and key 67
    // then starts without legato.
    layer.noteOff (62);
    layer.noteOff (60);
    layer.noteOn (67, 1.0f);
    ASSERT_FALSE (layer.isLegato());
    // Now the offset is taken: (0.4 + 0.5) * 0.5 = 0.45.
    layer.modulatePitchSync67 (0.5f);
    EXPECT_EQ (layer.getVoice (0).modulation.syncMix, 0.5f);
    EXPECT_FLOAT_EQ (layer.getVoice (0).modulation.syncMixEffective, 0.45f);
}

// The level in effect is min (knob + offset, 1) * scale. For the pulse row with scale 0.65 that is
// 0.8 * 0.65 = 0.52, then 0.9 * 0.65 = 0.585, then 0.65 at the cap. A reset has to multiply by the
// scale again; otherwise the level would jump to 0.8.
TEST (SynthLayerParameters, RemovingASourceLevelAssignmentKeepsTheLevelScale)
{
    struct Row
    {
        void (SynthLayer::*set) (float);
        void (SynthLayer::*modulate) (float);
        void (SynthLayer::*reset)();
        float& (*effective) (SynthVoice&);
        float scale;
    };
    const Row rows[] = {
        { &SynthLayer::setSourceMixer71, &SynthLayer::modulateSourceMixer71, &SynthLayer::resetModulationSourceMixer71,
          [] (SynthVoice& v) -> float& { return v.modulation.pulseLevelEffective; }, 0.65f },
        { &SynthLayer::setSourceMixer72, &SynthLayer::modulateSourceMixer72, &SynthLayer::resetModulationSourceMixer72,
          [] (SynthVoice& v) -> float& { return v.modulation.sawLevelEffective; }, 1.0f },
        { &SynthLayer::setSourceMixer73, &SynthLayer::modulateSourceMixer73, &SynthLayer::resetModulationSourceMixer73,
          [] (SynthVoice& v) -> float& { return v.modulation.subLevelEffective; }, 0.48f },
        { &SynthLayer::setSourceMixer75, &SynthLayer::modulateSourceMixer75, &SynthLayer::resetModulationSourceMixer75,
          [] (SynthVoice& v) -> float& { return v.modulation.noiseLevelEffective; }, 0.615f },
    };
    for (const auto& row : rows)
    {
        // A new rig for each row keeps the note on voice 31 and free of the previous row's offset.
        LayerTestRig rig;
        SynthLayer& layer = *rig.layer;
        (layer.*row.set) (0.8f);
        EXPECT_FLOAT_EQ (row.effective (layer.getVoice (5)), 0.8f * row.scale);
        layer.noteOn (60, 1.0f);
        (layer.*row.modulate) (0.1f);
        EXPECT_FLOAT_EQ (row.effective (layer.getVoice (31)), 0.9f * row.scale);
        (layer.*row.modulate) (0.5f);
        EXPECT_FLOAT_EQ (row.effective (layer.getVoice (31)), 1.0f * row.scale);   // capped at 1
        (layer.*row.reset)();
        // Voice 0 was never modulated and voice 31 was; after the reset both must agree.
        for (int i : { 0, 31 })
            EXPECT_FLOAT_EQ (row.effective (layer.getVoice (i)), 0.8f * row.scale) << row.scale;
    }
}

TEST (SynthLayerParameters, EnvelopeTimesReadTheCurvesWithTheOffset)
{
    LayerTestRig rig;
    SynthLayer& layer = *rig.layer;
    const auto& a = rig.tables.envelopeRateA;
    const auto& b = rig.tables.envelopeRateB;
    layer.setEnvelope103 (0.2f);
    layer.setEnvelope110 (0.6f);
    layer.setEnvelope105 (0.7f);
    // The index is the knob value times 4095, cut down to an integer: 0.2 reads entry 819. The
    // attack of envelope 1 uses table A and the decay of envelope 2 uses table B.
    EXPECT_EQ (layer.getVoice (9).modulation.envelope1.attackCoefficient, a[(size_t) (0.2f * 4095.0f)]);
    EXPECT_EQ (layer.getVoice (9).modulation.envelope2.decayCoefficient, b[(size_t) (0.6f * 4095.0f)]);

    layer.noteOn (60, 1.0f);
    layer.modulateEnvelope103 (0.3f);
    // Sums are limited to 0..1 before use: 0.6 - 1.0 reads entry 0, and the sustain sum 0.7 + 0.5
    // becomes 1.
    layer.modulateEnvelope110 (-1.0f);
    layer.modulateEnvelope105 (0.5f);
    SynthVoice& v = layer.getVoice (31);
    EXPECT_EQ (v.modulation.envelope1.attackCoefficient, a[(size_t) (0.5f * 4095.0f)]);
    EXPECT_EQ (v.modulation.envelope2.decayCoefficient, b[0]);
    EXPECT_EQ (v.modulation.envelope1.sustainLevel, 1.0f);

    // A knob change keeps the voice's offset.
    layer.setEnvelope103 (0.1f);
    // The new knob value 0.1 plus the kept offset 0.3 gives 0.4, which is entry 1638.
    EXPECT_EQ (v.modulation.envelope1.attackCoefficient, a[(size_t) (0.4f * 4095.0f)]);

    layer.resetVoices();
    EXPECT_EQ (v.modulation.envelope1.attack, 0.0f);
    EXPECT_EQ (v.modulation.envelope1.attackCoefficient, a[(size_t) (0.4f * 4095.0f)]);   // effective values stay
    // The offset is already 0 here, yet the call is still needed, since it recomputes the
    // coefficient from the knob alone: 0.1 reads entry 409.
    layer.resetModulationEnvelope103();
    EXPECT_EQ (v.modulation.envelope1.attackCoefficient, a[(size_t) (0.1f * 4095.0f)]);
    layer.resetModulationEnvelope105();
    EXPECT_FLOAT_EQ (v.modulation.envelope1.sustainLevel, 0.7f);
}

TEST (SynthLayerParameters, AChorusValueSetUnderTheFlangerIsOnlyStored)
{
    LayerTestRig rig;
    SynthLayer& layer = *rig.layer;
    auto rate = [&] { return (float) layer.getInsertEffects().getChorusEffect().getLfoRateValue (0); };
    layer.setInsertEffectType (2);
    layer.setFlangerRate (0.2f);
    // Both effects use the same LFO, so applying this at once would overwrite the flanger's 0.2.
    // The value waits until type 1 is selected, where choice 2 shows up as 0.628, and switching
    // back brings the stored flanger rate into force again.
    layer.setChorusSpeed (2);
    EXPECT_FLOAT_EQ (rate(), 0.2f);
    layer.setInsertEffectType (1);
    EXPECT_FLOAT_EQ (rate(), 0.628f);
    layer.setInsertEffectType (2);
    EXPECT_FLOAT_EQ (rate(), 0.2f);
}

TEST (SynthLayerParameters, SharedPhaseAndHardSyncReachTheBlockHeader)
{
    LayerTestRig rig;
    SynthLayer& layer = *rig.layer;
    rig.setPlainPatch();
    layer.setEnvelope108 (1);   // envelope 2 started by LFO 1 only
    layer.setLfo1Rate (0.0f);   // 0.1 Hz: no wrap during the test
    layer.noteOn (60, 1.0f);
    layer.syncLfoPhases (0.0, 0.0);   // not clock-locked: nothing happens
    // 20 * 333 = 6660 samples are a small part of the 10 s LFO period, yet enough to bring the
    // envelope past its attack. A restart would put the stage back and so be noticed below.
    for (int block = 0; block < 20; ++block)
        rig.renderBlock (333);
    SynthVoice& current = layer.getVoice (layer.getCurrentVoice());
    const int stage = current.getEnvelopeStage (1);
    ASSERT_EQ (stage, 2);   // past its attack

    // Sharing the phase copies it; it is no LFO restart, so the LFO-triggered envelope goes on.
    layer.setLfo1SharedPhase (true);
    EXPECT_EQ (current.getEnvelopeStage (1), stage);
    const float phase = current.getLfoPhase (0);
    for (int i = 0; i < SynthLayer::numVoices; ++i)
        EXPECT_EQ (layer.getVoice (i).getLfoPhase (0), phase);

    layer.setPitchSync65 (true);
    // The header is filled here, so the shared phase and the sync switch have to be set
    // beforehand. LFO 2 is not shared and its hand-over flag stays 0; the LFO 1 phase comes from
    // the current voice.
    layer.beginBlock (64);
    EXPECT_EQ (layer.getBlockHeader().handOverLfo1, 1);
    EXPECT_EQ (layer.getBlockHeader().handOverLfo2, 0);
    EXPECT_EQ (layer.getBlockHeader().syncVariant, 1);
    EXPECT_EQ (layer.getBlockHeader().lfo1Phase, layer.getVoice (layer.getCurrentVoice()).getLfoPhase (0));
}
