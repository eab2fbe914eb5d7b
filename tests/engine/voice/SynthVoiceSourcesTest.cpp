/*
 * Checks what one voice plays and how it answers events: pitch, pulse width, sub oscillator,
 * stack, hard sync, note handling and the results of render. Sound is judged from rendered
 * buffers, by zero crossings, tone levels or a finite bound, and state is judged through the
 * voice's getters. Tests that need settled sound render a stretch first and measure after it.
 * Tests of the render contract call the voice directly with the rig's header, because the rig's
 * own render helper hides the return value and the result byte.
 */
#include <gtest/gtest.h>

#include "common/AllocationCounter.h"
#include "tests/engine/voice/VoiceTestRig.h"

namespace
{
    /** Frequency from the rising zero crossings of x[from..], interpolated between samples. */
    double measuredFrequency (const std::vector<float>& x, size_t from, double sampleRate)
    {
        double first = -1.0, last = -1.0;
        int crossings = 0;
        for (size_t i = from + 1; i < x.size(); ++i)
            if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            {
                // Places the crossing on the straight line between the two samples: -0.2 followed
                // by 0.3 gives i - 1 + 0.4. The divisor cannot be zero, because the first sample
                // is below zero and the second is not.
                const double t = (double) (i - 1) + x[i - 1] / (double) (x[i - 1] - x[i]);
                if (first < 0.0)
                    first = t;
                last = t;
                ++crossings;
            }
        // N crossings enclose N - 1 periods, so 441 crossings spread over 44,100 samples at 44.1
        // kHz give 440 Hz. With fewer than two there is no period to measure and the result is 0.
        return crossings > 1 ? (crossings - 1) * sampleRate / (last - first) : 0.0;
    }

    bool allFinite (const std::vector<float>& x, float bound)
    {
        // NaN and infinity fail through isfinite before the bound is looked at. An empty buffer
        // passes.
        return std::all_of (x.begin(), x.end(), [bound] (float v) { return std::isfinite (v) && std::abs (v) < bound; });
    }
}

TEST (SynthVoiceSources, Note69Plays440HzAtEveryStandardRate)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        VoiceTestRig rig (rate);
        rig.play (69);
        // Renders half a second and measures from the first tenth of a second on, which keeps the
        // note's onset out of the result.
        const auto out = rig.render ((int) rate / 2);
        EXPECT_NEAR (measuredFrequency (out, (size_t) rate / 10, rate), 440.0, 0.2) << rate;
    }
}

TEST (SynthVoiceSources, PitchIsClampedToTheTableAndCappedBelowHalfTheRate)
{
    VoiceTestRig rig;
    const float lowest = rig.tables.noteFrequency[0];
    EXPECT_FLOAT_EQ (rig.voice->oscillatorFrequency (-36.0f), lowest);
    EXPECT_FLOAT_EQ (rig.voice->oscillatorFrequency (-500.0f), lowest);
    // The cap is the smaller of 0.49 times the rate and 22,050 Hz: 21,609 Hz at 44.1 kHz, but
    // 22,050 Hz at 96 kHz, where 0.49 times the rate would be 47,040 Hz.
    EXPECT_FLOAT_EQ (rig.voice->oscillatorFrequency (699.0f), 0.49f * 44100.0f);
    EXPECT_FLOAT_EQ (rig.voice->oscillatorFrequency (1.0e9f), 0.49f * 44100.0f);
    VoiceTestRig high (96000.0);
    EXPECT_FLOAT_EQ (high.voice->oscillatorFrequency (699.0f), 22050.0f);
    // NaN has no place in the table, so it must end at the lowest entry like any pitch below the
    // range.
    EXPECT_FLOAT_EQ (rig.voice->oscillatorFrequency (std::nanf ("")), lowest);

    // Below 44.1 kHz the cap follows the rate, so one phase step stays under half a cycle.
    VoiceTestRig low (22050.0);
    EXPECT_FLOAT_EQ (low.voice->oscillatorFrequency (200.0f), 0.49f * 22050.0f);
    // Transpose and full bend on top of note 127 ask for 127 + 36 + 12 = 175, so the cap is in
    // force for the whole render.
    low.settings.transpose = 36.0f;
    low.settings.bendPitchRange = 12.0f;
    low.settings.pitchBend = 1.0f;
    low.setLevels (1.0f, 1.0f, 1.0f, 0.0f);
    low.play (127);
    for (int block = 0; block < 40; ++block)
    {
        ASSERT_TRUE (allFinite (low.render (512), 50.0f));
        ASSERT_GE (low.voice->getMainPhase(), 0.0);
        ASSERT_LE (low.voice->getMainPhase(), 2.0 * M_PI);
    }
}

