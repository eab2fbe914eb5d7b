// The whole plug-in at rates far from the usual ones with every effect setting a
// host can send, and MIDI stamped far beyond the block.

#include "HostileSupport.h"
#include "tests/common/AllocationCounter.h"
#include "tests/common/RawMidiBuffer.h"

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

namespace
{
    /** One random message a host may send: mostly short ones, now and then a system exclusive
        message longer than any short one. */
    juce::MidiMessage randomHostMessage (juce::Random& random)
    {
        const int channel = 1 + random.nextInt (16);
        switch (random.nextInt (8))
        {
            case 0:  return juce::MidiMessage::noteOff (channel, random.nextInt (128));
            case 1:  return juce::MidiMessage::controllerEvent (channel, random.nextInt (128), random.nextInt (128));
            case 2:  return juce::MidiMessage::pitchWheel (channel, random.nextInt (16384));
            case 3:  return juce::MidiMessage::channelPressureChange (channel, random.nextInt (128));
            case 4:  { const juce::uint8 body[] = { 0x7d, 1, 2, 3, 4, 5, 6, 7, 8 };
                       return juce::MidiMessage::createSysExMessage (body, 1 + random.nextInt ((int) sizeof (body))); }
            default: return juce::MidiMessage::noteOn (channel, random.nextInt (128), (juce::uint8) random.nextInt (128));
        }
    }
}

// A host that prepared a small block and sends large ones crowded with MIDI, in time order
// or not, up to twice what the queue takes, some of it before the block or past the next:
// the queue allocates nothing, drops exactly the short events past the ceiling, and its work
// stays within a merge sort's of the events it holds. (JUCE's on-screen keyboard state copies
// each host message it reads, which allocates once for each long one: that much is allowed.)
TEST (HostileTiming, DenseMidiOverSmallPreparedBlocks)
{
    using MORVANTA::MidiEventQueue;
    Mutator mutator (6513);
    auto& random = mutator.getRandom();
    SlowestInput log ("dense MIDI blocks over the prepared size");
    Plugin plugin;
    std::uint64_t totalDropped = 0;

    for (int round = rounds (6); --round >= 0;)
    {
        const int prepared = 1 + random.nextInt (64);
        plugin->prepareToPlay (44100.0, prepared);
        const int blockSize = prepared + random.nextInt (4096);
        juce::AudioBuffer<float> buffer (Morvanta::numOutputChannels, blockSize);

        for (int block = 0; block < 2; ++block)
        {
            const int numEvents = random.nextInt (2 * MidiEventQueue::maxEventsPerBlock);
            const bool inOrder = random.nextInt (3) != 0;
            const int lastPosition = blockSize + 2 * prepared;
            juce::MidiBuffer midi;
            int position = 0, numShort = 0, numLong = 0;

            for (int e = 0; e < numEvents; ++e)
            {
                position = inOrder ? juce::jmin (lastPosition, position + random.nextInt (3))
                                   : random.nextInt (lastPosition + 3) - 2;
                const auto message = randomHostMessage (random);
                const bool isShort = message.getRawDataSize() <= 8;
                numShort += isShort && position >= 0 ? 1 : 0;
                numLong += isShort ? 0 : 1;
                plixtest::appendRawMidi (midi, message, position);
            }

            const int kept = juce::jmin (numShort, MidiEventQueue::maxEventsPerBlock);
            const auto dropped = plugin->getNumDroppedMidiEvents();
            const auto writes = plugin->getNumMidiQueueWrites();
            std::size_t allocations = 0;
            log.time ([&]
            {
                plixtest::ScopedAllocationCounter counter;
                plugin->processBlock (buffer, midi);
                allocations = counter.count();
            });

            const auto where = "round " + std::to_string (round) + ", block " + std::to_string (block);
            ASSERT_LE (allocations, (std::size_t) numLong) << where;
            ASSERT_EQ (plugin->getNumDroppedMidiEvents() - dropped, (std::uint64_t) (numShort - kept)) << where;
            const int held = kept + MidiEventQueue::maxCarriedEvents;
            ASSERT_LE ((double) (plugin->getNumMidiQueueWrites() - writes), held * (3.0 + std::log2 ((double) held))) << where;
            ASSERT_LE (plugin->getNumQueuedMidiEvents(), MidiEventQueue::maxCarriedEvents) << where;
            totalDropped += (std::uint64_t) (numShort - kept);

            bool finite = true;
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < blockSize; ++i)
                    finite = finite && std::isfinite (buffer.getSample (ch, i));
            ASSERT_TRUE (finite) << where;
        }
    }

    std::cout << "[ hostile  ] dense MIDI: " << totalDropped << " events dropped past the ceiling" << std::endl;
    EXPECT_TRUE (plugin.stateStillSaves());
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
