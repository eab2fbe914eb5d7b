#include "gui/skin/Skin.h"

#include "framework/resources/ArchiveReader.h"
#include "framework/resources/BoundedFileReader.h"
#include "framework/resources/BundleResources.h"
#include "framework/resources/ImageDecoder.h"
#include "framework/resources/XmlReader.h"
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
    : host (h), skinName (name), inflateBudget (inflatedBytesBudget) {}

Skin::~Skin() = default;

bool Skin::reserveWidget() noexcept
{
    if (widgetsMade >= maxWidgets)
        return false;

    ++widgetsMade;
    return true;
}

bool Skin::readPackageEntry (juce::ZipFile& archive, const juce::String& entryName, juce::int64 limit, juce::MemoryBlock& destination)
{
    if (isPastInflateBudget())
        return false;

    const auto left = inflateBudget - bytesInflated;
    const auto index = archive.getIndexOfFileName (entryName, false);

    // An entry declaring more than is left spends it, as one found longer while inflating does.
    if (const auto* entry = archive.getEntry (index); entry != nullptr && left < limit && entry->uncompressedSize > left)
    {
        inflateBudgetSpent = true;
        return false;
    }

    juce::int64 inflated = 0;
    const bool read = ArchiveReader::readEntry (archive, index, juce::jmin (limit, left), destination, &inflated);
    bytesInflated += inflated;
    return read;
}

void Skin::openPackage()
{
    packageOpened = true;
    innerArchive.reset();
    innerBytes.reset();
    packageImages.clear();

    const auto file = host.getSkinPackageFile (skinName);

    // A device or a pipe in the package's place is never opened: the zip reader would wait or read without end.
    if (! BoundedFileReader::isRegularFileWithin (file, maxPackageBytes))
        return;

    outerArchive = std::make_unique<juce::ZipFile> (file);

    juce::MemoryBlock digestBytes;

    if (! readPackageEntry (*outerArchive, skinName + ".md5", maxDigestBytes, digestBytes))
        return;

    const auto expectedDigest = juce::String::createStringFromData (digestBytes.getData(), (int) digestBytes.getSize());

    // The ".skin" entry is read into memory once: digesting it and then opening
    // a zip over the same deflating stream would have to seek backwards in it.
    if (! readPackageEntry (*outerArchive, skinName + ".skin", maxEntryBytes, innerBytes))
    {
        innerBytes.reset();
        return;
    }

    // Compared whole and untrimmed: a line end after the digest fails the check.
    if (! juce::MD5 (innerBytes).toHexString().equalsIgnoreCase (expectedDigest))
    {
        innerBytes.reset();
        return;
    }

    innerArchive = std::make_unique<juce::ZipFile> (new juce::MemoryInputStream (innerBytes, false), true);
}

bool Skin::isValidSkinPackage (SkinHost& host, const juce::String& skinName)
{
    if (skinName.isEmpty())
        return false;

    Skin probe (host, skinName);
    probe.openPackage();
    return probe.innerArchive != nullptr;
}

template <typename Read>
juce::Image Skin::sharedImage (std::map<juce::String, juce::Image>& cache, const juce::String& imageName, Read&& readBytes)
{
    if (const auto found = cache.find (imageName); found != cache.end())
        return found->second;

    const auto pixelsLeft = maxDecodedPixels - chargedPixels;

    if (pixelsLeft <= 0)
        return {};

    const std::optional<juce::MemoryBlock> read = readBytes();

    if (! read.has_value())
        return {};

    ++imagesDecoded;
    const auto& bytes = *read;

    // Charged what the header claims before anything is decoded, so headers that lie about
    // a size this load refuses cannot each cost a decode.
    const auto claimed = ImageDecoder::readSize (bytes);
    const auto claimedPixels = (juce::int64) claimed.getWidth() * claimed.getHeight();
    juce::Image image;

    if (claimedPixels > 0 && claimedPixels <= pixelsLeft && claimed.getWidth() <= maxImageSide && claimed.getHeight() <= maxImageSide)
        image = ImageDecoder::decode (bytes, pixelsLeft, maxImageSide);

    const auto decoded = (juce::int64) image.getWidth() * image.getHeight();
    pixelsDecoded += decoded;
    chargedPixels += juce::jmin (pixelsLeft, juce::jmax (claimedPixels, decoded));

    cache.emplace (imageName, image);
    return image;
}

