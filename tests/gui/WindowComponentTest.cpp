/*
 * Builds small JUCE component trees and checks how modal overlays, titled windows, tabbed option
 * pages and a modal text editor behave in them. The usual scene is a TestDesktop with one modal
 * component under it; show() moves that component into a covering layer, and the layer becomes the
 * desktop's child, so several tests read the desktop's child count. Geometry and paint tests work
 * from bounds and rendered images, while tests that need clicks or keyboard focus first put the
 * desktop on screen. The editor test pumps messages before it reads the callbacks logged by its
 * listeners.
 */
#include "GuiTestSupport.h"

#include "gui/EmbeddedFonts.h"
#include "gui/ModalTextEditor.h"
#include "gui/OptionsWindow.h"

using GuiTest::TestDesktop;

namespace
{
    // Smallest concrete overlay: a fixed 100 x 50 size gives predictable centring, and the solid
    // black fill tells its pixels apart from the veil around it.
    class DimmingOverlay : public ModalComponent
    {
    public:
        DimmingOverlay() { setSize (100, 50); }
        bool dimsBackground() const override { return true; }
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    };
}

TEST (ModalComponent, WithoutDesktopOnlyBecomesVisible)
{
    juce::Component plainParent;
    plainParent.setSize (300, 300);
    DimmingOverlay overlay;
    plainParent.addChildComponent (overlay);
    overlay.setTopLeftPosition (7, 9);

    overlay.show();
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getParentComponent(), &plainParent);
    EXPECT_EQ (overlay.getPosition(), juce::Point<int> (7, 9));   // not positioned
    EXPECT_EQ (plainParent.getNumChildComponents(), 1);             // no covering layer

    overlay.hide();
    EXPECT_FALSE (overlay.isVisible());
}

TEST (ModalComponent, CoveringLayerSpansTheDesktopAndCentresInTheModalArea)
{
    TestDesktop desktop (600, 400);
    // The modal area is 20 pixels shorter than the desktop, so the centre below must be (300,
    // 190); centring in the full bounds would give (300, 200).
    desktop.modalArea = { 0, 0, 600, 380 };
    DimmingOverlay overlay;
    desktop.addChildComponent (overlay);

    overlay.show();
    auto& layer = overlay.getCoveringLayer();
    EXPECT_TRUE (overlay.isInCoveringLayer());
    EXPECT_EQ (layer.getParentComponent(), &desktop);
    EXPECT_EQ (layer.getBounds(), desktop.getLocalBounds());
    EXPECT_TRUE (layer.isVisible());
    EXPECT_EQ (overlay.getBounds().getCentre(), juce::Point<int> (300, 190));

    // Showing twice adds no second layer.
    overlay.show();
    // The overlay now sits inside the layer, so the layer is the desktop's one direct child; a
    // second layer would make this 2.
    EXPECT_EQ (desktop.getNumChildComponents(), 1);

    // The layer follows the desktop's size; the overlay re-centres.
    desktop.modalArea = {};
    // The resize is what makes the overlay re-centre, so the modal area is emptied before it. With
    // an empty area the whole desktop counts: 800 / 2 and 600 / 2 give (400, 300).
    desktop.setSize (800, 600);
    EXPECT_EQ (layer.getBounds(), desktop.getLocalBounds());
    EXPECT_EQ (overlay.getBounds().getCentre(), juce::Point<int> (400, 300));

    overlay.hide();
    EXPECT_FALSE (layer.isVisible());
    EXPECT_FALSE (overlay.isVisible());
    overlay.hide();   // hiding a hidden overlay is harmless
    EXPECT_FALSE (overlay.isVisible());

    // Shown at a point given relative to another component.
    juce::Component anchor;
    desktop.addAndMakeVisible (anchor);
    anchor.setBounds (50, 60, 10, 10);
    // The point is relative to the anchor at (50, 60), so (5, 5) lands at (55, 65). The layer
    // starts at the desktop's origin, so the overlay's position in the layer reads the same as on
    // the desktop.
    overlay.showAt ({ 5, 5 }, &anchor);
    EXPECT_EQ (overlay.getPosition(), juce::Point<int> (55, 65));
    EXPECT_EQ (overlay.getPositionMode(), ModalComponent::atPoint);
}

