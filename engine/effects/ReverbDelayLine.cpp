#include "engine/effects/ReverbDelayLine.h"

#include "engine/dsp/CpuFeatures.h"
#include "engine/dsp/DoubledRing.h"
#include "engine/dsp/Float4.h"
#include "engine/dsp/SampleRateContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if PLIX_HAS_SSE2
 #include <immintrin.h>

namespace
{
    /** s[i - 1] and s[i] for the four lanes of i: two loads when the lanes' positions follow one
        another (the usual case, the length moving far less than a sample per sample), else
        one lane at a time. */
    inline void readNeighbours (const float* s, __m128i i, __m128& before, __m128& after) noexcept
    {
        const int i0 = _mm_cvtsi128_si32 (i);
        const __m128i consecutive = _mm_add_epi32 (_mm_set1_epi32 (i0), _mm_setr_epi32 (0, 1, 2, 3));
        if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (i, consecutive)) == 0xffff)
        {
            before = _mm_loadu_ps (s + i0 - 1);
            after = _mm_loadu_ps (s + i0);
            return;
        }
        alignas (16) int index[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (index), i);
        before = _mm_setr_ps (s[index[0] - 1], s[index[1] - 1], s[index[2] - 1], s[index[3] - 1]);
        after = _mm_setr_ps (s[index[0]], s[index[1]], s[index[2]], s[index[3]]);
    }

    /** The same for eight lanes, on processors with AVX2. */
    __attribute__ ((target ("avx2"))) inline void readNeighbours (const float* s, __m256i i, __m256& before, __m256& after) noexcept
    {
        const int i0 = _mm_cvtsi128_si32 (_mm256_castsi256_si128 (i));
        const __m256i consecutive = _mm256_add_epi32 (_mm256_set1_epi32 (i0), _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7));
        if (_mm256_movemask_epi8 (_mm256_cmpeq_epi32 (i, consecutive)) == -1)
        {
            before = _mm256_loadu_ps (s + i0 - 1);
            after = _mm256_loadu_ps (s + i0);
            return;
        }
        before = _mm256_i32gather_ps (s - 1, i, 4);
        after = _mm256_i32gather_ps (s, i, 4);
    }

    /** One allpass call as the vector loops see it: the closed forms' end points (the values
        reached at sample n are target + (start - target) decay[n] + 1e-20), the gain, the
        read limit and the doubled storage of n2 samples. */
    struct AllpassRun
    {
        float* samples;
        int count;
        const float* decay;
        float lengthTarget, lengthStart, depthTarget, depthStart, stageTarget, stageStart;
        float gain, limit;
        float* s;
        int n2;
    };

    // The vector loops below take groups of samples where none reads what another of the group
    // writes (every delay at least the group's size) and the writes do not wrap, and stop where
    // the write would wrap. They compute the sample-by-sample loop's operations in the same
    // order, so the results are bit for bit the same. A settled length and depth (target +
    // 0 x decay + 1e-20) are the same for every sample and computed once.

    /** Four samples at a time (SSE2); returns the first sample not done. Taken only when no
        length the call reaches is below 4 samples (see the eight-lane form). */
    template <bool gliding>
    int allpassFourAtATime (const AllpassRun& r, int n, int& writePosition) noexcept
    {
        const __m128 tiny = _mm_set1_ps (1.0e-20f), one = _mm_set1_ps (1.0f), four = _mm_set1_ps (4.0f);
        const __m128 lengthT = _mm_set1_ps (r.lengthTarget), lengthD = _mm_set1_ps (r.lengthStart - r.lengthTarget);
        const __m128 depthT = _mm_set1_ps (r.depthTarget), depthD = _mm_set1_ps (r.depthStart - r.depthTarget);
        const __m128 stageT = _mm_set1_ps (r.stageTarget), stageD = _mm_set1_ps (r.stageStart - r.stageTarget);
        const __m128 gain = _mm_set1_ps (r.gain), maxLength = _mm_set1_ps (r.limit);
        const __m128 laneOffsets = _mm_setr_ps (0.0f, 1.0f, 2.0f, 3.0f);
        // Locals: the stores into the storage could otherwise alias what r and writePosition point at.
        float* const s = r.s;
        float* const samples = r.samples;
        const int n2 = r.n2, count = r.count;
        int w = writePosition;
        __m128 position = _mm_add_ps (_mm_set1_ps ((float) (w + n2)), laneOffsets);

        for (; n + 4 <= count && w + 4 <= n2; n += 4)
        {
            const __m128 q = _mm_loadu_ps (r.decay + n);
            __m128 lengthZ = _mm_add_ps (lengthT, tiny), depthZ = _mm_add_ps (depthT, tiny);
            if constexpr (gliding)
            {
                lengthZ = _mm_add_ps (_mm_add_ps (lengthT, _mm_mul_ps (lengthD, q)), tiny);
                depthZ = _mm_add_ps (_mm_add_ps (depthT, _mm_mul_ps (depthD, q)), tiny);
            }
            const __m128 stage2 = _mm_add_ps (_mm_add_ps (stageT, _mm_mul_ps (stageD, q)), tiny);
            const __m128 raw = _mm_add_ps (_mm_add_ps (lengthZ, _mm_mul_ps (_mm_mul_ps (depthZ, stage2), lengthZ)), tiny);
            const __m128 e = _mm_min_ps (_mm_max_ps (raw, one), maxLength);

            const __m128 p = _mm_sub_ps (position, e);
            const __m128i i = _mm_cvttps_epi32 (p);
            const __m128 f = _mm_sub_ps (p, _mm_cvtepi32_ps (i));
            __m128 before, after;
            readNeighbours (s, i, before, after);
            const __m128 delayed = _mm_add_ps (_mm_add_ps (before, _mm_mul_ps (_mm_sub_ps (after, before), f)), tiny);

            const __m128 x = _mm_loadu_ps (samples + n);
            const __m128 y = _mm_add_ps (_mm_add_ps (_mm_mul_ps (gain, x), tiny), delayed);
            const __m128 v = _mm_add_ps (_mm_sub_ps (x, _mm_mul_ps (gain, y)), tiny);
            _mm_storeu_ps (s + w, v);
            _mm_storeu_ps (s + w + n2, v);
            _mm_storeu_ps (samples + n, _mm_sub_ps (_mm_setzero_ps(), y));
            position = _mm_add_ps (position, four);
            if ((w += 4) >= n2)
            {
                w = 0;
                position = _mm_add_ps (_mm_set1_ps ((float) n2), laneOffsets);
            }
        }
        writePosition = w;
        return n;
    }

    int allpassFourAtATime (const AllpassRun& r, int n, int& writePosition) noexcept
    {
        if (! (std::min (r.lengthStart, r.lengthTarget) >= 5.0f && r.limit >= 4.0f))
            return n;
        if (r.lengthStart != r.lengthTarget || r.depthStart != r.depthTarget)
            return allpassFourAtATime<true> (r, n, writePosition);
        return allpassFourAtATime<false> (r, n, writePosition);
    }

    /** Eight samples at a time, on processors with AVX2 (no FMA: every product is rounded on
        its own, as in the other loops); returns the first sample not done. Taken only when no
        length the call reaches is below 8 samples: the closed forms stay between their start
        and target values and the modulation only lengthens, so no group needs checking. */
    template <bool gliding>
    __attribute__ ((target ("avx2"))) inline int allpassEightAtATime (const AllpassRun& r, int n, int& writePosition) noexcept
    {
        const __m256 tiny = _mm256_set1_ps (1.0e-20f), one = _mm256_set1_ps (1.0f), eight = _mm256_set1_ps (8.0f);
        const __m256 lengthT = _mm256_set1_ps (r.lengthTarget), lengthD = _mm256_set1_ps (r.lengthStart - r.lengthTarget);
        const __m256 depthT = _mm256_set1_ps (r.depthTarget), depthD = _mm256_set1_ps (r.depthStart - r.depthTarget);
        const __m256 stageT = _mm256_set1_ps (r.stageTarget), stageD = _mm256_set1_ps (r.stageStart - r.stageTarget);
        const __m256 gain = _mm256_set1_ps (r.gain), maxLength = _mm256_set1_ps (r.limit);
        const __m256 laneOffsets = _mm256_setr_ps (0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f);
        // Locals: the stores into the storage could otherwise alias what r and writePosition point at.
        float* const s = r.s;
        float* const samples = r.samples;
        const int n2 = r.n2, count = r.count;
        int w = writePosition;
        __m256 position = _mm256_add_ps (_mm256_set1_ps ((float) (w + n2)), laneOffsets);

        for (; n + 8 <= count && w + 8 <= n2; n += 8)
        {
            const __m256 q = _mm256_loadu_ps (r.decay + n);
            __m256 lengthZ = _mm256_add_ps (lengthT, tiny), depthZ = _mm256_add_ps (depthT, tiny);
            if constexpr (gliding)
            {
                lengthZ = _mm256_add_ps (_mm256_add_ps (lengthT, _mm256_mul_ps (lengthD, q)), tiny);
                depthZ = _mm256_add_ps (_mm256_add_ps (depthT, _mm256_mul_ps (depthD, q)), tiny);
            }
            const __m256 stage2 = _mm256_add_ps (_mm256_add_ps (stageT, _mm256_mul_ps (stageD, q)), tiny);
            const __m256 raw = _mm256_add_ps (_mm256_add_ps (lengthZ, _mm256_mul_ps (_mm256_mul_ps (depthZ, stage2), lengthZ)), tiny);
            const __m256 e = _mm256_min_ps (_mm256_max_ps (raw, one), maxLength);

            const __m256 p = _mm256_sub_ps (position, e);
            const __m256i i = _mm256_cvttps_epi32 (p);
            const __m256 f = _mm256_sub_ps (p, _mm256_cvtepi32_ps (i));
            __m256 before, after;
            readNeighbours (s, i, before, after);
            const __m256 delayed = _mm256_add_ps (_mm256_add_ps (before, _mm256_mul_ps (_mm256_sub_ps (after, before), f)), tiny);

            const __m256 x = _mm256_loadu_ps (samples + n);
            const __m256 y = _mm256_add_ps (_mm256_add_ps (_mm256_mul_ps (gain, x), tiny), delayed);
            const __m256 v = _mm256_add_ps (_mm256_sub_ps (x, _mm256_mul_ps (gain, y)), tiny);
            _mm256_storeu_ps (s + w, v);
            _mm256_storeu_ps (s + w + n2, v);
            _mm256_storeu_ps (samples + n, _mm256_sub_ps (_mm256_setzero_ps(), y));
            position = _mm256_add_ps (position, eight);
            if ((w += 8) >= n2)
            {
                w = 0;
                position = _mm256_add_ps (_mm256_set1_ps ((float) n2), laneOffsets);
            }
        }
        writePosition = w;
        return n;
    }

    __attribute__ ((target ("avx2"))) inline int allpassEightAtATime (const AllpassRun& r, int n, int& writePosition) noexcept
    {
        if (! (std::min (r.lengthStart, r.lengthTarget) >= 9.0f && r.limit >= 8.0f))
            return n;
        if (r.lengthStart != r.lengthTarget || r.depthStart != r.depthTarget)
            return allpassEightAtATime<true> (r, n, writePosition);
        return allpassEightAtATime<false> (r, n, writePosition);
    }

    // A plain delay's samples a group at a time at a settled distance e, no shorter than the
    // group (so no sample reads what the group writes), bit for bit as one by one; each loop
    // stops where the write would wrap and returns the first sample not done.

    int delayFourAtATime (const float* input, float* output, int n, int count, float* s, int n2, float e, int& writePosition) noexcept
    {
        const __m128 tiny = _mm_set1_ps (1.0e-20f), distance = _mm_set1_ps (e);
        const __m128 laneOffsets = _mm_setr_ps (0.0f, 1.0f, 2.0f, 3.0f);
        int w = writePosition;
        for (; n + 4 <= count && w + 4 <= n2; n += 4)
        {
            const __m128 p = _mm_sub_ps (_mm_add_ps (_mm_set1_ps ((float) (w + n2)), laneOffsets), distance);
            const __m128i i = _mm_cvttps_epi32 (p);
            const __m128 f = _mm_sub_ps (p, _mm_cvtepi32_ps (i));
            __m128 before, after;
            readNeighbours (s, i, before, after);
            const __m128 x = _mm_add_ps (_mm_loadu_ps (input + n), tiny);
            _mm_storeu_ps (output + n, _mm_add_ps (before, _mm_mul_ps (_mm_sub_ps (after, before), f)));
            _mm_storeu_ps (s + w, x);
            _mm_storeu_ps (s + w + n2, x);
            if ((w += 4) >= n2)
                w = 0;
        }
        writePosition = w;
        return n;
    }

    __attribute__ ((target ("avx2"))) int delayEightAtATime (const float* input, float* output, int count, float* s, int n2, float e, int& writePosition) noexcept
    {
        const __m256 tiny = _mm256_set1_ps (1.0e-20f), distance = _mm256_set1_ps (e);
        const __m256 laneOffsets = _mm256_setr_ps (0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f);
        int w = writePosition, n = 0;
        for (; n + 8 <= count && w + 8 <= n2; n += 8)
        {
            const __m256 p = _mm256_sub_ps (_mm256_add_ps (_mm256_set1_ps ((float) (w + n2)), laneOffsets), distance);
            const __m256i i = _mm256_cvttps_epi32 (p);
            const __m256 f = _mm256_sub_ps (p, _mm256_cvtepi32_ps (i));
            __m256 before, after;
            readNeighbours (s, i, before, after);
            const __m256 x = _mm256_add_ps (_mm256_loadu_ps (input + n), tiny);
            _mm256_storeu_ps (output + n, _mm256_add_ps (before, _mm256_mul_ps (_mm256_sub_ps (after, before), f)));
            _mm256_storeu_ps (s + w, x);
            _mm256_storeu_ps (s + w + n2, x);
            if ((w += 8) >= n2)
                w = 0;
        }
        writePosition = w;
        return n;
    }
}
#endif

