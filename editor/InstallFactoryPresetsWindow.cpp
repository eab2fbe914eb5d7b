/*
 * Builds the first-run window, starts the installer from a button and turns the installer's state
 * into label text. The constructor leaves just the message and the Start button visible. start()
 * shows the other two labels, starts the installer and then the timer; timerCallback() polls until
 * the thread has ended, then puts OK in Start's place and stops the timer. The window asks the
 * installer for its state and sets no callback on it, so the labels change on the message thread.
 */
#include "editor/InstallFactoryPresetsWindow.h"

#include "gui/DefaultLookAndFeel.h"
#include "gui/EmbeddedFonts.h"

namespace MORVANTA
{
    namespace
    {
        // In pixels. The message's two lines share the first height; the second is the progress
        // line's, and also the least the status label gets.
        constexpr int messageHeight = 50, lineHeight = 20;

        /** The editor's look, with labels drawn in their own font (the message is bold). */
        struct OwnFontLookAndFeel : public DefaultLookAndFeel
        {
            juce::Font getLabelFont (juce::Label& label) override { return label.getFont(); }
        };
    }

    MorvantaEditor::InstallFactoryPresetsWindow::InstallFactoryPresetsWindow (Morvanta& processor)
        : WindowComponent ("InstallFactoryPresetsWindow"),
          labelLookAndFeel (std::make_unique<OwnFontLookAndFeel>()),
          installer (processor, processor.getFactoryPresetsArchive())
    {
        setTitle ("Presets initialization");
        setCloseButtonVisible (false);

        // addChildComponent() adds a child without showing it, so each label stays hidden until
        // setVisible() is called on it.
        const auto setUp = [this] (juce::Label& label, bool bold, juce::Justification justification)
        {
            label.setLookAndFeel (labelLookAndFeel.get());
            label.setFont (EmbeddedFonts::makeFont (13.0f, bold));
            label.setJustificationType (justification);
            label.setColour (juce::Label::textColourId, juce::Colours::black);
            addChildComponent (label);
        };

        setUp (messageLabel, true, juce::Justification::centredTop);
        setUp (progressLabel, false, juce::Justification::centredLeft);
        // Results can take two lines (an error names the archive): the label
        // reaches down to the buttons and its text starts at the top.
        setUp (statusLabel, false, juce::Justification::topLeft);
        messageLabel.setText (getMessageText(), juce::dontSendNotification);
        messageLabel.setVisible (true);

        for (auto* button : { &startButton, &okButton })
        {
            button->setWantsKeyboardFocus (false);
            button->addListener (this);
            addChildComponent (*button);
        }

        // Ready to start, as the editor shows it.
        startButton.setVisible (true);
        startButton.setEnabled (true);
        okButton.setEnabled (false);

        setSize (windowWidth, windowHeight);
    }

    MorvantaEditor::InstallFactoryPresetsWindow::~InstallFactoryPresetsWindow()
    {
        // The thread is waited for here, before any member is destroyed. The labels then let go of
        // the look, which they refer to without owning.
        stopTimer();
        installer.stop();

        for (auto* label : { &messageLabel, &progressLabel, &statusLabel })
            label->setLookAndFeel (nullptr);

        startButton.removeListener (this);
        okButton.removeListener (this);
    }

    juce::String MorvantaEditor::InstallFactoryPresetsWindow::getMessageText()
    {
        return "You're running Plix-562 first time and factory presets bank\n"
               "need to be prepared now. It will take just a while...";
    }

    void MorvantaEditor::InstallFactoryPresetsWindow::buttonClicked (juce::Button* button)
    {
        if (button == &startButton)
            start();
        else if (button == &okButton)
            hide();
        else
            WindowComponent::buttonClicked (button);
    }

    void MorvantaEditor::InstallFactoryPresetsWindow::start()
    {
        // Disabled so that a second click cannot start another run. When the run ends the button
        // is hidden, not enabled again, so one window offers one run.
        startButton.setEnabled (false);
        progressLabel.setVisible (true);
        statusLabel.setVisible (true);
        progressLabel.setText ("Progress: 0%", juce::dontSendNotification);
        statusLabel.setText ({}, juce::dontSendNotification);

        // timerCallback() takes "not running" to mean "finished", so the timer may run only once
        // the installer has been started. A run shorter than the first 50 ms is still reported, by
        // the first tick.
        installer.start();
        startTimer (timerIntervalMs);
    }

    void MorvantaEditor::InstallFactoryPresetsWindow::timerCallback()
    {
        if (installer.isRunning())
        {
            progressLabel.setText ("Progress: " + juce::String (installer.getProgress()) + "%", juce::dontSendNotification);
            statusLabel.setText (installer.getCurrentEntryName(), juce::dontSendNotification);
            return;
        }

        // The thread has ended: what it left is final.
        startButton.setVisible (false);
        okButton.setVisible (true);
        okButton.setEnabled (true);
        progressLabel.setVisible (false);
        statusLabel.setText (installer.getResultText(), juce::dontSendNotification);
        stopTimer();
    }

    // childBoundsChanged() calls this as well, so moving a child here enters it again. That
    // settles because setBounds() reports only real changes and the same content area gives the
    // same positions.
    void MorvantaEditor::InstallFactoryPresetsWindow::resized()
    {
        WindowComponent::resized();

        const auto content = getContentArea();
        const int x = content.getX(), y = content.getY(), w = content.getWidth(), h = content.getHeight();

        messageLabel.setBounds (x, y, w, messageHeight);
        progressLabel.setBounds (x, messageLabel.getBottom(), w, lineHeight);

        // Both buttons stand at the bottom, placed by Start's height; jmin() keeps the top inside
        // the content when the button is taller than it. With h = 160 and a button 24 high,
        // buttonTop is y + 136, statusTop is y + 70 and the status label gets 66 pixels.
        const int buttonTop = y + h - juce::jmin (h, startButton.getHeight());
        const int statusTop = progressLabel.getBottom();
        statusLabel.setBounds (x, statusTop, w, juce::jmax (lineHeight, buttonTop - statusTop));

        for (auto* button : { &startButton, &okButton })
            button->setTopLeftPosition (x + (w - button->getWidth()) / 2, buttonTop);
    }
}
