// Archives as an attacker writes them: skin packages whose thousands of widgets all
// name one picture, factory preset archives whose entries aim at the user's files
// or carry names that are no plain path (bytes that are not UTF-8, "..", controls),
// deflate bombs of overlapping entries that all inflate one stream, and archives shaped
// to cost time, memory or folders (names thousands of folders deep, huge files that are no zip).

#include "HostileSupport.h"

#include "common/HostileArchiveShapes.h"
#include "common/RawNameZip.h"
#include "common/SkinPackageBuilder.h"
#include "editor/FactoryPresetsInstaller.h"
#include "gui/skin/BaseGFXController.h"
#include "gui/skin/GFXPanel.h"
#include "gui/skin/Skin.h"

#include <functional>
#include <iterator>
#include <set>
#include <string>

using namespace hostile;

namespace
{
    /** Every element of a document, depth first. */
    void collectElements (juce::XmlElement& element, std::vector<juce::XmlElement*>& all)
    {
        all.push_back (&element);
        for (auto* child : element.getChildIterator())
            collectElements (*child, all);
    }

    int countWidgetsSharing (const juce::Component& component, const juce::ImagePixelData* pixels)
    {
        int sharing = 0;

        for (auto* child : component.getChildren())
        {
            if (auto* widget = dynamic_cast<const BaseGFXController*> (child))
                sharing += widget->hasFrameImage() && widget->getFrameImage().getPixelData() == pixels ? 1 : 0;

            sharing += countWidgetsSharing (*child, pixels);
        }

        return sharing;
    }

    //==============================================================================
    const std::pair<const char*, const char*> installableKinds[] = {
        { "Presets", ".mvprst" }, { "Timbres", ".mvtmbr" }, { "Arpe", ".mvarpe" }, { "Reverb", ".mvfx1" }, { "Delay", ".mvfx2" }
    };

    /** An entry name as raw bytes: parts that resolve to themselves or upwards, bytes that are
        not UTF-8 (lead bytes before a slash, overlong forms), controls, backslashes, roots. */
    std::string hostileEntryName (juce::Random& random)
    {
        static const char* const parts[] = {
            "Presets", "Timbres", "Arpe", "Reverb", "Delay", "presets", "Skins", "My Presets", "Trash",
            ".", "..", "", "~", "C:", "Plix-562.ini", "x.mvprst", "y.mvtmbr", "z.mvarpe", "r.mvfx1", "d.mvfx2",
            "notes.txt", "\xdc", "\xdc/x", "\xc0\xaf", "\xed\xa0\x80", "\xff", "\x80", "a\x01", "b\n", "\x7f",
            "\xc2\x85", "..\\x", "a\\b.mvprst", ".mvprst", "\xe2\x99\xab.mvprst"
        };

        static const char* const extensions[] = { ".mvprst", ".mvtmbr", ".mvarpe", ".mvfx1", ".mvfx2", ".MVPRST", ".txt", ".ini", "" };

        // Half the names start in a kind folder and half end like a preset, so that some install.
        std::string name = random.nextInt (10) == 0 ? "/" : "";

        const auto& kind = installableKinds[random.nextInt (5)];
        const bool inKindFolder = random.nextBool();

        if (inKindFolder)
            name += std::string (kind.first) + "/";

        for (int n = random.nextInt (4) / 2; --n >= 0;)
            name += std::string (parts[random.nextInt (juce::numElementsInArray (parts))]) + "/";

        if (random.nextBool())
            name += "p" + std::to_string (random.nextInt (40))
                  + (inKindFolder && random.nextBool() ? kind.second : extensions[random.nextInt (juce::numElementsInArray (extensions))]);
        else if (random.nextInt (6) != 0)
            name += parts[random.nextInt (juce::numElementsInArray (parts))];

        // Now and then a raw byte anywhere.
        if (random.nextInt (4) == 0 && ! name.empty())
            name[(size_t) random.nextInt ((int) name.size())] = (char) random.nextInt (256);

        return name;
    }

