#pragma once

// What the skin list of the GUI page meets in the skins folder: packages that merely lie
// there, unchosen, whose "Background.png", "Thumbnail.png" and "ThumbnailNoKeyboard.png"
// are each as large as a skin may make them. Listing one must read their headers only,
// so each costs its digest and a few bytes per image, whatever the images hold.

#include "HostileSkinShapes.h"
#include "LyingImages.h"
#include "SkinPackageBuilder.h"

namespace plixtest
{
    struct HostileSkinListShapes
    {
        /** The side of the images below: the largest an image may have to be decoded. */
        static constexpr int bigSide = 4096;

        /** The three images the list shows. */
        static juce::StringArray listedImages() { return { "Background.png", "Thumbnail.png", "ThumbnailNoKeyboard.png" }; }

        /** An 8-bit RGB PNG of width x height in one colour from the seed, written by JUCE (a flat
            4,096 x 4,096 packs to about 50 KB and decodes to 64 MB). */
        static juce::MemoryBlock flatPng (int width, int height, juce::uint32 seed)
        {
            juce::Random random ((juce::int64) seed);
            juce::Image image (juce::Image::RGB, width, height, false);
            image.clear (image.getBounds(), juce::Colour ((juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256),
                                                          (juce::uint8) random.nextInt (256)));
            return toPng (image);
        }

        /** The same PNG with an ancillary chunk of padding zero bytes right after its header: the
            header (and so the size) unchanged, the entry inflating to the padding and more. */
        static juce::MemoryBlock withPaddingChunk (const juce::MemoryBlock& png, size_t padding)
        {
            constexpr size_t headerEnd = 33;   // signature and IHDR
            juce::MemoryOutputStream chunk;
            chunk.writeIntBigEndian ((int) padding);
            chunk.write ("ruSt", 4);           // ancillary, private: readers step over it
            chunk.writeRepeatedByte (0, padding);
            chunk.writeIntBigEndian ((int) lying::crc32 (static_cast<const char*> (chunk.getData()) + 4, padding + 4));

            juce::MemoryBlock result (png.getData(), headerEnd);
            result.append (chunk.getData(), chunk.getDataSize());
            result.append (png.begin() + headerEnd, png.getSize() - headerEnd);
            return result;
        }

        /** A valid package whose three listed images are the given bytes (any format, any size),
            beside a "skin.xml" for the plug-in. */
        static SkinPackage packageOfImages (const juce::MemoryBlock& image, const juce::String& pluginName = "Plix-562")
        {
            SkinPackage package;
            package.addText ("skin.xml", skinDocument ("<Panel name=\"MainPanel\"><size width=\"400\" height=\"300\"/></Panel>",
                                                       pluginName));

            for (const auto& name : listedImages())
                package.add (name, image);

            return package;
        }

        /** count packages of packageOfImages (image) in folder, named prefix + "0" .. prefix + (count - 1);
            the inner archive is made once. Returns their files. */
        static juce::Array<juce::File> installPackages (const juce::File& folder, int count, const juce::MemoryBlock& image,
                                                        const juce::String& prefix = "Big ", const juce::String& pluginName = "Plix-562")
        {
            return installInnerArchive (folder, count, packageOfImages (image, pluginName).innerArchive(), prefix);
        }

        /** count packages of the given inner archive in folder, named prefix + "0" .. prefix + (count - 1). */
        static juce::Array<juce::File> installInnerArchive (const juce::File& folder, int count, const juce::MemoryBlock& inner,
                                                            const juce::String& prefix)
        {
            SkinPackage package;
            package.innerOverride = inner;
            folder.createDirectory();
            juce::Array<juce::File> files;

            for (int i = 0; i < count; ++i)
            {
                const auto name = prefix + juce::String (i);
                const auto bytes = package.build (name);
                const auto file = SkinHost::packageFileIn (folder, name);
                file.replaceWithData (bytes.getData(), bytes.getSize());
                files.add (file);
            }

            return files;
        }

        /** The folder of count packages whose inner archive also holds numEntries empty entries and whose
            three listed images are each a 1 x 1 PNG carrying half a megabyte of compressed text. */
        static juce::Array<juce::File> installTextPngPackages (const juce::File& folder, int count, int numEntries, juce::uint32 seed,
                                                               const juce::String& prefix = "Text ")
        {
            const auto png = pngWithLargeText (seed);
            std::vector<RawZipEntry> entries { { "skin.xml", packageOfImages ({}).files.front().second.toString().toStdString() } };

            for (const auto& name : listedImages())
                entries.emplace_back (name.toStdString(), std::string (static_cast<const char*> (png.getData()), png.getSize()));

            for (int i = 0; i < numEntries; ++i)
                entries.emplace_back ("e" + std::to_string (i), std::string());

            return installInnerArchive (folder, count, zipWithRawNames (entries), prefix);
        }

        /** The folder of the skin list's worst known shape: count packages whose three images are each
            a flat 8-bit PNG of bigSide x bigSide from the seed. */
        static juce::Array<juce::File> installBigImagePackages (const juce::File& folder, int count, juce::uint32 seed,
                                                                const juce::String& prefix = "Big ",
                                                                const juce::String& pluginName = "Plix-562")
        {
            return installPackages (folder, count, flatPng (bigSide, bigSide, seed), prefix, pluginName);
        }
    };
}
