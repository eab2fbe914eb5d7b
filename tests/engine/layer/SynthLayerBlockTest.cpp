#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <vector>

#include "tests/common/AllocationCounter.h"
#include "tests/engine/layer/LayerTestRig.h"
#include "tests/processor/ListeningMeasures.h"

namespace
{
    double rms (const std::vector<float>& x, size_t from = 0)
    {
        double sum = 0.0;
        for (size_t i = from; i < x.size(); ++i)
            sum += (double) x[i] * x[i];
        return std::sqrt (sum / (double) (x.size() - from));
    }

    bool allFinite (const std::vector<float>& x)
    {
        for (float v : x)
            if (! std::isfinite (v))
                return false;
        return true;
    }
}

TEST (SynthLayerBlock, StripLengthFollowsThePreparedRate)
{
    LayerTestRig rig (96000.0, 256);
    EXPECT_EQ (rig.layer->getStripDelayLength(), 130);
    rig.layer->prepare (256, 44100.0);
    EXPECT_EQ (rig.layer->getStripDelayLength(), 60);
}

TEST (SynthLayerBlock, SubBlocksCutAtClockTicksAddUpToTheBlock)
{
    LayerTestRig rig (44100.0, 1024);
    SynthLayer& layer = *rig.layer;
    layer.setTempo (240.0);
    layer.setLfo1NoteRate (10);               // 8 ticks per beat: 32 per second
    layer.setLfo1TempoSync (true);
    layer.setLfo1TriggerMode (2.0f / 3.0f);   // clock-locked
    EXPECT_NEAR (layer.getLfoRateHz (0), 32.0, 1.0e-9);

    int ticks = 0, samples = 0;
    std::vector<int> tickPositions;
    for (int count : { 1024, 1, 7, 1000, 513, 1024, 0, 1024 })
    {
        layer.beginBlock (count);
        const VoiceBlockHeader& h = layer.getBlockHeader();
        ASSERT_GE (h.subBlockCount, 1);
        EXPECT_EQ (h.restartLfo1[0], 0);
        int sum = 0;
        for (int i = 0; i < h.subBlockCount; ++i)
        {
            EXPECT_GE (h.subBlockLengths[i], 0);
            if (i > 0)
            {
                EXPECT_EQ (h.restartLfo1[i], 1);
                tickPositions.push_back (samples + sum);
            }
            sum += h.subBlockLengths[i];
        }
        EXPECT_EQ (sum, count);
        ticks += h.subBlockCount - 1;
        samples += count;
    }
    // 32 ticks a second: one every 1378.125 samples, the first at the start.
    EXPECT_EQ (ticks, (int) std::ceil (samples / 1378.125));
    ASSERT_GE (tickPositions.size(), 3u);
    EXPECT_EQ (tickPositions[0], 0);
    EXPECT_NEAR (tickPositions[2] - tickPositions[1], 1378.0, 1.0);

    // Without a clock-locked LFO the block stays whole.
    layer.setLfo1TriggerMode (0.0f);
    layer.beginBlock (700);
    EXPECT_EQ (layer.getBlockHeader().subBlockCount, 1);
    EXPECT_EQ (layer.getBlockHeader().subBlockLengths[0], 700);
}

TEST (SynthLayerBlock, HostPositionSetsPhasesWithinOneCycle)
{
    LayerTestRig rig;
    SynthLayer& layer = *rig.layer;
    layer.setLfo1TriggerMode (2.0f / 3.0f);
    layer.setLfo1NoteRate (10);   // 8 cycles per beat
    layer.syncLfoPhases (0.0, 123456.375);
    for (int i = 0; i < SynthLayer::numVoices; ++i)
    {
        const float phase = layer.getVoice (i).getLfoPhase (0);
        EXPECT_GE (phase, 0.0f);
        EXPECT_LT (phase, 6.2831855f);
    }
    // 8 x 0.375 beats = 3 cycles: back at the start of a cycle.
    EXPECT_NEAR (layer.getVoice (0).getLfoPhase (0), 0.0f, 1.0e-3f);
    // LFO 2 is not clock-locked: untouched.
    EXPECT_NEAR (layer.getVoice (0).getLfoPhase (1), rig.layer->getVoice (1).getLfoPhase (1), 1.0e-6f);
}

