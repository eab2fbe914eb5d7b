/*
 * Checks how AboutWindow scrolls, restarts and closes its credits, and how it paints its header
 * for the real product. CreditsPlugin supplies a chosen credits text, and AboutDesktop is the
 * parent component that the shown windows are placed in. The tests call scrollOneStep themselves
 * instead of waiting for ticks, so label positions can be compared as exact pixel counts.
 */
#include "EditorTestSupport.h"

#include "editor/AboutWindow.h"
#include "processor/Morvanta.h"

using namespace editortest;

namespace
{
    /** A plug-in that has credits (or not) to show. */
    class CreditsPlugin : public plixtest::TestPlugin
    {
    public:
        explicit CreditsPlugin (juce::String text, bool has = true) : credits (std::move (text)), hasCredits (has) {}
        bool hasBuildInfo() const override        { return hasCredits; }
        juce::String getBuildInfo() const override { return credits; }

        juce::String credits;
        bool hasCredits;
    };

    /** Stands in for the editor under the window. */
    struct AboutDesktop : public juce::Component, public ModalComponent::Desktop
    {
        AboutDesktop() { setSize (800, 600); setLookAndFeel (&lookAndFeel); }
        // The lookAndFeel member is destroyed before the Component base, so the base has to let go
        // of it first.
        ~AboutDesktop() override { setLookAndFeel (nullptr); }
        juce::Rectangle<int> getModalArea() const override { return getLocalBounds(); }
        DefaultLookAndFeel lookAndFeel;
    };
}

TEST (AboutWindow, CreditsScrollOnePixelPerTickAndStartAgainFromBelow)
{
    // Each carriage return and line feed pair has to count as one break for the three lines
    // expected below.
    CreditsPlugin plugin ("line one\r\nline two\r\nline three");
    AboutDesktop desktop;
    // Declared after plugin and desktop, so it is destroyed before both of them.
    auto window = std::make_unique<AboutWindow> (plugin);
    desktop.addChildComponent (*window);
    window->setSize (640, 480);

    auto* credits = window->getCredits();
    ASSERT_NE (credits, nullptr);
    EXPECT_EQ (credits->getBounds(), window->getCreditsArea());
    EXPECT_EQ (credits->getNumLines(), 3);
    // The total is truncated, not each line: a font height of 14.5 gives 43, where truncating per
    // line would give 42.
    const int lineHeight = (int) (3 * credits->getLabel().getFont().getHeight());
    EXPECT_EQ (credits->getLabel().getHeight(), lineHeight);
    EXPECT_FALSE (credits->isScrolling());

    window->show();
    ASSERT_TRUE (credits->isScrolling());
    // The label's top starts restartGap pixels under the lower edge of the credits, out of view.
    const int below = credits->getHeight() + CreditsText::restartGap;
    EXPECT_EQ (credits->getLabel().getY(), below);

    for (int i = 0; i < 10; ++i)
        credits->scrollOneStep();
    EXPECT_EQ (credits->getLabel().getY(), below - 10);

    // Hidden mid-scroll and shown again: from below once more.
    window->hide();
    EXPECT_FALSE (credits->isScrolling());
    window->show();
    EXPECT_EQ (credits->getLabel().getY(), below);

    // Once past the top it comes back from below.
    for (int i = 0; i < below + lineHeight; ++i)
        credits->scrollOneStep();
    // The loop takes one step per pixel of the whole way: with below at 300 and lineHeight at 45,
    // 345 steps end at -45. There the label's bottom edge just meets the top of the credits, and
    // only the next step sends it back.
    EXPECT_EQ (credits->getLabel().getY(), -lineHeight);
    credits->scrollOneStep();
    EXPECT_EQ (credits->getLabel().getY(), below);

    // A click anywhere on the credits closes the box.
    credits->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                          credits, credits, juce::Time(), {}, juce::Time(), 1, false));
    EXPECT_FALSE (window->isVisible());
    EXPECT_FALSE (credits->isScrolling());
}

TEST (AboutWindow, EmptyCreditsRestartEveryTickAndNoBuildInfoMeansNoCredits)
{
    CreditsPlugin empty ("");
    AboutWindow emptyWindow (empty);
    emptyWindow.setSize (640, 480);
    auto* credits = emptyWindow.getCredits();
    ASSERT_NE (credits, nullptr);
    EXPECT_EQ (credits->getLabel().getHeight(), 0);
    credits->startScrolling();
    credits->scrollOneStep();
    // In the test above a step moves the label up by one pixel. Here the text has no height, so
    // the same step leaves it at its starting position.
    EXPECT_EQ (credits->getLabel().getY(), credits->getHeight() + CreditsText::restartGap);
    // This window is neither shown nor hidden, so the scrolling started by hand is also stopped by
    // hand.
    credits->stopScrolling();

    // The text is deliberately not empty: the missing credits must come from hasBuildInfo
    // returning false.
    CreditsPlugin none ("unused", false);
    AboutWindow plain (none);
    plain.setSize (640, 480);
    plain.setVisible (true);
    EXPECT_EQ (plain.getCredits(), nullptr);
}

TEST (AboutWindow, TheProductHeaderIsPaintedAndRendered)
{
    std::unique_ptr<BasePlugin> product (MORVANTA::createMorvantaProcessor());
    ASSERT_NE (product, nullptr);
    AboutDesktop desktop;
    auto window = std::make_unique<AboutWindow> (*product);
    desktop.addChildComponent (*window);
    window->setSize (640, 480);
    window->show();

    EXPECT_EQ (window->getInfo().version, "1.1.3");
    EXPECT_EQ (window->getInfo().description, "Multitimbral Polyphonic Synthesizer");
    EXPECT_EQ (window->getLink().getButtonText(), "https://plix562.example.org");
    EXPECT_FALSE (window->isTitleBarVisible());
    EXPECT_EQ (window->getTitleArea().getHeight(), 54);
    EXPECT_EQ (window->getCreditsArea().getY(), window->getContentArea().getY() + 66);

    // Credits scrolled well into view for the picture.
    for (int i = 0; i < 250; ++i)
        window->getCredits()->scrollOneStep();

    // Taken over the local bounds, so the window's own coordinates can index the picture's pixels
    // below.
    const auto picture = window->createComponentSnapshot (window->getLocalBounds(), false);
    writeRender (picture, "about-window.png");

    // White header text on black in the title and info areas.
    int white = 0;
    // Counts bright pixels over both areas together, so the limit of 400 applies to their sum and
    // not to each one.
    for (auto area : { window->getTitleArea(), window->getInfoArea() })
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                white += picture.getPixelAt (x, y).getBrightness() > 0.8f ? 1 : 0;
    EXPECT_GT (white, 400);
    // Just inside the corner of the credits the background must be exactly black, with no
    // tolerance.
    EXPECT_EQ (picture.getPixelAt (window->getCreditsArea().getX() + 2, window->getCreditsArea().getY() + 2).getBrightness(), 0.0f);
}
