/*
 * Turns a mouse press into an event for one of two halves and shows which half is held. The press
 * sets the state and fires, dragging only switches the picture, and the release returns to rest.
 * No parameter value is read or written here.
 */
#include "gui/skin/GFXRocker.h"

#include "gui/skin/SkinXml.h"

GFXRocker::GFXRocker (const juce::String& componentName) : juce::Component (componentName) {}

void GFXRocker::loadFromXml (const juce::XmlElement& element, Skin& skin)
{
    BaseGFXController::loadFromXml (element, skin);

    if (element.getTagName().equalsIgnoreCase ("Rocker"))
    {
        const auto typeText = SkinXml::getString (element, "type");

        // Another or a missing "type" keeps the current direction.
        if (typeText == "vertical")
            type = vertical;
        else if (typeText == "horizontal")
            type = horizontal;
    }

    setBounds (left, top, frameWidth, frameHeight);
}

void GFXRocker::addAction (const juce::String& actionType, int eventId, const juce::String&)
{
    int* action = actionType == "onLessClick"         ? &onLessClick
                : actionType == "onMoreClick"         ? &onMoreClick
                : actionType == "onLessClickWithCtrl" ? &onLessClickWithCtrl
                : actionType == "onMoreClickWithCtrl" ? &onMoreClickWithCtrl
                                                      : nullptr;

    if (action != nullptr)
        *action = eventId;
}

void GFXRocker::mouseDown (const juce::MouseEvent& e)
{
    // This flag is true only while a held pointer is outside the rocker, so a new press starts
    // with it cleared.
    dragging = false;

    // The middle pixel counts as "less" both ways: at a height of 40, y = 19 is "more" and y = 20
    // is "less"; at a width of 40, x = 20 is "less" and x = 21 is "more".
    const bool more = type == vertical ? e.y < getHeight() / 2 : e.x > getWidth() / 2;
    const bool withCtrl = e.mods.isCommandDown();

    state = more ? morePressed : lessPressed;
    repaint();
    // Firing comes last because a listener may delete the rocker. A Ctrl press with no event bound
    // does nothing, as fireEvent drops -1; it does not fall back to the plain event.
    fireEvent (more ? (withCtrl ? onMoreClickWithCtrl : onMoreClick)
                    : (withCtrl ? onLessClickWithCtrl : onLessClick));
}

void GFXRocker::mouseDrag (const juce::MouseEvent& e)
{
    // Dragged off the rocker, it shows the rest frame; the press alone decided the event.
    const bool outside = ! getLocalBounds().contains (e.getPosition());

    // Repaints only when the pointer crosses the edge, not on every movement.
    if (outside != dragging)
    {
        dragging = outside;
        repaint();
    }
}

void GFXRocker::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    state = atRest;
    repaint();
}

void GFXRocker::paint (juce::Graphics& g)
{
    if (hasFrameImage())
    {
        // The State values double as frame numbers. The state itself survives dragging off, so
        // coming back shows the pressed frame again.
        drawFrame (g, dragging ? (int) atRest : (int) state);
        return;
    }

    const int w = getWidth(), h = getHeight();
    g.fillAll (juce::Colour::greyLevel (0.9f));

    // The halves leave a gap between them: at a height of 20, "more" fills rows 0 to 8 and "less"
    // rows 11 to 19.
    const auto lessHalf = type == vertical ? juce::Rectangle<int> (0, h / 2 + 1, w, h / 2 - 1) : juce::Rectangle<int> (0, 0, w / 2 - 1, h);
    const auto moreHalf = type == vertical ? juce::Rectangle<int> (0, 0, w, h / 2 - 1) : juce::Rectangle<int> (w / 2 + 1, 0, w / 2 - 1, h);

    g.setColour (juce::Colour::greyLevel (state == lessPressed ? 0.5f : 0.7f));
    g.fillRect (lessHalf);
    g.setColour (juce::Colour::greyLevel (state == morePressed ? 0.5f : 0.7f));
    g.fillRect (moreHalf);

    g.setColour (juce::Colours::black);
    g.drawRect (getLocalBounds(), 1);
}
