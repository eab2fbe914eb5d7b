// Writes the fuzz targets' seed corpora: the inputs the product ships or writes itself (the
// skins, the factory bank, its own states, presets, maps and settings) and the shapes of
// tests/common (Hostile*Shapes.h and the images and archives beside them) at sizes a fuzzer
// can mutate. Made at build time, so the repository holds only its saved findings
// (tests/fuzz-corpus).
//
//   plix_fuzz_seeds FOLDER      (FOLDER/<target>/<seed>, the folder emptied first)

#include "FuzzSupport.h"
#include "MidiBlocksFormat.h"

#include "common/HostileArchiveShapes.h"   // tests/common
#include "common/HostileSkinListShapes.h"
#include "common/HostileSkinShapes.h"
#include "common/HostileXmlShapes.h"
#include "framework/midi/MidiControl.h"
#include "framework/presets/PresetCollection.h"
#include "framework/resources/XmlReader.h"
#include "hostile/HostileSupport.h"        // tests/hostile

#include <iostream>

namespace
{
    using plixtest::HostileXmlShapes;

    /** Seeds above this are left out: libFuzzer cuts inputs to 1 MiB unless told otherwise. */
    constexpr size_t maxSeedBytes = (size_t) 1 << 20;

    // All seeds end in the MemoryBlock overload of write, so the size limit, the folder layout and
    // the count are kept in one place; the text overload and writeDocumentShapes only prepare
    // bytes for it.
    struct Corpus
    {
        juce::File root;
        // Counts the writes that got past the size limit; a seed dropped for its size is not in
        // it.
        int written = 0;

        void write (const juce::String& target, const juce::String& name, const juce::MemoryBlock& bytes)
        {
            // A seed of exactly 1,048,576 bytes still passes. Names that start with "shipped" are
            // exempt, so a large skin or the factory bank is written whole; give a new seed that
            // prefix only if it should escape the limit.
            if (bytes.getSize() > maxSeedBytes && ! name.startsWith ("shipped"))
                return;

            const auto folder = root.getChildFile (target);
            folder.createDirectory();
            // Characters that a file name cannot hold are removed, so two names in one target that
            // differ only in those would overwrite each other.
            folder.getChildFile (juce::File::createLegalFileName (name)).replaceWithData (bytes.getData(), bytes.getSize());
            ++written;
        }

        void write (const juce::String& target, const juce::String& name, const juce::String& text)
        {
            // The byte count leaves out the terminating zero, so the seed ends with the last
            // character of the text.
            write (target, name, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
        }

        /** The document, then each costly shape inside it at 64 KiB and the parser shapes that fit. */
        void writeDocumentShapes (const juce::String& target, const juce::String& real)
        {
            write (target, "real", real);
            const auto split = HostileXmlShapes::split (real);
            // The fixed seed makes the random draws repeat from build to build. One generator runs
            // through both loops, so adding or reordering a shape can change the ones after it.
            juce::Random random (7600);

            for (const auto shape : HostileXmlShapes::costlyShapes)
                write (target, juce::String ("costly ") + HostileXmlShapes::nameOf (shape),
                       HostileXmlShapes::fillToCeilings (split, 1 << 16, XmlReader::maxElements, XmlReader::maxAttributes, shape, random));

            // No size is asked for here, so a shape that comes out above the limit is dropped by
            // write without a message.
            for (const auto& shape : HostileXmlShapes::all())
                write (target, juce::String ("shape ") + shape.name, shape.make (split, random));
        }
    };

