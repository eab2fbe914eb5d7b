// The whole plug-in at rates far from the usual ones with every effect setting a
// host can send, and MIDI stamped far beyond the block.

#include "HostileSupport.h"

#include <limits>

using namespace hostile;

namespace
{
    constexpr int firstInsertK = 19, lastInsertK = 60;
    constexpr int firstGlobalEffectId = 193, lastGlobalEffectId = 248;
    const char* const insertNames[] = { "Bypass", "Chorus", "Flanger", "String Ensemble", "Phaser",
                                        "Vowel Filter", "Distortion", "Decimator", "Tremolo" };

    /** All eight layers on with one insert, every insert and global effect value random, 16 notes held. */
    void randomEffectSettings (Morvanta& plugin, juce::Random& random, const char* insert)
    {
        auto& manager = plugin.getParameterManager();

        for (int layer = 0; layer < 8; ++layer)
        {
            manager.setBoolValue (layerId (layer, 5), true);
            manager.setText (layerId (layer, 18), insert);

            for (int k = firstInsertK; k <= lastInsertK; ++k)
                if (auto* parameter = manager.getParameter (layerId (layer, k)))
                    parameter->setNormalisedValue (random.nextFloat());
        }

        for (int id = firstGlobalEffectId; id <= lastGlobalEffectId; ++id)
            if (auto* parameter = manager.getParameter (id))
                parameter->setNormalisedValue (random.nextFloat());
    }

    /** The largest magnitude of a render of blocks of 64 with 16 notes held (the last case's
        notes let go first); infinity when a sample is not finite. */
    float renderPeak (Morvanta& plugin, int numBlocks)
    {
        constexpr int blockSize = 64;
        juce::AudioBuffer<float> buffer (Morvanta::numOutputChannels, blockSize);
        float peak = 0.0f;

        for (int block = 0; block < numBlocks; ++block)
        {
            juce::MidiBuffer midi;
            if (block == 0)
            {
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
                for (int note = 0; note < 16; ++note)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 40 + 3 * note, (juce::uint8) 100), 0);
            }

            plugin.processBlock (buffer, midi);

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < blockSize; ++i)
                {
                    const float x = buffer.getSample (ch, i);
                    peak = std::isfinite (x) ? std::max (peak, std::abs (x)) : INFINITY;
                }
        }

        return peak;
    }
}

// Each rate, each insert on all eight layers with its own random settings on every layer and
// random global effects: the sound stays finite and within +120 dBFS (what the editor's values
// reach at most, through the decimator's +48 dB preamp and +24 dB EQ shelves, is about +112).
TEST (HostileRates, LowAndOddRatesWithRandomEffectSettingsStayFiniteAndBounded)
{
    Mutator mutator (6511);
    auto& random = mutator.getRandom();
    SlowestInput log ("rates with random effect settings");

    for (const double rate : { 1.0, 8.0, 100.0, 4000.0, 11025.0, 22050.0, 768000.0 })
    {
        Plugin plugin;
        plugin->prepareToPlay (rate, 64);
        float loudest = 0.0f;

        for (int round = rounds (1); --round >= 0;)
            for (const char* insert : insertNames)
            {
                randomEffectSettings (*plugin, random, insert);
                float peak = 0.0f;
                log.time ([&] { peak = renderPeak (*plugin, 32); });
                loudest = std::max (loudest, peak);
                EXPECT_LT (peak, 1.0e6f) << rate << " Hz, " << insert;
            }

        std::cout << "[ hostile  ] " << rate << " Hz: loudest peak " << loudest << std::endl;
    }
}

// A host whose clock ran away: the same events, stamped far beyond the block (or just past
// it, or before it), sent block after block. They play, the queue stays within its limit,
// and the plug-in renders and saves as ever.
TEST (HostileTiming, FarFutureEventsNeverPileUp)
{
    Mutator mutator (6512);
    auto& random = mutator.getRandom();
    SlowestInput log ("far-future MIDI blocks");
    Plugin plugin;

    for (int round = rounds (12); --round >= 0;)
    {
        const int blockSize = 1 + random.nextInt (1024);
        plugin->prepareToPlay (random.nextBool() ? 44100.0 : 96000.0, blockSize);
        juce::MidiBuffer stamps;

        for (int e = 1 + random.nextInt (1000); --e >= 0;)
        {
            int position = 0;
            switch (random.nextInt (4))
            {
                case 0:  position = std::numeric_limits<int>::max() - random.nextInt (1000); break;
                case 1:  position = blockSize + random.nextInt (1000000000); break;
                case 2:  position = blockSize + random.nextInt (2 * blockSize); break;
                default: position = random.nextInt (blockSize + 4) - 2; break;
            }
            const auto message = random.nextBool() ? juce::MidiMessage::noteOn (1 + random.nextInt (16), random.nextInt (128), (juce::uint8) (1 + random.nextInt (127)))
                                                   : juce::MidiMessage::noteOff (1 + random.nextInt (16), random.nextInt (128));
            stamps.addEvent (message, position);
        }

        juce::AudioBuffer<float> buffer (Morvanta::numOutputChannels, blockSize);
        for (int block = 0; block < 24; ++block)
        {
            juce::MidiBuffer midi (stamps);
            log.time ([&] { plugin->processBlock (buffer, midi); });
            ASSERT_LE (plugin->getNumQueuedMidiEvents(), MORVANTA::MidiEventQueue::maxCarriedEvents) << "round " << round << ", block " << block;

            bool finite = true;
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < blockSize; ++i)
                    finite = finite && std::isfinite (buffer.getSample (ch, i));
            ASSERT_TRUE (finite) << "round " << round << ", block " << block;
        }
    }

    EXPECT_TRUE (plugin.stateStillSaves());
}
