#pragma once

#include "gui/skin/SkinSlider.h"

/** A slider in steps of 0.005 with a rotary (default), horizontal or
    vertical drag, drawn from a frame strip. */
class GFXSwitch : public SkinSlider
{
public:
    enum Style { vertical = 0, horizontal = 1, rotary = 2 };

    explicit GFXSwitch (const juce::String& componentName = {});

    /** Reads "style" (Rotary, Horizontal, Vertical in any letter case; anything else keeps it). */
    void loadFromXml (const juce::XmlElement& element, Skin& skin) override;

    void setStyle (Style newStyle);
    Style getStyle() const noexcept { return style; }

protected:
    juce::String getUnboundText() override;

private:
    Style style = rotary;
};
