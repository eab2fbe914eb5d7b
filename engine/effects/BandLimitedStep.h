#pragma once

/** The decimator's step residual: a minimum-phase band-limited unit step minus the unit step,
    sampled 128 times per sample over 33 samples. It starts at -1 and ends at exactly 0.
    Built once per process on first use (never on the audio thread) and shared read-only. */
class BandLimitedStep
{
public:
    static constexpr int oversampling = 128;
    static constexpr int size = 4229;
    static constexpr int lastPhase = 4227;   // phases stop here, so index + 1 stays in the table

    static const double* residual();
};