ReverbDelayLine::ReverbDelayLine (float initialLength, float depth, float gain, float longest)
    : longestSeconds (longest)
{
    setSampleRate (44100.0f);
    init (initialLength, depth, gain);
    writePos = 0;
    randomTarget = randomStage1 = randomStage2 = 0.0f;
}

void ReverbDelayLine::init (float newLength, float depth, float gain) noexcept
{
    setLength (newLength);
    modulationDepth = depth;
    setAllpassGain (gain);
    smoothedLength = length;
    smoothedDepth = modulationDepth;
    randomStage1 = randomStage2 = 0.5f;
}

void ReverbDelayLine::setSampleRate (float sampleRate)
{
    // A read at effective length E touches the samples written E and E + 1 samples ago.
    const auto ringFor = [this] (float rate) { return (int) std::ceil ((double) longestSeconds * rate) + 2; };
    const float rate = std::max (44100.0f, sampleRate);
    const int newSize = ringFor (rate);
    // Room for 48 kHz from the start: the usual move from the constructor's 44.1 kHz to a
    // host's 48 kHz then reuses the storage instead of allocating every line again.
    if (newSize > capacity || storage == nullptr)
    {
        capacity = std::max (newSize, ringFor (48000.0f));
        storage = makeZeroedFloats (2 * (size_t) capacity);
        written = false;
        warm = false;
    }
    size = newSize;
    // Once for a new storage, then again only where the audio thread wrote.
    if (written || ! warm)
        writeZerosNow (storage.get(), 2 * (size_t) capacity);
    warm = true;
    written = false;
    readLimit = (float) (size - 1);
    rateFactor = (float) (2.0 * (1.0 - std::pow (0.5, 44100.0 / rate)));
    // The glide of 10000 samples at 44100 Hz takes as long in seconds at any rate (0.0001 x rateFactor ran fast above 44100 Hz and slow below).
    SampleRateContext context;
    context.setSampleRate (sampleRate);
    smoothing = (float) context.timeConstantCoefficient (0.0001);
    float decay = 1.0f;
    for (auto& d : smoothingDecay)
        d = decay *= 1.0f - smoothing;
    // A shorter line must not leave the write position or the lengths beyond its end.
    writePos %= size;
    length = std::min (length, (float) (size - 1));
    smoothedLength = std::min (smoothedLength, (float) (size - 1));
}

