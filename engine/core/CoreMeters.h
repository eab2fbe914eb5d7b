#pragma once

#include <atomic>
#include <cstdint>

#include "engine/dsp/SampleRateContext.h"

/** The level meters and clip indicators of the eight layers and the three global effects.
    The render feeds the layers' held peaks once per block (from the block's last sample)
    and the effect returns sample by sample; peaks and holds decay per sample. Publishing
    writes atomics that the editor reads on the message thread without the engine's lock.
    Order of the 16 layer values: layer 0 left .. layer 7 left, layer 0 right .. layer 7 right;
    of the 6 effect values: FX1 L, FX1 R, FX2 L, FX2 R, FX3 L, FX3 R. */
class CoreMeters
{
public:
    static constexpr int numLayerValues = 16;
    static constexpr int numFxValues = 6;

    CoreMeters() noexcept;

    void prepare (const SampleRateContext& context) noexcept;

    /** A level-scaled last sample of an active layer: raises the held peak when greater. */
    void takeLayerPeak (int layer, float left, float right) noexcept;

    /** Decays peaks and holds over count samples; fx holds the six effect return channels
        (after pan and level), whose samples above 1.0 light the effect's clip hold; a null
        channel is an effect that did not run (silence). */
    void advance (const float* const fx[numFxValues], int count) noexcept;

    /** Writes the display values and clip flags where the editor reads them. */
    void publish() noexcept;

    // Any thread.
    void getLayerMeterLevels (float* out16) const noexcept;
    void getLayerClipFlags (uint8_t* out16) const noexcept;
    void getFxClipFlags (uint8_t* out6) const noexcept;

    float getPeak (int index) const noexcept { return peaks[index]; }
    float getLayerClipHold (int index) const noexcept { return layerHolds[index]; }
    float getFxClipHold (int index) const noexcept { return fxHolds[index]; }

    /** The meter's shape of a held peak. */
    static float displayValue (float peak) noexcept { return (peak + 0.0074724043f) / (peak + 0.14627472f) + 1.0e-20f; }

private:
    bool layerValueSettled (int index) const noexcept;

    float peaks[numLayerValues] {};
    float layerHolds[numLayerValues] {};
    float fxHolds[numFxValues] {};
    float peakDecay = 0.0005f;
    float holdDecrement = 0.00002f;

    std::atomic<float> publishedLevels[numLayerValues];
    std::atomic<int> publishedLayerClips[numLayerValues];
    std::atomic<int> publishedFxClips[numFxValues];
};
