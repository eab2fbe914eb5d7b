// The pitch tracking page: columns to notes, freehand strokes in both
// directions, chained lines with right clicks, clamping, the matrix link and
// a rendered picture, all through mouse events sent to a real window.

#include "gui/ControlTestSupport.h"

#include "editor/pages/PitchTrackingComponent.h"
#include "framework/notes/NoteNames.h"
#include "gui/ColourContrast.h"

using GuiTest::TestDesktop;

namespace
{
    /** Presses, drags and releases through the window, with the given button. */
    class WindowMouse
    {
    public:
        explicit WindowMouse (juce::Component& windowContent) : content (windowContent) {}

        void stroke (juce::Component& c, std::initializer_list<juce::Point<int>> points, bool right = false)
        {
            const juce::ModifierKeys button (right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier);
            auto it = points.begin();
            send (c, *it, {});
            for (; it != points.end(); ++it)
                send (c, *it, button);
            send (c, *(points.end() - 1), {});
        }

        void click (juce::Component& c, juce::Point<int> at, bool right = false) { stroke (c, { at }, right); }

        void moveTo (juce::Component& c, juce::Point<int> at) { send (c, at, {}); }

    private:
        void send (juce::Component& c, juce::Point<int> at, juce::ModifierKeys mods)
        {
            auto* peer = content.getPeer();
            ASSERT_NE (peer, nullptr);
            time += 1000;
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, content.getLocalPoint (&c, at).toFloat(), mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
        }

        juce::Component& content;
        juce::int64 time = juce::Time::currentTimeMillis();
    };

    struct PitchPageFixture : ::testing::Test
    {
        void SetUp() override
        {
            desktop.putOnScreen();
            desktop.addAndMakeVisible (page);
            page.setTopLeftPosition (0, 0);
        }

        std::vector<float> values() const
        {
            std::vector<float> v;
            for (int n = 0; n < PitchTrackingComponent::numNotes; ++n)
                v.push_back (page.getValue (n));
            return v;
        }

        TestDesktop desktop { 920, 300 };
        WindowMouse mouse { desktop };
        juce::MidiKeyboardState keyboardState;
        PitchTrackingComponent page { keyboardState };
    };
}

TEST_F (PitchPageFixture, ColumnsMapToNotesInFloatingPoint)
{
    EXPECT_EQ (page.getWidth(), 897);
    EXPECT_EQ (page.getHeight(), 256);
    EXPECT_EQ (page.getGraphArea(), juce::Rectangle<int> (0, 0, 896, 200));
    EXPECT_EQ (page.getKeyboard().getBounds(), juce::Rectangle<int> (0, 200, 897, 56));

    const std::pair<int, int> cases[] = { { 0, 0 }, { 6, 0 }, { 7, 1 }, { 448, 64 }, { 895, 127 }, { 896, 127 }, { 2000, 127 }, { -5, 0 } };
    for (const auto& [x, note] : cases)
        EXPECT_EQ (page.noteAtX (x), note) << x;
}

TEST_F (PitchPageFixture, StrokesWriteOneValuePerNoteInEitherDirectionAndClamp)
{
    PLIX_REQUIRE_DISPLAY();

    // Without a matrix the page edits its own copy.
    mouse.stroke (page, { { 70, 150 }, { 140, 50 } });
    const auto leftToRight = values();
    EXPECT_FLOAT_EQ (page.getValue (10), 0.25f);   // the press column (x = 70)
    EXPECT_NEAR (page.getValue (15), 0.5f, 0.02f);
    EXPECT_FLOAT_EQ (page.getValue (20), 0.75f);   // the end column
    EXPECT_EQ (page.getValue (9), 0.0f);
    EXPECT_EQ (page.getValue (21), 0.0f);

    PitchTrackingComponent other (keyboardState);
    desktop.addAndMakeVisible (other);
    other.setTopLeftPosition (0, 0);
    page.setVisible (false);
    mouse.stroke (other, { { 140, 50 }, { 70, 150 } });
    for (int n = 0; n < PitchTrackingComponent::numNotes; ++n)
        EXPECT_FLOAT_EQ (other.getValue (n), leftToRight[(size_t) n]) << n;
    page.setVisible (true);
    desktop.removeChildComponent (&other);

    // Past the top and the bottom of the graph: 1 and 0. The right edge reaches note 127.
    mouse.stroke (page, { { 700, 100 }, { 896, -300 } });
    EXPECT_EQ (page.getValue (127), 1.0f);
    mouse.stroke (page, { { 300, 100 }, { 350, 255 } });
    EXPECT_EQ (page.getValue (50), 0.0f);
    for (float v : values())
        EXPECT_TRUE (v >= 0.0f && v <= 1.0f);
}

