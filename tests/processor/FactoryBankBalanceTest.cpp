#include <gtest/gtest.h>

#include "FactoryBankPlayer.h"
#include "ListeningMeasures.h"

#include <algorithm>
#include <cstdio>
#include <map>

// The bank as a musician stepping through it hears it: every global preset
// played in a part that suits its folder, at 48 kHz on one core. Presets sit
// around one loudness, never clip, hold no DC, and no two in a folder sound
// alike, nothing is spent below hearing, and the names keep their promise: a
// struck note has a strike, a gate has gaps, a bell or a metal rings off the
// harmonic series. Each folder prints its table: loudness, peak, brightness,
// onset, tail, energy below 20 Hz (in its part, and the most at any C from C2
// to C5), strike, gate depth and inharmonic share.
namespace
{
    using namespace factorybank;

    constexpr double rate = 48000.0;
    constexpr double targetLufs = -19.0, lufsTolerance = 3.0;
    constexpr double maxPeakDb = -1.0;
    constexpr double maxDc = 0.002;
    constexpr double minBandDistanceDb = 3.0;
    constexpr double minTimbreBandDistanceDb = 2.5;
    constexpr double maxTimbreLoudnessFromMedian = 10.0;
    constexpr float quietPeak = FactoryPlayer::silentPeak;   // the tail ends 60 dB below full scale
    constexpr double maxSubAudibleShare = 0.05;
    constexpr double minStrikeDb = 6.0;
    constexpr double minGateDepthDb = 15.0;
    constexpr double gateStepSeconds = 0.125;                 // a sixteenth at the host's 120 BPM
    constexpr double minInharmonicShare = 0.2;
    constexpr int struckNote = 60;

    std::vector<NoteEvent> line (std::initializer_list<int> notes, double step, double gate)
    {
        std::vector<NoteEvent> events;
        double start = 0.0;
        for (const int note : notes)
        {
            events.push_back ({ note, start, gate });
            start += step;
        }
        return events;
    }

    std::vector<NoteEvent> chordEvents (std::initializer_list<int> notes, double start, double length)
    {
        std::vector<NoteEvent> events;
        for (const int note : notes)
            events.push_back ({ note, start, length });
        return events;
    }

    /** The part a preset is auditioned with, by its folder (C4 = 60); what its tags call
        plucked or short is struck, a drum kit (tagged percussive) plays a beat and a drum
        (a timbre of type percussion) its hits. */
    std::vector<NoteEvent> partFor (const juce::String& folder, const juce::String& tags = {})
    {
        // A drum on its own is struck as drums are: short hits on the eighths, over the
        // keys a kit spreads its drums on.
        if (tags.contains ("Type:Percussion"))
        {
            const int keys[] = { 36, 41, 48, 53, 57, 60 };
            std::vector<NoteEvent> hits;
            for (int eighth = 0; eighth < 16; ++eighth)
                hits.push_back ({ keys[eighth % 6], 0.25 * eighth, 0.1 });
            return hits;
        }
        if (tags.contains ("Percussive"))
        {
            std::vector<NoteEvent> beat;
            for (int eighth = 0; eighth < 16; ++eighth)
            {
                const double start = 0.25 * eighth;
                beat.push_back ({ 57, start, 0.2 });                                       // hi-hat
                if (eighth % 4 == 0)  beat.push_back ({ 36, start, 0.2 });                 // kick
                if (eighth % 4 == 2)  beat.push_back ({ 53, start, 0.2 });                 // snare
                if (eighth == 15)     beat.push_back ({ 60, start, 0.2 });                 // the metal hit
            }
            return beat;
        }
        if (folder == "Bass")
            return line ({ 36, 36, 43, 46, 36, 48, 43, 39 }, 0.3, 0.25);
        if (folder == "Lead")
            return line ({ 60, 62, 63, 67, 65, 63, 62, 60 }, 0.4, 0.35);
        // Plucks, and whatever says it is plucked or short, are struck, not held.
        if (folder == "Pluck" || tags.contains ("Plucked") || tags.contains ("Short"))
            return line ({ 60, 64, 67, 72, 67, 64, 60, 55 }, 0.25, 0.25);   // each rings into the next
        if (folder == "Keys")
        {
            std::vector<NoteEvent> events;
            const int roots[] = { 48, 53, 55, 48 };
            for (int i = 0; i < 4; ++i)
                for (const auto& e : chordEvents ({ roots[i], roots[i] + 4, roots[i] + 7, roots[i] + 12 }, 0.8 * i, 0.7))
                    events.push_back (e);
            return events;
        }
        if (folder == "Splits and Layers")
            return chordEvents ({ 36, 60, 64, 67, 84 }, 0.0, 3.0);

        return chordEvents ({ 48, 52, 55, 60 }, 0.0, 3.0);   // pads, strings, arpeggios, effects: a held chord
    }

