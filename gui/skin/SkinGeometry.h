#pragma once

#include "gui/skin/SkinXml.h"

#include <juce_graphics/juce_graphics.h>

/** The "pos" (left, top) and "size" (width, height) children of a skin
    element, clamped like every skin coordinate; the fallback when absent. */
struct SkinGeometry
{
    static juce::Point<int> readPosition (const juce::XmlElement& element, juce::Point<int> fallback)
    {
        const auto* pos = SkinXml::getChild (element, "pos");

        if (pos == nullptr)
            return fallback;

        return { SkinXml::getInt (*pos, "left", 0, -SkinXml::maxCoordinate, SkinXml::maxCoordinate),
                 SkinXml::getInt (*pos, "top", 0, -SkinXml::maxCoordinate, SkinXml::maxCoordinate) };
    }

    /** A rectangle of that size at (0, 0). */
    static juce::Rectangle<int> readSize (const juce::XmlElement& element, juce::Rectangle<int> fallback)
    {
        const auto* size = SkinXml::getChild (element, "size");

        if (size == nullptr)
            return fallback;

        return { SkinXml::getInt (*size, "width", 0, 0, SkinXml::maxCoordinate),
                 SkinXml::getInt (*size, "height", 0, 0, SkinXml::maxCoordinate) };
    }
};
