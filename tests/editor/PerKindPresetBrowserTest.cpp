/*
 * Opens the preset browser windows on a real display, works them with mouse clicks and processor
 * calls, and checks that window and processor stay in step. A test builds a BrowserFixture for one
 * kind of collection, opens its window, acts, and then pumps messages before it reads the result,
 * since updates can reach the window later than the call that caused them. Some checks also count
 * coloured pixels in a rendered image, for which areas must first be converted to window
 * coordinates.
 */
#include "PresetBrowserTestSupport.h"

#include "common/AllocationCounter.h"
#include "editor/presets/GlobalPresetBrowserComponent.h"
#include "editor/presets/PresetBrowserFactory.h"
#include "editor/presets/TimbrePresetBrowserComponent.h"
#include "gui/GalleryOutput.h"

#include <thread>

using namespace browsertest;
using MORVANTA::ArpePresetBrowserComponent;
using MORVANTA::GlobalPresetBrowserComponent;
using MORVANTA::TimbrePresetBrowserComponent;

namespace
{
    // Skipping in SetUp keeps the test body from running, so no BrowserFixture is built and no
    // window is opened without a display.
    class KindBrowser : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! GuiTest::hasDisplay())
                GTEST_SKIP() << "No X display: the browser needs a real window";
        }
    };

    // Takes a zero-based layer: layerBase (1) is 2000, so layer 2's low key is parameter 2007.
    int layerBase (int layer) { return 1000 * (layer + 1); }
}

TEST_F (KindBrowser, LayerButtonsSelectTheLayerAndShowTheProcessorsCurrentOne)
{
    for (const juce::String kind : { "Arpe", "Timbres" })
    {
        // Built anew for each kind, so the layer chosen in the first pass does not carry over and
        // the second starts with button 0 lit again.
        BrowserFixture f (kind);
        auto* p = f.plugin.get();
        // Both branches become a pointer to the arpeggiator browser, which the timbre browser
        // derives from, so the checks below serve both kinds.
        auto window = kind == "Arpe" ? std::make_unique<ArpePresetBrowserComponent> (p, f.collection)
                                     : std::make_unique<TimbrePresetBrowserComponent> (p, f.collection);
        // Taken before the move, which leaves window empty.
        auto* arpe = window.get();
        f.open (std::move (window));

        EXPECT_TRUE (arpe->getLayerButton (0).getToggleState()) << kind;
        EXPECT_EQ (arpe->getLayerButton (2).getButtonText(), "3");
        clickOn (arpe->getLayerButton (2));
        pump();
        // The parameter counts layers from 1 and getCurrentLayer from 0, so the third button gives
        // 3 here and 2 there.
        EXPECT_EQ (p->getParameterManager().getParameter (ArpePresetBrowserComponent::selectedLayerParameter)->getIntValue(), 3) << kind;
        EXPECT_EQ (p->getCurrentLayer(), 2) << kind;

        arpe->updateLockButton();   // what the editor does when the selected layer changed
        // Checking all eight shows that button 0 went out when button 2 came on.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (arpe->getLayerButton (i).getToggleState(), i == 2) << kind << " button " << i + 1;

        // The row sits on the line of "OK", right of "Restore default".
        EXPECT_EQ (arpe->getLayerRow().getX(), arpe->getRestoreDefaultButton().getRight() + 50);
        EXPECT_LE (arpe->getLayerRow().getBottom(), arpe->getHeight());
    }
}

TEST_F (KindBrowser, ArpeLockFollowsTheCurrentLayersArpeggiatorPadlock)
{
    BrowserFixture f ("Timbres");
    auto* p = f.plugin.get();
    auto* window = &f.openAs<TimbrePresetBrowserComponent>();
    auto& lock = window->getArpeLockButton();
    EXPECT_EQ (lock.getButtonText(), "Arpe lock");
    EXPECT_FALSE (lock.getToggleState());

    // Accepts an orange: strong red, green from 81 to 139, and little blue.
    const auto isAccent = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 80 && c.getGreen() < 140 && c.getBlue() < 60; };
    // The icon area is relative to the button but the image shows the whole window, so the area is
    // converted. As a lambda it uses the button's position at the time of the call.
    const auto lockArea = [&] { return window->getLocalArea (&lock, lock.getIconArea()); };
    // Taken as the baseline: with no accent pixels while the padlock is open, those counted after
    // the click must come from the closed one.
    EXPECT_EQ (GuiTest::countPixels (GuiTest::render (*window), lockArea(), isAccent), 0);

    clickOn (lock);
    pump();
    EXPECT_TRUE (p->isCurrentArpePadlockEngaged());
    EXPECT_TRUE (lock.getToggleState());

    // Engaged, the button shows the closed (orange) padlock.
    const auto image = GuiTest::render (*window);
    GuiTest::writeGalleryPng (image, "timbre-preset-browser.png");
    EXPECT_GT (GuiTest::countPixels (image, lockArea(), isAccent), 20);

    // Released elsewhere (the editor's own switch): the button follows.
    p->toggleCurrentArpePadlock();
    pump();
    EXPECT_FALSE (p->isCurrentArpePadlockEngaged());
    EXPECT_FALSE (lock.getToggleState());
    EXPECT_EQ (lock.getX(), window->getLayerRow().getRight() + 50);
}

