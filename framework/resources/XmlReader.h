#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/**
    Reading rules shared by every file of the plug-in: tag and attribute names
    are compared without regard to case, and parsing never reaches outside the given text (no external entities).
    Every document that comes from outside (files, packages, the host's state) is parsed here, within
    limits: JUCE's parser descends once per element level, so a document nested thousands deep would
    exhaust the stack, and one of millions of elements would take the host's thread for minutes.
    The limits are checked on what the parser itself will build (XmlStructureScanner reads the text
    by the parser's own rules), and a document type declaration is refused: the plug-in never writes
    one, and the entities it declares would be expanded without bound.
*/
struct XmlReader
{
    /** Larger texts are refused unread (the largest state or skin document is well below 1 MB). */
    static constexpr int maxDocumentBytes = 8 << 20;
    /** Element levels (our deepest documents, skins, nest about a dozen). */
    static constexpr int maxNestingDepth = 256;
    /** Elements in one document, text elements included (a host state holds about 3,000; a large skin fewer than 40,000). */
    static constexpr int maxElements = 65536;
    /** Attributes in one document (a host state or a skin holds about 5,000): each costs the parser an
        allocation or two, so this many take a loaded machine a few tenths of a second. */
    static constexpr int maxAttributes = 1 << 16;
    /** Different tag and attribute names (our own files use fewer than 60): JUCE's parser puts each new
        one into its global pool, one sorted array that keeps them for the whole process, so a few
        thousand per document would make every further document slower. */
    static constexpr int maxNames = 256;
    /** Bytes JUCE's parser may copy while assembling attribute values: it copies the value so far at
        each escape in it, so a value of many escapes costs the square of its length. A document may
        copy a few times its own size (our own files copy less than their size) up to a ceiling. */
    static constexpr juce::int64 valueCopyBytesPerDocumentByte = 4;
    static constexpr juce::int64 valueCopyAllowance = 64 << 10;
    static constexpr juce::int64 maxValueCopyBytes = 32 << 20;

    /** The value-copy budget of a document of that many bytes. */
    static juce::int64 valueCopyBudget (size_t documentBytes) noexcept;

    /** Why parse() gave nothing. */
    enum class Failure { none, empty, tooLarge, tooDeep, tooManyElements, tooManyAttributes, tooManyNames, documentType, notXml,
                         tooManyEscapes, notRegularFile };

    /** The document element of the text, or null when the text is not XML or exceeds the limits above. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text, bool outerElementOnly = false,
                                                    Failure* failure = nullptr);

    /** Texts parse() has been given to read whole (header reads not counted), over the process. */
    static int getNumWholeReads() noexcept;

    /** The whole file parsed, or null when it is missing, unreadable, not a regular file, not XML or
        beyond the limits (read through BoundedFileReader: never more than maxDocumentBytes + 5 bytes). */
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, bool outerElementOnly = false,
                                                        Failure* failure = nullptr);

    /** The element a host stored with juce::AudioProcessor::copyXmlToBinary, parsed within the limits. */
    static std::unique_ptr<juce::XmlElement> parseBinaryState (const void* data, int sizeInBytes,
                                                               Failure* failure = nullptr);

    /** The element in the layout of juce::AudioProcessor::copyXmlToBinary (what parseBinaryState
        reads). Written with line breaks: JUCE's one-line form dereferences a null line break
        for an element that follows a text node and has children, which a restored state may hold. */
    static void writeBinaryState (const juce::XmlElement& element, juce::MemoryBlock& destination);

    /** A short text for the user: why the document could not be read. */
    static juce::String describe (Failure failure);
    /** "'<file name>' could not be read: <why>." */
    static juce::String describeFile (const juce::File& file, Failure failure);

    /** Bytes read as UTF-8 text (a byte-order mark is dropped); pads the block with a zero byte. */
    static juce::String textFromBytes (juce::MemoryBlock& bytes);

    static bool hasTag (const juce::XmlElement* element, juce::StringRef tagName);

    /** The attribute's name as written in the element, or empty when absent. */
    static juce::String findAttributeName (const juce::XmlElement& element, juce::StringRef name);

    static bool hasAttribute (const juce::XmlElement& element, juce::StringRef name);
    static juce::String getAttribute (const juce::XmlElement& element, juce::StringRef name,
                                      const juce::String& fallback = {});

    /** The leading decimal integer (blanks and a sign allowed), saturated to int; none reads as 0. */
    static int parseLeadingInt (const juce::String& text);
};
