#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/**
    Reading rules shared by every file of the plug-in: tag and attribute names
    are compared without regard to case, and parsing never reaches outside the given text (no external entities).
*/
struct XmlReader
{
    /** The document element of the text, or null when the text is not XML. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text, bool outerElementOnly = false);

    /** The whole file parsed, or null when it is missing, unreadable or not XML. */
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, bool outerElementOnly = false);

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
