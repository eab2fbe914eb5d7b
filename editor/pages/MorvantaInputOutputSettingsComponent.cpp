/*
 * Ties two groups of combo boxes to a run of parameters: a box's place in its group plus the
 * group's firstIndex gives the parameter it edits. A choice travels through comboBoxChanged into
 * the parameter manager, and a parameter change comes back through parameterValueChanged into the
 * box that getBoxFor finds. The "Use current" buttons copy parameter to parameter and leave the
 * boxes alone. The destructor undoes the constructor's registrations, so the processor must
 * outlive the page.
 */
#include "editor/pages/MorvantaInputOutputSettingsComponent.h"

#include "gui/EmbeddedFonts.h"
#include "processor/Morvanta.h"

namespace MORVANTA
{
    namespace
    {
        // Offsets within a layer's block of parameters, added to getLayerParameterBase to reach
        // the values in use now.
        constexpr int layerChannelK = 4, layerOutputK = 3;
        // First of three consecutive parameters, 249 to 251, one per effect.
        constexpr int firstEffectOutput = 249;
    }

    // The item ids are the parameter values themselves, since comboBoxChanged stores the selected
    // id unchanged: 0 to 16 for MIDI, 1 to numOutputPairs for outputs.
    PopupMenuEx MorvantaInputOutputSettingsComponent::makeMenu (bool midi)
    {
        PopupMenuEx menu;

        if (midi)
            menu.addItem (0, "All");

        for (int i = 1; i <= (midi ? 16 : Morvanta::numOutputPairs); ++i)
            menu.addItem (i, juce::String (i));

        return menu;
    }

    // The order of the labels decides which parameter a box edits, because Group makes one box per
    // label in this order: layers first, then effects.
    juce::StringArray MorvantaInputOutputSettingsComponent::makeLabels (bool midi)
    {
        juce::StringArray labels;

        for (int layer = 1; layer <= Morvanta::numLayers; ++layer)
            labels.add ("Layer " + juce::String (layer));

        if (! midi)
            for (int fx = 1; fx <= 3; ++fx)
                labels.add ("FX " + juce::String (fx));

        return labels;
    }

    MorvantaInputOutputSettingsComponent::Group::Group (const juce::String& title, const PopupMenuEx& choices,
                                                        const juce::StringArray& labelTexts, int first)
        : panel (title), menu (choices), firstIndex (first)
    {
        columnRow.setSpacing (6);
        groupRow.setSpacing (6);

        for (const auto& text : labelTexts)
        {
            auto* label = labels.add (new juce::Label ({}, text));
            label->setFont (EmbeddedFonts::makeFont (13.0f));
            label->setJustificationType (juce::Justification::centred);
            label->setSize (50, 16);

            auto* box = boxes.add (new ComboBoxButton());
            box->setName (title + " " + text);
            box->setSize (50, 18);
            // The box gets the group's own copy, as the constructor's argument is a temporary that
            // ends with the call.
            box->setPopupMenu (menu, false);

            auto* column = columns.add (new ComponentRow (ComponentRow::vertical, ComponentRow::alignCentre));
            column->addAndMakeVisible (label);
            column->addAndMakeVisible (box);
            columnRow.addAndMakeVisible (column);
        }

        groupRow.addAndMakeVisible (columnRow);
        groupRow.addAndMakeVisible (useCurrent);
        panel.setContentComponent (&groupRow, false);
    }

    MorvantaInputOutputSettingsComponent::MorvantaInputOutputSettingsComponent (Morvanta& p)
        : processor (p),
          midiGroup ("Default MIDI channels", makeMenu (true), makeLabels (true), firstMidiChannel),
          audioGroup ("Default audio outputs", makeMenu (false), makeLabels (false), firstOutput)
    {
        auto& manager = processor.getParameterManager();

        for (auto* group : { &midiGroup, &audioGroup })
        {
            for (auto* box : group->boxes)
                box->addListener (this);

            group->useCurrent.addListener (this);
            addAndMakeVisible (group->panel);
        }

        // One loop serves both groups because their ranges adjoin: 266 to 273 for MIDI, 274 to 284
        // for audio.
        for (int index = firstMidiChannel; index <= lastParameter; ++index)
        {
            manager.addController (index, this);

            if (auto* box = getBoxFor (index))
                box->setSelectedId (manager.getIntValue (index), false);
        }

        lookAndFeelChanged();
    }

