#include <gtest/gtest.h>

#include "engine/core/MorvantaCore.h"
#include "processor/Morvanta.h"
#include "tests/common/AllocationCounter.h"

#include <algorithm>
#include <cmath>
#include <memory>

// A host's stop and panic: All Notes Off (CC 123) releases held notes as their note-offs
// would, All Sound Off (CC 120) silences everything within 10 ms without a click.
namespace
{
    using MORVANTA::Morvanta;

    constexpr double allOffRate = 48000.0;
    constexpr int allOffBlock = 256;
    const int heldChord[] = { 48, 55, 64 };

    class MorvantaAllSoundOff : public ::testing::Test
    {
    protected:
        MorvantaAllSoundOff()
            : plugin (dynamic_cast<Morvanta*> (createPluginFilter())),
              manager (plugin->getParameterManager())
        {
            // Reverb, delay and chorus on, layer 0 sending into all three: tails that ring on.
            for (int fx : { 215, 227, 242 })
                manager.setBoolValue (fx, true);
            for (int send : { 190, 191, 192 })
                manager.getParameter (Morvanta::getLayerParameterBase (0) + send)->setNormalisedValue (0.8f);
            plugin->prepareToPlay (allOffRate, allOffBlock);
            buffer.setSize (Morvanta::numOutputChannels, allOffBlock);
        }

        void process (juce::MidiBuffer& midi) { plugin->processBlock (buffer, midi); }

        void process (const juce::MidiMessage& message, int position)
        {
            juce::MidiBuffer midi;
            midi.addEvent (message, position);
            process (midi);
        }

        void process()
        {
            juce::MidiBuffer none;
            process (none);
        }

        void holdChord()
        {
            juce::MidiBuffer midi;
            for (int note : heldChord)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.9f), 0);
            process (midi);
            for (int b = 0; b < (int) allOffRate / allOffBlock; ++b)   // a second into the held chord
                process();
        }

        /** Largest magnitude over every channel from sample `from` on. */
        float peak (int from = 0) const
        {
            float p = 0.0f;
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = from; i < allOffBlock; ++i)
                    p = std::max (p, std::abs (buffer.getSample (c, i)));
            return p;
        }

        /** Largest step between neighbouring samples over every channel, samples [from, to). */
        float largestStep (int from, int to) const
        {
            float step = 0.0f;
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = std::max (1, from); i < to; ++i)
                    step = std::max (step, std::abs (buffer.getSample (c, i) - buffer.getSample (c, i - 1)));
            return step;
        }

        /** Voices still holding a note: released voices are in their envelopes' last stage. */
        int voicesNotReleased()
        {
            auto& layer = plugin->getCore()->getLayer (0);
            int count = 0;
            for (int v = 0; v < SynthLayer::numVoices; ++v)
            {
                const SynthVoice& voice = layer.getVoice (v);
                count += voice.getNote() >= 0 && voice.getEnvelopeStage (0) != 4 ? 1 : 0;
            }
            return count;
        }

        std::unique_ptr<Morvanta> plugin;
        ParameterManager& manager;
        juce::AudioBuffer<float> buffer;
    };
}

TEST_F (MorvantaAllSoundOff, AllSoundOffFadesEverythingOutWithin10MsWithoutAClickAndPlaysOnAfterwards)
{
    holdChord();
    process (juce::MidiMessage::controllerEvent (1, 64, 127), 0);   // the pedal cannot hold it either
    const float held = peak();
    ASSERT_GT (held, 0.05f);

    // The chord's own largest step over half a second (its voices start at random phases, so
    // a few blocks alone may miss the moment when the edges of several voices coincide).
    float steadyStep = largestStep (0, allOffBlock);
    for (int b = 0; b < (int) allOffRate / allOffBlock / 2; ++b)
    {
        process();
        steadyStep = std::max (steadyStep, largestStep (0, allOffBlock));
    }

    constexpr int at = 100;
    process (juce::MidiMessage::allSoundOff (1), at);
    // The fade steps no further than the sound itself did.
    EXPECT_LE (largestStep (at, allOffBlock), steadyStep * 1.05f + 0.01f);
    const int silentFrom = at + (int) (0.010 * allOffRate);      // 580: in the third block
    process();
    process();
    EXPECT_LT (peak (silentFrom - 2 * allOffBlock), 1.0e-6f);

    // Nothing comes back: no voice, no layer and no effect tail.
    for (int b = 0; b < (int) allOffRate / allOffBlock; ++b)
    {
        process();
        ASSERT_LT (peak(), 1.0e-6f) << b;
    }

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.9f), 0);
    process (midi);
    for (int b = 0; b < 8; ++b)
        process();
    EXPECT_GT (peak(), 0.05f);
}

