#pragma once

#include "gui/skin/BaseGFXController.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The skin's container widget: draws frame 0 of its strip (or plain grey),
    builds one widget per child of its "controls" element through the skin's
    widget factory, owns them, and hands listeners on to all of them. The main
    panel is one; panels nest.
*/
class GFXPanel : public BaseGFXController,
                 public juce::Component
{
public:
    explicit GFXPanel (const juce::String& componentName = {});
    ~GFXPanel() override;

    /** Adds the listener here and to every child controller (nested panels pass it on). */
    void addListener (Listener* listener) override;

    /** The common reading, "gfx" transparent, then "controls" (ofsX, ofsY and the widgets);
        finally placed at (left, top) with the frame size. */
    void loadFromXml (const juce::XmlElement& element, Skin& skin) override;

    void paint (juce::Graphics& g) override;

    void setTransparent (bool shouldBeTransparent);
    bool isTransparent() const noexcept { return transparent; }

private:
    void createWidgets (const juce::XmlElement& controls, Skin& skin);

    bool transparent = false;
    juce::OwnedArray<juce::Component> widgets;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GFXPanel)
};
