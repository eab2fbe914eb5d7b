#include "editor/pages/SkinListCache.h"

#include "framework/resources/ImageDecoder.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinHost.h"

#include <sys/stat.h>

JUCE_IMPLEMENT_SINGLETON (SkinListCache)

SkinListCache::~SkinListCache()
{
    clearSingletonInstance();
}

bool SkinListCache::FileStamp::operator== (const FileStamp& other) const noexcept
{
    return size == other.size && modifiedNs == other.modifiedNs && changedNs == other.changedNs
        && device == other.device && inode == other.inode;
}

std::optional<SkinListCache::FileStamp> SkinListCache::stampOf (const juce::File& file)
{
    // juce::File gives modification times in whole seconds here.
    struct stat info {};

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return std::nullopt;

    FileStamp stamp;
    stamp.size = (juce::int64) info.st_size;
    stamp.modifiedNs = (juce::int64) info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec;
    stamp.changedNs = (juce::int64) info.st_ctim.tv_sec * 1000000000 + info.st_ctim.tv_nsec;
    stamp.device = (juce::uint64) info.st_dev;
    stamp.inode = (juce::uint64) info.st_ino;
    return stamp;
}

SkinListCache::Listing SkinListCache::get (SkinHost& host, const juce::String& skinName, WorkMeter* listMeter)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto file = host.getSkinPackageFile (skinName);
    const auto path = file.getFullPathName();
    // Taken before reading: a file changed while it is read differs at the next look.
    const auto stamp = stampOf (file);

    if (! stamp.has_value())
    {
        kept.erase (path);
        return {};
    }

    if (const auto found = kept.find (path); found != kept.end() && found->second.stamp == *stamp)
        return found->second.listing;

    WorkMeter ownMeter (listBudget);
    auto& meter = listMeter != nullptr ? *listMeter : ownMeter;

    // A package read with less than its budget left on the list may be cut short by the other
    // packages, not by what it holds: that listing is not kept, and a later opening reads it again.
    bool fullBudget = true;

    for (const auto& [kind, part] : { std::pair (WorkMeter::Work::entriesCompared, packageBudget.entriesCompared),
                                     std::pair (WorkMeter::Work::bytesInflated, packageBudget.bytesInflated),
                                     std::pair (WorkMeter::Work::decodeUnits, packageBudget.decodeUnits) })
        fullBudget = fullBudget && meter.getLeft (kind) >= part;

    auto listing = read (host, skinName, meter);

    if (fullBudget)
        kept[path] = { *stamp, listing };

    return listing;
}

SkinListCache::Listing SkinListCache::read (SkinHost& host, const juce::String& skinName, WorkMeter& listMeter)
{
    // One opening and one digest of the package for all three images, within its own budget.
    Skin skin (host, skinName, listMeter, packageBudget);
    Listing listing;

    const auto background = skin.readImageSizeFromPackage ("Background.png");

    // A size the skin could never draw is not offered as the skin's size.
    if (background.getWidth() <= Skin::maxImageSide && background.getHeight() <= Skin::maxImageSide
        && (juce::int64) background.getWidth() * background.getHeight() <= ImageDecoder::maxPixels)
        listing.backgroundBounds = background;

    listing.thumbnail = skin.loadImageFromPackageWithin ("Thumbnail.png", maxThumbnailSide, maxThumbnailPixels, maxThumbnailBytes);
    listing.noKeyboardThumbnail = skin.loadImageFromPackageWithin ("ThumbnailNoKeyboard.png", maxThumbnailSide, maxThumbnailPixels, maxThumbnailBytes);

    ++work.packagesRead;
    work.entriesRead += skin.getNumEntriesRead();
    work.imagesDecoded += skin.getNumImagesDecoded();
    const auto& meter = skin.getWorkMeter();
    work.bytesInflated += meter.getDone (WorkMeter::Work::bytesInflated);
    work.entriesCompared += meter.getDone (WorkMeter::Work::entriesCompared);
    work.decodeUnits += meter.getDone (WorkMeter::Work::decodeUnits);
    return listing;
}

void SkinListCache::keepOnly (const juce::Array<juce::File>& files)
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (auto it = kept.begin(); it != kept.end();)
    {
        if (files.contains (juce::File (it->first)))
            ++it;
        else
            it = kept.erase (it);
    }
}
