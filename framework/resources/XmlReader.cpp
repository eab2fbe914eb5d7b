/*
 * Turns texts, files and stored host states into JUCE elements, all through parse. Files are read
 * up to a bound and host states are unwrapped, then both become text in textFromBytes; parse
 * checks the size, lets XmlStructureScanner walk the text, and gives JUCE's parser just what that
 * walk accepted. A refusal returns null and, when the caller passed a pointer, its reason. The
 * process-wide count of whole reads is atomic, as parses may run on several threads.
 */
#include "framework/resources/XmlReader.h"

#include "framework/parameters/ParameterText.h"
#include "framework/resources/BoundedFileReader.h"
#include "framework/resources/XmlStructureScanner.h"

#include <atomic>
#include <limits>

namespace
{
    // The layout of juce::AudioProcessor::copyXmlToBinary: a magic number, the text's
    // length, the text (UTF-8) and a zero byte; both numbers little-endian.
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    std::atomic<int> wholeReads { 0 };

    // Stores the reason and gives null in one step, so a refusal is a single return statement; the
    // caller may pass no pointer.
    std::unique_ptr<juce::XmlElement> fail (XmlReader::Failure* failure, XmlReader::Failure reason)
    {
        if (failure != nullptr)
            *failure = reason;

        return nullptr;
    }
}

std::unique_ptr<juce::XmlElement> XmlReader::parse (const juce::String& text, bool outerElementOnly, Failure* failure,
                                                   const Ceilings& ceilings)
{
    if (failure != nullptr)
        *failure = Failure::none;

    if (text.isEmpty())
        return fail (failure, Failure::empty);

    const auto bytes = text.getNumBytesAsUTF8();

    // The smaller of the two applies, so a caller's ceilings can tighten the general limit but
    // never raise it. A text of exactly the limit is accepted.
    if (bytes > (size_t) juce::jmin (ceilings.maxBytes, maxDocumentBytes))
        return fail (failure, Failure::tooLarge);

    // Counted after the size checks and before the scan: a text the scanner refuses still counts,
    // an empty or oversized one does not.
    if (! outerElementOnly)
        ++wholeReads;

    // The parser is given only what it reads within the limits (for a header, the outer element alone).
    using Verdict = XmlStructureScanner::Verdict;
    const auto scan = XmlStructureScanner::scan (text, outerElementOnly,
                                                 { maxNestingDepth, juce::jmin (ceilings.maxElements, maxElements),
                                                   juce::jmin (ceilings.maxAttributes, maxAttributes), maxNames, valueCopyBudget (bytes) });

    switch (scan.verdict)
    {
        case Verdict::parses:            break;
        case Verdict::tooDeep:           return fail (failure, Failure::tooDeep);
        case Verdict::tooManyElements:   return fail (failure, Failure::tooManyElements);
        case Verdict::tooManyAttributes: return fail (failure, Failure::tooManyAttributes);
        case Verdict::tooManyNames:      return fail (failure, Failure::tooManyNames);
        case Verdict::documentType:      return fail (failure, Failure::documentType);
        case Verdict::tooManyEscapes:    return fail (failure, Failure::tooManyEscapes);
        // Markup the scanner will not let the parser see is reported like any other text that is
        // not XML.
        case Verdict::fails:
        case Verdict::unsafeMarkup:
        default:                         return fail (failure, Failure::notXml);
    }

    juce::XmlDocument document (text);
    auto element = document.getDocumentElement (outerElementOnly);

    // The parser has the last word: a text the scanner accepted can still end here with no
    // element.
    if (element == nullptr)
        return fail (failure, Failure::notXml);

    return element;
}

juce::int64 XmlReader::valueCopyBudget (size_t documentBytes) noexcept
{
    // A document of 1,000 bytes may copy 4 x 1,000 + 65,536 = 69,536 bytes; one of 8 MB would
    // reach 32 MB + 64 KB and is held to 32 MB.
    return juce::jmin (maxValueCopyBytes, valueCopyBytesPerDocumentByte * (juce::int64) documentBytes + valueCopyAllowance);
}

int XmlReader::getNumWholeReads() noexcept
{
    return wholeReads.load();
}

std::unique_ptr<juce::XmlElement> XmlReader::parseFile (const juce::File& file, bool outerElementOnly, Failure* failure,
                                                       const Ceilings& ceilings)
{
    // A huge file is refused unread, a device or a pipe unopened, whatever size the file system reports.
    juce::MemoryBlock bytes;
    BoundedFileReader::Failure readFailure {};

    if (! BoundedFileReader::read (file, maxFileBytes (ceilings), bytes, &readFailure))
    {
        switch (readFailure)
        {
            case BoundedFileReader::Failure::tooLarge:       return fail (failure, Failure::tooLarge);
            case BoundedFileReader::Failure::notRegularFile: return fail (failure, Failure::notRegularFile);
            // A missing or unreadable file shares the reason of an empty one, which describe words
            // as "missing or empty".
            case BoundedFileReader::Failure::none:
            case BoundedFileReader::Failure::missing:
            case BoundedFileReader::Failure::unreadable:
            default:                                         return fail (failure, Failure::empty);
        }
    }

    // parse measures the text again: the file bound leaves four bytes more than the ceiling, which
    // a text without a byte-order mark must not use.
    return parse (textFromBytes (bytes), outerElementOnly, failure, ceilings);
}

