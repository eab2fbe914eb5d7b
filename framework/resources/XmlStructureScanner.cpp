/*
 * Walks an XML text without building anything, counts what a parser would build from it, and gives
 * a verdict with the counts. After the header, readNextElement and readChildElements call each
 * other once per level, moving one shared cursor through the text. Three flags steer them:
 * outOfData marks the end of the text and is never cleared, errorOccurred follows the parser's
 * errors and may be cleared again, and halted ends the walk for good. Steps that can halt must be
 * followed by a test of that flag, so that the recursion unwinds without reading on.
 */
#include "framework/resources/XmlStructureScanner.h"

#include <cstring>
#include <string_view>
#include <unordered_set>

// Each step below is the step of juce::XmlDocument (juce_XmlDocument.cpp, JUCE 7.0.5) of the same
// name, on the same text, with the same character tests; where the parser builds something, the walk
// counts it. Where the parser would search for a terminator that is not there (and then search again
// from nearly the same place, which takes time with the square of the size), step past the text's
// end, misread an entity as markup or loop for ever, the walk stops and refuses the text.

namespace
{
    using CharPointer = juce::String::CharPointerType;
    using Verdict = XmlStructureScanner::Verdict;

    // The parser's test for a character of a tag or attribute name.
    bool isNameCharacter (juce::juce_wchar c) noexcept
    {
        static const juce::uint32 legalChars[] = { 0, 0x7ff6000, 0x87fffffe, 0x7fffffe, 0 };

        // Each table word holds one bit for each of 32 characters: the upper bits of the code pick
        // the word, the lower five the bit. 'A' (65) is bit 1 of word 2. Five words cover the
        // codes below 160; the rest go to the general test below.
        if ((juce::uint32) c < (juce::uint32) juce::numElementsInArray (legalChars) * 32)
            return (legalChars[(juce::uint32) c >> 5] & (juce::uint32) (1 << (c & 31))) != 0;

        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
    }

    // Gives back p itself when no name begins there; callers compare the two to detect that.
    CharPointer findEndOfName (CharPointer p) noexcept
    {
        while (isNameCharacter (*p))
            ++p;

        return p;
    }

    class ParserWalk
    {
    public:
        explicit ParserWalk (const XmlStructureScanner::Limits& limitsToUse) : limits (limitsToUse) {}

        XmlStructureScanner::Result run (const juce::String& text, bool outerElementOnly)
        {
            input = text.getCharPointer();

            // A header that halted keeps its own verdict, because finish does not overwrite one.
            if (input.isEmpty() || ! parseHeader())
                return finish (Verdict::fails);

            // Tested before any element is read, so a document type is refused before its
            // declarations matter.
            if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<!DOCTYPE"), 9) == 0)
                return finish (Verdict::documentType);

            // The document element is level 1. With the outer element alone, the walk ends behind
            // its opening tag and says nothing about the text after it.
            const bool built = readNextElement (! outerElementOnly, 1);
            // Both tests are needed: an element broken off by an error is still reported as built,
            // and the error flag is what fails it.
            return finish (built && ! errorOccurred ? Verdict::parses : Verdict::fails);
        }

    private:
        XmlStructureScanner::Result finish (Verdict verdict)
        {
            if (! halted)
                result.verdict = verdict;

            return result;
        }

        // The first reason wins: later halts, and the verdict given to finish, leave it as it is.
        void halt (Verdict verdict)
        {
            if (! halted)
                result.verdict = verdict;

            halted = true;
        }

        // The parser's errors: one that cannot carry on fails the document, unless a later
        // one that can carry on (an unknown entity, say) clears it again, as the parser does.
        void setLastError (bool carryOn) noexcept { errorOccurred = ! carryOn; }

        // Called before the element's attributes and children are read, so the walk's own
        // recursion stays bounded: with a limit of 256, level 257 is counted and halts before it
        // can descend. When both limits are passed at once, the element count gives the verdict.
        bool countElement (int level)
        {
            result.depth = juce::jmax (result.depth, level);

            if (++result.elements > limits.maxElements)
                halt (Verdict::tooManyElements);
            else if (level > limits.maxDepth)
                halt (Verdict::tooDeep);

            return ! halted;
        }