TEST (SynthLayerBlock, RenderCostCountsInsertVoicesEqualiserAndDynamics)
{
    LayerTestRig rig;
    SynthLayer& layer = *rig.layer;
    rig.setPlainPatch();
    EXPECT_EQ (layer.getRenderCost(), 12);

    layer.setStripEqEnabled (true);
    for (int key : { 60, 62, 64, 65, 67 })
        layer.noteOn (key, 1.0f);
    rig.renderBlock (512);
    ASSERT_TRUE (layer.isOutputActive());
    EXPECT_EQ (layer.getRenderCost(), 6 + 120);

    layer.setInsertEffectType (1);
    layer.setStripDynamicsEnabled (true);
    EXPECT_EQ (layer.getRenderCost(), 70 + 6 + 120 + 10);
}

TEST (SynthLayerBlock, VoicesMixThroughThePanTable)
{
    LayerTestRig rig;
    SynthLayer& layer = *rig.layer;
    rig.setPlainPatch();
    layer.setUnisonVoices (2);
    layer.setUnisonStereoSpread (1.0f);   // member 0 fully left, member 1 fully right
    layer.setUnisonDetune (0.5f);
    layer.noteOn (48, 1.0f);
    rig.render (22050);
    EXPECT_GT (rms (rig.left, 4410), 0.05);
    EXPECT_GT (rms (rig.right, 4410), 0.05);

    // Without spread both members sit in the middle: left and right are the same.
    LayerTestRig centred;
    centred.setPlainPatch();
    centred.layer->setUnisonVoices (2);
    centred.layer->setUnisonDetune (0.5f);
    centred.layer->noteOn (48, 1.0f);
    centred.render (8192);
    for (size_t i = 0; i < centred.left.size(); ++i)
        ASSERT_FLOAT_EQ (centred.left[i], centred.right[i]);
}

TEST (SynthLayerBlock, RenderAndSettersAllocateNothing)
{
    LayerTestRig rig (48000.0, 256);
    SynthLayer& layer = *rig.layer;
    rig.setPlainPatch();
    layer.setStripEqEnabled (true);
    layer.setStripDynamicsEnabled (true);
    rig.left.reserve (1 << 16);
    rig.right.reserve (1 << 16);

    plixtest::ScopedAllocationCounter counter;
    for (int type = 0; type <= 8; ++type)
    {
        layer.setInsertEffectType (type);
        layer.noteOn (60 + type, 1.0f);
        rig.render (1024);
        layer.noteOff (60 + type);
        layer.setFilter86 (0.3f, true);
        layer.setLfo1Rate (0.7f);
        layer.modulateFilter86 (0.2f);
        layer.resetModulationFilter86();
    }
    EXPECT_EQ (counter.count(), 0u);
    EXPECT_TRUE (allFinite (rig.left) && allFinite (rig.right));
}

TEST (SynthLayerBlock, SilentLayerDoesNotGrowUnderMakeUpGain)
{
    // At threshold 0 dB nothing is ever reduced and the make-up gain is about 2: a silent
    // layer's buffer must not pass through it block after block.
    LayerTestRig rig (44100.0, 512);
    SynthLayer& layer = *rig.layer;
    rig.setPlainPatch();
    layer.setStripDynamicsEnabled (true);
    layer.setStripDynamicsMode (0);
    layer.setStripDynamicsThreshold (0.0f);
    layer.noteOn (60, 1.0f);
    rig.render (4096);
    layer.noteOff (60);
    for (int block = 0; block < 600; ++block)
    {
        rig.renderBlock (512);
    }
    const float* l = layer.getOutputLeft();
    for (int i = 0; i < 512; ++i)
        ASSERT_LT (std::abs (l[i]), 4.0f);

    rig.left.clear();
    rig.right.clear();
    layer.noteOn (64, 1.0f);
    rig.render (4096);
    EXPECT_TRUE (allFinite (rig.left) && allFinite (rig.right));
    EXPECT_LT (rms (rig.left), 4.0);
}

