#pragma once

// Documents that a check of its own reading and JUCE's parser read differently, or that make the
// parser build without bound: structure hidden from a naive reading by quotes inside comments and
// processing instructions inside tags, document type declarations whose entities expand to elements
// or long values, and markup that costs the parser time with the square of its size, misleads it
// or makes it read past the text. Each shape is built around a real document, so a reader that
// let one through would apply it.

#include <juce_core/juce_core.h>

#include <cstring>
#include <functional>
#include <vector>

namespace plixtest
{
    class HostileXmlShapes
    {
    public:
        /** A real document cut at its document element's start tag. */
        struct Split
        {
            juce::String prolog;     // the XML declaration and anything before the document element
            juce::String tagName;
            juce::String startTag;   // "<Tag attributes", without the closing '>'
            juce::String rest;       // the content after the start tag, up to and with the end tag
        };

        struct Shape
        {
            const char* name;
            /** True when the hostile part lies in or before the start tag, so a header read refuses it too. */
            bool refusedInHeader;
            std::function<juce::String (const Split&, juce::Random&)> make;
        };

        static Split split (const juce::String& document)
        {
            Split result;

            for (int at = document.indexOfChar ('<'); at >= 0; at = document.indexOfChar (at + 1, '<'))
            {
                if (document[at + 1] == '?' || document[at + 1] == '!')
                    continue;

                const int close = document.indexOfChar (at, '>');
                const bool empty = document[close - 1] == '/';
                result.prolog = document.substring (0, at);
                result.startTag = document.substring (at, empty ? close - 1 : close);
                result.tagName = result.startTag.substring (1).upToFirstOccurrenceOf (" ", false, false).trim();
                result.rest = empty ? "</" + result.tagName + ">" : document.substring (close + 1);
                break;
            }

            return result;
        }

        static juce::String repeated (const char* piece, int times)
        {
            juce::MemoryOutputStream out;
            repeat (out, piece, times);
            return out.toString();
        }

        static void repeat (juce::OutputStream& out, const char* piece, int times)
        {
            for (int i = 0; i < times; ++i)
                out << piece;
        }

        /** The pieces one after the other, copied once (the shapes run to megabytes). */
        template <typename... Pieces>
        static juce::String join (const Pieces&... pieces)
        {
            juce::MemoryOutputStream out;
            (out << ... << pieces);
            return out.toString();
        }

        /** Nested so deep that the parser's recursion would overflow the stack. */
        static juce::String deepPayload (juce::Random& random)
        {
            const int depth = 30000 + random.nextInt (30000);
            juce::MemoryOutputStream out;
            repeat (out, "<a>", depth);
            repeat (out, "</a>", depth);
            return out.toString();
        }

        /** Twice the element limit and more, one level down. */
        static juce::String flatPayload (juce::Random& random)
        {
            return repeated ("<a/>", 120000 + random.nextInt (20000));
        }

        /** What costs JUCE's parser most per byte of a document every limit accepts. */
        enum class CostlyShape
        {
            entityText,        // text elements of nothing but escapes, an unknown entity among them
            escapedAttributes, // attribute values of as many escapes as the copy budget lets through
            manyElements,      // as many small elements as allowed, each with attributes
            ownElementCopies   // the real document's first empty element copied in place as often as allowed
        };

        static constexpr CostlyShape costlyShapes[] { CostlyShape::entityText, CostlyShape::escapedAttributes,
                                                      CostlyShape::manyElements, CostlyShape::ownElementCopies };

        static const char* nameOf (CostlyShape shape)
        {
            switch (shape)
            {
                case CostlyShape::entityText:        return "text elements of escapes";
                case CostlyShape::escapedAttributes: return "attributes of escapes";
                case CostlyShape::manyElements:      return "many elements";
                case CostlyShape::ownElementCopies:  return "copies of its own element";
                default:                             return "";
            }
        }

