/*
 * Stacks the children along one axis and makes the component just large enough for them. The
 * setters and the child callbacks lead to layout(), which measures first, resizes the row, then
 * moves the children. A setter given its present value does nothing.
 */
#include "gui/ComponentRow.h"

ComponentRow::ComponentRow (int o, int a) : orientation (o), alignment (a) {}

void ComponentRow::setOrientation (int newOrientation)
{
    if (newOrientation != orientation)
    {
        orientation = newOrientation;
        layout();
    }
}

void ComponentRow::setAlignment (int newAlignment)
{
    if (newAlignment != alignment)
    {
        alignment = newAlignment;
        layout();
    }
}

void ComponentRow::setSpacing (int newSpacing)
{
    if (newSpacing != spacing)
    {
        spacing = newSpacing;
        layout();
    }
}

void ComponentRow::layout()
{
    // Moving the children reports their bounds back here: one pass is enough.
    if (layingOut)
        return;

    const juce::ScopedValueSetter<bool> guard (layingOut, true);
    const bool isHorizontal = orientation == horizontal;
    const int count = getNumChildComponents();

    int along = 0, across = 0;

    for (auto* child : getChildren())
    {
        along += isHorizontal ? child->getWidth() : child->getHeight();
        across = juce::jmax (across, isHorizontal ? child->getHeight() : child->getWidth());
    }

    // Gaps lie between children: three of width 20 with spacing 5 need 60 + 10 = 70. Without
    // children the row shrinks to nothing.
    if (count > 1)
        along += (count - 1) * spacing;

    if (isHorizontal)
        setSize (along, across);
    else
        setSize (across, along);

    int position = 0;

    for (auto* child : getChildren())
    {
        const int childAcross = isHorizontal ? child->getHeight() : child->getWidth();
        // In a row 30 deep, a child 20 deep gets offset 5 when centred and 10 at the end. Other
        // alignment values count as start.
        const int offset = alignment == alignCentre ? (across - childAcross) / 2
                         : alignment == alignEnd    ? across - childAcross
                                                    : 0;

        if (isHorizontal)
            child->setTopLeftPosition (position, offset);
        else
            child->setTopLeftPosition (offset, position);

        position += (isHorizontal ? child->getWidth() : child->getHeight()) + spacing;
    }
}
