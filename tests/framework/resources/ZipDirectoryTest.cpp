/*
 * Runs ZipDirectory::read and juce::ZipFile on the same archives and expects them to agree, then
 * checks how few bytes ZipDirectory reads from a file it cannot use. The helpers build an archive
 * in memory and patch copies of it by counting back from the end, so what they are given must end
 * with its 22-byte end record. Each patched archive goes into a scratch file, because both readers
 * are given a file and not a block of memory.
 */
#include "framework/resources/ZipDirectory.h"

#include "common/HostileArchiveShapes.h"
#include "common/RawNameZip.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    using Status = ZipDirectory::Status;

    // Entry i repeats a 9-character text 1 + i * 50 times, so the sizes are 9, 459, 909 and so on.
    // No two entries share a size, and a record matched to the wrong entry shows up.
    juce::MemoryBlock builtZip (int numEntries)
    {
        juce::ZipFile::Builder builder;

        for (int i = 0; i < numEntries; ++i)
        {
            const juce::String text = juce::String::repeatedString ("<Preset/>", 1 + i * 50);
            // The stream keeps its own copy (true), because text is gone after this pass while the
            // builder reads its streams later, in writeToStream().
            builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 9,
                              "Presets/P" + juce::String (i) + ".mvprst", juce::Time (2020, 0, 1, 0, 0));
        }

        juce::MemoryOutputStream out;
        builder.writeToStream (out, nullptr);
        return out.getMemoryBlock();
    }

    /** The archive with a comment of that many bytes after its end record (the last 22 bytes, without one). */
    juce::MemoryBlock withComment (juce::MemoryBlock zip, int commentBytes)
    {
        const auto size = zip.getSize();
        // The record's last two bytes hold the comment's length, low byte first. The block came in
        // by value, so the caller's archive stays as it was.
        zip[size - 2] = (char) (commentBytes & 0xff);
        zip[size - 1] = (char) ((commentBytes >> 8) & 0xff);
        juce::MemoryBlock comment ((size_t) commentBytes);
        comment.fillWith ('c');
        zip.append (comment.getData(), comment.getSize());
        return zip;
    }

    /** Changes the 4-byte value at that distance into the end record (16: the directory's offset). */
    juce::MemoryBlock withEndRecordInt (juce::MemoryBlock zip, int field, std::function<juce::uint32 (juce::uint32)> change)
    {
        // Holds for an archive without a comment; with one, the last 22 bytes would no longer be
        // the end record.
        auto* at = static_cast<char*> (zip.getData()) + zip.getSize() - 22 + field;
        const auto value = change (juce::ByteOrder::littleEndianInt (at));
        for (int i = 0; i < 4; ++i)
            at[i] = (char) ((value >> (8 * i)) & 0xff);
        return zip;
    }

    // Removes the file on the way out, also when a failed ASSERT returns early from the test.
    struct ScratchFile
    {
        ~ScratchFile() { file.deleteFile(); }
        const juce::File file { juce::File::createTempFile (".zip") };
    };
}

TEST (ZipDirectory, ReadsTheRecordsJuceZipFileReads)
{
    const auto plain = builtZip (3);
    auto lyingCount = plain;
    lyingCount[lyingCount.getSize() - 22 + 10] = 9;   // declares 9 entries, holds 3

    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
        int records;
    } cases[] = {
        { "entries of a builder", plain, 3 },
        { "raw names that are not UTF-8", plixtest::zipWithRawNames ({ { "\xdc/x", "a" }, { "Presets/\xff.mvprst", "b" } }), 2 },
        { "the longest comment", withComment (plain, 65535), 3 },
        { "an offset just past the directory's first signature", withEndRecordInt (plain, 16, [] (juce::uint32 v) { return v + 4; }), 3 },
        { "more entries declared than held", lyingCount, 3 },
        { "a directory offset past the end", withEndRecordInt (plain, 16, [] (juce::uint32) { return 0x7fffffffu; }), 0 },
    };

    ScratchFile scratch;

    for (const auto& c : cases)
    {
        ASSERT_TRUE (scratch.file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        const auto directory = ZipDirectory::read (scratch.file, 1 << 20);
        // Lives for one pass, so it is gone before the next pass replaces the file.
        juce::ZipFile zip (scratch.file);

        // An offset past the end counts as ok too: it gives zero records, not an error.
        EXPECT_EQ (directory.getStatus(), Status::ok) << c.name;
        // Must stop the test on a mismatch, since the loop below indexes the records by the entry
        // numbers of zip.
        ASSERT_EQ ((int) directory.getRecords().size(), zip.getNumEntries()) << c.name;
        // The written-out count catches the case where both readers are wrong in the same way.
        EXPECT_EQ ((int) directory.getRecords().size(), c.records) << c.name;

        for (int i = 0; i < zip.getNumEntries(); ++i)
        {
            const auto& record = directory.getRecords()[(size_t) i];
            EXPECT_EQ (record.declaredSize, zip.getEntry (i)->uncompressedSize) << c.name << ", entry " << i;
            EXPECT_GT (record.packedSize, 0) << c.name << ", entry " << i;

            // juce::ZipFile keeps a valid UTF-8 name's bytes as they are.
            if (zip.getEntry (i)->filename.startsWith ("Presets/P"))
            {
                EXPECT_EQ (record.nameBytes, (int) zip.getEntry (i)->filename.getNumBytesAsUTF8()) << c.name << ", entry " << i;
            }
        }
    }
}

TEST (ZipDirectory, LooksForTheEndRecordOnlyWhereItCanLieAndReadsNoDirectoryPastTheLimit)
{
    constexpr juce::int64 tailBytes = ZipDirectory::maxEndRecordDistance + 22;
    // A directory record takes at least 46 bytes plus its name of 17 or 18, so 40 entries need
    // over 2500 bytes: past the limit of 1024 below, far under 1 << 20.
    const auto plain = builtZip (40);
    ScratchFile scratch;

    // A file far larger than its tail: what is read stays the tail.
    ASSERT_TRUE (plixtest::HostileArchiveShapes::makeSparseFile (scratch.file, (juce::int64) 60 << 20));
    auto directory = ZipDirectory::read (scratch.file, 1 << 20);
    EXPECT_EQ (directory.getStatus(), Status::noEndRecord);
    EXPECT_EQ (directory.getNumBytesRead(), tailBytes);

    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
        juce::int64 maxDirectoryBytes;
        Status status;
    } cases[] = {
        { "no zip", juce::MemoryBlock (100000, true), 1 << 20, Status::noEndRecord },
        { "shorter than an end record", juce::MemoryBlock (10, true), 1 << 20, Status::noEndRecord },
        // The end record one byte farther from the end than the longest comment allows.
        { "an end record too far from the end", [&] { auto z = withComment (plain, 65535); z.append ("x", 1); return z; }(),
          1 << 20, Status::noEndRecord },
        { "a directory past the limit", plain, 1024, Status::directoryTooLarge },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (scratch.file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        directory = ZipDirectory::read (scratch.file, c.maxDirectoryBytes);
        EXPECT_EQ (directory.getStatus(), c.status) << c.name;
        // A failed read leaves no partial list behind.
        EXPECT_TRUE (directory.getRecords().empty()) << c.name;
        // The tail, and for the directory the 4 bytes at its offset.
        EXPECT_LE (directory.getNumBytesRead(), juce::jmin ((juce::int64) c.bytes.getSize(), tailBytes) + 4) << c.name;
    }
}
