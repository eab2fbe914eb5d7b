/*
 * Plays a held chord through the whole plugin under several host transport states and checks that
 * the arpeggiator sounds at once and steps at the expected tempo. Each case sets up a plugin and a
 * play head, renders short blocks, and records one peak per block plus the moments when voices
 * take new notes. The test body then compares those records with step times worked out from the
 * case's tempo. Blocks are rendered strictly in time order, because the play head's clock is moved
 * by hand before each one.
 */
#include <gtest/gtest.h>

#include "engine/core/MorvantaCore.h"
#include "processor/Morvanta.h"
#include "tests/processor/LayerParameterIds.h"

#include <iterator>
#include <memory>
#include <vector>

// A chord held on a layer whose arpeggiator is on, with the default pattern
// (up, sixteenths, gate 0.5): what a musician hears at once, whatever the host
// says about its transport, including nothing at all (the standalone).
namespace
{
    using MORVANTA::Morvanta;

    // Note starts are only known to the block, so this bounds the timing error: 32 samples last
    // about 0.73 ms at 44100 Hz, well inside timingTolerance.
    constexpr int arpBlock = 32;
    constexpr float arpAudiblePeak = 0.01f;         // -40 dBFS
    constexpr double firstNoteWindow = 0.25;     // seconds
    constexpr double timingTolerance = 0.002;    // seconds
    const int arpChord[] = { 60, 64, 67 };

    enum class Transport { noPlayHead, noTempo, stopped, playing };

    // The standalone's play head reports only a time; a host reports its tempo,
    // and while playing its position.
    class TestHost : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setTimeInSeconds (seconds);

            if (transport == Transport::stopped || transport == Transport::playing)
            {
                info.setBpm (bpm);
                info.setIsPlaying (transport == Transport::playing);
                // Quarter notes since time zero: 0.5 s at 120 bpm gives 1.0. A stopped host
                // reports a tempo but stays at position 0.
                info.setPpqPosition (transport == Transport::playing ? seconds * bpm / 60.0 : 0.0);
            }
            return info;
        }

        Transport transport = Transport::noPlayHead;
        double bpm = 120.0, seconds = 0.0;
    };

    struct PlaybackCase
    {
        const char* name;
        Transport transport;
        // A 0.0 here never reaches the plugin, since the play head sets a tempo only when stopped
        // or playing.
        double hostBpm;       // what the host reports, if it reports a tempo
        double heardBpm;      // the tempo the steps must follow
    };

    const PlaybackCase playbackCases[] = {
        { "NoPlayHead",     Transport::noPlayHead, 0.0,   120.0 },
        { "PlayHeadNoTempo", Transport::noTempo,   0.0,   120.0 },
        { "HostStopped",    Transport::stopped,    120.0, 120.0 },
        { "HostStopped90",  Transport::stopped,    90.0,  90.0 },
        { "HostPlaying",    Transport::playing,    120.0, 120.0 },
    };

    struct NoteStart { double seconds; int note; };

    struct Playback
    {
        std::vector<float> peaks;          // one per block, main pair
        std::vector<NoteStart> starts;     // the notes reaching layer 1
    };

    Playback playHeldChord (const PlaybackCase& c, double sampleRate, double seconds)
    {
        std::unique_ptr<Morvanta> plugin (dynamic_cast<Morvanta*> (createPluginFilter()));
        TestHost host;
        host.transport = c.transport;
        host.bpm = c.hostBpm;

        if (c.transport != Transport::noPlayHead)
            plugin->setPlayHead (&host);

        plugin->prepareToPlay (sampleRate, arpBlock);
        juce::AudioBuffer<float> buffer (Morvanta::numOutputChannels, arpBlock);

        // The mode takes effect at the arpeggiator's next sample: one block before the keys.
        plugin->getParameterManager().setText (layerId (0, 132), "Up");
        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);

        auto& layer = plugin->getCore()->getLayer (0);
        // Stamps are taken after the warm-up block and before any key, so only voices started by
        // the chord count as new.
        std::vector<int> stamps (SynthLayer::numVoices, -1);
        for (int v = 0; v < SynthLayer::numVoices; ++v)
            stamps[(size_t) v] = layer.getVoice (v).getStamp();

        Playback playback;
        const int total = (int) (seconds * sampleRate);

        for (int position = 0; position < total; position += arpBlock)
        {
            // The chord is sent in the first block only and no note-off follows, so the keys stay
            // held throughout.
            midi.clear();
            if (position == 0)
                for (int note : arpChord)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

            host.seconds = position / sampleRate;
            plugin->processBlock (buffer, midi);
            playback.peaks.push_back (juce::jmax (buffer.getMagnitude (0, 0, arpBlock),
                                                  buffer.getMagnitude (1, 0, arpBlock)));

            for (int v = 0; v < SynthLayer::numVoices; ++v)
            {
                const auto& voice = layer.getVoice (v);
                // A changed stamp reveals a retrigger even when the voice plays the same note as
                // before.
                if (voice.getNote() >= 0 && voice.getStamp() != stamps[(size_t) v])
                {
                    stamps[(size_t) v] = voice.getStamp();
                    // The time is the block's start, so it can be up to one block early: a step
                    // due at sample 5512.5 is logged at 5504.
                    playback.starts.push_back ({ position / sampleRate, voice.getNote() });
                }
            }
        }

        return playback;
    }

    float peakBetween (const Playback& playback, double from, double to, double sampleRate)
    {
        float peak = 0.0f;
        for (size_t b = 0; b < playback.peaks.size(); ++b)
        {
            // A block belongs to the range its first sample falls in, and counts whole. With no
            // block in range the result is 0, which fails the audibility checks.
            const double t = (double) (b * arpBlock) / sampleRate;
            if (t >= from && t < to)
                peak = juce::jmax (peak, playback.peaks[b]);
        }
        return peak;
    }

    class ArpeggiatorPlayback : public ::testing::TestWithParam<std::tuple<int, double>> {};
}

