#include "editor/presets/TimbrePresetSettingsComponent.h"

#include "gui/DefaultLookAndFeel.h"
#include "processor/Morvanta.h"

namespace MORVANTA
{
    namespace
    {
        const juce::Colour pageColour (0xFFC5C5C5);
        const int listenedIndices[] = { TimbrePresetSettingsComponent::selectedLayerIndex,
                                        TimbrePresetSettingsComponent::velocityCurveIndex,
                                        TimbrePresetSettingsComponent::sustainPedalIndex,
                                        TimbrePresetSettingsComponent::polyphonyModeIndex,
                                        TimbrePresetSettingsComponent::hardRestartIndex };
    }

    TimbrePresetSettingsComponent::TimbrePresetSettingsComponent (Morvanta& p)
        : PresetSettingsWindow ("TimbrePresetSettings", "Timbre Preset Settings"),
          processor (p),
          pitchTracking (p.getKeyboardState()),
          velocityCurveButtons ("Velocity dynamics curve",
                                { "Convex 3", "Convex 2", "Convex 1", "Linear", "Concave 1", "Concave 2", "Concave 3" },
                                createVelocityCurvePicture (p)),
          sustainPedalButtons ("Sustain pedal mode", { "Note not sustained", "Note sustained" }),
          polyphonyModeButtons ("Polyphony mode", { "First played first released", "First played last released" })
    {
        for (auto* group : { static_cast<RadioButtons_V2*> (&velocityCurveButtons), &sustainPedalButtons, &polyphonyModeButtons })
        {
            group->addListener (this);
            miscellaneousPage.addAndMakeVisible (group);
        }

        hardRestartCheckBox.addListener (this);
        miscellaneousPage.addAndMakeVisible (hardRestartCheckBox);
        miscellaneousPage.onResize = [this] { layoutMiscellaneousPage(); };

        tabs.addTab ("Pitch tracking", pageColour, &pitchTracking, false);
        tabs.addTab ("Miscellaneous", pageColour, &miscellaneousPage, false);
        addAndMakeVisible (tabs);

        for (int index : listenedIndices)
            processor.getParameterManager().addController (index, this);

        refresh();
        setContentSize (931, 375);
        lookAndFeelChanged();
    }

    TimbrePresetSettingsComponent::~TimbrePresetSettingsComponent()
    {
        for (int index : listenedIndices)
            processor.getParameterManager().removeController (index, this);

        hardRestartCheckBox.removeListener (this);
        tabs.clearTabs();
    }

    int TimbrePresetSettingsComponent::layerForSelection (int selectedLayer) noexcept
    {
        return selectedLayer >= 1 && selectedLayer <= Morvanta::numLayers ? selectedLayer - 1 : -1;
    }

    void TimbrePresetSettingsComponent::refresh()
    {
        // A selection outside 1..8 names no layer: the dialog stays as it is.
        const int layer = layerForSelection (processor.getParameterManager().getIntValue (selectedLayerIndex));

        if (layer < 0)
            return;

        editedLayer = layer;
        pitchTracking.setMatrix (&processor.getModulationMatrix (layer));

        for (int index : { velocityCurveIndex, sustainPedalIndex, polyphonyModeIndex, hardRestartIndex })
            showParameter (index);
    }

    void TimbrePresetSettingsComponent::showParameter (int index)
    {
        const auto& parameters = processor.getParameterManager();

        switch (index)
        {
            case velocityCurveIndex: velocityCurveButtons.setSelectedIndex (parameters.getIntValue (index), false); break;
            case sustainPedalIndex:  sustainPedalButtons.setSelectedIndex (parameters.getBoolValue (index) ? 1 : 0, false); break;
            case polyphonyModeIndex: polyphonyModeButtons.setSelectedIndex (parameters.getIntValue (index), false); break;
            case hardRestartIndex:   hardRestartCheckBox.setChecked (parameters.getBoolValue (index), juce::dontSendNotification); break;
            default: break;
        }
    }

