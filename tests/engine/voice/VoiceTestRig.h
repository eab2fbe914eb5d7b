#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/dsp/LookupTables.h"
#include "engine/voice/SynthVoice.h"

/** One voice wired to its own tables and settings the way a layer wires it, with a
    plain patch: saw at full level, gate as amplitude, filter wide open, no modulation. */
struct VoiceTestRig
{
    explicit VoiceTestRig (double sampleRate = 44100.0, int blockSize = 256, bool naiveSteps = false)
        : rate (sampleRate), block (blockSize)
    {
        tables.prepare (sampleRate);
        if (naiveSteps)
            zeroSteps.assign (tables.bandLimitedStep.size(), 0.0f);
        voice = std::make_unique<SynthVoice> (naiveSteps ? zeroSteps.data() : tables.bandLimitedStep.data(),
                                              naiveSteps ? 0.0f : (float) tables.bandLimitedStepOffset);
        voice->setLookupTables (VoiceLookupTables::of (tables));
        voice->setSettings (&settings);
        voice->setRandomSeed (7);
        voice->prepare (blockSize, sampleRate);
        voice->setAllocated (true);
        voice->setPortamentoCoefficient (1.0f);

        settings.amplitudeSource = 2;
        settings.cutoff = 140.0f;
        setLevels (1.0f, 0.0f, 0.0f, 0.0f);
        setEnvelope (0, 0.0f, 0.5f, 1.0f, 0.2f);
        setEnvelope (1, 0.0f, 0.5f, 1.0f, 0.2f);
        syncKnobs();

        lengths.assign (1, blockSize);
        flags.assign (1, 0);
        header.subBlockLengths = lengths.data();
        header.restartLfo1 = flags.data();
        header.restartLfo2 = flags.data();
    }

    void setLevels (float saw, float pulse, float sub, float noise)
    {
        auto& m = voice->modulation;
        m.sawLevelEffective = saw;
        m.pulseLevelEffective = pulse;
        m.subLevelEffective = sub;
        m.noiseLevelEffective = noise;
    }

    /** Knob values as the layer maps them: attack from curve A, decay and release from curve B. */
    void setEnvelope (int index, float attack, float decay, float sustain, float release)
    {
        auto& m = index == 0 ? voice->modulation.envelope1 : voice->modulation.envelope2;
        auto curve = [] (const std::vector<float>& c, float v) { return c[(size_t) (std::min (v, 1.0f) * 4095.0f)]; };
        m.attackCoefficient = curve (tables.envelopeRateA, attack);
        m.decayCoefficient = curve (tables.envelopeRateB, decay);
        m.sustainLevel = std::min (sustain, 1.0f);
        m.releaseCoefficient = curve (tables.envelopeRateB, release);
    }

    /** Jumps every knob smoother to its setting, as an immediate setter would. */
    void syncKnobs()
    {
        voice->setKnobValue (SynthVoice::cutoffKnob, settings.cutoff);
        voice->setKnobValue (SynthVoice::resonanceKnob, settings.resonance);
        voice->setKnobValue (SynthVoice::fixedPitchKnob, settings.fixedPitch);
        voice->setKnobValue (SynthVoice::pulseWidthKnob, voice->modulation.pulseWidthEffective);
    }

    /** Renders n samples in blocks of the rig's size (one sub-block each). */
    std::vector<float> render (int n)
    {
        std::vector<float> out;
        out.reserve ((size_t) n);
        while (n > 0)
        {
            const int count = std::min (n, block);
            lengths[0] = count;
            header.subBlockCount = 1;
            voice->render (&header, nullptr);
            out.insert (out.end(), voice->getOutput(), voice->getOutput() + count);
            n -= count;
        }
        return out;
    }

    void play (int note) { voice->noteOn (note, ++stamp, false, false, 1, 1.0f); }

    double rate;
    int block;
    LookupTables tables;
    VoiceSettings settings;
    std::vector<float> zeroSteps;
    std::unique_ptr<SynthVoice> voice;
    std::vector<int> lengths, flags;
    VoiceBlockHeader header;
    uint32_t stamp = 0;
};

/** Level in dB of the sine component at frequency hz (Goertzel over the whole signal, Hann window). */
inline double toneLevelDb (const std::vector<float>& x, double hz, double sampleRate)
{
    const double w = 2.0 * M_PI * hz / sampleRate;
    double re = 0.0, im = 0.0, windowSum = 0.0;
    const size_t n = x.size();
    for (size_t i = 0; i < n; ++i)
    {
        const double win = 0.5 - 0.5 * std::cos (2.0 * M_PI * (double) i / (double) (n - 1));
        re += x[i] * win * std::cos (w * (double) i);
        im -= x[i] * win * std::sin (w * (double) i);
        windowSum += win;
    }
    const double amplitude = 2.0 * std::sqrt (re * re + im * im) / windowSum;
    return 20.0 * std::log10 (amplitude + 1.0e-30);
}
