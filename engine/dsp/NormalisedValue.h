#pragma once

/** Setters accept only normalised values; anything else (NaN included) is ignored. */
inline bool isNormalisedValue (double v) noexcept
{
    return v >= 0.0 && v <= 1.0;
}
