/*
 * Checks that ArchiveReader judges entry names, bounds how much it inflates and looks names up
 * cheaply. The archives are built in memory, some with raw bytes as names, and opened through
 * juce::ZipFile. One table of names drives two tests: first the name check alone, then the reads,
 * which must refuse the same names. The later tests measure cost through inflated bytes, stop
 * questions and a WorkMeter, so a right answer reached by too much work still fails.
 */
#include "framework/resources/ArchiveReader.h"

#include "framework/resources/WorkMeter.h"

#include "common/RawNameZip.h"

#include <gtest/gtest.h>

namespace
{
    struct EntryNameCase
    {
        // Raw bytes rather than a juce::String, because several cases are not valid UTF-8 and must
        // reach the archive unchanged.
        std::string name;
        bool safe;
        const char* why;
    };

    // The position in this table is also the entry's index in the archive that
    // EntriesWithUnsafeNamesAreNotRead builds, so both tests take new rows without further
    // changes.
    const EntryNameCase entryNameCases[] = {
        { "Presets/Pad.mvprst", true, "a preset in a kind folder" },
        { "Presets/Pads/Warm Pad.mvprst", true, "a sub-folder" },
        { "Presets/", true, "a folder entry" },
        { "skin.xml", true, "a file at the top" },
        { "Timbres/\xc3\xa9t\xc3\xa9 \xe2\x99\xab.mvtmbr", true, "two- and three-byte UTF-8" },
        { "a/~b/.hidden..x", true, "dots and tildes inside names" },
        { "", false, "empty" },
        { "/", false, "the root" },
        { "/etc/passwd", false, "absolute" },
        { "~/x", false, "the home folder" },
        { "~", false, "the home folder alone" },
        { "C:x", false, "a drive letter" },
        { "..", false, "the parent" },
        { "../x", false, "up and out" },
        { "Presets/../../x", false, "up through a kind folder" },
        { "Presets/..", false, "the parent at the end" },
        { ".", false, "the folder itself" },
        { "./x", false, "a part that names itself" },
        { "Presets/./x", false, "a part that names itself inside" },
        { "Presets//x", false, "an empty part" },
        { "Presets/x//", false, "two slashes at the end" },
        { "Presets\\x", false, "a backslash" },
        { "..\\x", false, "up through a backslash" },
        { "Presets/x\ny", false, "a line end" },
        { "Presets/x\x1f", false, "a control character" },
        { "Presets/x\x7f", false, "delete" },
        { "Presets/x\xc2\x85", false, "a C1 control character" },
        { "\xdc/x", false, "a lead byte before a slash" },
        { "Presets/x\xdc", false, "a lead byte at the end" },
        { "Presets/\xff.mvprst", false, "a byte that is never UTF-8" },
        { "Presets/\x80.mvprst", false, "a lone continuation byte" },
        { "Presets/\xc0\xaf.mvprst", false, "an overlong slash" },
        { "Presets/\xed\xa0\x80.mvprst", false, "a surrogate" },
        { "Presets/\xf4\x90\x80\x80.mvprst", false, "past U+10FFFF" },
        { "Presets/\xe2\x99", false, "a cut-off sequence" },
    };
}

TEST (ArchiveReader, EntryNamesThatAreNoPlainRelativePathAreNotSafe)
{
    for (const auto& c : entryNameCases)
    {
        // As juce::ZipFile makes an entry's name from its bytes.
        const auto name = juce::String::fromUTF8 (c.name.data(), (int) c.name.size());
        EXPECT_EQ (ArchiveReader::isSafeEntryName (name), c.safe) << c.why << ": " << juce::String::toHexString (c.name.data(), (int) c.name.size());
    }
}

TEST (ArchiveReader, EntriesWithUnsafeNamesAreNotRead)
{
    std::vector<plixtest::RawZipEntry> entries;

    // The text is built before the entry is added, so row 0 holds "content of 0" and each row has
    // its own content; a read of the wrong entry would show.
    for (const auto& c : entryNameCases)
        entries.emplace_back (c.name, "content of " + std::to_string (entries.size()));

    const auto bytes = plixtest::zipWithRawNames (entries);
    // The stream refers to bytes without copying them, so bytes must outlive zip; the final true
    // makes zip delete the stream.
    juce::ZipFile zip (new juce::MemoryInputStream (bytes, false), true);
    // The loop below indexes the table by entry number, so a dropped entry would pair names with
    // the wrong expectation.
    ASSERT_EQ (zip.getNumEntries(), (int) entries.size());

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto& c = entryNameCases[i];
        juce::MemoryBlock read;
        EXPECT_EQ (ArchiveReader::readEntry (zip, i, 1024, read), c.safe) << c.why;
        juce::MemoryBlock start;
        // The name check has to guard this path as well: four bytes of an unsafely named entry are
        // refused just like the whole.
        EXPECT_EQ (ArchiveReader::readEntryStart (zip, i, 4, start), c.safe) << c.why;

        if (c.safe)
        {
            EXPECT_EQ (read.toString(), juce::String (entries[(size_t) i].second)) << c.why;
        }
    }
}

