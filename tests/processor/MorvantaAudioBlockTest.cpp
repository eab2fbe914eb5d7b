#include <gtest/gtest.h>

#include "engine/core/MorvantaCore.h"
#include "processor/Morvanta.h"
#include "tests/processor/LayerParameterIds.h"
#include "tests/common/AllocationCounter.h"
#include "tests/common/RawMidiBuffer.h"

#include <cmath>
#include <limits>
#include <memory>

namespace
{
    using MORVANTA::Morvanta;

    // The engine keeps tiny offsets against denormals in its paths.
    constexpr float silence = 1.0e-7f;

    class MorvantaAudioBlock : public ::testing::Test
    {
    protected:
        MorvantaAudioBlock()
            : plugin (dynamic_cast<Morvanta*> (createPluginFilter())),
              manager (plugin->getParameterManager())
        {
            plugin->prepareToPlay (44100.0, blockSize);
            buffer.setSize (Morvanta::numOutputChannels, blockSize);
        }

        void process (juce::MidiBuffer& midi)
        {
            plugin->processBlock (buffer, midi);
        }

        void process()
        {
            juce::MidiBuffer none;
            process (none);
        }

        int firstNonZero (int channel) const
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (std::abs (buffer.getSample (channel, i)) > silence)
                    return i;
            return -1;
        }

        double energy (int channel, int from = 0) const
        {
            double sum = 0.0;
            for (int i = from; i < buffer.getNumSamples(); ++i)
                sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);
            return sum;
        }

        int soundingVoices (int layer)
        {
            auto& synthLayer = plugin->getCore()->getLayer (layer);
            int count = 0;
            for (int v = 0; v < SynthLayer::numVoices; ++v)
                count += synthLayer.getVoice (v).isSounding() ? 1 : 0;
            return count;
        }

        // A reset voice keeps its sounding flag until its level follower has
        // decayed (about 2.5 s): whether it still plays a note is what counts.
        int voicesPlayingANote (int layer)
        {
            auto& synthLayer = plugin->getCore()->getLayer (layer);
            int count = 0;
            for (int v = 0; v < SynthLayer::numVoices; ++v)
                count += synthLayer.getVoice (v).getNote() >= 0 ? 1 : 0;
            return count;
        }

        static constexpr int blockSize = 512;
        std::unique_ptr<Morvanta> plugin;
        ParameterManager& manager;
        juce::AudioBuffer<float> buffer;
    };
}

TEST_F (MorvantaAudioBlock, ABlockWithoutEventsIsOneRenderAndANoteSplitsIt)
{
    const int before = plugin->getNumRenderedSegments();
    process();
    EXPECT_EQ (plugin->getNumRenderedSegments() - before, 1);
    EXPECT_EQ (firstNonZero (0), -1);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 100);
    const int split = plugin->getNumRenderedSegments();
    process (midi);

    EXPECT_EQ (plugin->getNumRenderedSegments() - split, 2);   // 100, then 412
    const int first = juce::jmin (firstNonZero (0), firstNonZero (1));
    EXPECT_GE (first, 100);
    EXPECT_LT (first, 110);
    EXPECT_GT (energy (0, 100), 1.0e-6);
}

TEST_F (MorvantaAudioBlock, TwoNotesAtOneSampleBothSound)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 200);
    midi.addEvent (juce::MidiMessage::noteOn (1, 67, 0.8f), 200);
    const int before = plugin->getNumRenderedSegments();
    process (midi);

    EXPECT_EQ (plugin->getNumRenderedSegments() - before, 2);
    EXPECT_EQ (soundingVoices (0), 2);
    EXPECT_GE (firstNonZero (0), 200);
}

TEST_F (MorvantaAudioBlock, AnEventBeyondTheBlockLandsInTheNextOne)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), blockSize + 10);
    process (midi);
    EXPECT_EQ (firstNonZero (0), -1);
    EXPECT_EQ (soundingVoices (0), 0);

    const int before = plugin->getNumRenderedSegments();
    process();
    EXPECT_EQ (plugin->getNumRenderedSegments() - before, 2);   // 10, then the rest
    const int first = juce::jmin (firstNonZero (0), firstNonZero (1));
    EXPECT_GE (first, 10);
    EXPECT_LT (first, 20);

    // Carried once only.
    process();
    EXPECT_EQ (soundingVoices (0), 1);
}