TEST (SynthVoiceSources, PulseEdgeNeverReachesZeroOrPi)
{
    // Covers widths below 0, above 1 and just inside both ends. An edge at exactly 0 or pi would
    // leave one part of the pulse without width, which is a constant level.
    for (float w : { -3.0f, -0.886f, 0.0f, 1.0e-7f, 0.5f, 0.9999999f, 1.0f, 4.0f })
    {
        const float theta = SynthVoice::pulseEdgeDistance (w);
        EXPECT_GT (theta, 0.0f) << w;
        EXPECT_LT (theta, 3.14159265f) << w;
    }

    // The widest pulse-width setting with full modulation still plays a pulse, not DC.
    VoiceTestRig rig;
    rig.setLevels (0.0f, 1.0f, 0.0f, 0.0f);
    rig.settings.pulseWidthModDepth = 0.936745f;
    rig.settings.pulseWidthModSource = 2;
    rig.voice->modulation.pulseWidthEffective = 0.926368f;
    rig.syncKnobs();
    // syncKnobs does not cover the modulation depth, so its smoother is set by hand.
    rig.voice->setKnobValue (SynthVoice::pulseWidthModDepthKnob, 0.936745f);
    rig.play (45);
    const auto out = rig.render (22050);
    EXPECT_TRUE (allFinite (out, 10.0f));
}

TEST (SynthVoiceSources, SubModeChangeKeepsTheSubLockedToTheMainOscillator)
{
    VoiceTestRig rig;
    rig.setLevels (0.0f, 0.0f, 1.0f, 0.0f);
    rig.voice->setSubOscillatorMode (3);  // saw, one octave down
    rig.play (57);
    rig.render (1000);

    auto lockError = [&] (double ratio)
    {
        // Scales the sub phase up to main oscillator turns and folds it into one cycle. Adding 8
        // pi, four whole turns, leaves the folded value alone and keeps the argument positive.
        const double fromSub = std::fmod (rig.voice->getSubPhase() / ratio + 8.0 * M_PI, 2.0 * M_PI);
        const double main = rig.voice->getMainPhase();
        const double d = std::abs (fromSub - main);
        // Measures the distance around the circle: phases of 0.01 and 6.28 are about 0.013 apart,
        // not 6.27.
        return std::min (d, 2.0 * M_PI - d);
    };
    EXPECT_LT (lockError (0.5), 1.0e-6);

    rig.voice->setSubOscillatorMode (1);  // saw, two octaves down
    // Checked before any sample is rendered, so the mode change itself has to realign the sub
    // phase. The later checks allow more, because rounding adds up over thousands of steps.
    EXPECT_LT (lockError (0.25), 1.0e-9);
    const auto out = rig.render (20000);
    EXPECT_LT (lockError (0.25), 1.0e-6);
    EXPECT_TRUE (allFinite (out, 10.0f));

    rig.voice->setSubOscillatorMode (0);  // mode 4: the blended pulse
    rig.render (5000);
    EXPECT_LT (lockError (0.25), 1.0e-6);
}

