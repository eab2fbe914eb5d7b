#include <gtest/gtest.h>

#include "FactoryBankPlayer.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <set>

// Every global preset of the generated factory bank, loaded the way a user
// loads it and played: a single note and a four-note chord, held 2 s. What a
// listener would notice: silence, clipping, NaN, a DC offset, a note that
// never ends, two presets that sound the same.
namespace
{
    using namespace factorybank;

    constexpr double heldSeconds = 2.0, releasedSeconds = 3.0;
    constexpr float bankAudiblePeak = 0.0316f;    // -30 dBFS
    constexpr int c3 = 48;                    // C3 with middle C = C4 = 60
    const int bankChord[] = { c3, c3 + 4, c3 + 7, c3 + 12 };

    struct Levels
    {
        float peak = 0.0f;
        double dc = 0.0;
        bool finite = true;
    };

    Levels measure (const Render& render, int numSamples)
    {
        Levels levels;

        for (int ch = 0; ch < 2; ++ch)
        {
            double sum = 0.0;

            for (int i = 0; i < numSamples; ++i)
            {
                const float x = render.audio.getSample (ch, i);
                levels.finite = levels.finite && std::isfinite (x);
                levels.peak = juce::jmax (levels.peak, std::abs (x));
                sum += x;
            }

            levels.dc = juce::jmax (levels.dc, std::abs (sum / numSamples));
        }

        return levels;
    }

    void expectWellBehaved (const PresetEntry& entry, const Render& render, const char* what, double rate)
    {
        const int heardSamples = juce::jmin (render.audio.getNumSamples(),
                                             render.releaseSample + (int) (releasedSeconds * rate));
        const auto levels = measure (render, heardSamples);
        const auto context = entry.name + ", " + what + " at " + juce::String (rate) + " Hz: peak "
                           + juce::String (juce::Decibels::gainToDecibels (levels.peak), 1) + " dBFS, DC "
                           + juce::String (levels.dc, 4);

        EXPECT_TRUE (levels.finite) << context;
        EXPECT_GT (levels.peak, bankAudiblePeak) << context;
        EXPECT_LE (levels.peak, 1.0f) << context;
        EXPECT_LT (levels.dc, 0.01) << context;
        std::cout << "    " << context << std::endl;
    }

    class FactoryPreset : public ::testing::TestWithParam<int> {};
}

TEST_P (FactoryPreset, IsAudibleCleanAndEnds)
{
    const auto& entry = factoryPresets()[GetParam()];

    FactoryPlayer player;
    player.prepare (44100.0);
    ASSERT_TRUE (player.load (entry)) << entry.path;

    const auto single = player.play (&c3, 1, true);
    expectWellBehaved (entry, single, "C3", 44100.0);
    const auto chordRender = player.play (bankChord, 4, true);
    expectWellBehaved (entry, chordRender, "chord", 44100.0);

    if (! saysItDrones (entry.name))
    {
        EXPECT_GE (single.ringSamples, 0) << entry.name << ": C3 still sounds 10 s after its release";
        EXPECT_GE (chordRender.ringSamples, 0) << entry.name << ": the chord still sounds 10 s after its release";
    }

    std::cout << "    rings " << single.ringSamples / 44100.0 << " s and " << chordRender.ringSamples / 44100.0
              << " s after the release" << std::endl;

    // Every third preset again at 96 kHz: what depends on the rate shows there
    // as well, at a third of the cost of playing the whole bank twice. (Not every
    // fourth: the sanitizer build's four shards would give them all to one.)
    if (entry.index % 3 == 0)
    {
        player.prepare (96000.0);
        player.plugin->loadInitialPreset (player.presets);
        ASSERT_TRUE (player.load (entry));
        expectWellBehaved (entry, player.play (&c3, 1, false), "C3", 96000.0);
        expectWellBehaved (entry, player.play (bankChord, 4, false), "chord", 96000.0);
    }

    EXPECT_EQ (player.plugin->getNumNonFiniteEngineValues(), 0);
}

