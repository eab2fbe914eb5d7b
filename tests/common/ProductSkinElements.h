/*
 * Builds one flat list of name and tag pairs, grouped by tag and kind of control, not by layer.
 * Two local helpers do the appending: one takes names spelled out in full, the other generates
 * numbered runs from a prefix, a suffix and a count. Both write into the same local vector, which
 * is returned by value, so callers share no state and may change their copy.
 */
#pragma once

// Every element the synthesizer's editor binds from a skin, with the widget tag
// its table asks for (written independently of the editor's own list). Shared
// by the skin fixture of the editor tests and the check of the generated skins.

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace productskin
{
    // In each pair the element name comes first and the widget tag second, the reverse of the
    // helpers' argument order below.
    inline std::vector<std::pair<juce::String, juce::String>> productSkinElements()
    {
        std::vector<std::pair<juce::String, juce::String>> elements;
        // Captures the vector by reference, so each call appends in place and the order of calls
        // is the order of the result.
        const auto add = [&elements] (const juce::String& tag, std::initializer_list<const char*> names)
        {
            for (auto* name : names)
                elements.emplace_back (name, tag);
        };
        const auto numbered = [&elements] (const juce::String& tag, const juce::String& prefix, const juce::String& suffix, int count)
        {
            // Numbers start at 1, include count and have no leading zeros: "Layer", "SelectButton"
            // and 8 give Layer1SelectButton to Layer8SelectButton.
            for (int i = 1; i <= count; ++i)
                elements.emplace_back (prefix + juce::String (i) + suffix, tag);
        };

        add ("Panel", { "SynthesisPanel", "ModulationMatrixPanel", "MixerPanel", "BypassPanel", "ChorusPanel", "FlangerPanel",
                        "StringEnsemblePanel", "PhaserPanel", "VowelFilterPanel", "DistortionPanel", "DecimatorPanel",
                        "TremoloPanel", "BottomPanel", "BottomPanelNoKeyboard" });
        add ("MultiStateButton", { "SelectViewSynthButton", "SelectViewMixerButton", "SelectViewFMMButton",
                                   "ArpePadlockButton", "ArpeLengthButton", "InsertEffectButton" });
        numbered ("MultiStateButton", "Layer", "SelectButton", 8);
        numbered ("MultiStateButton", "Layer", "PadlockButton", 8);
        add ("MidiKeyboard", { "Keyboard" });
        add ("PitchBender", { "PitchBender" });
        add ("ModWheel", { "ModWheel" });
        add ("NoteDisplay", { "ZoneBeginningDisplay", "ZoneEndDisplay" });
        add ("NumericDisplay", { "PolyphonyVoicesDisplay", "UnisonoVoicesDisplay", "FX2DelayTimeRightNominator",
                                 "FX2DelayTimeRightDenominator" });
        add ("Knob", { "LFO1RateKnob", "LFO2RateKnob" });
        add ("Switch", { "LFO1NoteRateSwitch", "LFO2NoteRateSwitch", "FX2DelayRightScaleSwitch" });
        add ("Display", { "GlobalPresetNameDisplay", "TimbreNameDisplay", "ArpePresetNameDisplay", "FX1PresetNameDisplay",
                          "FX2PresetNameDisplay" });
        numbered ("Display", "Layer", "PresetName", 8);
        // The row digit belongs to the prefix and only the step is counted, giving
        // ArpeLengthRow1Step1Button to ArpeLengthRow1Step16Button; the second row therefore needs
        // its own call.
        numbered ("MultiStateButton", "ArpeLengthRow1Step", "Button", 16);
        numbered ("MultiStateButton", "ArpeLengthRow2Step", "Button", 16);
        numbered ("ToggleButton", "ArpeGateStep", "Button", 16);
        numbered ("ToggleButton", "ArpeTieStep", "Button", 16);
        // All eight left meters come before the right ones, so a layer's pair sits eight places
        // apart in the list.
        numbered ("Animation", "Layer", "LeftVUMeter", 8);
        numbered ("Animation", "Layer", "RightVUMeter", 8);
        numbered ("Animation", "Layer", "LeftClip", 8);
        numbered ("Animation", "Layer", "RightClip", 8);
        add ("Animation", { "FX1ClipLeft", "FX1ClipRight", "FX2ClipLeft", "FX2ClipRight", "FX3ClipLeft", "FX3ClipRight",
                            "LFO1RateAnim", "LFO2RateAnim" });
        add ("Button", { "VowelVocalButton" });
        numbered ("", "ModulationMatrixLayer", "", 8);   // made in code: the skin factory has no matrix table
        return elements;
    }
}