TEST (SynthLayerBlock, OddRatesAndBlockSizesStayFinite)
{
    for (double rate : { 22050.0, 44100.0, 88200.0, 192000.0 })
        for (int block : { 1, 3, 64 })
        {
            LayerTestRig rig (rate, block);
            rig.setPlainPatch();
            rig.layer->setInsertEffectType (3);
            rig.layer->setStripEqEnabled (true);
            rig.layer->noteOn (36, 1.0f);
            rig.layer->noteOn (84, 1.0f);
            rig.render ((int) (rate / 20));
            EXPECT_TRUE (allFinite (rig.left) && allFinite (rig.right)) << rate << " " << block;
            EXPECT_GT (rms (rig.left), 0.01) << rate << " " << block;
        }
}

// The filter adds a fixed offset and the output stage takes one off; the DC blocker before
// the amplitude curve removes what is left while a voice sounds. A voice whose filter was
// cleared (prepared, all sound off) or set to another type must not start its next note with
// a step to the new rest: a short envelope shapes that step into a thump below hearing. With
// every source at 0, only that step could reach the output.
TEST (SynthLayerBlock, ANoteFromSilenceStartsWithoutAThumpFromTheFilterOffsets)
{
    enum Before { prepared, silenced, typeChanged };
    const struct
    {
        const char* name;
        Before before;
        int filterChoice;   // 2 low-pass, 1 band-pass, 0 high-pass
        float resonance;
        bool economy;
    } cases[] = {
        { "prepared, low-pass", prepared, 2, 0.0f, false },
        { "prepared, resonant low-pass, economy", prepared, 2, 0.4f, true },
        { "prepared, high-pass", prepared, 0, 0.0f, false },
        { "after all sound off, low-pass", silenced, 2, 0.0f, false },
        { "after all sound off, band-pass, economy", silenced, 1, 0.2f, true },
        { "low-pass, then high-pass", typeChanged, 0, 0.0f, false },
        { "low-pass, then high-pass, economy", typeChanged, 0, 0.0f, true },
    };
    const int chordKeys[] = { 48, 52, 55, 60 };

    for (const auto& c : cases)
    {
        LayerTestRig rig (48000.0);
        SynthLayer& l = *rig.layer;
        rig.settings.economyFilter = c.economy ? 1 : 0;
        rig.setPlainPatch();
        l.setVoiceCount (4);         // every chord sounds on the same four voices
        l.setSourceMixer72 (0.0f);
        l.setEnvelope104 (0.3f);   // a percussive amplitude: instant attack, short decay, no sustain
        l.setEnvelope105 (0.0f);
        l.setFilter86 (0.4f, true);
        l.setFilter92 (c.resonance, true);
        l.setFilter84 (c.before == typeChanged ? 2 : c.filterChoice);

        if (c.before != prepared)
        {
            // The voices sound a while first: their filters come to rest as set.
            for (int key : chordKeys)
                l.noteOn (key, 1.0f);
            rig.render (48000);
            for (int key : chordKeys)
                l.noteOff (key);
            rig.render (24000);
            if (c.before == silenced)
                l.silence();
            else
                l.setFilter84 (c.filterChoice);
        }

        rig.left.clear();
        rig.right.clear();
        for (int key : chordKeys)
            l.noteOn (key, 1.0f);
        rig.render (24000);

        float peak = 0.0f;   // a resonant filter keeps a trace of its settling, -60 dBFS at most
        for (size_t i = 0; i < rig.left.size(); ++i)
            peak = std::max ({ peak, std::abs (rig.left[i]), std::abs (rig.right[i]) });
        EXPECT_LT (peak, 2.0e-3f) << c.name << ": peak " << peak;   // -54 dBFS
    }
}

