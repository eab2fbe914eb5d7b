/*
 * Holds zeroed float blocks, singly or as a left and right pair. An empty buffer hands out a null
 * pointer, so setSize has to come before any sample access. A pointer from get() lasts only until
 * the size changes or free() runs.
 */
#pragma once

#include <cstring>
#include <memory>

/** A plain float work buffer. setSize reallocates only when the size changes
    and always leaves the samples zeroed. */
class SampleBuffer
{
public:
    explicit SampleBuffer (int size = 0) { setSize (size); }

    void setSize (int newSize)
    {
        if (newSize < 0)
            newSize = 0;
        if (newSize != size)
        {
            /* The old block goes before the new one is requested, so the two never take up memory
               together. */
            data.reset();
            size = newSize;
            if (size > 0)
                data.reset (new float[(size_t) size]);
        }
        clear();
    }

    void clear() noexcept
    {
        if (data != nullptr)
            std::memset (data.get(), 0, sizeof (float) * (size_t) size);
    }

    /* The size returns to 0 too, so a later setSize to the former length sees a change and
       allocates again. */
    void free() { data.reset(); size = 0; }

    float* get() noexcept { return data.get(); }
    const float* get() const noexcept { return data.get(); }
    int getSize() const noexcept { return size; }

private:
    std::unique_ptr<float[]> data;
    int size = 0;
};

/** Two SampleBuffers of one size: left and right. */
class StereoSampleBuffer
{
public:
    explicit StereoSampleBuffer (int size = 0) { setSize (size); }

    void setSize (int newSize) { left.setSize (newSize); right.setSize (newSize); }
    void clear() noexcept { left.clear(); right.clear(); }
    void free() { left.free(); right.free(); }

    float* getLeft() noexcept { return left.get(); }
    float* getRight() noexcept { return right.get(); }
    const float* getLeft() const noexcept { return left.get(); }
    const float* getRight() const noexcept { return right.get(); }
    int getSize() const noexcept { return left.getSize(); }

private:
    SampleBuffer left, right;
};