TEST (SynthVoiceSources, StackMixRules)
{
    VoiceSettings s;
    s.setStackMix (0.0f);
    for (float level : s.stackLevels)
        EXPECT_LE (level, 1.0e-19f);

    struct Row { float mix; int copy; float level; };
    // The rows fit a level of twice the distance of the mix above a start point, limited to 0..1.
    // Copy 3 starts at 0, copy 2 at 0.125 and copy 0 at 0.375, so copy 0 reaches 2 * (0.625 -
    // 0.375) = 0.5 in the sixth row.
    const Row rows[] = {
        { 0.25f, 3, 0.5f }, { 0.5f, 3, 1.0f }, { 0.5f, 4, 1.0f }, { 0.5f, 2, 0.75f },
        { 0.375f, 0, 0.0f }, { 0.625f, 0, 0.5f }, { 0.875f, 0, 1.0f }, { 0.875f, 7, 1.0f },
    };
    for (const auto& r : rows)
    {
        s.setStackMix (r.mix);
        EXPECT_NEAR (s.stackLevels[r.copy], r.level, 1.0e-6f) << r.mix << " copy " << r.copy;
    }

    s.setStackDetune (1.0f);
    // The exponent is about 0.25 octave, so full detune puts copy 7 about three semitones up, a
    // ratio near 1.189. Copy 0 lies the same interval down, which makes the product of the two
    // ratios 1.
    EXPECT_NEAR (s.stackRatios[7], std::pow (2.0f, 4.0f * 3.001f / 48.0f), 1.0e-6f);
    EXPECT_NEAR (s.stackRatios[0] * s.stackRatios[7], 1.0f, 1.0e-6f);
    s.setStackOn (true);
    s.setStackMix (1.0f);
    EXPECT_NEAR (s.sawGain, 0.25f, 1.0e-6f);
    // The mix is still 1 here, so switching the stack off alone has to bring the saw gain back to
    // exactly 1.
    s.setStackOn (false);
    EXPECT_EQ (s.sawGain, 1.0f);
}

TEST (SynthVoiceSources, StackAtMixZeroIsSilent)
{
    VoiceTestRig plain, stacked;
    stacked.settings.setStackDetune (0.7f);
    stacked.settings.setStackOn (true);
    stacked.settings.setStackMix (0.0f);
    plain.play (60);
    stacked.play (60);
    // Sample-by-sample comparison works because each rig gives its voice the same random seed.
    const auto a = plain.render (4096), b = stacked.render (4096);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR (a[i], b[i], 1.0e-5f) << i;

    // The mixed-in stack does sound.
    VoiceTestRig full;
    full.settings.setStackDetune (0.7f);
    full.settings.setStackOn (true);
    full.settings.setStackMix (1.0f);
    full.play (60);
    const auto c = full.render (4096);
    // Mean absolute difference per sample. Without this part, a stack that was never mixed in at
    // all would pass the comparison above.
    double difference = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        difference += std::abs (a[i] - c[i]);
    EXPECT_GT (difference / (double) a.size(), 0.05);
    EXPECT_TRUE (allFinite (c, 10.0f));
}

