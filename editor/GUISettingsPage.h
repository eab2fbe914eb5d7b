#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    What the editor needs of its GUI settings page (the skin lists): the page
    lists the installed skins, shows which one is the default and which one is
    current, and tells the editor when the user picks another.
*/
class GUISettingsPage
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void defaultSkinChanged (GUISettingsPage*) = 0;
        virtual void currentSkinChanged (GUISettingsPage*) = 0;
    };

    virtual ~GUISettingsPage() = default;

    virtual juce::Component& getPageComponent() = 0;
    virtual void addListener (Listener* listener) = 0;
    virtual void removeListener (Listener* listener) = 0;

    /** The installed skins in the page's order. */
    virtual juce::StringArray getSkinNames() const = 0;

    /** The names at the page's "Default skin" and "Current skin" choices; empty when none. */
    virtual juce::String getSelectedDefaultSkin() const = 0;
    virtual juce::String getSelectedCurrentSkin() const = 0;

    /** Shows the choice without telling the listeners. */
    virtual void selectDefaultSkin (const juce::String& name) = 0;
    virtual void selectCurrentSkin (const juce::String& name) = 0;
};