// A host whose clock ran away stamps every block's notes far ahead: they play at the block's
// last sample, and the queue never holds more than its limit, whatever the host repeats.
TEST_F (MorvantaAudioBlock, EventsFarBeyondTheBlockPlayAtItsEndAndNeverPileUp)
{
    struct Case { int position; int mostQueued; };
    const Case cases[] = {
        { 1000000000, 0 },                                  // a day ahead
        { std::numeric_limits<int>::max(), 0 },
        { 2 * blockSize + 1, 0 },                           // beyond the next block
        { blockSize + 10, MORVANTA::MidiEventQueue::maxCarriedEvents },   // the next block: carried, up to the limit
    };

    for (const auto& c : cases)
    {
        plugin->prepareToPlay (44100.0, blockSize);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);   // the previous case's notes
        process (midi);
        midi.clear();
        for (int e = 0; e < 1000; ++e)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36 + e % 48, 0.8f), c.position);

        for (int block = 0; block < 100; ++block)
        {
            juce::MidiBuffer copy (midi);   // the host sends the same stamps again and again
            process (copy);
            ASSERT_LE (plugin->getNumQueuedMidiEvents(), c.mostQueued) << c.position << ", block " << block;
        }

        EXPECT_GT (voicesPlayingANote (0), 0) << c.position;
        EXPECT_GT (energy (0) + energy (1), 0.0) << c.position;
    }
}

TEST_F (MorvantaAudioBlock, EventsBeforeTheBlockDoNotHoldBackTheOthers)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 48, 0.8f), -5);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 50);
    process (midi);
    EXPECT_EQ (soundingVoices (0), 1);
    EXPECT_GE (firstNonZero (0), 50);
}

TEST_F (MorvantaAudioBlock, AllNotesOffClearsArpeggiatorsAndNeverReachesLearning)
{
    manager.setIntValue (layerId (0, 132), 1);   // arpeggiator on
    process();

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, 0.8f), 0);
    process (midi);
    EXPECT_EQ (plugin->getArpeggiator (0).getPressedCount(), 2);
    EXPECT_EQ (voicesPlayingANote (0), 1);   // the pattern's first note

    auto& control = plugin->getMidiControl();
    control.setLearnMode (true);
    midi.clear();
    midi.addEvent (juce::MidiMessage::allNotesOff (1), 10);
    process (midi);

    EXPECT_EQ (plugin->getArpeggiator (0).getPressedCount(), 0);
    EXPECT_EQ (plugin->getArpeggiator (0).getNumHeldNotes(), 0);
    EXPECT_NE (control.getSelectedController(), 123);
    EXPECT_EQ (voicesPlayingANote (0), 0);

    // An ordinary controller does reach it.
    midi.clear();
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 64), 0);
    process (midi);
    EXPECT_EQ (control.getSelectedController(), 20);
    control.setLearnMode (false);
}

TEST_F (MorvantaAudioBlock, KeyRangeLearningTakesTwoKeysSilently)
{
    manager.setIntValue (261, 2);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    process (midi);
    EXPECT_EQ (manager.getIntValue (261), 1);
    EXPECT_EQ (manager.getIntValue (layerId (0, 7)), 60);

    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOn (1, 48, 0.8f), 0);
    process (midi);
    EXPECT_EQ (manager.getIntValue (261), 0);
    EXPECT_EQ (manager.getIntValue (layerId (0, 7)), 48);
    EXPECT_EQ (manager.getIntValue (layerId (0, 8)), 60);

    EXPECT_EQ (firstNonZero (0), -1);
    EXPECT_EQ (soundingVoices (0), 0);
}

TEST_F (MorvantaAudioBlock, CancelledLearningRestoresTheKeys)
{
    const int low = manager.getIntValue (layerId (0, 7));
    const int high = manager.getIntValue (layerId (0, 8));

    manager.setIntValue (261, 2);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 70, 0.8f), 0);
    process (midi);
    EXPECT_EQ (manager.getIntValue (layerId (0, 7)), 70);

    manager.setIntValue (261, 0);
    EXPECT_EQ (manager.getIntValue (layerId (0, 7)), low);
    EXPECT_EQ (manager.getIntValue (layerId (0, 8)), high);
}

TEST_F (MorvantaAudioBlock, ControllersMoveTheLayersSources)
{
    manager.setBoolValue (layerId (0, 128), false);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 11, 127), 1);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 2);
    midi.addEvent (juce::MidiMessage::channelPressureChange (1, 127), 3);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 0), 4);
    process (midi);

    EXPECT_FLOAT_EQ (plugin->getModulationSourceValue (0, 6), 1.0f);   // sustain, though k128 is off
    EXPECT_FLOAT_EQ (plugin->getModulationSourceValue (0, 1), 1.0f);
    EXPECT_FLOAT_EQ (plugin->getModulationSourceValue (0, 0), 1.0f);
    EXPECT_FLOAT_EQ (plugin->getModulationSourceValue (0, 5), 1.0f);
    EXPECT_FLOAT_EQ (plugin->getModulationSourceValue (0, 2), -1.0f);
    EXPECT_EQ (plugin->getMidiInputFlag().exchange (0), 1);
}

