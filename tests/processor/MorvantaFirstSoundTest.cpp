#include <gtest/gtest.h>

#include "processor/Morvanta.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// The first sound of a new instance, or the first after a state load, is the patch as set:
// the delay must not sweep its lines up from an earlier length (a fast, warbling first echo),
// nor a layer's insert fade its settings in from zero.
namespace
{
    using MORVANTA::Morvanta;

    constexpr int firstSoundBlock = 256;
    constexpr int dryPair = 0, echoPair = 1;

    std::unique_ptr<Morvanta> makeMorvanta() { return std::unique_ptr<Morvanta> (dynamic_cast<Morvanta*> (createPluginFilter())); }

    /** Layer 0 sends into the delay alone; the echo comes out on its own pair, once (no feedback)
        and unfiltered. */
    void setDelay (Morvanta& plugin, float time)
    {
        auto& manager = plugin.getParameterManager();
        manager.setBoolValue (215, false);    // reverb and chorus off
        manager.setBoolValue (242, false);
        manager.setBoolValue (227, true);
        manager.getParameter (228)->setNormalisedValue (0.0f);   // no stereo offset
        manager.getParameter (229)->setNormalisedValue (0.0f);   // no feedback
        manager.getParameter (230)->setNormalisedValue (time);
        manager.setBoolValue (231, false);    // free time, both sides
        manager.setIntValue (234, 0);         // no filter on the echo
        manager.setIntValue (250, echoPair + 1);
        const int base = Morvanta::getLayerParameterBase (0);
        manager.getParameter (base + 190)->setNormalisedValue (0.0f);
        manager.getParameter (base + 191)->setNormalisedValue (1.0f);
        manager.getParameter (base + 192)->setNormalisedValue (0.0f);
    }

    /** A short note at the start, then silence; all 22 channels of `seconds`. */
    juce::AudioBuffer<float> playNote (Morvanta& plugin, double rate, double seconds)
    {
        const int total = (int) (seconds * rate);
        const int noteOffAt = (int) (0.08 * rate);
        juce::AudioBuffer<float> out (Morvanta::numOutputChannels, total);
        juce::AudioBuffer<float> block (Morvanta::numOutputChannels, firstSoundBlock);
        for (int done = 0; done < total; done += firstSoundBlock)
        {
            const int n = std::min (firstSoundBlock, total - done);
            juce::MidiBuffer midi;
            if (done == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.9f), 0);
            if (noteOffAt >= done && noteOffAt < done + firstSoundBlock)
                midi.addEvent (juce::MidiMessage::noteOff (1, 60), noteOffAt - done);
            plugin.processBlock (block, midi);
            for (int c = 0; c < out.getNumChannels(); ++c)
                out.copyFrom (c, done, block, c, 0, n);
        }
        return out;
    }

    /** A short note at the start of each of two stretches of `seconds`; channels 0 and 1. */
    juce::AudioBuffer<float> playNoteTwice (Morvanta& plugin, double rate, double seconds)
    {
        juce::AudioBuffer<float> both (2, 2 * (int) (seconds * rate));
        for (int take = 0; take < 2; ++take)
        {
            const auto audio = playNote (plugin, rate, seconds);
            for (int c = 0; c < 2; ++c)
                both.copyFrom (c, take * audio.getNumSamples(), audio, c, 0, audio.getNumSamples());
        }
        return both;
    }

    double powerDb (const juce::AudioBuffer<float>& audio, int from, int length)
    {
        double sum = 0.0;
        for (int c = 0; c < 2; ++c)
            for (int i = from; i < from + length; ++i)
                sum += (double) audio.getSample (c, i) * audio.getSample (c, i);
        return 10.0 * std::log10 (sum / (2.0 * length) + 1.0e-30);
    }

    /** First sample above a tenth of the channel's peak. */
    int onset (const juce::AudioBuffer<float>& audio, int channel)
    {
        const float threshold = 0.1f * audio.getMagnitude (channel, 0, audio.getNumSamples());
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (std::abs (audio.getSample (channel, i)) > threshold)
                return i;
        return -1;
    }

    /** Normalised correlation of the dry channel with the echo `lag` samples later, over the note. */
    double similarity (const juce::AudioBuffer<float>& audio, int dry, int echo, int lag, int from, int length)
    {
        double cross = 0.0, dryEnergy = 0.0, echoEnergy = 0.0;
        for (int i = from; i < from + length && i + lag < audio.getNumSamples(); ++i)
        {
            const double x = audio.getSample (dry, i), y = audio.getSample (echo, i + lag);
            cross += x * y;
            dryEnergy += x * x;
            echoEnergy += y * y;
        }
        return cross / std::sqrt (dryEnergy * echoEnergy + 1.0e-30);
    }

    struct FirstEchoCase { double rate; bool afterStateLoad; };

    class MorvantaFirstEcho : public ::testing::TestWithParam<FirstEchoCase> {};
}

