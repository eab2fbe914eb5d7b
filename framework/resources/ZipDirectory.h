#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/**
    A zip file's end record and central directory, read within bounds before juce::ZipFile
    opens the file, and found as it will find them.

    juce::ZipFile looks for the end record in the file's last megabyte; without one it reads
    the whole file into memory as if it were the directory (a sparse file of gigabytes costs
    gigabytes). With one, it reads everything from the directory to the end of the file at
    once. Here the end record is looked for only where it can lie, in the last 65,557 bytes
    (the record and the longest comment), and the directory is read only when it and what
    follows it are within a limit. The records come out in juce::ZipFile's order, so record i
    describes its entry i; they give what its entries do not: the length of each name in
    bytes and the size of each entry's data in the archive.
*/
class ZipDirectory
{
public:
    /** The end record's 22 bytes and the longest comment after it. */
    static constexpr juce::int64 maxEndRecordDistance = 22 + 65535;

    enum class Status
    {
        ok,
        unreadable,         // the file could not be opened or read
        noEndRecord,        // none in the last 65,557 bytes: damaged, or no zip at all
        directoryTooLarge   // the directory and what follows it pass the limit
    };

    struct Record
    {
        int nameBytes = 0;
        juce::int64 packedSize = 0;     // the entry's data as stored: what inflating it reads
        juce::int64 declaredSize = 0;   // what it says it inflates to
    };

    /** Reads at most the file's last 65,557 bytes (and 22 more that juce::ZipFile looks at
        with them), then the directory when it and what follows it are at most maxDirectoryBytes. */
    static ZipDirectory read (const juce::File& zipFile, juce::int64 maxDirectoryBytes);
    /** The same over a stream positioned anywhere (an archive held in memory). */
    static ZipDirectory read (juce::InputStream& in, juce::int64 maxDirectoryBytes);

    Status getStatus() const noexcept                  { return status; }
    /** The number of entries the end record declares (juce::ZipFile reads at most that many). */
    int getNumEntriesDeclared() const noexcept         { return numEntriesDeclared; }
    /** What juce::ZipFile reads at once: from the directory to the end of the file. */
    juce::int64 getDirectoryBytes() const noexcept     { return directoryBytes; }
    const std::vector<Record>& getRecords() const noexcept { return records; }
    /** What this read took from the file. */
    juce::int64 getNumBytesRead() const noexcept       { return bytesRead; }

private:
    Status status = Status::unreadable;
    int numEntriesDeclared = 0;
    juce::int64 directoryBytes = 0, bytesRead = 0;
    std::vector<Record> records;
};
