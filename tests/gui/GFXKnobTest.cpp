// Knobs, the pitch bender, the modulation wheel and the switch, driven by
// mouse events and by parameter changes.

#include "SkinWidgetTestSupport.h"
#include "framework/parameters/FloatParameter.h"
#include "gui/skin/GFXKnob.h"
#include "gui/skin/GFXSwitch.h"

using namespace plixtest;

namespace
{
    // Every test gets the same panel, freshly built, and picks its widget by name. Changes travel
    // both ways: the mouse helpers act on a widget and the parameter is read, or the parameter is
    // set, the updater dispatched and the widget read.
    class GFXKnobTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The current count serves as the number, so it rises by itself as names are added.
            // All four ranges are 0 to 1, which makes the plain and the normalised value the same.
            for (auto name : { "Cutoff", "Pitch Bend", "Mod Wheel", "Pan" })
                host.parameters.addParameter (new FloatParameter (host.parameters.getNumParameters(), name, 0.0f, 1.0f, 0.0f));

            package.addImage ("knob.png", makeStrip (8, 8, 64)).addImage ("switch.png", makeStrip (8, 8, 11));
            // Two knobs, "cutoff" and "plain", share one parameter. "free" has no link, and its
            // tag in capitals must still make a knob, since a test looks it up.
            panel = buildSkin (host, package,
                "<Knob name=\"cutoff\"><gfx resource=\"knob.png\" framesNum=\"64\"/><pos left=\"10\" top=\"20\"/>"
                "  <links><link as=\"connectedTo\" param=\"Cutoff\"/></links></Knob>"
                "<KNOB name=\"free\"><gfx resource=\"knob.png\" framesNum=\"64\"/></KNOB>"
                "<PitchBender name=\"bender\"><gfx resource=\"knob.png\" framesNum=\"64\"/>"
                "  <links><link as=\"connectedTo\" param=\"Pitch Bend\"/></links></PitchBender>"
                "<ModWheel name=\"wheel\"><gfx resource=\"knob.png\" framesNum=\"64\"/>"
                "  <links><link as=\"connectedTo\" param=\"Mod Wheel\"/></links></ModWheel>"
                "<Switch name=\"switch\" style=\"horizontal\"><gfx resource=\"switch.png\" framesNum=\"11\"/>"
                "  <links><link as=\"connectedTo\" param=\"Pan\"/></links></Switch>"
                "<Knob name=\"plain\"><size width=\"90\" height=\"70\"/><links><link as=\"connectedTo\" param=\"Cutoff\"/></links></Knob>");
            // A fatal failure in SetUp keeps googletest from running the test body, so the tests
            // can use the panel without checking it.
            ASSERT_NE (panel, nullptr);
            putOnScreen (*panel);
        }

        Parameter& parameter (const char* name) { return *host.parameters.getParameterByName (name); }

        // Members are destroyed in reverse order, so the panel goes first, while the host and the
        // package still exist.
        TestSkinHost host;
        SkinPackage package;
        std::unique_ptr<GFXPanel> panel;
    };

    // The middle of an 8 by 8 frame, relative to the widget.
    const juce::Point<float> centre { 4.0f, 4.0f };
}

TEST_F (GFXKnobTest, TheNearestFrameShowsTheValueAndADisabledKnobFrameZero)
{
    auto* knob = findWidget<GFXKnob> (*panel, "cutoff");
    ASSERT_NE (knob, nullptr);
    EXPECT_EQ (knob->getBounds(), juce::Rectangle<int> (10, 20, 8, 8));
    EXPECT_EQ (knob->getSliderStyle(), juce::Slider::RotaryVerticalDrag);

    struct Case { float value; int frame; };
    // The frame is the value times 63, rounded: 0.5 gives 31.5 and so 32, 0.49 gives 30.87 and so
    // 31, 0.01 gives 0.63 and so 1. Cutting off the fraction would give 31, 30 and 0.
    for (const auto& c : { Case { 0.0f, 0 }, Case { 0.5f, 32 }, Case { 1.0f, 63 }, Case { 0.49f, 31 }, Case { 0.01f, 1 } })
    {
        parameter ("Cutoff").setNormalisedValue (c.value);
        LockFreeAsyncUpdater::dispatchAllPendingUpdates();
        EXPECT_EQ (shownFrame (*knob, 64), c.frame) << c.value;
    }

    // Disabled itself or through its panel.
    knob->setEnabled (false);
    // The last case left the knob on frame 1, so a 0 here can only come from being disabled.
    EXPECT_EQ (shownFrame (*knob, 64), 0);
    // Enabled again first, so that the next check sees the effect of the panel alone.
    knob->setEnabled (true);
    panel->setEnabled (false);
    EXPECT_EQ (shownFrame (*knob, 64), 0);
}