TEST (SynthVoiceSources, BandLimitedSawAliasesFarBelowANaiveSaw)
{
    // Note 108 (4186 Hz): harmonics 6 and up fold back below 22.05 kHz.
    auto worstAliasDb = [] (bool naive)
    {
        // In the naive case the rig hands the voice a step table of zeros, so the same oscillator
        // runs without its edge correction.
        VoiceTestRig rig (44100.0, 256, naive);
        rig.play (108);
        rig.render (4410);
        const auto out = rig.render (32768);
        const double f0 = 440.0 * std::pow (2.0, (108 - 69) / 12.0);
        const double fundamental = toneLevelDb (out, f0, 44100.0);
        double worst = -400.0;
        for (int k = 6; k <= 30; ++k)
        {
            // Folds harmonic k back below half the rate. For k = 6, 25,116 Hz becomes 44,100 -
            // 25,116 = 18,984 Hz, and for k = 11, 46,046 Hz first wraps to 1,946 Hz.
            double f = std::fmod (k * f0, 44100.0);
            f = f > 22050.0 ? 44100.0 - f : f;
            worst = std::max (worst, toneLevelDb (out, f, 44100.0) - fundamental);
        }
        return worst;
    };
    const double bandLimited = worstAliasDb (false), naive = worstAliasDb (true);
    // Measured: band-limited about -119 dB, naive about -20 dB below the fundamental.
    EXPECT_LT (bandLimited, naive - 60.0) << bandLimited << " vs " << naive;
    EXPECT_LT (bandLimited, -90.0);
    std::printf ("worst alias below the fundamental: band-limited %.1f dB, naive %.1f dB\n", bandLimited, naive);
}

TEST (SynthVoiceSources, HardSyncLocksTheSlaveToTheMasterPeriod)
{
    VoiceTestRig rig;
    rig.setLevels (1.0f, 0.0f, 0.0f, 0.0f);
    rig.settings.hardSync = 1;
    rig.header.syncVariant = 1;
    rig.settings.syncPitch = 5.0f;
    rig.voice->setKnobValue (SynthVoice::syncPitchKnob, 5.0f);
    rig.play (57);
    rig.render (4410);
    const auto out = rig.render (32768);
    // A synced slave restarts with every master period, so the wave repeats at 220 Hz. Its own
    // pitch five semitones higher, about 293.7 Hz, is no multiple of 220 and should carry almost
    // no energy, and the same holds for its double.
    const double master = 220.0, slave = 220.0 * std::pow (2.0, 5.0 / 12.0);
    EXPECT_GT (toneLevelDb (out, master, 44100.0), toneLevelDb (out, slave, 44100.0) + 30.0);
    EXPECT_GT (toneLevelDb (out, 2.0 * master, 44100.0), toneLevelDb (out, 2.0 * slave, 44100.0) + 30.0);
    EXPECT_TRUE (allFinite (out, 10.0f));
    EXPECT_EQ (rig.voice->getRenderCost (&rig.header), 245);
}

TEST (SynthVoiceSources, NoteOffThenNoteOnInOneBlockClearsTheRelease)
{
    VoiceTestRig rig;
    rig.setEnvelope (0, 0.0f, 0.3f, 0.5f, 0.3f);
    rig.play (60);
    rig.render (2000);
    ASSERT_EQ (rig.voice->getEnvelopeStage (0), 2);
    rig.voice->noteOff (0, -1);
    // No sample is rendered between the two events, so the new note has to undo a release that
    // never got to run.
    rig.play (62);
    rig.render (1);
    EXPECT_EQ (rig.voice->getEnvelopeStage (0), 1);
    EXPECT_EQ (rig.voice->getNote(), 62);
}

TEST (SynthVoiceSources, LfoTriggeredEnvelopesIgnoreNoteOff)
{
    for (int mode : { 2, 3 })
    {
        VoiceTestRig rig;
        rig.settings.envelope1.triggerMode = mode;
        rig.setEnvelope (0, 0.2f, 0.9f, 0.5f, 0.1f);
        rig.play (60);
        rig.render (500);
        const int stage = rig.voice->getEnvelopeStage (0);
        // Stage 1 or 2 are both fine here, since the LFO decides when the envelope last restarted.
        EXPECT_TRUE (stage == 1 || stage == 2) << mode;
        rig.voice->noteOff (0, -1);
        rig.render (500);
        EXPECT_NE (rig.voice->getEnvelopeStage (0), 4) << mode;
        // The note itself still ends; only the envelope goes on without entering release.
        EXPECT_EQ (rig.voice->getNote(), -1);
    }
}

