#pragma once

// Paths that are no regular file: what a settings file, a map or a preset list
// may name. A device and a kernel file report a size of 0 and then give bytes
// without end or change with each read; opening a pipe waits for a writer.

#include <juce_core/juce_core.h>

#include <sys/stat.h>
#include <unistd.h>

namespace plixtest
{
    /** A scratch folder holding a pipe, links to a device and to the pipe, and a folder; removed with it. */
    struct SpecialFiles
    {
        SpecialFiles()
        {
            folder.createDirectory();
            subFolder().createDirectory();
            ::mkfifo (pipe().getFullPathName().toRawUTF8(), 0600);
            ::symlink ("/dev/zero", linkToZero().getFullPathName().toRawUTF8());
            ::symlink (pipe().getFullPathName().toRawUTF8(), linkToPipe().getFullPathName().toRawUTF8());
        }

        ~SpecialFiles() { folder.deleteRecursively(); }

        juce::File pipe() const       { return folder.getChildFile ("pipe.xml"); }
        juce::File linkToZero() const { return folder.getChildFile ("zero link.xml"); }
        juce::File linkToPipe() const { return folder.getChildFile ("pipe link.xml"); }
        juce::File subFolder() const  { return folder.getChildFile ("folder.xml"); }

        /** Every special path, devices and kernel files of the system first. */
        juce::Array<juce::File> all() const
        {
            return { juce::File ("/dev/zero"), juce::File ("/dev/urandom"), juce::File ("/dev/null"),
                     juce::File ("/proc/self/status"), juce::File ("/proc/self/mem"),
                     pipe(), linkToZero(), linkToPipe(), subFolder() };
        }

        const juce::File folder { juce::File::createTempFile ("plix-special") };
    };
}
