// The skin keyboard: per-key strips whose frames encode the neighbours'
// pressed states, pictures that follow the keyboard state on the timer tick,
// and mouse play through the framework.

#include "GuiTestSupport.h"
#include "SkinWidgetTestSupport.h"
#include "common/AllocationCounter.h"
#include "gui/skin/ImageMidiKeyboard.h"

#include <thread>

using namespace plixtest;

namespace
{
    /** A skin host with a keyboard, as the editor is. */
    struct KeyboardSkinHost : TestSkinHost, SkinKeyboardHost
    {
        juce::MidiKeyboardState& getKeyboardState() override { return state; }
        juce::MidiKeyboardState state;
    };

    constexpr int keyW = 6, keyH = 30;

    /** Key children for consecutive notes from firstKey, each picture keyW wide at x = (note - firstKey) * keyW. */
    juce::String keyElements (int count, int neighbours, const char* image, int frameW, int frameH, int left = 10, int top = 20)
    {
        juce::String xml;
        for (int i = 0; i < count; ++i)
            xml << "<Key left=\"" << neighbours << "\" right=\"" << neighbours << "\"><gfx resource=\"" << image << "\"/>"
                << "<size width=\"" << frameW << "\" height=\"" << frameH << "\"/>"
                << "<pos left=\"" << left + i * frameW << "\" top=\"" << top << "\"/></Key>";
        return xml;
    }

    class ImageMidiKeyboardTest : public ::testing::Test
    {
    protected:
        std::unique_ptr<GFXPanel> build (const juce::String& controls)
        {
            package.addImage ("key.png", makeStrip (keyW, keyH, 8))
                   .addImage ("short.png", makeStrip (keyW, keyH, 4))
                   .addImage ("wide.png", makeStrip (4, 1, 8192));
            auto panel = buildSkin (host, package, controls);

            // The framework finds the key under the mouse only in a window.
            if (panel != nullptr && GuiTest::hasDisplay())
            {
                desktop.addAndMakeVisible (*panel);
                desktop.putOnScreen();
            }

            return panel;
        }

        ImageMidiKeyboard& keyboardIn (GFXPanel& panel)
        {
            auto* keyboard = findWidget<ImageMidiKeyboard> (panel, "keys");
            EXPECT_NE (keyboard, nullptr);
            return *keyboard;
        }

        /** The frame the picture of a key shows, read from the keyboard's snapshot. */
        static int shownKeyFrame (ImageMidiKeyboard& keyboard, int note)
        {
            return shownFrame (keyboard, 8, keyboard.getKeyImageArea (note).getTopLeft() + juce::Point<int> (1, 1));
        }

        /** A point on the key's picture, low enough to miss the framework's black-key band. */
        static juce::Point<float> onKey (ImageMidiKeyboard& keyboard, int note)
        {
            return keyboard.getKeyImageArea (note).toFloat().getCentre().withY ((float) keyH - 2.0f);
        }

        KeyboardSkinHost host;
        SkinPackage package;
        GuiTest::TestDesktop desktop { 600, 300 };
    };
}

TEST_F (ImageMidiKeyboardTest, KeyChildrenGoToConsecutiveNotesFromTheFirstKey)
{
    struct Case { int children; int lastWithImage; };

    for (const auto& c : { Case { 61, 96 }, Case { 10, 45 } })
    {
        auto panel = build ("<MidiKeyboard name=\"keys\" firstKey=\"36\" lastKey=\"96\"><size width=\"361\" height=\"40\"/>"
                            "<pos left=\"10\" top=\"20\"/><Keys>" + keyElements (c.children, 1, "key.png", keyW, keyH) + "</Keys></MidiKeyboard>");
        ASSERT_NE (panel, nullptr);
        auto& keyboard = keyboardIn (*panel);

        EXPECT_EQ (keyboard.getBounds(), juce::Rectangle<int> (10, 20, 361, 40));
        EXPECT_EQ (keyboard.getRangeStart(), 36);
        EXPECT_EQ (keyboard.getRangeEnd(), 96);
        EXPECT_EQ (keyboard.getKeyWidth(), 10.0f);   // 360 pixels over 36 white keys
        EXPECT_EQ (&keyboard.getKeyboardState(), &host.state);

        for (int note = 36; note <= 96; ++note)
            EXPECT_EQ (keyboard.hasKeyImage (note), note <= c.lastWithImage) << c.children << " children, note " << note;

        // The first key's picture, placed at the keyboard's own position, sits at its top-left corner.
        EXPECT_EQ (keyboard.getKeyImageArea (36), juce::Rectangle<int> (0, 0, keyW, keyH));
        EXPECT_EQ (shownKeyFrame (keyboard, 36), 0);
    }
}

