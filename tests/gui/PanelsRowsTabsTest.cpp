#include "GuiTestSupport.h"

#include "gui/ComponentRow.h"
#include "gui/PanelComponent.h"
#include "gui/TabbedComponentEx.h"

namespace
{
    juce::Component* sized (juce::OwnedArray<juce::Component>& owner, int w, int h)
    {
        auto* c = owner.add (new juce::Component());
        c->setSize (w, h);
        return c;
    }
}

TEST (ComponentRow, SizesItselfAndAlignsItsChildren)
{
    juce::OwnedArray<juce::Component> children;
    ComponentRow row (ComponentRow::horizontal, ComponentRow::alignEnd);
    EXPECT_EQ (row.getBounds().getWidth(), 0);

    row.setSpacing (6);
    row.addChildComponent (sized (children, 20, 22));   // hidden children count too
    row.addAndMakeVisible (sized (children, 20, 10));
    row.addAndMakeVisible (sized (children, 20, 16));

    EXPECT_EQ (row.getWidth(), 72);
    EXPECT_EQ (row.getHeight(), 22);
    EXPECT_EQ (children[1]->getBounds(), juce::Rectangle<int> (26, 12, 20, 10));
    EXPECT_EQ (children[2]->getX(), 52);

    row.setAlignment (ComponentRow::alignCentre);
    EXPECT_EQ (children[1]->getY(), 6);
    row.setAlignment (ComponentRow::alignStart);
    EXPECT_EQ (children[1]->getY(), 0);

    // A child that grows moves its neighbours and the row's size.
    children[0]->setSize (30, 22);
    EXPECT_EQ (row.getWidth(), 82);
    EXPECT_EQ (children[2]->getX(), 62);

    row.setOrientation (ComponentRow::vertical);
    EXPECT_EQ (row.getWidth(), 30);
    EXPECT_EQ (row.getHeight(), 22 + 10 + 16 + 12);
    EXPECT_EQ (children[2]->getY(), 22 + 6 + 10 + 6);

    ComponentRow empty;
    empty.setSize (10, 10);
    empty.layout();
    EXPECT_EQ (empty.getBounds(), juce::Rectangle<int>());
}

TEST (PanelComponent, FitsItsContentBelowTheTitle)
{
    GuiTest::TestDesktop desktop;
    PanelComponent panel ("Real-time rendering");
    desktop.addAndMakeVisible (panel);
    const auto font = desktop.lookAndFeel.getPanelTitleFont();
    EXPECT_EQ (panel.getTitleFont().getTypefacePtr(), font.getTypefacePtr());

    juce::Component content, other;
    content.setSize (100, 50);
    panel.setContentComponent (&content, true);

    const int titleHeight = (int) font.getHeight();
    const int titleWidth = font.getStringWidth ("Real-time rendering");
    EXPECT_EQ (panel.getWidth(), juce::jmax (titleWidth + 20, 116));
    EXPECT_EQ (panel.getHeight(), titleHeight + 16 + 50);
    EXPECT_EQ (content.getPosition(), juce::Point<int> (8, titleHeight + 8));

    content.setSize (300, 80);   // followed while fitting
    EXPECT_EQ (panel.getWidth(), 316);
    EXPECT_EQ (panel.getHeight(), titleHeight + 16 + 80);

    // The same content again does nothing (it keeps fitting); a new one takes the old one out.
    panel.setContentComponent (&content, false);
    content.setSize (10, 10);
    EXPECT_EQ (panel.getWidth(), titleWidth + 20);
    panel.setContentComponent (&other, false);
    EXPECT_EQ (content.getParentComponent(), nullptr);
    EXPECT_EQ (other.getParentComponent(), &panel);
}

