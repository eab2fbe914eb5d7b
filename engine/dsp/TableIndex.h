#pragma once

/** Truncates x to a table index clamped to 0..last. NaN and -infinity give 0, +infinity
    gives last, so no table read is ever computed from a non-finite value. */
inline int tableIndex (double x, int last) noexcept
{
    if (! (x > 0.0))
        return 0;
    if (x >= (double) last)
        return last;
    return (int) x;
}
