#pragma once

// Builds skins on the fly for tests and benchmarks: a stand-in for the editor
// (plug-in name, parameters, events, skins folder) and ".qirskin" packages
// assembled in memory with the digest computed or given, so each case pins one
// fault of a package. Images are drawn from code and written as PNG.

#include "RawNameZip.h"

#include "framework/events/EventsRegistry.h"
#include "framework/parameters/ParameterManager.h"
#include "gui/skin/SkinHost.h"

#include <juce_cryptography/juce_cryptography.h>
#include <juce_graphics/juce_graphics.h>

#include <map>
#include <vector>

namespace plixtest
{
    class TestSkinHost : public SkinHost
    {
    public:
        explicit TestSkinHost (juce::String name = "Plix-562")
            : pluginName (std::move (name)),
              skinsFolder (juce::File::createTempFile ("plix-skins"))
        {
            skinsFolder.createDirectory();
        }

        ~TestSkinHost() override { skinsFolder.deleteRecursively(); }

        juce::String getPluginName() const override           { return pluginName; }
        ParameterManager& getParameterManager() override      { return parameters; }
        EventsRegistry& getEventsRegistry() override          { return events; }

        juce::File getSkinPackageFile (const juce::String& skinName) const override
        {
            ++packageLookups;
            return packageFileIn (skinsFolder, skinName);
        }

        juce::String pluginName;
        ParameterManager parameters;
        EventsRegistry events;
        juce::File skinsFolder;
        mutable int packageLookups = 0;
    };

    inline juce::MemoryBlock toPng (const juce::Image& image)
    {
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        return out.getMemoryBlock();
    }

    /** A strip of frames, frame i filled with frameColour (i), so a test can tell which frame is shown
        (distinct for the first 16384 frames). */
    inline juce::Colour frameColour (int frame)
    {
        return juce::Colour ((juce::uint8) (frame & 0xff), (juce::uint8) (255 - ((frame * 5) & 0xff)),
                             (juce::uint8) (0x40 + ((frame >> 8) & 0x3f)));
    }

    /** Which frame of the first numFrames a colour shows, or -1. */
    inline int frameOfColour (juce::Colour colour, int numFrames)
    {
        for (int i = 0; i < numFrames; ++i)
            if (frameColour (i) == colour)
                return i;

        return -1;
    }

    inline juce::Image makeStrip (int width, int frameHeight, int numFrames)
    {
        juce::Image image (juce::Image::ARGB, width, frameHeight * numFrames, true);
        juce::Graphics g (image);

        for (int i = 0; i < numFrames; ++i)
        {
            g.setColour (frameColour (i));
            g.fillRect (0, i * frameHeight, width, frameHeight);
        }

        return image;
    }

    inline juce::MemoryBlock toBytes (const juce::String& text)
    {
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }

    /** A zip of the given entries in order; compressionLevel 0 stores them. */
    inline juce::MemoryBlock makeZip (const std::vector<std::pair<juce::String, juce::MemoryBlock>>& entries, int compressionLevel = 6)
    {
        juce::ZipFile::Builder builder;

        for (const auto& [name, bytes] : entries)
            builder.addEntry (new juce::MemoryInputStream (bytes, true), compressionLevel, name, juce::Time());

        juce::MemoryOutputStream out;
        builder.writeToStream (out, nullptr);
        return out.getMemoryBlock();
    }

    /** One package: the inner archive's files, then how the outer archive is put together. */
    struct SkinPackage
    {
        std::vector<std::pair<juce::String, juce::MemoryBlock>> files;

        /** When set, written as the ".md5" text instead of the inner archive's digest. */
        juce::String digestOverride;
        bool hasDigest = true;
        bool hasSkin = true;
        int compressionLevel = 6;
        /** When not empty, the inner archive as given instead of the files zipped. */
        juce::MemoryBlock innerOverride;

        SkinPackage& add (const juce::String& name, const juce::MemoryBlock& bytes) { files.emplace_back (name, bytes); return *this; }
        SkinPackage& addText (const juce::String& name, const juce::String& text)   { return add (name, toBytes (text)); }
        SkinPackage& addImage (const juce::String& name, const juce::Image& image)  { return add (name, toPng (image)); }

        juce::MemoryBlock innerArchive() const { return innerOverride.isEmpty() ? makeZip (files, compressionLevel) : innerOverride; }

        static juce::String digestOf (const juce::MemoryBlock& bytes) { return juce::MD5 (bytes).toHexString(); }

        juce::MemoryBlock build (const juce::String& skinName) const
        {
            const auto inner = innerArchive();
            std::vector<std::pair<juce::String, juce::MemoryBlock>> outer;

            if (hasDigest)
                outer.emplace_back (skinName + ".md5", toBytes (digestOverride.isNotEmpty() ? digestOverride : digestOf (inner)));

            if (hasSkin)
                outer.emplace_back (skinName + ".skin", inner);

            return makeZip (outer, compressionLevel);
        }

        /** Writes the package where the host looks for it; returns the file. */
        juce::File install (const SkinHost& host, const juce::String& skinName) const
        {
            const auto file = host.getSkinPackageFile (skinName);
            const auto bytes = build (skinName);
            file.replaceWithData (bytes.getData(), bytes.getSize());
            return file;
        }
    };

    /** A "PluginEditor" document for the plug-in with the given panels' XML inside. */
    inline juce::String skinDocument (const juce::String& body, const juce::String& application = "Plix-562",
                                      const juce::String& rootTag = "PluginEditor")
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + rootTag + " application=\"" + application + "\">\n"
             + body + "\n</" + rootTag + ">\n";
    }

    /** A package whose document gives each name of widgetImages a widget of its own, in order; its
        inner archive holds the document and storedImages, then the overlapping entries, each
        inflating to the same zerosEach bytes of one deflate stream (no image header: no pixels) and
        declaring declaredSize. */
    inline SkinPackage packageOverOneDeflateStream (const std::vector<std::string>& widgetImages, std::vector<RawZipEntry> storedImages,
                                                    const std::vector<std::string>& overlapping, size_t zerosEach, juce::uint32 declaredSize)
    {
        juce::MemoryOutputStream controls;

        for (size_t i = 0; i < widgetImages.size(); ++i)
            controls << "<Panel name=\"w" << (int) i << "\"><gfx resource=\"" << juce::String (widgetImages[i])
                     << "\"/><size width=\"8\" height=\"8\"/></Panel>";

        const auto document = skinDocument ("<Panel name=\"MainPanel\"><size width=\"200\" height=\"200\"/><controls>"
                                            + controls.toString() + "</controls></Panel>");
        storedImages.insert (storedImages.begin(), { "skin.xml", document.toStdString() });

        SkinPackage package;
        package.innerOverride = zipWithOverlappingEntries (storedImages, overlapping, deflatedZeros (zerosEach), declaredSize);
        return package;
    }
}
