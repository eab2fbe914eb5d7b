#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

// What a listener hears in a stereo render, in the units a sound designer
// reads: K-weighted loudness, peak, brightness, onset and tail, energy below
// hearing, the strike of a note and the gaps of a gate.
namespace listening
{
    /** Loudness in LUFS of samples [begin, end), ungated: ITU-R BS.1770 K-weighting
        (the head's high shelf, then the RLB high-pass) and the mean square of both
        channels summed. The filter coefficients are the standard's, for 48 kHz. */
    inline double kWeightedLoudness (const juce::AudioBuffer<float>& audio, int begin, int end)
    {
        struct Biquad
        {
            double b0, b1, b2, a1, a2, z1 = 0.0, z2 = 0.0;
            double run (double x)
            {
                const double y = b0 * x + z1;
                z1 = b1 * x - a1 * y + z2;
                z2 = b2 * x - a2 * y;
                return y;
            }
        };

        double sum = 0.0;

        for (int ch = 0; ch < 2; ++ch)
        {
            Biquad shelf { 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585 };
            Biquad highPass { 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 };
            double squares = 0.0;

            for (int i = begin; i < end; ++i)
            {
                const double y = highPass.run (shelf.run (audio.getSample (ch, i)));
                squares += y * y;
            }

            sum += squares / juce::jmax (1, end - begin);
        }

        return -0.691 + 10.0 * std::log10 (sum + 1.0e-20);
    }

    inline float peak (const juce::AudioBuffer<float>& audio, int begin, int end)
    {
        return juce::jmax (audio.getMagnitude (0, begin, end - begin), audio.getMagnitude (1, begin, end - begin));
    }

    /** The larger of the two channels' mean over [begin, end). */
    inline double dcOffset (const juce::AudioBuffer<float>& audio, int begin, int end)
    {
        double dc = 0.0;
        for (int ch = 0; ch < 2; ++ch)
        {
            double sum = 0.0;
            for (int i = begin; i < end; ++i)
                sum += audio.getSample (ch, i);
            dc = juce::jmax (dc, std::abs (sum / juce::jmax (1, end - begin)));
        }
        return dc;
    }

