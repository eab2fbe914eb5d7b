#pragma once

#include "editor/FactoryPresetsInstaller.h"
#include "editor/MorvantaEditor.h"
#include "gui/TextButtonEx.h"

#include <memory>

namespace MORVANTA
{
    /**
        The first-run window the editor shows while every preset folder is
        empty. "Start" unpacks the factory preset archive into the user data
        folder through a FactoryPresetsInstaller (a thread of its own); a 50 ms
        timer shows its progress and the entry being written, then the result,
        and "OK" closes the window.

        The timer is the only reader of the installer's state: the progress
        and the outcome are atomics, the entry name is read under its lock,
        and the result text only once the thread has ended.
    */
    class MorvantaEditor::InstallFactoryPresetsWindow : public WindowComponent,
                                                        private juce::Timer
    {
    public:
        static constexpr int windowWidth = 420, windowHeight = 200;
        static constexpr int timerIntervalMs = 50;

        explicit InstallFactoryPresetsWindow (Morvanta& processor);
        /** Asks the installer to stop and waits until it has (milliseconds: it is never killed). */
        ~InstallFactoryPresetsWindow() override;

        static juce::String getMessageText();

        TextButtonEx& getStartButton() noexcept    { return startButton; }
        TextButtonEx& getOkButton() noexcept       { return okButton; }
        juce::Label& getMessageLabel() noexcept    { return messageLabel; }
        juce::Label& getProgressLabel() noexcept   { return progressLabel; }
        juce::Label& getStatusLabel() noexcept     { return statusLabel; }
        FactoryPresetsInstaller& getInstaller() noexcept { return installer; }

        bool dimsBackground() const override { return true; }
        void buttonClicked (juce::Button*) override;
        void resized() override;
        void childBoundsChanged (juce::Component*) override { resized(); }

    private:
        void start();
        void timerCallback() override;

        TextButtonEx startButton { "Start" }, okButton { "OK" };
        std::unique_ptr<juce::LookAndFeel> labelLookAndFeel;   // outlives the labels
        juce::Label messageLabel, progressLabel, statusLabel;
        FactoryPresetsInstaller installer;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstallFactoryPresetsWindow)
    };
}
