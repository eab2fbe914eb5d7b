#pragma once

#include "framework/resources/ArchiveReader.h"
#include "framework/resources/WorkMeter.h"
#include "framework/resources/XmlReader.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <map>
#include <memory>

class GFXPanel;
class SkinHost;

/**
    One load of a skin: the built-in "skin.xml" of the plug-in's resources
    (empty name) or an installed ".qirskin" package, turned into the main
    panel's widget tree, and the source of the images its widgets name.

    A package is a zip holding "<name>.md5" and "<name>.skin"; the ".skin"
    entry is itself a zip of "skin.xml" and the images, used only when its MD5
    digest equals the ".md5" text (hex digits in either case, nothing else).
    Packages are downloaded by users, so every byte of them is untrusted: sizes
    are checked before anything is decompressed or decoded, images go through
    the bounds-checked ImageDecoder, and nothing in one makes a load fail in
    any other way than with a null panel or a null image.

    Message thread only; the editor makes one for a load and then drops it.
*/
class Skin
{
public:
    /** The package file: the inner archive deflated or stored, its digest and two headers. */
    static constexpr juce::int64 maxPackageBytes = (juce::int64) 16 << 20;
    /** The inner archive and every entry read from a package: about seven times the Large
        skin's inner archive (1.2 MB, the Compact one's 0.57 MB), and each byte of it is
        inflated and digested once per load. */
    static constexpr juce::int64 maxEntryBytes = (juce::int64) 8 << 20;
    /** The ".md5" entry: anything longer cannot hold a digest. */
    static constexpr juce::int64 maxDigestBytes = 4096;
    /** "skin.xml" is parsed within the reader's limits (size, nesting, elements). */
    static constexpr juce::int64 maxDocumentBytes = XmlReader::skinDocument.maxBytes;
    static constexpr int maxImageSide = 8192;
    static constexpr int maxWidgets = 8192;
    /** Decode units one load spends, over all its distinct images (ImageDecoder::Header: what a
        pixel of that format, depth and interlacing costs, about 8 ns each in Release). Each image
        decoded is charged what its header claims before a pixel is decoded (damaged past its
        header too); one refused from its header (too wide, too large, more than is left, a coding
        refused) is charged only its reading. Once they are spent, the images not yet read are not
        read at all and come back null, and their widgets draw their plain look. The Large skin spends 45 million (9.0 million 8-bit pixels), the
        Compact one 20 million. At the fewest units per pixel (2) it also bounds the decoded
        pixels to 25 million (100 MB). */
    static constexpr juce::int64 maxDecodeUnits = (juce::int64) 48 << 20;
    /** Bytes one load inflates from a package, over all its entries, a refused one too: entries
        overlapping one deflate stream each inflate to the whole of it, so the per-entry limit alone
        would let one small package cost thousands of them. Each entry is read within what is left;
        once it is spent, no entry is read and the images not yet read come back null. Room for the
        largest inner archive, document and images once over (shipped skins inflate 1.3-2.6 MB). */
    static constexpr juce::int64 maxInflatedBytes = 4 * maxEntryBytes;
    /** Entries of the package file: it holds two. */
    static constexpr int maxPackageEntries = 64;
    /** Entries of the inner archive: 25 times the Large skin's 163 (the Compact one has 132). Each
        archive's names are indexed once, so a lookup compares about one entry, found or not. */
    static constexpr int maxInnerEntries = 4096;
    /** Entries compared over a load: both indexes, and a few per distinct name looked up. */
    static constexpr juce::int64 maxEntriesCompared = 4 * (maxPackageEntries + maxInnerEntries + maxWidgets + 16);
    /** What a load's meter allows: the entries above; the bytes inflated from the package, and as
        much again as the decode units for the image data its PNGs inflate (a PNG inflates at most
        a byte per unit: 16-bit RGBA 8 bytes a pixel at 8 units); the decode units. */
    static constexpr WorkMeter::Budget loadBudget (juce::int64 inflatedBytesBudget = maxInflatedBytes) noexcept
    {
        return { maxEntriesCompared, inflatedBytesBudget + maxDecodeUnits, maxDecodeUnits };
    }