    /** Power spectrum of the mid signal over [begin, end), averaged over Hann frames
        of 16384 samples with half overlap; bin i is i * rate / 16384 Hz. */
    inline std::vector<double> powerSpectrum (const juce::AudioBuffer<float>& audio, int begin, int end)
    {
        constexpr int order = 14, size = 1 << order;
        juce::dsp::FFT fft (order);
        std::vector<double> power ((size_t) size / 2, 0.0);
        std::vector<float> frame ((size_t) size * 2);

        for (int start = begin; start < end; start += size / 2)
        {
            std::fill (frame.begin(), frame.end(), 0.0f);
            for (int i = 0; i < size && start + i < end; ++i)
            {
                const float window = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) size);
                frame[(size_t) i] = window * (audio.getSample (0, start + i) + audio.getSample (1, start + i));
            }
            fft.performFrequencyOnlyForwardTransform (frame.data());
            for (size_t bin = 0; bin < power.size(); ++bin)
                power[bin] += (double) frame[bin] * frame[bin];
        }

        return power;
    }

    /** Power-weighted mean frequency between 20 Hz and 20 kHz. */
    inline double spectralCentroid (const std::vector<double>& power, double rate)
    {
        const double binHz = rate / (2.0 * (double) power.size());
        double weighted = 0.0, total = 1.0e-30;
        for (size_t bin = 0; bin < power.size(); ++bin)
        {
            const double f = (double) bin * binHz;
            if (f >= 20.0 && f <= 20000.0)
            {
                weighted += f * power[bin];
                total += power[bin];
            }
        }
        return weighted / total;
    }

    constexpr int numBands = 30;   // third octaves from 25 Hz

    inline std::array<double, numBands> thirdOctaveBands (const std::vector<double>& power, double rate)
    {
        const double binHz = rate / (2.0 * (double) power.size());
        std::array<double, numBands> bands {};
        for (int b = 0; b < numBands; ++b)
        {
            const double low = 25.0 * std::pow (2.0, b / 3.0), high = low * std::pow (2.0, 1.0 / 3.0);
            double energy = 1.0e-12;
            for (size_t bin = (size_t) std::ceil (low / binHz); bin < power.size() && (double) bin * binHz < high; ++bin)
                energy += power[bin];
            bands[(size_t) b] = 10.0 * std::log10 (energy);
        }
        return bands;
    }

    /** Mean absolute difference of two band spectra, in dB. */
    inline double bandDistance (const std::array<double, numBands>& a, const std::array<double, numBands>& b)
    {
        double distance = 0.0;
        for (int band = 0; band < numBands; ++band)
            distance += std::abs (a[(size_t) band] - b[(size_t) band]);
        return distance / numBands;
    }

    /** Seconds from begin until the 5 ms RMS first comes within 3 dB of its
        highest value in [begin, end). */
    inline double attackTime (const juce::AudioBuffer<float>& audio, int begin, int end, double rate)
    {
        const int window = juce::jmax (1, (int) (0.005 * rate));
        std::vector<double> rms;
        for (int start = begin; start + window <= end; start += window)
        {
            double squares = 0.0;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = start; i < start + window; ++i)
                    squares += (double) audio.getSample (ch, i) * audio.getSample (ch, i);
            rms.push_back (std::sqrt (squares / (2 * window)));
        }
        if (rms.empty())
            return 0.0;

        const double target = *std::max_element (rms.begin(), rms.end()) * std::pow (10.0, -3.0 / 20.0);
        for (size_t w = 0; w < rms.size(); ++w)
            if (rms[w] >= target)
                return (double) (w + 1) * window / rate;
        return (double) (end - begin) / rate;
    }

    /** Seconds from releaseSample to the last sample above the level, or -1 when
        the render still sounds at its end (a drone). */
    inline double tailTime (const juce::AudioBuffer<float>& audio, int releaseSample, float level, double rate,
                            bool endedInSilence)
    {
        if (! endedInSilence)
            return -1.0;
        int last = releaseSample;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = audio.getNumSamples() - 1; i > last; --i)
                if (std::abs (audio.getSample (ch, i)) > level)
                {
                    last = i;
                    break;
                }
        return (double) (last - releaseSample) / rate;
    }

    /** Share (0..1) of the power below 20 Hz: not heard, yet it takes headroom and moves speakers. */
    inline double subAudibleShare (const std::vector<double>& power, double rate)
    {
        const double binHz = rate / (2.0 * (double) power.size());
        double below = 0.0, total = 1.0e-30;
        for (size_t bin = 1; bin < power.size(); ++bin)   // bin 0 is the DC offset, measured apart
        {
            total += power[bin];
            if ((double) bin * binHz < 20.0)
                below += power[bin];
        }
        return below / total;
    }

    /** Mean square of both channels over [begin, end) and of their first difference: the
        difference weighs each partial by its frequency squared, so their ratio tells brightness. */
    struct LevelAndBrightness
    {
        double level = 0.0, brightness = 0.0;
    };

    inline LevelAndBrightness levelAndBrightness (const juce::AudioBuffer<float>& audio, int begin, int end)
    {
        double squares = 1.0e-30, differences = 1.0e-30;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = juce::jmax (1, begin); i < end; ++i)
            {
                const double x = audio.getSample (ch, i), d = x - audio.getSample (ch, i - 1);
                squares += x * x;
                differences += d * d;
            }
        return { squares / juce::jmax (1, 2 * (end - begin)), differences / squares };
    }

    /** How much a note struck at noteOn stands out in its first 50 ms against 100..200 ms
        later, in dB: the larger of the level's fall (loudest 5 ms of the strike against the
        mean later) and the brightness's fall (a mallet's or a pick's click). A note that
        starts as it goes on scores near 0. */
    inline double strikeDb (const juce::AudioBuffer<float>& audio, int noteOn, double rate)
    {
        const int strikeEnd = noteOn + (int) (0.05 * rate), window = (int) (0.005 * rate);
        const auto later = levelAndBrightness (audio, noteOn + (int) (0.1 * rate), noteOn + (int) (0.2 * rate));

        double loudest = 0.0;
        for (int start = noteOn; start + window <= strikeEnd; start += window)
            loudest = juce::jmax (loudest, levelAndBrightness (audio, start, start + window).level);

        const auto strike = levelAndBrightness (audio, noteOn, strikeEnd);
        return 10.0 * std::log10 (juce::jmax (loudest / (later.level + 1.0e-30),
                                              strike.brightness / later.brightness));
    }

    /** Depth in dB of a gate's gaps: in every step of stepSeconds within [begin, end), the
        loudest 10 ms against the quietest; the median over the steps. */
    inline double gateDepthDb (const juce::AudioBuffer<float>& audio, int begin, int end, double rate,
                               double stepSeconds)
    {
        const int window = (int) (0.01 * rate), step = (int) (stepSeconds * rate);
        std::vector<double> depths;

        for (int stepStart = begin; stepStart + step <= end; stepStart += step)
        {
            double loudest = 1.0e-30, quietest = 1.0e30;
            for (int start = stepStart; start + window <= stepStart + step; start += window / 2)
            {
                const double level = levelAndBrightness (audio, start, start + window).level;
                loudest = juce::jmax (loudest, level);
                quietest = juce::jmin (quietest, level);
            }
            depths.push_back (10.0 * std::log10 (loudest / (quietest + 1.0e-30)));
        }
        if (depths.empty())
            return 0.0;

        std::nth_element (depths.begin(), depths.begin() + (long) depths.size() / 2, depths.end());
        return depths[depths.size() / 2];
    }

    /** Share (0..1) of the power between 20 Hz and 16 kHz that lies away from the harmonics of
        the fundamental (more than 1.5 % or 8 Hz off every multiple): a bell's or a metal's
        partials, or noise. A plain oscillator scores near 0. */
    inline double inharmonicShare (const std::vector<double>& power, double rate, double fundamental)
    {
        const double binHz = rate / (2.0 * (double) power.size());
        double away = 0.0, total = 1.0e-30;
        for (size_t bin = 1; bin < power.size(); ++bin)
        {
            const double f = (double) bin * binHz;
            if (f < 20.0 || f > 16000.0)
                continue;
            const double nearest = juce::jmax (1.0, std::round (f / fundamental)) * fundamental;
            total += power[bin];
            if (std::abs (f - nearest) > juce::jmax (8.0, 0.015 * nearest))
                away += power[bin];
        }
        return away / total;
    }
}
