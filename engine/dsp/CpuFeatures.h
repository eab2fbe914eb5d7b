#pragma once

namespace CpuFeatures
{
    extern const bool avx2;
}

/** Whether the processor runs AVX2 code (checked once at load; false off x86). The effects
    take wider paths where it does; every path gives the same bits. */
inline bool cpuHasAvx2() noexcept { return CpuFeatures::avx2; }