void ReverbDelayLine::seed (std::uint32_t a, std::uint32_t b) noexcept
{
    generatorA = a;
    generatorB = b;
}

void ReverbDelayLine::setLength (float newLength) noexcept
{
    if (! (newLength >= 1.0f))    // also NaN
        length = 1.0f;
    else if (newLength >= (float) size)
        length = (float) (size - 1);
    else
        length = newLength;
    countdown = 2.0f * length;
}

void ReverbDelayLine::setLengthImmediate (float newLength) noexcept
{
    setLength (newLength);
    smoothedLength = length;
    smoothedDepth = modulationDepth;
    randomStage1 = randomStage2 = 0.5f;
}

void ReverbDelayLine::clear() noexcept
{
    if (written)
        std::memset (storage.get(), 0, sizeof (float) * 2 * (size_t) capacity);
    written = false;
    readLimit = (float) (size - 1);
}

void ReverbDelayLine::clearReachable() noexcept
{
    // A read at effective length E touches the samples written E and E + 1 samples ago.
    const float reach = std::max (length, smoothedLength) * (1.0f + std::max (0.0f, std::max (modulationDepth, smoothedDepth)));
    const int span = std::min (size, (int) std::ceil (std::min (reach, (float) size)) + 2);
    clearRecentSamples (storage.get(), size, writePos, span);
    readLimit = std::min ((float) (size - 1), (float) (span - 1));
}