    const int eightNotes[] = { 48, 52, 55, 59, 60, 64, 67, 72 };

    // Below hearing across the keyboard: one key and a major chord with its octave, held at
    // each C from C2 to C5 and released. A filter that stays put while the pitch rises, or a
    // pitch envelope, spends its energy below 20 Hz at some keys and not at others.
    constexpr int sweepRoots[] = { 36, 48, 60, 72 };
    constexpr int numSweepRoots = (int) (sizeof (sweepRoots) / sizeof (sweepRoots[0]));
    constexpr double sweepHeldSeconds = 0.6, sweepReleasedSeconds = 0.2;

    struct BelowHearing
    {
        std::array<double, numSweepRoots> note {}, chord {};   // shares 0..1, by root

        double worst() const
        {
            return juce::jmax (*std::max_element (note.begin(), note.end()), *std::max_element (chord.begin(), chord.end()));
        }

        juce::String describe() const
        {
            juce::String text ("note / chord below 20 Hz:");
            for (int i = 0; i < numSweepRoots; ++i)
                text << " C" << sweepRoots[i] / 12 - 1 << " " << juce::String (100.0 * note[(size_t) i], 1) << " / "
                     << juce::String (100.0 * chord[(size_t) i], 1) << " %";
            return text;
        }
    };

    BelowHearing listenBelowHearing (FactoryPlayer& player)
    {
        const auto share = [&player] (const std::vector<NoteEvent>& events)
        {
            const auto render = player.perform (events, sweepReleasedSeconds, -1.0, 0.0f);
            player.plugin->resetAllLayerNotes();
            return listening::subAudibleShare (listening::powerSpectrum (render.audio, 0, render.audio.getNumSamples()), rate);
        };

        BelowHearing sweep;
        for (int i = 0; i < numSweepRoots; ++i)
        {
            const int root = sweepRoots[i];
            sweep.note[(size_t) i] = share ({ { root, 0.0, sweepHeldSeconds } });
            sweep.chord[(size_t) i] = share (chordEvents ({ root, root + 4, root + 7, root + 12 }, 0.0, sweepHeldSeconds));
        }
        return sweep;
    }

    // Six-note chords spread over two octaves, C5 to G6 and C2 to G3, each held, then struck
    // again as it releases. Short: a dozen voices at once cost the most of any render here.
    constexpr double wideChordHeld = 0.3, wideChordAgain = 0.4, wideChordAgainHeld = 0.15, wideChordStep = 0.6;

    struct WideChordPeaks
    {
        double top = 0.0, bottom = 0.0;   // dBFS
        double highest() const { return juce::jmax (top, bottom); }
    };

    WideChordPeaks listenToWideChords (FactoryPlayer& player)
    {
        std::vector<NoteEvent> events;
        double start = 0.0;
        for (const int root : { 72, 36 })
        {
            for (const auto& [at, length] : { std::pair { 0.0, wideChordHeld }, std::pair { wideChordAgain, wideChordAgainHeld } })
                for (const auto& e : chordEvents ({ root, root + 4, root + 7, root + 12, root + 16, root + 19 }, start + at, length))
                    events.push_back (e);
            start += wideChordStep;
        }

        const auto render = player.perform (events, 0.1, -1.0, 0.0f);
        player.plugin->resetAllLayerNotes();
        const int bottomStart = (int) (wideChordStep * rate);
        const auto dB = [] (float gain) { return (double) juce::Decibels::gainToDecibels (gain, -200.0f); };
        return { dB (listening::peak (render.audio, 0, bottomStart)),
                 dB (listening::peak (render.audio, bottomStart, render.audio.getNumSamples())) };
    }

    /** How one preset sounds in its part. */
    struct Sound
    {
        juce::String name;
        double lufs = 0.0, peakDb = 0.0, peak8Db = 0.0, centroid = 0.0, attack = 0.0, tail = 0.0, dc = 0.0;
        double subAudible = 0.0, strike = 0.0, gateDepth = 0.0, inharmonic = 0.0;
        BelowHearing acrossTheKeys;
        WideChordPeaks wideChords;
        bool arpeggiated = false;   // its steps strike again: the one note's strike tells nothing
        std::array<double, listening::numBands> bands {};
    };