// Layer 1 on pair 3 and layer 2 on pair 4, sustaining two notes; then layer 2
// moves onto pair 3: that pair carries the energy of both (different notes, so
// the energies add) and pair 4 falls silent. The notes are a tritone apart and the
// energies are summed over many blocks: no partials of the two lie close enough to
// beat within the window, so the cross term averages out whatever the start phases.
TEST_F (MorvantaAudioBlock, TwoSourcesOnOnePairAddUp)
{
    constexpr int window = 16;
    const auto pairEnergy = [this] (int pair)
    {
        double sum = 0.0;
        for (int b = 0; b < window; ++b)
        {
            process();
            sum += energy (2 * pair) + energy (2 * pair + 1);
        }
        return sum;
    };

    manager.setBoolValue (layerId (1, 5), true);
    manager.setIntValue (layerId (0, 4), 1);
    manager.setIntValue (layerId (1, 4), 2);
    manager.setIntValue (layerId (0, 3), 3);
    manager.setIntValue (layerId (1, 3), 4);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    midi.addEvent (juce::MidiMessage::noteOn (2, 66, 0.8f), 0);
    process (midi);
    for (int b = 0; b < 30; ++b)
        process();

    double first = 0.0, second = 0.0;
    for (int b = 0; b < window; ++b)
    {
        process();
        first += energy (4) + energy (5);
        second += energy (6) + energy (7);
    }
    ASSERT_GT (first, 1.0e-3);
    ASSERT_GT (second, 1.0e-3);

    manager.setIntValue (layerId (1, 3), 3);
    process();
    const double shared = pairEnergy (2);

    EXPECT_GT (shared, 0.85 * (first + second));
    EXPECT_LT (shared, 1.15 * (first + second));
    EXPECT_LT (energy (6) + energy (7), 1.0e-9);
}

TEST (MorvantaUnprepared, ABlockBeforePrepareIsSilentAndSafe)
{
    std::unique_ptr<Morvanta> p (dynamic_cast<Morvanta*> (createPluginFilter()));
    juce::AudioBuffer<float> stereo (2, 256);
    stereo.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 3);
    p->processBlock (stereo, midi);
    EXPECT_EQ (stereo.getMagnitude (0, 256), 0.0f);
}

// A stereo host (the other buses off) and blocks larger than prepared.
TEST_F (MorvantaAudioBlock, FewerChannelsAndLongBlocksStillPlay)
{
    plugin->prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> stereo (2, 1000);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 700);
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, 0.8f), 999);
    plugin->processBlock (stereo, midi);

    double level = 0.0;
    for (int i = 0; i < stereo.getNumSamples(); ++i)
    {
        ASSERT_TRUE (std::isfinite (stereo.getSample (0, i)));
        if (i < 700)
        {
            ASSERT_LT (std::abs (stereo.getSample (0, i)), silence) << i;
        }
        level = juce::jmax (level, (double) std::abs (stereo.getSample (0, i)));
    }
    EXPECT_GT (level, 1.0e-4);
    EXPECT_EQ (soundingVoices (0), 2);

    // One sample at a time.
    juce::AudioBuffer<float> single (2, 1);
    for (int i = 0; i < 100; ++i)
    {
        midi.clear();
        plugin->processBlock (single, midi);
        ASSERT_TRUE (std::isfinite (single.getSample (0, 0)));
    }
}

TEST_F (MorvantaAudioBlock, TheBlockAllocatesNothingWithNotesControllersAndAutomation)
{
    manager.setIntValue (layerId (0, 132), 1);   // arpeggiator on, so its steps run too
    manager.setBoolValue (layerId (1, 5), true);
    process();

    auto& parameters = plugin->getParameters();
    ASSERT_GT (parameters.size(), 0);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    for (int b = 0; b < 40; ++b)
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + b % 24, 0.7f), b % blockSize);
        midi.addEvent (juce::MidiMessage::noteOff (1, 48 + (b + 12) % 24), 300);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, b * 3), 5);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, b % 2 ? 127 : 0), 17);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, b), 33);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, 8192 + b * 100), 64);
        midi.addEvent (juce::MidiMessage::channelPressureChange (1, b), 65);
        midi.addEvent (juce::MidiMessage::noteOn (1, 72, 0.5f), blockSize + 3);

        plixtest::ScopedAllocationCounter counter;
        for (int p = 0; p < juce::jmin (8, parameters.size()); ++p)
            parameters[p]->setValue ((float) ((b + p) % 10) / 10.0f);
        process (midi);
        ASSERT_EQ (counter.count(), 0u) << "block " << b;
    }
}

