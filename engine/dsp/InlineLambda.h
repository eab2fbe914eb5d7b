#pragma once

/** Marks a lambda that must be inlined into its caller: the voice's per-sample loops are
    large enough that the compiler's growth limits would otherwise turn small helpers into
    calls, and which ones changes with every edit. Functions use JUCE's forcedinline. */
#if defined(__GNUC__) || defined(__clang__)
 #define PLIX_INLINE_LAMBDA __attribute__ ((always_inline))
#elif defined(_MSC_VER)
 #define PLIX_INLINE_LAMBDA [[msvc::forceinline]]
#else
 #define PLIX_INLINE_LAMBDA
#endif
