/*
 * Drives a RatingComponent through its setters, through synthetic mouse events and through
 * off-screen rendering, and checks the rating it holds, the notifications it sends and the pixels
 * it paints. A recorder hooked into the component's listener list collects the notified ratings in
 * order, so a missing or repeated notification shows up as a different sequence. The mouse test
 * needs the component on a real window first, because its events enter through the window's peer.
 */
#include "GalleryOutput.h"
#include "GuiTestSupport.h"

#include "gui/RatingComponent.h"

namespace
{
    struct Recorder : RatingComponent::Listener
    {
        void ratingChanged (RatingComponent* r) override { ratings.add (r->getRating()); }
        juce::Array<int> ratings;
    };

    // Sends one event at the given x, 8 pixels down, the middle of a 16 pixel star. JUCE derives
    // press, drag and release from how the button state changes between calls: false, true, false
    // is one click, and true after true is a drag.
    void mouseAt (juce::Component& target, int x, bool down)
    {
        auto* peer = target.getPeer();
        ASSERT_NE (peer, nullptr);
        // Stamps grow by at least a second per call, across tests too, so separate clicks do not
        // merge into a double click.
        static juce::int64 time = 0;
        time += 1000;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                peer->getComponent().getLocalPoint (&target, juce::Point<int> (x, 8)).toFloat(),
                                down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis() + time);
    }
}

TEST (RatingComponent, SetRatingIgnoresOutOfRangeAndUnchangedValues)
{
    RatingComponent rating;
    Recorder recorder;
    rating.listeners.add (&recorder);
    rating.listeners.add (nullptr);

    EXPECT_EQ (rating.getRating(), 3);
    EXPECT_EQ (rating.getMaxRating(), 5);
    EXPECT_EQ (rating.getBounds(), juce::Rectangle<int> (0, 0, 5 * 16, 16));

    // 0 and -1 lie below the range, 6 above the maximum of 5, and 3 is the current rating.
    // Notification is requested, so silence shows that none of them counted as a change.
    for (int ignored : { 0, 6, -1, 3 })
        rating.setRating (ignored, true);

    EXPECT_EQ (rating.getRating(), 3);
    EXPECT_TRUE (recorder.ratings.isEmpty());

    rating.setRating (5, false);
    rating.setRating (1, true);
    EXPECT_EQ (recorder.ratings, juce::Array<int> ({ 1 }));

    // A smaller maximum sizes the control; 0 and the same maximum are ignored.
    rating.setMaxRating (0);
    rating.setMaxRating (3);
    rating.setMaxRating (3);
    EXPECT_EQ (rating.getWidth(), 3 * 16);
    // 4 would have fitted the original maximum of 5 but not the new 3, so the rating stays at 1.
    rating.setRating (4, true);
    EXPECT_EQ (rating.getRating(), 1);
}

TEST (RatingComponent, ClicksAndDragsSetTheRatingStarByStar)
{
    PLIX_REQUIRE_DISPLAY();
    GuiTest::TestDesktop desktop (200, 50);
    desktop.putOnScreen();
    RatingComponent rating;
    desktop.addAndMakeVisible (rating);
    rating.setTopLeftPosition (20, 10);
    Recorder recorder;
    rating.listeners.add (&recorder);

    // The third star, twice: the second click changes nothing and tells nobody.
    for (int i = 0; i < 2; ++i)
    {
        // x 40 falls in the third star (32 to 47), and 3 is already the starting rating, so the
        // first click is silent as well.
        mouseAt (rating, 40, false);
        mouseAt (rating, 40, true);
        mouseAt (rating, 40, false);
    }
    EXPECT_EQ (rating.getRating(), 3);
    EXPECT_TRUE (recorder.ratings.isEmpty());

    // A drag from the first star rightwards, and on past the last one.
    mouseAt (rating, 4, true);
    // Steps of 4 pixels hit each star several times and x from 80 on lies past the last one, yet
    // each rating may be recorded just once.
    for (int x = 4; x <= 120; x += 4)
        mouseAt (rating, x, true);
    mouseAt (rating, 120, false);
    EXPECT_EQ (recorder.ratings, juce::Array<int> ({ 1, 2, 3, 4, 5 }));

    // Far left of the control is ignored too.
    mouseAt (rating, 70, true);
    mouseAt (rating, -40, true);
    mouseAt (rating, -40, false);
    EXPECT_EQ (rating.getRating(), 5);
    desktop.removeChildComponent (&rating);
}

TEST (RatingComponent, StarsAreDrawnFullThenEmpty)
{
    const auto full = RatingComponent::getStarImage (true), empty = RatingComponent::getStarImage (false);
    ASSERT_EQ (full.getBounds(), juce::Rectangle<int> (0, 0, 16, 16));
    ASSERT_EQ (empty.getBounds(), juce::Rectangle<int> (0, 0, 16, 16));

    const auto isOrange = [] (juce::Colour c) { return c.getAlpha() == 255 && c.getRed() > 200 && c.getBlue() < 100 && c.getGreen() > 60; };
    const auto isOpaque = [] (juce::Colour c) { return c.getAlpha() == 255; };
    EXPECT_GT (GuiTest::countPixels (full, full.getBounds(), isOrange), 40);
    EXPECT_EQ (GuiTest::countPixels (empty, empty.getBounds(), isOrange), 0);
    EXPECT_GT (GuiTest::countPixels (empty, empty.getBounds(), isOpaque), 30);
    EXPECT_EQ (full.getPixelAt (0, 0).getAlpha(), 0);   // a star, not a square

    RatingComponent rating;
    rating.setRating (2, false);
    const auto image = GuiTest::render (rating);
    GuiTest::writeGalleryPng (image, "rating.png");

    // Comparing two booleans checks both directions: stars 0 and 1 must contain orange, stars 2 to
    // 4 none.
    for (int star = 0; star < 5; ++star)
        EXPECT_EQ (GuiTest::countPixels (image, { star * 16, 0, 16, 16 }, isOrange) > 0, star < 2) << star;
}
