#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A row of stars with which the user rates something from 1 to a maximum
    (5 unless set). Clicking or dragging over the stars sets the rating;
    listeners hear of each change once.
*/
class RatingComponent : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void ratingChanged (RatingComponent*) = 0;
    };

    static constexpr int starSize = 16;

    RatingComponent();
    ~RatingComponent() override;

    /** Ignored below 1 or when unchanged; sizes the component to the stars. */
    void setMaxRating (int newMaxRating);
    int getMaxRating() const noexcept { return maxRating; }

    /** Ignored outside 1..maximum or when unchanged. */
    void setRating (int newRating, bool notify);
    int getRating() const noexcept { return rating; }

    /** The 16 x 16 star pictures, drawn once and shared. */
    static juce::Image getStarImage (bool full);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    /** The owner appends itself; not owned. */
    juce::Array<Listener*> listeners;

private:
    void setRatingFromX (int x);

    int rating = 0;
    int maxRating = 0;
    juce::Image emptyStar, fullStar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RatingComponent)
};
