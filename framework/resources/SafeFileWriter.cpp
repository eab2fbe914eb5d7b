#include "framework/resources/SafeFileWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    bool writeAllAndSync (const juce::File& file, const void* data, size_t numBytes)
    {
        // A fresh file only: never write into one that someone else is writing.
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0644);

        if (fd < 0)
            return false;

        const auto* bytes = static_cast<const char*> (data);
        bool ok = true;

        // write() may take only part of the bytes (a full disk, a file size limit).
        while (ok && numBytes > 0)
        {
            const auto written = ::write (fd, bytes, numBytes);

            if (written < 0 && errno == EINTR)
                continue;

            if (written <= 0)
            {
                ok = false;
                break;
            }

            bytes += written;
            numBytes -= (size_t) written;
        }

        ok = ok && ::fsync (fd) == 0;
        ok = (::close (fd) == 0) && ok;

        // The file is ours (it did not exist): a partial one goes.
        if (! ok)
            file.deleteFile();

        return ok;
    }

    /** Deletes the file when it goes out of scope (after a rename there is nothing left to delete). */
    struct DeletedOnExit
    {
        ~DeletedOnExit() { file.deleteFile(); }
        juce::File file;
    };
}

juce::File SafeFileWriter::getTemporaryFileFor (const juce::File& target)
{
    // Beside the target, so the rename stays on one file system; hidden; and
    // ending in ".tmp", so one left behind by a crash is never listed as a
    // file of the target's kind (folder scans list hidden files too).
    const auto unique = juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
    return target.getSiblingFile ("." + target.getFileName() + "." + unique + ".tmp");
}

bool SafeFileWriter::writeNewFile (const juce::File& file, const void* data, size_t numBytes)
{
    return writeAllAndSync (file, data, numBytes);
}

bool SafeFileWriter::replaceWith (const juce::File& temporary, const juce::File& target)
{
    // Renaming over an empty folder would remove it.
    if (target == juce::File() || target.isDirectory())
        return false;

    return ::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
}

bool SafeFileWriter::write (const juce::File& target, const void* data, size_t numBytes)
{
    if (target == juce::File() || target.isDirectory())
        return false;

    const DeletedOnExit temporary { getTemporaryFileFor (target) };
    return writeAllAndSync (temporary.file, data, numBytes) && replaceWith (temporary.file, target);
}

bool SafeFileWriter::writeXml (const juce::File& target, const juce::XmlElement& element,
                               const juce::XmlElement::TextFormat& format)
{
    const auto text = element.toString (format);
    return write (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
