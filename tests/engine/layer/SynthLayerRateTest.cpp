#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/dsp/ActivityGate.h"
#include "tests/engine/layer/LayerTestRig.h"

namespace
{
    /** A patch near the plug-in's defaults: saw through the fine (4x) low-pass ladder with some
        resonance and key follow, envelope 2 on the cutoff, envelope 1 as amplitude. */
    struct FilteredPatch
    {
        float cutoff, envelope2Cutoff;
    };

    void setFilteredPatch (SynthLayer& l, const FilteredPatch& p)
    {
        l.setSourceMixer72 (0.8f);
        l.setEnvelope103 (0.05f);
        l.setEnvelope104 (0.4f);
        l.setEnvelope105 (0.8f);
        l.setEnvelope106 (0.3f);
        l.setEnvelope109 (0.1f);
        l.setEnvelope110 (0.5f);
        l.setEnvelope111 (0.5f);
        l.setEnvelope112 (0.4f);
        l.setFilter86 (p.cutoff, true);
        l.setFilter88 (p.envelope2Cutoff, true);
        l.setFilter92 (0.2f, true);
        l.setFilter91 (0.5f);
    }

    /** Seconds from the note off until the layer's output last rises above -40 dB of its held
        level (the peak of the 0.1 s before the note off). The last such sample, so a waveform
        passing through zero does not count as the end, whatever the rate. */
    double releaseSeconds (double sampleRate, bool prepareTwice, const FilteredPatch* filtered = nullptr)
    {
        LayerTestRig rig (prepareTwice ? 22050.0 : sampleRate, 64);
        if (prepareTwice)
        {
            rig.tables.prepare (sampleRate);
            rig.layer->prepare (64, sampleRate);
        }
        rig.setPlainPatch();
        rig.layer->setEnvelope106 (0.4f);   // a release long enough to measure
        if (filtered != nullptr)
            setFilteredPatch (*rig.layer, *filtered);
        rig.layer->noteOn (60, 0.8f);
        rig.render ((int) (0.5 * sampleRate));
        float held = 0.0f;
        for (size_t i = rig.left.size() - (size_t) (0.1 * sampleRate); i < rig.left.size(); ++i)
            held = std::max (held, std::abs (rig.left[i]));
        const size_t noteOff = rig.left.size();
        rig.layer->noteOff (60);
        rig.render ((int) (2.0 * sampleRate));

        size_t last = noteOff;
        for (size_t i = noteOff; i < rig.left.size(); ++i)
            if (std::abs (rig.left[i]) > held * 0.01f)
                last = i;
        return (double) (last - noteOff) / sampleRate;
    }
}

TEST (SynthLayerRate, ReleaseTakesTheSameTimeAtEveryRate)
{
    const double reference = releaseSeconds (44100.0, false);
    ASSERT_GT (reference, 0.3);
    ASSERT_LT (reference, 1.5);
    for (double rate : { 48000.0, 96000.0, 192000.0 })
        for (bool again : { false, true })
            EXPECT_NEAR (releaseSeconds (rate, again), reference, reference * 0.03) << rate << (again ? " after 22050" : "");
}

// Through the oversampled ladder with envelope 2 closing the cutoff, the release is as long at
// every rate: the filter path adds no rate-bound time of its own.
TEST (SynthLayerRate, FilteredReleaseTakesTheSameTimeAtEveryRate)
{
    for (const FilteredPatch patch : { FilteredPatch { 0.8f, 0.2f }, FilteredPatch { 0.5f, 0.5f } })
    {
        const double reference = releaseSeconds (44100.0, false, &patch);
        ASSERT_GT (reference, 0.1) << patch.cutoff;
        ASSERT_LT (reference, 0.5) << patch.cutoff;
        for (double rate : { 48000.0, 96000.0, 192000.0 })
            EXPECT_NEAR (releaseSeconds (rate, false, &patch), reference, reference * 0.05) << patch.cutoff << " at " << rate;
    }
}

namespace
{
    /** Seconds until a glide from its first value has covered 90 % of the way to its target,
        sampling the value after every call of step (which renders n samples); the crossing is
        placed between two readings by linear interpolation, so the figure is finer than a sample. */
    template <typename Step, typename Read>
    double ninetyPercentSeconds (double sampleRate, int n, float target, Step&& step, Read&& read)
    {
        const double start = read();
        const double mark = start + 0.9 * ((double) target - start);
        double before = start;
        for (int done = n; done < (int) (2.0 * sampleRate); done += n)
        {
            step();
            const double now = read();
            if ((target - now) * (target - start) <= (target - mark) * (target - start))
            {
                const double fraction = now != before ? (mark - before) / (now - before) : 1.0;
                return (done - n + fraction * n) / sampleRate;
            }
            before = now;
        }
        return 2.0;
    }