    void TimbrePresetSettingsComponent::parameterValueChanged (Parameter* parameter)
    {
        if (parameter == nullptr)
            return;

        if (parameter->getIndex() == selectedLayerIndex)
            refresh();
        else
            showParameter (parameter->getIndex());
    }

    void TimbrePresetSettingsComponent::radioButtonChanged (RadioButtons_V2* group)
    {
        auto& parameters = processor.getParameterManager();

        if (group == &velocityCurveButtons)
            parameters.setIntValue (velocityCurveIndex, group->getSelectedIndex());
        else if (group == &sustainPedalButtons)
            parameters.setBoolValue (sustainPedalIndex, group->getSelectedIndex() == 1);
        else if (group == &polyphonyModeButtons)
            parameters.setIntValue (polyphonyModeIndex, group->getSelectedIndex());
    }

    void TimbrePresetSettingsComponent::buttonClicked (juce::Button* button)
    {
        if (button == &hardRestartCheckBox)
            processor.getParameterManager().setBoolValue (hardRestartIndex, hardRestartCheckBox.isChecked());
        else
            PresetSettingsWindow::buttonClicked (button);
    }

    void TimbrePresetSettingsComponent::layoutContent (juce::Rectangle<int> content)
    {
        tabs.setBounds (content.withBottom (getOkButton().getY() - 8));
    }

    void TimbrePresetSettingsComponent::layoutMiscellaneousPage()
    {
        const int c = (miscellaneousPage.getWidth() - 16) / 3;
        int x = 0;

        for (auto* group : { static_cast<RadioButtons_V2*> (&velocityCurveButtons), &sustainPedalButtons, &polyphonyModeButtons })
        {
            group->setSizeToFit (c, -1);
            group->setTopLeftPosition (x, 0);
            x += c + 8;
        }

        hardRestartCheckBox.setHeightAndFitWidth (20);
        hardRestartCheckBox.setTopLeftPosition (sustainPedalButtons.getX(), sustainPedalButtons.getBottom() + 16);
    }

    juce::Image TimbrePresetSettingsComponent::createVelocityCurvePicture (Morvanta& p)
    {
        // The layer's own response tables, so the picture shows what is played:
        // one frame per curve, that curve drawn bold over the others.
        constexpr int size = 96, margin = 4, side = size + 2 * margin;
        constexpr int numCurves = VelocityCurve::numCurves, entries = VelocityCurve::numEntries;
        const auto& curve = p.getVelocityCurve (0);

        juce::Path paths[numCurves];
        for (int c = 0; c < numCurves; ++c)
            for (int i = 0; i < entries; ++i)
            {
                const float x = (float) margin + (float) size * (float) i / (float) (entries - 1);
                const float y = (float) margin + (float) size * (1.0f - juce::jlimit (0.0f, 1.0f, curve.getEntry (c, i)));
                if (i == 0)
                    paths[c].startNewSubPath (x, y);
                else
                    paths[c].lineTo (x, y);
            }

        juce::Image image (juce::Image::ARGB, side, side * numCurves, true);
        juce::Graphics g (image);

        for (int frame = 0; frame < numCurves; ++frame)
        {
            const juce::Rectangle<int> box (0, frame * side, side, side);
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (box);
            DefaultLookAndFeel::drawRoundedBox (g, box, juce::Colours::white, juce::Colours::black.withAlpha (0.5f), 4.0f, 1.0f);

            const auto at = juce::AffineTransform::translation (0.0f, (float) box.getY());
            g.setColour (juce::Colours::black.withAlpha (0.25f));
            for (int c = 0; c < numCurves; ++c)
                if (c != frame)
                    g.strokePath (paths[c], juce::PathStrokeType (1.0f), at);

            g.setColour (juce::Colour (DefaultLookAndFeel::accentColour));
            g.strokePath (paths[frame], juce::PathStrokeType (2.5f), at);
        }

        return image;
    }
}
