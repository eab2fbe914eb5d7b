#pragma once

/** One step of the engine's parameter smoothing: z moves the fraction c of the way
    to its target; the 1e-20 keeps a settled value away from denormals. */
template <typename T>
inline T smoothTowards (T z, T target, T c) noexcept
{
    return z - ((z - target) * c + (T) 1.0e-20);
}

/** A value that glides to its target once per sample (c is the caller's smoothing factor). */
struct Smoother
{
    float current = 0.0f;
    float target = 0.0f;

    void setTarget (float newTarget) noexcept { target = newTarget; }
    void snap() noexcept { current = target; }
    float next (float c) noexcept { return current = smoothTowards (current, target, c); }
};
