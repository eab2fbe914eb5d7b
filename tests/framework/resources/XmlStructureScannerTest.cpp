#include "framework/resources/XmlStructureScanner.h"

#include <gtest/gtest.h>

namespace
{
    // Pieces of well-formed and broken markup, among them every construct the parser treats apart.
    const char* const scannerPieces[] = {
        "<a>", "<a>", "<b/>", "<c x='1'/>", "</a>", "</a>", "<a", "<b", "<c:d", "< e", " x=\"1\"", " y='>'", " z=\"<a>\"", " w=v", " q = \"&amp;&#65;&#x42;&nbsp;\"", " u=\"&#x;&#12345678901234;&#xZ\"",
        ">", "/>", "</a>", "</b>", "</>", "<!-- \" -->", "<!-- <a> -->", "<?p ' ?>", "<![CDATA[<a>]]>", "<![CDATA[x",
        "text", " ", "\r\n", "\t", "&amp;", "&lt;", "&#x41;", "&#65;", "&#32;", "&#0;", "&foo;", "&bar baz;",
        "\"", "'", "=", "<!", "<!x>", "\xc3\xa9", "\xe2\x80\x83", "<?xml version=\"1.0\"?>", ";", "&#x", "&",
    };

    // Most texts open with an element and close it, so that most parse and those that fail do so late.
    juce::String randomMarkup (juce::Random& random)
    {
        const char* const openings[] = { "", "<r>", "<r a='1'>", "<?xml version=\"1.0\"?>\n<r>", "<!-- x --><r\n>" };
        juce::String text (openings[random.nextInt (juce::numElementsInArray (openings))]);

        for (int n = 1 + random.nextInt (30); --n >= 0;)
            text << juce::String::fromUTF8 (scannerPieces[random.nextInt (juce::numElementsInArray (scannerPieces))]);

        if (random.nextBool())
            text << "</r>";

        return text;
    }

    struct BuiltCounts
    {
        int elements = 0, depth = 0, attributes = 0;

        void add (const juce::XmlElement& element, int level)
        {
            ++elements;

            if (! element.isTextElement())
            {
                depth = juce::jmax (depth, level);
                attributes += element.getNumAttributes();
            }

            for (auto* child : element.getChildIterator())
                add (*child, level + 1);
        }
    };
}

// Whatever the text, the walk counts exactly what JUCE's parser then builds; a text the parser must
// not be given (it would loop, read past the end or misread an entity) is never handed to it here.
TEST (XmlStructureScanner, CountsExactlyWhatTheParserBuilds)
{
    const XmlStructureScanner::Limits generous { 1000, 100000, 100000, 10000, (juce::int64) 1 << 40 };
    juce::Random random (20261214);
    int parsed = 0, failed = 0, refused = 0;

    for (int round = 0; round < 20000; ++round)
    {
        const auto text = randomMarkup (random);
        const bool outerOnly = random.nextInt (4) == 0;
        const auto scan = XmlStructureScanner::scan (text, outerOnly, generous);

        if (scan.verdict == XmlStructureScanner::Verdict::unsafeMarkup || scan.verdict == XmlStructureScanner::Verdict::documentType)
        {
            ++refused;
            continue;
        }

        const auto element = juce::XmlDocument (text).getDocumentElement (outerOnly);
        ASSERT_EQ (element != nullptr, scan.verdict == XmlStructureScanner::Verdict::parses) << text;

        if (element == nullptr)
        {
            ++failed;
            continue;
        }

        ++parsed;
        BuiltCounts built;
        built.add (*element, 1);
        ASSERT_EQ (built.elements, scan.elements) << text;
        ASSERT_EQ (built.depth, scan.depth) << text;
        ASSERT_EQ (built.attributes, scan.attributes) << text;
    }

    // Each outcome is met often enough to mean something.
    std::cout << "[ scanner  ] " << parsed << " parsed, " << failed << " failed, " << refused << " refused" << std::endl;
    EXPECT_GT (parsed, 1000);
    EXPECT_GT (failed, 1000);
    EXPECT_GT (refused, 1000);
}

TEST (XmlStructureScanner, EachLimitStopsTheWalkOneStepBeyondIt)
{
    using Verdict = XmlStructureScanner::Verdict;
    const juce::String text ("<r a='1' b=\"2\"><s c='&amp;x&amp;'><t/>text</s><s/></r>");
    const XmlStructureScanner::Limits exact { 3, 5, 3, 6, 29 };

    const auto within = XmlStructureScanner::scan (text, false, exact);
    EXPECT_EQ (within.verdict, Verdict::parses);
    EXPECT_EQ (within.elements, 5);   // r, s, t, the text, s
    EXPECT_EQ (within.depth, 3);
    EXPECT_EQ (within.attributes, 3);
    EXPECT_EQ (within.names, 6);      // r, a, b, s, c, t
    // Each piece of a value costs the parser a copy of the value so far: 2 + 2 + (6 + 7 + 12).
    EXPECT_EQ (within.valueCopyBytes, 29);

    const struct { XmlStructureScanner::Limits limits; Verdict expected; } cases[] = {
        { { 2, 5, 3, 6, 29 }, Verdict::tooDeep },
        { { 3, 4, 3, 6, 29 }, Verdict::tooManyElements },
        { { 3, 5, 2, 6, 29 }, Verdict::tooManyAttributes },
        { { 3, 5, 3, 5, 29 }, Verdict::tooManyNames },
        { { 3, 5, 3, 6, 28 }, Verdict::tooManyEscapes },
    };

    for (const auto& c : cases)
        EXPECT_EQ (XmlStructureScanner::scan (text, false, c.limits).verdict, c.expected) << (int) c.expected;
}
