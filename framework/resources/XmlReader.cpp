#include "framework/resources/XmlReader.h"

#include "framework/parameters/ParameterText.h"

#include <limits>

std::unique_ptr<juce::XmlElement> XmlReader::parse (const juce::String& text, bool outerElementOnly)
{
    if (text.isEmpty())
        return nullptr;

    juce::XmlDocument document (text);
    return document.getDocumentElement (outerElementOnly);
}

std::unique_ptr<juce::XmlElement> XmlReader::parseFile (const juce::File& file, bool outerElementOnly)
{
    if (! file.existsAsFile())
        return nullptr;

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        return nullptr;

    return parse (textFromBytes (bytes), outerElementOnly);
}

juce::String XmlReader::textFromBytes (juce::MemoryBlock& bytes)
{
    const auto size = bytes.getSize();

    if (size == 0 || size > (size_t) std::numeric_limits<int>::max())
        return {};

    // The UTF-8 decoder peeks one byte past a truncated sequence: keep a zero there.
    bytes.ensureSize (size + 1, true);
    return juce::String::createStringFromData (bytes.getData(), (int) size);
}

bool XmlReader::hasTag (const juce::XmlElement* element, juce::StringRef tagName)
{
    return element != nullptr && element->getTagName().equalsIgnoreCase (tagName);
}

juce::String XmlReader::findAttributeName (const juce::XmlElement& element, juce::StringRef name)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        const auto attributeName = element.getAttributeName (i);

        if (attributeName.equalsIgnoreCase (name))
            return attributeName;
    }

    return {};
}

bool XmlReader::hasAttribute (const juce::XmlElement& element, juce::StringRef name)
{
    return findAttributeName (element, name).isNotEmpty();
}

juce::String XmlReader::getAttribute (const juce::XmlElement& element, juce::StringRef name,
                                      const juce::String& fallback)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (element.getAttributeName (i).equalsIgnoreCase (name))
            return element.getAttributeValue (i);

    return fallback;
}

int XmlReader::parseLeadingInt (const juce::String& text)
{
    return ParameterText::readInteger (text);
}
