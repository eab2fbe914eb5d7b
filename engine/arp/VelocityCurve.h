#pragma once

#include <atomic>

/** A layer's note-on velocity response: seven curves precomputed as 128-entry tables
    (once per process, shared read-only), and the curve in use. setCurve may run on any
    thread while apply runs on the audio thread; only the curve index is shared. */
class VelocityCurve
{
public:
    static constexpr int numCurves = 7;
    static constexpr int numEntries = 128;
    static constexpr int linearCurve = 3;

    VelocityCurve();
    ~VelocityCurve() = default;

    /** Clamps to 0..6. */
    void setCurve (int newCurve) noexcept;
    int getCurve() const noexcept { return curve.load (std::memory_order_relaxed); }

    /** Shapes a velocity in 0..1; values outside (and NaN) are clamped to the table. */
    float apply (float velocity) const noexcept;

    /** The name shown in the choice list: "Convex 3" ... "Linear" ... "Concave 3". */
    static const char* getCurveName (int index) noexcept;

    float getEntry (int curveIndex, int entry) const noexcept { return table[curveIndex][entry]; }

private:
    struct Tables { float curves[numCurves][numEntries]; };
    static const Tables& sharedTables();

    const float (&table)[numCurves][numEntries];
    std::atomic<int> curve { linearCurve };
};
