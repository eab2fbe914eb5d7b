#include "editor/presets/TimbrePresetBrowserComponent.h"

#include "editor/presets/PresetBrowserArtwork.h"
#include "gui/DefaultLookAndFeel.h"
#include "processor/Morvanta.h"

namespace MORVANTA
{
    namespace
    {
        std::unique_ptr<juce::Drawable> padlockDrawable (bool locked)
        {
            const auto svg = PresetBrowserArtwork::getPadlockSvg (locked);
            return DefaultLookAndFeel::createDrawableFromSVG (svg.toRawUTF8(), svg.getNumBytesAsUTF8());
        }
    }

    TimbrePresetBrowserComponent::TimbrePresetBrowserComponent (Morvanta* p, PresetCollection* c)
        : ArpePresetBrowserComponent (p, c)
    {
        const auto open = padlockDrawable (false), closed = padlockDrawable (true);

        if (open != nullptr)
            arpeLockButton.setIcons (*open, closed.get());

        arpeLockButton.setClickingTogglesState (true);
        arpeLockButton.setWantsKeyboardFocus (false);
        arpeLockButton.addListener (this);
        addAndMakeVisible (arpeLockButton);

        processor->addArpePadlockListener (this);
        lookAndFeelChanged();
        updateLockButton();
    }

    TimbrePresetBrowserComponent::~TimbrePresetBrowserComponent()
    {
        processor->removeArpePadlockListener (this);
    }

    void TimbrePresetBrowserComponent::updateLockButton()
    {
        ArpePresetBrowserComponent::updateLockButton();
        arpeLockButton.setToggleState (processor->isCurrentArpePadlockEngaged(), juce::dontSendNotification);
    }

    void TimbrePresetBrowserComponent::padlockChanged (ParameterPadlock*)
    {
        arpeLockButton.setToggleState (processor->isCurrentArpePadlockEngaged(), juce::dontSendNotification);
    }

    void TimbrePresetBrowserComponent::buttonClicked (juce::Button* button)
    {
        if (button == &arpeLockButton)
        {
            processor->toggleCurrentArpePadlock();
            // The padlock's own word wins over the click's toggle.
            arpeLockButton.setToggleState (processor->isCurrentArpePadlockEngaged(), juce::dontSendNotification);
        }
        else
        {
            ArpePresetBrowserComponent::buttonClicked (button);
        }
    }

    void TimbrePresetBrowserComponent::lookAndFeelChanged()
    {
        ArpePresetBrowserComponent::lookAndFeelChanged();
        arpeLockButton.fitToText (20);
        resized();
    }

    void TimbrePresetBrowserComponent::resized()
    {
        ArpePresetBrowserComponent::resized();
        arpeLockButton.setTopLeftPosition (getLayerRow().getRight() + 50, getLayerRow().getY());
    }
}
