#pragma once

#include "gui/ComponentRow.h"
#include "gui/LookAndFeelFollower.h"
#include "gui/ModalTextEditor.h"
#include "gui/PanelComponent.h"
#include "gui/WindowComponent.h"
#include "gui/skin/TextInput.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

class BasePlugin;

/**
    The "Presets" options page: the author name that new presets are stamped
    with, where the presets live, and "Update presets", which rewrites the
    author of all of the user's own presets in a background thread while a
    window shows the progress and offers to cancel.
*/
class PresetsSettingsComponent : public juce::Component,
                                 public juce::Button::Listener,
                                 public ModalTextEditor::ModalListener
{
public:
    class UpdateAuthorWindow;

    explicit PresetsSettingsComponent (BasePlugin* plugin);
    ~PresetsSettingsComponent() override;

    void buttonClicked (juce::Button*) override;
    void modalTextCommitted (ModalTextEditor*) override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override { lookAndFeelFollower.parentChanged (*this); }
    void resized() override;

    TextInput& getAuthorInput() noexcept          { return authorInput; }
    juce::TextButton& getUpdateButton() noexcept  { return updateButton; }
    juce::Label& getDirectoryLabel() noexcept     { return directoryLabel; }
    UpdateAuthorWindow& getUpdateWindow() noexcept { return *updateWindow; }

private:
    BasePlugin* plugin;
    PanelComponent authorPanel { "Author" };
    ComponentRow authorRow { ComponentRow::horizontal, ComponentRow::alignCentre };
    TextInput authorInput;
    juce::TextButton updateButton { "Update presets" };
    juce::Label directoryLabel;
    std::unique_ptr<UpdateAuthorWindow> updateWindow;
    LookAndFeelFollower lookAndFeelFollower;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetsSettingsComponent)
};

//==============================================================================
/**
    "Updating own presets": runs the author rewrite on its own thread,
    "UpdateAuthorThread", and polls its progress every 50 ms. Progress and the
    completion flag are atomics, the current preset's name is shared under a
    lock. The thread is asked to stop and waited for before the window goes.
*/
class PresetsSettingsComponent::UpdateAuthorWindow : public WindowComponent,
                                                     private juce::Timer,
                                                     private juce::Thread
{
public:
    static constexpr const char* threadName = "UpdateAuthorThread";
    static constexpr int threadPriority = 4;
    static constexpr int timerIntervalMs = 50;

    explicit UpdateAuthorWindow (BasePlugin* plugin);
    ~UpdateAuthorWindow() override;

    void startUpdateAuthor();
    bool isUpdating() const { return isThreadRunning(); }
    /** Any thread: asks the thread to stop and waits until it has ended (it is never killed). */
    void stopUpdateAuthor();

    void buttonClicked (juce::Button*) override;
    void resized() override;

    int getProgress() const noexcept     { return progress.load(); }
    bool isCompleted() const noexcept    { return completed.load() != 0; }
    juce::String getCurrentName() const;

    juce::Label& getMessageLabel() noexcept   { return messageLabel; }
    juce::Label& getProgressLabel() noexcept  { return progressLabel; }
    juce::Label& getFileLabel() noexcept      { return fileLabel; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }
    juce::TextButton& getOkButton() noexcept  { return okButton; }

    /** Runs the window's 50 ms poll now (the timer calls it). */
    void poll();

    /** Called on the update thread after each preset (tests pace the run with it). */
    std::function<void (int presetsDone)> onPresetUpdated;

private:
    void run() override;
    void timerCallback() override { poll(); }

    BasePlugin* plugin;
    ComponentRow buttonRow { ComponentRow::horizontal, ComponentRow::alignEnd };
    juce::TextButton cancelButton { "Cancel" }, okButton { "OK" };
    juce::Label messageLabel, progressLabel, fileLabel;
    std::atomic<int> progress { 0 }, completed { 0 };
    juce::CriticalSection nameLock;
    juce::String currentName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateAuthorWindow)
};
