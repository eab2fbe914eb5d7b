// Each kind of document has ceilings of its own (bytes, elements, attributes), a margin over the
// largest the plug-in writes of that kind, so that what a reader accepts costs it little. The
// plug-in's own documents stay well inside them, and through the path that really reads each kind
// a document at its ceilings is read, one just past it is refused with the reason, and a file far
// past it is read no further than the ceiling.

#include "OwnDocuments.h"

#include "common/HostileXmlShapes.h"
#include "common/SkinPackageBuilder.h"
#include "framework/midi/MidiControl.h"
#include "framework/resources/BoundedFileReader.h"
#include "framework/resources/XmlStructureScanner.h"
#include "gui/skin/GFXPanel.h"
#include "gui/skin/Skin.h"

#include <cmath>

using namespace hostile;
using plixtest::HostileXmlShapes;

namespace
{
    XmlStructureScanner::Result scanWithoutLimits (const juce::String& text)
    {
        const XmlStructureScanner::Limits unlimited { 1000, 1 << 24, 1 << 24, 1 << 20, (juce::int64) 1 << 40 };
        return XmlStructureScanner::scan (text, false, unlimited);
    }

    /** The document with text put before its last end tag: spaces up to the size given, or pieces. */
    juce::String paddedTo (const juce::String& document, size_t bytes)
    {
        const int end = document.lastIndexOf ("</");
        const auto missing = (int) (bytes - document.getNumBytesAsUTF8());
        return document.substring (0, end) + juce::String::repeatedString (" ", missing) + document.substring (end);
    }

    juce::String withPieces (const juce::String& document, const char* piece, int count)
    {
        const int end = document.lastIndexOf ("</");
        return HostileXmlShapes::join (document.substring (0, end), HostileXmlShapes::repeated (piece, count), document.substring (end));
    }

    /** Reads a document of one kind the way the plug-in does; empty when it was accepted, else what was said. */
    using Reader = std::function<juce::String (const juce::String&)>;

    /** The most text one reading of an accepted document of the kind may digest. The costliest shape
        (text of escapes) takes JUCE's parser about 55 ms a MiB in Release on a quiet machine: what every
        instance reads at its start (the maps, the settings) is held to 256 KiB, so that all three stay
        under 0.1 s on a loaded machine, and a preset, a state or a skin document to 2 MiB (0.3 s). */
    size_t workBudget (const juce::String& kind)
    {
        const bool readAtStart = kind == "MIDI control map" || kind == "host parameters map" || kind == "settings";
        return readAtStart ? (size_t) 256 << 10 : (size_t) 2 << 20;
    }
}

// What the ceilings leave the plug-in's own documents: the factory bank, the skins, the settings, the
// host's state, the presets and the maps, each as large as the plug-in writes it, use at most a third
// of their kind's bytes, elements and attributes, a quarter of the names allowed, and copy less than the budget.
TEST (HostileDocumentCeilings, OwnDocumentsStayWellInsideTheirKindsCeilings)
{
    auto documents = largestOwnDocuments();

    // Every factory preset, for the names and copies it uses.
    {
        Plugin plugin;

        for (const juce::String kind : { "Presets", "Timbres", "Arpe", "Reverb", "Delay" })
            for (const auto& text : factoryPresetTexts (kind, 1000))
                documents.push_back ({ kind, "a factory preset", text, plugin->getPresetCollectionByKind (kind)->getDocumentCeilings() });
    }

    ASSERT_GT (documents.size(), 170u);
    juce::StringArray kindsSeen;

    for (const auto& document : documents)
    {
        const auto scan = scanWithoutLimits (document.text);
        const auto bytes = document.text.getNumBytesAsUTF8();
        const auto trace = document.kind + ", " + document.name;
        kindsSeen.addIfNotAlreadyThere (document.kind);

        EXPECT_EQ (scan.verdict, XmlStructureScanner::Verdict::parses) << trace;
        EXPECT_LE (3 * bytes, (size_t) document.ceilings.maxBytes) << trace;
        EXPECT_LE (3 * scan.elements, document.ceilings.maxElements) << trace;
        EXPECT_LE (3 * scan.attributes, document.ceilings.maxAttributes) << trace;
        EXPECT_LE (scan.names, XmlReader::maxNames / 4) << trace;
        EXPECT_LE (scan.valueCopyBytes, (juce::int64) bytes) << trace;

        XmlReader::Failure failure {};
        EXPECT_NE (XmlReader::parse (document.text, false, &failure, document.ceilings), nullptr) << trace << ": " << XmlReader::describe (failure);
    }

    EXPECT_EQ (kindsSeen.size(), 10) << kindsSeen.joinIntoString (", ");

    // The largest of them with one value that copies a few times the document's size is refused.
    const auto* largest = &documents[0];
    for (const auto& document : documents)
        if (document.text.getNumBytesAsUTF8() > largest->text.getNumBytesAsUTF8())
            largest = &document;

    const auto pieces = (int) std::sqrt ((double) largest->text.getNumBytesAsUTF8()) + 100;   // copies about 6 * pieces^2 bytes
    const int end = largest->text.lastIndexOf ("</");
    const auto escaped = largest->text.substring (0, end) + "<x a=\"" + juce::String::repeatedString ("&amp;x", pieces) + "\"/>"
                       + largest->text.substring (end);
    XmlReader::Failure failure {};
    EXPECT_EQ (XmlReader::parse (escaped, false, &failure, largest->ceilings), nullptr) << largest->kind;
    EXPECT_EQ (failure, XmlReader::Failure::tooManyEscapes);
}

