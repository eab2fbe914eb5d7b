// The slowest input known for each kind of outside input, at its ceilings: the time the plug-in
// spends on it (Release wall time, the worst of several runs) and the memory it takes above what
// the process held just before (peak resident set). Each shape runs in a child process of its
// own, so that no shape's caches, pools or freed heap hide another's cost. Inside the child,
// before each run, free heap goes back to the system (malloc_trim) and the kernel's peak counter
// is reset (/proc/self/clear_refs): building the input is not counted, and memory an earlier run
// freed is counted again. A shape that passes the time cap is stopped and shown as "> cap"; one
// that kills its process is shown as such. The README's table "Ceilings on outside input" quotes
// these figures: a shape found to cost more belongs here first.
//
//   xvfb-run -a build/benchmarks/bench_hostile_inputs [--list] [--only=TEXT[,TEXT...]] [--runs=N] [--cap=SECONDS]
//
// One line per shape: kind | shape | worst time | peak memory above baseline | how the input ended.
// --only keeps the shapes whose id (see --list) contains one of the texts; --runs (default 5) and
// --cap (default 60 s over the measured runs of one shape) bound each shape. The skin list's
// shape opens the editor, which needs a display. Documents are sized to what the reader of their
// kind accepts, found by trying (halving from the text ceiling, then bisecting).

#include "common/HostileArchiveShapes.h"   // tests/common
#include "common/HostileSkinListShapes.h"
#include "common/HostileSkinShapes.h"
#include "common/HostileXmlShapes.h"
#include "common/LyingImages.h"
#include "common/RawMidiBuffer.h"
#include "common/RawNameZip.h"
#include "common/SkinPackageBuilder.h"
#include "editor/FactoryPresetsInstaller.h"
#include "editor/BasePluginEditor.h"
#include "editor/pages/SkinListCache.h"
#include "framework/midi/MidiControl.h"
#include "framework/presets/PresetCollection.h"
#include "framework/resources/XmlReader.h"
#include "fuzz/MidiBlocksFormat.h"
#include "gui/skin/GFXPanel.h"
#include "gui/skin/Skin.h"
#include "processor/Morvanta.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <malloc.h>
#include <map>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using MORVANTA::Morvanta;

namespace
{
    using Clock = std::chrono::steady_clock;

    // The clock is a steady one, so a change of the system time during a run cannot distort the
    // result.
    double secondsSince (Clock::time_point start)
    {
        return std::chrono::duration<double> (Clock::now() - start).count();
    }

    /** One measured run: the seconds of the measured part (setup and clean-up around it are not
        counted) and a word on how the input ended ("read", "refused"...). */
    struct Run
    {
        double seconds = 0.0;
        juce::String outcome;
    };

    // Runs the work once, in place. Results leave through variables the caller captures by
    // reference; declaring those outside the lambda also keeps their destruction out of the time.
    template <typename Work>
    double timed (Work&& work)
    {
        const auto start = Clock::now();
        work();
        return secondsSince (start);
    }

    // One input to measure. The parent process uses the texts alone; prepare is called in the
    // child, by runShape, and the function it returns is then called once per run. That function
    // owns whatever it needs between runs.
    struct Shape
    {
        // The id is the key between parent and child: it is passed as --shape and looked up again
        // in a newly built list, and it also names the shape's data folder, so it has to be unique
        // and the same in both processes.
        juce::String id, kind, name;
        /** Builds the input (not measured) and gives the run to repeat; a shape sized at its
            preparation names itself then (its name here is "*"). */
        std::function<std::function<Run()> (juce::String& name)> prepare;
    };

    //==============================================================================
    // Memory: the process's resident set and its peak, from the kernel.
    long statusKilobytes (const char* field)
    {
        // A line such as "VmRSS:   20480 kB" gives 20480: the number is read up to the first
        // character that is no digit. A field that is not there gives 0.
        const auto status = juce::File ("/proc/self/status").loadFileAsString();
        return status.fromFirstOccurrenceOf (juce::String (field) + ":", false, false).trim().getLargeIntValue();
    }

    // Writing "5" sets the kernel's peak (VmHWM) back to the present resident size. False when the
    // file cannot be opened or written; the peak then still holds whatever the process reached
    // earlier, and the parent marks the figure.
    bool resetPeakResidentSet()
    {
        const int fd = ::open ("/proc/self/clear_refs", O_WRONLY);
        const bool done = fd >= 0 && ::write (fd, "5", 1) == 1;

        if (fd >= 0)
            ::close (fd);

        return done;
    }

    //==============================================================================
    // Inputs shared by several shapes.
    std::unique_ptr<Morvanta> createPlugin()
    {
        // The caller owns the result, which is null if the created filter is not a Morvanta. Many
        // runs move it into a shared_ptr, because a std::function must be copyable and a lambda
        // holding a unique_ptr is not.
        return std::unique_ptr<Morvanta> (dynamic_cast<Morvanta*> (createPluginFilter()));
    }

    /** The layout juce::AudioProcessor::copyXmlToBinary gives a host. */
    juce::MemoryBlock hostStateBytes (const juce::String& text)
    {
        // The length field and the written bytes both include the terminating zero: the text "abc"
        // is stored with length 4 and followed by 4 bytes.
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
        return out.getMemoryBlock();
    }