std::unique_ptr<juce::XmlElement> XmlReader::parseBinaryState (const void* data, int sizeInBytes, Failure* failure,
                                                              const Ceilings& ceilings)
{
    // The size is tested before the magic number is read, so neither of the two numbers is read
    // past the end; nine bytes leave at least one for the text.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return fail (failure, Failure::notXml);

    const auto declared = juce::ByteOrder::littleEndianInt (static_cast<const char*> (data) + 4);
    // The declared length is not relied on: with 100 bytes given and 5,000 declared, the text is
    // the 92 bytes that are there. Widening to 64 bits keeps a large declared value from turning
    // negative.
    const auto length = (size_t) juce::jmin ((juce::int64) declared, (juce::int64) sizeInBytes - 8);

    if (declared == 0)
        return fail (failure, Failure::empty);

    if (length > (size_t) juce::jmin (ceilings.maxBytes, maxDocumentBytes))
        return fail (failure, Failure::tooLarge);

    // A copy, because textFromBytes pads the block it is given and the host's data is not ours to
    // change.
    juce::MemoryBlock bytes (static_cast<const char*> (data) + 8, length);
    return parse (textFromBytes (bytes), false, failure, ceilings);
}

void XmlReader::writeBinaryState (const juce::XmlElement& element, juce::MemoryBlock& destination)
{
    destination.reset();

    {
        // The inner scope matters: the stream may hold the block larger than what was written and
        // trims it when destroyed, and the length below is taken from the block's size.
        juce::MemoryOutputStream out (destination, false);
        out.writeInt ((int) magicXmlNumber);
        // Holds the place of the length, which is known after the text is written.
        out.writeInt (0);

        auto format = juce::XmlElement::TextFormat().withoutHeader();
        format.newLineChars = "\n";
        format.lineWrapLength = std::numeric_limits<int>::max();
        element.writeTo (out, format);
        out.writeByte (0);
    }

    // The text's length without its closing zero, as JUCE counts it.
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) destination.getSize() - 9);
    // A block of 209 bytes is 8 bytes of numbers, 200 of text and the zero, so 200 is written at
    // offset 4.
    destination.copyFrom (&length, 4, sizeof (length));
}

juce::String XmlReader::describe (Failure failure, const Ceilings& ceilings)
{
    // The same minimum as in parse, so the message names the limit that was applied.
    const auto maxBytes = juce::jmin (ceilings.maxBytes, maxDocumentBytes);

    switch (failure)
    {
        case Failure::none:            return {};
        case Failure::empty:           return "missing or empty";
        // Whole megabytes are shown as MB, others as KB: 2,097,152 gives 2 MB, 524,288 gives 512
        // KB.
        case Failure::tooLarge:        return "too large (more than " + (maxBytes % (1 << 20) == 0 ? juce::String (maxBytes >> 20) + " MB)"
                                                                                                   : juce::String (maxBytes >> 10) + " KB)");
        case Failure::tooDeep:         return "nested too deeply";
        case Failure::tooManyElements: return "too many elements";
        case Failure::tooManyAttributes: return "too many attributes";
        case Failure::tooManyNames:    return "too many different names";
        case Failure::documentType:    return "has a document type declaration";
        case Failure::tooManyEscapes:  return "too many escapes in its values";
        case Failure::notRegularFile:  return "not a regular file (a device, a pipe or a folder)";
        case Failure::notXml:
        default:                       return "not a readable XML document";
    }
}

juce::String XmlReader::describeFile (const juce::String& shownName, Failure failure, const Ceilings& ceilings)
{
    return "'" + shownName + "' could not be read: " + describe (failure, ceilings) + ".";
}

juce::String XmlReader::textFromBytes (juce::MemoryBlock& bytes)
{
    const auto size = bytes.getSize();

    // The length goes to JUCE as an int, so a larger block gives an empty text.
    if (size == 0 || size > (size_t) std::numeric_limits<int>::max())
        return {};

    // The UTF-8 decoder peeks one byte past a truncated sequence: keep a zero there.
    bytes.ensureSize (size + 1, true);
    // The size without the padding, so the added zero is not taken as part of the text.
    return juce::String::createStringFromData (bytes.getData(), (int) size);
}

bool XmlReader::hasTag (const juce::XmlElement* element, juce::StringRef tagName)
{
    return element != nullptr && element->getTagName().equalsIgnoreCase (tagName);
}

juce::String XmlReader::findAttributeName (const juce::XmlElement& element, juce::StringRef name)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        const auto attributeName = element.getAttributeName (i);

        // The element's own spelling is returned, fit for JUCE calls that compare case; of two
        // names that differ in case alone, the first wins.
        if (attributeName.equalsIgnoreCase (name))
            return attributeName;
    }

    return {};
}

bool XmlReader::hasAttribute (const juce::XmlElement& element, juce::StringRef name)
{
    // Asks for the name, so an attribute with an empty value is still present.
    return findAttributeName (element, name).isNotEmpty();
}

juce::String XmlReader::getAttribute (const juce::XmlElement& element, juce::StringRef name,
                                      const juce::String& fallback)
{
    // The fallback stands for an absent attribute; one that is present but empty gives its empty
    // value.
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (element.getAttributeName (i).equalsIgnoreCase (name))
            return element.getAttributeValue (i);

    return fallback;
}

int XmlReader::parseLeadingInt (const juce::String& text)
{
    return ParameterText::readInteger (text);
}
