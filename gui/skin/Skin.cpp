/*
 * Builds a skin's main panel from the plug-in's bundled resources or from a named package, a zip
 * holding a digest and an inner zip. A package is opened once: its entry counts and sizes are
 * checked, the inner zip is compared with the digest, and only then is it indexed for reading. The
 * XML document is read next, and the panel built from it asks back for its images by name while
 * the load runs. Inflating and decoding are charged to a shared meter, so one skin's total work is
 * bounded. A load that fails leaves its reason in the recorded problem, while refused images are
 * merely counted and come back null.
 */
#include "gui/skin/Skin.h"

#include "framework/resources/ArchiveReader.h"
#include "framework/resources/BoundedFileReader.h"
#include "framework/resources/BundleResources.h"
#include "framework/resources/ImageDecoder.h"
#include "framework/resources/XmlReader.h"
#include "framework/resources/ZipDirectory.h"
#include "gui/skin/GFXPanel.h"
#include "gui/skin/SkinHost.h"
#include "gui/skin/SkinXml.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cstring>
#include <optional>

// What opening a package and reading its document may inflate: both are read before any image.
static_assert (Skin::maxInflatedBytes > Skin::maxDigestBytes + Skin::maxEntryBytes + Skin::maxDocumentBytes + 3,
               "a package's digest, inner archive and document always fit the inflate budget");

Skin::Skin (SkinHost& h, const juce::String& name, juce::int64 inflatedBytesBudget)
    : host (h), skinName (name), inflateBudget (inflatedBytesBudget), meter (loadBudget (inflatedBytesBudget)) {}

Skin::Skin (SkinHost& h, const juce::String& name, WorkMeter& parent, const WorkMeter::Budget& part)
    : host (h), skinName (name), inflateBudget (part.bytesInflated), meter (parent, part) {}

Skin::~Skin() = default;

// Once maxWidgets is reached the count stays put and every further request is refused until
// createMainPanel resets it for the next load.
bool Skin::reserveWidget() noexcept
{
    if (widgetsMade >= maxWidgets)
        return false;

    ++widgetsMade;
    return true;
}

// Two limits apply and the tighter one wins: with 100 bytes budgeted, 30 inflated and 50 left on
// the meter, the result is 50.
juce::int64 Skin::entryBytesLeft() const noexcept
{
    return juce::jmin (inflateBudget - bytesInflated, meter.getLeft (WorkMeter::Work::bytesInflated));
}

// Reads one entry whole, within both the caller's limit and what remains of the budget. The result
// tells these apart, so that callers can name the right problem or image ceiling.
Skin::EntryRead Skin::readPackageEntry (juce::ZipFile& archive, const ArchiveReader::NameIndex& names, const juce::String& entryName,
                                        juce::int64 limit, juce::MemoryBlock& destination)
{
    if (isPastInflateBudget() || meter.isSpent (WorkMeter::Work::entriesCompared))
        return EntryRead::pastBudget;

    const auto left = entryBytesLeft();
    const auto index = names.find (entryName, &meter);
    // A name that was not found has no valid index, for which juce::ZipFile returns null.
    const auto* entry = archive.getEntry (index);

    if (entry == nullptr)
        return EntryRead::missing;

    // The declared size is tested before anything is inflated. This comes ahead of the budget
    // test, so an entry too large for its own limit does not mark the budget as spent.
    if (entry->uncompressedSize > limit)
        return EntryRead::tooLarge;

    // An entry declaring more than is left spends it, as one found longer while inflating does.
    if (left < limit && entry->uncompressedSize > left)
    {
        // Nothing was inflated, so the byte counts alone would not show this. Example: limit 100,
        // 40 left and 60 declared ends here.
        inflateBudgetSpent = true;
        return EntryRead::pastBudget;
    }

    juce::int64 inflated = 0;
    const bool read = ArchiveReader::readEntry (archive, index, juce::jmin (limit, left), destination, &inflated);
    // Charged whether or not the read succeeded, since a failed read has done its inflating too.
    bytesInflated += inflated;
    meter.chargeDone (WorkMeter::Work::bytesInflated, inflated);

    if (read)
        return EntryRead::read;

    // Longer than it declared: past whichever limit it was read within.
    if (inflated > juce::jmin (limit, left))
        return inflated > limit ? EntryRead::tooLarge : EntryRead::pastBudget;

    // An entry that is present but cannot be read, and did not run past a limit, is reported as
    // missing as well.
    return EntryRead::missing;
}