    //==============================================================================
    // Skins: every package named as the targets name theirs ("Fuzzed"), since a package's
    // entries are named after its skin.
    void writeSkinSeeds (Corpus& corpus)
    {
        // Both skin targets take a whole package as their input, so each one made here goes to
        // both under the same name.
        const auto both = [&corpus] (const juce::String& name, const juce::MemoryBlock& package)
        {
            corpus.write ("skin_apply", name, package);
            corpus.write ("skin_list", name, package);
        };
        const auto skinName = plixfuzz::fuzzedSkinName;

        juce::Array<juce::File> shipped;
        // The search is not recursive: only packages directly inside the Skins folder are taken.
        juce::File (PLIX_SKINS_DIR).getChildFile ("Skins").findChildFiles (shipped, juce::File::findFiles, false, "*.qirskin");

        for (const auto& file : shipped)
        {
            juce::MemoryBlock bytes;
            file.loadFileAsData (bytes);
            plixtest::SkinPackage package;

            // Only the inner .skin entry is carried over, to be wrapped in a new package under the
            // name the targets look up. If several entries matched, the last would win.
            for (auto& [entryName, entry] : hostile::readArchive (bytes))
                if (entryName.endsWith (".skin"))
                    package.innerOverride = entry;

            both ("shipped " + file.getFileNameWithoutExtension(), package.build (skinName));
            // Cut short, as a failed copy leaves it: listing one once cost more than a whole package.
            if (bytes.getSize() > ((size_t) 1 << 20))
            {
                // The cut is made to the shipped file's own bytes, not to the package rebuilt
                // above. A file of exactly 1 MiB gets no second seed, since cutting it would
                // change nothing.
                bytes.setSize ((size_t) 1 << 20);
                both ("shipped " + file.getFileNameWithoutExtension() + " cut to 1 MiB", bytes);
            }
        }

        // Depth and interlacing stay at the defaults of PngShape, while the grey image below sets
        // both. Noise hardly compresses, so the small dimensions are what keep this seed small.
        plixtest::PngShape deep;
        deep.width = deep.height = 96;
        deep.noisy = true;
        both ("16-bit interlaced noise", plixtest::pngPackage (deep, 2, 7601).build (skinName));

        plixtest::PngShape grey;
        grey.width = grey.height = 300;
        grey.bitDepth = 8;
        // Colour type 0 is PNG's greyscale. At 8 bits a pixel takes one byte, so 300 rows of 300
        // pixels with a filter byte each make 90,300 bytes before compression.
        grey.colourType = 0;
        grey.interlaced = false;
        both ("8-bit grey", plixtest::pngPackage (grey, 1, 7602).build (skinName));

        both ("stored zeros", plixtest::storedZerosPackage (1 << 16, 7603).build (skinName));

        // The names run from z0.png to z39.png and share one deflate stream, so the compressed
        // data is held once however many entries point at it.
        std::vector<std::string> overlapping;
        for (int i = 0; i < 40; ++i)
            overlapping.push_back ("z" + std::to_string (i) + ".png");
        both ("overlapping deflate", plixtest::packageOverOneDeflateStream (overlapping, {}, overlapping, 1 << 16, 1 << 16).build (skinName));

        using ListShapes = plixtest::HostileSkinListShapes;
        // One flat image serves three packages that differ in a single respect: as it is, with a
        // 16 KiB padding chunk, and claiming 4096 by 4096, which is 64 times the pixels it holds.
        const auto flat = ListShapes::flatPng (512, 512, 7604);
        both ("listed images", ListShapes::packageOfImages (flat).build (skinName));
        both ("listed images with a padding chunk", ListShapes::packageOfImages (ListShapes::withPaddingChunk (flat, 1 << 14)).build (skinName));
        both ("listed images claiming 4096", ListShapes::packageOfImages (plixtest::withClaimedSize (flat, 4096, 4096)).build (skinName));

        // The skin's document names all five images, but missing.png is never added to the
        // package. The lying JPEG holds 16 by 16 pixels and claims 30000 by 30000, so a reader
        // that believes it would expect 900 million pixels instead of 256.
        std::vector<juce::String> names { "Background.png", "j.jpg", "g.gif", "lying.jpg", "missing.png" };
        plixtest::SkinPackage images;
        images.add ("Background.png", ListShapes::flatPng (200, 150, 7605))
              .add ("j.jpg", plixtest::smallJpeg (120, 90, 7606))
              .add ("g.gif", plixtest::smallGif (64, 48, 3))
              .add ("lying.jpg", plixtest::withClaimedSize (plixtest::smallJpeg (16, 16, 7607), 30000, 30000))
              .addText ("skin.xml", plixtest::documentNamingImages (names));
        both ("jpeg, gif and lying images", images.build (skinName));
    }

