#include "common/GuardedChild.h"
#include "common/SpecialFiles.h"
#include "framework/resources/BoundedFileReader.h"
#include "framework/resources/XmlReader.h"

#include <gtest/gtest.h>

TEST (BoundedFileReader, ParsingRefusesDevicesPipesKernelFilesAndFoldersWithoutWaiting)
{
    plixtest::SpecialFiles special;

    for (const auto& file : special.all())
    {
        SCOPED_TRACE (file.getFullPathName());

        const auto refusedAsSpecial = [&file]
        {
            XmlReader::Failure failure {};
            const auto element = XmlReader::parseFile (file, false, &failure);
            const auto said = XmlReader::describeFile (file.getFileName(), failure);
            std::fprintf (stderr, "%s\n", said.toRawUTF8());
            return element == nullptr && said.endsWith ("could not be read: not a regular file (a device, a pipe or a folder).");
        };

        // In a child: read without bound, /dev/zero would fill memory, and the pipe waits for a writer.
        EXPECT_TRUE (plixtest::finishesInChild (refusedAsSpecial));
    }
}

TEST (BoundedFileReader, ReadsAtMostOneByteBeyondTheLimitWhateverTheFileSays)
{
    const juce::TemporaryFile temporary (".xml");
    const auto file = temporary.getFile();
    juce::MemoryBlock bytes;
    BoundedFileReader::Failure failure {};

    const juce::String text ("<Map name=\"x\"/>");
    ASSERT_TRUE (file.replaceWithText (text));

    // Exactly at the limit: read whole; one byte less: refused.
    for (const auto limit : { (juce::int64) text.length(), (juce::int64) text.length() - 1 })
    {
        const auto before = BoundedFileReader::getTotalBytesRead();
        const bool fits = limit == text.length();
        EXPECT_EQ (BoundedFileReader::read (file, limit, bytes, &failure), fits);
        EXPECT_EQ (failure, fits ? BoundedFileReader::Failure::none : BoundedFileReader::Failure::tooLarge);
        EXPECT_EQ (bytes.toString(), fits ? text : juce::String());
        EXPECT_LE (BoundedFileReader::getTotalBytesRead() - before, limit + 1);
    }

    // Larger than the limit by the size it reports: refused before a byte is read.
    juce::MemoryBlock large (1 << 20);
    ASSERT_TRUE (file.replaceWithData (large.getData(), large.getSize()));
    EXPECT_TRUE (BoundedFileReader::isRegularFileWithin (file, 1 << 20));
    EXPECT_FALSE (BoundedFileReader::isRegularFileWithin (file, (1 << 20) - 1, &failure));
    EXPECT_EQ (failure, BoundedFileReader::Failure::tooLarge);

    const auto before = BoundedFileReader::getTotalBytesRead();
    EXPECT_FALSE (BoundedFileReader::read (file, 4096, bytes, &failure));
    EXPECT_EQ (failure, BoundedFileReader::Failure::tooLarge);
    EXPECT_EQ (bytes.getSize(), 0u);
    EXPECT_EQ (BoundedFileReader::getTotalBytesRead() - before, 0);

    // A link to a regular file is read; a missing file and a link into nothing are missing.
    const auto link = file.getSiblingFile (file.getFileName() + " link");
    ASSERT_EQ (::symlink (file.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    EXPECT_TRUE (BoundedFileReader::read (link, 1 << 20, bytes, &failure));
    EXPECT_EQ (bytes.getSize(), large.getSize());
    file.deleteFile();
    EXPECT_FALSE (BoundedFileReader::read (link, 1 << 20, bytes, &failure));
    EXPECT_EQ (failure, BoundedFileReader::Failure::missing);
    link.deleteFile();
}