TEST_F (ImageMidiKeyboardTest, FramesEncodeTheKeyAndItsNeighbours)
{
    auto panel = build ("<MidiKeyboard name=\"keys\" firstKey=\"48\" lastKey=\"72\"><size width=\"200\" height=\"40\"/>"
                        "<pos left=\"10\" top=\"20\"/><Keys>" + keyElements (25, 1, "key.png", keyW, keyH) + "</Keys></MidiKeyboard>");
    ASSERT_NE (panel, nullptr);
    auto& keyboard = keyboardIn (*panel);
    auto& state = host.state;
    keyboard.timerCallback();

    // L = R = 1: 0 up with both neighbours up, 1 the lower neighbour down, 2 the upper one, 7 all down.
    struct Case { std::vector<int> down; int frameOf60; };
    const Case cases[] = { { {}, 0 }, { { 59 }, 1 }, { { 61 }, 2 }, { { 59, 61 }, 3 }, { { 60 }, 4 }, { { 59, 60, 61 }, 7 } };

    for (const auto& c : cases)
    {
        state.allNotesOff (0);
        for (int note : c.down)
            state.noteOn (1, note, 1.0f);

        keyboard.timerCallback();
        EXPECT_EQ (keyboard.getKeyFrame (60), c.frameOf60) << c.down.size() << " down";
        EXPECT_EQ (shownKeyFrame (keyboard, 60), c.frameOf60);
    }

    // A key's own frame does not depend on keys beyond its neighbours.
    state.allNotesOff (0);
    state.noteOn (1, 62, 1.0f);
    keyboard.timerCallback();
    EXPECT_EQ (keyboard.getKeyFrame (60), 0);
    EXPECT_EQ (keyboard.getKeyFrame (61), 2);
    EXPECT_EQ (keyboard.getKeyFrame (62), 4);
    EXPECT_EQ (keyboard.getKeyFrame (63), 1);
}

TEST_F (ImageMidiKeyboardTest, PicturesFollowTheKeyboardStateOnTheTimerTick)
{
    PLIX_REQUIRE_DISPLAY();
    auto panel = build ("<MidiKeyboard name=\"keys\" firstKey=\"48\" lastKey=\"72\"><size width=\"200\" height=\"40\"/>"
                        "<pos left=\"10\" top=\"20\"/><Keys>" + keyElements (25, 1, "key.png", keyW, keyH) + "</Keys></MidiKeyboard>");
    ASSERT_NE (panel, nullptr);
    auto& keyboard = keyboardIn (*panel);
    keyboard.timerCallback();

    // A note from the host (any thread) lights its key on the next tick, not before.
    host.state.noteOn (1, 64, 0.8f);
    EXPECT_FALSE (keyboard.isKeyPressed (64));
    keyboard.timerCallback();
    EXPECT_TRUE (keyboard.isKeyPressed (64));
    EXPECT_EQ (keyboard.getKeyFrame (64), 4);
    EXPECT_EQ (keyboard.getKeyFrame (65), 1);
    host.state.noteOff (1, 64, 0.0f);
    keyboard.timerCallback();
    EXPECT_EQ (keyboard.getKeyFrame (64), 0);

    // A click shows the key down at once and plays the note.
    const auto at = onKey (keyboard, 60);
    Mouse::press (keyboard, at);
    EXPECT_TRUE (keyboard.isKeyPressed (60));
    EXPECT_EQ (keyboard.getKeyFrame (60), 4);
    EXPECT_TRUE (host.state.isNoteOn (1, 60));

    // Dragging onto the next key presses it too; the framework moves the note.
    const auto next = onKey (keyboard, 61);
    Mouse::dragTo (keyboard, at, next);
    EXPECT_TRUE (keyboard.isKeyPressed (61));
    EXPECT_TRUE (host.state.isNoteOn (1, 61));
    EXPECT_FALSE (host.state.isNoteOn (1, 60));

    // Releasing changes no picture until the tick has seen the note off.
    Mouse::release (keyboard, at, next);
    EXPECT_FALSE (host.state.isNoteOn (1, 61));
    EXPECT_TRUE (keyboard.isKeyPressed (60));
    EXPECT_TRUE (keyboard.isKeyPressed (61));
    keyboard.timerCallback();
    EXPECT_FALSE (keyboard.isKeyPressed (60));
    EXPECT_FALSE (keyboard.isKeyPressed (61));
    EXPECT_EQ (keyboard.getKeyFrame (60), 0);
    writeRender (keyboard, "image_midi_keyboard.png");
}