    // Takes the first file in archive order whose path starts with the kind's folder; entries
    // ending in a slash are folders and are passed over. An entry that cannot be opened is skipped
    // too, and the result is empty when none is left.
    juce::String firstFactoryPreset (const juce::String& kind)
    {
        juce::ZipFile zip (juce::File (PLIX_FACTORY_ARCHIVE));

        for (int i = 0; i < zip.getNumEntries(); ++i)
            if (const auto* entry = zip.getEntry (i); entry->filename.startsWith (kind + "/") && ! entry->filename.endsWithChar ('/'))
                if (std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i)); in != nullptr)
                    return in->readEntireStreamAsString();

        return {};
    }

    juce::File shippedSkinsFolder()
    {
        return juce::File (PLIX_SKINS_DIR).getChildFile ("Skins");
    }

    /** The document of the smallest shipped skin, out of its two archives. */
    juce::String shippedSkinDocument()
    {
        // Sorting makes the choice independent of the order in which the file system lists the
        // folder: the first package in path order is the one opened.
        auto packages = shippedSkinsFolder().findChildFiles (juce::File::findFiles, false, juce::String ("*") + Skin::packageExtension);
        packages.sort();
        juce::ZipFile outer (packages.getFirst());

        for (int i = 0; i < outer.getNumEntries(); ++i)
        {
            // The outer archive holds the inner one as an entry ending in ".skin"; the other
            // entries do not matter here.
            if (! outer.getEntry (i)->filename.endsWith (".skin"))
                continue;

            juce::MemoryBlock innerBytes;
            std::unique_ptr<juce::InputStream> (outer.createStreamForEntry (i))->readIntoMemoryBlock (innerBytes);
            // The stream reads innerBytes in place without a copy, so the block has to outlive the
            // inner archive. The archive itself owns and deletes the stream.
            juce::ZipFile inner (new juce::MemoryInputStream (innerBytes, false), true);

            if (const auto* entry = inner.getEntry ("skin.xml"))
                return std::unique_ptr<juce::InputStream> (inner.createStreamForEntry (*entry))->readEntireStreamAsString();
        }

        // Reached when no inner archive holds a skin.xml; callers then get an empty text.
        return {};
    }

    //==============================================================================
    // Documents: a real one of the kind filled with the costly shape up to the reader's ceilings
    // (HostileXmlShapes), as large as the reader of that kind still accepts.
    using DocumentShape = plixtest::HostileXmlShapes::CostlyShape;

    // The random generator starts anew with the same seed at each call, so the same arguments give
    // the same text. atCeiling depends on this: it tries a size with one text and later builds the
    // text of the accepted size again.
    juce::String shapedDocument (const juce::String& real, DocumentShape shape, int bytes)
    {
        juce::Random random (7300);
        return plixtest::HostileXmlShapes::fillToCeilings (plixtest::HostileXmlShapes::split (real), bytes, XmlReader::maxElements,
                                                           XmlReader::maxAttributes, shape, random);
    }

    /** About the largest value up to maximum that accepts: halved from maximum until it does (not
        below minimum), then bisected to a 64th of the step; maximum when none does, which the run
        then shows as refused. Shapes are sized this way to what the readers accept, whatever
        ceilings they have. */
    int largestAccepted (int maximum, int minimum, const std::function<bool (int)>& accepts)
    {
        // With maximum 4096 and a reader that accepts up to 3000, 4096 is refused and 2048
        // accepted. Bisecting between 2048 and 4096 then tries 3072, 2560, 2816, 2944, 3008 and
        // 2976, and 2976 is returned. The search assumes that a size below an accepted one would
        // be accepted too.
        int low = maximum;

        // When the maximum itself is accepted, low stays there, high becomes the same value, and
        // the bisection below has nothing to do.
        while (low >= minimum && ! accepts (low))
            low /= 2;

        if (low < minimum)
            return maximum;

        // The upper end is the last refused size, or one less where the halving rounded down.
        int high = juce::jmin (maximum, low * 2);

        for (int step = 0; step < 6 && low + 1 < high; ++step)
        {
            // The middle replaces the end it agrees with. low therefore is a size that has been
            // tried and accepted whenever the loop stops, which is why it is the one returned.
            const int middle = low + (high - low) / 2;
            (accepts (middle) ? low : high) = middle;
        }

        return low;
    }

    /** The document shape at about the largest size the reader of its kind accepts. */
    juce::String atCeiling (const juce::String& real, DocumentShape shape, const std::function<bool (const juce::String&)>& accepts)
    {
        // The search runs on sizes in bytes, from just under the reader's ceiling down to 2 KiB,
        // and a new document is built for each try. The callback really feeds the document to its
        // reader, so it may leave files or plug-in state behind; callers put the final text in
        // place themselves.
        return shapedDocument (real, shape, largestAccepted (XmlReader::maxDocumentBytes - 1024, 2048, [&] (int bytes)
                                                             { return accepts (shapedDocument (real, shape, bytes)); }));
    }

    // Counts UTF-8 bytes, not characters, in units of 1,048,576: 1,572,864 bytes give "1.50 MiB".
    juce::String describeSize (const juce::String& text)
    {
        return juce::String ((double) text.getNumBytesAsUTF8() / (1 << 20), 2) + " MiB";
    }

    // These names do three jobs and must match in all of them: the top folders inside the factory
    // archive, the keys of the plug-in's preset collections, and the folders the installer runs
    // clear in the user's data.
    const char* const presetKinds[] = { "Presets", "Timbres", "Arpe", "Reverb", "Delay" };

    const char* documentShapeName (DocumentShape shape)
    {
        return plixtest::HostileXmlShapes::nameOf (shape);
    }

    /** A host state: the plug-in's own with the shape inside. */
    std::function<Run()> hostStateRun (DocumentShape shape, juce::String& name)
    {
        // Sizing and measuring share this one instance, so by the first measured run it has
        // already restored every document tried in the search.
        auto plugin = std::shared_ptr<Morvanta> (createPlugin());
        plugin->prepareToPlay (48000.0, 512);
        const auto real = plugin->createPluginStateXml()->toString();

        // One restore, judged by its effect: the call itself reports nothing, so a document counts
        // as read when the number of unreadable inputs did not grow. The count is taken before
        // each call because refusals during sizing have raised it.
        const auto restore = [plugin] (const juce::String& text)
        {
            const int before = plugin->getNumUnreadableInputs();
            const auto bytes = hostStateBytes (text);
            plugin->setStateInformation (bytes.getData(), (int) bytes.getSize());
            return plugin->getNumUnreadableInputs() == before;
        };

        const auto text = atCeiling (real, shape, restore);
        name = juce::String (documentShapeName (shape)) + ", " + describeSize (text);

        return [plugin, text, restore]
        {
            bool read = false;
            // The time includes wrapping the text into the host's byte layout, since restore does
            // both.
            const double seconds = timed ([&] { read = restore (text); });
            return Run { seconds, read ? "read" : "refused" };
        };
    }

    /** The state with its first block repeated up to the element and attribute ceilings, with
        1,000 presets in each kind's folder. */
    std::function<Run()> repeatedBlockStateRun (juce::String& name)
    {
        // The cost looked for comes from many valid blocks meeting large preset folders. The
        // document is therefore the plug-in's own state with one block copied, not one of the
        // generated shapes.
        auto plugin = std::shared_ptr<Morvanta> (createPlugin());
        plugin->prepareToPlay (48000.0, 512);

        for (const auto* kind : presetKinds)
        {
            auto* collection = plugin->getPresetCollectionByKind (kind);
            const auto preset = firstFactoryPreset (kind);
            collection->getRootFolder().createDirectory();
            // All the files of a kind hold the same factory preset and differ only in name.
            for (int i = 0; i < 1000; ++i)
                collection->getRootFolder().getChildFile ("P " + juce::String (i) + collection->getExtension()).replaceWithText (preset);
            // The files were written behind the collection's back; the rescan makes it list them
            // before the state is restored.
            collection->rescan();
        }

        const auto state = plugin->createPluginStateXml();
        // The block's text is pasted into the middle of another document, where an XML header
        // would make the whole malformed. The single-line form also keeps layout characters from
        // using up the size.
        const auto format = juce::XmlElement::TextFormat().singleLine().withoutHeader();
        const auto text = state->toString (format);
        const auto* block = state->getFirstChildElement();
        const auto blockText = block->toString (format);
        // Elements and attributes, each against its own ceiling.
        std::function<std::pair<int, int> (const juce::XmlElement&)> count = [&count] (const juce::XmlElement& e)
        {
            // An element counts as one plus all of its descendants. The lambda calls itself
            // through the std::function it is stored in, hence the capture by reference.
            std::pair<int, int> n { 1, e.getNumAttributes() };
            for (const auto* child : e.getChildIterator())
            {
                const auto inner = count (*child);
                n.first += inner.first;
                n.second += inner.second;
            }
            return n;
        };
        const auto whole = count (*state), one = count (*block);
        // The smaller of two budgets: what the whole state leaves free of each ceiling, less a
        // margin of 16, divided by what one block uses. If the ceiling were 10,000 elements, the
        // state had 500 and the block 40, 9,484 / 40 would allow 237 copies. The lower limit of 1
        // avoids dividing by zero for a block without attributes.
        const int copies = juce::jmin ((XmlReader::maxElements - whole.first - 16) / juce::jmax (1, one.first),
                                       (XmlReader::maxAttributes - whole.second - 16) / juce::jmax (1, one.second));
        juce::MemoryOutputStream out;
        // The last "</" opens the root's closing tag, so the copies land behind the existing
        // children and still inside the root.
        const int close = text.lastIndexOf ("</");
        out << text.substring (0, close);
        for (int i = 0; i < copies; ++i)
            out << blockText;
        out << text.substring (close);
        const auto repeated = out.toString();
        name = "<" + block->getTagName() + " name=\"" + block->getStringAttribute ("name") + "\"> repeated " + juce::String (copies)
             + " times, 1,000 presets per kind, " + describeSize (repeated);

        return [plugin, repeated]
        {
            // The bytes are made before the clock starts: here the time is that of the restore
            // alone.
            const int before = plugin->getNumUnreadableInputs();
            const auto bytes = hostStateBytes (repeated);
            const double seconds = timed ([&] { plugin->setStateInformation (bytes.getData(), (int) bytes.getSize()); });
            return Run { seconds, plugin->getNumUnreadableInputs() == before ? "read" : "refused" };
        };
    }

    /** A preset file of the kind, loaded as the browser loads it. Two files of the same text take
        turns: the file that sounds already is not loaded again. */
    std::function<Run()> presetRun (const juce::String& kind, DocumentShape shape, juce::String& name)
    {
        // The collection belongs to the plug-in, so the returned function has to keep the plug-in
        // alive for as long as it uses the pointer.
        auto plugin = std::shared_ptr<Morvanta> (createPlugin());
        plugin->prepareToPlay (48000.0, 512);
        auto* collection = plugin->getPresetCollectionByKind (kind);
        collection->getRootFolder().createDirectory();
        const juce::File files[] = { collection->getRootFolder().getChildFile ("Shaped A" + collection->getExtension()),
                                     collection->getRootFolder().getChildFile ("Shaped B" + collection->getExtension()) };
        // Held through a shared pointer because the load lambda is copied into the returned
        // function: all copies advance the same counter and the files keep alternating.
        auto turn = std::make_shared<int> (0);

        // With a text, the file whose turn it is gets rewritten and the folder rescanned first,
        // outside the timing; with null, the file is loaded as it lies on disk.
        const auto load = [plugin, collection, files, turn] (const juce::String* text)
        {
            const auto& file = files[(*turn)++ % 2];

            if (text != nullptr)
            {
                file.replaceWithText (*text, false, false, nullptr);
                collection->rescan();
            }

            bool read = false;
            const double seconds = timed ([&] { read = plugin->loadPreset (collection, file); });
            return Run { seconds, read ? "read" : "refused" };
        };

        const auto text = atCeiling (firstFactoryPreset (kind), shape, [&load] (const juce::String& t) { return load (&t).outcome == "read"; });
        name = juce::String (documentShapeName (shape)) + ", " + describeSize (text);
        // The search leaves the two files with texts of different sizes. Two loads with the final
        // text write it to both, whichever is next in turn, and after that the runs need no more
        // writing.
        load (&text);
        load (&text);

        return [load] { return load (nullptr); };
    }

    /** A settings file naming the maps to load at start; the measured part is creating an instance. */
    std::function<Run()> settingsRun (bool midiMap, bool hostMap, DocumentShape shape, juce::String& name)
    {
        // Works in three stages, each with its own plug-in instance: one writes genuine settings
        // and maps to start from, one tries the maps to find their size, and each measured run
        // creates another that reads the result at its start.
        juce::File settings, midiFile, hostFile;
        juce::String realSettings, realMidi, realHost;
        {
            const auto plugin = createPlugin();
            settings = plugin->getUserSettingsFile();
            const auto maps = plugin->getUserDataFolder().getChildFile ("Maps");
            maps.createDirectory();
            midiFile = maps.getChildFile ("Shaped.mvccmap");
            hostFile = maps.getChildFile ("Shaped.mvhpmap");

            // Assigns 15 controllers, 0 to 126 in steps of 9, so that the saved map has real
            // entries. The parameter numbers spread over the eight thousands: controller 0 goes to
            // 1010, controller 9 to 2019.
            for (int cc = 0; cc < 128; cc += 9)
                plugin->getMidiControl().assign (cc, plugin->getParameterManager().getParameter (1000 * (cc % 8 + 1) + 10 + cc), false);

            plugin->getMidiControl().saveToFile (midiFile);
            plugin->saveHostParametersMapFile (hostFile);
            realMidi = midiFile.loadFileAsString();
            realHost = hostFile.loadFileAsString();
        }

        // Read after the scope above has destroyed its instance, so anything written up to its end
        // is in the text.
        realSettings = settings.loadFileAsString();

        juce::String settingsText = realSettings, description;
        {
            const auto plugin = createPlugin();

            // A map is sized by loading it directly, which is quicker to try than creating an
            // instance each time. The loader returns a message, and an empty one means that it was
            // accepted.
            if (midiMap)
            {
                const auto text = atCeiling (realMidi, shape, [&] (const juce::String& t)
                                             { midiFile.replaceWithText (t, false, false, nullptr); return plugin->getMidiControl().loadFromFile (midiFile).isEmpty(); });
                // The last try of the search may have been a refused one, so the accepted text is
                // written again.
                midiFile.replaceWithText (text, false, false, nullptr);
                description << "MIDI map " << describeSize (text);
            }

            if (hostMap)
            {
                const auto text = atCeiling (realHost, shape, [&] (const juce::String& t)
                                             { hostFile.replaceWithText (t, false, false, nullptr); return plugin->loadHostParametersMapFile (hostFile).isEmpty(); });
                // As with the MIDI map, the file has to end up with the accepted text and not with
                // the last one tried.
                hostFile.replaceWithText (text, false, false, nullptr);
                description << (description.isEmpty() ? "" : ", ") << "host map " << describeSize (text);
            }
        }

        if (midiMap || hostMap)
        {
            // The shape sits in the map files here and the settings stay small. A map that is not
            // wanted is still named, with default "no", and its file keeps what the first instance
            // saved.
            settingsText = "<UserSettings application=\"Plix-562\">"
                           "<MidiControlMap default=\"" + juce::String (midiMap ? "yes" : "no") + "\" file=\"" + midiFile.getFullPathName() + "\"/>"
                           "<HostParametersMap default=\"" + juce::String (hostMap ? "yes" : "no") + "\" file=\"" + hostFile.getFullPathName() + "\"/>"
                           "</UserSettings>";
        }
        else
        {
            // Settings are read while an instance is created, so each try writes the file and
            // creates a whole plug-in. A new instance starts its own count of unreadable inputs,
            // which is why it is compared with 0.
            settingsText = atCeiling (realSettings, shape, [&] (const juce::String& t)
            {
                settings.replaceWithText (t, false, false, nullptr);
                return createPlugin()->getNumUnreadableInputs() == 0;
            });
            description = describeSize (settingsText);
        }

        name = juce::String (documentShapeName (shape)) + ", " + description;

        return [settings, settingsText]
        {
            // Written before each run, outside the timing, so that a run does not depend on what
            // an earlier instance left in the file.
            settings.replaceWithText (settingsText, false, false, nullptr);
            std::unique_ptr<Morvanta> plugin;
            // The instance is held outside the lambda: it is destroyed after the clock has
            // stopped, and its count of unreadable inputs can still be read.
            const double seconds = timed ([&] { plugin = createPlugin(); });
            return Run { seconds, plugin->getNumUnreadableInputs() == 0 ? "read" : "refused" };
        };
    }

    //==============================================================================
    // Skins: packages applied as the editor applies one (checked, then loaded and built).
    struct SkinBench
    {
        // The parameter definitions are loaded once, before any skin is applied to the host. One
        // bench serves the sizing and all the runs of a shape.
        SkinBench() { host.parameters.loadDefinitionsFromResource ("parameters.xml"); }

        plixtest::TestSkinHost host;
    };

    // The package must already be installed in the bench's host under this name. The skin is
    // declared before the panel, so the panel built from it is destroyed first; both go after the
    // clock has stopped.
    Run applySkin (SkinBench& bench, const juce::String& skinName)
    {
        std::unique_ptr<Skin> skin;
        std::unique_ptr<GFXPanel> panel;
        const double seconds = timed ([&]
        {
            // The check is part of the measured time, and a package that fails it is never loaded:
            // the time of a refused one is that of the check.
            if (Skin::isValidSkinPackage (bench.host, skinName))
            {
                skin = std::make_unique<Skin> (bench.host, skinName);
                panel = skin->createMainPanel();
            }
        });

        // Covers both ways to end without a panel, a failed check and a skin that builds none.
        if (panel == nullptr)
            return { seconds, "refused" };

        // Images refused from their headers were read too: said apart, so that a shape sized to be decoded is.
        const int refused = skin->getNumImagesRefused();
        // This wording is compared as a whole by appliedWithImages. A change here has to be made
        // there too, or the shapes sized by their images find no size that is accepted.
        return { seconds, "applied, " + juce::String (skin->getNumImagesDecoded()) + " images decoded"
                              + (refused > 0 ? ", " + juce::String (refused) + " refused" : juce::String()) };
    }

    // True only when exactly this many images were decoded and none was refused: a refusal adds ",
    // 1 refused" to the text, and the comparison fails.
    bool appliedWithImages (SkinBench& bench, int images)
    {
        return applySkin (bench, "Shaped").outcome == "applied, " + juce::String (images) + " images decoded";
    }

    // The install function is called once, before this returns, so it may capture the caller's
    // name by reference. The runs that follow apply the same installed package again and again.
    std::function<Run()> skinRun (std::function<void (SkinBench&)> install)
    {
        auto bench = std::make_shared<SkinBench>();
        install (*bench);
        return [bench] { return applySkin (*bench, "Shaped"); };
    }

    /** Two square PNGs of the shape, as large as the skin still decodes both (4,096 a side at most). */
    std::function<Run()> pngPairRun (plixtest::PngShape shape, juce::uint32 seed, juce::String& name)
    {
        // The shape is the lambda's own copy, and mutable lets each try change its side. The two
        // images share one side length, so a single number describes the package.
        return skinRun ([shape, seed, &name] (SkinBench& bench) mutable
        {
            const auto install = [&] (int side)
            {
                shape.width = shape.height = side;
                plixtest::pngPackage (shape, 2, seed).install (bench.host, "Shaped");
            };
            // Both images have to be decoded for a side to count: a package that applies but
            // leaves one image out is too large for this shape.
            const int side = largestAccepted (4096, 64, [&] (int s) { install (s); return appliedWithImages (bench, 2); });
            // Each try overwrote the package, and the last one may have been too large, so the
            // accepted side is installed again before the runs and before its file size is read
            // for the name.
            install (side);
            name = "two " + juce::String (side) + " x " + juce::String (side) + " " + juce::String (shape.bitDepth) + "-bit "
                 + (shape.colourType == 0 ? "grey " : "RGBA ") + (shape.interlaced ? "interlaced " : "") + "PNGs"
                 + (shape.noisy ? " of noise, " : ", ") + juce::String ((double) bench.host.getSkinPackageFile ("Shaped").getSize() / 1.0e6, 2) + " MB";
        });
    }


    //==============================================================================
    // Factory archives, installed as the first-run window installs them.
    struct InstallerBench
    {
        // Holds one plug-in for all runs of an archive shape; each run creates its own installer
        // on it.
        InstallerBench() : plugin (createPlugin()) {}

        /** From start to the thread's end. */
        Run install (const juce::File& archive)
        {
            // Removes what the previous run installed, so that each run writes its presets again
            // instead of meeting files that already exist.
            for (const auto* kind : presetKinds)
                plugin->getUserDataFolder().getChildFile (kind).deleteRecursively();

            FactoryPresetsInstaller installer (*plugin, archive);
            // The installer works on its own thread and is polled once a millisecond, so the time
            // can come out about a millisecond too long. That matters only for archives refused at
            // once.
            const double seconds = timed ([&]
            {
                installer.start();
                while (installer.isRunning())
                    juce::Thread::sleep (1);
            });
            // What the window would say, the archive named without its folder.
            const auto said = installer.getResultText().replace (archive.getFullPathName(), archive.getFileName())
                                                      .replaceCharacters ("\r\n", "  ");
            // The child reports on a single line, so line breaks were replaced by spaces above;
            // one left in would cut the outcome short in the parent. The length is limited to 120
            // characters to keep the table readable.
            return { seconds, said.substring (0, 120) };
        }

        /** Started, then closed once it works on its first entry (or a second in, before any):
            from the close to the thread's end. */
        Run closeMidWay (const juce::File& archive)
        {
            // Kept in a unique_ptr so that its destruction, which is what is measured here, can be
            // started at a chosen moment.
            auto installer = std::make_unique<FactoryPresetsInstaller> (*plugin, archive);
            installer->start();

            // Ends as soon as an entry name appears or the thread has stopped, and at the latest
            // after 1,000 sleeps of a millisecond. The 2 GiB file that is no zip has no entry to
            // name.
            for (int waited = 0; waited < 1000 && installer->getCurrentEntryName().isEmpty() && installer->isRunning(); ++waited)
                juce::Thread::sleep (1);

            // Noted before the close, because a thread that had already finished makes the close
            // cheap and the figure says nothing about interrupting it.
            const bool running = installer->isRunning();
            const double seconds = timed ([&] { installer.reset(); });
            return { seconds, running ? "closed while running" : "had ended before the close" };
        }

        std::unique_ptr<Morvanta> plugin;
        // Lies inside the data folder that runChild hands to the child in this variable, so the
        // parent removes the archives together with it.
        juce::File folder { juce::File (juce::SystemStats::getEnvironmentVariable ("PLIX_DATA_DIR", {})).getChildFile ("archives") };
    };

    // Replaces a file of the same name and creates the folder when it is missing.
    juce::File writeArchive (InstallerBench& bench, const juce::String& name, const juce::MemoryBlock& bytes)
    {
        bench.folder.createDirectory();
        const auto file = bench.folder.getChildFile (name);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    // The size is the one the file reports; a sparse file takes up hardly any disk space for it.
    juce::File sparseFile (InstallerBench& bench, juce::int64 size)
    {
        bench.folder.createDirectory();
        const auto file = bench.folder.getChildFile ("sparse.zip");
        plixtest::HostileArchiveShapes::makeSparseFile (file, size);
        return file;
    }

    // Names run from "Presets/p0.mvprst" upwards, so no two entries collide. Each entry holds its
    // own copy of the text: 4,096 presets of 10 KB take about 41 MB while the archive is built.
    std::vector<plixtest::RawZipEntry> numberedPresets (int count, const std::string& text)
    {
        std::vector<plixtest::RawZipEntry> entries;
        for (int i = 0; i < count; ++i)
            entries.emplace_back ("Presets/p" + std::to_string (i) + ".mvprst", text);
        return entries;
    }

    // The archive is made once, at preparation, and its path is kept for the runs. The close flag
    // selects what a run does with it: install it to the end, or start and close early.
    template <typename Archive>
    std::function<Run()> installRun (Archive&& makeArchive, bool close = false)
    {
        auto bench = std::make_shared<InstallerBench>();
        const auto archive = makeArchive (*bench);
        return [bench, archive, close] { return close ? bench->closeMidWay (archive) : bench->install (archive); };
    }

    /** count presets whose directory records all point at one deflate stream of zerosEach zeros. */
    std::function<Run()> overlappingPresetsRun (int count, size_t zerosEach)
    {
        // The presets are listed with empty texts because only their names are needed; the content
        // of all of them is the one shared stream. What an installer would write is count times
        // zerosEach, however small the archive is.
        return installRun ([count, zerosEach] (InstallerBench& bench)
        {
            std::vector<std::string> names;
            for (const auto& entry : numberedPresets (count, {}))
                names.push_back (entry.first);
            return writeArchive (bench, "overlapping.zip", plixtest::zipWithOverlappingEntries ({}, names, plixtest::deflatedZeros (zerosEach),
                                                                                               (juce::uint32) zerosEach));
        });
    }

    //==============================================================================
    // MIDI: one host block of 100,000 events, the engine playing its initial sound (which costs
    // more per note than the factory sounds tried).
    std::function<Run()> midiRun (bool ordered, int blockSamples)
    {
        // Prepared for 4,096 samples whatever the block's size, so a larger blockSamples gives the
        // engine a block beyond what it was prepared for.
        auto plugin = std::shared_ptr<Morvanta> (createPlugin());
        plugin->prepareToPlay (48000.0, 4096);
        auto midi = std::make_shared<juce::MidiBuffer>();
        // A fixed seed gives the same events each time the benchmark is started.
        juce::Random random (73001);

        for (int i = 0; i < 100000; ++i)
        {
            // In order, the events are spread evenly: in a block of 4,096 samples event 50,000
            // falls on sample 2048 and the last on 4095. The product is formed in 64 bits because
            // it reaches 1.6 billion with 16,384 samples, close to the limit of an int.
            const int position = ordered ? (int) ((juce::int64) i * blockSamples / 100000) : random.nextInt (blockSamples);
            // Channels run from 1 to 16 and notes from 24 to 107. Both are drawn anew for each
            // event, so a note-off does not belong to the note-on before it and many notes stay
            // held.
            const int channel = 1 + random.nextInt (16), note = 24 + random.nextInt (84);
            // MidiBuffer's own addEvent would insert each event at its place in time, which would
            // undo the out-of-order case.
            plixtest::appendRawMidi (*midi, i % 2 == 0 ? juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100)
                                                       : juce::MidiMessage::noteOff (channel, note), position);
        }

        return [plugin, midi, blockSamples]
        {
            // The audio buffer is new and silent for each run, and is allocated before the clock
            // starts.
            juce::AudioBuffer<float> buffer (Morvanta::numOutputChannels, blockSamples);
            buffer.clear();
            // processBlock takes the events by non-const reference and may change them, so each
            // run plays a copy and the original stays complete.
            auto events = *midi;
            return Run { timed ([&] { plugin->processBlock (buffer, events); }), "played" };
        };
    }

    //==============================================================================
    // Preset folders: a step across refused files (the slowest step of a walk from the first
    // file to the last), and a rescan of a folder of many presets.
    std::function<Run()> stepRun (int numRefused, const std::function<juce::String (int)>& refusedText)
    {
        // The refused files stand between one good file at each end. The letters A, M and Z give
        // that order by name, and the padded numbers keep it among the refused ones: 2 becomes
        // "00002" and sorts before "00010".
        auto plugin = std::shared_ptr<Morvanta> (createPlugin());
        auto* collection = plugin->getPresetCollectionByKind ("Presets");
        const auto folder = collection->getRootFolder();
        folder.createDirectory();
        const auto real = firstFactoryPreset ("Presets");
        const auto first = folder.getChildFile ("A First" + collection->getExtension());
        const auto last = folder.getChildFile ("Z Last" + collection->getExtension());
        first.replaceWithText (real);
        last.replaceWithText (real);

        for (int i = 0; i < numRefused; ++i)
            folder.getChildFile ("M " + juce::String (i).paddedLeft ('0', 5) + collection->getExtension()).replaceWithText (refusedText (i));

        // Lists the files just written; stepping works on the collection, not on the folder.
        collection->rescan();

        return [plugin, collection, first, last, numRefused]
        {
            // Puts the walk back to the first file, untimed, since the previous run left the
            // plug-in further along.
            plugin->loadPreset (collection, first);
            double slowest = 0.0;
            int steps = 0;

            // The first 40 steps: enough to meet every kind of refused file the folder holds.
            while (plugin->getCurrentPresetPath (collection) != last && steps++ < juce::jmin (40, numRefused + 1))
                slowest = juce::jmax (slowest, timed ([&] { plugin->loadNextPreset (collection); }));

            return Run { slowest, juce::String (steps) + " steps" };
        };
    }

    // The files are spread over 100 folders by their number, so file 250 is "P 250" in "Folder 50"
    // and 10,000 files make 100 per folder. They are created empty first, which also makes the
    // folders, and then filled.
    std::function<Run()> rescanRun (int numFiles)
    {
        auto plugin = std::shared_ptr<Morvanta> (createPlugin());
        auto* collection = plugin->getPresetCollectionByKind ("Presets");
        const auto folder = collection->getRootFolder();
        const auto real = firstFactoryPreset ("Presets");

        for (int i = 0; i < numFiles; ++i)
            folder.getChildFile ("Folder " + juce::String (i % 100)).getChildFile ("P " + juce::String (i) + collection->getExtension()).create();

        for (int i = 0; i < numFiles; ++i)
            folder.getChildFile ("Folder " + juce::String (i % 100)).getChildFile ("P " + juce::String (i) + collection->getExtension()).replaceWithText (real);

        // The plug-in is captured along with the collection because it owns it; the run itself
        // would need the collection alone.
        return [plugin, collection] { return Run { timed ([&] { collection->rescan(); }), "listed" }; };
    }

    //==============================================================================
    // The skin list: opening the editor with packages in the skins folder that the list reads.
    std::function<Run()> editorOpeningRun (const std::function<void (const juce::File& skinsFolder)>& install)
    {
        // The skins folder has to be complete before the first editor is created, since reading it
        // is what the opening is measured for. The shipped skins are copied in for each shape, so
        // the plain opening can be subtracted from the others.
        auto plugin = std::shared_ptr<Morvanta> (createPlugin());
        const auto skins = plugin->getCommonDataFolder().getChildFile (BasePluginEditor::skinsFolderName);
        skins.createDirectory();

        for (const auto& package : shippedSkinsFolder().findChildFiles (juce::File::findFiles, false))
            package.copyFileTo (skins.getChildFile (package.getFileName()));

        install (skins);
        plugin->prepareToPlay (48000.0, 512);

        return [plugin]
        {
            // Local to the run: the editor is destroyed when the run ends, so the next one opens a
            // new editor while the plug-in captured here is still alive.
            std::unique_ptr<juce::AudioProcessorEditor> editor;
            const double seconds = timed ([&] { editor.reset (plugin->createEditor()); });
            return Run { seconds, editor != nullptr ? "opened" : "no editor" };
        };
    }

    //==============================================================================
    // The slowest inputs the fuzz campaign found (scripts/fuzz.sh), saved in tests/fuzz-corpus/<target>/
    // and fed here as the fuzz target of that folder feeds them.
    std::function<Run()> fuzzFindingRun (const juce::String& target, const juce::File& file)
    {
        // The folder's name selects how the bytes are fed. They are read once, here, so the file
        // may be deleted as soon as this returns. A name that matches none of the tests below is
        // treated as MIDI blocks.
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        const juce::String skinName = "Fuzzed";

        if (target == "skin_apply" || target == "skin_list")
        {
            auto bench = std::make_shared<SkinBench>();
            // The bytes are put in the place of a skin package as they are, whether or not they
            // form an archive.
            bench->host.getSkinPackageFile (skinName).replaceWithData (bytes.getData(), bytes.getSize());

            if (target == "skin_apply")
                return [bench, skinName] { return applySkin (*bench, skinName); };

            return [bench, skinName]
            {
                // A new cache for each run, so that no run is answered from what an earlier one
                // remembered.
                SkinListCache cache;
                return Run { timed ([&] { cache.get (bench->host, skinName); }), "listed" };
            };
        }

        // Handled before the plug-in below is created, because installRun's bench brings its own.
        if (target == "factory_archive")
            return installRun ([bytes] (InstallerBench& bench) { return writeArchive (bench, "fuzzed.zip", bytes); });

        auto plugin = std::shared_ptr<Morvanta> (createPlugin());
        plugin->prepareToPlay (48000.0, 512);
        // Gives the outcome by comparing the count of unreadable inputs with the one noted before
        // the load, so it has to be called after the load.
        const auto outcome = [plugin] (int reportsBefore) { return plugin->getNumUnreadableInputs() == reportsBefore ? "read" : "refused"; };

        if (target == "host_state")
            return [plugin, bytes, outcome]
            {
                const int before = plugin->getNumUnreadableInputs();
                // The values in braces are evaluated from left to right, so the outcome is taken
                // after the timed restore. In a function call's arguments this order would not be
                // certain.
                return Run { timed ([&] { plugin->setStateInformation (bytes.getData(), (int) bytes.getSize()); }), outcome (before) };
            };

        if (target.startsWith ("preset_"))
        {
            // The part behind the underscore is looked up: "preset_timbre" gives "Timbres". An
            // unknown name makes at() throw, so a new corpus folder of this form needs an entry
            // here.
            const std::map<juce::String, const char*> kinds { { "program", "Presets" }, { "timbre", "Timbres" }, { "arpeggio", "Arpe" },
                                                              { "reverb", "Reverb" }, { "delay", "Delay" } };
            auto* collection = plugin->getPresetCollectionByKind (kinds.at (target.fromFirstOccurrenceOf ("_", false, false)));
            // Two files take turns: the file that sounds already is not loaded again.
            const juce::File files[] = { collection->getRootFolder().getChildFile ("Fuzzed A" + collection->getExtension()),
                                         collection->getRootFolder().getChildFile ("Fuzzed B" + collection->getExtension()) };
            collection->getRootFolder().createDirectory();
            for (const auto& f : files)
                f.replaceWithData (bytes.getData(), bytes.getSize());
            collection->rescan();
            // Shared by all copies of the returned function, so the two files alternate from run
            // to run.
            auto turn = std::make_shared<int> (0);

            return [plugin, collection, files, turn]
            {
                bool read = false;
                const double seconds = timed ([&] { read = plugin->loadPreset (collection, files[(*turn)++ % 2]); });
                return Run { seconds, read ? "read" : "refused" };
            };
        }

        if (target == "midi_control_map" || target == "host_parameters_map")
        {
            // Both kinds of map take the same path through this branch; the flag selects the file
            // extension here and the loader in the run.
            const bool midi = target == "midi_control_map";
            const auto map = plugin->getUserDataFolder().getChildFile ("Maps").getChildFile (midi ? "Fuzzed.mvccmap" : "Fuzzed.mvhpmap");
            map.getParentDirectory().createDirectory();
            map.replaceWithData (bytes.getData(), bytes.getSize());

            return [plugin, map, midi]
            {
                juce::String said;
                // Either loader returns an error text, and an empty one means that the map was
                // read.
                const double seconds = timed ([&] { said = midi ? plugin->getMidiControl().loadFromFile (map) : plugin->loadHostParametersMapFile (map); });
                return Run { seconds, said.isEmpty() ? "read" : "refused" };
            };
        }

        if (target == "settings_file")
        {
            // The instance is needed for the path alone. The returned function holds just the path
            // and the bytes, so the instance is gone before the first run creates its own.
            const auto settings = plugin->getUserSettingsFile();
            plugin.reset();

            return [settings, bytes]
            {
                // The file is put back before each run because the instance created in the run
                // before may have written its settings there.
                settings.replaceWithData (bytes.getData(), bytes.getSize());
                std::unique_ptr<Morvanta> created;
                const double seconds = timed ([&] { created = createPlugin(); });
                return Run { seconds, created->getNumUnreadableInputs() == 0 ? "read" : "refused" };
            };
        }

        // midi_blocks
        const auto input = plixfuzz::MidiBlocks::decode (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize());

        return [plugin, input]
        {
            // Preparing again at the start of each run is not timed; it uses the rate and size
            // from the input in place of those set above.
            plugin->prepareToPlay (input.rate, input.preparedSize);
            juce::AudioBuffer<float> buffer (Morvanta::numOutputChannels, plixfuzz::MidiBlocks::maxBlockSize);
            juce::MidiBuffer midi;

            return Run { timed ([&]
            {
                for (const auto& block : input.blocks)
                {
                    // The buffer was allocated at the largest block size and the last argument
                    // avoids reallocation, so changing the size from block to block costs no heap
                    // work inside the timing.
                    buffer.setSize (Morvanta::numOutputChannels, block.size, false, false, true);
                    plixfuzz::MidiBlocks::fill (midi, block);
                    plugin->processBlock (buffer, midi);
                }
            }), juce::String ((int) input.blocks.size()) + " blocks played" };
        };
    }

    //==============================================================================
    std::vector<Shape> allShapes()
    {
        // Builds descriptions, not inputs: the costly work waits in the prepare functions. Parent
        // and child both call this and have to arrive at the same ids, because the child finds its
        // shape by the id alone.
        std::vector<Shape> shapes;
        // The prepare functions run long after the surrounding loops have ended, so the lambdas
        // passed here capture their loop variables by value.
        const auto add = [&shapes] (juce::String id, juce::String kind, juce::String name,
                                    std::function<std::function<Run()> (juce::String&)> prepare)
        {
            shapes.push_back ({ std::move (id), std::move (kind), std::move (name), std::move (prepare) });
        };

        // Names filled in by a document shape's preparation carry its size; "*" marks them.
        for (const auto shape : plixtest::HostileXmlShapes::costlyShapes)
        {
            // The shape's name becomes part of an id, which is also a folder name and a command
            // line argument, so its spaces are replaced by dashes.
            const auto suffix = juce::String (documentShapeName (shape)).replaceCharacter (' ', '-');

            add ("state-" + suffix, "host state", "*", [shape] (juce::String& name) { return hostStateRun (shape, name); });

            // The kind's name in lower case is part of the id, so --only=preset-reverb selects the
            // reverb presets in all of their shapes.
            for (const auto* kind : presetKinds)
                add ("preset-" + juce::String (kind).toLowerCase() + "-" + suffix, juce::String (kind) + " preset", "*",
                     [shape, kind] (juce::String& name) { return presetRun (kind, shape, name); });

            // The two flags choose the MIDI map and the host map. These four lines cover all
            // combinations, and with neither map the shape goes into the settings file itself.
            add ("midi-map-" + suffix, "MIDI map in the settings, at creation", "*", [shape] (juce::String& name) { return settingsRun (true, false, shape, name); });
            add ("host-map-" + suffix, "host map in the settings, at creation", "*", [shape] (juce::String& name) { return settingsRun (false, true, shape, name); });
            add ("both-maps-" + suffix, "both maps in the settings, at creation", "*", [shape] (juce::String& name) { return settingsRun (true, true, shape, name); });
            add ("settings-" + suffix, "settings file, at creation", "*", [shape] (juce::String& name) { return settingsRun (false, false, shape, name); });

            add ("skin-xml-" + suffix, "skin.xml, applied", "*", [shape] (juce::String& name)
            {
                return skinRun ([shape, &name] (SkinBench& bench)
                {
                    const auto text = atCeiling (shippedSkinDocument(), shape, [&bench] (const juce::String& t)
                    {
                        plixtest::SkinPackage package;
                        package.addText ("skin.xml", t).install (bench.host, "Shaped");
                        return applySkin (bench, "Shaped").outcome == "applied";
                    });
                    plixtest::SkinPackage package;
                    package.addText ("skin.xml", text).install (bench.host, "Shaped");
                    name = juce::String (documentShapeName (shape)) + ", " + describeSize (text);
                });
            });
        }

        // What creating an instance costs without a shape, to compare the settings' shapes with.
        add ("creation-plain", "settings file, at creation", "the settings a first start writes, no map", [] (juce::String&)
        {
            // This instance is discarded at once; it writes the first settings, so the measured
            // creations start from an existing file and not from an empty data folder.
            createPlugin();
            return []
            {
                std::unique_ptr<Morvanta> plugin;
                return Run { timed ([&plugin] { plugin = createPlugin(); }), "created" };
            };
        });
        add ("state-repeated-blocks", "host state", "*", [] (juce::String& name) { return repeatedBlockStateRun (name); });

        // Skin packages applied.
        add ("skin-16bit-interlaced", "skin package, applied", "*", [] (juce::String& name)
        {
            return pngPairRun (plixtest::PngShape(), 7301, name);
        });
        add ("skin-8bit-noise", "skin package, applied", "*", [] (juce::String& name)
        {
            // Noise inflates slowest; in grey, the most pixels fit in an inner archive.
            plixtest::PngShape shape;
            shape.bitDepth = 8;
            shape.colourType = 0;
            shape.interlaced = false;
            shape.noisy = true;
            return pngPairRun (shape, 7302, name);
        });
        add ("skin-8bit-flat", "skin package, applied", "*", [] (juce::String& name)
        {
            // Colour type and noise are left at the defaults of PngShape; depth and interlacing
            // are what this shape sets.
            plixtest::PngShape shape;
            shape.bitDepth = 8;
            shape.interlaced = false;
            return pngPairRun (shape, 7308, name);
        });
        add ("skin-lying-jpegs", "skin package, applied", "1,000 JPEG headers claiming 16,384 x 1,024", [] (juce::String&)
        {
            return skinRun ([] (SkinBench& bench)
            {
                // A real 12 x 12 picture whose header claims 16,384 x 1,024, or 16.8 million
                // pixels. At four bytes a pixel that would be 64 MiB for each of the 1,000 images,
                // from a few hundred bytes of data.
                const auto jpeg = plixtest::withClaimedSize (plixtest::smallJpeg (12, 12, 70), 16384, 1024);
                plixtest::SkinPackage package;
                std::vector<juce::String> names;
                // The same bytes are stored under 1,000 names and the document names them all, so
                // each has to be dealt with as an image of its own.
                for (int i = 0; i < 1000; ++i)
                {
                    names.push_back ("i" + juce::String (i) + ".jpg");
                    package.add (names.back(), jpeg);
                }
                package.addText ("skin.xml", plixtest::documentNamingImages (names)).install (bench.host, "Shaped");
            });
        });
        add ("skin-stored-zeros", "skin package, applied", "*", [] (juce::String& name)
        {
            return skinRun ([&name] (SkinBench& bench)
            {
                // As large as a package's inner archive may be (63 MiB at most).
                const auto install = [&] (int bytes) { plixtest::storedZerosPackage (bytes, 7303).install (bench.host, "Shaped"); };
                // Here anything but a refusal counts, with no set number of decoded images: the
                // shape is about the size of the inner archive. The search goes no lower than 64
                // KiB.
                const int bytes = largestAccepted (63 << 20, 1 << 16, [&] (int b) { install (b); return applySkin (bench, "Shaped").outcome != "refused"; });
                // The package of the last try is replaced by the one of the accepted size.
                install (bytes);
                name = juce::String ((double) bytes / (1 << 20), 1) + " MiB inner archive of stored zeros";
            });
        });
        add ("skin-overlapping-deflate", "skin package, applied", "400 entries over one 64 MiB deflate stream", [] (juce::String&)
        {
            return skinRun ([] (SkinBench& bench)
            {
                std::vector<std::string> overlapping;
                // All 400 names stand for the same compressed bytes, so the package claims 400 x
                // 64 MiB, or 25 GiB, while the stream is stored once.
                for (int i = 0; i < 400; ++i)
                    overlapping.push_back ("z" + std::to_string (i) + ".png");
                plixtest::packageOverOneDeflateStream (overlapping, {}, overlapping, (size_t) 64 << 20, (juce::uint32) 64 << 20)
                    .install (bench.host, "Shaped");
            });
        });

        add ("skin-many-names", "skin package, applied", "5,000 missing image names over 24,000 entries, all in one folder of 100 letters",
             [] (juce::String&)
        {
            return skinRun ([] (SkinBench& bench) { plixtest::manyNamesPackage (24000, 5000, 100).install (bench.host, "Shaped"); });
        });
        add ("skin-many-names-4096", "skin package, applied", "5,000 missing image names over 4,096 entries, all in one folder of 100 letters",
             [] (juce::String&)
        {
            return skinRun ([] (SkinBench& bench) { plixtest::manyNamesPackage (4095, 5000, 100).install (bench.host, "Shaped"); });
        });
        // The two shapes differ only in how many names the picture has, so comparing them shows
        // whether its 64 x 7.9 MB of text, about 506 MB, is paid for once or per name.
        for (const int names : { 1, 4 })
            add ("skin-png-text-" + juce::String (names), "skin package, applied",
                 "a 1 x 1 PNG with 64 compressed text chunks of 7.9 MB each, under " + juce::String (names) + (names == 1 ? " name" : " names"),
                 [names] (juce::String&)
            {
                return skinRun ([names] (SkinBench& bench) { plixtest::pngTextPackage (names, 7309).install (bench.host, "Shaped"); });
            });
        add ("skin-arithmetic-jpeg", "skin package, applied", "a 1,550 x 1,550 arithmetic-coded JPEG of noise (4:4:4, quality 100)", [] (juce::String&)
        {
            return skinRun ([] (SkinBench& bench)
            {
                plixtest::oneImagePackage (plixtest::noiseJpeg (1550, 1550, plixtest::JpegCoding::arithmetic, 7310), "jpg").install (bench.host, "Shaped");
            });
        });
        add ("skin-gif-ceiling", "skin package, applied", "*", [] (juce::String& name)
        {
            return skinRun ([&name] (SkinBench& bench)
            {
                // A transparent frame decodes with alpha: the most memory per pixel.
                const auto install = [&] (int side) { plixtest::oneImagePackage (plixtest::flatGif (side, side, true), "gif").install (bench.host, "Shaped"); };
                // One decoded image and no refusal is what makes a side count. The package holds a
                // single picture, so the check asks for 1 where the PNG pairs ask for 2.
                const int side = largestAccepted (4096, 64, [&] (int s) { install (s); return appliedWithImages (bench, 1); });
                install (side);
                name = "a transparent " + juce::String (side) + " x " + juce::String (side) + " GIF, as large as the skin decodes";
            });
        });

        // The skin list, read at each editor opening.
        add ("editor-opening-shipped", "editor opening (skin list)", "the shipped skins only", [] (juce::String&)
        {
            return editorOpeningRun ([] (const juce::File&) {});
        });
        // Thirty images of 4,096 x 4,096 would take 64 MiB each at four bytes a pixel, or 1,920
        // MiB together.
        add ("editor-opening-10-big", "editor opening (skin list)", "10 packages of three 4,096 x 4,096 images besides the shipped skins",
             [] (juce::String&)
        {
            return editorOpeningRun ([] (const juce::File& skins) { plixtest::HostileSkinListShapes::installBigImagePackages (skins, 10, 7304); });
        });

        add ("editor-opening-10-text", "editor opening (skin list)",
             "10 packages of 50,000 entries whose three images are 1 x 1 PNGs with 64 compressed text chunks, besides the shipped skins",
             [] (juce::String&)
        {
            return editorOpeningRun ([] (const juce::File& skins) { plixtest::HostileSkinListShapes::installTextPngPackages (skins, 10, 50000, 7311); });
        });

        // Factory archives installed.
        add ("archive-shipped", "factory archive, installed", "the shipped bank (162 presets, 11 MB)", [] (juce::String&)
        {
            return installRun ([] (InstallerBench&) { return juce::File (PLIX_FACTORY_ARCHIVE); });
        });
        // Written out in full, 320 entries of 64 MiB would be 20 GiB.
        add ("archive-deflate-bomb", "factory archive, installed", "320 entries over one 64 MiB deflate stream", [] (juce::String&)
        {
            return overlappingPresetsRun (320, (size_t) 64 << 20);
        });
        add ("archive-4096-presets", "factory archive, installed", "4,096 presets of 10 KB (the entry ceiling)", [] (juce::String&)
        {
            return installRun ([] (InstallerBench& bench)
            {
                // Each text is 10,000 spaces followed by a minimal preset, 10,009 bytes, so the
                // entry count and the size are large while the content stays trivial.
                return writeArchive (bench, "many.zip", plixtest::zipWithRawNames (numberedPresets (4096, std::string (10000, ' ') + "<Preset/>")));
            });
        });
        // The classic zip end record counts its entries in 16 bits, and 65,535 is the largest
        // number that fits.
        add ("archive-65535-entries", "factory archive, installed", "65,535 entries", [] (juce::String&)
        {
            return installRun ([] (InstallerBench& bench)
            {
                return writeArchive (bench, "entries.zip", plixtest::zipWithRawNames (numberedPresets (65535, "<Preset/>")));
            });
        });
        // A zip stores the length of a name in 16 bits, at most 65,535 bytes, so 32,700 folders
        // leave two bytes for each of them.
        add ("archive-deep-name", "factory archive, installed", "one entry 32,700 folders deep (131 KB)", [] (juce::String&)
        {
            return installRun ([] (InstallerBench& bench) { return writeArchive (bench, "deep.zip", plixtest::HostileArchiveShapes::deepNameArchive (7305)); });
        });
        add ("archive-many-folders", "factory archive, installed", "50 presets each 1,990 folders deep (198 KB)", [] (juce::String&)
        {
            return installRun ([] (InstallerBench& bench)
                               { return writeArchive (bench, "folders.zip", plixtest::HostileArchiveShapes::manyDeepFoldersArchive (7306)); });
        });
        add ("archive-sparse-2gib", "factory archive, installed", "a 2 GiB sparse file that is no zip", [] (juce::String&)
        {
            // The cast comes before the shift because 2 << 30 is 2,147,483,648, one more than a
            // 32-bit int can hold.
            return installRun ([] (InstallerBench& bench) { return sparseFile (bench, (juce::int64) 2 << 30); });
        });
        add ("archive-close-sparse-2gib", "factory archive, closed mid-way", "closed 1 s into reading a 2 GiB sparse file that is no zip", [] (juce::String&)
        {
            // The last argument turns the run into a close. No entry name is expected from a file
            // that is no zip, so the close comes when the waiting loop has run out.
            return installRun ([] (InstallerBench& bench) { return sparseFile (bench, (juce::int64) 2 << 30); }, true);
        });
        add ("archive-close-deep-name", "factory archive, closed mid-way", "closed at its one entry, 32,700 folders deep", [] (juce::String&)
        {
            return installRun ([] (InstallerBench& bench) { return writeArchive (bench, "deep.zip", plixtest::HostileArchiveShapes::deepNameArchive (7305)); }, true);
        });
        add ("archive-close-slow", "factory archive, closed mid-way", "closed at the first of 16 presets of 1 MiB", [] (juce::String&)
        {
            return installRun ([] (InstallerBench& bench)
                               { return writeArchive (bench, "slow.zip", plixtest::HostileArchiveShapes::slowArchive (7307)); }, true);
        });

        // MIDI blocks.
        add ("midi-100k-in-order", "MIDI block", "100,000 events in one 4,096-sample block", [] (juce::String&) { return midiRun (true, 4096); });
        add ("midi-100k-out-of-order", "MIDI block", "100,000 events out of order in one 4,096-sample block", [] (juce::String&) { return midiRun (false, 4096); });
        // The only MIDI shape whose block is longer than the 4,096 samples midiRun prepares for.
        add ("midi-100k-larger-block", "MIDI block", "100,000 events in a 16,384-sample block prepared for 4,096", [] (juce::String&) { return midiRun (true, 16384); });

        // Preset folders.
        add ("step-10000-other-kind", "preset step", "slowest of 40 steps across 10,000 files of another kind", [] (juce::String&)
        {
            // A genuine preset of another kind, stored with the extension of the Presets
            // collection: the file is well formed, and it is the content that does not fit.
            const auto timbre = firstFactoryPreset ("Timbres");
            return stepRun (10000, [timbre] (int) { return timbre; });
        });
        add ("step-64-late-refusals", "preset step", "slowest step across 64 files of 8 MiB refused at their end", [] (juce::String&)
        {
            const auto text = shapedDocument (firstFactoryPreset ("Presets"), DocumentShape::entityText, XmlReader::maxDocumentBytes - 1024);
            // Without its last three characters the document ends inside its closing part, so the
            // fault comes only after nearly 8 MiB of text that is in order.
            const auto cut = text.substring (0, text.length() - 3);
            return stepRun (64, [cut] (int) { return cut; });
        });
        add ("rescan-10000", "preset folder, rescanned", "10,000 presets in 100 folders", [] (juce::String&) { return rescanRun (10000); });

        // Shapes the fuzz campaign found: an archive of overlapping entries inside every ceiling, which
        // installs a quarter of a gigabyte of zeros from 30 KB, and a package cut short in the skins folder.
        add ("archive-overlapping-within-ceilings", "factory archive, installed", "255 presets of 1 MiB over one deflate stream of zeros (30 KB)",
             [] (juce::String&)
        {
            return overlappingPresetsRun (255, (size_t) 1 << 20);
        });
        // A zip's directory and end record lie at the end of the file, so cutting the package to
        // its first 1 MiB removes them. The last package in path order is used; one that is
        // already smaller would stay whole.
        const auto cutPackage = []
        {
            auto packages = shippedSkinsFolder().findChildFiles (juce::File::findFiles, false, juce::String ("*") + Skin::packageExtension);
            packages.sort();
            juce::MemoryBlock bytes;
            packages.getLast().loadFileAsData (bytes);
            bytes.setSize (juce::jmin (bytes.getSize(), (size_t) 1 << 20));
            return bytes;
        };
        add ("skin-list-cut-package", "skin package, listed", "the Large skin's package cut to 1 MiB (no end record)", [cutPackage] (juce::String&)
        {
            const auto file = juce::File::createTempFile ("cut.qirskin");
            const auto bytes = cutPackage();
            file.replaceWithData (bytes.getData(), bytes.getSize());
            // The bytes are read into memory by this call, so the temporary file can be deleted
            // before the returned function is run.
            auto run = fuzzFindingRun ("skin_list", file);
            file.deleteFile();
            return run;
        });
        add ("editor-opening-10-cut", "editor opening (skin list)", "10 copies of the Large skin's package cut to 1 MiB besides the shipped skins",
             [cutPackage] (juce::String&)
        {
            return editorOpeningRun ([cutPackage] (const juce::File& skins)
            {
                const auto bytes = cutPackage();
                // The copies differ in name only, so each is a package of its own to the list.
                for (int i = 0; i < 10; ++i)
                    SkinHost::packageFileIn (skins, "Cut " + juce::String (i)).replaceWithData (bytes.getData(), bytes.getSize());
            });
        });

        // What the fuzz campaign found slowest, one shape per saved input.
        for (const auto& folder : juce::File (PLIX_FUZZ_CORPUS_DIR).findChildFiles (juce::File::findDirectories, false))
        {
            auto files = folder.findChildFiles (juce::File::findFiles, false);
            files.sort();

            for (const auto& file : files)
            {
                const auto target = folder.getFileName();
                // The target and file name are both in the id, so equal file names in different
                // folders stay apart, and --only=fuzz-skin selects the findings of both skin
                // targets.
                add ("fuzz-" + target + "-" + file.getFileName(), "fuzz finding: " + target,
                     file.getFileName() + ", " + juce::String (file.getSize()) + " bytes",
                     [target, file] (juce::String&) { return fuzzFindingRun (target, file); });
            }
        }

        return shapes;
    }

    //==============================================================================
    // The child: one shape, its runs, one line for the parent.
    int runShape (const juce::String& id, int runs, double cap)
    {
        juce::ScopedJuceInitialiser_GUI juce;
        auto shapes = allShapes();
        auto shape = std::find_if (shapes.begin(), shapes.end(), [&id] (const Shape& s) { return s.id == id; });

        if (shape == shapes.end())
        {
            std::cerr << "no shape " << id << std::endl;
            // The parent shows this as an ending without a result, together with the exit code.
            return 2;
        }

        auto name = shape->name;
        // The preparation may replace the name, so the line below must come after it. That line
        // also ends the parent's allowance for building the input; endl flushes it, which a pipe
        // needs, as output to it is otherwise held back.
        auto run = shape->prepare (name);
        std::cout << "START " << name << std::endl;

        // Asked once here for the report; the resets before the runs go unchecked.
        const bool peakReset = resetPeakResidentSet();
        // Both start at 0, so the first run always takes place. With a cap of 60 s and runs of 25
        // s, a second run starts because 25 + 25 is within the cap, and a third does not because
        // 50 + 25 is not.
        double worst = 0.0, total = 0.0;
        long peakKb = 0;
        juce::String outcome;

        // A further run only when it would end within the cap, were it as slow as the worst so far.
        for (int i = 0; i < runs && total + worst <= cap; ++i)
        {
            // Free heap goes back to the system first, so that memory the input's building or an
            // earlier run left resident is counted again when this run takes it.
            ::malloc_trim (0);
            resetPeakResidentSet();
            // Read after the reset, when peak and resident size are about equal, so the difference
            // taken below is what the run itself added at its highest point.
            const long baseKb = statusKilobytes ("VmRSS");
            const auto result = run();
            // The peak stays in the kernel's counter even though the run has freed its memory by
            // now. The largest difference of all runs is kept, and it does not fall below 0.
            peakKb = juce::jmax (peakKb, statusKilobytes ("VmHWM") - baseKb);
            worst = juce::jmax (worst, result.seconds);
            total += result.seconds;
            // The text of the last run is the one reported, while time and memory are the worst of
            // all runs and may come from different ones.
            outcome = result.outcome;
            std::cout << "RUN " << result.seconds << std::endl;
        }

        // Separated by single spaces: seconds, kilobytes, the reset flag, and the outcome at the
        // end, because it can contain spaces itself.
        std::cout << "RESULT " << worst << " " << peakKb << " " << (peakReset ? 1 : 0) << " " << outcome << std::endl;
        return 0;
    }

    //==============================================================================
    // The parent: each shape in a child, with its own data folder, stopped past the cap.
    struct ChildResult
    {
        // The name as it is to be printed, and the rest of the table's line: either the measured
        // figures or a phrase saying why there are none.
        juce::String name, line;
    };

    // Starts this same program again with --shape and collects its output through a pipe. Only one
    // child runs at a time, so the shapes do not compete for the processor or for memory.
    ChildResult runChild (const Shape& shape, int runs, double cap, const juce::File& dataFolder)
    {
        int out[2];
        if (::pipe (out) != 0)
            return { shape.name, "could not start" };

        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
        // Made before the fork, so the child has little left to do until it becomes the new
        // program. The new program image is what gives the shape a heap without the parent's
        // history.
        const auto idArgument = "--shape=" + shape.id, runsArgument = "--runs=" + juce::String (runs), capArgument = "--cap=" + juce::String (cap);
        const pid_t pid = ::fork();

        if (pid == 0)
        {
            ::dup2 (out[1], STDOUT_FILENO);
            ::close (out[0]);
            ::close (out[1]);
            ::setenv ("PLIX_DATA_DIR", dataFolder.getFullPathName().toRawUTF8(), 1);
            ::execl (self.toRawUTF8(), self.toRawUTF8(), idArgument.toRawUTF8(), runsArgument.toRawUTF8(), capArgument.toRawUTF8(), (char*) nullptr);
            ::_exit (127);
        }

        ::close (out[1]);
        juce::String text, name = shape.name;
        // There are two limits in turn: ten minutes until START arrives, then the cap counted from
        // that moment.
        auto deadline = Clock::now() + std::chrono::minutes (10);   // building the input
        bool started = false, stopped = false;

        for (;;)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();

            if (left <= 0)
            {
                ::kill (pid, SIGKILL);
                stopped = true;
                break;
            }

            // Waits at most a second at a time, or what is left if that is less, so the deadline
            // is looked at again even when the child prints nothing for minutes.
            pollfd p { out[0], POLLIN, 0 };
            if (::poll (&p, 1, (int) juce::jmin<long long> (left, 1000)) <= 0)
                continue;

            char buffer[4096];
            const auto got = ::read (out[0], buffer, sizeof (buffer));
            // A read of 0 bytes means the child has ended and its end of the pipe is closed. This
            // works because the parent closed its own copy of the writing end above; otherwise the
            // pipe would never report its end.
            if (got <= 0)
                break;

            text += juce::String::fromUTF8 (buffer, (int) got);

            // The search covers all the text so far and not just the newest piece, so a START
            // split between two reads is still found.
            if (! started && text.contains ("START "))
            {
                started = true;
                // The cap bounds the measured runs; a run in progress past it is stopped.
                deadline = Clock::now() + std::chrono::milliseconds ((long long) (cap * 1000.0) + 1000);
            }
        }

        ::close (out[0]);
        // The child is waited for in both cases, stopped or ended by itself, so no dead process is
        // left behind and its exit status is known.
        int status = 0;
        ::waitpid (pid, &status, 0);

        const auto lines = juce::StringArray::fromLines (text);
        for (const auto& line : lines)
            if (line.startsWith ("START ") && shape.name == "*")
                name = line.substring (6);

        // Tested before the signal below: a child stopped for its time was killed by a signal as
        // well, and would otherwise be shown as having crashed.
        if (stopped)
            return { name, started ? "> " + juce::String (cap, 0) + " s" : "input not built in 10 min" };

        if (WIFSIGNALED (status))
            return { name, "process killed by " + juce::String (::strsignal (WTERMSIG (status))) };

        for (const auto& line : lines)
        {
            if (! line.startsWith ("RESULT "))
                continue;

            // "RESULT 0.0123 20480 1 read" gives the fields 0.0123, 20480, 1 and "read", and is
            // shown as "12.3 ms | 20.0 MB | read". The fields from the fourth on are joined again,
            // which restores an outcome of several words.
            const auto fields = juce::StringArray::fromTokens (line.substring (7), " ", "");
            const double seconds = fields[0].getDoubleValue();
            const double megabytes = fields[1].getDoubleValue() / 1024.0;
            const auto time = seconds < 1.0 ? juce::String (seconds * 1000.0, 1) + " ms" : juce::String (seconds, 2) + " s";
            return { name, time + " | " + juce::String (megabytes, 1) + " MB" + (fields[2] == "1" ? "" : " (peak not reset)")
                           + " | " + fields.joinIntoString (" ", 3) };
        }

        // Here the child ended by itself without a RESULT line. The code is 127 when the program
        // could not be started again and 2 when the child did not know the id.
        return { name, "ended without a result (exit " + juce::String (WEXITSTATUS (status)) + ")" };
    }

    // Goes through the list in order and prints a line as soon as a shape is done. A shape that
    // fails or is stopped becomes a line like the others, and the return value stays 0.
    int runAll (const juce::StringArray& only, int runs, double cap, bool listOnly)
    {
        const auto shapes = allShapes();
        // This only picks a free name; the folder comes into being with the first shape's own
        // folder, so --list creates nothing.
        const auto scratch = juce::File::createTempFile ("plix-bench-hostile");
        if (! listOnly)
            std::cout << "kind | shape | worst time | peak memory above baseline | outcome" << std::endl;

        for (const auto& shape : shapes)
        {
            // Without a filter all shapes run. With one, a single matching text is enough, and it
            // may stand anywhere in the id: "skin-8bit" selects both the noise and the flat
            // package.
            bool wanted = only.isEmpty();
            for (const auto& text : only)
                wanted = wanted || shape.id.contains (text);

            if (! wanted)
                continue;

            if (listOnly)
            {
                std::cout << shape.id << ": " << shape.kind << ", " << (shape.name == "*" ? "sized at its ceiling" : shape.name) << std::endl;
                continue;
            }

            // A folder for each shape, so that presets, settings and skins left by one are not
            // found by the next.
            const auto folder = scratch.getChildFile (shape.id);
            folder.createDirectory();
            const auto result = runChild (shape, runs, cap, folder);
            // Removed at once and not at the end, because some shapes leave hundreds of megabytes
            // behind.
            folder.deleteRecursively();
            std::cout << shape.kind << " | " << result.name << " | " << result.line << std::endl;
        }

        scratch.deleteRecursively();
        return 0;
    }
}