TEST_P (MorvantaFirstEcho, ComesAtTheSetTimeOnBothSides)
{
    const auto [rate, afterStateLoad] = GetParam();
    constexpr float time = 0.25f;
    auto plugin = makeMorvanta();

    if (afterStateLoad)
    {
        // The instance has played with a shorter time before the state arrives.
        setDelay (*plugin, 0.1f);
        plugin->prepareToPlay (rate, firstSoundBlock);
        playNote (*plugin, rate, 0.3);

        auto source = makeMorvanta();
        setDelay (*source, time);
        juce::MemoryBlock state;
        source->getStateInformation (state);
        plugin->setStateInformation (state.getData(), (int) state.getSize());
    }
    else
    {
        setDelay (*plugin, time);
        plugin->prepareToPlay (rate, firstSoundBlock);
    }

    const auto audio = playNote (*plugin, rate, 0.5);
    const double length = rate / 192000.0 * time * 191968.0;
    for (int side = 0; side < 2; ++side)
    {
        const int dry = 2 * dryPair + side, echo = 2 * echoPair + side;
        const int dryOnset = onset (audio, dry), echoOnset = onset (audio, echo);
        ASSERT_GE (dryOnset, 0);
        ASSERT_GE (echoOnset, 0);
        EXPECT_NEAR (echoOnset - dryOnset, length + 16.0, 2.0) << "side " << side;

        // The echo is the note itself, not pitch-bent by a gliding line length.
        const int lag = (int) std::lround (length + 16.0);
        EXPECT_GT (similarity (audio, dry, echo, lag, dryOnset, (int) (0.1 * rate)), 0.99) << "side " << side;
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, MorvantaFirstEcho,
                          ::testing::Values (FirstEchoCase { 44100.0, false }, FirstEchoCase { 96000.0, false },
                                             FirstEchoCase { 44100.0, true }, FirstEchoCase { 96000.0, true }),
                          [] (const auto& info)
                          {
                              return juce::String ((int) info.param.rate).toStdString()
                                     + (info.param.afterStateLoad ? "AfterStateLoad" : "NewInstance");
                          });

// A layer insert whose settings glided from zero faded the first note in (distortion with
// make-up gain: 7.5 dB quieter over its first 20 ms than the same note later), on a new
// instance and after All Sound Off, which restores the inserts from resting copies.
TEST (MorvantaFirstNote, SoundsThroughTheInsertAsLaterNotesDo)
{
    constexpr double rate = 48000.0;
    constexpr int distortion = 6;
    const double seconds = 2.0;   // each note's release has died away before the next
    for (bool afterAllSoundOff : { false, true })
    {
        auto plugin = makeMorvanta();
        auto& manager = plugin->getParameterManager();
        for (int fx : { 215, 227, 242 })
            manager.setBoolValue (fx, false);
        const int base = Morvanta::getLayerParameterBase (0);
        manager.setIntValue (base + 18, distortion);
        manager.getParameter (base + 47)->setNormalisedValue (0.6f);   // make-up gain
        plugin->prepareToPlay (rate, firstSoundBlock);

        if (afterAllSoundOff)
        {
            playNote (*plugin, rate, 0.04);    // still sounding when the controller comes
            juce::AudioBuffer<float> block (Morvanta::numOutputChannels, firstSoundBlock);
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::allSoundOff (1), 0);
            plugin->processBlock (block, midi);
        }

        const auto audio = playNoteTwice (*plugin, rate, seconds);
        const int second = (int) (seconds * rate);
        for (double window : { 0.02, 0.05 })
        {
            const int n = (int) (window * rate);
            EXPECT_NEAR (powerDb (audio, 0, n), powerDb (audio, second, n), 1.5)
                << (afterAllSoundOff ? "after All Sound Off, " : "new instance, ") << window << " s";
        }
    }
}
