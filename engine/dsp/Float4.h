#pragma once

#include <cstdint>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define PLIX_HAS_SSE2 1
#else
 #define PLIX_HAS_SSE2 0
#endif

/** Four floats worked on side by side, in plain code: the compiler vectorises it where it
    can. Every operation rounds exactly as the scalar expression it stands for, so a loop
    over four lanes gives the bits four scalar loops would. */
struct Float4Generic
{
    static constexpr int lanes = 4;
    alignas (16) float v[4];

    static Float4Generic broadcast (float x) noexcept { return { { x, x, x, x } }; }
    /** Lanes a, b, 0, 0. */
    static Float4Generic pair (float a, float b) noexcept { return { { a, b, 0.0f, 0.0f } }; }
    /** Reads four floats from a 16-byte aligned address. */
    static Float4Generic load (const float* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }
    void store (float* p) const noexcept
    {
        for (int i = 0; i < 4; ++i)
            p[i] = v[i];
    }

    friend Float4Generic operator+ (Float4Generic a, Float4Generic b) noexcept { return apply (a, b, [] (float x, float y) { return x + y; }); }
    friend Float4Generic operator- (Float4Generic a, Float4Generic b) noexcept { return apply (a, b, [] (float x, float y) { return x - y; }); }
    friend Float4Generic operator* (Float4Generic a, Float4Generic b) noexcept { return apply (a, b, [] (float x, float y) { return x * y; }); }
    friend Float4Generic operator/ (Float4Generic a, Float4Generic b) noexcept { return apply (a, b, [] (float x, float y) { return x / y; }); }

    /** Any address. */
    static Float4Generic loadUnaligned (const float* p) noexcept { return load (p); }
    void storeUnaligned (float* p) const noexcept { store (p); }

    /** a < b ? a : b and a > b ? a : b per lane: a NaN in either gives b. */
    static Float4Generic min (Float4Generic a, Float4Generic b) noexcept { return apply (a, b, [] (float x, float y) { return x < y ? x : y; }); }
    static Float4Generic max (Float4Generic a, Float4Generic b) noexcept { return apply (a, b, [] (float x, float y) { return x > y ? x : y; }); }

    /** Each lane rounded towards zero, for lanes within the int range. */
    Float4Generic truncated() const noexcept
    {
        Float4Generic r;
        for (int i = 0; i < 4; ++i)
            r.v[i] = (float) (int) v[i];
        return r;
    }

    /** Rows a, b, c, d become the columns. */
    static void transpose (Float4Generic& a, Float4Generic& b, Float4Generic& c, Float4Generic& d) noexcept
    {
        Float4Generic* rows[4] = { &a, &b, &c, &d };
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j)
                std::swap (rows[i]->v[j], rows[j]->v[i]);
    }

    /** a > b ? yes : no, and a >= b ? yes : no, per lane. */
    static Float4Generic ifGreater (Float4Generic a, Float4Generic b, Float4Generic yes, Float4Generic no) noexcept
    {
        for (int i = 0; i < 4; ++i)
            yes.v[i] = a.v[i] > b.v[i] ? yes.v[i] : no.v[i];
        return yes;
    }
    static Float4Generic ifGreaterEqual (Float4Generic a, Float4Generic b, Float4Generic yes, Float4Generic no) noexcept
    {
        for (int i = 0; i < 4; ++i)
            yes.v[i] = a.v[i] >= b.v[i] ? yes.v[i] : no.v[i];
        return yes;
    }

    /** table[i] per lane, i truncated from the lane and clamped to 0..last; NaN reads entry 0. */
    Float4Generic lookup (const float* table, float last) const noexcept
    {
        Float4Generic r;
        for (int i = 0; i < 4; ++i)
        {
            float x = v[i] > 0.0f ? v[i] : 0.0f;
            x = x < last ? x : last;
            r.v[i] = table[(int) x];
        }
        return r;
    }

private:
    template <typename Op>
    static Float4Generic apply (Float4Generic a, Float4Generic b, Op op) noexcept
    {
        Float4Generic r;
        for (int i = 0; i < 4; ++i)
            r.v[i] = op (a.v[i], b.v[i]);
        return r;
    }
};

/** Two vectors side by side, as one of twice the width: a loop over recursive filters then
    runs two independent chains of dependent steps, which the processor overlaps. */