TEST (SynthVoiceSources, ZeroLengthSubBlockRendersNothing)
{
    VoiceTestRig rig;
    rig.play (60);
    rig.render (100);
    const std::vector<float> before (rig.voice->getOutput(), rig.voice->getOutput() + 100);
    const double phase = rig.voice->getMainPhase();
    const float envelope = rig.voice->getEnvelopeValue (0), amplitude = rig.voice->getAmplitude();

    // Written into the header's length array by hand, because rig.render (0) would return without
    // calling the voice.
    rig.lengths[0] = 0;
    uint8_t result = 0;
    EXPECT_TRUE (rig.voice->render (&rig.header, &result));
    EXPECT_EQ (result, 1);
    EXPECT_EQ (rig.voice->getMainPhase(), phase);
    EXPECT_EQ (rig.voice->getEnvelopeValue (0), envelope);
    EXPECT_EQ (rig.voice->getAmplitude(), amplitude);
    EXPECT_TRUE (std::equal (before.begin(), before.end(), rig.voice->getOutput()));
}

TEST (SynthVoiceSources, UnallocatedVoiceReportsSilenceAndKeepsItsState)
{
    VoiceTestRig rig;
    rig.play (60);
    rig.render (100);
    ASSERT_TRUE (rig.voice->isSounding());
    const std::vector<float> before (rig.voice->getOutput(), rig.voice->getOutput() + 100);
    const double phase = rig.voice->getMainPhase();

    rig.voice->setAllocated (false);
    rig.lengths[0] = 100;
    // Starts at 1, so reading 0 afterwards proves that render wrote it.
    uint8_t result = 1;
    EXPECT_FALSE (rig.voice->render (&rig.header, &result));
    EXPECT_EQ (result, 0);
    EXPECT_TRUE (rig.voice->isSounding());
    EXPECT_EQ (rig.voice->getMainPhase(), phase);
    // The buffer still holds the previous audio, so a caller has to go by the result and not by
    // the samples.
    EXPECT_TRUE (std::equal (before.begin(), before.end(), rig.voice->getOutput()));

    rig.header.syncVariant = 1;
    EXPECT_EQ (rig.voice->getRenderCost (&rig.header), 1);
}

TEST (SynthVoiceSources, RenderCostFollowsTheVoiceState)
{
    VoiceTestRig rig;
    EXPECT_EQ (rig.voice->getRenderCost (&rig.header), 6);  // allocated, not yet sounding
    rig.play (60);
    EXPECT_EQ (rig.voice->getRenderCost (&rig.header), 190);
    rig.settings.setStackOn (true);
    // The cost follows the setting at once, with no render in between: 328 against 190 for the
    // plain voice.
    EXPECT_EQ (rig.voice->getRenderCost (&rig.header), 328);
}

TEST (SynthVoiceSources, RenderAndNoteEventsAllocateNothing)
{
    VoiceTestRig rig;
    rig.setLevels (1.0f, 1.0f, 1.0f, 1.0f);
    rig.settings.setStackOn (true);
    rig.settings.setStackMix (0.6f);
    // Rendered before counting starts. It also leaves one sub-block of 256 samples in the header,
    // which the direct render calls below reuse.
    rig.render (256);
    plixtest::ScopedAllocationCounter counter;
    for (int i = 0; i < 20; ++i)
    {
        // The voice is called directly, because rig.render builds a vector and would be counted
        // itself.
        rig.voice->noteOn (60 + i, (uint32_t) i, false, false, 1, 1.0f);
        rig.voice->render (&rig.header, nullptr);
        rig.voice->noteOff (0, -1);
        rig.voice->render (&rig.header, nullptr);
    }
    rig.voice->reset();
    rig.voice->randomizePhases();
    rig.voice->setSubOscillatorMode (2);
    rig.header.syncVariant = 1;
    rig.voice->render (&rig.header, nullptr);
    EXPECT_EQ (counter.count(), 0u);
}