void ReverbDelayLine::allowLongerReads (int samplesWritten) noexcept
{
    readLimit = std::min ((float) (size - 1), readLimit + (float) samplesWritten);
}

inline float ReverbDelayLine::allpassSample (float x, float effectiveLength, float g, float* s, int n2, int& w) noexcept
{
    // Read before write; the result is -(g + z^-E) / (1 + g z^-E) applied to x.
    const float p = (float) (w + n2) - effectiveLength;
    const int i = (int) p;
    const float f = p - (float) i;
    const float delayed = s[i - 1] + (s[i] - s[i - 1]) * f + 1.0e-20f;
    const float y = g * x + 1.0e-20f + delayed;
    const float v = x - g * y + 1.0e-20f;
    s[w] = v;
    s[w + n2] = v;
    if (++w >= n2)
        w = 0;
    return -y;
}

template <bool wide>
__attribute__ ((always_inline)) inline void ReverbDelayLine::processAllpassClosedForm (float* samples, int count) noexcept
{
    const float g = allpassGain, limit = readLimit;
    const float length0 = smoothedLength, depth0 = smoothedDepth, stage2_0 = randomStage2;
    const float lengthTarget = length, depthTarget = modulationDepth, stage2Target = randomStage1;
    float* const s = storage.get();
    const int n2 = size;
    int w = writePos;

    int n = 0;
   #if PLIX_HAS_SSE2
    const AllpassRun run { samples, count, smoothingDecay, lengthTarget, length0, depthTarget, depth0,
                           stage2Target, stage2_0, g, limit, s, n2 };
    if constexpr (wide)
        n = allpassEightAtATime (run, n, w);
    if (n + 4 <= count)
        n = allpassFourAtATime (run, n, w);
   #endif

    for (; n < count; ++n)
    {
        const float q = smoothingDecay[n];
        const float lengthZ = lengthTarget + (length0 - lengthTarget) * q + 1.0e-20f;
        const float depthZ = depthTarget + (depth0 - depthTarget) * q + 1.0e-20f;
        const float stage2 = stage2Target + (stage2_0 - stage2Target) * q + 1.0e-20f;

        const float e = std::clamp (lengthZ + depthZ * stage2 * lengthZ + 1.0e-20f, 1.0f, limit);
        samples[n] = allpassSample (samples[n], e, g, s, n2, w);
    }

    // The random draw: when the countdown runs out at sample j, stage 1 turns to the new value.
    const float last = smoothingDecay[count - 1];
    float stage1 = randomTarget + (randomStage1 - randomTarget) * last + 1.0e-20f;
    if (countdown < (float) (count - 1))
    {
        const int j = countdown < 0.0f ? 0 : (int) countdown + 1;
        const float q = smoothingDecay[j];
        const float stage1AtDraw = randomTarget + (randomStage1 - randomTarget) * q + 1.0e-20f;
        countdown = 2.0f * (lengthTarget + (length0 - lengthTarget) * q + 1.0e-20f) - (float) (count - 1 - j);
        drawRandomTarget();
        stage1 = count - 1 > j ? randomTarget + (stage1AtDraw - randomTarget) * smoothingDecay[count - 2 - j] + 1.0e-20f
                               : stage1AtDraw;
    }
    else
    {
        countdown -= (float) count;
    }

    smoothedLength = lengthTarget + (length0 - lengthTarget) * last + 1.0e-20f;
    smoothedDepth = depthTarget + (depth0 - depthTarget) * last + 1.0e-20f;
    randomStage2 = stage2Target + (stage2_0 - stage2Target) * last + 1.0e-20f;
    randomStage1 = stage1;
    writePos = w;
    allowLongerReads (count);
}