TEST_F (GFXKnobTest, DraggingUpSetsTheParameterAndReportsTheGesture)
{
    auto* knob = findWidget<GFXKnob> (*panel, "cutoff");
    ControllerLog editor;
    ParameterCounter counter;
    parameter ("Cutoff").addListener (&counter);
    panel->addListener (&editor);

    // The framework's default drag: 250 pixels for the whole range.
    Mouse::drag (*knob, centre, centre.translated (0.0f, -125.0f));

    // 125 of the 250 pixels are half the range, starting from 0. The tolerance leaves room for the
    // way the slider turns pixels into a value.
    EXPECT_NEAR (parameter ("Cutoff").getNormalisedValue(), 0.5f, 0.01f);
    EXPECT_EQ (counter.begins, 1);
    EXPECT_EQ (counter.ends, 1);
    // The change lies between the begin and the end, so whoever records the gesture gets the value
    // inside it.
    EXPECT_EQ (editor.log, juce::StringArray ({ "began", "changed", "ended" }));
}

TEST_F (GFXKnobTest, AnUnboundKnobOnlyChangesItsLook)
{
    auto* knob = findWidget<GFXKnob> (*panel, "free");
    ASSERT_NE (knob, nullptr);
    ControllerLog editor;
    panel->addListener (&editor);

    // The full 250 pixels take the knob from 0 to its maximum, which shows as the last frame, 63.
    Mouse::drag (*knob, centre, centre.translated (0.0f, -250.0f));

    EXPECT_DOUBLE_EQ (knob->getValue(), 1.0);
    EXPECT_EQ (shownFrame (*knob, 64), 63);
    // Without a parameter there is nothing to report: not even the begin and end of the gesture
    // may show up.
    EXPECT_TRUE (editor.log.isEmpty());
}

TEST_F (GFXKnobTest, BenderAndWheelSpringBackAfterTheGestureEnd)
{
    // restValue is on the normalised scale, where the bender rests in the middle and the wheel at
    // the bottom.
    struct Case { const char* widget; const char* parameterName; float restValue; };

    for (const auto& c : { Case { "bender", "Pitch Bend", 0.5f }, Case { "wheel", "Mod Wheel", 0.0f } })
    {
        auto* knob = findWidget<GFXKnob> (*panel, c.widget);
        ASSERT_NE (knob, nullptr) << c.widget;
        ControllerLog editor;
        knob->addListener (&editor);
        parameter (c.parameterName).setNormalisedValue (c.restValue);
        LockFreeAsyncUpdater::dispatchAllPendingUpdates();

        Mouse::press (*knob, centre);
        // 100 of 250 pixels are 0.4 of the range: the bender goes to about 0.9 and the wheel to
        // about 0.4, both well clear of their rest.
        Mouse::dragTo (*knob, centre, centre.translated (0.0f, -100.0f));
        EXPECT_GT (parameter (c.parameterName).getNormalisedValue(), c.restValue + 0.1f) << c.widget;
        Mouse::release (*knob, centre, centre.translated (0.0f, -100.0f));

        // Back at rest after the gesture end, told like a user's change.
        EXPECT_EQ (parameter (c.parameterName).getNormalisedValue(), c.restValue) << c.widget;
        EXPECT_EQ (editor.log, juce::StringArray ({ "began", "changed", "ended", "changed" })) << c.widget;
    }

    // The bender shows the centre as the middle of its -1..1 range.
    auto* bender = findWidget<PitchBender> (*panel, "bender");
    // The knob's value is twice the normalised one less 1, so 0.5 shows as 0 and 1.0 as 1.
    EXPECT_DOUBLE_EQ (bender->getValue(), 0.0);
    parameter ("Pitch Bend").setNormalisedValue (1.0f);
    LockFreeAsyncUpdater::dispatchAllPendingUpdates();
    EXPECT_DOUBLE_EQ (bender->getValue(), 1.0);
}

TEST_F (GFXKnobTest, AHostChangeMovesTheKnobWithoutEchoOrReport)
{
    auto* knob = findWidget<GFXKnob> (*panel, "cutoff");
    ControllerLog editor;
    ParameterCounter counter;
    parameter ("Cutoff").addListener (&counter);
    panel->addListener (&editor);

    parameter ("Cutoff").setNormalisedValue (0.75f);
    LockFreeAsyncUpdater::dispatchAllPendingUpdates();

    EXPECT_DOUBLE_EQ (knob->getValue(), 0.75);
    // The single count is the change made here. If the knob wrote the value back on being moved,
    // there would be more.
    EXPECT_EQ (counter.values, 1);
    EXPECT_TRUE (editor.log.isEmpty());
}

