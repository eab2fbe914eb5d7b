#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    JUCE tells a component of a new look-and-feel only when one is set on it
    or on one of its parents; a component moved under a parent that has
    another look-and-feel keeps the fonts and sizes of the old one. Components
    that take metrics from their look-and-feel keep one of these: they note the
    look-and-feel whenever they apply it, and apply again when a new parent
    brings another.
*/
class LookAndFeelFollower
{
public:
    void noteApplied (const juce::Component& component) noexcept { applied = &component.getLookAndFeel(); }

    void parentChanged (juce::Component& component)
    {
        if (&component.getLookAndFeel() != applied)
            component.sendLookAndFeelChange();
    }

private:
    const juce::LookAndFeel* applied = nullptr;   // only compared, never used
};