void ReverbDelayLine::processAllpass (float* samples, int count) noexcept
{
    written = true;
    // With at most one random draw in the call, every smoothed value has a closed form
    // z_n = target + (z_0 - target) (1 - c)^(n + 1), so no sample waits for the one before.
    const float shortest = std::min (length, smoothedLength);
    if (count > maxClosedFormCount || 2.0f * shortest < (float) count + 2.0f)
    {
        processAllpassStepwise (samples, count);
        return;
    }
   #if PLIX_HAS_SSE2
    if (cpuHasAvx2())
    {
        processAllpassWide (samples, count);
        return;
    }
   #endif
    processAllpassClosedForm<false> (samples, count);
}

#if PLIX_HAS_SSE2
// The whole call compiled for AVX2, the eight-lane loop inlined: the reverb makes 28 of these
// calls every 32 samples, so what a call costs around its loop counts as much as the loop.
__attribute__ ((target ("avx2"), flatten)) void ReverbDelayLine::processAllpassWide (float* samples, int count) noexcept
{
    processAllpassClosedForm<true> (samples, count);
}
#endif

void ReverbDelayLine::drawRandomTarget() noexcept
{
    const std::uint32_t out = generatorB;
    generatorA ^= generatorB;
    generatorB = generatorA + generatorB;
    randomTarget = (float) (std::int32_t) out * 4.656612873077393e-10f * 0.5f + 0.5f;
}

