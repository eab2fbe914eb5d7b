#pragma once

#include "editor/presets/PresetBrowserWindow.h"
#include "framework/notes/IncomingNoteFilter.h"
#include "framework/parameters/Parameter.h"
#include "framework/parameters/ParameterPadlock.h"
#include "gui/PanelComponent.h"
#include "gui/PianoRollMidiKeyboard.h"
#include "gui/skin/GFXToggleButton.h"

#include <array>
#include <atomic>

namespace MORVANTA
{
    class Morvanta;

    /**
        The global preset browser: the base window over a strip that shows the
        eight layers' key zones on a keyboard, and two rows of padlock toggles
        per layer ("Layer": its timbre, "Arpe": its arpeggiator).

        Parameter changes may come from any thread (automation, MIDI learn) and
        notes from the audio thread: off the message thread they only raise
        atomic flags, which a 25 ms timer consumes.
    */
    class GlobalPresetBrowserComponent : public PresetBrowserWindow,
                                         public ParameterPadlock::Listener,
                                         public Parameter::Listener,
                                         public IncomingNoteFilter::Listener,
                                         private juce::Timer
    {
    public:
        static constexpr int numLayers = 8;
        static constexpr int keyboardHeight = 102;

        class LayersLayoutMidiKeyboard;

        GlobalPresetBrowserComponent (Morvanta* processor, PresetCollection* collection);
        ~GlobalPresetBrowserComponent() override;

        LayersLayoutMidiKeyboard& getLayoutKeyboard() noexcept { return *layoutKeyboard; }
        GFXToggleButton& getTimbreLockButton (int layer) noexcept { return *timbreLocks.getUnchecked (layer); }
        GFXToggleButton& getArpeLockButton (int layer) noexcept   { return *arpeLocks.getUnchecked (layer); }
        juce::Component& getLockPanel() noexcept                  { return lockPanel; }

        void buttonClicked (juce::Button*) override;
        void resized() override;
        void lookAndFeelChanged() override;
        /** The strip polls its flags only while the browser is shown. */
        void visibilityChanged() override;

        /** A padlock changed: its button follows. */
        void updateLockButton (ParameterPadlock* padlock);
        void padlockChanged (ParameterPadlock* padlock) override { updateLockButton (padlock); }
        void parameterValueChanged (Parameter*) override;
        void filteredNoteOn (IncomingNoteFilter*, int, int, float) override   { notesChanged = true; }
        void filteredNoteOff (IncomingNoteFilter*, int, int, float) override  { notesChanged = true; }

        /** Applies what the flags say changed (the timer's work, callable at once). */
        void applyPendingChanges();

    protected:
        int getBrowserBottomReserve (int browserHeight) const override;

    private:
        void timerCallback() override { applyPendingChanges(); }
        void applyLayerParameter (int layer, int offset);
        void updateActiveLayers();

        Morvanta* const processor;
        std::unique_ptr<LayersLayoutMidiKeyboard> layoutKeyboard;
        ComponentRow stripRow { ComponentRow::horizontal, ComponentRow::alignEnd };
        PanelComponent lockPanel;
        ComponentRow lockContent { ComponentRow::vertical, ComponentRow::alignCentre };
        ComponentRow numberRow { ComponentRow::horizontal, ComponentRow::alignStart };
        ComponentRow timbreRow { ComponentRow::horizontal, ComponentRow::alignStart };
        ComponentRow arpeRow { ComponentRow::horizontal, ComponentRow::alignStart };
        juce::OwnedArray<juce::Label> numberLabels;
        juce::Label layerCaption { {}, "Layer" }, arpeCaption { {}, "Arpe" };
        juce::OwnedArray<GFXToggleButton> timbreLocks, arpeLocks;
        GFXToggleButtonGroup timbreGroup, arpeGroup;

        std::atomic<bool> notesChanged { false }, parametersChanged { false };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalPresetBrowserComponent)
    };

    //==============================================================================
    /** The keyboard with a bar per enabled layer under its key zone, and a legend per layer. */
    class GlobalPresetBrowserComponent::LayersLayoutMidiKeyboard : public juce::Component
    {
    public:
        static constexpr int legendColourId = 0x0F004000;
        /** The legends' row under the zone bars, and the text in it. */
        static constexpr int legendHeight = 14, legendFontHeight = 12;

        struct Layer
        {
            juce::String name;
            int lowKey = 0, highKey = 127;
            bool enabled = false, active = false;
        };

        class LayerLegend;

        explicit LayersLayoutMidiKeyboard (juce::MidiKeyboardState& state);
        ~LayersLayoutMidiKeyboard() override;

        static juce::Colour getLayerColour (int layer);

        void setLayerActive (int layer, bool active);
        void setLayerName (int layer, const juce::String& name);
        void setLayerEnabled (int layer, bool enabled);
        /** Out of 0..127 ignored; a low key above the high key swaps them. */
        void setLowKey (int layer, int key);
        void setHighKey (int layer, int key);

        const Layer& getLayer (int layer) const noexcept { return layers[(size_t) (layer & 7)]; }
        LayerLegend& getLegend (int layer) noexcept      { return *legends.getUnchecked (layer); }
        int getHoveredLayer() const noexcept             { return hoveredLayer; }
        void setHoveredLayer (int layer);
        PianoRollMidiKeyboard& getKeyboard() noexcept    { return keyboard; }

        /** The horizontal span of a layer's zone on the keyboard. */
        juce::Range<int> getZoneSpan (int layer) const;

        void resized() override;
        void paint (juce::Graphics&) override;

    private:
        void setZoneKey (int layer, int key, bool high);

        PianoRollMidiKeyboard keyboard;
        std::array<Layer, 8> layers;
        juce::OwnedArray<LayerLegend> legends;
        int hoveredLayer = -1;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LayersLayoutMidiKeyboard)
    };

    /** A colour square and the layer's preset name; hovering it highlights the layer's zone. */
    class GlobalPresetBrowserComponent::LayersLayoutMidiKeyboard::LayerLegend : public juce::Component
    {
    public:
        LayerLegend (LayersLayoutMidiKeyboard& owner, int index);

        /** The text shown: the name, or "- empty -". */
        juce::String getDisplayText() const;
        /** The text's font: as tall as the legend allows, so no letter is cut at its foot. */
        juce::Font getTextFont() const;

        void paint (juce::Graphics&) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;

        juce::String name;
        bool enabled = false, active = false;

    private:
        LayersLayoutMidiKeyboard& owner;
        const int index;
    };
}
