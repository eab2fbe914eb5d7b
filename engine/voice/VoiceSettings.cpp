/*
 * Works out the ratios, levels and gain of the saw stack whenever one of its settings changes, so
 * a voice only has to read the results.
 */
#include "engine/voice/VoiceSettings.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Copy order: -4, -3, -2, -1, +1, +2, +3, +4.
    constexpr int stackSteps[8] = { -4, -3, -2, -1, 1, 2, 3, 4 };

    float stackWeight (float y) noexcept { return y > 1.0f ? 1.0f : std::max (y, 0.0f) + 1.0e-20f; }
}

void VoiceSettings::setStackDetune (float v) noexcept
{
    stackDetune = 3.0f * v * v * v + 0.001f;
    // Step 4 gives stackDetune / 12 octaves, so the outermost copies sit stackDetune semitones
    // away and the innermost a quarter of that.
    for (int i = 0; i < 8; ++i)
        stackRatios[i] = (float) std::pow (2.0, stackSteps[i] * (double) stackDetune / 48.0);
}

void VoiceSettings::setStackMix (float v) noexcept
{
    stackMix = v;
    const float x = 2.0f * v;
    for (int i = 0; i < 8; ++i)
        stackLevels[i] = stackWeight (x - 0.25f * (float) (std::abs (stackSteps[i]) - 1));
    // While the stack is off the gain stays 1; setStackOn derives it from the stored mix.
    if (stackOn)
        sawGain = 1.0f / (3.0f * v + 1.0f) + 1.0e-20f;
}

void VoiceSettings::setStackOn (bool on) noexcept
{
    stackOn = on ? 1 : 0;
    sawGain = on ? 1.0f / (3.0f * stackMix + 1.0f) : 1.0f;
}
