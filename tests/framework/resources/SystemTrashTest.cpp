/*
 * Moves files and a folder to the trash on a real disk and reads back both halves of each entry:
 * the item under files and the record under info that says where it came from. The first test
 * stays in the user's own trash, the second needs another file system and is skipped without one.
 * Both clean up after themselves.
 */
#include "framework/plugin/DataFolders.h"
#include "framework/resources/SystemTrash.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    dev_t deviceOf (const juce::File& file)
    {
        struct stat info {};
        // Two paths that cannot be read both give 0 and so count as one device.
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_dev : (dev_t) 0;
    }
}

TEST (SystemTrash, TwoItemsOfOneNameBothStayRestorable)
{
    const auto folder = juce::File::createTempFile ("plix-trash");
    ASSERT_TRUE (folder.createDirectory());
    const auto trash = DataFolders::getUserDataHome().getChildFile ("Trash");
    trash.deleteRecursively();   // other tests of this program trash files too

    for (int i = 0; i < 2; ++i)
    {
        // The first round has moved the file away, so the second writes a new one at the same
        // path.
        ASSERT_TRUE (folder.getChildFile ("Pad.mvprst").replaceWithText ("pad " + juce::String (i)));
        EXPECT_TRUE (SystemTrash::moveToTrash (folder.getChildFile ("Pad.mvprst")));
    }

    EXPECT_EQ (trash.getChildFile ("files/Pad.mvprst").loadFileAsString(), "pad 0");
    EXPECT_EQ (trash.getChildFile ("files/Pad 2.mvprst").loadFileAsString(), "pad 1");
    // The number goes into the trashed name only; the recorded path keeps the original one. The
    // newline in the pattern makes sure that nothing follows it.
    EXPECT_TRUE (trash.getChildFile ("info/Pad 2.mvprst.trashinfo").loadFileAsString()
                   .contains ("Path=" + folder.getFullPathName() + "/Pad.mvprst\n"));
    EXPECT_FALSE (SystemTrash::moveToTrash (folder.getChildFile ("Missing")));

    folder.deleteRecursively();
    trash.deleteRecursively();
}

// An item on another file system goes to that file system's own trash, never copied.
TEST (SystemTrash, AnItemOnAnotherFileSystemUsesItsTopTrash)
{
    const juce::File shm ("/dev/shm");

    // The parent is compared because a data folder not yet created would give 0 and look like
    // another device.
    if (! shm.isDirectory() || deviceOf (shm) == deviceOf (DataFolders::getUserDataHome().getParentDirectory()))
        GTEST_SKIP() << "no second file system to try";

    const auto topTrash = shm.getChildFile (".Trash-" + juce::String ((int) ::getuid()));
    // Has to be read before the move, which may create this folder; the cleanup removes it only if
    // it was not there.
    const bool trashExisted = topTrash.exists();
    const auto folder = shm.getChildFile ("plix-trash-" + juce::String::toHexString (juce::Random().nextInt64()));
    ASSERT_TRUE (folder.getChildFile ("Sub").createDirectory());
    ASSERT_TRUE (folder.getChildFile ("Sub/Lead.mvprst").replaceWithText ("lead"));

    EXPECT_TRUE (SystemTrash::moveToTrash (folder.getChildFile ("Sub")));
    EXPECT_FALSE (folder.getChildFile ("Sub").exists());

    const auto trashed = topTrash.getChildFile ("files").getChildFile ("Sub");
    const auto info = topTrash.getChildFile ("info/Sub.trashinfo");
    EXPECT_EQ (trashed.getChildFile ("Lead.mvprst").loadFileAsString(), "lead");
    // The path is relative to the top of that file system, not absolute as in the user's trash.
    EXPECT_TRUE (info.loadFileAsString().contains ("Path=" + folder.getFileName() + "/Sub\n"));

    trashed.deleteRecursively();
    info.deleteFile();
    folder.deleteRecursively();

    if (! trashExisted)
        topTrash.deleteRecursively();
}
