#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/dsp/CpuFeatures.h"
#include "engine/dsp/WindowedSincInterpolator.h"
#include "engine/effects/DelayEffect.h"
#include "engine/effects/ReverbCore.h"
#include "tests/engine/EffectTables.h"
#include "tests/engine/effects/EffectTestSignals.h"

// The global effects compute groups of samples at once where nothing glides (four lanes, or
// eight where the processor has AVX2); each path must give the bits of the narrower ones.
namespace
{
    /** Runs with the AVX2 paths on (where the processor has them) or off. */
    struct ScopedAvx2
    {
        explicit ScopedAvx2 (bool on) : saved (CpuFeatures::avx2) { CpuFeatures::avx2 = saved && on; }
        ~ScopedAvx2() { CpuFeatures::avx2 = saved; }
        bool saved;
    };

    std::vector<float> noise (int count, float amplitude)
    {
        effecttest::Noise source;
        std::vector<float> x ((size_t) count);
        for (auto& v : x)
            v = amplitude * source.next();
        return x;
    }

    /** Feeds x into both sides of a send effect's buffer in blocks; returns left then right. */
    template <typename Effect>
    std::vector<float> render (Effect& effect, const std::vector<float>& x, int block)
    {
        std::vector<float> out (2 * x.size());
        const int total = (int) x.size();
        for (int done = 0; done < total; done += block)
        {
            const int n = std::min (block, total - done);
            auto& b = effect.getBuffer();
            std::copy (x.begin() + done, x.begin() + done + n, b.getLeft());
            for (int i = 0; i < n; ++i)
                b.getRight()[i] = 0.5f * x[(size_t) (done + i)];
            effect.process (n);
            std::copy (b.getLeft(), b.getLeft() + n, out.begin() + done);
            std::copy (b.getRight(), b.getRight() + n, out.begin() + total + done);
        }
        return out;
    }

    bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
    {
        return a.size() == b.size() && std::memcmp (a.data(), b.data(), sizeof (float) * a.size()) == 0;
    }
}

TEST (EffectVectorPaths, InterpolatorReadsFourAndEightAsOneByOne)
{
    const auto& sinc = WindowedSincInterpolator::getShared();
    const std::vector<float> line = noise (200, 1.0f);
    // Positions as the delay forms them: a whole write position minus a float length.
    for (float length : { 4.0f, 17.25f, 33.999f, 100.5017f, 150.0001f })
    {
        const double position = 190.0 - 8.0 - (double) length;
        float one[8];
        for (int k = 0; k < 8; ++k)
            one[k] = sinc.read (line.data(), position + k);

        WindowedSincInterpolator::WideRow row;
        sinc.widenRow (position, row);
        float four[4];
        WindowedSincInterpolator::readFour (line.data(), position, row, four);
        EXPECT_EQ (std::memcmp (four, one, sizeof (four)), 0) << length;
       #if PLIX_HAS_SSE2
        if (cpuHasAvx2())
        {
            float eight[8];
            sinc.readEight (line.data(), position, eight);
            EXPECT_EQ (std::memcmp (eight, one, sizeof (eight)), 0) << length;
        }
       #endif
    }
}

TEST (EffectVectorPaths, ReverbGivesTheSameBitsOnEveryPath)
{
    // Settled lines, then a size change that glides, then the tail after the input stops.
    const double rate = 48000.0;
    LookupTables tables = tablesAt (rate);
    std::vector<float> x = noise ((int) rate, 0.3f);
    x.resize ((size_t) (2.0 * rate), 0.0f);

    auto run = [&] (bool avx2, int block)
    {
        ScopedAvx2 scope (avx2);
        MORVANTA::ReverbCore reverb (tables.eqGain.data(), tables.inverseEqGain.data(), tables.cosineTerm.data(), tables.bandwidthTerm.data());
        reverb.setValue220 (0.7f);
        reverb.prepare (512, rate);
        std::vector<float> first (x.begin(), x.begin() + (int) (0.5 * rate)), rest (x.begin() + (int) (0.5 * rate), x.end());
        std::vector<float> out = render (reverb, first, block);
        reverb.setSize222 (0.8f);
        reverb.setSize216 (0.2f);
        const std::vector<float> more = render (reverb, rest, block);
        out.insert (out.end(), more.begin(), more.end());
        return out;
    };
    const std::vector<float> wide = run (true, 512);
    EXPECT_TRUE (sameBits (wide, run (false, 512)));
    EXPECT_TRUE (sameBits (wide, run (true, 7)));
}

TEST (EffectVectorPaths, DelayReadsAheadAsOneByOne)
{
    // Blocks of 3 never read a group ahead; 512-sample blocks do, four or eight at a time.
    const double rate = 44100.0;
    LookupTables tables = tablesAt (rate);
    std::vector<float> x = noise ((int) rate, 0.4f);
    x.resize ((size_t) (2.0 * rate), 0.0f);

    for (int filterType : { 0, 1, 3 })
    {
        auto run = [&] (bool avx2, int block)
        {
            ScopedAvx2 scope (avx2);
            DelayEffect delay (tables.eqGain.data(), tables.inverseEqGain.data(), tables.cosineTerm.data(), tables.bandwidthTerm.data());
            delay.setOption234 (filterType);
            delay.setStereoOffset (0.3f);
            delay.setFeedback (0.7f);
            delay.setTime (0.05f);
            delay.prepare (512, rate);
            delay.reset();
            return render (delay, x, block);
        };
        const std::vector<float> oneByOne = run (false, 3);
        EXPECT_TRUE (sameBits (run (false, 512), oneByOne)) << filterType;
        EXPECT_TRUE (sameBits (run (true, 512), oneByOne)) << filterType;
    }
}
