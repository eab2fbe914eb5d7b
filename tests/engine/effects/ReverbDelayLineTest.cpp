#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "engine/effects/ReverbDelayLine.h"

TEST (ReverbDelayLine, LengthLimitsAndPlainDelay)
{
    // The ring holds the longest length (one second unless told) and the two samples a read spans.
    ReverbDelayLine line (100.0f, 0.0f, 0.0f);
    EXPECT_EQ (line.getSize(), 44102);
    EXPECT_EQ (ReverbDelayLine (100.0f, 0.0f, 0.0f, 0.01f).getSize(), 443);
    line.setLength (0.2f);
    EXPECT_EQ (line.getLength(), 1.0f);
    line.setLength (std::nanf (""));
    EXPECT_EQ (line.getLength(), 1.0f);
    line.setLength (44200.0f);
    EXPECT_EQ (line.getLength(), 44101.0f);

    // A plain delay of length L reads the sample written L + 1 samples before (linear read).
    line.setLengthImmediate (10.0f);
    std::vector<float> x (64, 0.0f);
    x[0] = 1.0f;
    line.processInPlace (x.data(), 64);
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR (x[(size_t) i], i == 11 ? 1.0f : 0.0f, 1e-6f) << i;

    // A lower rate shrinks the line but never below one second at 44.1 kHz; a higher one grows it.
    line.setSampleRate (192000.0f);
    EXPECT_EQ (line.getSize(), 192002);
    line.setLength (150000.0f);
    line.setSampleRate (22050.0f);
    EXPECT_EQ (line.getSize(), 44102);
    EXPECT_LE (line.getSmoothedLength(), 44101.0f);
    line.processInPlace (x.data(), 64);    // must stay inside the shrunk line
    for (float v : x)
        EXPECT_TRUE (std::isfinite (v));
}

TEST (ReverbDelayLine, BlockwiseAllpassMatchesStepwise)
{
    // The 32-sample path computes the smoothing in closed form; the stepwise path iterates it.
    ReverbDelayLine blockwise (300.0f, 0.1f, 0.6f), stepwise (300.0f, 0.1f, 0.6f);
    for (auto* line : { &blockwise, &stepwise })
    {
        line->seed (12400, 13000);
        line->setLength (700.0f);           // glides while the test runs
        line->setModulationDepth (0.1f);
    }
    // Low frequencies: the float recurrence itself drifts by hundredths of a sample, which
    // only the top of the spectrum would show.
    double worst = 0.0;
    for (int block = 0; block < 2000; ++block)
    {
        float a[32], b[32];
        for (int i = 0; i < 32; ++i)
        {
            const double t = (block * 32 + i) / 44100.0;
            a[i] = b[i] = (float) (0.5 * std::sin (2 * M_PI * 110.0 * t) + 0.4 * std::sin (2 * M_PI * 330.0 * t));
        }
        blockwise.processAllpass (a, 32);
        stepwise.processAllpassStepwise (b, 32);
        for (int i = 0; i < 32; ++i)
            worst = std::max (worst, (double) std::abs (a[i] - b[i]));
    }
    EXPECT_LT (worst, 5e-3);
    EXPECT_NEAR (blockwise.getSmoothedLength(), stepwise.getSmoothedLength(), 0.1f);
}

// A new length glides in about 0.23 s (63 %) at every rate.
TEST (ReverbDelayLine, LengthGlideTakesTheSameTimeAtEveryRate)
{
    auto glideSeconds = [] (float rate)
    {
        ReverbDelayLine line (100.0f, 0.0f, 0.0f);
        line.setSampleRate (rate);
        line.setLengthImmediate (100.0f);
        line.setLength (1100.0f);
        std::vector<float> x (16, 0.0f);
        int samples = 0;
        while (line.getSmoothedLength() < 100.0f + 632.0f && samples < (int) rate * 2)
        {
            line.processInPlace (x.data(), 16);
            samples += 16;
        }
        return samples / (double) rate;
    };
    const double reference = glideSeconds (44100.0f);
    EXPECT_NEAR (reference, 10000.0 / 44100.0, 0.005);
    for (float rate : { 22050.0f, 48000.0f, 96000.0f, 192000.0f })
        EXPECT_NEAR (glideSeconds (rate), reference, reference * 0.02) << rate;
}

// A line that keeps its storage across a rate change (44.1 to 48 kHz) must come back silent:
// the storage is cleared only when something was written, so the writers must say so.
TEST (ReverbDelayLine, StorageKeptAcrossARateChangeComesBackSilent)
{
    for (int writer = 0; writer < 3; ++writer)
    {
        ReverbDelayLine line (30000.0f, 0.0f, 0.6f);
        std::mt19937 rng (3);
        std::uniform_real_distribution<float> dist (-0.8f, 0.8f);
        std::vector<float> x (40000);
        for (auto& v : x)
            v = dist (rng);
        std::vector<float> y (x.size());
        if (writer == 0)
            line.process (x.data(), y.data(), (int) x.size());
        else if (writer == 1)
            line.processAllpass (x.data(), (int) x.size());
        else
            line.processAllpassStepwise (x.data(), (int) x.size());

        line.setSampleRate (48000.0f);
        std::vector<float> silence (48000, 0.0f), out (silence.size());
        line.process (silence.data(), out.data(), (int) silence.size());
        float peak = 0.0f;
        for (float v : out)
            peak = std::max (peak, std::abs (v));
        EXPECT_LT (peak, 1.0e-9f) << "writer " << writer;
    }
}