    /** A layer in mono with portamento: the glide pitch from note 48 to a legato 60. */
    double portamentoSeconds (double sampleRate)
    {
        LayerTestRig rig (sampleRate, 4);
        rig.setPlainPatch();
        rig.layer->setMonoMode (true);
        rig.layer->setPortamentoMode (1);
        rig.layer->setPortamentoTime (0.5f);
        rig.layer->noteOn (48, 0.8f);
        rig.renderBlock (4);
        rig.layer->noteOn (60, 0.8f);
        const SynthVoice& voice = rig.layer->getVoice (0);
        return ninetyPercentSeconds (sampleRate, 4, 60.0f, [&] { rig.renderBlock (4); }, [&] { return voice.getGlidePitch(); });
    }

    /** A voice's cutoff knob gliding to a new setting (no note needed: silent voices glide too). */
    double knobSeconds (double sampleRate)
    {
        LayerTestRig rig (sampleRate, 1);
        rig.setPlainPatch();
        rig.layer->setFilter86 (0.2f, true);
        rig.renderBlock (1);
        rig.layer->setFilter86 (0.9f, false);
        const float target = rig.settings.cutoff;
        // Read through the layer each time: a silent voice that skips blocks catches up then.
        return ninetyPercentSeconds (sampleRate, 1, target, [&] { rig.renderBlock (1); },
                                    [&] { return rig.layer->getVoice (0).getKnobValue (SynthVoice::cutoffKnob); });
    }

    /** The layer's mixer strip with a steady input of 1: volume 1 -> 0.2, or pan centre -> left
        (which takes the right channel from 1 to 0). */
    double stripSeconds (double sampleRate, bool pan)
    {
        LayerStrip strip;
        strip.prepare (sampleRate);
        float left = 1.0f, right = 1.0f;
        for (int i = 0; i < 8; ++i)
        {
            left = right = 1.0f;
            strip.processStrip (&left, &right, 1);
        }
        pan ? strip.setPan (0.0f) : strip.setVolume (0.2f);
        return ninetyPercentSeconds (sampleRate, 1, pan ? 0.0f : 0.2f,
                                    [&] { left = right = 1.0f; strip.processStrip (&left, &right, 1); },
                                    [&] { return right; });
    }

    /** The layer filter's smoothed setting moving from closed to open (k 95 without the jump). */
    double layerFilterSeconds (double sampleRate)
    {
        LayerStrip strip;
        strip.prepare (sampleRate);
        strip.setLayerFilter (0.0f, true);
        strip.setLayerFilter (1.0f, false);
        float left = 0.0f, right = 0.0f, copyLeft = 0.0f, copyRight = 0.0f;
        return ninetyPercentSeconds (sampleRate, 1, strip.getLayerFilterTarget(),
                                     [&] { strip.processLayerFilter (&left, &right, &copyLeft, &copyRight, 1); },
                                     [&] { return strip.getLayerFilterValue(); });
    }

    /** The chorus insert's dry/wet mix turned from dry to wet. */
    double insertMixSeconds (double sampleRate)
    {
        auto inserts = std::make_unique<LayerInsertEffects>();
        inserts->prepare (1, sampleRate);
        inserts->setType (LayerInsertEffects::chorus);
        inserts->setChorusDryWet (1.0f);
        float left = 0.0f, right = 0.0f, copyLeft = 0.0f, copyRight = 0.0f;
        return ninetyPercentSeconds (sampleRate, 1, 1.0f,
                                     [&] { inserts->process (&left, &right, &copyLeft, &copyRight, 1); },
                                     [&] { return inserts->getChorusSettings().smoothedDryWet; });
    }

    /** An effect's activity gate: from a full-scale output to silence until the side goes quiet. */
    double activityGateSeconds (double sampleRate)
    {
        SampleRateContext context;
        context.setSampleRate (sampleRate);
        ActivityGate gate;
        gate.prepare (context);
        gate.retrigger();
        int samples = 0;
        while (gate.isActive() && samples < (int) (10.0 * sampleRate))
        {
            gate.follow (0.0);
            ++samples;
        }
        return samples / sampleRate;
    }
}

// Glides a listener hears as a time: portamento, a knob turned during a note, layer volume, pan
// and filter, an insert's mix; and how long an effect keeps running after its input stopped.
TEST (SynthLayerRate, GlidesTakeTheSameTimeAtEveryRate)
{
    struct Row { const char* name; double (*seconds) (double); };
    const Row rows[] = {
        { "portamento", portamentoSeconds },
        { "knob", knobSeconds },
        { "volume", [] (double rate) { return stripSeconds (rate, false); } },
        { "pan", [] (double rate) { return stripSeconds (rate, true); } },
        { "layer filter", layerFilterSeconds },
        { "insert mix", insertMixSeconds },
        { "activity gate", activityGateSeconds },
    };
    for (const auto& row : rows)
    {
        const double reference = row.seconds (44100.0);
        ASSERT_GT (reference, 0.002) << row.name;
        ASSERT_LT (reference, 3.0) << row.name;
        for (double rate : { 22050.0, 48000.0, 96000.0, 192000.0 })
            EXPECT_NEAR (row.seconds (rate), reference, reference * 0.01) << row.name << " at " << rate;
    }
}