TEST_F (PitchPageFixture, RightClicksChainStraightLinesIntoTheMatrix)
{
    PLIX_REQUIRE_DISPLAY();
    ParameterModulationMatrix matrix;
    page.setMatrix (&matrix);
    EXPECT_NEAR (page.getValue (127), 1.0f, 1.0e-6f);   // the matrix's table came in
    EXPECT_NEAR (page.getValue (64), 64.0f / 127.0f, 1.0e-6f);

    // Right click at the bottom left, right click at the middle top, left click
    // at the bottom right (the last row of the graph: the keyboard lies below).
    mouse.click (page, { 0, 199 }, true);
    EXPECT_TRUE (page.isInLineMode());
    mouse.click (page, { 448, 0 }, true);
    EXPECT_TRUE (page.isInLineMode());
    mouse.click (page, { 896, 199 });
    EXPECT_FALSE (page.isInLineMode());

    for (int n : { 0, 16, 32, 48, 64, 80, 96, 112, 127 })
    {
        const float expected = n <= 64 ? (float) n / 64.0f : 1.0f - (float) (n - 64) / 64.0f;
        EXPECT_NEAR (page.getValue (n), expected, 0.02f) << n;
        EXPECT_EQ (matrix.getPitchScale (n), page.getValue (n)) << n;
    }

    // A drag in line mode draws nothing; a change made elsewhere comes in.
    mouse.click (page, { 100, 100 }, true);
    const auto before = values();
    mouse.stroke (page, { { 200, 10 }, { 300, 10 } }, true);
    EXPECT_FLOAT_EQ (page.getValue (40), before[40]);
    matrix.clear();
    ASSERT_TRUE (plixtest::runUntil ([&] { return page.getValue (32) == matrix.getPitchScale (32); }));

    page.setMatrix (nullptr);
    mouse.click (page, { 0, 0 });
    EXPECT_EQ (page.getValue (0), 1.0f);
    EXPECT_EQ (matrix.getPitchScale (0), 0.0f);
}

TEST_F (PitchPageFixture, DrawsBarsCrosshairAndTheNoteUnderTheMouse)
{
    PLIX_REQUIRE_DISPLAY();
    mouse.stroke (page, { { 0, 150 }, { 896, 50 } });
    mouse.click (page, { 300, 180 }, true);
    mouse.moveTo (page, { 600, 120 });
    plixtest::writeRender (page, "pitch_tracking_page.png");
    const auto image = GuiTest::render (page);

    // The bar of note 10 is filled from its value down; above it the background shows.
    const int top = (int) ((1.0f - page.getValue (10)) * 200.0f);
    const auto isOrange = [] (juce::Colour c) { return c.getRed() > 120 && c.getGreen() > 50 && c.getBlue() < 60; };
    EXPECT_GT (GuiTest::countPixels (image, { 71, top + 3, 5, 200 - top - 6 }, isOrange), 5 * (200 - top - 6) * 9 / 10);
    EXPECT_EQ (GuiTest::countPixels (image, { 71, 2, 5, top - 6 }, isOrange), 0);

    // The value box sits left of and above the mouse past the middle, with dark text in it.
    const juce::Rectangle<int> box (600 - 85, 120 - 30, 75, 20);
    EXPECT_GT (GuiTest::countPixels (image, box.reduced (4), [] (juce::Colour c) { return c.getBrightness() < 0.3f; }), 20);
    // The line being drawn: red between the anchor and the mouse.
    EXPECT_GT (GuiTest::countPixels (image, { 440, 140, 30, 30 }, [] (juce::Colour c) { return c.getRed() > 180 && c.getGreen() < 90; }), 10);
}

TEST_F (PitchPageFixture, NamesOctavesAlikeOnGraphAndKeyboardInFullAndReadable)
{
    PLIX_REQUIRE_DISPLAY();
    // Every bar full, so the graph's names lie on the bars' colour.
    mouse.stroke (page, { { 0, -50 }, { 896, -50 } });
    plixtest::writeRender (page, "pitch_tracking_page_full.png");
    const auto image = GuiTest::render (page);
    auto& keyboard = page.getKeyboard();
    const auto labelFont = keyboard.getNoteLabelFont();
    juce::Rectangle<float> lastKeyLabel;

    for (int octave = 0; octave * 12 < PitchTrackingComponent::numNotes; ++octave)
    {
        const int note = octave * 12;
        const auto name = noteNumberToName (note);

        // On the graph: the whole name on its plate, at 4.5 : 1 against it.
        const auto graphLabel = page.getOctaveLabelArea (octave);
        EXPECT_TRUE (page.getGraphArea().contains (graphLabel)) << name;
        EXPECT_LE (PitchTrackingComponent::getOctaveLabelFont().getStringWidthFloat (name), (float) graphLabel.getWidth()) << name;
        const auto plate = image.getPixelAt (graphLabel.getX() + 1, graphLabel.getBottom() - 2);
        double strongest = 1.0;
        for (int y = graphLabel.getY(); y < graphLabel.getBottom(); ++y)
            for (int x = graphLabel.getX(); x < graphLabel.getRight(); ++x)
                strongest = juce::jmax (strongest, contrastRatio (image.getPixelAt (x, y), plate));
        EXPECT_GE (strongest, 4.5) << name << " on " << plate.toString();

        // On the keyboard: the same note's name under its C, whole, clear of the next one,
        // and in the same column as the graph's.
        const auto keyLabel = keyboard.getNoteLabelArea (note);
        ASSERT_FALSE (keyLabel.isEmpty()) << name;
        EXPECT_TRUE (keyboard.getLocalBounds().toFloat().contains (keyLabel)) << name;
        EXPECT_LE (labelFont.getStringWidthFloat (name), keyLabel.getWidth()) << name;
        EXPECT_GE (labelFont.getHeight(), 8.0f);
        EXPECT_FALSE (keyLabel.intersects (lastKeyLabel)) << name;
        EXPECT_NEAR (keyLabel.getX(), (float) graphLabel.getX(), 6.0f) << name;
        lastKeyLabel = keyLabel;

        const auto onPage = (keyLabel + keyboard.getPosition().toFloat()).getSmallestIntegerContainer();
        const int ink = GuiTest::countPixels (image, onPage, [] (juce::Colour c) { return c.getBrightness() < 0.4f; });
        EXPECT_GT (ink, 10) << name << " is drawn";
    }
    EXPECT_TRUE (keyboard.getNoteLabelArea (61).isEmpty()) << "only the Cs are named";
}