TEST_F (ImageMidiKeyboardTest, NotesFromTheAudioThreadOnlyRaiseAFlag)
{
    auto panel = build ("<MidiKeyboard name=\"keys\" firstKey=\"48\" lastKey=\"72\"><size width=\"200\" height=\"40\"/>"
                        "<Keys>" + keyElements (25, 1, "key.png", keyW, keyH, 0, 0) + "</Keys></MidiKeyboard>");
    ASSERT_NE (panel, nullptr);
    auto& keyboard = keyboardIn (*panel);
    keyboard.timerCallback();

    // The processor merges the keyboard's notes on the audio thread, where the
    // keyboard's listeners run: nothing may allocate or post a message there.
    std::size_t allocations = 1;
    std::thread audio ([&]
    {
        juce::MidiBuffer block;
        block.ensureSize (256);
        ScopedAllocationCounter counter;
        host.state.noteOn (1, 50, 1.0f);
        host.state.noteOn (1, 70, 1.0f);
        host.state.processNextMidiBuffer (block, 0, 64, true);
        host.state.noteOff (1, 50, 0.0f);
        allocations = counter.count();
    });
    audio.join();

    EXPECT_EQ (allocations, 0u);
    EXPECT_FALSE (keyboard.isKeyPressed (70));
    keyboard.timerCallback();
    EXPECT_TRUE (keyboard.isKeyPressed (70));
    EXPECT_FALSE (keyboard.isKeyPressed (50));
    EXPECT_EQ (keyboard.getKeyFrame (71), 1);
}

TEST_F (ImageMidiKeyboardTest, StripsTooShortAndKeysWithoutImagesAreDrawnByTheFramework)
{
    auto panel = build ("<MidiKeyboard name=\"keys\" firstKey=\"60\" lastKey=\"71\"><size width=\"141\" height=\"40\"/><Keys>"
                        + keyElements (1, 1, "short.png", keyW, keyH, 0, 0)     // 4 frames where 8 are needed
                        + keyElements (1, 0, "missing.png", keyW, keyH, 6, 0)
                        + "<Key left=\"1\" right=\"1\"><gfx resource=\"key.png\"/><size width=\"0\" height=\"10\"/></Key>"
                        + "</Keys></MidiKeyboard>");
    ASSERT_NE (panel, nullptr);
    auto& keyboard = keyboardIn (*panel);

    for (int note = 60; note <= 71; ++note)
        EXPECT_FALSE (keyboard.hasKeyImage (note)) << note;

    // The framework's white key: light, with no strip colour.
    writeRender (keyboard, "image_midi_keyboard_plain.png");
    const auto image = keyboard.createComponentSnapshot (keyboard.getLocalBounds(), false);
    EXPECT_GT (image.getPixelAt (5, 35).getBrightness(), 0.8f);
    EXPECT_EQ (frameOfColour (image.getPixelAt (1, 1), 8), -1);
}

TEST_F (ImageMidiKeyboardTest, TheLargestNeighbourhoodsPlayEveryKeyFromEndToEnd)
{
    PLIX_REQUIRE_DISPLAY();
    // L = R = 6 on every key of MIDI's range: 8192 frames per strip, neighbours
    // reaching past note 0 and note 127 count as up.
    auto panel = build ("<MidiKeyboard name=\"keys\" firstKey=\"0\" lastKey=\"127\"><size width=\"385\" height=\"30\"/><Keys>"
                        + keyElements (140, 9, "wide.png", 3, 1, 0, 0) + "</Keys></MidiKeyboard>");
    ASSERT_NE (panel, nullptr);
    auto& keyboard = keyboardIn (*panel);
    ASSERT_TRUE (keyboard.hasKeyImage (0));
    ASSERT_TRUE (keyboard.hasKeyImage (127));
    keyboard.timerCallback();

    auto press = [&keyboard] (int note)
    {
        const auto at = keyboard.getKeyImageArea (note).toFloat().getCentre();
        Mouse::press (keyboard, at);
        EXPECT_TRUE (keyboard.isKeyPressed (note)) << note;
        return at;
    };

    // Note 0 alone: down frame 4096 on itself; note 3 sees it as its third lower neighbour (bit 3).
    Mouse::release (keyboard, press (0), {});
    EXPECT_EQ (keyboard.getKeyFrame (0), 4096);
    EXPECT_EQ (keyboard.getKeyFrame (3), 8);
    keyboard.timerCallback();

    // Note 127 alone: note 125 sees it as its second upper neighbour (bit L + 1).
    Mouse::release (keyboard, press (127), {});
    EXPECT_EQ (keyboard.getKeyFrame (127), 4096);
    EXPECT_EQ (keyboard.getKeyFrame (125), 128);
    keyboard.timerCallback();

    // Every key pressed, then one drag across the whole range and back.
    for (int note = 0; note < 128; ++note)
        Mouse::release (keyboard, press (note), {});

    const auto start = keyboard.getKeyImageArea (0).toFloat().getCentre();
    Mouse::press (keyboard, start);
    for (int note = 1; note < 128; ++note)
        Mouse::dragTo (keyboard, start, keyboard.getKeyImageArea (note).toFloat().getCentre());
    for (int note = 126; note >= 0; --note)
        Mouse::dragTo (keyboard, start, keyboard.getKeyImageArea (note).toFloat().getCentre());

    // Everything held shows the last frame of both halves.
    EXPECT_EQ (keyboard.getKeyFrame (64), 8191);
    keyboard.createComponentSnapshot (keyboard.getLocalBounds(), false);

    Mouse::release (keyboard, start, start);
    keyboard.timerCallback();
    for (int note = 0; note < 128; ++note)
        EXPECT_EQ (keyboard.getKeyFrame (note), 0) << note;
}

