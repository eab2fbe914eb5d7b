#include "framework/resources/XmlReader.h"

#include <gtest/gtest.h>

namespace
{
    juce::String nested (int depth, const juce::String& inside = {})
    {
        return juce::String::repeatedString ("<a>", depth) + inside + juce::String::repeatedString ("</a>", depth);
    }

    juce::String wide (int children)
    {
        return "<Preset>" + juce::String::repeatedString ("<param/>", children) + "</Preset>";
    }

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
    const auto whole = packed (text, (juce::uint32) text.length() + 1);

    EXPECT_NE (XmlReader::parseBinaryState (whole.getData(), (int) whole.getSize()), nullptr);

    // A length beyond the block is cut to the block; a damaged header or a cut text is refused.
    const auto lying = packed (text, 0xffffffffu);
    EXPECT_NE (XmlReader::parseBinaryState (lying.getData(), (int) lying.getSize()), nullptr);

    const juce::String nestedText ("<PluginState application=\"Plix-562\"><a><b/></a></PluginState>");
    const auto cut = packed (nestedText, (juce::uint32) nestedText.length());
    XmlReader::Failure failure {};
    EXPECT_EQ (XmlReader::parseBinaryState (cut.getData(), 8 + nestedText.indexOf ("<b/>"), &failure), nullptr);
    EXPECT_EQ (failure, XmlReader::Failure::notXml);

    auto wrongMagic = whole;
    wrongMagic[0] = 0;
    EXPECT_EQ (XmlReader::parseBinaryState (wrongMagic.getData(), (int) wrongMagic.getSize()), nullptr);
    EXPECT_EQ (XmlReader::parseBinaryState (whole.getData(), 8), nullptr);
    EXPECT_EQ (XmlReader::parseBinaryState (nullptr, 100), nullptr);

    const auto deep = packed ("<PluginState>" + nested (30000) + "</PluginState>", 0xffffffffu);
    EXPECT_EQ (XmlReader::parseBinaryState (deep.getData(), (int) deep.getSize(), &failure), nullptr);
    EXPECT_EQ (failure, XmlReader::Failure::tooDeep);
    EXPECT_EQ (XmlReader::describe (failure), "nested too deeply");
}