TEST (ModalComponent, DimmingLayerVeilsWhatLiesBelow)
{
    TestDesktop desktop (200, 100);
    DimmingOverlay overlay;
    desktop.addChildComponent (overlay);
    overlay.show();

    // The desktop paints nothing itself: the veil lies over transparent black.
    const auto image = GuiTest::render (desktop);
    // Centred in 200 x 100, the overlay covers x 50 to 149 and y 25 to 74, so (5, 5) shows the
    // veil alone and (100, 50) the overlay.
    const auto veil = image.getPixelAt (5, 5);
    // Alpha is stored in 8 bits, so a quarter comes back as about 64 / 255 = 0.251; the tolerance
    // absorbs that rounding.
    EXPECT_NEAR (veil.getFloatAlpha(), 0.25f, 0.01f);
    EXPECT_EQ (veil.getRed(), 255);
    EXPECT_EQ (image.getPixelAt (100, 50).getARGB(), 0xFF000000u);   // the overlay itself
}

TEST (ModalComponent, OverlayLeavesItsLayerWhenMovedElsewhere)
{
    TestDesktop desktop;
    juce::Component elsewhere;
    DimmingOverlay overlay;
    desktop.addChildComponent (overlay);
    overlay.show();
    ASSERT_EQ (desktop.getNumChildComponents(), 1);

    // Adding a component to a new parent takes it out of the old one, here the layer. The emptied
    // layer must then leave the desktop without any call to hide().
    elsewhere.addChildComponent (overlay);
    EXPECT_EQ (desktop.getNumChildComponents(), 0);
}

TEST (ModalComponent, EitherSideMayGoFirst)
{
    // An overlay deleted while shown takes its layer with it.
    TestDesktop desktop;
    {
        DimmingOverlay overlay;
        desktop.addChildComponent (overlay);
        overlay.show();
        ASSERT_EQ (desktop.getNumChildComponents(), 1);
    }
    EXPECT_EQ (desktop.getNumChildComponents(), 0);

    // A desktop deleted under a shown overlay leaves it parentless and safe to hide and delete.
    auto overlay = std::make_unique<DimmingOverlay>();
    {
        TestDesktop shortLived;
        shortLived.addChildComponent (*overlay);
        overlay->show();
    }
    // The parent is already gone here, so hide() has to work without a desktop or a layer attached
    // to one.
    overlay->hide();
    EXPECT_FALSE (overlay->isVisible());
    overlay.reset();
}

TEST (WindowComponent, Geometry)
{
    TestDesktop desktop;
    WindowComponent window;
    desktop.addChildComponent (window);
    window.setContentSize (400, 200);

    // 400 + 2 x border 3 + margins 6 + 6; 200 + title 31 (over the top border) + bottom border + margins 6 + 9.
    EXPECT_EQ (window.getWidth(), 418);
    EXPECT_EQ (window.getHeight(), 249);
    // The content starts at x = 3 + 6 = 9 and y = 31 + 6 = 37, because the title bar takes the
    // place of the top border.
    EXPECT_EQ (window.getContentArea(), juce::Rectangle<int> (9, 37, 400, 200));
    EXPECT_EQ (window.getTitleBarArea(), juce::Rectangle<int> (0, 0, 418, 31));
    EXPECT_EQ (window.getCloseButton().getBounds(), juce::Rectangle<int> (418 - 26, 5, 20, 20));
    EXPECT_EQ (window.getTitleFont().getHeight(), 15.0f);
    EXPECT_TRUE (window.getCloseButton().isVisible());

    // Icon at (2, 2) 27 x 27; the title text from x = 31 less the close button's square;
    // bold 15 is odd, so the text area is one pixel lower than the bar.
    ASSERT_NE (window.getTitleIcon(), nullptr);
    EXPECT_EQ (window.getTitleIcon()->getBoundsInParent(), juce::Rectangle<int> (2, 2, 27, 27));
    EXPECT_EQ (window.getTitleTextArea(), juce::Rectangle<int> (31, 0, 418 - 31 - 31, 30));

    // By the sums above, 10 x 10 content would give a 28 x 59 window, so the minimum of 250 x 120
    // applies instead.
    window.setContentSize (10, 10);
    EXPECT_EQ (window.getBounds().getWidth(), 250);
    EXPECT_EQ (window.getHeight(), 120);

    window.setTitleBarVisible (false);
    EXPECT_FALSE (window.getCloseButton().isVisible());
    EXPECT_TRUE (window.getTitleBarArea().isEmpty());
    window.setContentSize (300, 200);
    // Without the bar the top border counts again: 221 in all, 28 less than 249, which is the
    // bar's 31 minus the border's 3.
    EXPECT_EQ (window.getHeight(), 200 + 2 * 3 + 6 + 9);
    EXPECT_EQ (window.getContentArea().getY(), 3 + 6);

    // The button shows only while the title bar does. Asking for it now has no visible effect
    // until the bar returns.
    window.setCloseButtonVisible (true);
    EXPECT_FALSE (window.getCloseButton().isVisible());
    window.setTitleBarVisible (true);
    EXPECT_TRUE (window.getCloseButton().isVisible());

    // A non-composite title icon counts as none: the title starts at 2 x border.
    window.setTitleIcon (new juce::DrawableRectangle());
    EXPECT_EQ (window.getTitleIcon(), nullptr);
    EXPECT_EQ (window.getTitleTextArea().getX(), 6);
}

