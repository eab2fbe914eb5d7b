#include <gtest/gtest.h>

#include "FactoryBankPlayer.h"
#include "ListeningMeasures.h"

#include <cstdio>

// The first chord a newly created instance plays with a factory sound, against
// the same chord played again once everything has fallen quiet: the voices'
// first use starts from the rest any later note starts from, so it puts no more
// of its energy below hearing (a voice starting elsewhere glides to its rest
// during its first note, a low pulse that a short envelope turns into a thump).
// Every timbre and every global preset, each on an instance of its own.
namespace
{
    using namespace factorybank;

    constexpr double firstChordRate = 48000.0;
    const int firstChordNotes[] = { 48, 52, 55, 60, 64, 67 };   // C3 to G4
    // The pulse lasts about 150 ms and peaks near 7 Hz: 0.8 s holds it and the
    // note's own start, in the spectrum's first frame, at a sixth of the cost of a
    // held chord with its whole release.
    constexpr double firstChordHeld = 0.5, firstChordReleased = 0.3;
    constexpr double maxFirstChordExcess = 0.005;   // half a percentage point
    constexpr double maxFirstChordShare = 0.05;

    const juce::Array<PresetEntry>& timbresThenPresets()
    {
        static const auto entries = []
        {
            auto all = listFactoryPresets ("Timbres", ".mvtmbr");
            all.addArray (factoryPresets());
            return all;
        }();
        return entries;
    }

    double shareOfChordBelowHearing (const Render& render)
    {
        return listening::subAudibleShare (listening::powerSpectrum (render.audio, 0, render.audio.getNumSamples()),
                                           firstChordRate);
    }

    class FactoryFirstChord : public ::testing::TestWithParam<int> {};
}

TEST_P (FactoryFirstChord, PutsNoMoreBelowHearingThanTheSameChordAgain)
{
    const auto& entry = timbresThenPresets()[GetParam()];

    FactoryPlayer player;
    player.plugin->getParameterManager().setText (252, "off");   // multi-core: one instance per sound, kept light
    player.prepare (firstChordRate);
    ASSERT_TRUE (player.load (entry)) << entry.path;

    const auto first = player.play (firstChordNotes, 6, false, firstChordHeld, firstChordReleased);
    // No tail of the first chord (a release, a reverb) may add to the second, which the
    // same voices play: the allocation starts again from the top, as for the first.
    player.perform ({}, FactoryPlayer::maxRingSeconds, 0.0, FactoryPlayer::silentPeak);
    player.plugin->resetAllLayerNotes();
    const auto second = player.play (firstChordNotes, 6, false, firstChordHeld, firstChordReleased);

    const double firstShare = shareOfChordBelowHearing (first), secondShare = shareOfChordBelowHearing (second);
    std::printf ("    %-28s below 20 Hz: first chord %6.3f %%, again %6.3f %%\n", entry.path.toRawUTF8(),
                 100.0 * firstShare, 100.0 * secondShare);
    EXPECT_LE (firstShare, secondShare + maxFirstChordExcess) << entry.path;
    EXPECT_LE (firstShare, maxFirstChordShare) << entry.path;
}

INSTANTIATE_TEST_SUITE_P (Bank, FactoryFirstChord, ::testing::Range (0, juce::jmax (1, timbresThenPresets().size())),
                          [] (const ::testing::TestParamInfo<int>& info)
                          {
                              const auto& entry = timbresThenPresets()[info.param];
                              auto name = entry.name.retainCharacters (
                                  "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
                              const char* kind = entry.path.startsWith ("Timbres/") ? "_Timbre_" : "_Preset_";
                              return (juce::String (info.param) + kind + name).toStdString();
                          });
