// The skin panel: sizes from its strip or its "size", frame strips, child
// offsets, the widget factory, painting and passing listeners down the tree.
// Components are never put on screen; pictures come from snapshots.

#include "SkinWidgetTestSupport.h"
#include "gui/skin/SkinXml.h"

using namespace plixtest;

namespace
{
    // SetUp fills one package with pictures, and build() puts a skin document around them. A test
    // can therefore build several panels in turn, each from the same images but with its own XML.
    class GFXPanelTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            package.addImage ("bg400.png", makeStrip (400, 300, 1))
                   .addImage ("strip.png", makeStrip (50, 30, 3))
                   .addImage ("red.png", juce::Image (juce::Image::RGB, 60, 40, true))
                   .addImage ("small.png", makeStrip (20, 20, 1));

            // The third addImage call above only reserves the place of red.png; the coloured
            // picture is made here and written over its bytes. The index 2 counts those calls from
            // zero, so adding or moving an image before it means changing the index too.
            juce::Image red (juce::Image::RGB, 60, 40, true);
            red.clear (red.getBounds(), juce::Colours::red);
            package.files[2].second = toPng (red);
        }

        // Builds a main panel from the given element body through a package.
        std::unique_ptr<GFXPanel> build (const juce::String& mainPanelBody)
        {
            // Works on a copy, so the skin.xml added for one call does not stay in the fixture's
            // package and the next call starts again from the images alone.
            auto p = package;
            p.addText ("skin.xml", skinDocument ("<Panel name=\"MainPanel\">" + mainPanelBody + "</Panel>"));
            // The package has to be installed before the Skin of the same name asks the host for
            // it. The Skin is a local and is gone on return, so the panel must not depend on it
            // afterwards.
            p.install (host, "Test");
            Skin skin (host, "Test");
            return skin.createMainPanel();
        }

        // Takes a fresh snapshot on each call, so a change made between two calls, such as another
        // transparency, shows in the second one. Children are painted into the snapshot as well.
        static juce::Colour pixel (juce::Component& c, int x, int y)
        {
            return c.createComponentSnapshot (c.getLocalBounds(), false).getPixelAt (x, y);
        }

        TestSkinHost host;
        SkinPackage package;
    };

    // Keeps the ids in the order they arrive, repeats included, so an event delivered twice shows
    // up as two entries.
    struct EventLog : GUIController::Listener
    {
        void eventTriggered (GUIController*, int id) override { events.add (id); }
        juce::Array<int> events;
    };

    // A widget the editor might add by hand, that fires on demand.
    struct FiringWidget : GUIController, juce::Component
    {
        void fire (int id) { fireEvent (id); }
    };
}

TEST_F (GFXPanelTest, APanelTakesItsStripsSizeOrElseItsSizeElement)
{
    struct Case { const char* body; juce::Rectangle<int> bounds; };
    // In the first case the 400 x 300 strip beats the size of 10 x 10. In the third, a strip that
    // cannot be found falls back to 12 x 8, from tags and attributes in capitals. In the last, a
    // width of -5 becomes 0, a height too large for an int stops at maxCoordinate, and a position
    // that is not a number reads as 0.
    const Case cases[] = {
        { "<gfx resource=\"bg400.png\" framesNum=\"1\"/><size width=\"10\" height=\"10\"/>", { 0, 0, 400, 300 } },
        { "<size width=\"120\" height=\"80\"/><pos left=\"3\" top=\"4\"/>", { 3, 4, 120, 80 } },
        { "<GFX RESOURCE=\"missing.png\"/><SIZE WIDTH=\"12\" HEIGHT=\"8\"/>", { 0, 0, 12, 8 } },
        { "", { 0, 0, 0, 0 } },
        { "<size width=\"-5\" height=\"99999999999\"/><pos left=\"-99999999\" top=\"x\"/>",
          { -SkinXml::maxCoordinate, 0, 0, SkinXml::maxCoordinate } },
    };

    for (const auto& c : cases)
    {
        const auto panel = build (c.body);
        ASSERT_NE (panel, nullptr) << c.body;
        EXPECT_EQ (panel->getBounds(), c.bounds) << c.body;
    }
}