TEST_F (ImageMidiKeyboardTest, AChordLightsItsKeysInARenderedKeyboard)
{
    // Key pictures drawn from code: white and black keys, up then down.
    constexpr int whiteW = 14, whiteH = 60, blackW = 8, blackH = 38;
    const auto down = juce::Colour (0xFFFF6C00);

    auto keyStrip = [&] (int w, int h, juce::Colour up, juce::Colour pressed)
    {
        juce::Image image (juce::Image::ARGB, w, 2 * h, true);
        juce::Graphics g (image);
        for (int frame = 0; frame < 2; ++frame)
        {
            const juce::Rectangle<float> area (0.5f, (float) (frame * h) + 0.5f, (float) w - 1.0f, (float) h - 1.0f);
            g.setGradientFill ({ frame == 0 ? up : pressed, 0.0f, area.getY(), (frame == 0 ? up : pressed).darker (0.3f), 0.0f, area.getBottom(), false });
            g.fillRoundedRectangle (area, 2.0f);
            g.setColour (juce::Colours::black);
            g.drawRoundedRectangle (area, 2.0f, 1.0f);
        }
        return image;
    };

    package.addImage ("white.png", keyStrip (whiteW, whiteH, juce::Colours::white, down))
           .addImage ("black.png", keyStrip (blackW, blackH, juce::Colour (0xFF202020), down.darker (0.4f)));

    juce::String keysXml;
    for (int note = 48, white = 0; note <= 72; ++note)
    {
        const bool black = juce::MidiMessage::isMidiNoteBlack (note);
        const int x = black ? white * whiteW - blackW / 2 : white * whiteW;
        keysXml << "<Key><gfx resource=\"" << (black ? "black.png" : "white.png") << "\"/>"
                << "<size width=\"" << (black ? blackW : whiteW) << "\" height=\"" << (black ? blackH : whiteH) << "\"/>"
                << "<pos left=\"" << 10 + x << "\" top=\"20\"/></Key>";
        white += black ? 0 : 1;
    }

    auto panel = build ("<MidiKeyboard name=\"keys\" firstKey=\"48\" lastKey=\"72\"><size width=\"211\" height=\"60\"/>"
                        "<pos left=\"10\" top=\"20\"/><Keys>" + keysXml + "</Keys></MidiKeyboard>");
    ASSERT_NE (panel, nullptr);
    auto& keyboard = keyboardIn (*panel);
    EXPECT_EQ (keyboard.getKeyWidth(), 14.0f);

    for (int note : { 60, 63, 67 })
        host.state.noteOn (1, note, 1.0f);

    keyboard.timerCallback();
    writeRender (keyboard, "image_midi_keyboard_chord.png");

    // Low on each white key, below the black keys: pressed keys orange, the others white.
    const auto image = keyboard.createComponentSnapshot (keyboard.getLocalBounds(), false);
    auto lowOn = [&] (int note) { return image.getPixelAt (keyboard.getKeyImageArea (note).getCentreX(), 45); };
    auto topOn = [&] (int note) { return image.getPixelAt (keyboard.getKeyImageArea (note).getCentreX(), 10); };

    EXPECT_GT (lowOn (60).getRed(), 200);
    EXPECT_LT (lowOn (60).getBlue(), 80);
    EXPECT_GT (lowOn (67).getRed(), 200);
    EXPECT_LT (lowOn (67).getBlue(), 80);
    EXPECT_GT (lowOn (62).getBlue(), 200);     // D is up
    EXPECT_GT (topOn (63).getRed(), 60);       // D sharp is down: orange, not near black
    EXPECT_LT (topOn (61).getBrightness(), 0.2f);
}