    bool isInstallablePreset (const juce::String& relativePath)
    {
        for (const auto& [folder, extension] : installableKinds)
            if (relativePath.startsWith (juce::String (folder) + "/") && relativePath.endsWithIgnoreCase (extension))
                return true;

        return false;
    }
}

//==============================================================================
TEST (HostileArchives, SkinsWhoseWidgetsShareOnePictureDecodeItOnce)
{
    plixtest::TestSkinHost host;
    host.parameters.loadDefinitionsFromResource ("parameters.xml");

    juce::MemoryBlock packageBytes;
    ASSERT_TRUE (smallestShippedSkin().loadFileAsData (packageBytes));

    // The real document and its images.
    std::map<juce::String, juce::MemoryBlock> images;
    juce::String document;

    for (const auto& [outerName, outerBytes] : readArchive (packageBytes))
    {
        if (! outerName.endsWith (".skin"))
            continue;

        for (const auto& [name, bytes] : readArchive (outerBytes))
        {
            if (name == "skin.xml")
                document = bytes.toString();
            else if (name.endsWithIgnoreCase (".png"))
                images[name] = bytes;
        }
    }

    ASSERT_TRUE (document.isNotEmpty());
    std::set<juce::String> imageNames;
    for (const auto& [name, bytes] : images)
        imageNames.insert (name);

    juce::Random random (65003);
    SlowestInput log ("shared-image skins");
    int widgetsBuilt = 0, decodes = 0;

    for (int round = 0, inputs = rounds (3); round < inputs; ++round)
    {
        // One real picture (the largest half the time) for every image the document names, and
        // its leaf widgets copied into the main panel until there are a few thousand more.
        auto root = juce::parseXML (document);
        ASSERT_NE (root, nullptr);
        auto pick = images.begin();
        std::advance (pick, random.nextInt ((int) images.size()));

        if (random.nextBool())
            for (auto it = images.begin(); it != images.end(); ++it)
                if (it->second.getSize() > pick->second.getSize())
                    pick = it;

        std::vector<juce::XmlElement*> elements;
        collectElements (*root, elements);
        for (auto* element : elements)
            for (int a = 0; a < element->getNumAttributes(); ++a)
                if (imageNames.count (element->getAttributeValue (a)) > 0)   // an attribute naming a picture
                    element->setAttribute (element->getAttributeName (a), pick->first);

        juce::XmlElement* controls = nullptr;
        for (auto* panel : root->getChildWithTagNameIterator ("Panel"))
            if (panel->getStringAttribute ("name").equalsIgnoreCase ("MainPanel"))
                controls = panel->getChildByName ("controls");
        ASSERT_NE (controls, nullptr);

        // Copies of the real leaf widgets (the views' panels would bring hundreds of children each).
        std::vector<const juce::XmlElement*> originals;
        for (auto* element : elements)
            if (element->getChildByName ("gfx") != nullptr && element->getChildByName ("controls") == nullptr)
                originals.push_back (element);
        ASSERT_FALSE (originals.empty());

        const int wanted = 1000 + random.nextInt (2000);
        for (int made = 0; made < wanted; ++made)
            controls->prependChildElement (new juce::XmlElement (*originals[(size_t) random.nextInt ((int) originals.size())]));

        plixtest::SkinPackage package;
        package.compressionLevel = 1;
        package.addText ("skin.xml", root->toString()).add (pick->first, pick->second);
        package.install (host, "SharedPicture");

        log.time ([&]
        {
            Skin skin (host, "SharedPicture");
            const auto panel = skin.createMainPanel();
            ASSERT_NE (panel, nullptr) << "input " << round;

            // One picture, decoded once, held by every widget that draws it.
            EXPECT_EQ (skin.getNumImagesDecoded(), 1) << "input " << round;
            const auto shared = skin.loadImageFromPackage (pick->first);
            ASSERT_TRUE (shared.isValid()) << "input " << round;
            const int sharing = countWidgetsSharing (*panel, shared.getPixelData());
            EXPECT_GE (sharing, wanted / 2) << "input " << round;

            widgetsBuilt += sharing;
            decodes += skin.getNumImagesDecoded();
        });

        if (HasFailure())
            break;
    }

    std::cout << "[ hostile  ] shared-image skins: " << widgetsBuilt << " widgets on one picture, " << decodes << " decodes" << std::endl;
}

