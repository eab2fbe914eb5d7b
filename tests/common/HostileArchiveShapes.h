#pragma once

// Factory preset archives shaped to cost the installer time, memory and folders rather than
// bytes: entry names thousands of folders deep (one name nearly fills a zip's 64 KiB name
// field), many presets each in a chain of folders of its own, files far larger than any bank
// that are no zip at all (sparse: made by setting the size, never written), and an archive
// within every ceiling that keeps the installer inflating and writing for as long as they allow.
// Each shape comes from a seed, so a run sees the same bytes every time.

#include "RawNameZip.h"

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace plixtest
{
    struct HostileArchiveShapes
    {
        /** The longest name a zip entry can have. */
        static constexpr int maxZipNameBytes = 65535;

        /** numEntries presets named "Presets/x/y/.../x.mvprst", each depth folders below "Presets"
            (one letter each, from the seed, so the entries' chains differ), stored, the name in the
            local header and in the directory. The depth is cut to what a zip name holds (32,759);
            the default makes the 131 KB archive of 32,700 levels. With withOrdinaryPreset,
            "Presets/Ordinary.mvprst" follows them: what a refused archive must not install either. */
        static juce::MemoryBlock deepNameArchive (juce::int64 seed, int numEntries = 1, int depth = 32700,
                                                  bool withOrdinaryPreset = false)
        {
            juce::Random random (seed);
            const int maxDepth = (maxZipNameBytes - (int) (sizeof ("Presets/") + sizeof ("x.mvprst") - 2)) / 2;
            const int levels = juce::jlimit (0, maxDepth, depth);
            std::vector<RawZipEntry> entries;

            for (int e = 0; e < numEntries; ++e)
            {
                std::string name ("Presets/");
                name.reserve ((size_t) (levels * 2 + 16));

                for (int level = 0; level < levels; ++level)
                {
                    name += (char) ('a' + random.nextInt (26));
                    name += '/';
                }

                name += "x.mvprst";
                entries.emplace_back (std::move (name), "<Preset/>");
            }

            if (withOrdinaryPreset)
                entries.emplace_back ("Presets/Ordinary.mvprst", "<Preset/>");

            return zipWithRawNames (entries);
        }

        /** numPresets stored presets of presetBytes each (text from the seed), each depth folders
            below "Presets" in a chain of its own ("Presets/d<n>/a/b/.../p<n>.mvprst"). The defaults
            are the 198 KB archive: 50 presets, 1,990 folders deep, every path under 4,096 bytes. */
        static juce::MemoryBlock manyDeepFoldersArchive (juce::int64 seed, int numPresets = 50, int depth = 1990,
                                                         int presetBytes = 100)
        {
            juce::Random random (seed);
            std::vector<RawZipEntry> entries;

            for (int p = 0; p < numPresets; ++p)
            {
                std::string name = "Presets/d" + std::to_string (p) + "/";

                for (int level = 1; level < depth; ++level)
                {
                    name += (char) ('a' + random.nextInt (26));
                    name += '/';
                }

                name += "p" + std::to_string (p) + ".mvprst";

                std::string content ((size_t) juce::jmax (0, presetBytes), ' ');
                for (auto& c : content)
                    c = (char) ('a' + random.nextInt (26));

                entries.emplace_back (std::move (name), std::move (content));
            }

            return zipWithRawNames (entries);
        }

        /** Makes file a sparse file of size bytes, all zeros, that is no zip (no end record):
            its size is set, nothing is written. False when the file system refused. */
        static bool makeSparseFile (const juce::File& file, juce::int64 size)
        {
            file.deleteFile();
            const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

            if (fd < 0)
                return false;

            const bool sized = ::ftruncate (fd, (off_t) size) == 0;
            return ::close (fd) == 0 && sized;
        }

        /** numPresets presets of presetBytes each, deflated (lines of text from the seed, repeated,
            so the archive stays small), spread over a few folders of each kind. The defaults lie
            within every shipped ceiling and keep the installer inflating for as long as an entry
            may: each preset is as large as one may be (1 MiB), many chunks of work apart. */
        static juce::MemoryBlock slowArchive (juce::int64 seed, int numPresets = 16, int presetBytes = 1024 * 1024)
        {
            static const char* const kinds[][2] = {
                { "Presets", ".mvprst" }, { "Timbres", ".mvtmbr" }, { "Arpe", ".mvarpe" }, { "Reverb", ".mvfx1" }, { "Delay", ".mvfx2" }
            };

            juce::Random random (seed);
            juce::ZipFile::Builder builder;

            for (int p = 0; p < numPresets; ++p)
            {
                const auto& kind = kinds[p % 5];
                const auto path = juce::String (kind[0]) + "/Slow " + juce::String (random.nextInt (4)) + "/Slow "
                                + juce::String (p) + kind[1];

                juce::String line ("<Preset name=\"");
                for (int i = 0; i < 24; ++i)
                    line << (juce::juce_wchar) ('a' + random.nextInt (26));
                line << "\"/>\n";

                const auto text = line.toStdString();
                juce::MemoryBlock content ((size_t) juce::jmax (0, presetBytes));
                for (size_t i = 0; i < content.getSize(); ++i)
                    content[i] = text[i % text.size()];

                builder.addEntry (new juce::MemoryInputStream (content, true), 9, path, juce::Time (2020, 0, 1, 0, 0));
            }

            juce::MemoryOutputStream zip;
            builder.writeToStream (zip, nullptr);
            return zip.getMemoryBlock();
        }
    };
}
