/*
 * Sets envelope, LFO, filter and level values directly on a rig's voice, plays a note, renders a
 * chosen number of samples and reads the modulation state back through the voice's getters.
 * Rendering is what moves the state on, so sample counts here decide which stage or phase a check
 * sees. The LFO waveform test needs no voice and calls the static shape function, and the filter
 * sweep judges the rendered samples themselves.
 */
#include <gtest/gtest.h>

#include "tests/engine/voice/VoiceTestRig.h"

TEST (SynthVoiceModulation, AttackCoefficientOfOneSwitchesToDecayInOneSample)
{
    VoiceTestRig rig;
    // Written straight to the field, because setEnvelope would take the coefficient from a table
    // instead of using exactly 1.
    rig.voice->modulation.envelope1.attackCoefficient = 1.0f;
    rig.voice->modulation.envelope1.sustainLevel = 0.3f;
    rig.play (60);
    rig.render (1);
    // The stage has already moved on to 2 while the value is still exactly 1. With sustain at 0.3,
    // a decay step taken in the same sample would show as a value below 1.
    EXPECT_EQ (rig.voice->getEnvelopeStage (0), 2);
    EXPECT_EQ (rig.voice->getEnvelopeValue (0), 1.0f);
}

TEST (SynthVoiceModulation, SustainOfOneHoldsTheEnvelopeAtOne)
{
    VoiceTestRig rig;
    rig.setEnvelope (0, 0.1f, 0.2f, 1.0f, 0.2f);
    rig.play (60);
    rig.render (3000);
    ASSERT_EQ (rig.voice->getEnvelopeStage (0), 2);
    // Another 10,000 samples in stage 2. Exact equality makes even a rounding drift away from 1
    // fail.
    for (int i = 0; i < 20; ++i)
    {
        rig.render (500);
        ASSERT_EQ (rig.voice->getEnvelopeValue (0), 1.0f);
    }
}

TEST (SynthVoiceModulation, LfoTriggeredEnvelopeRestartsAtEveryWrapFromItsValue)
{
    VoiceTestRig rig (44100.0, 1);
    rig.settings.envelope1.triggerMode = 2;
    rig.setEnvelope (0, 0.05f, 0.05f, 0.0f, 0.5f);
    rig.voice->setLfoIncrement (0, 2.0f * 3.14159265f / 100.0f);
    rig.play (60);

    int starts = 0, previousStage = 0;
    float previousValue = 0.0f;
    for (int i = 0; i < 1000; ++i)
    {
        rig.render (1);
        const int stage = rig.voice->getEnvelopeStage (0);
        const float value = rig.voice->getEnvelopeValue (0);
        // Counts entries into stage 1 only, so a restart during a running attack would be missed.
        // The short attack has to finish within the 100 samples between wraps.
        if (stage == 1 && previousStage != 1)
        {
            ++starts;
            // Restarted from where it was, not from zero.
            if (i > 0)
            {
                EXPECT_GT (value, previousValue - 1.0e-6f) << i;
            }
        }
        previousStage = stage;
        previousValue = value;
    }
    // The note restarts LFO 1 once, then it wraps every 100 samples.
    EXPECT_GE (starts, 10);
    EXPECT_LE (starts, 11);

    rig.voice->noteOff (0, -1);
    // 150 samples are longer than one LFO period, so at least one wrap follows the note-off.
    rig.render (150);
    EXPECT_NE (rig.voice->getEnvelopeStage (0), 4);
}

TEST (SynthVoiceModulation, AmplitudeSourceZeroWithPolarityClearIsGateTimesInvertedEnvelope)
{
    VoiceTestRig rig;
    rig.settings.amplitudeSource = 0;
    rig.settings.envelope1.positive = 0;
    rig.setEnvelope (0, 0.2f, 0.3f, 0.35f, 0.3f);
    rig.play (60);
    for (int block = 0; block < 40; ++block)
    {
        rig.render (1000);
        const float expected = rig.voice->getGate() * (1.0f - rig.voice->getEnvelopeValue (0));
        // The first 21 blocks, 21,000 samples, go unchecked while the envelope moves toward its
        // sustain level.
        if (block > 20)
        {
            EXPECT_NEAR (rig.voice->getAmplitude(), expected, 1.0e-3f) << block;
        }
    }
    // Open gate times (1 - 0.35) is 0.65. This pins the absolute level, since the loop takes its
    // expected value from the same voice.
    EXPECT_NEAR (rig.voice->getAmplitude(), 0.65f, 1.0e-3f);
}

