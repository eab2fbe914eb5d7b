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
    // note's own start in the spectrum's first frame, at a sixth of the cost of the
    // bank's 2 s held and 3 s released renders.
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

    struct FirstAndAgain
    {
        double first = 0.0, again = 0.0;   // shares below 20 Hz, 0..1
    };

    /** The chord, and once everything has fallen quiet the same chord again. No tail of the
        first (a release, a reverb) adds to the second, which the same voices play: the
        allocation starts again from the top, as for the first. */
    FirstAndAgain playChordTwice (FactoryPlayer& player)
    {
        FirstAndAgain shares;
        shares.first = shareOfChordBelowHearing (player.play (firstChordNotes, 6, false, firstChordHeld, firstChordReleased));
        player.perform ({}, FactoryPlayer::maxRingSeconds, 0.0, FactoryPlayer::silentPeak);
        player.plugin->resetAllLayerNotes();
        shares.again = shareOfChordBelowHearing (player.play (firstChordNotes, 6, false, firstChordHeld, firstChordReleased));
        return shares;
    }

    const PresetEntry* findFactoryTimbre (const juce::String& name)
    {
        for (const auto& entry : timbresThenPresets())
            if (entry.name == name && entry.path.startsWith ("Timbres/"))
                return &entry;
        return nullptr;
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

    const auto shares = playChordTwice (player);
    std::printf ("    %-28s below 20 Hz: first chord %6.3f %%, again %6.3f %%\n", entry.path.toRawUTF8(),
                 100.0 * shares.first, 100.0 * shares.again);
    EXPECT_LE (shares.first, shares.again + maxFirstChordExcess) << entry.path;
    EXPECT_LE (shares.first, maxFirstChordShare) << entry.path;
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

// Every path that resets the voices leaves them at the rest a later note starts from: the
// host preparing again, All Sound Off, a timbre loaded over one whose oscillators sat
// elsewhere, the sound quality switched either way. The voices played before each path.
TEST (FactoryVoiceRest, TheFirstChordAfterEveryPathThatResetsTheVoicesStartsFromRest)
{
    enum Path { preparedAgain, allSoundOff, timbreLoaded, toEconomy, toFine };
    const struct
    {
        const char* name;
        Path path;
        const char* before;   // the timbre played before the path
    } paths[] = {
        { "prepared again", preparedAgain, "Kalimba" },
        { "All Sound Off", allSoundOff, "Kalimba" },
        { "Kalimba after Marimba", timbreLoaded, "Marimba" },
        { "Kalimba after Electric Piano", timbreLoaded, "Electric Piano" },
        { "quality to Economy", toEconomy, "Kalimba" },
        { "quality to Fine", toFine, "Kalimba" },
    };
    const auto* kalimba = findFactoryTimbre ("Kalimba");
    ASSERT_NE (kalimba, nullptr);

    for (const auto& p : paths)
    {
        FactoryPlayer player;
        auto& manager = player.plugin->getParameterManager();
        manager.setText (252, "off");
        manager.setText (253, p.path == toFine ? "Economy" : "Fine");   // real-time quality
        player.prepare (firstChordRate);
        const auto* before = findFactoryTimbre (p.before);
        ASSERT_NE (before, nullptr) << p.before;
        ASSERT_TRUE (player.load (*before));
        playChordTwice (player);
        player.perform ({}, FactoryPlayer::maxRingSeconds, 0.0, FactoryPlayer::silentPeak);
        player.plugin->resetAllLayerNotes();

        switch (p.path)
        {
            case preparedAgain: player.prepare (firstChordRate); break;
            case allSoundOff:
            {
                juce::MidiBuffer midi;
                midi.addEvent (juce::MidiMessage::allSoundOff (1), 0);
                player.plugin->processBlock (player.buffer, midi);
                break;
            }
            case timbreLoaded: ASSERT_TRUE (player.load (*kalimba)); break;
            case toEconomy:    manager.setText (253, "Economy"); break;
            case toFine:       manager.setText (253, "Fine"); break;
        }

        const auto shares = playChordTwice (player);
        std::printf ("    %-30s below 20 Hz: first chord %6.3f %%, again %6.3f %%\n", p.name,
                     100.0 * shares.first, 100.0 * shares.again);
        EXPECT_LE (shares.first, shares.again + maxFirstChordExcess) << p.name;
    }
}
