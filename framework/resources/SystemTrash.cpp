/*
 * Puts an item into the trash by reserving a name first and moving second, so an item it moves
 * already has the record that says where it came from. On Linux the home trash is tried first, and
 * one outcome alone, an item on another device, leads to a second attempt at the top of the item's
 * own file system. Both attempts share moveInto and differ in the folder and the restore path they
 * record. Elsewhere the work goes to juce::File, and the result is checked on disk.
 */
#include "framework/resources/SystemTrash.h"

#include "framework/plugin/DataFolders.h"
#include "framework/resources/SafeFileMover.h"

#if JUCE_LINUX
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>

namespace
{
    // Percent-encoding of the restore path, as the trash format asks.
    juce::String encodePath (const juce::String& path)
    {
        juce::String encoded;
        const auto* bytes = path.toRawUTF8();

        for (; *bytes != 0; ++bytes)
        {
            // Unsigned, so a byte of a multi-byte character stays positive: é is the bytes C3 A9
            // and becomes %C3%A9.
            const auto c = (unsigned char) *bytes;

            if (juce::CharacterFunctions::isLetterOrDigit ((char) c) && c < 128)
                encoded << (char) c;
            else if (c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
                encoded << (char) c;
            else
                encoded << "%" << juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
        }

        return encoded;
    }

    // An existing folder keeps the permissions it has; a new one gets 0700, while missing parents
    // are made by JUCE.
    bool makePrivateFolder (const juce::File& folder)
    {
        if (folder.isDirectory())
            return true;

        return folder.getParentDirectory().createDirectory().wasOk()
            && ::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0;
    }

    // Reserves the name by creating its restore record exclusively.
    bool writeInfoFile (const juce::File& infoFile, const juce::String& restorePath)
    {
        const int fd = ::open (infoFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0600);

        if (fd < 0)
            return false;

        const auto text = "[Trash Info]\nPath=" + encodePath (restorePath)
                        + "\nDeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S") + "\n";
        const auto* data = text.toRawUTF8();
        const auto size = (ssize_t) text.getNumBytesAsUTF8();
        const bool ok = ::write (fd, data, (size_t) size) == size;
        // close comes first so that the descriptor is released even when the write fell short.
        return (::close (fd) == 0) && ok;
    }

    SafeFileMover::Result moveInto (const juce::File& trash, const juce::File& item, const juce::String& restorePath)
    {
        if (! makePrivateFolder (trash) || ! makePrivateFolder (trash.getChildFile ("files"))
             || ! makePrivateFolder (trash.getChildFile ("info")))
            return SafeFileMover::Result::failed;

        // A folder's dots are part of its name: a second "my.app" folder becomes "my.app 2", a
        // second "song.txt" file "song 2.txt".
        const auto stem = item.isDirectory() ? item.getFileName() : item.getFileNameWithoutExtension();
        const auto extension = item.isDirectory() ? juce::String() : item.getFileExtension();

        for (int attempt = 1; attempt < 10000; ++attempt)
        {
            const auto name = attempt == 1 ? item.getFileName() : stem + " " + juce::String (attempt) + extension;
            const auto infoFile = trash.getChildFile ("info").getChildFile (name + ".trashinfo");
            const auto target = trash.getChildFile ("files").getChildFile (name);

            // The target is tested first, so no record is created for a name that "files" already
            // holds.
            if (target.exists() || ! writeInfoFile (infoFile, restorePath))
                continue;

            const auto result = SafeFileMover::move (item, target);

            if (result == SafeFileMover::Result::moved)
                return result;

            // The item did not arrive, so its record must go too. A target that appeared meanwhile
            // leads to the next number; otherDevice goes back at once, for the caller to choose
            // another trash.
            infoFile.deleteFile();

            if (result != SafeFileMover::Result::targetExists)
                return result;
        }

        return SafeFileMover::Result::failed;
    }

    // The top folder of the file system that holds the item.
    juce::File findMountTop (const juce::File& item)
    {
        struct stat info {};

        if (::stat (item.getFullPathName().toRawUTF8(), &info) != 0)
            return {};

        auto top = item;

        // Climbs while the device number stays the same; the root is its own parent, which ends
        // the loop.
        for (auto parent = item.getParentDirectory(); parent != top; parent = top.getParentDirectory())
        {
            struct stat parentInfo {};

            if (::stat (parent.getFullPathName().toRawUTF8(), &parentInfo) != 0 || parentInfo.st_dev != info.st_dev)
                break;

            top = parent;
        }

        return top;
    }
}

bool SystemTrash::moveToTrash (const juce::File& item)
{
    if (item == juce::File() || ! item.exists())
        return false;

    const auto homeResult = moveInto (DataFolders::getUserDataHome().getChildFile ("Trash"),
                                      item, item.getFullPathName());

    if (homeResult != SafeFileMover::Result::otherDevice)
        return homeResult == SafeFileMover::Result::moved;

    const auto top = findMountTop (item);

    // An item that is itself the top cannot be moved into a folder inside it.
    if (top == juce::File() || top == item)
        return false;

    const auto trash = top.getChildFile (".Trash-" + juce::String ((int) ::getuid()));
    // Here the restore path is relative to the top, such as "a/b.txt".
    return moveInto (trash, item, item.getRelativePathFrom (top)) == SafeFileMover::Result::moved;
}

#else

bool SystemTrash::moveToTrash (const juce::File& item)
{
    return item != juce::File() && item.exists() && item.moveToTrash() && ! item.exists();
}

#endif