void Skin::openPackage()
{
    // Set before any check, so a failure further down also counts as the one attempt and
    // openVerifiedPackage does not repeat it.
    packageOpened = true;
    // The archive goes before its bytes: its stream reads innerBytes in place.
    innerArchive.reset();
    innerBytes.reset();
    packageImages.clear();

    const auto file = host.getSkinPackageFile (skinName);
    BoundedFileReader::Failure failure = BoundedFileReader::Failure::none;

    // A device or a pipe in the package's place is never opened: the zip reader would wait or read without end.
    if (! BoundedFileReader::isRegularFileWithin (file, maxPackageBytes, &failure))
    {
        problem = failure == BoundedFileReader::Failure::missing ? Problem::missingFile
                : failure == BoundedFileReader::Failure::tooLarge ? Problem::packageTooLarge
                                                                   : Problem::notRegularFile;
        return;
    }

    ++packageOpens;

    // The end record is looked for only where it can lie, and entries are counted from it, before
    // juce::ZipFile makes an object for each: without one there, juce::ZipFile would search the
    // file's last megabyte backwards, refilling its buffer at each step.
    if (const auto directory = ZipDirectory::read (file, maxPackageBytes); directory.getStatus() != ZipDirectory::Status::ok)
    {
        problem = Problem::notAnArchive;
        return;
    }
    else if (directory.getNumEntriesDeclared() > maxPackageEntries)
    {
        problem = Problem::tooManyPackageEntries;
        return;
    }

    outerArchive = std::make_unique<juce::ZipFile> (file);

    // An archive without entries is treated like a file that could not be read as one.
    if (outerArchive->getNumEntries() == 0)
    {
        problem = Problem::notAnArchive;
        return;
    }

    if (! indexArchive (*outerArchive, outerIndex, maxPackageEntries, Problem::tooManyPackageEntries))
        return;

    juce::MemoryBlock digestBytes;

    // Anything but a missing entry, a spent budget included, is reported as too large; the same
    // holds for the ".skin" entry below.
    if (const auto read = readPackageEntry (*outerArchive, *outerIndex, skinName + ".md5", maxDigestBytes, digestBytes); read != EntryRead::read)
    {
        problem = read == EntryRead::missing ? Problem::missingDigest : Problem::digestTooLarge;
        return;
    }

    const auto expectedDigest = juce::String::createStringFromData (digestBytes.getData(), (int) digestBytes.getSize());

    // The ".skin" entry is read into memory once: digesting it and then opening
    // a zip over the same deflating stream would have to seek backwards in it.
    if (const auto read = readPackageEntry (*outerArchive, *outerIndex, skinName + ".skin", maxEntryBytes, innerBytes); read != EntryRead::read)
    {
        problem = read == EntryRead::missing ? Problem::missingSkin : Problem::skinTooLarge;
        innerBytes.reset();
        return;
    }

    // Compared whole and untrimmed: a line end after the digest fails the check.
    bytesDigested += (juce::int64) innerBytes.getSize();

    // The digest covers the inner zip's own bytes, not the files packed in it. Hex digits match in
    // either case. This runs before the inner zip's directory is parsed.
    if (! juce::MD5 (innerBytes).toHexString().equalsIgnoreCase (expectedDigest))
    {
        problem = Problem::digestMismatch;
        innerBytes.reset();
        return;
    }

    // A separate stream just for counting entries. It does not copy the block, and neither does
    // the one made for the archive below.
    juce::MemoryInputStream innerStream (innerBytes, false);
    const auto innerDirectory = ZipDirectory::read (innerStream, maxEntryBytes);

    if (innerDirectory.getStatus() != ZipDirectory::Status::ok || innerDirectory.getNumEntriesDeclared() > maxInnerEntries)
    {
        problem = innerDirectory.getStatus() != ZipDirectory::Status::ok ? Problem::innerNotAnArchive : Problem::tooManyInnerEntries;
        innerBytes.reset();
        return;
    }

    // The zip owns and deletes this stream, but the stream only refers to innerBytes, which must
    // stay unchanged for as long as innerArchive exists.
    auto archive = std::make_unique<juce::ZipFile> (new juce::MemoryInputStream (innerBytes, false), true);

    // Stored only after the last check, because a non-null innerArchive is what
    // openVerifiedPackage takes as success.
    if (indexArchive (*archive, innerIndex, maxInnerEntries, Problem::tooManyInnerEntries))
        innerArchive = std::move (archive);
}