    //==============================================================================
    // Factory archives: a small bank out of the shipped one, the shipped one, and the archive shapes.
    void writeArchiveSeeds (Corpus& corpus)
    {
        const juce::String target = "factory_archive";
        juce::MemoryBlock shipped;
        juce::File (PLIX_FACTORY_ARCHIVE).loadFileAsData (shipped);
        corpus.write (target, "shipped bank", shipped);

        std::vector<std::pair<juce::String, juce::MemoryBlock>> small;
        std::map<juce::String, int> perKind;

        // Keeps the first two entries of each top folder: the third name under "Presets/" raises
        // that count to 3 and is skipped. A name without a slash is counted under its full text.
        for (auto& [name, bytes] : hostile::readArchive (shipped))
            if (++perKind[name.upToFirstOccurrenceOf ("/", false, false)] <= 2)
                small.emplace_back (name, bytes);

        corpus.write (target, "small bank", plixtest::makeZip (small));

        using Shapes = plixtest::HostileArchiveShapes;
        corpus.write (target, "deep name", Shapes::deepNameArchive (7610, 1, 2000));
        corpus.write (target, "many deep folders", Shapes::manyDeepFoldersArchive (7611, 5, 200));
        corpus.write (target, "slow", Shapes::slowArchive (7612, 4, 1 << 16));

        // The names are kept apart from the entries because the overlapping archive below uses the
        // same 512.
        std::vector<std::string> names;
        std::vector<plixtest::RawZipEntry> many;
        for (int i = 0; i < 512; ++i)
        {
            names.push_back ("Presets/p" + std::to_string (i) + ".mvprst");
            many.emplace_back (names.back(), "<Preset/>");
        }
        corpus.write (target, "512 entries", plixtest::zipWithRawNames (many));
        // One stream of 1 MiB of zeros lies under all 512 names, so a reader that expands each
        // entry in turn produces 512 MiB from data stored once.
        corpus.write (target, "overlapping deflate", plixtest::zipWithOverlappingEntries ({}, names, plixtest::deflatedZeros (1 << 20), 1 << 20));
    }

