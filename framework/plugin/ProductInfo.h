#pragma once

#include <juce_core/juce_core.h>

/**
    What the generic editor shows of the product it belongs to (the about box,
    the build number that a typed preset name reveals), so that it needs no
    header of one product: a plug-in that has these implements them, and the
    editor asks for them through this interface.
*/
class ProductInfo
{
public:
    virtual ~ProductInfo() = default;

    virtual juce::String getProductDescription() const = 0;
    virtual juce::String getVersionString() const = 0;
    virtual juce::String getProductUrl() const = 0;
    virtual juce::String getBuildRevision() const = 0;
    virtual juce::String getBuildDate() const = 0;
    virtual juce::String getBuildNumber() const = 0;
};