bool Skin::indexArchive (juce::ZipFile& archive, std::unique_ptr<ArchiveReader::NameIndex>& index, int maxEntries, Problem tooMany)
{
    // The end record counted above is the one juce::ZipFile finds in the last 65,557 bytes; it
    // looks further back, so what it found is counted again.
    if (archive.getNumEntries() > maxEntries)
    {
        // The caller names the problem, as the outer and the inner archive report different ones.
        problem = tooMany;
        return false;
    }

    index = std::make_unique<ArchiveReader::NameIndex> (archive, &meter);
    return true;
}

bool Skin::openVerifiedPackage()
{
    if (! packageOpened)
        openPackage();

    return innerArchive != nullptr;
}

// Runs the full opening checks on a temporary Skin. The document is not read, so true does not
// mean that createMainPanel will succeed. The empty name selects the built-in skin, which has no
// package.
bool Skin::isValidSkinPackage (SkinHost& host, const juce::String& skinName)
{
    if (skinName.isEmpty())
        return false;

    Skin probe (host, skinName);
    return probe.openVerifiedPackage();
}

int Skin::getNumImagesRefused() const noexcept
{
    int total = 0;

    for (const int n : imagesRefused)
        total += n;

    return total;
}

juce::String Skin::describeRefusedImages() const
{
    const int total = getNumImagesRefused();

    if (total == 0)
        return {};

    // The order must match the ImageCeiling values that index imagesRefused. One decoding and two
    // size refusals read "3 images were not loaded: past the skin's decoding ceiling and the
    // ceiling on one image's size".
    static const char* const names[numImageCeilings] = { "the skin's decoding ceiling", "the skin's unpacking ceiling",
                                                         "the ceiling on one image's size" };
    juce::StringArray ceilings;

    for (int i = 0; i < numImageCeilings; ++i)
        if (imagesRefused[i] > 0)
            ceilings.add (names[i]);

    return juce::String (total) + (total == 1 ? " image was" : " images were") + " not loaded: past "
         + ceilings.joinIntoString (" and ");
}

// Whole mebibytes only: the shift drops any remainder, so 1.5 MiB would read "1 MiB".
static juce::String inMebibytes (juce::int64 bytes)
{
    return juce::String (bytes >> 20) + " MiB";
}

// Each text is a clause for the caller to build a sentence around; no problem gives an empty
// string.
juce::String Skin::describeProblem() const
{
    switch (problem)
    {
        case Problem::none:             break;
        case Problem::missingFile:      return "its package file is missing";
        case Problem::notRegularFile:   return "its package is not a regular file";
        case Problem::packageTooLarge:  return "its package is larger than " + inMebibytes (maxPackageBytes);
        case Problem::notAnArchive:     return "its package is not a zip archive";
        case Problem::missingDigest:    return "its package holds no '" + skinName + ".md5' entry";
        case Problem::digestTooLarge:   return "its '" + skinName + ".md5' entry is too large to hold a digest";
        case Problem::missingSkin:      return "its package holds no '" + skinName + ".skin' entry";
        case Problem::skinTooLarge:     return "its '" + skinName + ".skin' entry is larger than " + inMebibytes (maxEntryBytes);
        case Problem::digestMismatch:   return "its digest does not match its contents";
        case Problem::missingDocument:  return "it holds no 'skin.xml'";
        case Problem::documentTooLarge: return "its 'skin.xml' is larger than " + inMebibytes (maxDocumentBytes);
        case Problem::notASkin:         return "its 'skin.xml' is not a skin for this plug-in";
        case Problem::tooManyPackageEntries: return "its package holds more than " + juce::String (maxPackageEntries) + " entries";
        case Problem::tooManyInnerEntries:   return "its '" + skinName + ".skin' entry holds more than " + juce::String (maxInnerEntries) + " entries";
        case Problem::innerNotAnArchive:     return "its '" + skinName + ".skin' entry is not a zip archive";
    }

    return {};
}