TEST (HostileArchives, InstallerArchivesWriteOnlyPresetsIntoTheKindFolders)
{
    Plugin plugin;
    const auto dataFolder = plugin->getUserDataFolder();
    const juce::File scratchRoot (juce::SystemStats::getEnvironmentVariable ("PLIX_DATA_DIR", {}));
    ASSERT_TRUE (dataFolder.isAChildOf (scratchRoot));

    // The user's own files around the kind folders.
    for (const auto& [path, text] : { std::pair<const char*, const char*> { "Plix-562.ini", "<settings/>" },
                                      { "My Presets/Mine.mvprst", "mine" }, { "Skins/Own.qirskin", "skin" },
                                      { "notes.txt", "notes" } })
        ASSERT_TRUE (dataFolder.getChildFile (path).create().wasOk() && dataFolder.getChildFile (path).replaceWithText (text));

    const auto archive = plugin->getFactoryPresetsArchive();
    ASSERT_TRUE (archive.getParentDirectory().createDirectory().wasOk());

    // Every file of the scratch folder but the archive and the installed presets.
    const auto outsideKindFolders = [&] (const std::map<juce::String, juce::String>& files)
    {
        std::map<juce::String, juce::String> kept;
        for (const auto& [path, digest] : files)
        {
            const auto file = scratchRoot.getChildFile (path);
            if (file != archive && ! (file.isAChildOf (dataFolder) && isInstallablePreset (file.getRelativePathFrom (dataFolder))))
                kept[path] = digest;
        }
        return kept;
    };

    const auto userFiles = outsideKindFolders (recordFiles (scratchRoot));

    juce::Random random (65004);
    SlowestInput log ("installer archives");
    int entries = 0, installed = 0, skipped = 0, failed = 0;

    for (int round = 0, inputs = rounds (80); round < inputs; ++round)
    {
        std::vector<plixtest::RawZipEntry> zipEntries;

        if (round == 0)
            zipEntries.emplace_back ("\xdc/x", "evil");   // a 108-byte archive that once overflowed the stack

        for (int n = round == 0 ? 0 : 1 + random.nextInt (24); --n >= 0;)
            zipEntries.emplace_back (hostileEntryName (random), "<Preset/>");

        const auto bytes = plixtest::zipWithRawNames (zipEntries);
        ASSERT_TRUE (archive.replaceWithData (bytes.getData(), bytes.getSize()));

        FactoryPresetsInstaller installer (*plugin, archive);
        log.time ([&]
        {
            installer.start();
            for (int waited = 0; installer.isRunning() && waited < 20000; ++waited)
                juce::Thread::sleep (1);
        });

        ASSERT_TRUE (installer.isDone()) << "input " << round << ": " << installer.getResultText();
        entries += (int) zipEntries.size();
        skipped += installer.getNumSkippedEntries();
        failed += installer.getNumFailedEntries();

        // Outside the kind folders nothing changed, inside them only presets of the kind landed.
        const auto after = recordFiles (scratchRoot);
        EXPECT_EQ (outsideKindFolders (after), userFiles) << "input " << round;

        installed += (int) zipEntries.size() - installer.getNumSkippedEntries() - installer.getNumFailedEntries();

        for (const auto& [folder, extension] : installableKinds)
            dataFolder.getChildFile (folder).deleteRecursively();

        if (HasFailure())
            break;
    }

    std::cout << "[ hostile  ] installer archives: " << entries << " entries, " << installed << " installed, "
              << skipped << " skipped, " << failed << " failed" << std::endl;
}

