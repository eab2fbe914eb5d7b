#include "gui/ModalComponent.h"

void ModalComponent::CoveringWindow::paint (juce::Graphics& g)
{
    if (owner.dimsBackground())
        g.fillAll (juce::Colours::white.withAlpha (0.25f));
}

void ModalComponent::CoveringWindow::fitToParent()
{
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
}

ModalComponent::ModalComponent()
{
    coveringWindow.setInterceptsMouseClicks (true, true);
}

ModalComponent::~ModalComponent()
{
    // Leave the layer before it goes, so no half-destroyed overlay hears of it.
    if (isInCoveringLayer())
        coveringWindow.removeChildComponent (this);

    if (auto* parent = coveringWindow.getParentComponent())
        parent->removeChildComponent (&coveringWindow);
}

ModalComponent::Desktop* ModalComponent::findDesktop() const
{
    // The overlay lives inside its covering layer, whose parent is the desktop.
    for (auto* c = static_cast<const juce::Component*> (this); c != nullptr; c = c->getParentComponent())
        if (auto* desktop = dynamic_cast<Desktop*> (const_cast<juce::Component*> (c)))
            return desktop;

    return nullptr;
}

void ModalComponent::attachToDesktop()
{
    if (isInCoveringLayer() && coveringWindow.getParentComponent() != nullptr)
        return;

    auto* desktop = findDesktop();

    if (desktop == nullptr)
        return;

    auto* desktopComponent = dynamic_cast<juce::Component*> (desktop);

    if (desktopComponent == nullptr)
        return;

    coveringWindow.setVisible (false);
    desktopComponent->addChildComponent (coveringWindow);
    coveringWindow.toBack();
    coveringWindow.addChildComponent (this);
}

void ModalComponent::showInMode (PositionMode mode, juce::Point<int> position)
{
    if (isInCoveringLayer() && coveringWindow.getParentComponent() != nullptr && ! coveringWindow.isVisible())
    {
        positionMode = mode;
        positionX = position.x;
        positionY = position.y;
        coveringWindow.setVisible (true);
        coveringWindow.toFront (false);
        updatePosition();
    }

    setVisible (true);
}

void ModalComponent::show()
{
    attachToDesktop();
    showInMode (centred, {});

    if (getWantsKeyboardFocus() && isShowing())
        grabKeyboardFocus();
}

void ModalComponent::showAt (juce::Point<int> position, juce::Component* relativeTo)
{
    attachToDesktop();

    // Until it is shown the overlay may not sit where it will be: the point is
    // taken in the covering layer's coordinates once it is attached.
    const auto stored = relativeTo != nullptr ? getLocalPoint (relativeTo, position) + getPosition()
                                              : position;
    showInMode (atPoint, stored);
}

void ModalComponent::hide()
{
    // Give the keyboard focus back first: hiding a component that holds it
    // would hand it to another widget, and the window the X input focus.
    if (hasKeyboardFocus (true))
        giveAwayKeyboardFocus();

    if (isInCoveringLayer() && coveringWindow.isVisible())
    {
        coveringWindow.setVisible (false);
        coveringWindow.toBack();
    }

    setVisible (false);
}

void ModalComponent::updatePosition()
{
    if (positionMode == atPoint)
    {
        setTopLeftPosition (positionX, positionY);
        return;
    }

    if (auto* desktop = findDesktop())
    {
        auto area = desktop->getModalArea();

        // The desktop's area is in its own coordinates; the overlay sits in
        // the covering layer, which spans the desktop from its origin.
        setCentrePosition (area.getCentreX(), area.getCentreY());
    }
}

void ModalComponent::resized()
{
    updatePosition();
}

void ModalComponent::parentHierarchyChanged()
{
    auto* parent = getParentComponent();

    if (parent != nullptr && parent != &coveringWindow)
        if (auto* layerParent = coveringWindow.getParentComponent())
            layerParent->removeChildComponent (&coveringWindow);
}
