#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Base of every in-editor overlay (windows, alerts, menus). Shown, it moves
    into a covering layer that spans the nearest ModalComponent::Desktop above
    it (the editor), so it floats over everything and, when it dims the
    background, veils what lies below. It is centred in the desktop's modal
    area or sits at a stored point. No operating-system window is involved.
*/
class ModalComponent : public juce::Component
{
public:
    /** The component under which overlays are placed (the editor). */
    class Desktop
    {
    public:
        virtual ~Desktop() = default;

        /** The area, in the desktop's coordinates, in which centred overlays are centred. */
        virtual juce::Rectangle<int> getModalArea() const = 0;
    };

    enum PositionMode { centred = 0, atPoint = 1 };

    ModalComponent();
    ~ModalComponent() override;

    /** Attaches to the desktop and shows centred; grabs the focus when it wants it. */
    void show();

    /** Attaches to the desktop and shows with its top-left at position (given
        in relativeTo's coordinates, or in the overlay's parent's when null). */
    void showAt (juce::Point<int> position, juce::Component* relativeTo);

    /** Hides the covering layer (when in use) and the overlay. */
    void hide();

    /** True for overlays that veil what lies below them. */
    virtual bool dimsBackground() const { return false; }

    /** Centres the overlay in the modal area or moves it to its stored point. */
    virtual void updatePosition();

    void resized() override;
    void parentHierarchyChanged() override;

    /** The layer that spans the desktop while the overlay is shown (for tests and subclasses). */
    juce::Component& getCoveringLayer() noexcept { return coveringWindow; }
    bool isInCoveringLayer() const noexcept { return getParentComponent() == &coveringWindow; }

    PositionMode getPositionMode() const noexcept { return positionMode; }

private:
    /** Spans its parent (the desktop); paints the veil behind the overlay. */
    class CoveringWindow : public juce::Component
    {
    public:
        explicit CoveringWindow (ModalComponent& o) : owner (o) {}

        void paint (juce::Graphics& g) override;
        void resized() override { owner.updatePosition(); }
        void parentSizeChanged() override { fitToParent(); }
        void parentHierarchyChanged() override { fitToParent(); }

    private:
        void fitToParent();

        ModalComponent& owner;
    };

    void attachToDesktop();
    void showInMode (PositionMode mode, juce::Point<int> position);
    Desktop* findDesktop() const;

    PositionMode positionMode = centred;
    int positionX = 0, positionY = 0;
    CoveringWindow coveringWindow { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModalComponent)
};
