/*
 * Feeds XmlReader documents just within and just past its limits, broken ones and hostile ones,
 * and checks that the failure code and the returned element agree: an element comes back exactly
 * when the failure is none. Small helpers build the texts from repeated pieces, so that a limit
 * can be met to the element. Further tests cover header reads, the binary state block of a host,
 * and the budget for copying attribute values, which is measured with XmlStructureScanner and
 * compared with the reader's verdict.
 */
#include "framework/resources/XmlReader.h"
#include "framework/resources/XmlStructureScanner.h"

#include "common/HostileXmlShapes.h"

#include <gtest/gtest.h>

namespace
{
    // Gives a chain of the stated depth with the extra text in its innermost element. Under an
    // outer element the total is one more, which is why callers often pass the limit minus one.
    juce::String nested (int depth, const juce::String& inside = {})
    {
        return juce::String::repeatedString ("<a>", depth) + inside + juce::String::repeatedString ("</a>", depth);
    }

    // The outer element counts too, so this makes one element more than the number given.
    juce::String wide (int children)
    {
        return "<Preset>" + juce::String::repeatedString ("<param/>", children) + "</Preset>";
    }

    juce::String repeatedPiece (const char* piece, int times)
    {
        return plixtest::HostileXmlShapes::repeated (piece, times);
    }

    // Lays out a state block: a four-byte marker, a four-byte length, the text and a closing zero,
    // so the text starts at byte 8. The length is whatever the caller claims and need not match
    // the text, which is how the tests make blocks that lie about their size.
    juce::MemoryBlock packed (const juce::String& text, juce::uint32 declaredLength)
    {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt ((int) declaredLength);
        out << text;
        out.writeByte (0);
        return out.getMemoryBlock();
    }
}

TEST (XmlReader, DocumentsBeyondTheLimitsAreRefusedBeforeParsing)
{
    using Failure = XmlReader::Failure;

    // Limits are tested from both sides, with one document that just fits and one past it. The
    // spaces alone fill maxDocumentBytes, so the two tags around them push that document over.
    const struct { juce::String text; Failure expected; } cases[] = {
        { nested (XmlReader::maxNestingDepth),                    Failure::none },
        { nested (XmlReader::maxNestingDepth + 1),                Failure::tooDeep },
        // What brought the parser's stack down: a state of 30,000 nested elements.
        { "<PluginState>" + nested (30000) + "</PluginState>",    Failure::tooDeep },
        { wide (XmlReader::maxElements - 1),                      Failure::none },
        { wide (100000),                                          Failure::tooManyElements },
        // Markup inside comments, CDATA, declarations and quoted values is not counted.
        { "<a b='<c><c><c>'><!-- " + nested (1000) + " --><![CDATA[" + nested (1000) + "]]><?x <a><a>?></a>", Failure::none },
        { "<a>" + juce::String::repeatedString (" ", XmlReader::maxDocumentBytes) + "</a>", Failure::tooLarge },
        { "",                                                     Failure::empty },
        { "<a><b></a>",                                           Failure::notXml },
    };

    for (const auto& c : cases)
    {
        // Starts as a failure, so the cases that expect none also prove that a successful parse
        // resets it.
        XmlReader::Failure failure = Failure::notXml;
        const auto element = XmlReader::parse (c.text, false, &failure);
        EXPECT_EQ ((int) failure, (int) c.expected) << c.text.substring (0, 60);
        EXPECT_EQ (element != nullptr, c.expected == Failure::none) << c.text.substring (0, 60);
    }

    // A header read stops at the outer element, so what lies below it is not counted.
    EXPECT_NE (XmlReader::parse ("<Preset name='x'>" + nested (30000) + "</Preset>", true), nullptr);
}