        /** The real document filled with the shape inside its start tag's element, up to the ceilings
            (its bytes, elements and attributes) and no further: with the real document's own elements
            and attributes counted high, the result stays within them, by at most a few hundred bytes and
            a few elements. The seed varies the pieces, never the cost. */
        static juce::String fillToCeilings (const Split& d, int maxBytes, int maxElements, int maxAttributes,
                                            CostlyShape shape, juce::Random& random)
        {
            const auto whole = join (d.prolog, d.startTag, ">", d.rest);
            const int ownBytes = (int) whole.getNumBytesAsUTF8();
            // Every element of the real document starts at a '<', every text element follows one, and
            // every attribute has its '='.
            const int ownElements = 2 * (whole.length() - whole.removeCharacters ("<").length()) + 2;
            const int ownAttributes = whole.length() - whole.removeCharacters ("=").length();

            int bytesLeft = maxBytes - ownBytes - 64;
            int elementsLeft = maxElements - ownElements;
            int attributesLeft = maxAttributes - ownAttributes;
            juce::MemoryOutputStream out;
            static const char* const escapes[] = { "&lt;", "&gt;", "&amp;", "&#60;", "&#x3e;", "&q;" };

            auto putEscapes = [&] (int bytes)
            {
                for (int written = 0; written < bytes - 6;)
                {
                    const char* escape = escapes[random.nextInt (juce::numElementsInArray (escapes))];
                    out << escape;
                    written += (int) std::strlen (escape);
                }
            };

            switch (shape)
            {
                case CostlyShape::entityText:
                {
                    // One long text element per separator: the escapes cost, not the elements.
                    const int pieces = juce::jlimit (1, 64, elementsLeft / 2);
                    const int pieceBytes = bytesLeft / pieces - 4;

                    for (int i = 0; i < pieces; ++i)
                    {
                        putEscapes (pieceBytes);
                        out << "<a/>";
                    }

                    break;
                }

                case CostlyShape::escapedAttributes:
                {
                    // About seven escapes a value: their copies stay within 4 x the value's bytes.
                    constexpr int perElement = 64, valueBytes = 32;
                    constexpr int attributeBytes = valueBytes + 8, elementBytes = perElement * attributeBytes + 8;

                    while (bytesLeft > elementBytes && elementsLeft > 0 && attributesLeft >= perElement)
                    {
                        out << "<v";

                        for (int i = 0; i < perElement; ++i)
                        {
                            out << " a" << i << "=\"";
                            putEscapes (valueBytes - 2);
                            out << "\"";
                        }

                        out << "/>";
                        bytesLeft -= elementBytes;
                        --elementsLeft;
                        attributesLeft -= perElement;
                    }

                    break;
                }

                case CostlyShape::ownElementCopies:
                {
                    // Where the reader reads it (a preset's value, a map's line), so each copy is applied.
                    const int end = d.rest.indexOf ("/>");
                    const int start = end < 0 ? -1 : d.rest.substring (0, end).lastIndexOfChar ('<');

                    if (start < 0 || d.rest.substring (start, end).containsChar ('>'))
                        return whole;

                    const auto element = d.rest.substring (start, end + 2);
                    const int elementBytes = (int) element.getNumBytesAsUTF8();
                    const int attributes = element.length() - element.removeCharacters ("=").length();
                    const int copies = juce::jmax (0, juce::jmin (elementsLeft, bytesLeft / elementBytes,
                                                                  attributes > 0 ? attributesLeft / attributes : elementsLeft));

                    for (int i = 0; i < copies; ++i)
                        out << element;

                    return join (d.prolog, d.startTag, ">", d.rest.substring (0, start), out.toString(), d.rest.substring (start));
                }

                case CostlyShape::manyElements:
                default:
                {
                    // As many elements as allowed, the attributes shared out among them.
                    const int elements = juce::jmax (0, juce::jmin (elementsLeft, bytesLeft / 6));
                    const int attributesEach = elements > 0 ? juce::jlimit (0, 10, juce::jmin (attributesLeft / elements,
                                                                                                (bytesLeft / elements - 6) / 7)) : 0;

                    for (int i = 0; i < elements; ++i)
                    {
                        out << "<e";

                        for (int a = 0; a < attributesEach; ++a)
                            out << " b" << a << "=\"" << random.nextInt (10) << "\"";

                        out << "/>";
                    }

                    break;
                }
            }

            return join (d.prolog, d.startTag, ">", out.toString(), d.rest);
        }

