#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Reading a skin element: element and attribute names without regard to
    case, numbers clamped to what the widgets can use. */
struct SkinXml
{
    /** The first child with the tag, or null. */
    static const juce::XmlElement* getChild (const juce::XmlElement& parent, juce::StringRef tagName);

    /** Calls back with every child of the tag, in document order. */
    static void forEachChild (const juce::XmlElement& parent, juce::StringRef tagName,
                              const std::function<void (const juce::XmlElement&)>& callback);

    static bool hasAttribute (const juce::XmlElement& element, juce::StringRef name);
    static juce::String getString (const juce::XmlElement& element, juce::StringRef name, const juce::String& fallback = {});

    /** The leading integer of the attribute (fallback when absent), limited to [minimum, maximum]. */
    static int getInt (const juce::XmlElement& element, juce::StringRef name, int fallback, int minimum, int maximum);

    /** "yes", "true", "1" and the like are true; an absent attribute gives the fallback. */
    static bool getBool (const juce::XmlElement& element, juce::StringRef name, bool fallback);

    /** Positions and sizes are kept within this many pixels, whatever a skin says. */
    static constexpr int maxCoordinate = 16384;
};