    /** Why a package was refused, or why a skin's main panel could not be built. */
    enum class Problem
    {
        none, missingFile, notRegularFile, packageTooLarge, notAnArchive, missingDigest, digestTooLarge, missingSkin, skinTooLarge,
        digestMismatch, missingDocument, documentTooLarge, notASkin, tooManyPackageEntries, tooManyInnerEntries,
        innerNotAnArchive
    };

    /** The ceilings that refuse single images (refused images draw their plain look). */
    enum class ImageCeiling { decoding, unpacking, imageSize };
    static constexpr int numImageCeilings = 3;

    static constexpr const char* packageExtension = ".qirskin";

    /** inflatedBytesBudget is maxInflatedBytes but in tests. */
    Skin (SkinHost& host, const juce::String& skinName, juce::int64 inflatedBytesBudget = maxInflatedBytes);
    /** A load that is part of a larger one (a package of the skin list): within part, and within
        what is left of the parent meter, which is charged too. */
    Skin (SkinHost& host, const juce::String& skinName, WorkMeter& parent, const WorkMeter::Budget& part);
    ~Skin();

    /** The widget tree of the "MainPanel" element, named "MainEditorPanel", or null on any failure. */
    std::unique_ptr<GFXPanel> createMainPanel();

    /** While a package skin is being built, its image of that name; otherwise the
        plug-in resource. A null image when absent or not decodable. */
    juce::Image getImage (const juce::String& imageName);

    /** The named image of the package (opened on first use), or a null image. */
    juce::Image loadImageFromPackage (const juce::String& imageName);

    /** Bytes read from the start of an image's entry for its size: past any header of PNG, GIF
        or JPEG (with its usual metadata segments) that can be used. */
    static constexpr juce::int64 imageHeaderBytes = 65536;

    /** The size the named image's header claims, from at most imageHeaderBytes at the start of its
        entry, without inflating the rest or decoding a pixel (the package is opened on first use).
        Empty when the package, the entry or a header in those bytes is missing. */
    juce::Rectangle<int> readImageSizeFromPackage (const juce::String& imageName);

    /** The named image decoded only when its header claims at most maxSide pixels a side and
        maxPixels in all, and its entry holds at most maxBytes; otherwise a null image, with no
        more than the header read. Not kept for later calls: for readers that want one image once
        (the skin list). */
    juce::Image loadImageFromPackageWithin (const juce::String& imageName, int maxSide, juce::int64 maxPixels, juce::int64 maxBytes);

    /** The entries of the inner archive the two calls above have read (a header or a whole image each). */
    int getNumEntriesRead() const noexcept { return entriesRead; }

    /** How many images this skin has read and tried to decode (a missing or refused one counts
        too, one past the ceilings does not): once per distinct name and source, however many
        widgets name it. */
    int getNumImagesDecoded() const noexcept           { return imagesDecoded; }

    /** The pixels of the images actually decoded: refused images add nothing. */
    juce::int64 getNumPixelsDecoded() const noexcept   { return pixelsDecoded; }

    /** The decode units charged to the images decoded (at most maxDecodeUnits). */
    juce::int64 getNumDecodeUnitsCharged() const noexcept { return meter.getDone (WorkMeter::Work::decodeUnits); }

    /** All this load has charged: entries compared, bytes inflated (entries and image data), decode units. */
    const WorkMeter& getWorkMeter() const noexcept     { return meter; }

    /** The bytes this skin has inflated from its package's entries, refused entries included. */
    juce::int64 getNumBytesInflated() const noexcept   { return bytesInflated; }

    /** The bytes this skin has digested: the inner archive, once per load. */
    juce::int64 getNumBytesDigested() const noexcept   { return bytesDigested; }

    /** How many times this skin has opened its package file. */
    int getNumPackageOpens() const noexcept            { return packageOpens; }

    /** Distinct images that a ceiling kept from being read or decoded, per ceiling. */
    int getNumImagesRefused (ImageCeiling ceiling) const noexcept { return imagesRefused[(int) ceiling]; }
    int getNumImagesRefused() const noexcept;