TEST (HostileArchives, InstallerDeflateBombsOfOverlappingEntriesStopAtTheCeilings)
{
    using Installer = FactoryPresetsInstaller;
    Plugin plugin;
    const auto dataFolder = plugin->getUserDataFolder();
    const juce::File scratchRoot (juce::SystemStats::getEnvironmentVariable ("PLIX_DATA_DIR", {}));
    ASSERT_TRUE (dataFolder.isAChildOf (scratchRoot));

    const auto archive = plugin->getFactoryPresetsArchive();
    ASSERT_TRUE (archive.getParentDirectory().createDirectory().wasOk());

    // The user's files, one of them a preset that the bombs' first entry would replace.
    const auto userPreset = dataFolder.getChildFile ("Presets/p0.mvprst");
    const auto putUserFilesBack = [&]
    {
        for (const auto& [folder, extension] : installableKinds)
            dataFolder.getChildFile (folder).deleteRecursively();

        for (const auto& [path, text] : { std::pair<const char*, const char*> { "Plix-562.ini", "<settings/>" },
                                          { "Presets/p0.mvprst", "mine" }, { "notes.txt", "notes" } })
            ASSERT_TRUE (dataFolder.getChildFile (path).create().wasOk() && dataFolder.getChildFile (path).replaceWithText (text));
    };

    const auto withoutArchive = [&] (std::map<juce::String, juce::String> files)
    {
        files.erase (archive.getRelativePathFrom (scratchRoot));
        return files;
    };

    // Small ceilings keep each input cheap; now and then the shipped ones, against 64 MiB streams.
    Installer::Limits small;
    small.maxEntries = 256;
    small.maxPresetBytes = 64 * 1024;
    small.maxTotalBytes = 512 * 1024;
    // The streams, deflated once: zeros to inflate, within and past the ceilings.
    std::map<juce::uint32, juce::MemoryBlock> streams;
    for (const juce::uint32 size : { 100u, 4u * 1024, 40u * 1024, 64u * 1024, 65u * 1024, 1024u * 1024, 64u * 1024 * 1024 })
        streams[size] = plixtest::deflatedZeros (size);

    juce::Random random (70003);
    SlowestInput log ("installer deflate bombs");
    int refusedFirst = 0, stoppedInflating = 0, completed = 0;
    juce::int64 mostInflated = 0, mostOnDisk = 0;

    for (int round = 0, inputs = rounds (40); round < inputs; ++round)
    {
        putUserFilesBack();
        if (HasFailure())
            break;

        const bool shipped = random.nextInt (8) == 0;
        const auto limits = shipped ? Installer::Limits() : small;

        // A few real presets first, then overlapping entries; the stream's size and what each
        // entry declares are the truth, a small lie or a big one.
        std::vector<plixtest::RawZipEntry> presets;
        for (int n = random.nextInt (4); --n >= 0;)
            presets.emplace_back (std::string (installableKinds[n].first) + "/Real" + installableKinds[n].second, "<Preset/>");

        std::vector<std::string> names;
        for (int n = random.nextInt (4) == 0 ? 200 + random.nextInt (120) : 1 + random.nextInt (30); --n >= 0;)
            names.push_back ("Presets/p" + std::to_string (names.size()) + ".mvprst");

        // The shipped ceilings meet the 64 MiB stream (the largest), the small ones any other.
        auto stream = streams.begin();
        std::advance (stream, shipped ? (int) streams.size() - 1 : random.nextInt ((int) streams.size() - 1));

        const auto zeros = stream->first;
        const juce::uint32 declared = random.nextBool() ? zeros : (random.nextBool() ? 100u : (juce::uint32) 64 * 1024 * 1024);
        const auto bytes = plixtest::zipWithOverlappingEntries (presets, names, stream->second, declared);
        ASSERT_TRUE (archive.replaceWithData (bytes.getData(), bytes.getSize()));

        const auto before = withoutArchive (recordFiles (scratchRoot));
        juce::int64 onDiskBefore = 0;
        for (const auto& entry : juce::RangedDirectoryIterator (dataFolder, true, "*", juce::File::findFiles))
            onDiskBefore += entry.getFileSize();

        Installer installer (*plugin, archive, limits);
        juce::int64 onDisk = 0;
        installer.onEntryFinished = [&] (int)
        {
            juce::int64 now = 0;
            for (const auto& entry : juce::RangedDirectoryIterator (dataFolder, true, "*", juce::File::findFiles))
                now += entry.getFileSize();
            onDisk = juce::jmax (onDisk, now - onDiskBefore);
        };

        log.time ([&]
        {
            installer.start();
            for (int waited = 0; installer.isRunning() && waited < 20000; ++waited)
                juce::Thread::sleep (1);
        });
        ASSERT_FALSE (installer.isRunning()) << "input " << round;

        // What the archive really asks: it passes a ceiling when it has too many entries, or an
        // entry declares or inflates to more than a preset may, or all of them together do.
        const auto storedBytes = (juce::int64) presets.size() * 9;
        const auto count = (juce::int64) names.size();
        const bool pastCeiling = (int) (presets.size() + names.size()) > limits.maxEntries
                              || juce::jmax (declared, zeros) > limits.maxPresetBytes
                              || storedBytes + count * declared > limits.maxTotalBytes
                              || storedBytes + count * zeros > limits.maxTotalBytes;
        const auto result = installer.getResultText();

        EXPECT_EQ (! installer.isDone(), pastCeiling) << "input " << round << ": " << result;
        EXPECT_LE (installer.getNumBytesInflated(), limits.maxTotalBytes + 1) << "input " << round;
        EXPECT_LE (onDisk, limits.maxTotalBytes) << "input " << round;
        mostInflated = juce::jmax (mostInflated, installer.getNumBytesInflated());
        mostOnDisk = juce::jmax (mostOnDisk, onDisk);

        if (installer.isDone())
        {
            EXPECT_TRUE (result.startsWith (Installer::getCompletedText())) << "input " << round << ": " << result;
            ++completed;
        }
        else
        {
            // Refused or stopped, it says so and left every file as it was.
            EXPECT_TRUE (result.startsWith (Installer::getFailedText() + "\n")) << "input " << round << ": " << result;
            EXPECT_EQ (withoutArchive (recordFiles (scratchRoot)), before) << "input " << round;
            EXPECT_EQ (userPreset.loadFileAsString(), "mine") << "input " << round;
            log.noteRefused();
            ++(installer.getNumBytesInflated() == 0 ? refusedFirst : stoppedInflating);
        }

        if (HasFailure())
            break;
    }

    std::cout << "[ hostile  ] installer deflate bombs: " << refusedFirst << " refused before inflating, " << stoppedInflating
              << " stopped at a ceiling, " << completed << " completed; most inflated " << mostInflated
              << " bytes, most on disk " << mostOnDisk << " bytes" << std::endl;
}

