#pragma once

#include "editor/GUISettingsPage.h"
#include "gui/ComboBoxButton.h"
#include "gui/ComponentRow.h"
#include "gui/ListenerArray.h"
#include "gui/LookAndFeelFollower.h"
#include "gui/PanelComponent.h"
#include "gui/PopupMenuEx.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

class BasePluginEditor;

/**
    The "GUI" options page: the "Default skin" the editor loads at start and
    the "Current skin" it loads at once, chosen from the installed skin
    packages (listed by their background width), each with a small preview
    framed at one tenth of the screen for comparison.
*/
class GUISettingsComponent : public juce::Component,
                             public GUISettingsPage,
                             public ComboBoxButton::Listener
{
public:
    struct SkinEntry
    {
        juce::String name;
        juce::Rectangle<int> backgroundBounds;
        juce::Image thumbnail;
    };

    /** A skin's thumbnail in a black frame, with the screen's resolution below. */
    class SkinPreview : public juce::Component
    {
    public:
        /** Without a screen (no display reported) the preview has a fixed size. */
        explicit SkinPreview (std::optional<juce::Rectangle<int>> screen);

        void setImage (const juce::Image& newImage);
        const juce::Image& getImage() const noexcept { return image; }
        juce::String getResolutionText() const;
        void paint (juce::Graphics&) override;

        static constexpr int fallbackWidth = 1280, fallbackHeight = 800;

    private:
        juce::Image image;
        std::optional<juce::Rectangle<int>> screen;
    };

    /** The main display's total area, or nothing when no display is reported. */
    static std::optional<juce::Rectangle<int>> getMainScreenArea();

    /** screen: the area previews compare against (by default the main display's). */
    explicit GUISettingsComponent (BasePluginEditor* editor,
                                   std::optional<juce::Rectangle<int>> screen = getMainScreenArea());
    ~GUISettingsComponent() override;

    void setDefaultSkin (const juce::String& name, bool notify);
    void setCurrentSkin (const juce::String& name, bool notify);

    // GUISettingsPage
    juce::Component& getPageComponent() override { return *this; }
    void addListener (GUISettingsPage::Listener* listener) override;
    void removeListener (GUISettingsPage::Listener* listener) override;
    juce::StringArray getSkinNames() const override;
    juce::String getSelectedDefaultSkin() const override;
    juce::String getSelectedCurrentSkin() const override;
    void selectDefaultSkin (const juce::String& name) override { setDefaultSkin (name, false); }
    void selectCurrentSkin (const juce::String& name) override { setCurrentSkin (name, false); }

    void comboBoxChanged (ComboBoxButton*) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override { lookAndFeelFollower.parentChanged (*this); }

    const juce::Array<SkinEntry>& getSkinList() const noexcept { return skins; }
    int indexOfSkin (const juce::String& name) const;
    ComboBoxButton& getDefaultBox() noexcept   { return defaultBox; }
    ComboBoxButton& getCurrentBox() noexcept   { return currentBox; }
    SkinPreview& getDefaultPreview() noexcept  { return defaultPreview; }
    SkinPreview& getCurrentPreview() noexcept  { return currentPreview; }
    PanelComponent& getDefaultPanel() noexcept { return defaultPanel; }
    PanelComponent& getCurrentPanel() noexcept { return currentPanel; }
    const PopupMenuEx& getSkinsMenu() const noexcept { return skinsMenu; }

protected:
    /** Run after each change of the matching selection. */
    virtual void defaultSkinChanged() {}
    virtual void currentSkinChanged() {}

    ComponentRow& getDefaultRow() noexcept { return defaultRow; }
    ComponentRow& getCurrentRow() noexcept { return currentRow; }
    BasePluginEditor* getEditor() const noexcept { return editor; }

private:
    void buildSkinList();
    juce::String nameAt (int id) const;
    /** Selects the named skin in one half; nothing for a name without an entry. */
    void selectSkin (bool current, const juce::String& name, bool notify);

    BasePluginEditor* editor;
    PanelComponent defaultPanel { "Default skin" }, currentPanel { "Current skin" };
    ComponentRow defaultRow { ComponentRow::vertical }, currentRow { ComponentRow::vertical };
    ComboBoxButton defaultBox, currentBox;
    SkinPreview defaultPreview, currentPreview;
    PopupMenuEx skinsMenu;
    juce::Array<SkinEntry> skins;
    ListenerArray<GUISettingsPage::Listener> listeners;
    LookAndFeelFollower lookAndFeelFollower;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GUISettingsComponent)
};
