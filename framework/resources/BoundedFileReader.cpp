/*
 * Reads a whole file into memory while trusting neither its type nor its reported size. read()
 * first lets isRegularFileWithin() judge the path, then opens the file, repeats the type check on
 * the open descriptor where the platform has one, and reads until the end or one byte past the
 * limit. The bytes gather in a local block that is swapped into the caller's only on success.
 * Failures go through one helper that stores the reason when asked for, and a process-wide atomic
 * counter adds up what was read.
 */
#include "framework/resources/BoundedFileReader.h"

#include <atomic>

#if JUCE_LINUX || JUCE_MAC
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

#if JUCE_LINUX
 #include <sys/vfs.h>
#endif

namespace
{
    std::atomic<juce::int64> boundedBytesRead { 0 };

    bool refuseBoundedRead (BoundedFileReader::Failure* failure, BoundedFileReader::Failure reason)
    {
        if (failure != nullptr)
            *failure = reason;

        return false;
    }

   #if JUCE_LINUX || JUCE_MAC
    // A path that leads nowhere counts as missing: ENOTDIR means a parent is not a folder, ELOOP
    // too many links. Other errors, such as denied access, count as unreadable.
    BoundedFileReader::Failure failureOfOpenError (int error)
    {
        return error == ENOENT || error == ENOTDIR || error == ELOOP ? BoundedFileReader::Failure::missing
                                                                     : BoundedFileReader::Failure::unreadable;
    }

   #if JUCE_LINUX
    // Kernel files are regular to stat() but report no size and may give bytes without end.
    bool isKernelFileSystem (int statfsResult, const struct statfs& info)
    {
        // When the file system cannot be asked, the file is treated as a kernel file and so
        // refused.
        if (statfsResult != 0)
            return true;

        constexpr long procMagic = 0x9fa0, sysfsMagic = 0x62656572, debugfsMagic = 0x64626720, tracefsMagic = 0x74726163;
        const auto type = (long) info.f_type;
        return type == procMagic || type == sysfsMagic || type == debugfsMagic || type == tracefsMagic;
    }

    bool isOnKernelFileSystem (int fd)
    {
        struct statfs info {};
        return isKernelFileSystem (::fstatfs (fd, &info), info);
    }

    bool isOnKernelFileSystem (const char* path)
    {
        struct statfs info {};
        return isKernelFileSystem (::statfs (path, &info), info);
    }
   #else
    // A template, so that the same call compiles with a descriptor and with a path.
    template <typename FileOrPath>
    bool isOnKernelFileSystem (FileOrPath) { return false; }
   #endif

    // Closes the file on each way out of read(), the refusals included; -1 means nothing was
    // opened.
    struct ClosingDescriptor
    {
        ~ClosingDescriptor() { if (fd >= 0) ::close (fd); }
        int fd = -1;
    };
   #endif
}

bool BoundedFileReader::isRegularFileWithin (const juce::File& file, juce::int64 limit, Failure* failure)
{
    if (failure != nullptr)
        *failure = Failure::none;

    if (file == juce::File())
        return refuseBoundedRead (failure, Failure::missing);

   #if JUCE_LINUX || JUCE_MAC
    struct stat info {};

    // stat() follows links: what counts is the file at the end of them.
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return refuseBoundedRead (failure, failureOfOpenError (errno));

    if (! S_ISREG (info.st_mode) || isOnKernelFileSystem (file.getFullPathName().toRawUTF8()))
        return refuseBoundedRead (failure, Failure::notRegularFile);

    // An early refusal only: the size is what the file system claims, so read() still counts the
    // bytes itself.
    if ((juce::int64) info.st_size > limit)
        return refuseBoundedRead (failure, Failure::tooLarge);
   #else
    if (! file.exists())
        return refuseBoundedRead (failure, Failure::missing);

    if (! file.existsAsFile())
        return refuseBoundedRead (failure, Failure::notRegularFile);

    if (file.getSize() > limit)
        return refuseBoundedRead (failure, Failure::tooLarge);
   #endif

    return true;
}

bool BoundedFileReader::read (const juce::File& file, juce::int64 limit, juce::MemoryBlock& destination, Failure* failure)
{
    // Emptied before the first check, so every failure leaves it empty.
    destination.reset();

    // Refused from the path first, so a pipe is never opened.
    if (! isRegularFileWithin (file, limit, failure))
        return false;

    juce::int64 reported = 0;

   #if JUCE_LINUX || JUCE_MAC
    // Without waiting: a pipe put in the file's place since the check must not hold the thread.
    ClosingDescriptor descriptor;
    do
        descriptor.fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    while (descriptor.fd < 0 && errno == EINTR);

    if (descriptor.fd < 0)
        return refuseBoundedRead (failure, failureOfOpenError (errno));

    // Asked of the descriptor, not the path: this describes the file really opened, even if the
    // path names another by now. The size is not compared again, as the loop below finds a file
    // that has grown.
    struct stat info {};

    if (::fstat (descriptor.fd, &info) != 0)
        return refuseBoundedRead (failure, Failure::unreadable);

    if (! S_ISREG (info.st_mode) || isOnKernelFileSystem (descriptor.fd))
        return refuseBoundedRead (failure, Failure::notRegularFile);

    reported = (juce::int64) info.st_size;

    // Both versions of readSome keep one contract: a positive count, 0 at the end, negative on an
    // error. A read interrupted by a signal is repeated rather than reported.
    auto readSome = [&descriptor] (char* into, size_t wanted) -> juce::int64
    {
        for (;;)
        {
            const auto numRead = ::read (descriptor.fd, into, wanted);

            if (numRead >= 0 || errno != EINTR)
                return (juce::int64) numRead;
        }
    };
   #else
    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return refuseBoundedRead (failure, Failure::unreadable);

    reported = in.getTotalLength();

    auto readSome = [&in] (char* into, size_t wanted) -> juce::int64 { return in.read (into, (int) wanted); };
   #endif

    // Room for what the file system reports, grown only as bytes really arrive.
    juce::MemoryBlock bytes ((size_t) juce::jlimit ((juce::int64) 0, limit, reported) + 1);
    // The spare byte in the block lets the end be seen without growing: a file of 1000 bytes gets
    // 1001, and the next read returns 0 into the last one.
    juce::int64 total = 0;

    for (;;)
    {
        // Grown before reading, since a request for 0 bytes would look like the end of the file. A
        // block of limit + 1 bytes cannot be full here, because that total has already been
        // refused.
        if (total == (juce::int64) bytes.getSize())
            bytes.setSize ((size_t) juce::jmin (limit + 1, total * 2 + 65536));

        const auto numRead = readSome (static_cast<char*> (bytes.getData()) + total, (size_t) ((juce::int64) bytes.getSize() - total));

        if (numRead < 0)
            return refuseBoundedRead (failure, Failure::unreadable);

        if (numRead == 0)
            break;

        // Counted before the limit test, so bytes of refused files are included.
        boundedBytesRead += numRead;
        total += numRead;

        if (total > limit)
            return refuseBoundedRead (failure, Failure::tooLarge);
    }

    bytes.setSize ((size_t) total);
    destination.swapWith (bytes);
    return true;
}

juce::int64 BoundedFileReader::getTotalBytesRead() noexcept
{
    return boundedBytesRead.load();
}
