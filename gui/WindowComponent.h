#pragma once

#include "gui/LookAndFeelFollower.h"
#include "gui/ModalComponent.h"

#include <memory>

/**
    An in-editor window: a ModalComponent with a frame, a title bar (title,
    optional icon, close button) and a content area. It is drawn by the
    look-and-feel (WindowComponent::LookAndFeelMethods); with any other
    look-and-feel it draws nothing.
*/
class WindowComponent : public ModalComponent,
                        public juce::Button::Listener
{
public:
    enum ColourIds
    {
        backgroundColourId = 0x0F001000,
        titleBarColourId   = 0x0F001001,   // also the frame
        titleTextColourId  = 0x0F001002
    };

    enum FrameStyle { squareFrame = 0, roundedFrame = 1 };

    /** What the look-and-feel provides to windows. */
    class LookAndFeelMethods
    {
    public:
        virtual ~LookAndFeelMethods() = default;
        virtual juce::Font getWindowTitleFont() = 0;
        virtual void setCloseButtonImages (juce::ImageButton&) = 0;
        virtual void drawWindowComponent (juce::Graphics&, WindowComponent&) = 0;
    };

    static constexpr int defaultTitleBarHeight = 31;
    static constexpr int defaultBorderWidth = 3;
    static constexpr int minimumWidth = 250;
    static constexpr int minimumHeight = 120;

    explicit WindowComponent (const juce::String& componentName = {});
    ~WindowComponent() override;

    void setTitle (const juce::String& newTitle);
    const juce::String& getTitle() const noexcept { return title; }

    /** Takes ownership; anything but a DrawableComposite counts as no icon. */
    void setTitleIcon (juce::Drawable* icon);
    juce::DrawableComposite* getTitleIcon() const noexcept { return titleIcon.get(); }

    void setTitleBarVisible (bool shouldBeVisible);
    void setFrameVisible (bool shouldBeVisible);
    void setCloseButtonVisible (bool shouldBeVisible);
    bool isTitleBarVisible() const noexcept { return titleBarShown; }
    bool isFrameVisible() const noexcept { return frameShown; }

    void setFrameStyle (FrameStyle style);
    FrameStyle getFrameStyle() const noexcept { return frameStyle; }

    /** Sizes the window so that its content area is w x h (never below 250 x 120 overall). */
    virtual void setContentSize (int width, int height);

    void buttonClicked (juce::Button*) override;

    int getTitleBarHeight() const noexcept { return titleBarHeight; }
    int getBorderWidth() const noexcept { return borderWidth; }
    const juce::Font& getTitleFont() const noexcept { return titleFont; }
    juce::Rectangle<int> getTitleBarArea() const noexcept { return titleBarArea; }
    juce::Rectangle<int> getTitleTextArea() const noexcept { return titleTextArea; }
    juce::Rectangle<int> getContentArea() const noexcept { return contentArea; }
    juce::DrawableButton& getCloseButton() noexcept { return closeButton; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;

private:
    void updateOpacity();
    void updateCloseButtonVisibility();

    FrameStyle frameStyle = squareFrame;
    bool frameShown = true, titleBarShown = true, closeButtonShown = true;
    bool transparentFrame = false;   // like a rounded frame, makes the window non-opaque
    int titleBarHeight = defaultTitleBarHeight;
    int borderWidth = defaultBorderWidth;
    juce::String title;
    juce::Font titleFont;
    juce::DrawableButton closeButton { "CloseButton", juce::DrawableButton::ImageFitted };
    std::unique_ptr<juce::DrawableComposite> titleIcon;
    int marginTop = 6, marginLeft = 6, marginBottom = 9, marginRight = 6;
    juce::Rectangle<int> titleBarArea, titleTextArea, contentArea;
    LookAndFeelFollower lookAndFeelFollower;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowComponent)
};
