#pragma once

// What the factory preset installer's tests share: archives written from
// (path, text) entries, and the check that the collections list an installed archive.

#include "EditorTestSupport.h"
#include "framework/plugin/BasePlugin.h"
#include "framework/presets/PresetCollection.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace installertest
{
    using Entries = std::vector<std::pair<juce::String, juce::String>>;

    constexpr const char* presetKinds[] = { "Presets", "Timbres", "Arpe", "Reverb", "Delay" };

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

    using editortest::dispatchUntil;

    /** After an installation: each kind's collection comes to list as many presets as
        the archive holds below the kind's folder (the rescans arrive through the
        message loop). Gives those numbers by kind. */
    inline std::map<juce::String, int> expectCollectionsListTheArchive (BasePlugin& plugin, const juce::File& archive)
    {
        juce::ZipFile zip (archive);
        std::map<juce::String, int> perKind;

        for (int i = 0; i < zip.getNumEntries(); ++i)
            ++perKind[zip.getEntry (i)->filename.upToFirstOccurrenceOf ("/", false, false)];

        for (const char* kind : presetKinds)
        {
            auto* collection = plugin.getPresetCollectionByKind (kind);
            EXPECT_NE (collection, nullptr) << kind;
            EXPECT_GT (perKind[kind], 0) << kind;

            if (collection != nullptr)
            {
                EXPECT_TRUE (dispatchUntil ([&] { return collection->getNumFiles() == perKind[kind]; }))
                    << kind << ": " << collection->getNumFiles() << " of " << perKind[kind];
            }
        }

        return perKind;
    }
}
