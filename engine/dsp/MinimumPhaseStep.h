#pragma once

#include <cstddef>
#include <vector>

/** Band-limited unit steps from a linear-phase low-pass impulse: the impulse is turned into
    its minimum-phase twin by the real cepstrum, then integrated and scaled to end at 1.
    The oscillators' step table and the decimator's step residual are both built with it,
    once per process, never on the audio thread. */
namespace MinimumPhaseStep
{
    /** Spectrum magnitudes are raised to max (absolute, relative x peak magnitude) before
        the log, which keeps the log finite at the spectrum's zeros. */
    struct MagnitudeFloor
    {
        double absolute = 0.0;
        double relative = 0.0;
    };

    /** The step, as long as the impulse: the running sum of the minimum-phase impulse
        divided by its total, so it starts near 0 and its last entry is exactly 1.
        transformSize must be a power of two of at least twice the impulse's length: the
        padding keeps cepstral time aliasing down. */
    std::vector<double> fromImpulse (const std::vector<double>& impulse, size_t transformSize,
                                     MagnitudeFloor floor);
}
