#pragma once

#include <juce_core/juce_core.h>

/**
    Reads a text the way juce::XmlDocument (JUCE 7) reads it, builds nothing, and says what the parser
    would build: how many elements (text elements included), how deep, how many attributes and names.

    A check that reads the text by rules of its own can be walked around (a quote inside a comment
    inside a tag, say), so this one follows the parser step by step, with the same character tests and
    the same treatment of comments, processing instructions, CDATA, quoted values, entities and
    errors. It stops as soon as a limit is passed, so it never descends further than the limit
    itself. It also refuses what the parser must not be given at all: a document type declaration
    (whose entities the parser would expand without bound), an entity reference the parser would read
    as markup, an escape that makes it read past the end of the text, and attribute values whose
    escapes would make it copy the value over and over (it appends piece by piece, copying each time).
*/
class XmlStructureScanner
{
public:
    struct Limits
    {
        int maxDepth = 0;
        int maxElements = 0;
        int maxAttributes = 0;
        /** Different tag and attribute names: the parser keeps each in a sorted pool, inserting one by one. */
        int maxNames = 0;
        /** Bytes the parser may copy while it assembles attribute values from their escapes. */
        juce::int64 maxValueCopyBytes = 0;
    };

    enum class Verdict
    {
        parses,          // the parser gives an element within the limits
        fails,           // the parser gives nothing
        tooDeep,
        tooManyElements,
        tooManyAttributes,
        tooManyNames,
        documentType,    // a <!DOCTYPE ...> before the document element
        unsafeMarkup,    // markup the parser would misread, read past the text or take quadratic time over
        tooManyEscapes   // attribute values whose escapes would make the parser copy more than the limit
    };

    struct Result
    {
        Verdict verdict = Verdict::fails;
        int elements = 0;     // elements and text elements
        int depth = 0;        // the deepest element level (the document element is level 1)
        int attributes = 0;
        int names = 0;        // different tag and attribute names
        juce::int64 valueCopyBytes = 0;
    };

    /** What juce::XmlDocument (text).getDocumentElement (outerElementOnly) would build, up to the limits. */
    static Result scan (const juce::String& text, bool outerElementOnly, const Limits& limits);
};