TEST_F (GFXPanelTest, FramesDivideTheStripAndCountsOutsideItAreClamped)
{
    struct Case { const char* framesNum; int frames; int frameHeight; };
    // The strip is 3 x 30 = 90 pixels high. Counts below one or unreadable give a single frame of
    // 90; counts above 90 stop at 90 frames, so a frame is never less than one pixel high and no
    // division by zero can arise.
    const Case cases[] = {
        { "3", 3, 30 }, { "1", 1, 90 }, { "0", 1, 90 }, { "-4", 1, 90 },
        { "90", 90, 1 }, { "91", 90, 1 }, { "2147483647", 90, 1 }, { "99999999999999", 90, 1 }, { "junk", 1, 90 },
    };

    for (const auto& c : cases)
    {
        // The explicit juce::String at the front makes the pluses join text; two plain character
        // pointers could not be added.
        const auto panel = build (juce::String ("<gfx resource=\"strip.png\" framesNum=\"") + c.framesNum + "\"/>");
        ASSERT_NE (panel, nullptr);
        EXPECT_EQ (panel->getNumFrames(), c.frames) << c.framesNum;
        EXPECT_EQ (panel->getFrameHeight(), c.frameHeight) << c.framesNum;
        EXPECT_EQ (panel->getFrameWidth(), 50) << c.framesNum;
    }

    // Frame 2 of three is the bottom third; indices beyond the strip show its ends.
    const auto panel = build ("<gfx resource=\"strip.png\" framesNum=\"3\"/>");
    for (int frame : { -1, 0, 1, 2, 3 })
    {
        // A new image for each frame, so a drawFrame that paints nothing leaves a transparent
        // pixel instead of the colour of the frame before.
        juce::Image out (juce::Image::ARGB, 50, 30, true);
        juce::Graphics g (out);
        panel->drawFrame (g, frame);
        EXPECT_EQ (out.getPixelAt (25, 15), frameColour (juce::jlimit (0, 2, frame))) << frame;
    }

    // The far end 1.0 must give the last index, 2, and not the frame count, 3.
    EXPECT_EQ (panel->getFrameForProportion (0.0), 0);
    EXPECT_EQ (panel->getFrameForProportion (0.5), 1);
    EXPECT_EQ (panel->getFrameForProportion (1.0), 2);
}

TEST_F (GFXPanelTest, ChildrenMoveByTheirOwnPanelsOffsetsOnly)
{
    const auto panel = build ("<size width=\"300\" height=\"200\"/>"
                              "<controls ofsX=\"10\" ofsY=\"-2\">"
                              "  <Panel name=\"child\"><pos left=\"5\" top=\"7\"/><size width=\"100\" height=\"100\"/>"
                              "    <controls ofsX=\"1\"><Panel name=\"grandchild\"><pos left=\"2\" top=\"3\"/></Panel></controls>"
                              "  </Panel>"
                              "</controls>");
    ASSERT_NE (panel, nullptr);

    auto* child = panel->getChildComponent (0);
    ASSERT_NE (child, nullptr);
    EXPECT_EQ (child->getName(), "child");
    // The child's own 5, 7 plus the main panel's offset 10, -2 gives 15, 5.
    EXPECT_EQ (child->getPosition(), juce::Point<int> (15, 5));

    ASSERT_EQ (child->getNumChildComponents(), 1);
    auto* grandchild = child->getChildComponent (0);
    EXPECT_EQ (grandchild->getName(), "grandchild");
    // Relative to the child: 2 + 1 = 3 across, and 3 + 0 = 3 down, because the child's controls
    // give no ofsY. The main panel's 10, -2 is not added a second time.
    EXPECT_EQ (grandchild->getPosition(), juce::Point<int> (3, 3));
}

TEST_F (GFXPanelTest, TagsAreMatchedWithoutCaseAndUnknownOnesSkipped)
{
    const auto panel = build ("<controls>"
                              "<panel name=\"a\"/> text between <Slider name=\"b\"/><PANEL name=\"c\"/>"
                              "<Unknown name=\"d\"><controls><Panel name=\"hidden\"/></controls></Unknown>"
                              "<!-- comment --><Panel/>"
                              "</controls>");
    ASSERT_NE (panel, nullptr);

    juce::StringArray names;
    for (auto* child : panel->getChildren())
    {
        names.add (child->getName());
        EXPECT_NE (dynamic_cast<GFXPanel*> (child), nullptr);
        EXPECT_TRUE (child->isVisible());
    }

    // This fixes three things at once: children keep the document's order, a panel without a name
    // is still built, and an unknown element is dropped with everything inside it, or "hidden"
    // would be listed too.
    EXPECT_EQ (names, juce::StringArray ({ "a", "c", "" }));
}

