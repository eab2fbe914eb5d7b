#pragma once

#include "editor/CreditsText.h"
#include "gui/WindowComponent.h"

#include <memory>

class BasePlugin;

/**
    The about box: product, version, plug-in format and build in a header, a
    link to the product's web page, and the credits scrolling below them while
    the window is shown. A click anywhere closes it.
*/
class AboutWindow : public WindowComponent,
                    public CreditsText::Listener
{
public:
    /** What the header shows; read from the plug-in once. */
    struct Info
    {
        juce::String title, description, version, formatName, buildRevision, buildDate, url;

        static Info of (const BasePlugin& plugin);
    };

    explicit AboutWindow (BasePlugin& plugin);
    ~AboutWindow() override;

    const Info& getInfo() const noexcept { return info; }
    CreditsText* getCredits() const noexcept { return credits.get(); }
    juce::HyperlinkButton& getLink() noexcept { return link; }
    juce::Rectangle<int> getTitleArea() const noexcept   { return titleArea; }
    juce::Rectangle<int> getInfoArea() const noexcept    { return infoArea; }
    juce::Rectangle<int> getCreditsArea() const noexcept { return creditsArea; }

    void creditsClicked (CreditsText*) override { hide(); }
    void mouseDown (const juce::MouseEvent&) override { hide(); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void visibilityChanged() override;

private:
    Info info;
    std::unique_ptr<CreditsText> credits;
    juce::HyperlinkButton link;
    juce::Rectangle<int> titleArea, infoArea, creditsArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutWindow)
};