    //==============================================================================
    // The plug-in's own documents.
    void writeDocumentSeeds (Corpus& corpus)
    {
        auto& plugin = plixfuzz::sharedPlugin();
        // Each row pairs a preset kind, as the collections and factory texts name it, with the
        // fuzz target whose corpus it fills.
        const char* const kinds[][2] = { { "Presets", "preset_program" }, { "Timbres", "preset_timbre" }, { "Arpe", "preset_arpeggio" },
                                         { "Reverb", "preset_reverb" }, { "Delay", "preset_delay" } };

        for (const auto& [kind, target] : kinds)
        {
            // The first text becomes "real" and the base of the shapes; the loop starts at 1 so
            // that it is not written twice. With three texts the others are "factory 1" and
            // "factory 2"; a kind without texts gets no seeds.
            const auto texts = hostile::factoryPresetTexts (kind, 3);

            for (int i = 1; i < texts.size(); ++i)
                corpus.write (target, "factory " + juce::String (i), texts[i]);

            if (! texts.isEmpty())
                corpus.writeDocumentShapes (target, texts[0]);
        }

        // A state with a factory sound, a timbre and both maps in use.
        for (const auto* kind : { "Presets", "Timbres" })
        {
            auto* collection = plugin.getPresetCollectionByKind (kind);
            // The file has to be on disk before the rescan, and the rescan has to come before
            // loadPreset, so that the collection can know the file when it is loaded.
            const auto file = collection->getRootFolder().getChildFile (juce::String ("Seed") + collection->getExtension());
            file.getParentDirectory().createDirectory();
            file.replaceWithText (hostile::factoryPresetTexts (kind, 1)[0]);
            collection->rescan();
            plugin.loadPreset (collection, file);
        }

        // Assigns 15 controllers: 1, 10, 19 and so on up to 127. Controller 46, for example, gets
        // layerId (6, 16), from 46 % 8 and 10 + 46 % 40.
        for (int cc = 1; cc < 128; cc += 9)
            plugin.getMidiControl().assign (cc, plugin.getParameterManager().getParameter (hostile::layerId (cc % 8, 10 + cc % 40)), false);

        // Slot 9 gets layerId (1, 49). Both sets of assignments must be made before the state is
        // taken and the maps are saved below, or those seeds would lack them.
        for (int slot = 0; slot < 20; ++slot)
            plugin.assignHostParameter (slot, hostile::layerId (slot % 8, 40 + slot), false);

        const auto state = plugin.createPluginStateXml()->toString();
        // Packing comes last, after a shape has been made, so the damage is in the document and
        // not in the wrapping around it. This is why writeDocumentShapes, which writes plain text,
        // is not used for the state. The size limit then applies to the packed bytes.
        const auto packed = [] (const juce::String& text) { return hostile::packState (plixtest::toBytes (text)); };
        corpus.write ("host_state", "real", packed (state));
        const auto split = HostileXmlShapes::split (state);
        juce::Random random (7620);

        for (const auto shape : HostileXmlShapes::costlyShapes)
            corpus.write ("host_state", juce::String ("costly ") + HostileXmlShapes::nameOf (shape),
                          packed (HostileXmlShapes::fillToCeilings (split, 1 << 16, XmlReader::maxElements, XmlReader::maxAttributes, shape, random)));

        for (const auto& shape : HostileXmlShapes::all())
            corpus.write ("host_state", juce::String ("shape ") + shape.name, packed (shape.make (split, random)));

        const auto maps = plugin.getUserDataFolder().getChildFile ("Maps");
        maps.createDirectory();
        const auto midiMap = maps.getChildFile ("Seed.mvccmap"), hostMap = maps.getChildFile ("Seed.mvhpmap");
        // Both maps are saved by the plug-in and read back, so their seeds are the text it writes
        // itself. The files stay in place because the last settings seed refers to them.
        plugin.getMidiControl().saveToFile (midiMap);
        plugin.saveHostParametersMapFile (hostMap);
        corpus.writeDocumentShapes ("midi_control_map", midiMap.loadFileAsString());
        corpus.writeDocumentShapes ("host_parameters_map", hostMap.loadFileAsString());
        corpus.write ("host_parameters_map", "shipped default", juce::File (PLIX_SOURCE_DIR "/resources/default.mvhpmap").loadFileAsString());

        // The settings as the plug-in writes them, and settings naming both maps to load at start.
        const auto settingsFile = plugin.getUserSettingsFile();
        // An instance is made and destroyed first, because the next line takes whatever settings
        // file is on disk by then.
        plixfuzz::createPlugin().reset();
        corpus.writeDocumentShapes ("settings_file", settingsFile.loadFileAsString());
        // The paths are absolute, so the maps are found only where the two files saved above still
        // exist.
        corpus.write ("settings_file", "naming both maps",
                      "<UserSettings application=\"Plix-562\"><MidiControlMap default=\"yes\" file=\"" + midiMap.getFullPathName()
                      + "\"/><HostParametersMap default=\"yes\" file=\"" + hostMap.getFullPathName() + "\"/></UserSettings>");
    }

