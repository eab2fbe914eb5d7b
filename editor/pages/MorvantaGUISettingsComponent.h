#pragma once

#include "editor/pages/GUISettingsComponent.h"
#include "gui/CheckBox_V2.h"

#include <memory>

namespace MORVANTA
{
    /**
        The synthesizer's "GUI" page: the skin choices of the generic page,
        each with a "Keyboard visible" box. Skins come with and without the
        bottom strip holding the on-screen keyboard; the box switches the
        preview and the size list between the two variants.
    */
    class MorvantaGUISettingsComponent : public GUISettingsComponent,
                                         public juce::Button::Listener
    {
    public:
        class Listener
        {
        public:
            virtual ~Listener() = default;
            /** The default panel's box changed (the keyboard shown at start). */
            virtual void keyboardVisibilityChanged (MorvantaGUISettingsComponent*) = 0;
            /** The current panel's box changed (show or hide the keyboard now). */
            virtual void keyboardVisibilityApplied (MorvantaGUISettingsComponent*) = 0;
        };

        /** The share of a skin's height left without the keyboard strip. */
        static constexpr double noKeyboardHeightRatio = 0.677;

        MorvantaGUISettingsComponent (BasePluginEditor* editor, bool defaultKeyboardVisible, bool keyboardVisible,
                                      std::optional<juce::Rectangle<int>> screen = getMainScreenArea());
        ~MorvantaGUISettingsComponent() override;

        /** Shows a keyboard shown or hidden by other means; with notify the listeners hear it. */
        void keyboardVisible (bool visible, bool notify);

        bool isDefaultKeyboardVisible() const noexcept { return defaultKeyboardBox.isChecked(); }
        bool isKeyboardVisible() const noexcept        { return currentKeyboardBox.isChecked(); }

        void addKeyboardListener (Listener* listener);
        void removeKeyboardListener (Listener* listener);

        CheckBox_V2& getKeyboardBox (bool current) noexcept { return current ? currentKeyboardBox : defaultKeyboardBox; }
        const PopupMenuEx& getNoKeyboardMenu() const noexcept { return noKeyboardMenu; }

        void buttonClicked (juce::Button*) override;
        void lookAndFeelChanged() override;

    protected:
        void defaultSkinChanged() override;
        void currentSkinChanged() override;

    private:
        void showVariant (int index, bool withKeyboard, ComboBoxButton& box, SkinPreview& preview);
        template <typename Call> void callListeners (Call&& call);

        CheckBox_V2 defaultKeyboardBox { "Keyboard visible" }, currentKeyboardBox { "Keyboard visible" };
        ListenerArray<Listener> keyboardListeners;
        juce::Array<juce::Image> noKeyboardThumbnails;
        PopupMenuEx noKeyboardMenu;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorvantaGUISettingsComponent)
    };

    /** What the product editor's createGUISettingsComponent returns. */
    std::unique_ptr<MorvantaGUISettingsComponent> createGUISettingsPage (BasePluginEditor& editor, bool defaultKeyboardVisible,
                                                                         bool keyboardVisible);
}
