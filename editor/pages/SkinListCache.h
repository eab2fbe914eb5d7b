#pragma once

#include "framework/resources/ImageDecoder.h"
#include "framework/resources/WorkMeter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <optional>

class SkinHost;

/**
    What the skin list of the GUI page shows of each installed package, kept across openings of
    the editor (the page is made at each one): a package is read again only when its file
    changed (path, size, modification and change times, file id), so reopening the editor with
    unchanged packages reads nothing from them.

    Reading a package opens and verifies it once and reads of its images only what the list
    shows: the background's size from its header, and the thumbnails only when their headers say
    they are thumbnail-sized. Shipped thumbnails are a tenth of their skin (at most 179 x 96,
    12 KB); a package's large image, chosen or not, is never decoded here.

    One per process, deleted at JUCE's shutdown; message thread only.
*/
class SkinListCache : public juce::DeletedAtShutdown
{
public:
    /** A thumbnail is decoded only within these: no larger than a tenth of a 3,840 x 2,160 skin
        (what a 4K screen's preview frames), its pixels stored raw at 16 bits per channel with room.
        Past them the preview stays empty. Twenty of them at these ceilings (ten packages) list in
        about 0.2 s, in 16-bit interlaced PNG, the costliest to decode. */
    static constexpr int maxThumbnailSide = 384;
    static constexpr juce::int64 maxThumbnailPixels = 384 * 216;
    static constexpr juce::int64 maxThumbnailBytes = (juce::int64) 1 << 20;

    /** What listing one package may cost, drawn from the list's meter: 4 MiB inflated for its
        digest, inner archive, image headers and thumbnails (shipped: 0.7-1.4 MB), both its archives
        indexed and its three names looked up, and both thumbnails decoded at their ceilings in the
        costliest PNG. Ten packages at it list in about 0.15 s. Past it the package is listed
        without a preview (and without a size when its archive could not be read). */
    static constexpr WorkMeter::Budget packageBudget { 2 * (64 + 4096 + 16), (juce::int64) 4 << 20,
                                                       2 * maxThumbnailPixels * ImageDecoder::png16BitInterlacedUnits };
    /** The whole list at one editor opening: 64 packages at their budget. */
    static constexpr WorkMeter::Budget listBudget { 64 * packageBudget.entriesCompared, 64 * packageBudget.bytesInflated,
                                                    64 * packageBudget.decodeUnits };

    struct Listing
    {
        /** The size "Background.png" claims in its header; empty when there is none or it is larger
            than a skin may draw. */
        juce::Rectangle<int> backgroundBounds;
        juce::Image thumbnail, noKeyboardThumbnail;
    };

    /** Work done reading packages since the cache was made, for tests and benchmarks. */
    struct Work
    {
        int packagesRead = 0;
        /** Entries of the packages' inner archives read: a header or a whole image each. */
        int entriesRead = 0;
        int imagesDecoded = 0;
        /** Everything inflated: the digest and inner archive of each package, then the images' bytes and data. */
        juce::int64 bytesInflated = 0;
        juce::int64 entriesCompared = 0, decodeUnits = 0;
    };

    SkinListCache() = default;
    ~SkinListCache() override;

    /** The listing of the named skin's package (where the host locates it): the kept one while its
        file is unchanged, else read from the package within packageBudget, drawn from listMeter when
        given (the list's meter, made with listBudget). */
    Listing get (SkinHost& host, const juce::String& skinName, WorkMeter* listMeter = nullptr);

    /** Drops the listings of all other files, so packages gone from the folder are not kept. */
    void keepOnly (const juce::Array<juce::File>& files);

    const Work& getWork() const noexcept { return work; }
    int getNumKept() const noexcept      { return (int) kept.size(); }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (SkinListCache)

private:
    /** What tells a changed file: a file replaced or rewritten in the same second with the same
        size still differs in its change time or its file id. */
    struct FileStamp
    {
        juce::int64 size = 0, modifiedNs = 0, changedNs = 0;
        juce::uint64 device = 0, inode = 0;

        bool operator== (const FileStamp& other) const noexcept;
    };

    static std::optional<FileStamp> stampOf (const juce::File& file);
    Listing read (SkinHost& host, const juce::String& skinName, WorkMeter& listMeter);

    struct Kept
    {
        FileStamp stamp;
        Listing listing;
    };

    std::map<juce::String, Kept> kept;
    Work work;

    JUCE_DECLARE_NON_COPYABLE (SkinListCache)
};