// Through the path that reads each kind: our largest document and one filled to the kind's ceilings
// with each costly shape are accepted; one byte, one element or one attribute more is refused and
// said with the reason; a file four times the ceiling is read no further than the ceiling.
TEST (HostileDocumentCeilings, EachKindReadsUpToItsCeilingsAndRefusesPastThem)
{
    Plugin plugin;
    plugin->prepareToPlay (48000.0, 128);
    const auto folder = plugin->getUserDataFolder().getChildFile ("Ceilings");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    int fileNumber = 0;

    // The plug-in's word on an input, when it gave one since the count was taken.
    const auto saidSince = [&plugin] (int reportsBefore)
    {
        return plugin->getNumUnreadableInputs() != reportsBefore ? plugin->getLastUnreadableInput() : juce::String();
    };

    const auto writeFile = [&] (const juce::File& parent, const juce::String& extension, const juce::String& text)
    {
        const auto file = parent.getChildFile ("Doc" + juce::String (++fileNumber) + extension);
        EXPECT_TRUE (file.replaceWithText (text, false, false, nullptr));
        return file;
    };

    // Each kind's reader; all but the state (from the host) and the skin (from a package) read files.
    std::map<juce::String, Reader> readers;
    const juce::StringArray readsFiles { "Presets", "Timbres", "Arpe", "Reverb", "Delay", "MIDI control map", "host parameters map", "settings" };

    readers["state"] = [&] (const juce::String& text)
    {
        const int before = plugin->getNumUnreadableInputs();
        // As JUCE packs it: the length counts the text without its closing zero.
        auto block = packState ({ text.toRawUTF8(), text.getNumBytesAsUTF8() });
        const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.getNumBytesAsUTF8());
        block.copyFrom (&length, 4, sizeof (length));
        plugin->setStateInformation (block.getData(), (int) block.getSize());
        return saidSince (before);
    };

    for (const juce::String kind : { "Presets", "Timbres", "Arpe", "Reverb", "Delay" })
    {
        auto* collection = plugin->getPresetCollectionByKind (kind);
        ASSERT_TRUE (collection->getRootFolder().createDirectory().wasOk());

        readers[kind] = [&, collection] (const juce::String& text)
        {
            const auto file = writeFile (collection->getRootFolder(), collection->getExtension(), text);
            collection->rescan();
            const int before = plugin->getNumUnreadableInputs();
            const bool loaded = plugin->loadPreset (collection, file);
            file.deleteFile();
            return loaded ? juce::String() : saidSince (before) + " ";
        };
    }

    readers["MIDI control map"] = [&] (const juce::String& text)
    {
        const auto file = writeFile (folder, ".mvccmap", text);
        const auto said = plugin->getMidiControl().loadFromFile (file);
        file.deleteFile();
        return said;
    };

    readers["host parameters map"] = [&] (const juce::String& text)
    {
        const auto file = writeFile (folder, ".mvhpmap", text);
        const auto said = plugin->loadHostParametersMapFile (file);
        file.deleteFile();
        return said;
    };

    // Read by a new instance at its start; a refused file is set aside.
    const auto settingsFile = plugin->getUserSettingsFile();
    readers["settings"] = [&] (const juce::String& text)
    {
        EXPECT_TRUE (settingsFile.replaceWithText (text, false, false, nullptr));
        Plugin started;
        settingsFile.getSiblingFile (settingsFile.getFileName() + ".unreadable").deleteFile();
        return started->getNumUnreadableInputs() > 0 ? started->getLastUnreadableInput() : juce::String();
    };

    plixtest::TestSkinHost skinHost;
    skinHost.parameters.loadDefinitionsFromResource ("parameters.xml");
    readers["skin"] = [&] (const juce::String& text)
    {
        plixtest::SkinPackage package;
        package.compressionLevel = 1;
        package.add ("skin.xml", juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
        const auto bytes = package.build ("Sized");
        EXPECT_TRUE (skinHost.getSkinPackageFile ("Sized").replaceWithData (bytes.getData(), bytes.getSize()));
        Skin skin (skinHost, "Sized");
        return skin.createMainPanel() != nullptr ? juce::String() : juce::String ("no panel");
    };

    // Each kind's largest own document.
    std::map<juce::String, OwnDocument> largest;

    for (auto& own : largestOwnDocuments())
        if (largest.count (own.kind) == 0 || own.text.getNumBytesAsUTF8() > largest[own.kind].text.getNumBytesAsUTF8())
            largest[own.kind] = own;

    EXPECT_EQ (largest.size(), readers.size());
    juce::Random random (7306);

    for (const auto& [kind, own] : largest)
    {
        const auto& read = readers.at (kind);
        const auto& ceilings = own.ceilings;
        const auto trace = kind + " (" + juce::String (ceilings.maxBytes) + " bytes)";
        const auto ownElements = scanWithoutLimits (own.text).elements;
        const auto ownAttributes = scanWithoutLimits (own.text).attributes;
        const auto tooLarge = XmlReader::describe (XmlReader::Failure::tooLarge, ceilings);

        // Accepted: the largest of its kind, the costliest shapes at the ceilings, exactly the ceilings.
        EXPECT_EQ (read (own.text), "") << trace;

        for (const auto shape : HostileXmlShapes::costlyShapes)
        {
            const auto filled = HostileXmlShapes::fillToCeilings (HostileXmlShapes::split (own.text), ceilings.maxBytes,
                                                                  ceilings.maxElements, ceilings.maxAttributes, shape, random);
            const auto readBefore = BoundedFileReader::getTotalBytesRead();
            EXPECT_EQ (read (filled), "") << trace << ": " << HostileXmlShapes::nameOf (shape);

            // The text digested, counted where a file was read (a preset's twice: its outer element, then whole).
            const auto readings = kind == "Presets" || kind == "Timbres" || kind == "Arpe" || kind == "Reverb" || kind == "Delay" ? 2 : 1;
            const auto digested = readsFiles.contains (kind) ? (size_t) (BoundedFileReader::getTotalBytesRead() - readBefore)
                                                             : filled.getNumBytesAsUTF8();
            EXPECT_GT (digested, 0u) << trace;
            EXPECT_LE (digested, readings * workBudget (kind)) << trace << ": " << HostileXmlShapes::nameOf (shape);
        }

        EXPECT_EQ (read (paddedTo (own.text, (size_t) ceilings.maxBytes)), "") << trace;
        EXPECT_EQ (read (withPieces (own.text, "<a/>", ceilings.maxElements - ownElements)), "") << trace;

        // Refused with the reason: one byte, one element, one attribute too many.
        if (kind != "skin")   // a skin says no more than that it could not be loaded
        {
            EXPECT_TRUE (read (paddedTo (own.text, (size_t) ceilings.maxBytes + 1)).contains (tooLarge)) << trace << " " << tooLarge;
            EXPECT_TRUE (read (withPieces (own.text, "<a/>", ceilings.maxElements - ownElements + 1)).contains ("too many elements")) << trace;
            const auto attributes = HostileXmlShapes::join ("<a", HostileXmlShapes::repeated (" b=\"\"", ceilings.maxAttributes - ownAttributes + 1), "/>");
            EXPECT_TRUE (read (withPieces (own.text, attributes.toRawUTF8(), 1)).contains ("too many attributes")) << trace;
        }
        else
        {
            EXPECT_NE (read (paddedTo (own.text, (size_t) ceilings.maxBytes + 1)), "") << trace;
            EXPECT_NE (read (withPieces (own.text, "<a/>", ceilings.maxElements - ownElements + 1)), "") << trace;
        }

        // A file four times the ceiling is refused reading at most one byte past what a file of the kind
        // may hold (none: its size is known before it is opened).
        if (readsFiles.contains (kind))
        {
            const auto readBefore = BoundedFileReader::getTotalBytesRead();
            EXPECT_TRUE (read (paddedTo (own.text, (size_t) ceilings.maxBytes * 4)).contains (tooLarge)) << trace;
            EXPECT_LE (BoundedFileReader::getTotalBytesRead() - readBefore, XmlReader::maxFileBytes (ceilings) + 1) << trace;
        }
    }

    EXPECT_TRUE (plugin.playsFiniteAudio());
    EXPECT_TRUE (plugin.stateStillSaves());
}