TEST_F (GFXPanelTest, PaintsFrameZeroOrPlainGreyAndNothingWhenTransparent)
{
    // A red background with three children: one with a strip, one plain, one transparent.
    const auto panel = build ("<gfx resource=\"red.png\"/><controls>"
                              "<Panel name=\"strip\"><gfx resource=\"strip.png\" framesNum=\"3\"/></Panel>"
                              "<Panel name=\"plain\"><size width=\"10\" height=\"10\"/><pos left=\"50\"/></Panel>"
                              "<Panel name=\"clear\"><gfx transparent=\"yes\"/><size width=\"10\" height=\"10\"/><pos left=\"50\" top=\"20\"/>"
                              "  <controls><Panel name=\"dot\"><size width=\"2\" height=\"2\"/></Panel></controls></Panel>"
                              "</controls>");
    ASSERT_NE (panel, nullptr);
    writeRender (*panel, "skin_panel.png");

    // The main panel is 60 x 40. The strip child covers 50 x 30 from the corner, the plain one 10
    // x 10 from 50, 0 and the clear one 10 x 10 from 50, 20, so each point below falls on one
    // known child or, at 59, 39, on none.
    EXPECT_EQ (pixel (*panel, 25, 15), frameColour (0));
    EXPECT_EQ (pixel (*panel, 55, 5), juce::Colour::greyLevel (0.9f));
    EXPECT_EQ (pixel (*panel, 55, 25), juce::Colours::red);      // through the transparent panel
    EXPECT_EQ (pixel (*panel, 50, 20), juce::Colour::greyLevel (0.9f)); // its own child still paints
    EXPECT_EQ (pixel (*panel, 59, 39), juce::Colours::red);

    auto* clear = dynamic_cast<GFXPanel*> (panel->getChildComponent (2));
    ASSERT_NE (clear, nullptr);
    EXPECT_TRUE (clear->isTransparent());
    // The same pixel that showed red through the panel must now show the panel's own plain grey.
    clear->setTransparent (false);
    EXPECT_EQ (pixel (*panel, 55, 25), juce::Colour::greyLevel (0.9f));
}

TEST_F (GFXPanelTest, AListenerGivenToTheMainPanelHearsWidgetsAtAnyDepth)
{
    const auto panel = build ("<controls><Panel name=\"1\"><controls><Panel name=\"2\"><controls>"
                              "<Panel name=\"3\"/></controls></Panel></controls></Panel></controls>");
    ASSERT_NE (panel, nullptr);

    auto* deepest = panel->getChildComponent (0)->getChildComponent (0)->getChildComponent (0);
    ASSERT_NE (deepest, nullptr);
    EXPECT_EQ (deepest->getName(), "3");

    FiringWidget widget, ownOnly;
    // Both widgets join the tree before the listener is added, so the panels have to hand it down
    // to children that are already there.
    deepest->addAndMakeVisible (widget);
    panel->addAndMakeVisible (ownOnly);

    EventLog log, panelLog;
    // Added twice on purpose: the single 42 in the log shows that the second call adds nothing.
    panel->addListener (&log);
    panel->addListener (&log);
    widget.fire (42);
    EXPECT_EQ (log.events, juce::Array<int> ({ 42 }));

    // A listener for one panel alone does not reach its children.
    auto* middle = dynamic_cast<GFXPanel*> (panel->getChildComponent (0));
    // The widget sits two levels below this panel, so its event 7 would reach panelLog if an own
    // listener were handed down as well.
    middle->addOwnListener (&panelLog);
    widget.fire (7);
    EXPECT_TRUE (panelLog.events.isEmpty());

    // The two widgets are locals of this test, not children made by the skin, so they are taken
    // out of the tree before they go out of scope.
    deepest->removeChildComponent (&widget);
    panel->removeChildComponent (&ownOnly);
}

TEST_F (GFXPanelTest, ASkinCannotMakeMoreWidgetsThanTheLimit)
{
    juce::String many;
    for (int i = 0; i < Skin::maxWidgets + 10; ++i)
        many << "<Panel/>";

    const auto panel = build ("<controls>" + many + "</controls>");
    ASSERT_NE (panel, nullptr);
    // The ten extra elements are dropped without failing the whole skin. The children alone make
    // up the limit, so the main panel itself does not count towards it.
    EXPECT_EQ (panel->getNumChildComponents(), Skin::maxWidgets);
}