template <typename F>
struct FloatPair
{
    static constexpr int lanes = 2 * F::lanes;
    F lo, hi;

    static FloatPair broadcast (float x) noexcept { return { F::broadcast (x), F::broadcast (x) }; }
    static FloatPair load (const float* p) noexcept { return { F::load (p), F::load (p + F::lanes) }; }
    void store (float* p) const noexcept
    {
        lo.store (p);
        hi.store (p + F::lanes);
    }

    friend FloatPair operator+ (FloatPair a, FloatPair b) noexcept { return { a.lo + b.lo, a.hi + b.hi }; }
    friend FloatPair operator- (FloatPair a, FloatPair b) noexcept { return { a.lo - b.lo, a.hi - b.hi }; }
    friend FloatPair operator* (FloatPair a, FloatPair b) noexcept { return { a.lo * b.lo, a.hi * b.hi }; }

    FloatPair lookup (const float* table, float last) const noexcept { return { lo.lookup (table, last), hi.lookup (table, last) }; }
};

#if PLIX_HAS_SSE2
/** The same four lanes in SSE2 registers. */
struct Float4Sse
{
    static constexpr int lanes = 4;
    __m128 v;

    static Float4Sse broadcast (float x) noexcept { return { _mm_set1_ps (x) }; }
    static Float4Sse pair (float a, float b) noexcept { return { _mm_setr_ps (a, b, 0.0f, 0.0f) }; }
    static Float4Sse load (const float* p) noexcept { return { _mm_load_ps (p) }; }
    void store (float* p) const noexcept { _mm_store_ps (p, v); }

    friend Float4Sse operator+ (Float4Sse a, Float4Sse b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
    friend Float4Sse operator- (Float4Sse a, Float4Sse b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
    friend Float4Sse operator* (Float4Sse a, Float4Sse b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
    friend Float4Sse operator/ (Float4Sse a, Float4Sse b) noexcept { return { _mm_div_ps (a.v, b.v) }; }

    static Float4Sse loadUnaligned (const float* p) noexcept { return { _mm_loadu_ps (p) }; }
    void storeUnaligned (float* p) const noexcept { _mm_storeu_ps (p, v); }

    // minps and maxps give their second operand when either is NaN, as the generic forms do.
    static Float4Sse min (Float4Sse a, Float4Sse b) noexcept { return { _mm_min_ps (a.v, b.v) }; }
    static Float4Sse max (Float4Sse a, Float4Sse b) noexcept { return { _mm_max_ps (a.v, b.v) }; }

    Float4Sse truncated() const noexcept { return { _mm_cvtepi32_ps (_mm_cvttps_epi32 (v)) }; }

    static void transpose (Float4Sse& a, Float4Sse& b, Float4Sse& c, Float4Sse& d) noexcept
    {
        _MM_TRANSPOSE4_PS (a.v, b.v, c.v, d.v);
    }

    static Float4Sse ifGreater (Float4Sse a, Float4Sse b, Float4Sse yes, Float4Sse no) noexcept
    {
        return blend (_mm_cmpgt_ps (a.v, b.v), yes, no);
    }
    static Float4Sse ifGreaterEqual (Float4Sse a, Float4Sse b, Float4Sse yes, Float4Sse no) noexcept
    {
        return blend (_mm_cmpge_ps (a.v, b.v), yes, no);
    }

    Float4Sse lookup (const float* table, float last) const noexcept
    {
        // max (x, 0) gives 0 for NaN, as x > 0 ? x : 0 does; min keeps x below last.
        const __m128 x = _mm_min_ps (_mm_max_ps (v, _mm_setzero_ps()), _mm_set1_ps (last));
        alignas (16) int32_t index[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (index), _mm_cvttps_epi32 (x));
        return { _mm_setr_ps (table[index[0]], table[index[1]], table[index[2]], table[index[3]]) };
    }

private:
    static Float4Sse blend (__m128 mask, Float4Sse yes, Float4Sse no) noexcept
    {
        return { _mm_or_ps (_mm_and_ps (mask, yes.v), _mm_andnot_ps (mask, no.v)) };
    }
};
using Float4 = Float4Sse;
#else
using Float4 = Float4Generic;
#endif

using Float8 = FloatPair<Float4>;