INSTANTIATE_TEST_SUITE_P (Bank, FactoryPreset, ::testing::Range (0, juce::jmax (1, factoryPresets().size())),
                          [] (const ::testing::TestParamInfo<int>& info)
                          {
                              auto name = factoryPresets()[info.param].name.retainCharacters (
                                  "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
                              return (juce::String (info.param) + "_" + name).toStdString();
                          });

// Played live in the standalone, whose play head reports no tempo: every preset
// with an arpeggiated layer must be heard within its first steps.
TEST (FactoryBank, ArpeggioPresetsSoundWithoutAHostTempo)
{
    FactoryPlayer player;
    player.plugin->setPlayHead (nullptr);
    player.prepare (44100.0);
    int arpeggiated = 0;

    for (const auto& entry : factoryPresets())
    {
        ASSERT_TRUE (player.load (entry)) << entry.path;

        if (! player.playsAnArpeggio())
            continue;

        ++arpeggiated;
        const auto render = player.play (bankChord, 4, false, 0.5, 0.0);
        player.plugin->resetAllLayerNotes();   // nothing rings into the next preset
        const auto levels = measure (render, render.audio.getNumSamples());

        EXPECT_GT (levels.peak, bankAudiblePeak) << entry.name << ": silent for the first 0.5 s";
        std::cout << "    " << entry.name << ": "
                  << juce::Decibels::gainToDecibels (levels.peak) << " dBFS in the first 0.5 s" << std::endl;
    }

    EXPECT_GE (arpeggiated, 7);
}

TEST (FactoryBank, HoldsTheWholeBankAndNoTwoPresetsSoundAlike)
{
    const auto& entries = factoryPresets();
    ASSERT_GE (entries.size(), 48);

    FactoryPlayer player;
    player.prepare (44100.0);

    // Spectrum of the chord's first 1.5 s in third-octave bands, in dB. The
    // voices start at scattered phases (seeded: every run hears the same), and
    // partials that two keys share (an octave's) add up differently each play,
    // so one play's bands vary by a dB or two: the power is averaged over two
    // plays, through a Hann window so that no strong partial leaks into the
    // quiet bands.
    constexpr int order = 16, size = 1 << order;
    constexpr int numBands = 30, numPlays = 2;
    juce::dsp::FFT fft (order);
    std::vector<float> window ((size_t) size);
    juce::dsp::WindowingFunction<float>::fillWindowingTables (window.data(), (size_t) size,
                                                              juce::dsp::WindowingFunction<float>::hann, false);
    std::vector<std::array<float, numBands>> spectra;
    int multiLayerSplits = 0;
    auto& manager = player.plugin->getParameterManager();
    std::set<int> ratings;

    for (const auto& entry : entries)
    {
        ASSERT_TRUE (player.load (entry)) << entry.path;

        Preset header ({}, {});
        ASSERT_TRUE (header.loadFromFile (player.plugin->getUserDataFolder().getChildFile (entry.path), &manager, true));
        ratings.insert (header.getRating());

        // Four or more layers, with key ranges that tell them apart; the browser's
        // key map shows each layer by its timbre's name.
        int activeLayers = 0, zonedLayers = 0;
        for (int l = 0; l < Morvanta::numLayers; ++l)
        {
            const int base = Morvanta::getLayerParameterBase (l);
            if (manager.getText (base + 5) != "on")
                continue;
            EXPECT_NE (manager.getText (base + 9), "Default") << entry.name << ", layer " << l + 1;
            ++activeLayers;
            zonedLayers += (manager.getText (base + 7) != "C-0" || manager.getText (base + 8) != "G-H") ? 1 : 0;
        }
        multiLayerSplits += (activeLayers >= 4 && zonedLayers >= 2) ? 1 : 0;

        std::array<double, numBands> energies {};
        for (int play = 0; play < numPlays; ++play)
        {
            player.prepare (44100.0);   // no tail of the last play
            const auto render = player.play (bankChord, 4, false, 1.5, 0.0);
            player.plugin->resetAllLayerNotes();   // the keys are still down

            std::vector<float> data ((size_t) size * 2, 0.0f);
            for (int i = 0; i < size && i < render.audio.getNumSamples(); ++i)
                data[(size_t) i] = (render.audio.getSample (0, i) + render.audio.getSample (1, i)) * window[(size_t) i];
            fft.performFrequencyOnlyForwardTransform (data.data());

            for (int b = 0; b < numBands; ++b)
            {
                const double low = 25.0 * std::pow (2.0, b / 3.0), high = low * std::pow (2.0, 1.0 / 3.0);
                for (int bin = (int) (low * size / 44100.0); bin < (int) (high * size / 44100.0) && bin < size / 2; ++bin)
                    energies[(size_t) b] += (double) data[(size_t) bin] * data[(size_t) bin] / numPlays;
            }
        }

        std::array<float, numBands> bands {};
        for (int b = 0; b < numBands; ++b)
            bands[(size_t) b] = (float) (10.0 * std::log10 (energies[(size_t) b] + 1.0e-12));

        spectra.push_back (bands);
    }

    // Two presets differ when their band levels differ by 3 dB on average: closer,
    // a musician stepping through the bank hears the same sound twice.
    double closest = 1.0e9;
    juce::String closestPair;

    for (size_t a = 0; a < spectra.size(); ++a)
    {
        for (size_t b = a + 1; b < spectra.size(); ++b)
        {
            double distance = 0.0;
            for (int band = 0; band < numBands; ++band)
                distance += std::abs (spectra[a][(size_t) band] - spectra[b][(size_t) band]);
            distance /= numBands;

            const auto pair = entries[(int) a].name + " and " + entries[(int) b].name;
            EXPECT_GE (distance, 3.0) << pair;

            if (distance < closest)
            {
                closest = distance;
                closestPair = pair;
            }
        }
    }

    EXPECT_GE (multiLayerSplits, 8);
    EXPECT_GE (ratings.size(), 3u) << "the ratings are the bank's judgement, not one value for all";
    std::cout << "    " << multiLayerSplits << " presets of four or more layers with key ranges" << std::endl;
    std::cout << "    closest: " << closestPair << ", " << closest << " dB apart on average" << std::endl;
}

namespace
{
    /** The first value of the preset in [first, last] that the layer's (base) parameters
        do not hold, described; empty when they hold them all. */
    juce::String firstValueNotHeld (const Preset& preset, ParameterManager& manager, int base, int first, int last)
    {
        int compared = 0;

        for (int i = 0; i < preset.getNumValues(); ++i)
        {
            const auto* value = preset.getValue (i);
            if (value->getIndex() < first || value->getIndex() > last)
                continue;

            ++compared;
            const auto heard = manager.getText (base + value->getIndex());
            if (heard != value->getValue())
                return manager.getParameterName (base + value->getIndex()) + " is " + heard + ", not " + value->getValue();
        }

        return compared > 0 ? juce::String() : juce::String ("no values to compare");
    }
}

// A global preset names the reverb, the delay and each layer's arpeggio it holds: the
// name is that of the one factory file of its kind whose values it holds, or the
// template's where it holds the template's, and each part's browser opens at that file.
TEST (FactoryBank, GlobalPresetsNameThePartsTheyHold)
{
    FactoryPlayer player;
    player.prepare (44100.0);
    auto& plugin = *player.plugin;
    auto& manager = plugin.getParameterManager();

    struct PartKind { const char* kind; int kindIndex, first, last; bool perLayer; };
    const PartKind partKinds[] = {
        { "Reverb", Morvanta::reverbKind, 216, 225, false },
        { "Delay",  Morvanta::delayKind,  228, 241, false },
        { "Arpe",   Morvanta::arpeKind,   132, 173, true },
    };
    for (const auto& p : partKinds)
        plugin.getPresetCollectionByKind (p.kind)->rescan();

    int named = 0;

    for (const auto& entry : factoryPresets())
    {
        ASSERT_TRUE (player.load (entry)) << entry.path;

        for (const auto& p : partKinds)
        {
            auto* collection = plugin.getPresetCollectionByKind (p.kind);
            const auto* presetTemplate = plugin.getPresetTemplate (collection);

            for (int layer = 0; layer < (p.perLayer ? Morvanta::numLayers : 1); ++layer)
            {
                const auto name = manager.getText (Morvanta::getPresetNameParameter (p.kindIndex, layer));
                const int base = p.perLayer ? Morvanta::getLayerParameterBase (layer) : 0;
                const auto part = entry.name + ", " + (p.perLayer ? "layer " + juce::String (layer + 1) + " " : juce::String())
                                + p.kind + " \"" + name + "\"";
                const auto file = collection->findOnlyFileNamed (name);

                Preset expected;
                if (name == presetTemplate->name)
                {
                    EXPECT_EQ (file, juce::File()) << part << ": a file carries the template's name";
                    expected.addMissingValuesFrom (*presetTemplate);
                }
                else
                {
                    if (! expected.loadFromFile (file, &manager, false))
                    {
                        ADD_FAILURE() << part << ": no file of that name among the factory's " << p.kind;
                        continue;
                    }
                    ++named;
                }

                EXPECT_EQ (firstValueNotHeld (expected, manager, base, p.first, p.last), juce::String()) << part;

                plugin.setCurrentLayer (layer);
                EXPECT_EQ (plugin.getCurrentPresetPath (collection), file) << part << ": where its browser opens";
            }
        }
    }

    EXPECT_GE (named, 80) << "the bank's presets take factory reverbs, delays and arpeggios by name";
}