    /** What the status line says of the images refused, e.g. "3 images were not loaded: past the
        skin's decoding ceiling"; empty when none was. */
    juce::String describeRefusedImages() const;

    /** Opens and verifies the package, once per Skin: true when its digest matched. A later
        createMainPanel on the same Skin uses what this verified without reading the file again. */
    bool openVerifiedPackage();

    /** Why the package or its main panel was refused; none while nothing failed. */
    Problem getProblem() const noexcept                { return problem; }
    /** The problem in words, for the status line, e.g. "its digest does not match its contents". */
    juce::String describeProblem() const;

    /** True when the named package exists, holds both entries and its digest matches.
        An empty name is false without looking at any file. */
    static bool isValidSkinPackage (SkinHost& host, const juce::String& skinName);

    SkinHost& getHost() const noexcept                 { return host; }
    const juce::String& getSkinName() const noexcept   { return skinName; }

    /** Asked by panels before each widget: false once the skin has made maxWidgets. */
    bool reserveWidget() noexcept;

private:
    enum class Mode { none, builtIn, package };
    enum class EntryRead { read, missing, tooLarge, pastBudget };

    /** Opens and verifies the package once; innerArchive stays null on failure. */
    void openPackage();
    /** The named entry within its limit and the load's inflate budget left. */
    EntryRead readPackageEntry (juce::ZipFile& archive, const ArchiveReader::NameIndex& index, const juce::String& entryName,
                                juce::int64 limit, juce::MemoryBlock& destination);
    /** What entries may still inflate: within the load's entry budget and its meter. */
    juce::int64 entryBytesLeft() const noexcept;
    bool isPastInflateBudget() const noexcept { return inflateBudgetSpent || entryBytesLeft() <= 0; }
    /** Indexes the archive into index; false, with the problem set, when it holds more than maxEntries. */
    bool indexArchive (juce::ZipFile& archive, std::unique_ptr<ArchiveReader::NameIndex>& index, int maxEntries, Problem tooMany);
    /** The start of the named entry of the inner archive within the inflate budget; false when it is missing. */
    bool readPackageEntryStart (const juce::String& entryName, juce::int64 maxBytes, juce::MemoryBlock& destination);
    std::unique_ptr<GFXPanel> buildFromText (const juce::String& text);
    std::unique_ptr<GFXPanel> fail (Problem why);
    void refuseImage (ImageCeiling ceiling) noexcept { ++imagesRefused[(int) ceiling]; }

    /** The image of that name from the cache, else read once and decoded within the units
        left (null ones are kept too, so a missing or broken image is not read again for every
        widget that names it). readBytes gives the bytes, or the ceiling that kept them back. */
    template <typename Read>
    juce::Image sharedImage (std::map<juce::String, juce::Image>& cache, const juce::String& imageName, Read&& readBytes);

    SkinHost& host;
    const juce::String skinName;
    Mode mode = Mode::none;
    bool packageOpened = false;
    int widgetsMade = 0;

    // juce::Image shares its pixels: every widget naming an image holds the one decoded copy.
    std::map<juce::String, juce::Image> packageImages, resourceImages;
    juce::int64 pixelsDecoded = 0;
    int imagesDecoded = 0;
    int imagesRefused[numImageCeilings] = {};
    Problem problem = Problem::none;
    juce::int64 bytesDigested = 0;
    int packageOpens = 0;
    int entriesRead = 0;
    const juce::int64 inflateBudget;
    juce::int64 bytesInflated = 0;
    bool inflateBudgetSpent = false;
    WorkMeter meter;

    // Destroyed in reverse: the inner archive and its index, the bytes it reads, the outer archive and its index.
    std::unique_ptr<juce::ZipFile> outerArchive;
    std::unique_ptr<ArchiveReader::NameIndex> outerIndex;
    juce::MemoryBlock innerBytes;
    std::unique_ptr<juce::ZipFile> innerArchive;
    std::unique_ptr<ArchiveReader::NameIndex> innerIndex;

    JUCE_DECLARE_NON_COPYABLE (Skin)
};