TEST (XmlReader, AHostsStateBlockIsReadWithinItsOwnBytes)
{
    const juce::String text ("<PluginState application=\"Plix-562\"/>");
    // The added one stands for the closing zero. The text is plain ASCII, so its length in
    // characters is its length in bytes.
    const auto whole = packed (text, (juce::uint32) text.length() + 1);

    EXPECT_NE (XmlReader::parseBinaryState (whole.getData(), (int) whole.getSize()), nullptr);

    // A length beyond the block is cut to the block; a damaged header or a cut text is refused.
    const auto lying = packed (text, 0xffffffffu);
    EXPECT_NE (XmlReader::parseBinaryState (lying.getData(), (int) lying.getSize()), nullptr);

    const juce::String nestedText ("<PluginState application=\"Plix-562\"><a><b/></a></PluginState>");
    const auto cut = packed (nestedText, (juce::uint32) nestedText.length());
    XmlReader::Failure failure {};
    // The size passed ends right before the inner element, so two elements are still open there.
    // The declared length reaches beyond that point and is cut to it, and the rest is not
    // well-formed.
    EXPECT_EQ (XmlReader::parseBinaryState (cut.getData(), 8 + nestedText.indexOf ("<b/>"), &failure), nullptr);
    EXPECT_EQ (failure, XmlReader::Failure::notXml);

    auto wrongMagic = whole;
    // Changes a single byte of the marker and leaves length and text intact, so the marker alone
    // must cause the refusal.
    wrongMagic[0] = 0;
    EXPECT_EQ (XmlReader::parseBinaryState (wrongMagic.getData(), (int) wrongMagic.getSize()), nullptr);
    // Eight bytes are the header alone, with no text behind it.
    EXPECT_EQ (XmlReader::parseBinaryState (whole.getData(), 8), nullptr);
    EXPECT_EQ (XmlReader::parseBinaryState (nullptr, 100), nullptr);

    // The nesting limit holds on this path as well, and the overlong length does not get in its
    // way.
    const auto deep = packed ("<PluginState>" + nested (30000) + "</PluginState>", 0xffffffffu);
    EXPECT_EQ (XmlReader::parseBinaryState (deep.getData(), (int) deep.getSize(), &failure), nullptr);
    EXPECT_EQ (failure, XmlReader::Failure::tooDeep);
    EXPECT_EQ (XmlReader::describe (failure), "nested too deeply");
}