// Returns the cached image or reads, checks and decodes it once. readBytes fills the block, or
// returns the ceiling that stopped it. Leaving the block empty means there is no such image: the
// result is null and no refusal is counted.
template <typename Read>
juce::Image Skin::sharedImage (std::map<juce::String, juce::Image>& cache, const juce::String& imageName, Read&& readBytes)
{
    if (const auto found = cache.find (imageName); found != cache.end())
        return found->second;

    // Refused images are kept null too: each is counted once, whatever number of widgets name it.
    const auto refuse = [&] (ImageCeiling ceiling)
    {
        refuseImage (ceiling);
        cache.emplace (imageName, juce::Image());
        return juce::Image();
    };

    // Taken before reading, so a spent meter costs no further inflating, and kept for the
    // classification below, since decoding lowers what the meter has left.
    const auto unitsLeft = meter.getLeft (WorkMeter::Work::decodeUnits);

    if (unitsLeft <= 0)
        return refuse (ImageCeiling::decoding);

    juce::MemoryBlock bytes;

    if (const std::optional<ImageCeiling> refusedBy = readBytes (bytes))
        return refuse (*refusedBy);

    ++imagesDecoded;

    // The decoder charges the meter what the header fixes (the units, and what a PNG's image data
    // inflates to) before it decodes. An image refused from its header costs only its reading, so
    // one that claims more than is left keeps no other image from loading. No header: nothing to decode.
    const auto header = ImageDecoder::readHeader (bytes);
    const auto claimedUnits = header.getDecodeUnits();
    const auto claimedPixels = header.getPixels();
    const bool withinSide = header.size.getWidth() <= maxImageSide && header.size.getHeight() <= maxImageSide
                             && claimedPixels <= ImageDecoder::maxPixels;
    // A header with a size but no cost per pixel cannot be charged for, so it is refused and
    // counted under the decoding ceiling.
    const bool refusedCoding = ! header.size.isEmpty() && header.unitsPerPixel == 0;
    const bool withinInflate = header.inflatedBytes <= meter.getLeft (WorkMeter::Work::bytesInflated);
    juce::Image image;

    if (claimedUnits > 0 && claimedUnits <= unitsLeft && withinSide && withinInflate)
        image = ImageDecoder::decode (bytes, claimedPixels, maxImageSide, &meter);

    // Widened before multiplying: 50,000 by 50,000 would overflow an int. A null image adds 0.
    const auto decoded = (juce::int64) image.getWidth() * image.getHeight();
    pixelsDecoded += decoded;

    // An image past several ceilings is counted once, under the first that matches. One that
    // passed its header checks but failed to decode is null without being counted.
    if (! header.size.isEmpty() && ! withinSide)
        refuseImage (ImageCeiling::imageSize);
    else if (claimedUnits > unitsLeft || refusedCoding)
        refuseImage (ImageCeiling::decoding);
    else if (! withinInflate)
        refuseImage (ImageCeiling::unpacking);

    cache.emplace (imageName, image);
    return image;
}

juce::Image Skin::loadImageFromPackage (const juce::String& imageName)
{
    // One attempt per load: a package that failed is not read again for every image.
    if (! openVerifiedPackage())
        return {};

    return sharedImage (packageImages, imageName, [&] (juce::MemoryBlock& bytes) -> std::optional<ImageCeiling>
    {
        switch (readPackageEntry (*innerArchive, *innerIndex, imageName, maxEntryBytes, bytes))
        {
            case EntryRead::read:        return std::nullopt;
            // The emptied block makes sharedImage cache a null image without counting a refusal.
            case EntryRead::missing:     bytes.reset(); return std::nullopt;
            case EntryRead::tooLarge:
            case EntryRead::pastBudget:  break;
        }

        return ImageCeiling::unpacking;
    });
}

// Inflates at most maxBytes from the start of an entry, or less if the budget is nearly used up,
// and charges what it inflated even when the read fails.
bool Skin::readPackageEntryStart (const juce::String& entryName, juce::int64 maxBytes, juce::MemoryBlock& destination)
{
    if (! openVerifiedPackage() || isPastInflateBudget())
        return false;

    const int index = innerIndex->find (entryName, &meter);

    if (index < 0)
        return false;

    ++entriesRead;
    juce::int64 inflated = 0;
    const bool read = ArchiveReader::readEntryStart (*innerArchive, index, juce::jmin (maxBytes, entryBytesLeft()), destination, &inflated);
    bytesInflated += inflated;
    meter.chargeDone (WorkMeter::Work::bytesInflated, inflated);
    return read;
}

juce::Rectangle<int> Skin::readImageSizeFromPackage (const juce::String& imageName)
{
    juce::MemoryBlock header;
    return readPackageEntryStart (imageName, imageHeaderBytes, header) ? ImageDecoder::readSize (header) : juce::Rectangle<int>();
}

