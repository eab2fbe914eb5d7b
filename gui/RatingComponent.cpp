/*
 * Shows a rating as a row of full and empty stars and lets the mouse set it by pressing or
 * dragging. Both gestures turn the x position into a star number and pass it to setRating, which
 * alone decides whether it counts, repaints and tells the listeners. The star pictures are drawn
 * once in code and shared through the image cache, and their size sets that of the component.
 */
#include "gui/RatingComponent.h"

#include "gui/DefaultLookAndFeel.h"

namespace
{
    juce::Path makeStar()
    {
        juce::Path star;
        // Angle 0 points the first tip straight up, at y = 8.5 - 7.4 = 1.1.
        star.addStar ({ 8.0f, 8.5f }, 5, 3.2f, 7.4f, 0.0f);
        return star;
    }

    juce::Image drawStar (bool full)
    {
        juce::Image image (juce::Image::ARGB, RatingComponent::starSize, RatingComponent::starSize, true);
        juce::Graphics g (image);
        const auto star = makeStar();

        if (full)
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xFFFFA35F), 8.0f, 1.0f,
                                                     juce::Colour (DefaultLookAndFeel::accentColour), 8.0f, 15.0f, false));
            g.fillPath (star);
            g.setColour (juce::Colour (0xFF8A3A00));
        }
        else
        {
            g.setColour (juce::Colour (0xFFF0F0F0));
            g.fillPath (star);
            g.setColour (juce::Colour (0xFF7C7C7C));
        }

        g.strokePath (star, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved));
        return image;
    }
}

juce::Image RatingComponent::getStarImage (bool full)
{
    // Kept in the image cache like pictures decoded from data would be.
    const juce::int64 hash = full ? 0x506c69785374a201 : 0x506c69785374a200;
    // The two looks need different keys, or one would be returned for the other.
    auto image = juce::ImageCache::getFromHashCode (hash);

    if (image.isNull())
    {
        image = drawStar (full);
        juce::ImageCache::addImageToCache (image, hash);
    }

    return image;
}

RatingComponent::RatingComponent()
    : emptyStar (getStarImage (false)), fullStar (getStarImage (true))
{
    // The maximum comes first because setRating refuses anything above it.
    setMaxRating (5);
    setRating (3, true);
}

RatingComponent::~RatingComponent() = default;

void RatingComponent::setMaxRating (int newMaxRating)
{
    if (newMaxRating < 1 || newMaxRating == maxRating)
        return;

    maxRating = newMaxRating;
    setSize (maxRating * fullStar.getWidth(), fullStar.getHeight());
    repaint();
}

void RatingComponent::setRating (int newRating, bool notify)
{
    // Refusing the current value keeps a drag within one star from notifying again and again.
    if (newRating < 1 || newRating > maxRating || newRating == rating)
        return;

    rating = newRating;
    repaint();

    // Counting down lets a listener remove itself during its call without another being skipped.
    if (notify)
        for (int i = listeners.size(); --i >= 0;)
            if (auto* l = listeners[i])
                l->ratingChanged (this);
}

// With stars 16 wide, x = 40 gives 40 / 16 + 1 = 3. Past the last star the result exceeds the
// maximum, so the rating stays as it was.
void RatingComponent::setRatingFromX (int x)
{
    // Truncated toward zero: left of the first star gives 0 (or 1 within a
    // star's width of it), which the range check then ignores or keeps.
    setRating (x / fullStar.getWidth() + 1, true);
}

void RatingComponent::paint (juce::Graphics& g)
{
    const int w = fullStar.getWidth();

    for (int i = 0; i < maxRating; ++i)
        g.drawImageAt (i < rating ? fullStar : emptyStar, i * w, 0);
}

void RatingComponent::mouseDown (const juce::MouseEvent& e)
{
    setRatingFromX (e.x);
}

void RatingComponent::mouseDrag (const juce::MouseEvent& e)
{
    setRatingFromX (e.x);
}