TEST (PanelComponent, FrameLeavesAGapForTheTitle)
{
    GuiTest::TestDesktop desktop;
    PanelComponent titled ("Skin"), untitled;
    desktop.addAndMakeVisible (titled);
    desktop.addAndMakeVisible (untitled);
    titled.setSize (200, 80);
    untitled.setSize (200, 80);

    const int titleWidth = titled.getTitleFont().getStringWidth ("Skin");
    const float t = (float) (int) (titled.getTitleFont().getHeight() * 0.5f) + 0.5f;

    // Untitled: a closed frame covers the whole top edge.
    EXPECT_TRUE (untitled.createFramePath().getBounds().contains (100.0f, t));
    const auto untitledImage = GuiTest::render (untitled);
    EXPECT_GT (untitledImage.getPixelAt (100, (int) t).getAlpha(), 100);

    // Titled: the top edge starts again 4.5 px right of the title.
    const auto image = GuiTest::render (titled);
    const int gapEnd = titleWidth + 10 + 5;
    EXPECT_EQ (image.getPixelAt (gapEnd - 3, (int) t).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (gapEnd + 3, (int) t).getARGB(), 0xFF7C7C7Cu);
    EXPECT_EQ (image.getPixelAt (3, (int) t).getARGB(), 0xFF7C7C7Cu);

    // Title text drawn in its gap, and nowhere past it.
    const auto isInk = [] (juce::Colour c) { return c.getAlpha() > 100 && c.getBrightness() < 0.3f; };
    EXPECT_GT (GuiTest::countPixels (image, { 10, 0, titleWidth + 1, (int) t * 2 }, isInk), 10);

    // A narrow panel stops the gap at width - 10.
    titled.setTitle ("A title much wider than the panel", false);
    titled.setSize (100, 80);
    const auto narrow = GuiTest::render (titled);
    EXPECT_EQ (narrow.getPixelAt (92, (int) t).getAlpha(), 0);
    EXPECT_GT (narrow.getPixelAt (95, (int) t).getAlpha(), 100);
}

namespace
{
    struct OrderListener : public TabbedComponentEx::Listener
    {
        OrderListener (juce::Array<int>& l, int i) : log (l), id (i) {}
        void tabChanged (TabbedComponentEx*) override { log.add (id); }
        juce::Array<int>& log;
        int id;
    };
}

TEST (TabbedComponentEx, ListenersInReverseOrderAndMetrics)
{
    GuiTest::TestDesktop desktop;
    TabbedComponentEx tabs;
    desktop.addAndMakeVisible (tabs);
    tabs.setBounds (0, 0, 400, 300);
    EXPECT_EQ (tabs.getTabBarDepth(), 23);
    EXPECT_EQ (tabs.getContentIndent(), 8);

    juce::Array<int> log;
    OrderListener first (log, 1), second (log, 2);
    tabs.addListener (&first);
    tabs.addListener (&second);
    tabs.addListener (nullptr);

    juce::Component a, b;
    tabs.addTab ("A", juce::Colour (0xFFC5C5C5), &a, false);
    tabs.addTab ("B", juce::Colour (0xFFC5C5C5), &b, false);
    log.clear();
    tabs.setCurrentTabIndex (1);
    EXPECT_EQ (log, juce::Array<int> ({ 2, 1 }));
    EXPECT_EQ (&b.getLookAndFeel(), &desktop.lookAndFeel);
    // The page: inside the 1-pixel outline, indented by 8.
    EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (9, 23 + 8, 400 - 18, 300 - 23 - 17));

    // Page area filled and outlined below the tab bar.
    const auto image = GuiTest::render (tabs);
    EXPECT_EQ (image.getPixelAt (200, 280).getARGB(), 0xFFC5C5C5u);
    EXPECT_EQ (image.getPixelAt (200, 299).getARGB(), 0xFF5B5B5Bu);

    // Each tab is its name's width in the tab font + 30.
    auto* button = tabs.getTabbedButtonBar().getTabButton (0);
    EXPECT_EQ (desktop.lookAndFeel.getTabButtonBestWidth (*button, 23),
               desktop.lookAndFeel.getTabFont().getStringWidth ("A") + 30);
    tabs.removeListener (&first);
    tabs.removeListener (&second);
}

TEST (TabbedComponentEx, AShownPageWithNothingToFocusLeavesTheTextFieldsBehindAlone)
{
    PLIX_REQUIRE_DISPLAY();

    // The editor behind an options window: a name field that takes the keyboard,
    // in a panel that does not. JUCE offers the page's focus up the tree, and
    // without care the field behind the window would catch the user's keys.
    GuiTest::TestDesktop desktop { 500, 300 };
    desktop.putOnScreen();
    juce::Component panel;
    juce::TextEditor name ("name");
    TabbedComponentEx tabs;
    juce::Component a, b;
    panel.setBounds (desktop.getLocalBounds());
    name.setBounds (410, 10, 80, 20);
    tabs.setBounds (0, 0, 400, 300);
    tabs.addTab ("A", juce::Colour (0xFFC5C5C5), &a, false);
    tabs.addTab ("B", juce::Colour (0xFFC5C5C5), &b, false);
    panel.addAndMakeVisible (name);
    panel.addAndMakeVisible (tabs);
    desktop.addAndMakeVisible (panel);

    tabs.setCurrentTabIndex (1);
    EXPECT_FALSE (name.hasKeyboardFocus (false));
}
