#pragma once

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
    static constexpr juce::int64 maxPackageBytes = (juce::int64) 128 << 20;
    /** The inner archive and every entry read from a package. */
    static constexpr juce::int64 maxEntryBytes = (juce::int64) 64 << 20;
    /** The ".md5" entry: anything longer cannot hold a digest. */
    static constexpr juce::int64 maxDigestBytes = 4096;
    /** "skin.xml" is parsed within the reader's limits (size, nesting, elements). */
    static constexpr juce::int64 maxDocumentBytes = XmlReader::skinDocument.maxBytes;
    static constexpr int maxImageSide = 8192;
    static constexpr int maxWidgets = 8192;
    /** Decoded pixels one load holds, over all its distinct images (4 bytes each). Each image
        read is charged the pixels its header claims before a pixel is decoded, whether it is
        then decoded or refused (too wide, too large, damaged past its header); once they are
        spent, the images not yet read are not read at all and come back null, and their
        widgets draw their plain look. */
    static constexpr juce::int64 maxDecodedPixels = (juce::int64) 1 << 25;
    /** Bytes one load inflates from a package, over all its entries, a refused one too: entries
        overlapping one deflate stream each inflate to the whole of it, so the per-entry limit alone
        would let one small package cost thousands of them. Each entry is read within what is left;
        once it is spent, no entry is read and the images not yet read come back null. Twice the
        largest inner archive: room for its images once over (shipped skins inflate a few MB). */
    static constexpr juce::int64 maxInflatedBytes = maxPackageBytes;

    static constexpr const char* packageExtension = ".qirskin";

    /** inflatedBytesBudget is maxInflatedBytes but in tests. */
    Skin (SkinHost& host, const juce::String& skinName, juce::int64 inflatedBytesBudget = maxInflatedBytes);
    ~Skin();

    /** The widget tree of the "MainPanel" element, named "MainEditorPanel", or null on any failure. */
    std::unique_ptr<GFXPanel> createMainPanel();

    /** While a package skin is being built, its image of that name; otherwise the
        plug-in resource. A null image when absent or not decodable. */
    juce::Image getImage (const juce::String& imageName);

    /** The named image of the package (opened on first use), or a null image. */
    juce::Image loadImageFromPackage (const juce::String& imageName);

    /** How many images this skin has read and tried to decode (a missing or refused one counts
        too, one past the ceilings does not): once per distinct name and source, however many
        widgets name it. */
    int getNumImagesDecoded() const noexcept           { return imagesDecoded; }

    /** The pixels of the images actually decoded: refused images add nothing. */
    juce::int64 getNumPixelsDecoded() const noexcept   { return pixelsDecoded; }

    /** The bytes this skin has inflated from its package, refused entries included. */
    juce::int64 getNumBytesInflated() const noexcept   { return bytesInflated; }

    /** True when the named package exists, holds both entries and its digest matches.
        An empty name is false without looking at any file. */
    static bool isValidSkinPackage (SkinHost& host, const juce::String& skinName);

    SkinHost& getHost() const noexcept                 { return host; }
    const juce::String& getSkinName() const noexcept   { return skinName; }

    /** Asked by panels before each widget: false once the skin has made maxWidgets. */
    bool reserveWidget() noexcept;

private:
    enum class Mode { none, builtIn, package };

    /** Opens and verifies the package once; innerArchive stays null on failure. */
    void openPackage();
    /** The named entry within its limit and the load's inflate budget left; false once it is spent. */
    bool readPackageEntry (juce::ZipFile& archive, const juce::String& entryName, juce::int64 limit, juce::MemoryBlock& destination);
    bool isPastInflateBudget() const noexcept { return inflateBudgetSpent || bytesInflated >= inflateBudget; }
    std::unique_ptr<GFXPanel> buildFromText (const juce::String& text);

    /** The image of that name from the cache, else read once and decoded within the pixels
        left (null ones are kept too, so a missing or broken image is not read again for every
        widget that names it). readBytes gives the bytes, or nothing when past a ceiling of its own. */
    template <typename Read>
    juce::Image sharedImage (std::map<juce::String, juce::Image>& cache, const juce::String& imageName, Read&& readBytes);

    SkinHost& host;
    const juce::String skinName;
    Mode mode = Mode::none;
    bool packageOpened = false;
    int widgetsMade = 0;

    // juce::Image shares its pixels: every widget naming an image holds the one decoded copy.
    std::map<juce::String, juce::Image> packageImages, resourceImages;
    juce::int64 chargedPixels = 0, pixelsDecoded = 0;
    int imagesDecoded = 0;
    const juce::int64 inflateBudget;
    juce::int64 bytesInflated = 0;
    bool inflateBudgetSpent = false;

    // Destroyed in reverse: the inner archive, the bytes it reads, the outer archive.
    std::unique_ptr<juce::ZipFile> outerArchive;
    juce::MemoryBlock innerBytes;
    std::unique_ptr<juce::ZipFile> innerArchive;

    JUCE_DECLARE_NON_COPYABLE (Skin)
};
