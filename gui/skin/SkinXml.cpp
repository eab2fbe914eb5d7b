/*
 * Lookup helpers for skin elements that match child tags without regard to case and turn
 * attributes into strings, clamped integers or booleans. Attribute access goes through XmlReader,
 * and absent attributes yield the caller's fallback.
 */
#include "gui/skin/SkinXml.h"

#include "framework/resources/XmlReader.h"

// Looks at direct children only and returns the first match in document order; the pointer still
// belongs to the parent's tree.
const juce::XmlElement* SkinXml::getChild (const juce::XmlElement& parent, juce::StringRef tagName)
{
    for (auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tagName))
            return child;

    return nullptr;
}

void SkinXml::forEachChild (const juce::XmlElement& parent, juce::StringRef tagName,
                            const std::function<void (const juce::XmlElement&)>& callback)
{
    for (auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tagName))
            callback (*child);
}

bool SkinXml::hasAttribute (const juce::XmlElement& element, juce::StringRef name)
{
    return XmlReader::hasAttribute (element, name);
}

juce::String SkinXml::getString (const juce::XmlElement& element, juce::StringRef name, const juce::String& fallback)
{
    return XmlReader::getAttribute (element, name, fallback);
}

int SkinXml::getInt (const juce::XmlElement& element, juce::StringRef name, int fallback, int minimum, int maximum)
{
    const auto attributeName = XmlReader::findAttributeName (element, name);
    const int value = attributeName.isEmpty() ? fallback : XmlReader::parseLeadingInt (element.getStringAttribute (attributeName));
    // The fallback is clamped as well: a fallback of 20 with limits 0 to 10 returns 10.
    return juce::jlimit (minimum, maximum, value);
}

bool SkinXml::getBool (const juce::XmlElement& element, juce::StringRef name, bool fallback)
{
    const auto attributeName = XmlReader::findAttributeName (element, name);

    if (attributeName.isEmpty())
        return fallback;

    // Only the first character after leading whitespace counts: " Yes" and "10" are true, "on" is
    // false. An attribute that is present but blank yields a null character here, so it reads as
    // false and not as the fallback.
    const auto first = element.getStringAttribute (attributeName).trimStart()[0];
    return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
}