// The oscillators have offsets of their own: a pulse away from its middle width, the saw's
// tenth of its tracker, a slave saw restarted by its master. A voice that played before
// starts its next note with them in its filter and DC blocker; a voice's first note (after
// it was prepared, silenced or given another filter type) must start from that same rest,
// or the offset's step, shaped by a short envelope, is a low pulse (about 150 ms, near 7 Hz)
// on the first use of each voice. The note is struck twice on the one voice, its oscillators
// restarted each time: the first may put no more of its energy below 20 Hz than the second.
TEST (SynthLayerBlock, AVoicesFirstNoteStartsFromTheRestOfItsSources)
{
    const struct
    {
        const char* name;
        double rate;
        bool economy;
        float saw, pulse, width, resonance;
        bool stack, sync;
    } cases[] = {
        { "pulse at width 0.6, resonant, economy", 48000.0, true, 0.0f, 0.4f, 0.6f, 0.3f, false, false },
        { "pulse at width 0.8 with a saw", 48000.0, false, 0.6f, 0.4f, 0.8f, 0.0f, false, false },
        { "pulse at width 1, economy at 44.1 kHz", 44100.0, true, 0.0f, 1.0f, 1.0f, 0.0f, false, false },
        { "saw alone at 96 kHz", 96000.0, false, 1.0f, 0.0f, 0.0f, 0.0f, false, false },
        { "saw stack", 48000.0, true, 1.0f, 0.0f, 0.0f, 0.0f, true, false },
        { "hard-synced saw and pulse", 48000.0, true, 0.7f, 0.5f, 0.6f, 0.0f, false, true },
    };
    constexpr int key = 48;

    for (const auto& c : cases)
    {
        LayerTestRig rig (c.rate);
        SynthLayer& l = *rig.layer;
        rig.settings.economyFilter = c.economy ? 1 : 0;
        rig.setPlainPatch();
        l.setVoiceCount (1);
        l.setOscillatorsHardRestart (true);
        l.setSourceMixer72 (c.saw);
        l.setSourceMixer71 (c.pulse);
        l.setPulse68 (c.width, true);
        l.setSourceMixer81 (c.stack);
        l.setPitchSync65 (c.sync);
        l.setPitchSync66 (0.3f, true);
        l.setPitchSync67 (0.5f);
        l.setEnvelope104 (0.45f);     // struck: instant attack, a short decay, no sustain
        l.setEnvelope105 (0.0f);
        l.setFilter86 (0.45f, true);
        l.setFilter92 (c.resonance, true);
        rig.render (4096);            // the knobs settle, as between a preset's load and its first note

        double share[2] {};
        for (double& s : share)
        {
            rig.left.clear();
            rig.right.clear();
            l.noteOn (key, 1.0f);
            rig.render ((int) (0.5 * c.rate));
            l.noteOff (key);
            rig.render ((int) (0.3 * c.rate));

            juce::AudioBuffer<float> audio (2, (int) rig.left.size());
            std::copy (rig.left.begin(), rig.left.end(), audio.getWritePointer (0));
            std::copy (rig.right.begin(), rig.right.end(), audio.getWritePointer (1));
            s = listening::subAudibleShare (listening::powerSpectrum (audio, 0, audio.getNumSamples()), c.rate);
            rig.render ((int) (1.5 * c.rate));   // rings out
        }

        std::printf ("    %-40s below 20 Hz: first note %.3f %%, again %.3f %%\n", c.name, 100.0 * share[0], 100.0 * share[1]);
        EXPECT_LE (share[0], share[1] + 0.0005) << c.name;   // the same strike: within 0.05 percentage points
    }
}