TEST (ArchiveReader, AReadAskedToStopEndsWithinAChunk)
{
    // One entry that inflates to 1 MiB: sixteen chunks, each followed by the question.
    constexpr juce::uint32 size = 1024 * 1024;
    const auto bytes = plixtest::zipWithOverlappingEntries ({}, { "Presets/Big.mvprst" }, plixtest::deflatedZeros (size), size);
    juce::ZipFile zip (new juce::MemoryInputStream (bytes, false), true);

    // The counter is raised before it is compared, so it starts at 1 and never equals 0: stopAt 0
    // stands for a read that is never told to stop.
    for (const int stopAt : { 1, 5, 0 })
    {
        int asked = 0;
        juce::int64 inflated = 0;
        juce::MemoryBlock read;
        const bool whole = ArchiveReader::readEntry (zip, 0, size, read, &inflated, [&] { return ++asked != stopAt; });

        EXPECT_EQ (whole, stopAt == 0) << stopAt;
        // A chunk is 65536 bytes: stopping at the fifth question leaves 5 * 65536 = 327680 bytes
        // inflated, while the full read asks 1048576 / 65536 = 16 times.
        EXPECT_EQ (asked, stopAt == 0 ? 16 : stopAt) << stopAt;
        EXPECT_EQ (inflated, stopAt == 0 ? (juce::int64) size : stopAt * 65536) << stopAt;
    }
}

TEST (ArchiveReader, TheStartOfAnEntryInflatesNoFurtherThanAsked)
{
    // 8 MiB of zeros deflate to a few KB: reading its header must not cost the rest.
    juce::MemoryBlock zeros (8 << 20, true), shortText ("short", 5);
    juce::ZipFile::Builder builder;
    builder.addEntry (new juce::MemoryInputStream (zeros, false), 9, "big.png", juce::Time());
    builder.addEntry (new juce::MemoryInputStream (shortText, false), 9, "short.png", juce::Time());
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    // getMemoryBlock returns a temporary, so the stream has to keep its own copy (the first true).
    juce::ZipFile zip (new juce::MemoryInputStream (out.getMemoryBlock(), true), true);

    struct Case { int index; juce::int64 maxBytes; size_t expected; };

    // A limit of 0 succeeds with an empty block, and an entry shorter than its limit is read
    // whole: 5 bytes for "short".
    for (const auto& c : { Case { 0, 65536, 65536 }, Case { 0, 0, 0 }, Case { 1, 65536, 5 } })
    {
        juce::MemoryBlock start;
        juce::int64 inflated = -1;
        ASSERT_TRUE (ArchiveReader::readEntryStart (zip, c.index, c.maxBytes, start, &inflated));
        EXPECT_EQ (start.getSize(), c.expected);
        EXPECT_EQ (inflated, (juce::int64) c.expected);
    }

    juce::MemoryBlock none;
    // The archive has entries 0 and 1, so index 2 is just past the end.
    EXPECT_FALSE (ArchiveReader::readEntryStart (zip, 2, 100, none));
}

TEST (ArchiveReader, TheNameIndexFindsWhatTheArchiveFindsAtAboutOneComparisonEach)
{
    // 3,000 names sharing a long folder, one twice (the first wins, as in juce::ZipFile), and names
    // that differ only in case or in their last byte, or are missing.
    std::vector<plixtest::RawZipEntry> entries;
    const std::string folder (200, 'f');

    for (int i = 0; i < 3000; ++i)
        entries.emplace_back (folder + "/n" + std::to_string (i), std::to_string (i));

    // This is entry 3000 with the name of entry 17; a lookup must still give 17.
    entries.emplace_back (folder + "/n17", "again");
    const auto bytes = plixtest::zipWithRawNames (entries);
    juce::MemoryInputStream in (bytes, false);
    juce::ZipFile zip (in);
    ASSERT_EQ (zip.getNumEntries(), 3001);

    WorkMeter meter ({ 1 << 20, 0, 0 });
    const ArchiveReader::NameIndex index (zip, &meter);
    EXPECT_EQ (meter.getDone (WorkMeter::Work::entriesCompared), 3001);

    const juce::String asked[] = { folder + "/n0", folder + "/n17", folder + "/n2999", folder + "/N17", folder + "/n3000",
                                   folder + "/n", "", "n17" };
    int lookups = 0;

    for (const auto& name : asked)
    {
        EXPECT_EQ (index.find (name, &meter), zip.getIndexOfFileName (name, false)) << name;
        ++lookups;
    }

    // Steps of 7 give 429 lookups from 0 to 2996, which with the eight above makes 437.
    for (int i = 0; i < 3000; i += 7, ++lookups)
        EXPECT_EQ (index.find (folder + "/n" + std::to_string (i), &meter), i);

    // Leaves out the 3001 charged for building. For 437 lookups the bounds are 437 and 1311, where
    // a search from the front of the list would need hundreds of thousands.
    const auto compared = meter.getDone (WorkMeter::Work::entriesCompared) - 3001;
    EXPECT_GE (compared, lookups);
    EXPECT_LE (compared, 3 * lookups);
}