TEST_P (ArpeggiatorPlayback, AHeldChordIsHeardAtOnceInStepsOfThePattern)
{
    const auto& c = playbackCases[std::get<0> (GetParam())];
    const double sampleRate = std::get<1> (GetParam());
    // A quarter of a beat: 0.125 s at 120 bpm, about 0.167 s at 90.
    const double step = 60.0 / c.heardBpm / 4.0;     // sixteenths
    constexpr int numSteps = 8;

    // The extra half step lets the ninth note begin, so more than numSteps starts are normal and
    // the count is checked as a minimum.
    const auto playback = playHeldChord (c, sampleRate, (numSteps + 0.5) * step);

    EXPECT_GT (peakBetween (playback, 0.0, firstNoteWindow, sampleRate), arpAudiblePeak)
        << "silent for the first " << firstNoteWindow << " s";

    // Up through the chord, one note per step, every step heard.
    ASSERT_GE (playback.starts.size(), (size_t) numSteps);
    for (int s = 0; s < numSteps; ++s)
    {
        const auto& start = playback.starts[(size_t) s];
        EXPECT_EQ (start.note, arpChord[s % 3]) << "step " << s;
        EXPECT_NEAR (start.seconds, s * step, timingTolerance) << "step " << s;
        // Only the first half of the step is searched, because a gate of 0.5 ends the note there.
        EXPECT_GT (peakBetween (playback, s * step, (s + 0.5) * step, sampleRate), arpAudiblePeak) << "step " << s;
    }
}

INSTANTIATE_TEST_SUITE_P (Transports, ArpeggiatorPlayback,
                          ::testing::Combine (::testing::Range (0, (int) std::size (playbackCases)),
                                              ::testing::Values (44100.0, 48000.0)),
                          [] (const ::testing::TestParamInfo<std::tuple<int, double>>& info)
                          {
                              // Test names must be unique, so the rate is appended to the case
                              // name, as in HostPlaying_48000.
                              return std::string (playbackCases[std::get<0> (info.param)].name) + "_"
                                   + std::to_string ((int) std::get<1> (info.param));
                          });
