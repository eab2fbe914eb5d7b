#pragma once

// What the factory preset installer's tests share: archives written from
// (path, text) entries, and the check that the collections list an installed archive.

#include "EditorTestSupport.h"
#include "framework/plugin/BasePlugin.h"
#include "framework/presets/PresetCollection.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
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

    /** Collections with a rescan or a change posted to the message thread and not yet run
        (the tests run the message loop themselves, so what an installer posted waits here). */
    inline int pendingCollectionUpdates (BasePlugin& plugin)
    {
        int pending = 0;

        for (const char* kind : presetKinds)
            if (auto* collection = plugin.getPresetCollectionByKind (kind))
                pending += collection->isUpdatePending() ? 1 : 0;

        return pending;
    }

    /** Every file and folder below the five kind folders (hidden ones too), by its path from the data folder. */
    inline std::set<juce::String> everythingInKindFolders (const juce::File& dataFolder)
    {
        std::set<juce::String> all;

        for (const char* kind : presetKinds)
            for (const auto& entry : juce::RangedDirectoryIterator (dataFolder.getChildFile (kind), true, "*",
                                                                    juce::File::findFilesAndDirectories))
                all.insert (entry.getFile().getRelativePathFrom (dataFolder));

        return all;
    }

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