juce::Image Skin::loadImageFromPackage (const juce::String& imageName)
{
    // One attempt per load: a package that failed is not read again for every image.
    if (innerArchive == nullptr && ! packageOpened)
        openPackage();

    if (innerArchive == nullptr)
        return {};

    return sharedImage (packageImages, imageName, [&]() -> std::optional<juce::MemoryBlock>
    {
        // Past the inflate budget no entry is read, as past the pixel ceiling.
        if (isPastInflateBudget())
            return std::nullopt;

        juce::MemoryBlock bytes;

        if (! readPackageEntry (*innerArchive, imageName, maxEntryBytes, bytes))
            bytes.reset();

        return bytes;
    });
}

bool Skin::readPackageEntryStart (const juce::String& entryName, juce::int64 maxBytes, juce::MemoryBlock& destination)
{
    if (innerArchive == nullptr && ! packageOpened)
        openPackage();

    if (innerArchive == nullptr || isPastInflateBudget())
        return false;

    const int index = innerArchive->getIndexOfFileName (entryName, false);

    if (index < 0)
        return false;

    ++entriesRead;
    juce::int64 inflated = 0;
    const bool read = ArchiveReader::readEntryStart (*innerArchive, index, juce::jmin (maxBytes, inflateBudget - bytesInflated),
                                                     destination, &inflated);
    bytesInflated += inflated;
    return read;
}

juce::Rectangle<int> Skin::readImageSizeFromPackage (const juce::String& imageName)
{
    juce::MemoryBlock header;
    return readPackageEntryStart (imageName, imageHeaderBytes, header) ? ImageDecoder::readSize (header) : juce::Rectangle<int>();
}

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
        ++entriesRead;

        if (! readPackageEntry (*innerArchive, imageName, maxBytes, bytes))
            return {};
    }

    ++imagesDecoded;
    auto image = ImageDecoder::decode (bytes, maxPixels, maxSide);
    pixelsDecoded += (juce::int64) image.getWidth() * image.getHeight();
    return image;
}

juce::Image Skin::getImage (const juce::String& imageName)
{
    if (imageName.isEmpty())
        return {};

    if (mode == Mode::package)
        return loadImageFromPackage (imageName);

    return sharedImage (resourceImages, imageName, [&]() -> std::optional<juce::MemoryBlock>
    {
        const auto data = getBundleResourceData (imageName);
        return data != nullptr ? std::move (*data) : juce::MemoryBlock();
    });
}

std::unique_ptr<GFXPanel> Skin::createMainPanel()
{
    // Images are looked up by mode only while this load runs.
    struct ModeScope
    {
        Mode& mode;
        ~ModeScope() { mode = Mode::none; }
    } modeScope { mode };

    widgetsMade = 0;

    if (skinName.isEmpty())
    {
        mode = Mode::builtIn;
        return buildFromText (getBundleResourceAsString ("skin.xml"));
    }

    mode = Mode::package;

    if (innerArchive == nullptr)
        openPackage();

    juce::MemoryBlock document;

    if (innerArchive == nullptr || ! readPackageEntry (*innerArchive, "skin.xml", maxDocumentBytes, document))
        return nullptr;

    return buildFromText (XmlReader::textFromBytes (document));
}

std::unique_ptr<GFXPanel> Skin::buildFromText (const juce::String& text)
{
    // The reader's limits keep a deep or huge document from reaching the parser.
    const auto root = XmlReader::parse (text);

    if (! XmlReader::hasTag (root.get(), "PluginEditor")
        || ! XmlReader::getAttribute (*root, "application").equalsIgnoreCase (host.getPluginName()))
        return nullptr;

    const juce::XmlElement* mainElement = nullptr;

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
        return nullptr;

    auto panel = std::make_unique<GFXPanel> ("MainEditorPanel");
    panel->loadFromXml (*mainElement, *this);
    return panel;
}