TEST_F (KindBrowser, GlobalBrowserShowsZonesNamesAndPadlocks)
{
    BrowserFixture f ("Presets");
    auto* p = f.plugin.get();
    auto* window = &f.openAs<GlobalPresetBrowserComponent>();
    window->setContentSize (820, 480);
    pump();
    auto& keyboard = window->getLayoutKeyboard();
    auto& parameters = p->getParameterManager();

    // Layer 2's zone follows its parameters (the processor keeps low <= high itself).
    parameters.setIntValue (layerBase (1) + 5, 1);
    parameters.setIntValue (layerBase (1) + 7, 60);
    parameters.setIntValue (layerBase (1) + 8, 100);
    pump (60);
    EXPECT_TRUE (keyboard.getLayer (1).enabled);
    EXPECT_EQ (keyboard.getLayer (1).lowKey, 60);
    EXPECT_EQ (keyboard.getLayer (1).highKey, 100);
    const auto span = keyboard.getZoneSpan (1);
    // Key rectangles are relative to the inner keyboard, so its x is added to match the span. The
    // zone includes its high key, hence the right edge of key 100; one pixel of tolerance covers
    // rounding.
    EXPECT_NEAR (span.getStart(), keyboard.getKeyboard().getX() + keyboard.getKeyboard().getRectangleForKey (60).getX(), 1.0);
    EXPECT_NEAR (span.getEnd(), keyboard.getKeyboard().getX() + keyboard.getKeyboard().getRectangleForKey (100).getRight(), 1.0);

    // The keyboard's own rule for a zone message: a low key above the high key
    // swaps them; keys out of 0 .. 127 are ignored.
    keyboard.setHighKey (2, 60);
    // The zone ran up to 60, so a low key of 100 would turn it round; the two are exchanged and it
    // becomes 60 .. 100.
    keyboard.setLowKey (2, 100);
    EXPECT_EQ (keyboard.getLayer (2).lowKey, 60);
    EXPECT_EQ (keyboard.getLayer (2).highKey, 100);
    // 128 and -1 lie just outside the range at either end. They are dropped rather than clamped,
    // so the zone does not grow to 127 or 0.
    keyboard.setLowKey (2, 128);
    keyboard.setHighKey (2, -1);
    EXPECT_EQ (keyboard.getLayer (2).lowKey, 60);
    EXPECT_EQ (keyboard.getLayer (2).highKey, 100);

    // A layer without a preset name reads "- empty -"; a named one its preset's name.
    parameters.getParameter (layerBase (3) + 9)->setText ("", true);
    pump (60);
    EXPECT_EQ (keyboard.getLegend (3).getDisplayText(), "- empty -");
    parameters.getParameter (layerBase (3) + 9)->setText ("Glass Pad", true);
    pump (60);
    EXPECT_EQ (keyboard.getLegend (3).getDisplayText(), "Glass Pad");

    // The padlock rows set and follow the processor's padlocks.
    clickOn (window->getTimbreLockButton (4));
    pump();
    EXPECT_TRUE (p->isTimbrePadlockEngaged (4));
    p->setArpePadlock (6, true);
    pump();
    EXPECT_TRUE (window->getArpeLockButton (6).getToggleState());
    EXPECT_FALSE (window->getArpeLockButton (5).getToggleState());

    // Hovering an enabled layer's legend highlights it; a disabled one's does nothing.
    mouseAt (keyboard.getLegend (1), { 3, 3 }, false);
    EXPECT_EQ (keyboard.getHoveredLayer(), 1);
    mouseAt (keyboard.getLegend (5), { 3, 3 }, false);
    EXPECT_EQ (keyboard.getHoveredLayer(), -1);
    mouseAt (*window, { 2, 2 }, false);

    // The strip sits under the browser, the keyboard beside the padlock panel.
    const auto browserBounds = window->getBrowser().getBounds();
    EXPECT_EQ (keyboard.getHeight(), GlobalPresetBrowserComponent::keyboardHeight);
    // The 6 is the gap between keyboard and padlock panel; together the three fill the browser's
    // width.
    EXPECT_EQ (keyboard.getWidth() + 6 + window->getLockPanel().getWidth(), browserBounds.getWidth());

    // Layer 2's zone is drawn in green under keys 60 .. 100, nowhere left of it.
    const auto image = GuiTest::render (*window);
    GuiTest::writeGalleryPng (image, "global-preset-browser.png");
    // Six pixels below the keys, inside the zone bar. The image is in window coordinates, so both
    // this y and the left edge are converted.
    const auto inWindow = window->getLocalPoint (&keyboard, juce::Point<int> (0, keyboard.getKeyboard().getBottom() + 2 + 4)).y;
    const auto keyboardLeft = window->getLocalPoint (&keyboard, juce::Point<int> (0, 0)).x;
    const auto isGreen = [] (juce::Colour c) { return c.getGreen() > 100 && c.getRed() < 60 && c.getBlue() < 60; };
    // Three rows are sampled, so a span of 200 pixels gives 600 and more than 200 must be green.
    // That leaves room for other colours within the bar.
    EXPECT_GT (GuiTest::countPixels (image, { keyboardLeft + span.getStart(), inWindow, span.getLength(), 3 }, isGreen), span.getLength());
    // Stops two pixels short of the zone, so a softened edge does not count as green.
    EXPECT_EQ (GuiTest::countPixels (image, { keyboardLeft, inWindow, span.getStart() - 2, 3 }, isGreen), 0);
}