        bool countName (CharPointer start, CharPointer end)
        {
            // A view into the text, without a copy; the length is in bytes, which differs from
            // characters for names outside ASCII.
            const std::string_view name (start.getAddress(), (size_t) (end.getAddress() - start.getAddress()));

            // Tag and attribute names share one set, so an element and an attribute of the same
            // name use up one name between them. Names that differ in case count separately.
            if (names.insert (name).second && ++result.names > limits.maxNames)
                halt (Verdict::tooManyNames);

            return ! halted;
        }

        // A text counts against the element limit, as the parser makes an element of it, but adds
        // no level.
        bool countTextElement()
        {
            if (++result.elements > limits.maxElements)
                halt (Verdict::tooManyElements);

            return ! halted;
        }

        juce::juce_wchar readNextChar() noexcept
        {
            auto c = input.getAndAdvance();

            if (c == 0)
            {
                outOfData = true;
                // Stays on the closing zero, so that later reads find the end again instead of
                // what lies behind it.
                --input;
            }

            return c;
        }

        bool parseHeader()
        {
            skipNextWhiteSpace();

            if (! halted && juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<?xml"), 5) == 0)
            {
                auto headerEnd = juce::CharacterFunctions::find (input, juce::CharPointer_ASCII ("?>"));

                if (headerEnd.isEmpty())
                    return false;

                input = headerEnd + 2;
                skipNextWhiteSpace();
            }

            return ! halted;
        }

        // Past an opening of the given length and the terminator after it. Without a terminator the parser
        // would carry on, and may search the rest of the text again for each later opening: the walk stops.
        bool skipPast (int openingLength, const char* terminator)
        {
            // The opening is passed before the search, so that its own dashes cannot serve as part
            // of a comment's end.
            input += openingLength;
            const auto end = input.indexOf (juce::CharPointer_ASCII (terminator));

            if (end < 0)
            {
                halt (Verdict::unsafeMarkup);
                return false;
            }

            // The position found counts characters, as the cursor's steps do; the terminators are
            // ASCII, so their byte length is their character count.
            input += end + (int) std::strlen (terminator);
            return true;
        }

        void skipNextWhiteSpace()
        {
            // Repeats because white space, comments and processing instructions may follow each
            // other in any order. It leaves the cursor on the first character that is none of
            // these, on the closing zero with outOfData set, or anywhere with halted set.
            for (;;)
            {
                input.incrementToEndOfWhitespace();

                if (input.isEmpty())
                {
                    outOfData = true;
                    break;
                }

                if (*input == '<')
                {
                    if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                    {
                        if (! skipPast (4, "-->"))
                            return;

                        continue;
                    }

                    if (input[1] == '?')
                    {
                        if (! skipPast (2, "?>"))
                            return;

                        continue;
                    }
                }

                break;
            }
        }

        // An attribute value; the parser assembles it piece by piece, copying what it has at each piece.
        void readQuotedString()
        {
            // Taken before the opening quote is read, so each piece's count includes that quote.
            const auto valueStart = input.getAddress();
            auto addPiece = [&]
            {
                // Adds the whole value so far, not the new piece, because that is what gets
                // copied. For the value a, a five-byte escape, then b, the pieces end at 2, 7 and
                // 8 bytes, 17 in all. A value of nothing but escapes therefore grows with the
                // square of its length, while one without any is counted once.
                result.valueCopyBytes += input.getAddress() - valueStart;

                if (result.valueCopyBytes > limits.maxValueCopyBytes)
                    halt (Verdict::tooManyEscapes);
            };

            // Whichever quote opened the value must close it; the other kind is plain text inside.
            auto quote = readNextChar();

            while (! outOfData && ! halted)
            {
                auto c = readNextChar();

                // Met for an empty value and for a quote right behind an escape; there is nothing
                // left to add as a piece.
                if (c == quote)
                    break;

                // Puts the character back, as both branches below begin by looking at it
                // themselves.
                --input;

                if (c == '&')
                {
                    // The text of the escape does not matter here; its source bytes are what
                    // addPiece counts.
                    readEntity (nullptr);
                    addPiece();
                }
                else
                {
                    for (;;)
                    {
                        auto character = *input;

                        if (character == quote)
                        {
                            addPiece();
                            ++input;
                            return;
                        }

                        if (character == '&')
                        {
                            // Leaves the cursor on the escape for the outer loop, which reads it
                            // and then counts the value again.
                            addPiece();
                            break;
                        }

                        if (character == 0)
                        {
                            setLastError (false);
                            outOfData = true;
                            break;
                        }

                        ++input;
                    }
                }
            }
        }

        // False means that there was no element to build; true means that one was begun, even if
        // an error or a halt cut it short. Callers must therefore look at the flags as well as the
        // result.
        bool readNextElement (bool alsoParseSubElements, int level)
        {
            skipNextWhiteSpace();

            if (outOfData || halted || *input != '<')
                return false;

            ++input;
            auto endOfToken = findEndOfName (input);

            if (endOfToken == input)
            {
                // The parser allows white space, and even comments, between the opening bracket
                // and the name.
                skipNextWhiteSpace();
                endOfToken = findEndOfName (input);

                if (halted)
                    return false;

                if (endOfToken == input)
                {
                    setLastError (false);
                    return false;
                }
            }

            // Counting can halt, and true is then harmless: run and readChildElements both go by
            // the halted flag.
            if (! countElement (level) || ! countName (input, endOfToken))
                return true;

            input = endOfToken;

            // Each turn handles one attribute or the end of the tag; an attribute read in full
            // continues the loop, and anything else leaves it.
            for (;;)
            {
                skipNextWhiteSpace();

                if (halted)
                    return true;

                auto c = *input;

                if (c == '/' && input[1] == '>')
                {
                    input += 2;
                    break;
                }

                if (c == '>')
                {
                    ++input;

                    // Returns behind the closing tag of this element, or with a flag set. For a
                    // header read the children stay unread.
                    if (alsoParseSubElements)
                        readChildElements (level);

                    break;
                }

                if (isNameCharacter (c))
                {
                    auto attNameEnd = findEndOfName (input);

                    if (attNameEnd != input)
                    {
                        auto attNameStart = input;
                        input = attNameEnd;
                        skipNextWhiteSpace();

                        if (halted)
                            return true;

                        // White space may stand on both sides of the equals sign. A name without
                        // one is an error, but the element still counts as built.
                        if (readNextChar() == '=')
                        {
                            skipNextWhiteSpace();

                            if (halted)
                                return true;

                            auto nextChar = *input;

                            // A value without quotes sets no error: the loop is left and the
                            // element ends here, with the cursor at the value. The rest of the tag
                            // is then read as whatever follows the element.
                            if (nextChar == '"' || nextChar == '\'')
                            {
                                // Counted once a quoted value is found and before it is read, so
                                // the attribute that passes the limit costs no walk through its
                                // value.
                                if (++result.attributes > limits.maxAttributes)
                                    halt (Verdict::tooManyAttributes);
                                else if (countName (attNameStart, attNameEnd))
                                    readQuotedString();

                                if (halted)
                                    return true;

                                continue;
                            }
                        }
                        else
                        {
                            setLastError (false);
                            return true;
                        }
                    }
                }
                else
                {
                    // A text that ends inside a tag sets no error here. For a child, the enclosing
                    // element finds outOfData and sets it; a document element has none around it
                    // and still counts as parsed.
                    if (! outOfData)
                        setLastError (false);
                }

                break;
            }

            return true;
        }

        void readChildElements (int parentLevel)
        {
            for (;;)
            {
                // Kept because white space in front of a text belongs to that text, and because it
                // later shows whether the text branch moved on at all.
                auto preWhitespaceInput = input;
                skipNextWhiteSpace();

                if (halted)
                    return;

                if (outOfData)
                {
                    // The text ended before this element's closing tag.
                    setLastError (false);
                    break;
                }

                if (*input == '<')
                {
                    auto c1 = input[1];

                    if (c1 == '/')
                    {
                        auto closeTag = input.indexOf ((juce::juce_wchar) '>');

                        // The parser would not move on, and each enclosing element would search again.
                        if (closeTag < 0)
                            return halt (Verdict::unsafeMarkup);

                        // The name in a closing tag is not compared with the opening one:
                        // whichever closing tag comes next ends this element.
                        input += closeTag + 1;
                        break;
                    }

                    if (c1 == '!' && juce::CharacterFunctions::compareUpTo (input + 2, juce::CharPointer_ASCII ("[CDATA["), 7) == 0)
                    {
                        // Nine characters: two for the bracket and the exclamation mark, then the
                        // seven just compared.
                        input += 9;

                        for (;;)
                        {
                            auto c0 = *input;

                            if (c0 == 0)
                            {
                                // The section has no end; the outer loop then finds outOfData and
                                // stops.
                                setLastError (false);
                                outOfData = true;
                                break;
                            }

                            if (c0 == ']' && input[1] == ']' && input[2] == '>')
                            {
                                // A closed section counts as one text element even when it is
                                // empty or blank.
                                if (! countTextElement())
                                    return;

                                input += 3;
                                break;
                            }

                            ++input;
                        }
                    }
                    else
                    {
                        // One level deeper for the child. Without an element the children end
                        // here, as continuing could meet the same character again.
                        const bool built = readNextElement (true, parentLevel + 1);

                        if (halted || ! built)
                            return;
                    }
                }
                else
                {
                    // Back to the start of the white space, so that it is read as part of the
                    // text.
                    input = preWhitespaceInput;
                    bool contentShouldBeUsed = false;   // the parser drops text that is only white space

                    // Gathers one run of text, which counts once at most: comments inside are
                    // passed without dividing it, so "a", a comment and "b" make a single text
                    // element. Another kind of markup ends the run.
                    for (;;)
                    {
                        auto c = *input;

                        if (c == '<')
                        {
                            if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                            {
                                if (! skipPast (4, "-->"))
                                    return;

                                continue;
                            }

                            break;
                        }

                        if (c == 0)
                        {
                            setLastError (false);
                            outOfData = true;
                            return;
                        }

                        if (c == '&')
                        {
                            juce::String entity;
                            // The expansion is needed for two decisions: whether the text is more
                            // than white space, and whether it could be taken for markup. An
                            // escaped bracket expands to that one character and passes the test
                            // below; a longer text that begins with it does not.
                            readEntity (&entity);

                            if (halted)
                                return;

                            // The parser would read an entity's name that begins with '<' as markup.
                            if (entity.startsWithChar ('<') && entity[1] != 0)
                                return halt (Verdict::unsafeMarkup);

                            contentShouldBeUsed = contentShouldBeUsed || entity.containsNonWhitespaceChars();
                        }
                        else
                        {
                            for (;; ++input)
                            {
                                auto nextChar = *input;

                                if (nextChar == '\r')
                                {
                                    // Line ends are treated as the parser treats them: a return
                                    // followed by a line feed is skipped, a lone one becomes a
                                    // line feed. Either way it is white space and does not make
                                    // the text count.
                                    nextChar = '\n';

                                    if (input[1] == '\n')
                                        continue;
                                }

                                if (nextChar == '<' || nextChar == '&')
                                    break;

                                if (nextChar == 0)
                                {
                                    setLastError (false);
                                    outOfData = true;
                                    return;
                                }

                                contentShouldBeUsed = contentShouldBeUsed || ! juce::CharacterFunctions::isWhitespace (nextChar);
                            }
                        }
                    }

                    // A processing instruction followed by text: the parser skips the instruction to find
                    // the text, goes back to read the text, stops at the instruction, and so on for ever.
                    if (input == preWhitespaceInput)
                        return halt (Verdict::unsafeMarkup);

                    // Blank runs are free, so the indentation of a document does not use up its
                    // element limit.
                    if (contentShouldBeUsed && ! countTextElement())
                        return;
                }
            }
        }

        // An escape; the text it stands for goes to 'expansion' when the caller needs it.
        void readEntity (juce::String* expansion)
        {
            juce::String ignored;
            auto& text = expansion != nullptr ? *expansion : ignored;

            // Past the ampersand; the callers come here with the cursor on it.
            ++input;

            // The five built-in names are compared without regard to case, and the semicolon is
            // part of each comparison, so a longer name with the same beginning goes to the last
            // branch.
            if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("amp;"), 4) == 0)       { input += 4; text += '&'; }
            else if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("quot;"), 5) == 0) { input += 5; text += '"'; }
            else if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("apos;"), 5) == 0) { input += 5; text += '\''; }
            else if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("lt;"), 3) == 0)   { input += 3; text += '<'; }
            else if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("gt;"), 3) == 0)   { input += 3; text += '>'; }
            else if (*input == '#')
            {
                // 64 bits hold the longest numbers let through, 8 hexadecimal digits or 12 decimal
                // places, without overflow.
                juce::int64 charCode = 0;
                ++input;

                if (*input == 'x' || *input == 'X')
                {
                    ++input;
                    int numChars = 0;

                    while (input[0] != ';')
                    {
                        auto hexValue = juce::CharacterFunctions::getHexDigitValue (input[0]);

                        // A character that is no digit, or a ninth digit, ends the number with an
                        // error that can carry on. The value read so far is kept, and the step
                        // below passes the offending character.
                        if (hexValue < 0 || ++numChars > 8)
                        {
                            // The parser steps over the character that ended the digits: past the
                            // end of the text when the text ends here.
                            if (input[0] == 0)
                                return halt (Verdict::unsafeMarkup);

                            setLastError (true);
                            break;
                        }

                        charCode = (charCode << 4) | hexValue;
                        ++input;
                    }

                    ++input;
                }
                else if (input[0] >= '0' && input[0] <= '9')
                {
                    int numChars = 0;

                    for (;;)
                    {
                        const auto firstChar = input[0];

                        if (firstChar == 0)
                        {
                            // The text ends inside the number; the cursor stays on the closing
                            // zero, where the caller finds the end.
                            setLastError (true);
                            return;
                        }

                        if (firstChar == ';')
                            break;

                        if (++numChars > 12)
                        {
                            // A thirteenth character gives the number up in the same way: what was
                            // read is kept and the cursor steps over that character.
                            setLastError (true);
                            break;
                        }

                        charCode = charCode * 10 + ((int) firstChar - '0');
                        ++input;
                    }

                    ++input;
                }
                else
                {
                    // No number follows the hash sign: an ampersand is kept as text, and reading
                    // goes on behind the hash.
                    setLastError (true);
                    text += '&';
                    return;
                }

                text << (juce::juce_wchar) charCode;
            }
            else
            {
                auto entityNameStart = input;
                // The next semicolon counts wherever it stands, even behind markup, because the
                // parser takes all up to it as the name.
                auto closingSemiColon = input.indexOf ((juce::juce_wchar) ';');

                // The parser would search the rest of the text again for each later '&'.
                if (closingSemiColon < 0)
                    return halt (Verdict::unsafeMarkup);

                input += closingSemiColon + 1;

                // Without a document type no entity is declared: the parser keeps the name as text.
                setLastError (true);

                // The name goes in without its ampersand and semicolon.
                if (expansion != nullptr)
                    text += juce::String (entityNameStart, (size_t) closingSemiColon);
            }
        }

        // A reference: the limits must outlive the walk, as the argument of scan does.
        const XmlStructureScanner::Limits& limits;
        XmlStructureScanner::Result result;
        // The views point into the scanned text, which must stay unchanged while the walk runs.
        std::unordered_set<std::string_view> names;
        CharPointer input { nullptr };
        bool outOfData = false, errorOccurred = false, halted = false;
    };
}

XmlStructureScanner::Result XmlStructureScanner::scan (const juce::String& text, bool outerElementOnly, const Limits& limits)
{
    // A new walk for each call, so counts, names and flags start afresh and calls share no state.
    return ParserWalk (limits).run (text, outerElementOnly);
}