    //==============================================================================
    // MIDI blocks: a chord, the benchmark's crowded and disordered blocks (scaled to fit), a
    // block larger than prepared, far-future and negative positions, and system exclusive.
    void writeMidiSeeds (Corpus& corpus)
    {
        using plixfuzz::MidiBlocks;
        juce::Random random (7630);
        // Takes ints so that a status and a channel can be combined in the list, as in 0x90 |
        // channel, without a narrowing error; each value is then cut to a byte.
        const auto event = [] (int position, std::initializer_list<int> bytes)
        {
            MidiBlocks::Event e;
            e.position = position;
            for (int b : bytes)
                e.bytes.push_back ((std::uint8_t) b);
            return e;
        };
        const auto write = [&corpus] (const juce::String& name, const MidiBlocks& blocks)
        {
            const auto bytes = blocks.encode();
            corpus.write ("midi_blocks", name, juce::MemoryBlock (bytes.data(), bytes.size()));
        };

        MidiBlocks chord;
        // Four channels (0, 5, 10 and 15) with three notes each give 12 note-ons at the start of
        // the first block. The two blocks after it have no events, so the chord is simply held
        // through them.
        chord.blocks.resize (4, { 512, {} });
        for (int channel = 0; channel < 16; channel += 5)
            for (int note : { 48, 60, 67 })
                chord.blocks[0].events.push_back (event (0, { 0x90 | channel, note, 100 }));
        // Controller 123 is "all notes off", sent on channel 0 alone; the notes of the other three
        // channels get no release.
        chord.blocks[3].events.push_back (event (10, { 0xb0, 123, 0 }));
        write ("chord", chord);

        for (const bool ordered : { true, false })
        {
            MidiBlocks crowded;
            crowded.preparedSize = 4096;
            crowded.blocks.resize (1, { 4096, {} });
            // Even events are note-ons and odd ones note-offs, with channel and note (24 to 107)
            // drawn separately, so a note-off seldom matches the note before it. In order, event i
            // sits at sample i; otherwise positions fall anywhere from 0 to 4095.
            for (int i = 0; i < 4000; ++i)
                crowded.blocks[0].events.push_back (event (ordered ? i : random.nextInt (4096),
                                                           { (i % 2 == 0 ? 0x90 : 0x80) | random.nextInt (16), 24 + random.nextInt (84), 100 }));
            write (ordered ? "crowded in order" : "crowded out of order", crowded);
        }

        MidiBlocks larger;
        // Each block is 256 times the prepared size, 16384 samples against 64.
        larger.preparedSize = 64;
        larger.rate = 96000.0;
        larger.blocks.resize (3, { 16384, {} });
        // Events go round the three blocks in turn. The last, i = 299, lands in block 2 at sample
        // 14950 on channel 11 with note 95, so all positions stay inside the 16384 samples.
        for (int i = 0; i < 300; ++i)
            larger.blocks[(size_t) (i % 3)].events.push_back (event (i * 50, { 0x90 | (i % 16), 36 + (i % 60), 90 }));
        write ("larger than prepared", larger);

        MidiBlocks odd;
        odd.blocks.resize (8, { 128, {} });
        for (auto& block : odd.blocks)
        {
            // The first three events lie outside the block's 128 samples: far past its end, before
            // its start, and 72 samples past the end.
            block.events.push_back (event (std::numeric_limits<int>::max(), { 0x90, 60, 100 }));
            block.events.push_back (event (-5, { 0x91, 62, 100 }));
            block.events.push_back (event (200, { 0x92, 64, 100 }));
            // A complete system exclusive message, closed by 0xf7; the next one lacks that closing
            // byte.
            block.events.push_back (event (3, { 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0xf7 }));
            block.events.push_back (event (4, { 0xf0, 0x43, 0x10 }));
            // A lone data byte with no status before it.
            block.events.push_back (event (5, { 0x64 }));
            // Pitch bend at its upper limit: two data bytes of 0x7f make 16383.
            block.events.push_back (event (6, { 0xe0, 0x7f, 0x7f }));
            // An event without bytes.
            block.events.push_back (event (7, {}));
        }
        // Ends with an empty block of no samples, which a host may also send.
        odd.blocks.push_back ({ 0, {} });
        write ("odd positions and bytes", odd);
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: plix_fuzz_seeds FOLDER" << std::endl;
        return 2;
    }

    // A relative folder is taken from the working directory, an absolute one as it stands. The
    // count starts at 0 through its default.
    Corpus corpus { juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]) };
    // Deletes everything in the folder, including inputs a fuzzer may have added, so seeds that
    // are no longer made do not linger.
    corpus.root.deleteRecursively();
    writeSkinSeeds (corpus);
    writeArchiveSeeds (corpus);
    writeDocumentSeeds (corpus);
    writeMidiSeeds (corpus);
    std::cout << corpus.written << " seeds in " << corpus.root.getFullPathName() << std::endl;
    return 0;
}