// A host block crowded far past the queue's ceiling, or split into one-sample pieces by a
// small prepared size: the block allocates nothing, drops and counts what passes the
// ceiling, and the queue writes each event it keeps once, however many pieces it crosses.
TEST_F (MorvantaAudioBlock, CrowdedBlocksAllocateNothingAndTheQueueWritesEachEventOnce)
{
    struct Case { int events; int hostBlock; int prepared; };
    const Case cases[] = { { 100000, 4096, 4096 }, { 3000, 8192, 1 } };

    for (const auto& c : cases)
    {
        plugin->prepareToPlay (44100.0, c.prepared);
        juce::AudioBuffer<float> crowded (Morvanta::numOutputChannels, c.hostBlock);
        juce::MidiBuffer midi;
        for (int e = 0; e < c.events; ++e)
        {
            const int note = 36 + (e / 2) % 48;
            plixtest::appendRawMidi (midi, e % 2 == 0 ? juce::MidiMessage::noteOn (1, note, 0.8f) : juce::MidiMessage::noteOff (1, note),
                                     (int) ((juce::int64) e * c.hostBlock / c.events));
        }

        const int kept = juce::jmin (c.events, MORVANTA::MidiEventQueue::maxEventsPerBlock);
        const auto dropped = plugin->getNumDroppedMidiEvents();
        const auto writes = plugin->getNumMidiQueueWrites();
        std::size_t allocations = 0;
        {
            plixtest::ScopedAllocationCounter counter;
            plugin->processBlock (crowded, midi);
            allocations = counter.count();
        }

        EXPECT_EQ (allocations, 0u) << c.events << " events";
        EXPECT_EQ (plugin->getNumDroppedMidiEvents() - dropped, (std::uint64_t) (c.events - kept));
        EXPECT_LE (plugin->getNumMidiQueueWrites() - writes, (std::uint64_t) kept) << c.events << " events";
        EXPECT_EQ (plugin->getNumQueuedMidiEvents(), 0);
    }
}

// The release lasts as long in seconds at every rate, also when the host
// prepares one instance again at another rate.
TEST (MorvantaRateChange, TheReleaseTakesTheSameTimeAtEveryRate)
{
    // Seconds from the note off until the output last rises above -40 dB of its held level. Not the
    // first quiet block: 64 samples are a shorter time at a higher rate, so a block near a zero
    // crossing of the waveform would end the release early there.
    auto releaseSeconds = [] (std::initializer_list<double> rates)
    {
        std::unique_ptr<Morvanta> p (dynamic_cast<Morvanta*> (createPluginFilter()));
        for (int fxLevel : { 194, 201, 208 })
            p->getParameterManager().getParameter (fxLevel)->setNormalisedValue (0.0f);
        double rate = 0.0;
        for (double r : rates)
            p->prepareToPlay (rate = r, 64);

        juce::AudioBuffer<float> out (Morvanta::numOutputChannels, 64);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
        double held = 0.0;
        const int holdBlocks = (int) (rate * 0.3 / 64);
        for (int b = 0; b < holdBlocks; ++b)
        {
            p->processBlock (out, midi);
            midi.clear();
            held = juce::jmax (held, (double) out.getMagnitude (0, 0, 64));
        }

        midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
        // Done after 0.1 s without a loud block.
        int lastLoud = -1;
        const int quietBlocks = (int) (rate * 0.1 / 64);
        for (int b = 0; b < (int) (rate * 2.0 / 64) && b - lastLoud < quietBlocks; ++b)
        {
            p->processBlock (out, midi);
            midi.clear();
            if (out.getMagnitude (0, 0, 64) > held * 0.01)
                lastLoud = b;
        }
        return (lastLoud + 1) * 64 / rate;
    };

    const double reference = releaseSeconds ({ 44100.0 });
    ASSERT_GT (reference, 0.05);
    ASSERT_LT (reference, 1.5);
    EXPECT_NEAR (releaseSeconds ({ 96000.0 }), reference, reference * 0.1);
    EXPECT_NEAR (releaseSeconds ({ 22050.0, 96000.0 }), reference, reference * 0.1);
}