TEST (XmlReader, LimitsHoldForWhatTheParserBuildsWhateverHidesIt)
{
    using Failure = XmlReader::Failure;
    const int limit = XmlReader::maxNestingDepth;

    // Builds maxNames different names. Inside an outer element with a name of its own that is one
    // too many; cutting off the last one lands exactly on the limit.
    juce::String names;
    for (int i = 0; i < XmlReader::maxNames; ++i)
        names << "<n" << i << "/>";

    // Each text sits in an outer element that takes up one level and one element itself. So nested
    // (limit - 1) just fits and nested (limit) is one level too deep, and maxElements - 1 children
    // fit where maxElements do not. In the text case each piece gives two elements, since the run
    // of text before the tag becomes one too, so half as many pieces reach the limit.
    const struct { const char* what; juce::String text; Failure expected; } cases[] = {
        // Markup in comments, instructions, CDATA and values is not structure: it is neither counted nor built.
        { "markup in a value, with '>'",     "<r a=\"><a><a>\" b='\"<a>'>" + nested (limit - 1) + "</r>",         Failure::none },
        { "CDATA holding tags",              "<r><![CDATA[" + nested (1000) + "]]>" + nested (limit - 1) + "</r>",  Failure::none },
        { "comments and instructions",       "<r><!-- " + nested (1000) + " --><?q " + nested (1000) + " ?>" + nested (limit - 1) + "</r>", Failure::none },
        { "quotes and '>' in text",          "<r>\"'>\"" + nested (limit - 1) + "'</r>",                           Failure::none },
        // What hides structure from a reading of its own is counted as the parser reads it.
        { "quote in a comment in a tag",     "<r <!-- \" -->>" + nested (limit) + "<!-- \" --></r>",               Failure::tooDeep },
        { "apostrophe in an instruction",    "<r <?q ' ?>>" + nested (limit) + "<?q ' ?></r>",                     Failure::tooDeep },
        { "quote after an unquoted value",   "<r><x a=b \"" + nested (limit) + "\"/></r>",                          Failure::tooDeep },
        { "within the limit behind a quote", "<r <!-- \" -->>" + nested (limit - 1) + "<!-- \" --></r>",           Failure::none },
        { "wide behind a quote",             "<r <!-- \" -->>" + repeatedPiece ("<a/>", XmlReader::maxElements) + "<!-- \" --></r>", Failure::tooManyElements },
        { "wide up to the limit",            "<r <!-- \" -->>" + repeatedPiece ("<a/>", XmlReader::maxElements - 1) + "<!-- \" --></r>", Failure::none },
        { "an empty element one too deep",   nested (limit, "<b/>"),                                                Failure::tooDeep },
        { "text elements counted",           "<r>" + repeatedPiece ("x<a/>", XmlReader::maxElements / 2) + "</r>",  Failure::tooManyElements },
        // A document type is refused, with or without entities, wherever they would lead.
        { "document type with entities",     "<!DOCTYPE r [<!ENTITY e \"<a/>\">]><r>&e;</r>",                     Failure::documentType },
        { "document type after a header",    "<?xml version=\"1.0\"?>\n<!-- c --><!DOCTYPE r SYSTEM \"/etc/passwd\"><r>&x;</r>", Failure::documentType },
        { "undeclared entity",               "<r a=\"&nbsp;\">&copy;</r>",                                          Failure::none },
        // Names and attributes the parser pools and lists one by one.
        { "names up to the limit",           "<r>" + names + "</r>",                                                Failure::tooManyNames },
        { "names within the limit",          "<r>" + names.substring (0, names.lastIndexOf ("<n")) + "</r>",       Failure::none },
        // Each document's new names stay in JUCE's pool for good: a few hundred at most.
        { "a thousand names",                "<r>" + repeatedPiece ("<a/>", 10) + names.substring (0, 7000) + "</r>", Failure::tooManyNames },
        { "attributes beyond the limit",     "<r " + repeatedPiece ("b=\"\" ", XmlReader::maxAttributes + 1) + "/>", Failure::tooManyAttributes },
        // Each costs the parser an allocation or two: tens of thousands at most (our largest document holds 5,500).
        { "70,000 attributes",               "<r>" + repeatedPiece ("<a b=\"\" c=\"\" d=\"\" e=\"\"/>", 17500) + "</r>", Failure::tooManyAttributes },
        // Markup the parser misreads, loops on, reads past or takes quadratic time over.
        { "escapes beyond the copy limit",   "<r v=\"" + repeatedPiece ("&amp;", 200000) + "\"/>",                  Failure::tooManyEscapes },
        { "instruction before text",         "<r><?q?>text</r>",                                                    Failure::notXml },
        { "escape cut off at the end",       "<r v=\"&#x",                                                          Failure::notXml },
        { "markup in an entity name",        "<r>&<a/><a/>;</r>",                                                   Failure::notXml },
        { "close tag without '>'",           repeatedPiece ("<a>", 3) + "</" + repeatedPiece ("x", 1000),                         Failure::notXml },
        { "unterminated comment in a tag",   "<r c<!--=<!--\"c<!--=<!--\"/>",                                        Failure::notXml },
        { "entity without ';'",              "<r>&amp;&&</r>",                                                      Failure::notXml },
    };

    for (const auto& c : cases)
    {
        // Starts as none, so a refusal passes only if the parser reports its reason.
        Failure failure = Failure::none;
        const auto element = XmlReader::parse (c.text, false, &failure);
        EXPECT_EQ ((int) failure, (int) c.expected) << c.what;
        EXPECT_EQ (element != nullptr, c.expected == Failure::none) << c.what;
    }
}