TEST_F (GFXKnobTest, ManyHostChangesReachTheKnobOncePerRefresh)
{
    // Counts each update and then passes it on, so the knob still moves as usual and its final
    // value can be checked.
    struct CountingKnob : GFXKnob
    {
        void updateFromParameter (Parameter* p) override { ++updates; GFXKnob::updateFromParameter (p); }
        int updates = 0;
    };

    CountingKnob knob;
    knob.connectToParameter (&parameter ("Cutoff"));

    // A thousand automation values with a controller refresh after every twentieth.
    int refreshes = 0;
    for (int i = 1; i <= 1000; ++i)
    {
        // Nothing is dispatched here, so up to twenty values pile up before the knob hears of any.
        parameter ("Cutoff").setNormalisedValue ((float) i / 1000.0f);

        if (i % 20 == 0)
        {
            LockFreeAsyncUpdater::dispatchAllPendingUpdates();
            ++refreshes;
        }
    }

    // 1000 / 20 makes 50 refreshes, so at most 50 updates are allowed for a thousand changes.
    EXPECT_LE (knob.updates, refreshes);
    // Values in between may be dropped, but never the last one. i = 1000 is a multiple of 20, so a
    // refresh follows the final change.
    EXPECT_DOUBLE_EQ (knob.getValue(), 1.0);
}

TEST_F (GFXKnobTest, SwitchStylesStepsAndFrames)
{
    struct Case { const char* style; juce::Slider::SliderStyle expected; };
    // The style is matched without regard to case, and an unknown or empty one falls back to
    // rotary.
    const Case cases[] = {
        { "rotary", juce::Slider::RotaryVerticalDrag }, { "HORIZONTAL", juce::Slider::LinearHorizontal },
        { "Vertical", juce::Slider::LinearVertical }, { "Slider", juce::Slider::RotaryVerticalDrag },
        { "", juce::Slider::RotaryVerticalDrag },
    };

    for (const auto& c : cases)
    {
        // The switch is loaded straight from its element, without a panel, so only the reading of
        // the style attribute is tested.
        GFXSwitch widget;
        Skin skin (host, {});
        const auto element = juce::parseXML (juce::String ("<Switch style=\"") + c.style + "\"/>");
        widget.loadFromXml (*element, skin);
        EXPECT_EQ (widget.getSliderStyle(), c.expected) << c.style;
    }

    auto* widget = findWidget<GFXSwitch> (*panel, "switch");
    ASSERT_NE (widget, nullptr);
    EXPECT_EQ (widget->getSliderStyle(), juce::Slider::LinearHorizontal);

    parameter ("Pan").setNormalisedValue (0.1234f);
    LockFreeAsyncUpdater::dispatchAllPendingUpdates();
    // The switch moves in steps, so it shows 0.1234 as 0.125, a number a double holds exactly.
    EXPECT_DOUBLE_EQ (widget->getValue(), 0.125);

    parameter ("Pan").setNormalisedValue (0.5f);
    LockFreeAsyncUpdater::dispatchAllPendingUpdates();
    // Eleven frames are numbered 0 to 10, so half the range is frame 5. Disabled, the switch falls
    // back to frame 0 like the knobs.
    EXPECT_EQ (shownFrame (*widget, 11), 5);
    widget->setEnabled (false);
    EXPECT_EQ (shownFrame (*widget, 11), 0);
}

TEST_F (GFXKnobTest, WithoutAStripAKnobShowsItsValueAndName)
{
    auto* knob = findWidget<GFXKnob> (*panel, "plain");
    ASSERT_NE (knob, nullptr);
    // With no strip to measure, the size comes from the skin's size element.
    EXPECT_EQ (knob->getBounds(), juce::Rectangle<int> (0, 0, 90, 70));

    parameter ("Cutoff").setNormalisedValue (0.3f);
    LockFreeAsyncUpdater::dispatchAllPendingUpdates();
    writeRender (*knob, "knob_plain.png");

    const auto image = knob->createComponentSnapshot (knob->getLocalBounds(), false);
    // A point on the left edge at half the height, away from both lines of text, so it shows the
    // plain background.
    EXPECT_EQ (image.getPixelAt (0, 35), juce::Colour::greyLevel (0.7f));

    // Dark text in the top and the bottom rows (value and name).
    auto darkPixelsIn = [&image] (int y0, int y1)
    {
        // A pixel counts when it is both dark and nearly opaque, because a transparent one can
        // also have a brightness of 0. The first and last columns are left out, and y1 itself is
        // not counted.
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 1; x < image.getWidth() - 1; ++x)
                n += image.getPixelAt (x, y).getBrightness() < 0.3f && image.getPixelAt (x, y).getAlpha() > 200 ? 1 : 0;
        return n;
    };

    // Rows 1 to 13 hold the upper line and rows 57 to 68 of the 70 the lower one. More than ten
    // dark pixels prove that text was drawn without tying the test to the shapes of a font.
    EXPECT_GT (darkPixelsIn (1, 14), 10);
    EXPECT_GT (darkPixelsIn (57, 69), 10);
}
