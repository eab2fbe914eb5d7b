#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/**
    Reading entries of zip archives that come from outside (skin packages, the factory
    preset archive) within a size limit, whatever sizes the archive declares, and only
    entries whose names are plain relative paths.
*/
struct ArchiveReader
{
    /** The whole entry into destination. Refused before inflating when the archive declares
        more than the limit, and while reading when it turns out longer after all (the
        declared size may lie); false also for a missing entry or one whose name is not safe.
        Never inflates more than the limit and one byte; bytesInflated, when given, is set to
        what it did inflate, for a refused entry too (a caller's budget for the whole archive).
        keepGoing, when given, is asked after each 64 KiB inflated (a thread's check for its
        exit): false stops the read there, and the entry counts as not read. */
    static bool readEntry (juce::ZipFile& archive, int index, juce::int64 limit, juce::MemoryBlock& destination,
                           juce::int64* bytesInflated = nullptr, const std::function<bool()>& keepGoing = nullptr);

    /** The first maxBytes of the entry into destination, or all of it when shorter, whatever size
        it declares: what a file's header needs without inflating the rest. False for a missing
        entry or one whose name is not safe. bytesInflated, when given, is set to what it inflated. */
    static bool readEntryStart (juce::ZipFile& archive, int index, juce::int64 maxBytes, juce::MemoryBlock& destination,
                                juce::int64* bytesInflated = nullptr);

    /** True for a plain relative path: valid UTF-8 without control characters or backslashes,
        not absolute (no leading "/" or "~", no drive letter), and made of real names only (no
        empty part, ".", ".."). One "/" at the end marks a folder entry. Anything else is
        skipped by every reader of archives, whatever it would mean to a file system. */
    static bool isSafeEntryName (const juce::String& name);
};