// Serves both roles: with --shape the program is the child that measures one shape, without it the
// parent that goes through them all.
int main (int argc, char** argv)
{
    juce::String shape;
    juce::StringArray only;
    int runs = 5;
    double cap = 60.0;
    bool listOnly = false;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);

        // Used by runChild and left out of the usage text. A shape given this way takes precedence
        // over --only and --list.
        if (argument.startsWith ("--shape="))      shape = argument.fromFirstOccurrenceOf ("=", false, false);
        else if (argument.startsWith ("--only="))  only.addTokens (argument.fromFirstOccurrenceOf ("=", false, false), ",", "");
        else if (argument.startsWith ("--runs="))  runs = juce::jmax (1, argument.fromFirstOccurrenceOf ("=", false, false).getIntValue());
        else if (argument.startsWith ("--cap="))   cap = juce::jmax (1.0, argument.fromFirstOccurrenceOf ("=", false, false).getDoubleValue());
        else if (argument == "--list")             listOnly = true;
        else
        {
            std::cerr << "usage: bench_hostile_inputs [--list] [--only=TEXT[,TEXT...]] [--runs=N] [--cap=SECONDS]" << std::endl;
            // An unknown argument ends the program before anything is measured, so a mistyped
            // option cannot start the full set by accident. Numbers are treated more leniently:
            // runs and cap are raised to at least 1, so "--runs=abc" reads as 0 and becomes 1.
            return 2;
        }
    }

    return shape.isNotEmpty() ? runShape (shape, runs, cap) : runAll (only, runs, cap, listOnly);
}
