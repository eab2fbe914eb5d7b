#pragma once

// Zip archives written from (path, text) entries, for the factory preset installer's tests.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace ziptest
{
    using Entries = std::vector<std::pair<juce::String, juce::String>>;

    /** Replaces file with an archive holding the entries, in order, stored uncompressed. */
    inline void writeZip (const juce::File& file, const Entries& entries)
    {
        juce::ZipFile::Builder builder;

        for (const auto& [path, text] : entries)
            builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true),
                              0, path, juce::Time::getCurrentTime());

        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }
}