TEST (XmlReader, EveryHostileShapeIsRefusedAndHeadersOnlyWhenTheyHoldIt)
{
    // The shapes are made from the parts of this ordinary document. Its name attribute is what the
    // header check below looks for.
    const auto document = plixtest::HostileXmlShapes::split ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n"
                                                            "<Preset name=\"Real\" version=\"3\">\n  <param index=\"1\" value=\"0.5\"/>\n</Preset>\n");
    // An assertion, since shapes built from a wrong split would say nothing about the reader.
    ASSERT_EQ (document.tagName, "Preset");
    // The fixed seed gives the same shapes in each run, so a failure can be repeated.
    juce::Random random (65);

    for (const auto& shape : plixtest::HostileXmlShapes::all())
    {
        const auto text = shape.make (document, random);
        XmlReader::Failure failure = XmlReader::Failure::none;

        EXPECT_EQ (XmlReader::parse (text, false, &failure), nullptr) << shape.name;
        EXPECT_NE (failure, XmlReader::Failure::none) << shape.name;

        const auto header = XmlReader::parse (text, true);
        // Works both ways: a shape marked refusedInHeader must give no element, and any other must
        // still give one.
        EXPECT_EQ (header == nullptr, shape.refusedInHeader) << shape.name;
        if (header != nullptr)
        {
            // Shows that the header came through whole and that the shape did not alter the
            // attribute.
            EXPECT_EQ (header->getStringAttribute ("name"), "Real") << shape.name;
        }
    }
}

TEST (XmlReader, ValuesMayCopyAFewTimesTheDocumentsSize)
{
    // Values of n pieces: the parser copies the value so far at each, about n * n / 2 pieces' worth.
    const auto document = [] (int values, int piecesPerValue)
    {
        const auto value = repeatedPiece ("&amp;x", piecesPerValue);
        juce::MemoryOutputStream out;
        out << "<r>";
        for (int i = 0; i < values; ++i)
            out << "<v a=\"" << value << "\"/>";
        out << "</r>";
        return out.toString();
    };

    // Set high enough for the scan to run to the end of these documents, so that it returns the
    // full count of copied bytes instead of stopping at a limit.
    const XmlStructureScanner::Limits unlimited { 1000, 1 << 20, 1 << 20, 1000, (juce::int64) 1 << 40 };
    // By the n * n / 2 rule, 160 values of 1,000 pieces copy about 80 million pieces' worth and
    // 1,700 values of 100 about 8.5 million, from nearly the same number of bytes. The single
    // value of 100 comes to about 5,000, which the fixed allowance covers although its document is
    // tiny.
    const struct { const char* what; juce::String text; bool accepted; } cases[] = {
        // About 1 MB each: values of few pieces copy less than the budget, of many more (yet under 2^30 bytes).
        { "values of 3 pieces",          document (40000, 3),    true },
        { "values of 100 pieces",        document (1700, 100),   false },
        { "values of 1,000 pieces",      document (160, 1000),   false },
        // A small document has an allowance of its own.
        { "one value of 100 pieces",     document (1, 100),      true },
        { "one value of 10,000 pieces",  document (1, 10000),    false },
    };

    for (const auto& c : cases)
    {
        const auto bytes = c.text.getNumBytesAsUTF8();
        const auto copies = XmlStructureScanner::scan (c.text, false, unlimited).valueCopyBytes;
        XmlReader::Failure failure {};

        EXPECT_EQ (XmlReader::parse (c.text, false, &failure) != nullptr, c.accepted) << c.what;
        EXPECT_EQ (failure, c.accepted ? XmlReader::Failure::none : XmlReader::Failure::tooManyEscapes) << c.what;
        // Ties the verdict to the budget: an accepted text stays within it and a refused one
        // exceeds it, so no other limit can be behind the refusal.
        EXPECT_EQ (copies <= XmlReader::valueCopyBudget (bytes), c.accepted) << c.what << ": " << copies << " bytes copied";
        EXPECT_LT (copies, (juce::int64) 1 << 30) << c.what;
    }

    // The budget grows with the document, up to its ceiling, and says why it refused.
    EXPECT_EQ (XmlReader::valueCopyBudget (1000), 4 * 1000 + XmlReader::valueCopyAllowance);
    // At the largest document size the ceiling takes over from the formula.
    EXPECT_EQ (XmlReader::valueCopyBudget ((size_t) XmlReader::maxDocumentBytes), XmlReader::maxValueCopyBytes);
    EXPECT_EQ (XmlReader::describe (XmlReader::Failure::tooManyEscapes), "too many escapes in its values");
}
