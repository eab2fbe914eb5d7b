#pragma once

namespace CpuFeatures
{
    /** Whether the processor runs AVX2 code (checked once at load; false off x86). The effects
        take wider paths where it does; every path gives the same bits, which tests check by
        clearing it. */
    extern bool avx2;
}

inline bool cpuHasAvx2() noexcept { return CpuFeatures::avx2; }