    MorvantaInputOutputSettingsComponent::~MorvantaInputOutputSettingsComponent()
    {
        for (int index = firstMidiChannel; index <= lastParameter; ++index)
            processor.getParameterManager().removeController (index, this);

        for (auto* group : { &midiGroup, &audioGroup })
        {
            for (auto* box : group->boxes)
                box->removeListener (this);

            group->useCurrent.removeListener (this);
        }
    }

    // Reverses the mapping of comboBoxChanged: 269 gives MIDI box 3 (Layer 4), and 283 gives audio
    // box 9 (FX 2). An index in range but without a box also gives null, because OwnedArray
    // returns null past its end.
    ComboBoxButton* MorvantaInputOutputSettingsComponent::getBoxFor (int index) const
    {
        if (index >= firstMidiChannel && index < firstOutput)
            return midiGroup.boxes[index - firstMidiChannel];

        if (index >= firstOutput && index <= lastParameter)
            return audioGroup.boxes[index - firstOutput];

        return nullptr;
    }

    void MorvantaInputOutputSettingsComponent::parameterValueChanged (Parameter* parameter)
    {
        if (parameter != nullptr)
            if (auto* box = getBoxFor (parameter->getIndex()))
                box->setSelectedId (parameter->getIntValue(), false);
    }

    void MorvantaInputOutputSettingsComponent::comboBoxChanged (ComboBoxButton* box)
    {
        // indexOf gives -1 in the group that does not hold the box, so that group writes nothing.
        // FX 1 is box 8 of the audio group and writes 274 + 8 = 282.
        for (auto* group : { &midiGroup, &audioGroup })
            if (const int i = group->boxes.indexOf (box); i >= 0)
                processor.getParameterManager().setIntValue (group->firstIndex + i, box->getSelectedId());
    }

    void MorvantaInputOutputSettingsComponent::buttonClicked (juce::Button* button)
    {
        auto& manager = processor.getParameterManager();

        if (button == &midiGroup.useCurrent)
        {
            // copyValue takes the target first, then the source.
            for (int layer = 0; layer < Morvanta::numLayers; ++layer)
                manager.copyValue (firstMidiChannel + layer, Morvanta::getLayerParameterBase (layer) + layerChannelK);
        }
        else if (button == &audioGroup.useCurrent)
        {
            for (int layer = 0; layer < Morvanta::numLayers; ++layer)
                manager.copyValue (firstOutput + layer, Morvanta::getLayerParameterBase (layer) + layerOutputK);

            // The effects follow the layers in the default range: with 8 layers, FX 1 copies 249
            // to 274 + 8 + 0 = 282.
            for (int fx = 0; fx < 3; ++fx)
                manager.copyValue (firstOutput + Morvanta::numLayers + fx, firstEffectOutput + fx);
        }
    }

    // The buttons' widths depend on the look and feel, so they are fitted again before the layout
    // is redone. The constructor calls this for the first layout.
    void MorvantaInputOutputSettingsComponent::lookAndFeelChanged()
    {
        lookAndFeelFollower.noteApplied (*this);
        midiGroup.useCurrent.changeWidthToFitText (20);
        audioGroup.useCurrent.changeWidthToFitText (20);
        resized();
    }

    void MorvantaInputOutputSettingsComponent::resized()
    {
        // The MIDI panel is fitted first because its bottom edge places the audio panel.
        midiGroup.panel.setTopLeftPosition (0, 0);
        midiGroup.panel.setSizeToFit (getWidth(), -1);
        audioGroup.panel.setTopLeftPosition (0, midiGroup.panel.getBottom() + 8);
        audioGroup.panel.setSizeToFit (getWidth(), -1);
    }

    std::unique_ptr<juce::Component> createInputOutputSettingsPage (Morvanta& processor)
    {
        return std::make_unique<MorvantaInputOutputSettingsComponent> (processor);
    }
}