        static const std::vector<Shape>& all()
        {
            static const std::vector<Shape> shapes {
                // A quote in a comment or processing instruction inside a tag: read as the start of a
                // value, it hides everything up to the next quote.
                { "deep behind a quote in a comment in a tag", false, [] (const Split& d, juce::Random& r)
                  { return join (d.prolog, d.startTag, " <!-- \" -->>", deepPayload (r), "<!-- \" -->", d.rest); } },
                { "wide behind a quote in a comment in a tag", false, [] (const Split& d, juce::Random& r)
                  { return join (d.prolog, d.startTag, " <!-- \" -->>", flatPayload (r), "<!-- \" -->", d.rest); } },
                { "deep behind an apostrophe in an instruction in a tag", false, [] (const Split& d, juce::Random& r)
                  { return join (d.prolog, d.startTag, " <?q ' ?>>", deepPayload (r), "<?q ' ?>", d.rest); } },
                // A value without quotes ends the element there; the quote after it starts text.
                { "deep behind a quote after an unquoted value", false, [] (const Split& d, juce::Random& r)
                  { return join (d.prolog, d.startTag, "><x a=b \"", deepPayload (r), "\"/>", d.rest); } },
                { "wide behind a quote after an unquoted value", false, [] (const Split& d, juce::Random& r)
                  { return join (d.prolog, d.startTag, "><x a=b \"", flatPayload (r), "\"/>", d.rest); } },
                // Text between elements: each piece is an element of its own to the parser.
                { "text between 40,000 elements", false, [] (const Split& d, juce::Random& r)
                  { return join (d.prolog, d.startTag, ">", repeated ("x<a/>", 40000 + r.nextInt (20000)), d.rest); } },
                // Entities declared in the document's own type declaration.
                { "entities that expand to a million elements", true, [] (const Split& d, juce::Random& r)
                  { return join (d.prolog, "<!DOCTYPE ", d.tagName, " [<!ENTITY e \"", repeated ("<a/>", 1000), "\">]>",
                                 d.startTag, ">", repeated ("&e;", 1000 + r.nextInt (100)), d.rest); } },
                { "an entity that expands to a 10 MB value", true, [] (const Split& d, juce::Random& r)
                  { return join (d.prolog, "<!DOCTYPE ", d.tagName, " [<!ENTITY v \"", repeated ("x", 10000), "\">]>",
                                 d.startTag, " v=\"", repeated ("&v;", 1000 + r.nextInt (100)), "\">", d.rest); } },
                { "a document type naming a file", true, [] (const Split& d, juce::Random&)
                  { return join (d.prolog, "<!DOCTYPE ", d.tagName, " SYSTEM \"/etc/passwd\">", d.startTag, ">&x;", d.rest); } },
                // Escapes, names and attributes that cost the parser time with the square of their number.
                { "a value of 200,000 escapes", true, [] (const Split& d, juce::Random& r)
                  { return join (d.prolog, d.startTag, " v=\"", repeated ("&amp;", 200000 + r.nextInt (1000)), "\">", d.rest); } },
                // Within the limits the parser once had, yet seconds of copying, or thousands of names
                // added to its pool for good.
                { "values of escaped pieces copying nearly 2^30 bytes", false, [] (const Split& d, juce::Random& r)
                  {
                      const auto value = repeated ("&amp;x", 1000);
                      juce::MemoryOutputStream values;
                      for (int i = 0, n = 150 + r.nextInt (20); i < n; ++i)
                          values << "<v a=\"" << value << "\"/>";
                      return join (d.prolog, d.startTag, ">", values.toString(), d.rest);
                  } },
                { "thousands of different element names", false, [] (const Split& d, juce::Random& r)
                  {
                      juce::MemoryOutputStream names;
                      for (int i = 0, n = 1000 + r.nextInt (3000); i < n; ++i)
                          names << "<n" << i << "/>";
                      return join (d.prolog, d.startTag, ">", names.toString(), d.rest);
                  } },
                { "60,000 different attribute names", true, [] (const Split& d, juce::Random& r)
                  {
                      juce::MemoryOutputStream names;
                      for (int i = 0, n = 60000 + r.nextInt (100); i < n; ++i)
                          names << " a" << i << "=\"\"";
                      return join (d.prolog, d.startTag, names.toString(), ">", d.rest);
                  } },
                { "300,000 attributes", true, [] (const Split& d, juce::Random& r)
                  { return join (d.prolog, d.startTag, " ", repeated ("b=\"\" ", 300000 + r.nextInt (1000)), ">", d.rest); } },
                { "unterminated comments in a tag", true, [] (const Split& d, juce::Random& r)
                  { return join (d.prolog, d.startTag, " ", repeated ("c<!--=<!--\"", 20000 + r.nextInt (1000)), ">", d.rest); } },
                // The parser's own misreadings: a close tag without '>' (each enclosing element searches
                // the rest again), an instruction before text (it loops for ever), an escape cut off at
                // the end (it steps past the text), an entity name read as markup.
                { "a close tag without its '>'", false, [] (const Split& d, juce::Random& r)
                  { return join (d.prolog, d.startTag, ">", repeated ("<a>", 250), "</", repeated ("x", 1000000 + r.nextInt (1000))); } },
                { "an instruction before text", false, [] (const Split& d, juce::Random&)
                  { return join (d.prolog, d.startTag, "><?q?>text", d.rest); } },
                { "an escape cut off at the end", true, [] (const Split& d, juce::Random&)
                  { return join (d.prolog, d.startTag, " v=\"&#x"); } },
                { "markup in an entity's name", false, [] (const Split& d, juce::Random& r)
                  { return join (d.prolog, d.startTag, ">&", repeated ("<a/>", 100 + r.nextInt (100)), ";", d.rest); } },
            };

            return shapes;
        }
    };
}