    /** One key struck from silence and held 0.4 s: its strike and its partials. */
    void listenToOneNote (FactoryPlayer& player, Sound& sound)
    {
        using namespace listening;
        const auto note = player.perform ({ { struckNote, 0.0, 0.4 } }, 0.1, -1.0, 0.0f);
        player.plugin->resetAllLayerNotes();
        sound.strike = strikeDb (note.audio, 0, rate);
        sound.inharmonic = inharmonicShare (powerSpectrum (note.audio, (int) (0.02 * rate), note.releaseSample), rate,
                                            juce::MidiMessage::getMidiNoteInHertz (struckNote));
    }

    /** The preset in its part on one player, across the keys on another and in wide chords on a
        third: instances of their own, so that these renders leave the voices' random start phases
        (and which voices sound for the first time) in the others as they were. */
    Sound listen (FactoryPlayer& player, FactoryPlayer& sweepPlayer, FactoryPlayer& chordPlayer, const PresetEntry& entry)
    {
        using namespace listening;
        Sound sound;
        sound.name = entry.name;

        const auto events = partFor (entry.folder, entry.tags);
        const auto part = player.perform (events, FactoryPlayer::maxRingSeconds, 0.0, quietPeak);
        player.plugin->resetAllLayerNotes();
        const int held = part.releaseSample, total = part.audio.getNumSamples();

        sound.lufs = kWeightedLoudness (part.audio, 0, held);
        sound.peakDb = juce::Decibels::gainToDecibels (peak (part.audio, 0, total), -200.0f);
        sound.dc = dcOffset (part.audio, 0, held);
        const auto power = powerSpectrum (part.audio, 0, held);
        sound.centroid = spectralCentroid (power, rate);
        sound.bands = thirdOctaveBands (power, rate);
        sound.attack = attackTime (part.audio, 0, (int) ((events[0].start + events[0].length) * rate), rate);
        sound.tail = tailTime (part.audio, held, quietPeak, rate, part.ringSamples >= 0);
        sound.subAudible = subAudibleShare (power, rate);
        sound.gateDepth = gateDepthDb (part.audio, (int) (0.5 * rate), held, rate, gateStepSeconds);

        sound.arpeggiated = player.playsAnArpeggio();
        listenToOneNote (player, sound);
        sound.acrossTheKeys = listenBelowHearing (sweepPlayer);
        sound.wideChords = listenToWideChords (chordPlayer);

        const auto eight = player.play (eightNotes, 8, false, 1.5, 1.0);
        player.plugin->resetAllLayerNotes();
        sound.peak8Db = juce::Decibels::gainToDecibels (peak (eight.audio, 0, eight.audio.getNumSamples()), -200.0f);
        return sound;
    }

    juce::String row (const Sound& s)
    {
        char text[240];
        std::snprintf (text, sizeof (text), "    %-26s %7.1f %7.1f %7.1f %7.1f %7.1f %8.0f %7.0f %7s %7.4f %7.1f %7.1f %7.1f %7.1f %7.0f",
                       s.name.toRawUTF8(), s.lufs, s.peakDb, s.peak8Db, s.wideChords.top, s.wideChords.bottom,
                       s.centroid, s.attack * 1000.0,
                       s.tail < 0.0 ? "drone" : juce::String (s.tail, 2).toRawUTF8(), s.dc,
                       100.0 * s.subAudible, 100.0 * s.acrossTheKeys.worst(), s.strike, s.gateDepth, 100.0 * s.inharmonic);
        return text;
    }

    const char* tableHeading = "    preset                        LUFS  peak dB  8 notes  6 high   6 low centroid  attack    tail      DC"
                               "  <20 Hz   C2-C5  strike    gate  inharm\n"
                               "                                                    dBFS    dBFS      Hz      ms       s        "
                               "       %       %      dB      dB       %";

    /** What the name promises and the sound must hold: a strike, a gate's gaps, partials off
        the harmonic series; and no preset or timbre spends its energy below hearing. */
    void expectItKeepsItsName (const Sound& s)
    {
        EXPECT_LE (s.subAudible, maxSubAudibleShare) << s.name << ": energy below 20 Hz";
        EXPECT_LE (s.acrossTheKeys.worst(), maxSubAudibleShare) << s.name << ", " << s.acrossTheKeys.describe();
        if (saysItIsStruck (s.name) && ! s.arpeggiated)
        {
            EXPECT_GE (s.strike, minStrikeDb) << s.name << ": no strike in the first 50 ms";
        }
        if (saysItIsGated (s.name))
        {
            EXPECT_GE (s.gateDepth, minGateDepthDb) << s.name << ": the gate's gaps";
        }
        if (saysItRingsLikeMetal (s.name))
        {
            EXPECT_GE (s.inharmonic, minInharmonicShare) << s.name << ": partials on the harmonic series";
        }
    }