void ReverbDelayLine::processAllpassStepwise (float* samples, int count) noexcept
{
    written = true;
    // Work on locals: stores into the storage could otherwise alias the members.
    const float c = smoothing, g = allpassGain, limit = readLimit;
    const float stage1AtStart = randomStage1;
    float lengthZ = smoothedLength, depthZ = smoothedDepth, stage1 = randomStage1, stage2 = randomStage2;
    float target = randomTarget, left = countdown;
    float* const s = storage.get();
    const int n2 = size;
    int w = writePos;

    for (int n = 0; n < count; ++n)
    {
        lengthZ = lengthZ - (lengthZ - length) * c + 1.0e-20f;
        depthZ = depthZ - (depthZ - modulationDepth) * c + 1.0e-20f;
        stage1 = stage1 - (stage1 - target) * c + 1.0e-20f;
        stage2 = stage2 - (stage2 - stage1AtStart) * c + 1.0e-20f;

        if (left < 0.0f)
        {
            left = 2.0f * lengthZ;
            randomTarget = target;
            drawRandomTarget();
            target = randomTarget;
        }
        else
        {
            left -= 1.0f;
        }

        const float e = std::clamp (lengthZ + depthZ * stage2 * lengthZ + 1.0e-20f, 1.0f, limit);
        samples[n] = allpassSample (samples[n], e, g, s, n2, w);
    }

    smoothedLength = lengthZ;
    smoothedDepth = depthZ;
    randomStage1 = stage1;
    randomStage2 = stage2;
    randomTarget = target;
    countdown = left;
    writePos = w;
    allowLongerReads (count);
}

void ReverbDelayLine::processInPlace (float* samples, int count) noexcept
{
    process (samples, samples, count);
}

void ReverbDelayLine::process (const float* input, float* output, int count) noexcept
{
    written = true;
    const float c = smoothing, limit = readLimit;
    float lengthZ = smoothedLength;
    float* const s = storage.get();
    const int n2 = size;
    int w = writePos;
    int n = 0;

   #if PLIX_HAS_SSE2
    // A settled length stays where it is (a glide ends where a step no longer moves it, which
    // need not be exactly the target), so groups of samples read at the same distance.
    const float e = std::clamp (lengthZ, 1.0f, limit);
    if (lengthZ - ((lengthZ - length) * c + 1.0e-20f) == lengthZ)
    {
        if (cpuHasAvx2() && e >= 8.0f)
            n = delayEightAtATime (input, output, count, s, n2, e, w);
        if (e >= 4.0f)
            n = delayFourAtATime (input, output, n, count, s, n2, e, w);
    }
   #endif

    for (; n < count; ++n)
    {
        lengthZ = lengthZ - ((lengthZ - length) * c + 1.0e-20f);
        const float x = input[n];
        const float p = (float) (w + n2) - std::clamp (lengthZ, 1.0f, limit);
        const int i = (int) p;
        const float f = p - (float) i;
        output[n] = s[i - 1] + (s[i] - s[i - 1]) * f;
        s[w] = x + 1.0e-20f;
        s[w + n2] = x + 1.0e-20f;
        if (++w >= n2)
            w = 0;
    }

    smoothedLength = lengthZ;
    writePos = w;
    allowLongerReads (count);
}