TEST_F (MorvantaAllSoundOff, AllSoundOffLeavesNoInsertEffectWithStaleState)
{
    // Whatever insert the layer ran, after the fade it holds nothing of the chord: fed
    // silence, it gives silence, so the next note starts from a clean insert.
    const char* names[] = { "chorus", "flanger", "string ensemble", "phaser", "vowel filter", "distortion", "decimator", "tremolo" };
    for (int type = 1; type <= 8; ++type)
    {
        SCOPED_TRACE (names[type - 1]);
        manager.getParameter (Morvanta::getLayerParameterBase (0) + 18)->setNormalisedValue ((float) type / 8.0f);
        holdChord();
        {
            plixtest::ScopedAllocationCounter allocations;
            process (juce::MidiMessage::allSoundOff (1), 0);
            for (int b = 0; b < 4; ++b)
                process();
            EXPECT_EQ (allocations.count(), 0u);
        }
        ASSERT_LT (peak(), 1.0e-6f);

        auto& inserts = plugin->getCore()->getLayer (0).getInsertEffects();
        ASSERT_EQ (inserts.getType(), type);
        float left[allOffBlock] {}, right[allOffBlock] {}, copyLeft[allOffBlock] {}, copyRight[allOffBlock] {};
        float loudest = 0.0f;
        for (int b = 0; b < 4; ++b)
        {
            std::fill (std::begin (left), std::end (left), 0.0f);
            std::fill (std::begin (right), std::end (right), 0.0f);
            inserts.process (left, right, copyLeft, copyRight, allOffBlock);
            for (int i = 0; i < allOffBlock; ++i)
                loudest = std::max ({ loudest, std::abs (left[i]), std::abs (right[i]) });
        }
        EXPECT_LT (loudest, 1.0e-12f);
        plugin->getCore()->resetLayerNotes (0);
    }
}

TEST_F (MorvantaAllSoundOff, AllNotesOffReleasesTheHeldNotesAndTheSustainPedalStillHoldsThem)
{
    struct Case { const char* name; bool pedal; };
    for (const Case c : { Case { "pedal up", false }, Case { "pedal down", true } })
    {
        SCOPED_TRACE (c.name);
        plugin->getCore()->resetLayerNotes (0);
        holdChord();
        ASSERT_EQ (voicesNotReleased(), 3);
        if (c.pedal)
            process (juce::MidiMessage::controllerEvent (1, 64, 127), 0);

        process (juce::MidiMessage::allNotesOff (1), 10);
        // Released as by note-offs: the release stage runs, nothing is cut.
        EXPECT_GT (peak (allOffBlock - 16), 1.0e-3f);
        EXPECT_EQ (voicesNotReleased(), c.pedal ? 3 : 0);

        if (c.pedal)
        {
            for (int b = 0; b < 40; ++b)
                process();
            EXPECT_EQ (voicesNotReleased(), 3);
            process (juce::MidiMessage::controllerEvent (1, 64, 0), 0);
            EXPECT_EQ (voicesNotReleased(), 0);
        }
        EXPECT_EQ (plugin->getCore()->getLayer (0).getHeldKeyCount() > 0 && ! c.pedal, false);
    }
}