    /** Every pair at least minDistance dB apart per third-octave band; prints the closest. */
    void expectNoTwoAlike (const std::vector<Sound>& sounds, double minDistance, const char* label)
    {
        double closest = 1.0e9;
        juce::String closestPair;

        for (size_t a = 0; a < sounds.size(); ++a)
        {
            for (size_t b = a + 1; b < sounds.size(); ++b)
            {
                const double distance = listening::bandDistance (sounds[a].bands, sounds[b].bands);
                const auto pair = sounds[a].name + " and " + sounds[b].name;
                EXPECT_GE (distance, minDistance) << pair << " differ too little per third-octave band";

                if (distance < closest)
                {
                    closest = distance;
                    closestPair = pair;
                }
            }
        }

        std::cout << "    " << label << ": " << closestPair << ", " << juce::String (closest, 1)
                  << " dB apart per band" << std::endl;
    }

    juce::StringArray factoryFolders()
    {
        juce::StringArray folders;
        for (const auto& entry : factoryPresets())
            folders.addIfNotAlreadyThere (entry.folder);
        return folders;
    }

    void prepareOnOneCore (FactoryPlayer& player)
    {
        player.plugin->getParameterManager().setText (252, "off");   // multi-core
        player.prepare (rate);
    }

    class FactoryFolder : public ::testing::TestWithParam<int>
    {
    protected:
        FactoryFolder()
        {
            prepareOnOneCore (player);
            prepareOnOneCore (sweepPlayer);
            prepareOnOneCore (chordPlayer);
        }

        FactoryPlayer player, sweepPlayer, chordPlayer;   // in this order: each takes the seeds it always took
    };
}

TEST_P (FactoryFolder, SitsAtOneLevelCleanAndVaried)
{
    const auto folder = factoryFolders()[GetParam()];
    std::vector<Sound> sounds;

    std::cout << "    " << folder << "\n" << tableHeading << std::endl;

    for (const auto& entry : factoryPresets())
    {
        if (entry.folder != folder)
            continue;

        ASSERT_TRUE (player.load (entry)) << entry.path;
        ASSERT_TRUE (sweepPlayer.load (entry)) << entry.path;
        ASSERT_TRUE (chordPlayer.load (entry)) << entry.path;
        sounds.push_back (listen (player, sweepPlayer, chordPlayer, entry));
        const auto& s = sounds.back();
        std::cout << row (s) << std::endl;

        EXPECT_NEAR (s.lufs, targetLufs, lufsTolerance) << s.name << ": loudness in its part";
        EXPECT_LE (s.peakDb, maxPeakDb) << s.name << ": peak in its part";
        EXPECT_LE (s.peak8Db, maxPeakDb) << s.name << ": peak with eight notes";
        EXPECT_LE (s.wideChords.top, maxPeakDb) << s.name << ": peak with six notes from C5, struck twice";
        EXPECT_LE (s.wideChords.bottom, maxPeakDb) << s.name << ": peak with six notes from C2, struck twice";
        EXPECT_LE (s.dc, maxDc) << s.name << ": DC while the keys are held";
        expectItKeepsItsName (s);
    }

    expectNoTwoAlike (sounds, minBandDistanceDb, "closest");
}

INSTANTIATE_TEST_SUITE_P (Bank, FactoryFolder, ::testing::Range (0, juce::jmax (1, factoryFolders().size())),
                          [] (const ::testing::TestParamInfo<int>& info)
                          {
                              return factoryFolders()[info.param].retainCharacters (
                                  "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ").toStdString();
                          });

