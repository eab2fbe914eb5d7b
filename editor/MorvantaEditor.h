#pragma once

#include "editor/BasePluginEditor.h"
#include "editor/pages/MorvantaGUISettingsComponent.h"
#include "gui/ModulationMatrixView.h"
#include "framework/parameters/ParameterPadlock.h"
#include "gui/PopupMenuEx.h"
#include "gui/WindowComponent.h"
#include "gui/skin/GFXDisplay.h"
#include "gui/skin/GFXToggleButton.h"
#include "processor/Morvanta.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class GFXAnimation;
class GFXButton;
class GFXKnob;
class GFXMultiStateButton;
class GFXSwitch;
class ImageMidiKeyboard;
class ModWheel;
class NoteDisplay;
class NumericDisplay;
class PitchBender;

namespace MORVANTA
{
    /**
        The synthesizer's editor: the base editor specialised for the
        eight-layer processor. The processor makes it once, on the message
        thread; host windows only wrap it.

        The skin names its widgets; bindSkin finds them after every skin load
        and keeps typed, non-owning references (null when missing or of another
        class), which the updates below bring into the state the parameters
        call for. Windows that are not part of this class (preset browsers,
        preset settings dialogs, the In/Out page, the first-run installer) come
        from WindowFactories; a factory that gives null leaves its window out.

        The processor's wheel notifications arrive on the audio thread and only
        raise an atomic flag, which the 25 ms tick consumes.
    */
    class MorvantaEditor : public BasePluginEditor,
                           public juce::Button::Listener,
                           public GFXDisplayListener,
                           public ParameterPadlock::Listener,
                           public Morvanta::Listener,
                           public PopupMenuEx::Listener,
                           public MorvantaGUISettingsComponent::Listener
    {
    public:
        enum View { synthesisView = 0, matrixView = 1, mixerView = 2 };
        static constexpr int numViews = 3;
        static constexpr int numLayers = Morvanta::numLayers;
        static constexpr int numSteps = 16;
        static constexpr int numEffectTypes = 9;
        static constexpr int numVocalTypes = 6;
        static constexpr int numPresetKinds = Morvanta::numPresetKinds;

        /** The parameters the editor watches, in the order it registers with them. */
        static constexpr int watchedParameters[] = { 4, 261, 18, 256, 115, 122, 141, 10, 14, 241, 46, 9 };

        /** Makers of the windows that live in other parts of the editor; any may be empty or give null. */
        struct WindowFactories
        {
            /** kind 0: "Global Preset Settings", 1: "Timbre Preset Settings". */
            std::function<std::unique_ptr<WindowComponent> (Morvanta&, int kind)> presetSettingsDialog;
            /** One per preset kind (Morvanta::PresetKind) that has a collection; refreshes its own list. */
            std::function<std::unique_ptr<WindowComponent> (Morvanta&, PresetCollection&, int kind)> presetBrowser;
            std::function<std::unique_ptr<juce::Component> (Morvanta&)> inputOutputPage;
            std::function<std::unique_ptr<juce::Component> (Morvanta&)> processingPage;
            std::function<std::unique_ptr<GUISettingsPage> (MorvantaEditor&)> guiPage;
            /** The first-run installer, shown with its "Start" button ready. */
            std::function<std::unique_ptr<ModalComponent> (Morvanta&)> installerWindow;
        };

        /** The first-run window that unpacks the factory presets (InstallFactoryPresetsWindow.h). */
        class InstallFactoryPresetsWindow;

        /** What the shipped plug-in uses. */
        static WindowFactories defaultWindowFactories();

        explicit MorvantaEditor (Morvanta& processor, WindowFactories factories = defaultWindowFactories());
        ~MorvantaEditor() override;

        /** Any thread: the first-run installer's thread too. */
        void stopWorkers() override;

        Morvanta& getProcessor() noexcept { return processor; }

        //==============================================================================
        /** The skin's named widgets; all null until bindSkin finds them. */
        struct SkinElements
        {
            std::array<GFXPanel*, numViews> viewPanels {};
            std::array<GFXMultiStateButton*, numViews> viewButtons {};   // by view: synth, matrix, mixer
            std::array<GFXPanel*, numEffectTypes> effectPanels {};
            std::array<GFXMultiStateButton*, numLayers> layerSelectButtons {}, layerPadlockButtons {};
            GFXPanel* bottomPanel = nullptr;
            GFXPanel* bottomPanelNoKeyboard = nullptr;
            ImageMidiKeyboard* keyboard = nullptr;
            PitchBender* pitchBender = nullptr;
            ModWheel* modWheel = nullptr;
            NoteDisplay* zoneBeginningDisplay = nullptr;
            NoteDisplay* zoneEndDisplay = nullptr;
            NumericDisplay* polyphonyVoicesDisplay = nullptr;
            NumericDisplay* unisonoVoicesDisplay = nullptr;
            std::array<GFXKnob*, 2> lfoRateKnobs {};
            std::array<GFXSwitch*, 2> lfoNoteRateSwitches {};
            NumericDisplay* delayTimeRightNominator = nullptr;
            NumericDisplay* delayTimeRightDenominator = nullptr;
            GFXSwitch* delayRightScaleSwitch = nullptr;
            std::array<GFXDisplay*, numPresetKinds> presetNameDisplays {};   // global, timbre, arpe, FX1, FX2
            std::array<GFXDisplay*, numLayers> layerPresetNames {};
            GFXMultiStateButton* arpePadlockButton = nullptr;
            GFXMultiStateButton* arpeLengthButton = nullptr;
            std::array<GFXMultiStateButton*, numSteps> lengthRow1 {}, lengthRow2 {};
            std::array<GFXToggleButton*, numSteps> gateSteps {}, tieSteps {};
            std::array<GFXAnimation*, numLayers> leftMeters {}, rightMeters {}, leftClips {}, rightClips {};
            std::array<GFXAnimation*, 6> fxClips {};
            std::array<GFXAnimation*, 2> lfoRateAnimations {};
            std::array<ModulationMatrixView*, numLayers> matrices {};
            GFXMultiStateButton* insertEffectButton = nullptr;
            GFXButton* vowelVocalButton = nullptr;
        };

        /** The names bindSkin looks up, in lookup order. */
        static const juce::StringArray& getSkinElementNames();
        const SkinElements& getSkinElements() const noexcept { return skin; }
        /** The widget bound under a name of the table, or null. */
        juce::Component* getBoundSkinElement (const juce::String& name) const;
        int getNumBoundSkinElements() const;

        void bindSkin() override;

        // The updates that the binding runs and that later changes run again.
        void setCurrentView (int view);
        int getCurrentView() const noexcept { return currentView; }
        void updateViewButtons();
        void updateLayerSelectButtons();
        /** The select buttons and matrices for a value of parameter 256: 1..8 select a layer, anything else none. */
        void showSelectedLayer (int layerParameterValue);
        void updateInsertEffect();
        void showZonePrompt (int state);
        void updateLfoSync();
        void updateLayerPadlockButtons();
        void updateArpePadlockButton();
        void setArpeLengthEditing (bool editing);
        bool isArpeLengthEditing() const noexcept { return arpeLengthEditing; }
        void updateArpeButtons();
        /** The step rows for an arpeggio length: steps up to it lit and enabled (none for 0 or less). */
        void showArpeggioLength (int length);
        void updateArpeStepLeds();
        void updateKeyboardChannel (int channel);
        void updateKeyboardForLayer();
        void updateWheels();
        void updateLayout();
        void updateDelayRightTime();
        /** While the right delay time is linked, its fields follow the left time (every tick). */
        void showLinkedDelayTime();
        static constexpr int delayLeftNumeratorIndex = 236, delayLeftDenominatorIndex = 237, delayRightLinkedIndex = 241;
        void setKeyboardVisible (bool visible);
        bool isKeyboardVisible() const noexcept { return keyboardVisible; }

        //==============================================================================
        WindowComponent* getPresetBrowser (int kind) const noexcept;
        WindowComponent* getPresetSettingsDialog (int kind) const noexcept;
        ModalComponent* getInstallerWindow() const noexcept { return installer.get(); }
        juce::Component* getInputOutputPage() const noexcept { return inputOutputPage.get(); }
        PopupMenuEx& getInsertEffectMenu() noexcept          { return insertEffectMenu; }
        PopupMenuEx& getVocalTypeMenu() noexcept             { return vocalTypeMenu; }
        const PopupMenuEx& getCommonControllerMenu() const noexcept  { return commonControllerMenu; }
        const PopupMenuEx& getVelocityMenu() const noexcept          { return velocityMenu; }
        const PopupMenuEx& getUnknownControllerMenu() const noexcept { return unknownControllerMenu; }
        /** The host-slot menu that the "Parameters" page's slot list shows. */
        const PopupMenuEx& getHostSlotMenu() const noexcept          { return hostSlotMenu; }
        int getHostParametersRowsPerColumn() const noexcept          { return hostParametersRowsPerColumn; }
        bool areWheelsPendingUpdate() const noexcept { return wheelsChanged.load(); }

        //==============================================================================
        // Base editor hooks.
        void parameterChanged (Parameter* parameter) override;
        void handleEditorEvent (GUIController* controller, int eventId) override;
        std::unique_ptr<juce::Component> createProcessingSettingsComponent() override;
        std::unique_ptr<GUISettingsPage> createGUISettingsComponent() override;
        void timerTick() override;
        bool liveDisplayMoved() const override { return liveMoved; }
        int getPresetNameParameterIndex() const override { return 2; }

        // Listeners.
        void buttonClicked (juce::Button* button) override;
        void displayTextChanged (GFXDisplay* display) override;
        void padlockChanged (ParameterPadlock* padlock) override;
        void popupMenuItemChosen (PopupMenuEx* menu, int itemId, bool itemWasTicked) override;
        /** Audio thread: only raise the flag that the tick consumes. */
        void pitchWheelMoved() override { wheelsChanged.store (true); }
        void modWheelMoved() override   { wheelsChanged.store (true); }

        //==============================================================================
        // Live display and keyboard strip (MorvantaEditorLiveDisplay.cpp).
        void guiSettingsPageCreated() override;
        std::unique_ptr<juce::XmlElement> createSettingsXml() override;
        void loadSettingsXml (const juce::XmlElement& element) override;
        std::unique_ptr<juce::XmlElement> createStateXml() override;
        void loadStateXml (const juce::XmlElement& element) override;
        void keyboardVisibilityChanged (MorvantaGUISettingsComponent* page) override;
        void keyboardVisibilityApplied (MorvantaGUISettingsComponent* page) override;

        /** Shows or hides the keyboard strip (nothing when it already is) and ticks the GUI page's box. */
        void applyKeyboardVisibility (bool visible);
        bool isDefaultKeyboardVisible() const noexcept { return defaultKeyboardVisible; }
        /** The polyphony and unison counts blink while the layer would need more than 32 voices. */
        void updateVoiceCountWarning();
        /** The kind's browser goes to the current preset; for the initial preset, to its folder. */
        void showCurrentPresetInBrowser (int kind);

        //==============================================================================
        // The user's actions on the skin: events, clipboard, MIDI learn and status
        // texts (MorvantaEditorEvents.cpp).
        void controllerValueChanged (GUIController* controller) override;
        void alertWindowResult (Qir::AlertWindow* alert, int result) override;
        void processingModeChanged (BasePlugin* plugin, int mode) override;

        /** The current layer's timbre or arpeggio settings into the editor's own clipboard. */
        void copyTimbreToClipboard();
        void copyArpeToClipboard();
        /** Asks before pasting into the current layer; with an empty clipboard only says so. */
        void askPasteTimbre();
        void askPasteArpe();
        Qir::AlertWindow* getPasteTimbreQuestion() const noexcept { return pasteTimbreQuestion.get(); }
        Qir::AlertWindow* getPasteArpeQuestion() const noexcept   { return pasteArpeQuestion.get(); }

        /** The collection kind name of a Morvanta::PresetKind ("Presets", "Timbres", ...), empty for others. */
        static juce::String getPresetKindName (int kind);

    private:
        bool handlePresetEvent (int eventId);
        void toggleLayerSwitch (int layer, int k);
        void switchExclusively (int layer, int k);
        void stepCurrentLayerValue (int index);
        void showMenuOver (PopupMenuEx& menu, juce::Component* button, juce::Rectangle<int> fallback, int placement, int widening);
        void askPaste (const Preset* clipboard, std::unique_ptr<Qir::AlertWindow>& question, const juce::String& text);

        /** The tick's own part: what the processor changed since the last tick. */
        void updateLiveDisplay();
        void updateMixerLights();
        void updateSynthesisLights();
        void showCurrentLayer();
        void showBuildNumberOnCommand (const juce::String& timbreName);

        MorvantaGUISettingsComponent* keyboardPage = nullptr;   // the GUI page this editor listens to

    private:
        void buildWindows();
        void lookUpSkinElements();
        void attachSkinListeners();
        void detachSkinListeners();
        ParameterManager& parameters() { return processor.getParameterManager(); }

        Morvanta& processor;
        const WindowFactories factories;
        int currentView = synthesisView;
        std::unique_ptr<WindowComponent> globalPresetSettings, timbrePresetSettings;
        std::array<std::unique_ptr<WindowComponent>, numPresetKinds> presetBrowsers;
        SkinElements skin;
        juce::Array<std::pair<juce::String, juce::Component*>> boundElements;
        PopupMenuEx insertEffectMenu, vocalTypeMenu;
        bool arpeLengthEditing = false;
        GFXToggleButtonGroup gateStepGroup, tieStepGroup;
        std::unique_ptr<Preset> clipboardTimbre, clipboardArpe;
        std::unique_ptr<Qir::AlertWindow> pasteTimbreQuestion, pasteArpeQuestion;
        std::unique_ptr<juce::Component> inputOutputPage;
        std::array<float, 16> meterLevels {};
        std::array<bool, 16> clipFlags {};
        std::array<bool, 6> fxClipFlags {};
        std::array<bool, 16> signalFlags {};
        // What the last ticks showed, to tell a moving display from a still one.
        std::array<float, 16> shownMeterLevels {};
        std::array<bool, 16> shownClipFlags {}, shownSignalFlags {};
        std::array<bool, 6> shownFxClipFlags {};
        int shownArpeStep = -2;
        bool liveMoved = false;

        /** Takes what a tick polled; anything different from the last tick counts as a move. */
        template <typename Array>
        void noteMoved (Array& shown, const Array& polled)
        {
            if (shown != polled)
            {
                liveMoved = true;
                shown = polled;
            }
        }

        std::atomic<bool> wheelsChanged { false };
        std::unique_ptr<ModalComponent> installer;
        PopupMenuEx commonControllerMenu, velocityMenu, unknownControllerMenu;
        PopupMenuEx hostSlotMenu;
        int hostParametersRowsPerColumn = 0;
        bool keyboardVisible = true, defaultKeyboardVisible = true;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorvantaEditor)
    };
}