// Reads the header first, so an image whose claimed size is past the caller's limits is never
// inflated whole. The result is not cached, so each call reads and decodes again.
juce::Image Skin::loadImageFromPackageWithin (const juce::String& imageName, int maxSide, juce::int64 maxPixels, juce::int64 maxBytes)
{
    juce::MemoryBlock bytes;

    if (! readPackageEntryStart (imageName, imageHeaderBytes, bytes))
        return {};

    const auto claimed = ImageDecoder::readSize (bytes);

    if (claimed.isEmpty() || claimed.getWidth() > maxSide || claimed.getHeight() > maxSide
        || (juce::int64) claimed.getWidth() * claimed.getHeight() > maxPixels)
        return {};

    if ((juce::int64) bytes.getSize() > maxBytes)
        return {};

    // An entry shorter than the header's bytes was read whole already.
    if ((juce::int64) bytes.getSize() >= imageHeaderBytes)
    {
        // The second read starts from the beginning, so the header's bytes are inflated and
        // charged twice.
        ++entriesRead;

        if (readPackageEntry (*innerArchive, *innerIndex, imageName, maxBytes, bytes) != EntryRead::read)
            return {};
    }

    ++imagesDecoded;
    auto image = ImageDecoder::decode (bytes, maxPixels, maxSide, &meter);
    pixelsDecoded += (juce::int64) image.getWidth() * image.getHeight();
    return image;
}

juce::Image Skin::getImage (const juce::String& imageName)
{
    if (imageName.isEmpty())
        return {};

    // Every other mode, including none after a load has ended, looks in the bundled resources.
    // Each source has its own cache, so equal names do not mix.
    if (mode == Mode::package)
        return loadImageFromPackage (imageName);

    return sharedImage (resourceImages, imageName, [&] (juce::MemoryBlock& bytes) -> std::optional<ImageCeiling>
    {
        if (const auto data = getBundleResourceData (imageName))
            bytes = std::move (*data);

        return std::nullopt;
    });
}

std::unique_ptr<GFXPanel> Skin::createMainPanel()
{
    // Images are looked up by mode only while this load runs.
    struct ModeScope
    {
        Mode& mode;
        // Runs on every way out of createMainPanel, early failures included.
        ~ModeScope() { mode = Mode::none; }
    } modeScope { mode };

    widgetsMade = 0;

    if (skinName.isEmpty())
    {
        mode = Mode::builtIn;
        return buildFromText (getBundleResourceAsString ("skin.xml"));
    }

    mode = Mode::package;

    // openPackage has already recorded the problem, so it is left as it is here.
    if (! openVerifiedPackage())
        return nullptr;

    juce::MemoryBlock document;

    switch (readPackageEntry (*innerArchive, *innerIndex, "skin.xml", maxDocumentBytes, document))
    {
        case EntryRead::read:       break;
        case EntryRead::missing:    return fail (Problem::missingDocument);
        case EntryRead::tooLarge:
        case EntryRead::pastBudget: return fail (Problem::documentTooLarge);
    }

    return buildFromText (XmlReader::textFromBytes (document));
}

std::unique_ptr<GFXPanel> Skin::fail (Problem why)
{
    problem = why;
    return nullptr;
}

std::unique_ptr<GFXPanel> Skin::buildFromText (const juce::String& text)
{
    // The reader's limits keep a deep or huge document from reaching the parser.
    const auto root = XmlReader::parse (text, false, nullptr, XmlReader::skinDocument);

    // The tag test comes first so that root is dereferenced only once a matching element is known
    // to exist.
    if (! XmlReader::hasTag (root.get(), "PluginEditor")
        || ! XmlReader::getAttribute (*root, "application").equalsIgnoreCase (host.getPluginName()))
        return fail (Problem::notASkin);

    const juce::XmlElement* mainElement = nullptr;

    // Only direct children are searched, and the first matching panel wins.
    for (auto* child : root->getChildIterator())
    {
        if (child->getTagName().equalsIgnoreCase ("Panel")
            && SkinXml::getString (*child, "name").equalsIgnoreCase ("MainPanel"))
        {
            mainElement = child;
            break;
        }
    }

    if (mainElement == nullptr)
        return fail (Problem::notASkin);

    auto panel = std::make_unique<GFXPanel> ("MainEditorPanel");
    // The panel gets this skin to fetch its images from, so it must load before createMainPanel
    // returns and the mode is reset.
    panel->loadFromXml (*mainElement, *this);
    return panel;
}