TEST (HostileArchives, InstallerArchivesShapedToCostTimeMemoryOrFoldersAreRefusedBeforeAnyWork)
{
    using Installer = FactoryPresetsInstaller;
    using Shapes = plixtest::HostileArchiveShapes;
    Plugin plugin;
    const juce::File scratchRoot (juce::SystemStats::getEnvironmentVariable ("PLIX_DATA_DIR", {}));
    ASSERT_TRUE (plugin->getUserDataFolder().isAChildOf (scratchRoot));

    const auto archive = plugin->getFactoryPresetsArchive();
    ASSERT_TRUE (archive.getParentDirectory().createDirectory().wasOk());

    // Every file and folder of the scratch folder but the archive.
    const auto everything = [&]
    {
        std::set<juce::String> all;
        for (const auto& entry : juce::RangedDirectoryIterator (scratchRoot, true, "*", juce::File::findFilesAndDirectories))
            if (entry.getFile() != archive)
                all.insert (entry.getFile().getRelativePathFrom (scratchRoot));
        return all;
    };

    const auto written = [&] (juce::MemoryBlock bytes) { return [&archive, bytes] { return archive.replaceWithData (bytes.getData(), bytes.getSize()); }; };
    const auto sparse = [&] (juce::int64 size) { return [&archive, size] { return Shapes::makeSparseFile (archive, size); }; };
    const juce::String nameTooLong = "An entry's name is longer than 512 bytes.";

    const struct
    {
        const char* name;
        std::function<bool()> make;
        juce::String reason;
    } cases[] = {
        // Once 18-47 s and 2.1 GB, 2,012 folders left; with more entries the memory grew from one to the next.
        { "one entry 32,700 folders deep (131 KB)", written (Shapes::deepNameArchive (73101)), nameTooLong },
        { "four such entries and a preset", written (Shapes::deepNameArchive (73102, 4, 32700, true)), nameTooLong },
        { "twenty such entries and a preset", written (Shapes::deepNameArchive (73103, 20, 32700, true)), nameTooLong },
        // Once 99,560 folders (389 MB on disk), reported as completed.
        { "50 presets 1,990 folders deep", written (Shapes::manyDeepFoldersArchive (73104)), nameTooLong },
        { "50 presets 9 folders deep", written (Shapes::manyDeepFoldersArchive (73105, 50, 8)), "An entry lies more than 8 folders deep." },
        { "50 presets 6 folders deep, 301 folders", written (Shapes::manyDeepFoldersArchive (73106, 50, 6)),
          "The archive would make more than 256 folders." },
        { "a name part of 234 bytes", written (plixtest::zipWithRawNames ({ { "Presets/" + std::string (227, 'p') + ".mvprst", "<Preset/>" } })),
          "An entry's name holds a part longer than 233 bytes." },
        { "a name of 513 bytes", written (plixtest::zipWithRawNames ({ { "Presets/" + std::string (200, 'a') + "/" + std::string (70, 'b') + "/"
                                                                         + std::string (226, 'p') + ".mvprst", "<Preset/>" } })), nameTooLong },
        // Once read whole into memory (2.08 GB), or a swallowed bad_alloc.
        { "a 2 GiB sparse file that is no zip", sparse ((juce::int64) 2 << 30), "The archive file is 2.0 GB, larger than 64.0 MB." },
        { "a 100 GiB sparse file that is no zip", sparse ((juce::int64) 100 << 30), "The archive file is 100.0 GB, larger than 64.0 MB." },
    };

    const auto before = everything();
    SlowestInput log ("installer archives shaped to cost");

    for (const auto& c : cases)
    {
        ASSERT_TRUE (c.make()) << c.name;
        Installer installer (*plugin, archive);
        int entriesHandled = 0;
        installer.onEntryFinished = [&] (int) { ++entriesHandled; };

        log.time ([&]
        {
            installer.start();
            for (int waited = 0; installer.isRunning() && waited < 60000; ++waited)
                juce::Thread::sleep (1);
        });

        ASSERT_FALSE (installer.isRunning()) << c.name;
        log.noteRefused();

        EXPECT_EQ (installer.getResultText(), Installer::getFailedText() + "\n" + c.reason + "\nNothing was installed.") << c.name;
        EXPECT_EQ (entriesHandled, 0) << c.name;
        EXPECT_EQ (installer.getNumFoldersCreated(), 0) << c.name;
        EXPECT_EQ (installer.getNumBytesInflated(), 0) << c.name;
        EXPECT_EQ (everything(), before) << c.name;

        if (HasFailure())
            break;
    }

    archive.deleteFile();
}
