#pragma once

#include <cstdint>

/** What a layer tells its voices at the start of each block: the shared LFO phases
    and how the block is cut where a clock-locked LFO restarts. The arrays belong to
    the layer and hold subBlockCount entries each. */
struct VoiceBlockHeader
{
    uint8_t handOverLfo1 = 0, handOverLfo2 = 0;
    float lfo1Phase = 0.0f, lfo2Phase = 0.0f;
    float lfo1Increment = 0.0f, lfo2Increment = 0.0f;
    uint8_t syncVariant = 0;
    int subBlockCount = 1;
    const int* subBlockLengths = nullptr;
    const int* restartLfo1 = nullptr;
    const int* restartLfo2 = nullptr;
};