TEST_F (KindBrowser, NotesFromTheAudioThreadOnlyRaiseAFlag)
{
    BrowserFixture f ("Presets");
    auto* p = f.plugin.get();
    auto* window = &f.openAs<GlobalPresetBrowserComponent>();
    auto& filter = p->getNoteFilter (0);

    // Starts at 1 so that the zero expected below has to come from the counter.
    size_t allocations = 1;
    std::thread audio ([&]
    {
        filter.handleNoteOn (juce::MidiMessage::noteOn (1, 60, 1.0f));
        // Created after the filter has handled the note, so the count covers just the window's
        // callback.
        plixtest::ScopedAllocationCounter counter;
        window->filteredNoteOn (&filter, 60, 60, 1.0f);
        allocations = counter.count();
    });
    // Joining first makes it valid to read allocations here, and means the callback has finished
    // before the layer is found still inactive.
    audio.join();

    EXPECT_EQ (allocations, 0u);
    EXPECT_FALSE (window->getLayoutKeyboard().getLayer (0).active);   // nothing yet on the message thread
    pump (80);
    EXPECT_TRUE (window->getLayoutKeyboard().getLayer (0).active);

    // The release is sent from the test's own thread, yet the display is again read after a pump.
    filter.handleNoteOff (juce::MidiMessage::noteOff (1, 60));
    window->filteredNoteOff (&filter, 60, 60, 0.0f);
    pump (80);
    EXPECT_FALSE (window->getLayoutKeyboard().getLayer (0).active);
}

TEST_F (KindBrowser, ThePlainBrowserWithAPresetOpenRendersItsColumnsAndPicture)
{
    BrowserFixture f;
    // The preset is made before the window opens, so it is already there when showPath looks for
    // it.
    const auto preset = f.makePreset ("Halls/Cathedral", 4);
    f.open();
    f.window->showPath (preset);
    pump();

    const auto image = GuiTest::render (*f.window);
    GuiTest::writeGalleryPng (image, "reverb-preset-browser.png");
    // With a preset shown, the last column is the information column. The cast gives null for
    // another type, and the ASSERT then stops before it is used.
    auto* info = dynamic_cast<Info*> (f.browser().getLastColumn());
    ASSERT_NE (info, nullptr);

    // The information column's picture: its accent frame shows at the column's foot.
    const auto columnArea = f.window->getLocalArea (info, info->getLocalBounds());
    const auto isAccent = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 80 && c.getGreen() < 140 && c.getBlue() < 60; };
    // The upper half is cut off, so accent colour higher up in the column cannot satisfy the
    // check.
    EXPECT_GT (GuiTest::countPixels (image, columnArea.withTrimmedTop (columnArea.getHeight() / 2), isAccent), 200);
    EXPECT_EQ (f.window->getTitle(), "Reverb - Cathedral");
}

TEST_F (KindBrowser, TheFactoryGivesEachKindItsWindow)
{
    BrowserFixture f;
    auto* p = f.plugin.get();
    // The caller owns the returned window. Where get() is called on the result directly, the
    // window lives until the end of that statement, long enough for the cast.
    const auto make = [p] (const char* kind) { return MORVANTA::createPresetBrowserWindow (p, p->getPresetCollectionByKind (kind)); };

    EXPECT_NE (dynamic_cast<GlobalPresetBrowserComponent*> (make ("Presets").get()), nullptr);
    EXPECT_NE (dynamic_cast<TimbrePresetBrowserComponent*> (make ("Timbres").get()), nullptr);
    // Kept in a variable because two casts examine the same window. A timbre browser would pass
    // the first cast as well, so the second is needed to rule it out.
    auto arpe = make ("Arpe");
    EXPECT_NE (dynamic_cast<ArpePresetBrowserComponent*> (arpe.get()), nullptr);
    EXPECT_EQ (dynamic_cast<TimbrePresetBrowserComponent*> (arpe.get()), nullptr);

    for (const char* kind : { "Reverb", "Delay" })
    {
        auto window = make (kind);
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (dynamic_cast<ArpePresetBrowserComponent*> (window.get()), nullptr);
        // With no preset open the title is the kind alone, unlike "Reverb - Cathedral" above.
        EXPECT_EQ (window->getTitle(), kind);
    }
}