// A timbre loaded on a fresh instance (one layer, the template's mixer): eight
// held notes and the wide chords stay below -1 dBFS, neither its folder's part
// nor a note or a chord at any C from C2 to C5 spends much below 20 Hz, its
// name's promise holds, no two timbres' held chords sound alike, and each is
// heard in a mix: its loudness in its folder's part (a drum's hits, a bass line,
// a held chord) lies within 10 dB of the timbres' median. Its held-chord
// loudness is printed beside.
TEST (FactoryTimbres, StayBelowFullScaleKeepTheirNamesAndDiffer)
{
    static const auto timbres = listFactoryPresets ("Timbres", ".mvtmbr");
    ASSERT_GE (timbres.size(), 48);

    FactoryPlayer player, sweepPlayer, chordPlayer;   // see listen()
    prepareOnOneCore (player);
    prepareOnOneCore (sweepPlayer);
    prepareOnOneCore (chordPlayer);
    const auto chordPart = partFor ("Pad");
    double lowest = 1.0e9, highest = -1.0e9, sum = 0.0, squares = 0.0;
    std::vector<Sound> sounds;

    std::printf ("    timbre                        LUFS in part 8 notes  6 high   6 low  <20 Hz   C2-C5  strike  inharm\n"
                 "                                      LUFS    dBFS    dBFS    dBFS       %%       %%      dB       %%\n");

    for (const auto& entry : timbres)
    {
        for (auto* p : { &player, &sweepPlayer, &chordPlayer })
        {
            p->plugin->loadInitialPreset (p->presets);
            ASSERT_TRUE (p->load (entry)) << entry.path;
        }

        const auto eight = player.play (eightNotes, 8, false, 1.5, 0.5);
        player.plugin->resetAllLayerNotes();
        const auto held = player.perform (chordPart, 0.0, -1.0, 0.0f);
        player.plugin->resetAllLayerNotes();
        const auto part = player.perform (partFor (entry.folder, entry.tags), FactoryPlayer::maxRingSeconds, 0.0, quietPeak);
        player.plugin->resetAllLayerNotes();

        Sound sound;
        sound.name = entry.name;
        sound.lufs = listening::kWeightedLoudness (part.audio, 0, part.releaseSample);
        sound.subAudible = listening::subAudibleShare (listening::powerSpectrum (part.audio, 0, part.releaseSample), rate);
        sound.bands = listening::thirdOctaveBands (listening::powerSpectrum (held.audio, 0, held.releaseSample), rate);
        listenToOneNote (player, sound);
        sound.acrossTheKeys = listenBelowHearing (sweepPlayer);
        sound.wideChords = listenToWideChords (chordPlayer);
        expectItKeepsItsName (sound);

        const double peakDb = juce::Decibels::gainToDecibels (
            listening::peak (eight.audio, 0, eight.audio.getNumSamples()), -200.0f);
        const double lufs = listening::kWeightedLoudness (held.audio, 0, held.releaseSample);
        EXPECT_LE (peakDb, maxPeakDb) << entry.name;
        EXPECT_LE (sound.wideChords.highest(), maxPeakDb) << entry.name << ": peak with six notes, struck twice";
        sounds.push_back (sound);

        lowest = juce::jmin (lowest, lufs);
        highest = juce::jmax (highest, lufs);
        sum += lufs;
        squares += lufs * lufs;
        std::printf ("    %-26s %7.1f %7.1f %7.1f %7.1f %7.1f %7.1f %7.1f %7.1f %7.0f\n", entry.name.toRawUTF8(), lufs,
                     sound.lufs, peakDb, sound.wideChords.top, sound.wideChords.bottom, 100.0 * sound.subAudible,
                     100.0 * sound.acrossTheKeys.worst(), sound.strike, 100.0 * sound.inharmonic);
    }

    const double mean = sum / timbres.size();
    std::printf ("    timbres, held chord: %.1f to %.1f LUFS, SD %.1f dB\n", lowest, highest,
                 std::sqrt (juce::jmax (0.0, squares / timbres.size() - mean * mean)));

    // In a mix: each within reach of the others in the part it is played in.
    std::vector<double> inPart;
    double partSum = 0.0, partSquares = 0.0;
    for (const auto& s : sounds)
    {
        inPart.push_back (s.lufs);
        partSum += s.lufs;
        partSquares += s.lufs * s.lufs;
    }
    std::sort (inPart.begin(), inPart.end());
    const double median = 0.5 * (inPart[(inPart.size() - 1) / 2] + inPart[inPart.size() / 2]);
    const double partMean = partSum / (double) inPart.size();
    std::printf ("    timbres in their parts: %.1f to %.1f LUFS, median %.1f, SD %.1f dB\n", inPart.front(), inPart.back(),
                 median, std::sqrt (juce::jmax (0.0, partSquares / (double) inPart.size() - partMean * partMean)));

    for (const auto& s : sounds)
    {
        EXPECT_NEAR (s.lufs, median, maxTimbreLoudnessFromMedian) << s.name << ": loudness in its part, median "
                                                                  << median << " LUFS";
    }

    expectNoTwoAlike (sounds, minTimbreBandDistanceDb, "closest timbres");
}
