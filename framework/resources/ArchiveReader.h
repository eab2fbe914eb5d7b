#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

class WorkMeter;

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

    /** An archive's entries by exact name (with case), indexed once, so that a lookup costs about
        one comparison however many entries there are, found or not (juce::ZipFile's own lookup
        compares every entry). The hash is seeded per index: names chosen to collide cannot be
        chosen ahead. Equal names: the first entry, as juce::ZipFile finds it. */
    class NameIndex
    {
    public:
        /** Charges the meter, when given, one entry compared per entry indexed. */
        explicit NameIndex (const juce::ZipFile& archive, WorkMeter* meter = nullptr);

        /** The entry's index, or -1. Charges the meter, when given, the entries compared: at least one,
            a missing name as much as a found one. */
        int find (const juce::String& name, WorkMeter* meter = nullptr) const;

    private:
        juce::uint64 hashOf (const juce::String& name) const noexcept;

        const juce::ZipFile& archive;
        const juce::uint64 seed;
        std::vector<int> slots;             // entry index + 1, 0 when empty; a power of two
        std::vector<juce::uint64> hashes;   // per slot
    };
};
