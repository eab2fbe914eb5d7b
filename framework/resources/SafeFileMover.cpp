/*
 * Tries the strictest system call first and falls back to weaker ones. On Linux that is renameat2,
 * then a hard link for files; folders there, and everything on other platforms, end at a plain
 * rename. When the last call tried fails, its errno decides the Result.
 */
#include "framework/resources/SafeFileMover.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#if JUCE_LINUX
 #include <sys/syscall.h>
 #ifndef RENAME_NOREPLACE
  #define RENAME_NOREPLACE (1 << 0)
 #endif
#endif

namespace
{
    SafeFileMover::Result resultOfErrno (int error)
    {
        // POSIX lets a rename onto a folder with entries report either code.
        if (error == EEXIST || error == ENOTEMPTY)
            return SafeFileMover::Result::targetExists;

        return error == EXDEV ? SafeFileMover::Result::otherDevice : SafeFileMover::Result::failed;
    }
}

SafeFileMover::Result SafeFileMover::move (const juce::File& source, const juce::File& target)
{
    // Equal paths are caught here, before the existence test below would call them targetExists.
    if (source == juce::File() || target == juce::File() || ! source.exists() || source == target)
        return Result::failed;

    if (target.exists())
        return Result::targetExists;

    const auto* from = source.getFullPathName().toRawUTF8();
    const auto* to = target.getFullPathName().toRawUTF8();

   #if JUCE_LINUX
    if (::syscall (SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return Result::moved;

    // Kernels or file systems without the no-replace flag answer EINVAL or ENOSYS.
    if (errno != EINVAL && errno != ENOSYS)
        return resultOfErrno (errno);

    // A hard link fails when the target exists: the same guarantee for files.
    if (source.existsAsFile())
    {
        if (::link (from, to) != 0)
            return resultOfErrno (errno);

        ::unlink (from);
        return Result::moved;
    }
   #endif

    // A plain rename replaces an existing file or empty folder, so the target is looked up again
    // just before it.
    if (target.exists())
        return Result::targetExists;

    return ::rename (from, to) == 0 ? Result::moved : resultOfErrno (errno);
}
