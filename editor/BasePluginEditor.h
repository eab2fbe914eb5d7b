#pragma once

#include "editor/GUISettingsPage.h"
#include "framework/midi/MidiControl.h"
#include "framework/plugin/BasePlugin.h"
#include "framework/plugin/PersistentEditor.h"
#include "gui/AlertWindow.h"
#include "gui/DefaultResourceCheckBox.h"
#include "gui/DefaultLookAndFeel.h"
#include "gui/FileBrowser.h"
#include "gui/HoverTooltips.h"
#include "gui/KeyboardFocusKeeper.h"
#include "gui/KeyboardPollingHold.h"
#include "gui/ModalComponent.h"
#include "gui/OptionsWindow.h"
#include "gui/StatusBar.h"
#include "gui/TabbedComponentEx.h"
#include "gui/skin/GUIController.h"
#include "gui/skin/ImageMidiKeyboard.h"
#include "gui/skin/SkinHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

class AboutWindow;
class HostParametersComponent;
class MidiControlComponent;
class PresetsSettingsComponent;
class GFXMultiStateButton;
class GFXPanel;
class Skin;

/**
    The plug-in's editor: the skin-drawn main page, the status line under it,
    and the host of every in-editor window (options, about, questions). The
    plug-in makes it once, on the message thread, and keeps it for its life;
    host windows only wrap it, so closing one loses nothing.

    Generic: it knows parameters, events, MIDI learn, presets by kind name and
    skins, nothing of the synthesizer. Everything here runs on the message
    thread; the audio thread reaches it only through the plug-in's MIDI-input
    flag, which the 25 ms tick polls.
*/
class BasePluginEditor : public juce::Component,
                         public PersistentEditor,
                         public SkinHost,
                         public SkinKeyboardHost,
                         public Parameter::Listener,
                         public GUIController::Listener,
                         public MidiControl::Listener,
                         public DefaultResourceCheckBox::Listener,
                         public TabbedComponentEx::Listener,
                         public ModalComponent::Desktop,
                         private juce::Timer,
                         public Qir::AlertWindow::Caller,
                         public BasePlugin::Listener,
                         public GUISettingsPage::Listener
{
public:
    static constexpr int defaultWidth = 800;
    static constexpr int defaultHeight = 600;
    static constexpr int midiLightMs = 175;
    static constexpr const char* skinsFolderName = "Skins";

    BasePluginEditor (BasePlugin& owner, bool skinsEnabled);
    ~BasePluginEditor() override;

    BasePlugin& getPlugin() const noexcept { return plugin; }

    //==============================================================================
    // Start-up (PersistentEditor).
    juce::Component& getEditorComponent() override { return *this; }
    /** Second-stage set-up: settings, the option pages, the first skin. Once. */
    void initialise() override;
    void afterInitialise() override {}
    void createDebugPanel() override {}
    void startEditorTimer (int intervalMs) override;
    void stopEditorTimer() override;
    bool isEditorTimerRunning() const override      { return isTimerRunning(); }
    /** Any thread: the author update of the presets page. */
    void stopWorkers() override;

    //==============================================================================
    // Skins.
    /** Loads the skin (empty name: the built-in one) and shows its main panel; false, with
        nothing changed, when its panel cannot be built. */
    bool applySkin (const juce::String& name);
    /** applySkin for an installed, valid package; anything else changes nothing. The package
        is opened, inflated and digested once: the load applies what the check verified. */
    bool setSkinIfValid (const juce::String& name);
    /** Why the last setSkinIfValid or applySkin refused its skin, e.g. "its digest does not
        match its contents"; empty after one that loaded. */
    const juce::String& getLastSkinProblem() const noexcept { return lastSkinProblem; }

    /** The work of the last skin load, from the check to the panel shown or refused. */
    struct SkinLoadCounts
    {
        int packageOpens = 0, imagesRefused = 0;
        juce::int64 bytesInflated = 0, bytesDigested = 0, decodeUnitsCharged = 0;
    };
    const SkinLoadCounts& getLastSkinLoadCounts() const noexcept { return lastSkinLoad; }
    /** Hides the options window and the panel, says "Loading skin..." and loads the skin at the next tick. */
    void showSkinLoadingMessage (const juce::String& name);
    juce::File getSkinsDirectory() const;
    juce::File getSkinPackageFile (const juce::String& skinName) const override;
    /** The GUI page's skin list, or without a page the packages of the skins directory by name. */
    juce::StringArray getSkinNames() const;
    juce::String getDefaultSkinName (GUISettingsPage* page) const;
    juce::String getCurrentSkinName (GUISettingsPage* page) const;

    const juce::String& getDefaultSkinName() const noexcept { return defaultSkinName; }
    const juce::String& getCurrentSkinName() const noexcept { return currentSkinName; }
    bool areSkinsEnabled() const noexcept { return skinsEnabled; }
    GFXPanel* getMainPanel() const noexcept { return mainPanel.get(); }

    // SkinHost
    juce::String getPluginName() const override       { return plugin.getPluginName(); }
    ParameterManager& getParameterManager() override  { return plugin.getParameterManager(); }
    EventsRegistry& getEventsRegistry() override      { return plugin.getEventsRegistry(); }
    // SkinKeyboardHost: the skin's keyboard plays into the plug-in's own state.
    juce::MidiKeyboardState& getKeyboardState() override { return plugin.getKeyboardState(); }

    //==============================================================================
    // Lookup.
    /** The first direct child of that name, else the same search depth-first in each child. */
    static juce::Component* findChildByName (juce::Component* root, const juce::String& name);
    /** Deep with the recursive flag, else among the direct children only. */
    static juce::Component* findControllerByName (juce::Component* root, const juce::String& name, bool recursive);

    //==============================================================================
    // Layout.
    void updateSize (int width, int newPanelHeight);
    void layoutChildren();
    int getSkinAreaWidth() const  { return getWidth(); }
    int getSkinAreaHeight() const;
    int getPanelHeight() const noexcept { return panelHeight; }
    juce::Rectangle<int> getModalArea() const override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void focusOfChildComponentChanged (FocusChangeType) override  { focusKeeper.childFocusChanged(); }
    void childBoundsChanged (juce::Component* child) override;

    /** Tab moves the keyboard focus through the editor's widgets, but a click
        on something that takes no focus (a knob, a button), or the host giving
        the window the focus, hands it to nothing: no text field starts taking
        the keys, and the editor asks for no X input focus on its behalf. The
        editor is a focus container of its own, so the host window's traverser
        does not pick a widget inside it either. */
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    //==============================================================================
    // Settings and state.
    virtual juce::String getSettingsTagName() const { return elementTagName; }
    virtual bool isSettingsTag (const juce::XmlElement& element) const;
    std::unique_ptr<juce::XmlElement> createSettingsXml() override;
    virtual void loadSettingsXml (const juce::XmlElement& element);
    virtual juce::String getStateTagName() const { return elementTagName; }
    virtual bool isStateTag (const juce::XmlElement& element) const;
    std::unique_ptr<juce::XmlElement> createStateXml() override;
    void loadStateXml (const juce::XmlElement& element) override;

    //==============================================================================
    // Events and preset commands.
    virtual void handleEditorEvent (GUIController* controller, int eventId);
    virtual void controllerValueChanged (GUIController* controller) override;
    void selectLearnParameter (Parameter* parameter);
    void selectLearnTarget (Parameter* parameter);
    virtual void showParameterValue (Parameter* parameter, int priority);

    void selectNextPreset (const juce::String& kind);
    void selectPreviousPreset (const juce::String& kind);
    void savePreset (const juce::String& kind);
    void savePresetAs (const juce::String& kind);
    /** The file that saving the current preset of the collection writes: a legal file
        name from the preset's name, always inside the collection's root folder. */
    juce::File getPresetFileForName (PresetCollection* collection) const;
    void askSaveOrDiscardChanges (const juce::String& kind, int direction);
    void askOverwritePreset (const juce::String& kind, const juce::File& file);
    void alertWindowResult (Qir::AlertWindow* alert, int result) override;
    /** Saves the current preset of the collection to file and says on the status line
        where it went, or that it could not be saved. */
    bool savePresetTo (PresetCollection* collection, const juce::File& file);

    /** A refused file or a failed write, on the status line until something replaces it:
        the next preset loaded or saved does. */
    void showProblem (const juce::String& text);
    static constexpr int problemPriority = 0;

    /** Asks the user for a file to save (asynchronously); an empty file means cancelled.
        Tests replace it to script the user's choice. */
    using FileChoice = std::function<void (const juce::File&)>;
    virtual void chooseFileToSave (const juce::String& title, const juce::File& start,
                                   const juce::String& wildcard, FileChoice onChosen);

    void midiLearnStateChanged (MidiControl* control) override;
    void defaultMapStateChanged (DefaultResourceCheckBox* box) override;
    void tabChanged (TabbedComponentEx* tabs) override;
    void processingModeChanged (BasePlugin* plugin, int mode) override;

    //==============================================================================
    // Product hooks.
    virtual void parameterChanged (Parameter*) {}
    /** The "Processing" page: by default the generic quality page. */
    virtual std::unique_ptr<juce::Component> createProcessingSettingsComponent();
    /** The GUI page: by default the generic skin page. */
    virtual std::unique_ptr<GUISettingsPage> createGUISettingsComponent();
    virtual void guiSettingsPageCreated() {}
    virtual void timerTick();
    /** Whether the last tick found anything on the move (meters, lights, steps); an editor
        whose ticks find nothing for a second ticks at a slower pace until something moves. */
    virtual bool liveDisplayMoved() const { return false; }
    static constexpr int restingTickMs = 100, quietTicksBeforeRest = 40;
    static constexpr int tooltipDelayMs = 850;
    HoverTooltips& getTooltips() noexcept { return tooltips; }
    int getTickIntervalMs() const noexcept { return getTimerInterval(); }
    virtual bool isStatusBarVisible() const { return true; }
    virtual int getPresetNameParameterIndex() const { return -1; }
    /** The product binds its widgets to the freshly loaded main panel here. */
    virtual void bindSkin() {}
    /** Shows the skin's MIDI activity light lit for the given time (no light widget yet in the base). */
    virtual void flashMidiActivityLight (juce::Component& /*light*/, int /*durationMs*/) {}

    void defaultSkinChanged (GUISettingsPage* page) override;
    void currentSkinChanged (GUISettingsPage* page) override;

    //==============================================================================
    StatusBar& getStatusBar() noexcept          { return *statusBar; }
    OptionsWindow& getOptionsWindow() noexcept  { return *optionsWindow; }
    AboutWindow& getAboutWindow() noexcept      { return *aboutWindow; }
    Qir::AlertWindow* getOverwriteQuestion() const noexcept     { return overwriteQuestion.get(); }
    Qir::AlertWindow* getSaveOrDiscardQuestion() const noexcept { return saveOrDiscardQuestion.get(); }
    GUISettingsPage* getGUISettingsPage() const noexcept        { return guiPage.get(); }
    juce::Component* getProcessingPage() const noexcept         { return processingPage.get(); }
    /** The product hands the host parameters page its parameter menu and rows per column. */
    HostParametersComponent* getHostParametersPage() const noexcept;
    MidiControlComponent* getMidiControlPage() const noexcept;
    PresetsSettingsComponent* getPresetsPage() const noexcept;
    GFXMultiStateButton* getMidiLearnButton() const noexcept    { return midiLearnButton; }
    bool isSkinChangePending() const noexcept { return pendingSkin.load() != 0; }

    /** The browser event 1004 shows; not owned. */
    void setPresetBrowser (ModalComponent* browser) noexcept { presetBrowser = browser; }

    DefaultLookAndFeel& getDefaultLookAndFeel() noexcept { return lookAndFeel; }

    // Parameter::Listener
    void parameterValueChanged (Parameter* parameter) override { parameterChanged (parameter); }
    // MidiControl::Listener
    void midiControlParameterMoved (MidiControl* control) override;
    // GUIController::Listener
    void eventTriggered (GUIController* controller, int eventId) override { handleEditorEvent (controller, eventId); }

private:
    void timerCallback() override;
    void chooseStartSkin();
    /** Shows the main panel of a skin whose package was opened (or the built-in skin). */
    bool applyLoadedSkin (Skin& skin);
    void noteSkinLoad (const Skin& skin);
    /** Says why the named skin was refused ("... could not be loaded: <reason>.") until a skin loads. */
    void sayRefusedSkin (const juce::String& name, const juce::String& reason, const juce::String& ending = ".");
    /** What the status line keeps saying while the user goes to fix it (the options opened,
        a page chosen): the problem shown last, then what the last skin load refused. */
    juce::String getStandingProblems() const;
    void showStandingProblems();
    /** Clears what was passing on the status line, but not the problems standing. */
    void clearPassingMessages();
    void paintBackground (juce::Graphics& g);

    // First, so that it is destroyed after every child that uses it.
    DefaultLookAndFeel lookAndFeel;
    BasePlugin& plugin;
    const bool skinsEnabled;

    juce::Image makerLogo, pluginLogo;
    HoverTooltips tooltips { *this, tooltipDelayMs };
    /** The keyboard focus comes back to the editor after its file dialog and never stays on
        a button of the window around it. */
    KeyboardFocusKeeper focusKeeper { *this };
    std::unique_ptr<KeyboardPollingHold::TickPacing> keyboardPacing;
    /** While the tick runs, it also drains the process's lock-free updates: one timer, not two. */
    std::unique_ptr<LockFreeAsyncUpdater::ExternalDrain> updateDrain;
    int activeTickMs = 0, quietTicks = 0;
    void paceTick (bool busy);
    std::unique_ptr<StatusBar> statusBar;
    std::unique_ptr<AboutWindow> aboutWindow;
    std::unique_ptr<OptionsWindow> optionsWindow;
    std::unique_ptr<juce::Component> processingPage;
    std::unique_ptr<GUISettingsPage> guiPage;
    std::unique_ptr<Qir::AlertWindow> overwriteQuestion, saveOrDiscardQuestion;
    std::unique_ptr<FileBrowser> fileBrowser;
    ModalComponent* presetBrowser = nullptr;

    int panelHeight = defaultHeight;
    GFXMultiStateButton* midiLearnButton = nullptr;
    juce::Component* midiActivityLight = nullptr;

    juce::String defaultSkinName, currentSkinName, pendingSkinName, lastSkinProblem;
    // What the last skin load refused (said until a skin loads), and the skin a restored state
    // named but could not show: the state keeps naming it until another skin is shown.
    juce::String skinNotice, refusedStateSkinName;
    SkinLoadCounts lastSkinLoad;
    std::atomic<int> pendingSkin { 0 };
    // How many refused files or states the status line has told of (also those before the editor existed).
    int unreadableInputsShown = 0;
    // The preset changes the tick has seen, and the problem the status line shows until one comes.
    int presetChangesSeen = 0;
    juce::String shownProblem;
    std::unique_ptr<GFXPanel> mainPanel;
    bool initialised = false;

protected:
    /** Shows a question over the editor; it replaces (deletes) the previous one in slot. */
    void showQuestion (std::unique_ptr<Qir::AlertWindow>& slot, std::unique_ptr<Qir::AlertWindow> question);

    /** The option pages that later parts of the editor provide; added when they exist. */
    std::unique_ptr<juce::Component> presetsPage, hostParametersPage, midiControlPage;
    /** The MIDI control page's default-map switch, when that page exists. */
    DefaultResourceCheckBox* midiDefaultMapBox = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BasePluginEditor)
};
