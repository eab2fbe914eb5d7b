#pragma once

// Documents that a check of its own reading and JUCE's parser read differently, or that make the
// parser build without bound: structure hidden from a naive reading by quotes inside comments and
// processing instructions inside tags, document type declarations whose entities expand to elements
// or long values, and markup that costs the parser time with the square of its size, misleads it
// or makes it read past the text. Each shape is built around a real document, so a reader that
// let one through would apply it.

#include <juce_core/juce_core.h>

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
