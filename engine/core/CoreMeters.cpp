#include "engine/core/CoreMeters.h"

#include <algorithm>

#include "engine/dsp/Float4.h"

CoreMeters::CoreMeters() noexcept
{
    for (auto& v : publishedLevels) v.store (0.0f);
    for (auto& v : publishedLayerClips) v.store (0);
    for (auto& v : publishedFxClips) v.store (0);
}

void CoreMeters::prepare (const SampleRateContext& context) noexcept
{
    peakDecay = context.verySlowSmoothingF;
    // A clip indicator stays lit about 0.567 s at any rate.
    holdDecrement = (float) (0.00002 * context.inverseRatio);
}

void CoreMeters::takeLayerPeak (int layer, float left, float right) noexcept
{
    // Signed comparison: a negative last sample does not raise the peak.
    peaks[layer] = std::max (peaks[layer], left + 1.0e-20f);
    peaks[layer + 8] = std::max (peaks[layer + 8], right + 1.0e-20f);
}

namespace
{
    /** Whether a sample is above 1.0 (NaN is not): no clip to hold. The largest of each lane,
        where a NaN sample leaves the lane as it was. */
    bool anyAboveOne (const float* x, int count) noexcept
    {
        Float4 largest = Float4::broadcast (0.0f);
        int i = 0;
        for (; i + Float4::lanes <= count; i += Float4::lanes)
            largest = Float4::max (Float4::loadUnaligned (x + i), largest);
        alignas (16) float lanes[Float4::lanes];
        largest.store (lanes);
        bool above = false;
        for (float v : lanes)
            above = above || v > 1.0f;
        for (; i < count; ++i)
            above = above || x[i] > 1.0f;
        return above;
    }
}

void CoreMeters::advance (const float* const fx[numFxValues], int count) noexcept
{
    const float c = peakDecay, d = holdDecrement;

    // Each value on its own; one at the fixed point of its decay with its hold run down only
    // holds its clip at -d, which a run of samples would leave as it is. A value whose hold
    // rests and whose peak cannot reach the clip level only falls: those decay four at a time
    // in the lanes of a vector, the same arithmetic per lane.
    int falling[numLayerValues];
    int numFalling = 0;
    for (int j = 0; j < numLayerValues; ++j)
    {
        if (layerValueSettled (j))
        {
            layerHolds[j] = -d;
            continue;
        }
        float peak = peaks[j], hold = layerHolds[j];
        if (hold <= 0.0f && ! (peak - c * peak + 1.0e-20f > 1.5f))
        {
            falling[numFalling++] = j;
            continue;
        }
        for (int i = 0; i < count; ++i)
        {
            peak = peak - c * peak + 1.0e-20f;
            // Held at 0 from below, so a long silence cannot push a hold out of float reach.
            hold = std::max (peak > 1.5f ? 1.0f : hold, 0.0f) - d;
        }
        peaks[j] = peak;
        layerHolds[j] = hold;
    }

    const Float4 decay = Float4::broadcast (c), tiny = Float4::broadcast (1.0e-20f);
    for (int g = 0; g < numFalling; g += Float4::lanes)
    {
        const int lanes = std::min (Float4::lanes, numFalling - g);
        alignas (16) float values[Float4::lanes] {};
        for (int k = 0; k < lanes; ++k)
            values[k] = peaks[falling[g + k]];
        Float4 peak = Float4::load (values);
        for (int i = 0; i < count; ++i)
            peak = peak - decay * peak + tiny;
        peak.store (values);
        for (int k = 0; k < lanes; ++k)
        {
            peaks[falling[g + k]] = values[k];
            if (count > 0)
                layerHolds[falling[g + k]] = -d;
        }
    }

    // Each effect channel on its own: a short scalar chain, no gather across the six.
    // A stopped effect (no channel given) only lets its holds run down.
    for (int j = 0; j < numFxValues; ++j)
    {
        const float* x = fx[j];
        float hold = fxHolds[j];
        if (hold <= 0.0f && (x == nullptr || ! anyAboveOne (x, count)))
            hold = x == nullptr || count > 0 ? -d : hold;
        else if (x == nullptr)
            for (int i = 0; i < count; ++i)
                hold = std::max (hold, 0.0f) - d;
        else
            for (int i = 0; i < count; ++i)
                hold = std::max (x[i] > 1.0f ? 1.0f : hold, 0.0f) - d;
        fxHolds[j] = hold;
    }
}

bool CoreMeters::layerValueSettled (int j) const noexcept
{
    return peaks[j] - peakDecay * peaks[j] + 1.0e-20f == peaks[j] && layerHolds[j] <= 0.0f;
}

void CoreMeters::publish() noexcept
{
    for (int j = 0; j < numLayerValues; ++j)
    {
        publishedLevels[j].store (displayValue (peaks[j]), std::memory_order_relaxed);
        publishedLayerClips[j].store (layerHolds[j] > 0.5f ? 1 : 0, std::memory_order_relaxed);
    }
    for (int j = 0; j < numFxValues; ++j)
        publishedFxClips[j].store (fxHolds[j] > 0.5f ? 1 : 0, std::memory_order_relaxed);
}

void CoreMeters::getLayerMeterLevels (float* out16) const noexcept
{
    for (int j = 0; j < numLayerValues; ++j)
        out16[j] = publishedLevels[j].load (std::memory_order_relaxed);
}

void CoreMeters::getLayerClipFlags (uint8_t* out16) const noexcept
{
    for (int j = 0; j < numLayerValues; ++j)
        out16[j] = publishedLayerClips[j].load (std::memory_order_relaxed) == 1 ? 1 : 0;
}

void CoreMeters::getFxClipFlags (uint8_t* out6) const noexcept
{
    for (int j = 0; j < numFxValues; ++j)
        out6[j] = publishedFxClips[j].load (std::memory_order_relaxed) == 1 ? 1 : 0;
}