TEST (SynthVoiceModulation, LfoWaveformValues)
{
    const float pi = 3.14159265f;
    // Columns are phases a quarter cycle apart. Waveform 2 follows -1 + phase / pi, so 1.5 pi
    // gives 0.5, and waveform 1 has already dropped to -1 at pi itself.
    struct Row { int waveform; float at0, atHalfPi, atPi, atThreeHalfPi; };
    const Row rows[] = {
        { 0, -1.0f, 0.0f, 1.0f, 0.0f },
        { 1, 1.0f, 1.0f, -1.0f, -1.0f },
        { 2, -1.0f, -0.5f, 0.0f, 0.5f },
        { 3, 1.0f, 0.5f, 0.0f, -0.5f },
    };
    for (const auto& r : rows)
    {
        EXPECT_NEAR (SynthVoice::lfoWaveform (r.waveform, 0.0f, 0, 0), r.at0, 1.0e-6f) << r.waveform;
        EXPECT_NEAR (SynthVoice::lfoWaveform (r.waveform, 0.5f * pi, 0, 0), r.atHalfPi, 1.0e-6f) << r.waveform;
        EXPECT_NEAR (SynthVoice::lfoWaveform (r.waveform, pi, 0, 0), r.atPi, 1.0e-6f) << r.waveform;
        EXPECT_NEAR (SynthVoice::lfoWaveform (r.waveform, 1.5f * pi, 0, 0), r.atThreeHalfPi, 1.0e-6f) << r.waveform;
    }
    // Waveforms 4 and 5 ignore the phase and hand back the third and fourth argument unchanged, so
    // the comparison can be exact.
    EXPECT_EQ (SynthVoice::lfoWaveform (4, 1.0f, 0.25f, 0.75f), 0.25f);
    EXPECT_EQ (SynthVoice::lfoWaveform (5, 1.0f, 0.25f, 0.75f), 0.75f);
}

TEST (SynthVoiceModulation, SilentVoiceStopsWhenItsPeakFollowerHasDecayed)
{
    VoiceTestRig rig (44100.0, 1);
    rig.setLevels (0.0f, 0.0f, 0.0f, 0.0f);
    rig.settings.amplitudeSource = 0;
    rig.voice->modulation.envelope1.attackCoefficient = 0.0f;  // envelope 1 stays at 0
    rig.play (60);
    int rendered = 0;
    // The limit turns a voice that never stops into a failed check instead of an endless loop.
    while (rig.voice->isSounding() && rendered < 200000)
    {
        rig.render (1);
        ++rendered;
    }
    // ln(2e-5) / ln(0.9999) = 108,192 samples; measured 108,175 with the decay in single precision.
    EXPECT_NEAR (rendered, 108192, 50);
    EXPECT_EQ (rig.voice->getRenderCost (&rig.header), 6);
}

TEST (SynthVoiceModulation, CutoffAndResonanceSweepStaysFiniteAtEveryRate)
{
    for (double rate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
        for (int economy = 0; economy < 2; ++economy)
            for (int type = 0; type < 3; ++type)
            {
                VoiceTestRig rig (rate, 64);
                rig.settings.economyFilter = (uint8_t) economy;
                rig.settings.filterType = type;
                rig.voice->setFilterGainCompensation (type == 1);
                rig.setLevels (1.0f, 1.0f, 1.0f, 1.0f);
                rig.settings.noiseColour = 1;
                rig.play (type == 2 ? 100 : 36);
                // All 70 cutoff and resonance pairs run on one rig, so filter state left by one
                // extreme pair is carried into the next.
                for (float cutoff : { -400.0f, -40.0f, 0.0f, 60.0f, 120.0f, 134.0f, 140.0f, 151.9f, 160.0f, 400.0f })
                    for (float resonance : { -3.0f, -0.2f, 0.0f, 0.3f, 0.6f, 1.0f, 3.0f })
                    {
                        // Setting the knob makes its smoother jump, so the filter meets the whole
                        // change within this 64-sample block instead of gliding toward it.
                        rig.voice->setKnobValue (SynthVoice::cutoffKnob, cutoff);
                        rig.voice->setKnobValue (SynthVoice::resonanceKnob, resonance);
                        rig.settings.cutoff = cutoff;
                        rig.settings.resonance = resonance;
                        for (float x : rig.render (64))
                            ASSERT_TRUE (std::isfinite (x) && std::abs (x) < 1000.0f)
                                << rate << " economy " << economy << " type " << type << " cutoff " << cutoff
                                << " resonance " << resonance << ": " << x;
                    }
            }
}

TEST (SynthVoiceModulation, RateFollowingLfoTracksTheNote)
{
    VoiceTestRig rig;
    rig.settings.lfo1.rateFollowsNote = 1;
    rig.settings.lfo1.rate = 0.5f;
    rig.play (69);
    rig.render (100);
    // 220 Hz is half of note 69's 440 Hz, in line with the rate of 0.5. The increment is in
    // radians per sample, about 0.0313 here.
    EXPECT_NEAR (rig.voice->getLfoIncrement (0), 2.0 * M_PI * 220.0 / 44100.0, 1.0e-4);
}
