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
    /** What one kind of document may hold: the parser's time and memory grow with its bytes (an
        escape or a text element costs it far more than its few bytes), its elements and attributes. */
    struct Ceilings
    {
        int maxBytes;
        int maxElements;
        int maxAttributes;
    };

    /** The widest ceilings: what a reader given no kind allows (our own bundled documents). */
    static constexpr Ceilings anyDocument { 8 << 20, 65536, 1 << 16 };

    /** Each kind's ceilings, about three times the largest the plug-in writes itself or more. The
        largest host state, a sound with all eight modulation matrices full, is 559 KB with 6,962
        elements and 17,970 attributes; such a sound saved as a preset 682 KB (6,709, 17,471), one layer
        of it as a timbre 81 KB (812, 2,129). An arpeggio, reverb or delay preset is below 3 KB, a map
        with every controller or slot assigned below 9 KB (129 elements), the settings with every map
        named by a long path 8.5 KB, a shipped skin's document 172 KB (3,111 elements, 5,045 attributes; a skin
        is held to its widget and image ceilings, so its document keeps the elements and attributes of any). */
    static constexpr Ceilings hostState         { 2 << 20, 32768, 1 << 16 };
    static constexpr Ceilings programPreset     { 2 << 20, 32768, 1 << 16 };
    static constexpr Ceilings timbrePreset      { 512 << 10, 4096, 8192 };
    static constexpr Ceilings arpeggioPreset    { 64 << 10, 1024, 2048 };
    static constexpr Ceilings reverbPreset      { 64 << 10, 1024, 2048 };
    static constexpr Ceilings delayPreset       { 64 << 10, 1024, 2048 };
    static constexpr Ceilings midiControlMap    { 64 << 10, 1024, 2048 };
    static constexpr Ceilings hostParametersMap { 64 << 10, 1024, 2048 };
    static constexpr Ceilings settings          { 256 << 10, 4096, 4096 };
    static constexpr Ceilings skinDocument      { 1 << 20, anyDocument.maxElements, anyDocument.maxAttributes };

    /** Larger texts are refused unread whatever their kind. */
    static constexpr int maxDocumentBytes = anyDocument.maxBytes;
    /** Element levels (our deepest documents, skins, nest about a dozen). */
    static constexpr int maxNestingDepth = 256;
    /** Elements in one document of any kind, text elements included. */
    static constexpr int maxElements = anyDocument.maxElements;
    /** Attributes in one document of any kind: each costs the parser an allocation or two, so this
        many take a loaded machine a few tenths of a second. */
    static constexpr int maxAttributes = anyDocument.maxAttributes;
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

    /** The document element of the text, or null when the text is not XML or exceeds the limits above
        or the kind's ceilings. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text, bool outerElementOnly = false,
                                                    Failure* failure = nullptr, const Ceilings& ceilings = anyDocument);

    /** Texts parse() has been given to read whole (header reads not counted), over the process. */
    static int getNumWholeReads() noexcept;

    /** The whole file parsed, or null when it is missing, unreadable, not a regular file, not XML or
        beyond the limits (read through BoundedFileReader: never more than the kind's bytes + 5). */
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, bool outerElementOnly = false,
                                                        Failure* failure = nullptr, const Ceilings& ceilings = anyDocument);

    /** Bytes a file of the kind may hold: a byte-order mark may come on top of the largest document. */
    static juce::int64 maxFileBytes (const Ceilings& ceilings) noexcept { return (juce::int64) ceilings.maxBytes + 4; }

    /** The element a host stored with juce::AudioProcessor::copyXmlToBinary, parsed within the limits. */
    static std::unique_ptr<juce::XmlElement> parseBinaryState (const void* data, int sizeInBytes,
                                                               Failure* failure = nullptr, const Ceilings& ceilings = hostState);

    /** The element in the layout of juce::AudioProcessor::copyXmlToBinary (what parseBinaryState
        reads). Written with line breaks: JUCE's one-line form dereferences a null line break
        for an element that follows a text node and has children, which a restored state may hold. */
    static void writeBinaryState (const juce::XmlElement& element, juce::MemoryBlock& destination);

    /** A short text for the user: why a document of the kind could not be read. */
    static juce::String describe (Failure failure, const Ceilings& ceilings = anyDocument);
    /** "'<shownName>' could not be read: <why>.", shownName being the file's name or its full path. */
    static juce::String describeFile (const juce::String& shownName, Failure failure, const Ceilings& ceilings = anyDocument);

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
