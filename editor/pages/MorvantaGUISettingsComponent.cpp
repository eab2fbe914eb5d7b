/*
 * Extends the skin page with two keyboard boxes, one for the default skin and one for the current
 * skin, which switch a row between its normal and its no-keyboard variant. The constructor builds
 * a second menu and thumbnail list next to those of the base page. From then on a skin change or a
 * box click ends in showVariant(), which picks the menu and preview for that row. Listeners are
 * told about box clicks and, on request, about changes made through keyboardVisible().
 */
#include "editor/pages/MorvantaGUISettingsComponent.h"

#include "editor/BasePluginEditor.h"
#include "editor/pages/SkinListCache.h"

namespace MORVANTA
{
    MorvantaGUISettingsComponent::MorvantaGUISettingsComponent (BasePluginEditor* editor, bool defaultKeyboardVisible,
                                                                bool keyboardVisible, std::optional<juce::Rectangle<int>> screen)
        : GUISettingsComponent (editor, screen)
    {
        // Set before the first update at the end of the constructor, which reads both boxes to
        // choose the variants.
        defaultKeyboardBox.setChecked (defaultKeyboardVisible, juce::dontSendNotification);
        currentKeyboardBox.setChecked (keyboardVisible, juce::dontSendNotification);

        for (auto [box, row] : { std::pair (&defaultKeyboardBox, &getDefaultRow()), std::pair (&currentKeyboardBox, &getCurrentRow()) })
        {
            box->addListener (this);
            row->addAndMakeVisible (box, 1);   // between the combo box and the preview
        }

        const auto& skins = getSkinList();

        // Thumbnails and menu items are added in skin order, so one index serves the skin list,
        // the menu and the images.
        for (int i = 0; i < skins.size(); ++i)
        {
            const auto& entry = skins.getReference (i);
            juce::Image thumbnail;

            // Read with the rest of the package's listing when the base page listed it.
            if (editor != nullptr)
                thumbnail = SkinListCache::getInstance()->get (*editor, entry.name).noKeyboardThumbnail;

            // Added even when the image is empty, as it is without an editor; skipping one would
            // shift the images after it against their skins.
            noKeyboardThumbnails.add (thumbnail);
            // The label keeps the skin's width and scales its height by the ratio, cut down to
            // whole pixels.
            noKeyboardMenu.addItem (i, entry.name + " - " + juce::String (entry.backgroundBounds.getWidth()) + " x "
                                           + juce::String ((int) (entry.backgroundBounds.getHeight() * noKeyboardHeightRatio)));
        }

        // During base construction a virtual call does not reach the overrides here, so they are
        // run once now that the boxes and the second menu exist.
        lookAndFeelChanged();
        defaultSkinChanged();
        currentSkinChanged();
    }

    MorvantaGUISettingsComponent::~MorvantaGUISettingsComponent()
    {
        defaultKeyboardBox.removeListener (this);
        currentKeyboardBox.removeListener (this);
    }

    void MorvantaGUISettingsComponent::addKeyboardListener (Listener* listener)    { keyboardListeners.add (listener); }
    void MorvantaGUISettingsComponent::removeKeyboardListener (Listener* listener) { keyboardListeners.remove (listener); }

    template <typename Call>
    void MorvantaGUISettingsComponent::callListeners (Call&& call)
    {
        // A listener may delete this page while it is being called; the safe pointer then becomes
        // null, which gives the loop a way to notice.
        keyboardListeners.callBackwards (juce::Component::SafePointer<juce::Component> (this), call);
    }

    void MorvantaGUISettingsComponent::showVariant (int index, bool withKeyboard, ComboBoxButton& box, SkinPreview& preview)
    {
        const auto& skins = getSkinList();

        if (withKeyboard)
        {
            // An index outside the list, such as -1, shows an empty preview.
            preview.setImage (juce::isPositiveAndBelow (index, skins.size()) ? skins.getReference (index).thumbnail : juce::Image());
            box.setPopupMenu (getSkinsMenu(), false);
        }
        else
        {
            preview.setImage (noKeyboardThumbnails[index]);
            box.setPopupMenu (noKeyboardMenu, false);
        }
    }

    void MorvantaGUISettingsComponent::defaultSkinChanged()
    {
        showVariant (indexOfSkin (getSelectedDefaultSkin()), defaultKeyboardBox.isChecked(), getDefaultBox(), getDefaultPreview());
    }

    void MorvantaGUISettingsComponent::currentSkinChanged()
    {
        showVariant (indexOfSkin (getSelectedCurrentSkin()), currentKeyboardBox.isChecked(), getCurrentBox(), getCurrentPreview());
    }

    void MorvantaGUISettingsComponent::buttonClicked (juce::Button* button)
    {
        if (button == &defaultKeyboardBox)
        {
            // The preview is updated before the listeners are called, and nothing touches the page
            // after them, since a listener may have closed it.
            defaultSkinChanged();
            callListeners ([this] (Listener& l) { l.keyboardVisibilityChanged (this); });
        }
        else if (button == &currentKeyboardBox)
        {
            currentSkinChanged();
            callListeners ([this] (Listener& l) { l.keyboardVisibilityApplied (this); });
        }
    }

    void MorvantaGUISettingsComponent::keyboardVisible (bool visible, bool notify)
    {
        // The box is set silently, so the row is updated by hand here. Passing notify as false
        // brings the page in line with a change made elsewhere without reporting it again.
        currentKeyboardBox.setChecked (visible, juce::dontSendNotification);
        currentSkinChanged();

        if (notify)
            callListeners ([this] (Listener& l) { l.keyboardVisibilityApplied (this); });
    }

    void MorvantaGUISettingsComponent::lookAndFeelChanged()
    {
        // The base page goes first, then the boxes are fitted to the new look, and the final
        // layout uses their new widths.
        GUISettingsComponent::lookAndFeelChanged();
        defaultKeyboardBox.setHeightAndFitWidth (20);
        currentKeyboardBox.setHeightAndFitWidth (20);
        resized();
    }

    std::unique_ptr<MorvantaGUISettingsComponent> createGUISettingsPage (BasePluginEditor& editor, bool defaultKeyboardVisible,
                                                                         bool keyboardVisible)
    {
        // The screen argument is left at its default.
        return std::make_unique<MorvantaGUISettingsComponent> (&editor, defaultKeyboardVisible, keyboardVisible);
    }
}
