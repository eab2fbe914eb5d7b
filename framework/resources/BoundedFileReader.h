#pragma once

#include <juce_core/juce_core.h>

/**
    Reading files named from outside (settings, maps, presets, skin packages) within a size limit,
    whatever size the file system reports. Only regular files are read: a device such as /dev/zero,
    a pipe or a kernel file (/proc, /sys) reports a size of 0 and then gives bytes without end, and
    opening a pipe waits for a writer. The type is checked on the path, the file is opened without
    waiting, checked again on what was opened, and at most limit + 1 bytes are read.
*/
struct BoundedFileReader
{
    enum class Failure { none, missing, notRegularFile, tooLarge, unreadable };

    /** The whole file into destination (emptied first). False when it is missing, not a regular
        file, unreadable, or longer than limit bytes, which is found after reading limit + 1 bytes
        at most; destination is then empty. */
    static bool read (const juce::File& file, juce::int64 limit, juce::MemoryBlock& destination,
                      Failure* failure = nullptr);

    /** For readers that open the file themselves (juce::ZipFile): true when the path names a
        regular file, through links, of at most limit bytes. */
    static bool isRegularFileWithin (const juce::File& file, juce::int64 limit, Failure* failure = nullptr);

    /** Bytes read by read() in this process so far, every file and thread together. */
    static juce::int64 getTotalBytesRead() noexcept;
};
