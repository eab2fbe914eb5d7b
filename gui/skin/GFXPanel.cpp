/*
 * Builds a tree of widgets from the skin's XML and paints the background behind them. Loading
 * takes the panel's own placement and strip first, then creates, loads and refreshes each child,
 * and sets the panel's bounds last. The children are owned by the widgets array, while the JUCE
 * child list only refers to them.
 */
#include "gui/skin/GFXPanel.h"

#include "gui/skin/Skin.h"
#include "gui/skin/SkinWidgetFactory.h"
#include "gui/skin/SkinXml.h"

GFXPanel::GFXPanel (const juce::String& componentName) : juce::Component (componentName)
{
    setInterceptsMouseClicks (true, true);
}

GFXPanel::~GFXPanel()
{
    // The widgets leave the panel before the component part goes.
    widgets.clear();
}

void GFXPanel::addListener (Listener* listener)
{
    addOwnListener (listener);

    // Only children that exist now are reached, and createWidgets passes no listeners on, so
    // listeners have to be added after loading.
    for (auto* child : getChildren())
        if (auto* controller = dynamic_cast<GUIController*> (child))
            controller->addListener (listener);
}

void GFXPanel::loadFromXml (const juce::XmlElement& element, Skin& skin)
{
    BaseGFXController::loadFromXml (element, skin);

    // Without a "gfx" element the transparency stays as it was.
    if (auto* gfx = SkinXml::getChild (element, "gfx"))
        setTransparent (SkinXml::getBool (*gfx, "transparent", false));

    if (auto* controls = SkinXml::getChild (element, "controls"))
        createWidgets (*controls, skin);

    setBounds (left, top, frameWidth, frameHeight);
    repaint();
}

void GFXPanel::createWidgets (const juce::XmlElement& controls, Skin& skin)
{
    // With ofsX at 10, a child whose own position is x = 25 ends at 35.
    const int ofsX = SkinXml::getInt (controls, "ofsX", 0, -SkinXml::maxCoordinate, SkinXml::maxCoordinate);
    const int ofsY = SkinXml::getInt (controls, "ofsY", 0, -SkinXml::maxCoordinate, SkinXml::maxCoordinate);

    for (auto* child : controls.getChildIterator())
    {
        if (child->isTextElement())
            continue;

        auto widget = SkinWidgetFactory::create (child->getTagName(), SkinXml::getString (*child, "name"), skin);

        // A tag the factory makes nothing for is skipped, and the remaining children are still
        // built.
        if (widget == nullptr)
            continue;

        if (auto* controller = dynamic_cast<GUIController*> (widget.get()))
        {
            // Loading must come before the refresh: it binds the parameter, and it reads settings
            // such as a state count that the refresh uses to convert the value.
            controller->loadFromXml (*child, skin);
            controller->refreshFromParameter();
        }

        addAndMakeVisible (widget.get());
        // The array takes over ownership here, because addAndMakeVisible does not own the
        // component.
        widgets.add (widget.release());
    }

    // Each child moves by this panel's offsets from where its own "pos" put it.
    for (auto* child : getChildren())
        child->setTopLeftPosition (child->getPosition().translated (ofsX, ofsY));
}

void GFXPanel::paint (juce::Graphics& g)
{
    if (transparent)
        return;

    if (hasFrameImage())
        drawFrame (g, 0);
    else
        g.fillAll (juce::Colour::greyLevel (0.9f));
}

void GFXPanel::setTransparent (bool shouldBeTransparent)
{
    if (transparent == shouldBeTransparent)
        return;

    transparent = shouldBeTransparent;
    repaint();
}
