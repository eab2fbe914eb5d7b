#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Lines its children up in a row or a column, in child order, and sizes
    itself to them. Children keep their sizes; across the row they are aligned
    to the start, the centre or the end.
*/
class ComponentRow : public juce::Component
{
public:
    enum Orientation { horizontal = 0, vertical = 1 };
    enum Alignment { alignStart = 0, alignCentre = 1, alignEnd = 2 };

    explicit ComponentRow (int orientation = horizontal, int alignment = alignStart);

    void setOrientation (int newOrientation);
    void setAlignment (int newAlignment);
    void setSpacing (int newSpacing);

    int getOrientation() const noexcept { return orientation; }
    int getAlignment() const noexcept { return alignment; }
    int getSpacing() const noexcept { return spacing; }

    void childrenChanged() override { layout(); }
    void childBoundsChanged (juce::Component*) override { layout(); }

    /** Sizes the row and places the children (also run by every change). */
    void layout();

private:
    int orientation;
    int alignment;
    int spacing = 0;
    bool layingOut = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComponentRow)
};
