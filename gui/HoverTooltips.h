#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    Tooltips for a component and everything inside it, with the tooltip window
    alive only while the pointer is over something that has a tip to show. JUCE's
    tooltip window polls the mouse eight times a second and keeps the desktop's
    mouse poll running for as long as it exists; a pointer resting on a knob, on
    the background or outside the editor has nothing to be told.
    Add it as a mouse listener of the owner, nested children included.
*/
class HoverTooltips : public juce::MouseListener
{
public:
    explicit HoverTooltips (juce::Component& tooltipOwner, int delayMs = 850)
        : owner (tooltipOwner), delay (delayMs) {}

    /** The window while the pointer is over the owner, else null. */
    juce::TooltipWindow* getWindow() const noexcept { return window.get(); }

    /** For a pointer that left without a word (a window hidden or covered under it). */
    void dropWhenPointerIsAway()
    {
        if (window != nullptr && ! owner.isMouseOverOrDragging (true))
            window.reset();
    }

    void mouseEnter (const juce::MouseEvent& e) override
    {
        // The component has set its tip in its own mouseEnter by now.
        auto* client = dynamic_cast<juce::TooltipClient*> (e.eventComponent);

        if (client != nullptr && client->getTooltip().isNotEmpty())
        {
            if (window == nullptr)
            {
                window = std::make_unique<juce::TooltipWindow> (&owner, delay);
                window->setOpaque (false);
            }
        }
        else if (e.eventComponent != window.get())
        {
            window.reset();
        }
    }

    void mouseExit (const juce::MouseEvent& e) override
    {
        // The window itself is never deleted inside its own event.
        if (e.eventComponent != window.get() && ! owner.getScreenBounds().contains (e.getScreenPosition()))
            window.reset();
    }

private:
    juce::Component& owner;
    const int delay;
    std::unique_ptr<juce::TooltipWindow> window;

    JUCE_DECLARE_NON_COPYABLE (HoverTooltips)
};
