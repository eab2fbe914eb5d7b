#include "framework/resources/SafeFileWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    bool writeAllAndSync (const juce::File& file, const void* data, size_t numBytes)
    {
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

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
        return (::close (fd) == 0) && ok;
    }
}

bool SafeFileWriter::write (const juce::File& target, const void* data, size_t numBytes)
{
    // Renaming over an empty folder would remove it.
    if (target == juce::File() || target.isDirectory())
        return false;

    const juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    if (! writeAllAndSync (temporary.getFile(), data, numBytes))
        return false; // the temporary file is deleted with its owner

    return ::rename (temporary.getFile().getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
}

bool SafeFileWriter::writeXml (const juce::File& target, const juce::XmlElement& element,
                               const juce::XmlElement::TextFormat& format)
{
    const auto text = element.toString (format);
    return write (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
