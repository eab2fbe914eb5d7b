#include "framework/resources/ZipDirectory.h"

#include <cstring>

namespace
{
    constexpr juce::uint32 endRecordSignature = 0x06054b50, directoryRecordSignature = 0x02014b50;
    constexpr int endRecordBytes = 22, directoryRecordBytes = 46;

    juce::uint32 readInt (const void* bytes)     { return juce::ByteOrder::littleEndianInt (bytes); }
    juce::uint16 readShort (const void* bytes)   { return juce::ByteOrder::littleEndianShort (bytes); }

    /** The 4 bytes at position, or 0 when they cannot be read (as juce::InputStream::readInt gives). */
    juce::uint32 readIntAt (juce::InputStream& in, juce::int64 position, juce::int64& bytesRead)
    {
        char bytes[4] = {};
        const bool read = in.setPosition (position) && in.read (bytes, 4) == 4;
        bytesRead += read ? 4 : 0;
        return read ? readInt (bytes) : 0;
    }
}

ZipDirectory ZipDirectory::read (const juce::File& zipFile, juce::int64 maxDirectoryBytes)
{
    juce::FileInputStream in (zipFile);

    if (in.failedToOpen())
        return {};

    return read (in, maxDirectoryBytes);
}

ZipDirectory ZipDirectory::read (juce::InputStream& in, juce::int64 maxDirectoryBytes)
{
    ZipDirectory result;
    const auto length = in.getTotalLength();

    // The last 65,557 bytes, and the 22-byte window that juce::ZipFile reads across their start.
    const auto tailStart = juce::jmax ((juce::int64) 0, length - maxEndRecordDistance - endRecordBytes);
    juce::MemoryBlock tail;

    if (! in.setPosition (tailStart) || in.readIntoMemoryBlock (tail, (ssize_t) (length - tailStart)) != (size_t) (length - tailStart))
        return result;

    result.bytesRead = (juce::int64) tail.getSize();
    const auto* tailBytes = static_cast<const char*> (tail.getData());
    result.status = Status::noEndRecord;

    // As juce::ZipFile looks: 22-byte windows from the end backwards (the last one clamped to
    // the file's start), each searched from its first byte, with the first 4 bytes of the window
    // after it behind it. Its first find is its end record; here it counts only when it lies
    // within the last 65,557 bytes.
    juce::int64 endRecord = -1;
    char window[endRecordBytes + 10] = {};

    for (auto position = length; position > tailStart && endRecord < 0;)
    {
        position = juce::jmax ((juce::int64) 0, position - endRecordBytes);

        if (length - position < endRecordBytes)
            return result;

        std::memcpy (window + endRecordBytes, window, 4);
        std::memcpy (window, tailBytes + (position - tailStart), (size_t) endRecordBytes);

        for (int i = 0; i < endRecordBytes && endRecord < 0; ++i)
            if (readInt (window + i) == endRecordSignature)
                endRecord = position + i;

        if (position <= length - maxEndRecordDistance)
            break;
    }

    if (endRecord < 0 || endRecord < length - maxEndRecordDistance || endRecord + endRecordBytes > length)
        return result;

    const auto* record = tailBytes + (endRecord - tailStart);
    result.numEntriesDeclared = readShort (record + 10);
    auto offset = (juce::int64) readInt (record + 16);

    // juce::ZipFile's allowance for archives whose offset points just past the directory's first signature.
    if (offset >= 4 && readIntAt (in, offset, result.bytesRead) != directoryRecordSignature
        && readIntAt (in, offset - 4, result.bytesRead) == directoryRecordSignature)
        offset -= 4;

    result.status = Status::ok;

    // Where juce::ZipFile then finds no entries.
    if (offset >= length)
        return result;

    result.directoryBytes = length - offset;

    if (result.directoryBytes > maxDirectoryBytes)
    {
        result.status = Status::directoryTooLarge;
        return result;
    }

    juce::MemoryBlock directory;

    if (! in.setPosition (offset) || in.readIntoMemoryBlock (directory, (ssize_t) result.directoryBytes) != (size_t) result.directoryBytes)
    {
        result.status = Status::unreadable;
        return result;
    }

    result.bytesRead += result.directoryBytes;

    // Record by record, as juce::ZipFile takes them: it stops at the first that does not fit.
    const auto* bytes = static_cast<const char*> (directory.getData());
    const auto size = (size_t) result.directoryBytes;
    size_t position = 0;

    for (int i = 0; i < result.numEntriesDeclared && position + directoryRecordBytes <= size; ++i)
    {
        const auto* entry = bytes + position;
        const int nameBytes = readShort (entry + 28);

        if (position + directoryRecordBytes + (size_t) nameBytes > size)
            break;

        result.records.push_back ({ nameBytes, (juce::int64) readInt (entry + 20), (juce::int64) readInt (entry + 24) });
        position += (size_t) directoryRecordBytes + (size_t) nameBytes + readShort (entry + 30) + readShort (entry + 32);
    }

    return result;
}