TEST (WindowComponent, PaintsFrameAndTitleBar)
{
    TestDesktop desktop;
    WindowComponent window;
    desktop.addChildComponent (window);
    window.setTitle ("Options");
    window.setContentSize (300, 150);

    const auto image = GuiTest::render (window);
    // The window is 318 x 199. At x = 278 the sample lies right of the title text and left of the
    // close button, which starts at 292, so it hits the bare bar.
    EXPECT_EQ (image.getPixelAt (window.getWidth() - 40, 2).getARGB(), 0xFF000000u);    // title bar
    EXPECT_EQ (image.getPixelAt (1, window.getHeight() - 2).getARGB(), 0xFF000000u);    // frame
    EXPECT_EQ (image.getPixelAt (100, 100).getARGB(), 0xFFC5C5C5u);                      // background

    // White title text, no wider than the title measured in the title font.
    const auto textArea = window.getTitleTextArea();
    const int textWidth = window.getTitleFont().getStringWidth ("Options");
    const auto isText = [] (juce::Colour c) { return c.getBrightness() > 0.6f; };
    // The first count covers columns 0 to textWidth and the second starts at textWidth + 2. The
    // column between is left unchecked, which tolerates a smoothed glyph edge there.
    EXPECT_GT (GuiTest::countPixels (image, textArea.withWidth (textWidth + 1), isText), 20);
    EXPECT_EQ (GuiTest::countPixels (image, textArea.withTrimmedLeft (textWidth + 2), isText), 0);

    // Rounded: not opaque, the corners stay clear, the title bar keeps its colour.
    window.setFrameStyle (WindowComponent::roundedFrame);
    // JUCE skips painting what lies behind an opaque component, so a window with clear corners
    // must not claim to be opaque.
    EXPECT_FALSE (window.isOpaque());
    const auto rounded = GuiTest::render (window);
    EXPECT_EQ (rounded.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (rounded.getPixelAt (window.getWidth() - 1, window.getHeight() - 1).getAlpha(), 0);
    EXPECT_EQ (rounded.getPixelAt (window.getWidth() - 40, 4).getARGB(), 0xFF000000u);
    EXPECT_EQ (rounded.getPixelAt (100, 100).getARGB(), 0xFFC5C5C5u);
    window.setFrameStyle (WindowComponent::squareFrame);

    // Without the look-and-feel nothing is drawn.
    juce::LookAndFeel_V4 other;
    window.setLookAndFeel (&other);
    EXPECT_NE (GuiTest::render (window).getPixelAt (100, 100).getARGB(), 0xFFC5C5C5u);
    // The other look-and-feel is declared after the window and is destroyed first, so it has to be
    // detached before the scope ends.
    window.setLookAndFeel (nullptr);
}

TEST (WindowComponent, CloseButtonHidesTheWindow)
{
    PLIX_REQUIRE_DISPLAY();

    TestDesktop desktop;
    desktop.putOnScreen();
    WindowComponent window;
    desktop.addChildComponent (window);
    window.setContentSize (300, 100);
    window.show();
    // isShowing() needs visible parents and an on-screen window, not just the component's own
    // visible flag, so it depends on putOnScreen() above.
    ASSERT_TRUE (window.isShowing());

    GuiTest::click (window.getCloseButton());
    EXPECT_FALSE (window.isVisible());
    EXPECT_FALSE (window.getCoveringLayer().isVisible());
}

TEST (OptionsWindow, PagesInTabsOverAVeil)
{
    TestDesktop desktop (800, 600);
    OptionsWindow options;
    desktop.addChildComponent (options);

    // Declared after the options window, the pages are destroyed before it; clearing the tabs at
    // the end lets go of them while they still exist.
    juce::Component first, second, third;
    // The last argument is the tab's index. Inserting "Three" at 0 pushes the others along, giving
    // Three, One, Two, and the selection ends on Three instead of following One to index 1.
    options.addPage ("One", &first, 0);
    options.addPage ("Two", &second, 1);
    options.addPage ("Three", &third, 0);   // inserted first: shown afresh
    options.setContentSize (400, 300);
    options.show();

    EXPECT_TRUE (options.dimsBackground());
    EXPECT_EQ (options.getTabs().getNumTabs(), 3);
    EXPECT_EQ (options.getTabs().getCurrentTabIndex(), 0);
    EXPECT_EQ (options.getTabs().getCurrentContentComponent(), &third);
    EXPECT_EQ (options.getTabs().getBounds(), options.getContentArea());
    EXPECT_EQ (options.getTabs().getTabBarDepth(), 23);
    EXPECT_EQ (options.getTabs().getTabBackgroundColour (1).getARGB(), 0xFFC5C5C5u);
    // A component without its own look-and-feel takes its parent's, so this has to be read while
    // the page is still inside the tabs.
    EXPECT_EQ (third.getLookAndFeel().getTypefaceForFont (juce::Font (13.0f)), EmbeddedFonts::getRegularTypeface());

    // Pages are not owned by the window.
    options.getTabs().clearTabs();
    EXPECT_EQ (first.getParentComponent(), nullptr);
}

namespace
{
    // Appends each callback with the listener's name to one shared log, so the order across
    // several listeners can be compared as a single list.
    struct ModalOutcomeRecorder : public ModalTextEditor::ModalListener
    {
        explicit ModalOutcomeRecorder (juce::StringArray& l, juce::String n) : log (l), name (std::move (n)) {}
        void modalTextChanged (ModalTextEditor*) override   { log.add (name + " changed"); }
        void modalTextCommitted (ModalTextEditor*) override { log.add (name + " committed"); }
        void modalEditCancelled (ModalTextEditor*) override { log.add (name + " cancelled"); }
        void modalEditEnded (ModalTextEditor*) override     { log.add (name + " ended"); }

        // Held by reference, so the log must outlive the recorder.
        juce::StringArray& log;
        juce::String name;
    };
}

TEST (ModalTextEditor, CommitsOnReturnAndRestoresOnEscape)
{
    PLIX_REQUIRE_DISPLAY();

    TestDesktop desktop;
    desktop.putOnScreen();
    ModalTextEditor editor ("name");
    desktop.addAndMakeVisible (editor);
    editor.setBounds (10, 10, 200, 22);
    editor.setText ("Warm Pad", false);

    juce::StringArray log;
    ModalOutcomeRecorder first (log, "first"), second (log, "second");
    editor.addListener (&first);
    editor.addListener (&second);
    editor.addListener (&second);    // duplicates and null are ignored
    editor.addListener (nullptr);

    // Typing through the window's key handling: the text is selected on focus and replaced.
    editor.grabKeyboardFocus();
    // Calling this directly takes the snapshot of the text without relying on the window system to
    // deliver focus. A second call would do no harm, as the text has not changed in between.
    editor.focusGained (juce::Component::focusChangedDirectly);
    EXPECT_EQ (editor.getTextAtFocus(), "Warm Pad");
    editor.insertTextAtCaret ("Cold Lead");
    // The editor delivers its change callbacks through the message queue, so they reach the log
    // only once messages are pumped.
    GuiTest::pumpMessages();
    EXPECT_EQ (editor.getText(), "Cold Lead");
    EXPECT_TRUE (log.contains ("second changed"));
    log.clear();

    editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    GuiTest::pumpMessages();
    // Listeners are called last added first, and each one hears the commit before any hears the
    // end. A duplicate registration of the second would show up here as extra entries.
    EXPECT_EQ (log, juce::StringArray ({ "second committed", "first committed", "second ended", "first ended" }));

    // Escape: back to the text at focus, no commit, then cancelled.
    log.clear();
    editor.grabKeyboardFocus();
    // The new snapshot is the committed "Cold Lead", so Escape returns to that and not to "Warm
    // Pad".
    editor.focusGained (juce::Component::focusChangedDirectly);
    editor.setText ("Typed", true);
    GuiTest::pumpMessages();
    // Drops the change callbacks caused by "Typed", since the list below must match exactly.
    log.clear();
    editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    GuiTest::pumpMessages();
    EXPECT_EQ (editor.getText(), "Cold Lead");
    // Here the end comes before the outcome, the reverse of a commit. Putting the old text back
    // reports no change either.
    EXPECT_EQ (log, juce::StringArray ({ "second ended", "first ended", "second cancelled", "first cancelled" }));

    // The editor outlives both recorders, so they are removed before they go out of scope and
    // leave it with dangling pointers.
    editor.removeListener (&first);
    editor.removeListener (&second);
}
