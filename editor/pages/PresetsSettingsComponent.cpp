/*
 * Lets the user edit the author name held by the plugin and rewrite that author across the preset
 * collections without blocking the interface. Text committed in the field goes straight to the
 * plugin, while the button opens a child window that starts a low-priority thread and a timer. The
 * thread reports through two atomics and a name kept under a lock. On each tick, poll() copies
 * these into the labels, so run() itself touches no component. When poll() finds the thread ended,
 * it stops the timer, swaps the enabled button and shows whether the run completed or was
 * cancelled.
 */
#include "editor/pages/PresetsSettingsComponent.h"

#include "framework/plugin/BasePlugin.h"
#include "gui/EmbeddedFonts.h"

namespace
{
    constexpr int rowHeight = 20, spacing = 6;
    constexpr int windowWidth = 400, windowHeight = 300;
    constexpr int labelHeight = 50;
}

PresetsSettingsComponent::PresetsSettingsComponent (BasePlugin* p) : plugin (p)
{
    jassert (plugin != nullptr);

    authorInput.setText (plugin->getAuthor());
    authorInput.setEditMode (false, true);
    authorInput.addEditorListener (this);
    updateButton.setWantsKeyboardFocus (false);
    updateButton.addListener (this);

    authorRow.setSpacing (spacing);
    authorRow.addAndMakeVisible (authorInput);
    authorRow.addAndMakeVisible (updateButton);
    authorPanel.setContentComponent (&authorRow, false);
    addAndMakeVisible (authorPanel);

    directoryLabel.setFont (EmbeddedFonts::makeFont (13.0f));
    directoryLabel.setText ("Presets directory: " + plugin->getUserDataFolder().getFullPathName(), juce::dontSendNotification);
    addAndMakeVisible (directoryLabel);

    updateWindow = std::make_unique<UpdateAuthorWindow> (plugin);
    // Added hidden: the button handler takes the window's visibility as the sign that it is
    // already open.
    addChildComponent (*updateWindow);

    lookAndFeelChanged();
}

PresetsSettingsComponent::~PresetsSettingsComponent()
{
    updateButton.removeListener (this);
    // The window stops its thread before anything it reads goes.
    updateWindow.reset();
}

void PresetsSettingsComponent::buttonClicked (juce::Button* button)
{
    // A click while the window is showing does nothing, so its result message is not wiped by a
    // new run.
    if (button == &updateButton && ! updateWindow->isVisible())
        updateWindow->startUpdateAuthor();
}

void PresetsSettingsComponent::modalTextCommitted (ModalTextEditor* source)
{
    if (source != nullptr)
        plugin->setAuthor (source->getText());
}

void PresetsSettingsComponent::lookAndFeelChanged()
{
    lookAndFeelFollower.noteApplied (*this);
    // The button's width comes first, because resized() gives the input what the button leaves
    // over.
    updateButton.changeWidthToFitText (rowHeight);
    resized();
}

void PresetsSettingsComponent::resized()
{
    authorPanel.setTopLeftPosition (0, 0);
    // The first fit gives the panel its width, from which the input's width is worked out; the
    // second fits the panel again around the resized content. With a content width of 300 and a
    // button of 100, the input gets 300 - 6 - 100 = 194.
    authorPanel.setSizeToFit (getWidth(), -1);
    authorInput.setSize (juce::jmax (0, authorPanel.getContentBounds().getWidth() - spacing - updateButton.getWidth()), rowHeight);
    authorPanel.setSizeToFit (getWidth(), -1);
    // Placed from the panel's bottom edge, so this has to follow the second fit.
    directoryLabel.setBounds (0, authorPanel.getBottom(), getWidth(), rowHeight);
}

//==============================================================================
PresetsSettingsComponent::UpdateAuthorWindow::UpdateAuthorWindow (BasePlugin* p)
    : juce::Thread (threadName), plugin (p)
{
    setTitle ("Updating own presets");
    setSize (windowWidth, windowHeight);

    for (auto* label : { &messageLabel, &progressLabel, &fileLabel })
    {
        label->setFont (EmbeddedFonts::makeFont (13.0f));
        label->setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (label);
    }

    buttonRow.setSpacing (spacing);

    for (auto* button : { &cancelButton, &okButton })
    {
        button->setWantsKeyboardFocus (false);
        button->changeWidthToFitText (24);
        button->addListener (this);
        buttonRow.addAndMakeVisible (button);
    }

    addAndMakeVisible (buttonRow);
}

PresetsSettingsComponent::UpdateAuthorWindow::~UpdateAuthorWindow()
{
    // juce::Thread's own destructor would wait only after this object is gone:
    // the run must end while the window it reports to still exists. No time-out:
    // a killed thread would run on in the freed window. It looks for the request
    // after each preset, one bounded file read and rewrite.
    stopTimer();
    stopUpdateAuthor();

    for (auto* button : { &cancelButton, &okButton })
        button->removeListener (this);
}

void PresetsSettingsComponent::UpdateAuthorWindow::stopUpdateAuthor()
{
    // The wait has no time limit, so a call from onPresetUpdated, which runs on this same thread,
    // would wait for itself.
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

void PresetsSettingsComponent::UpdateAuthorWindow::startUpdateAuthor()
{
    // A run in progress keeps its progress and completion flag; the call changes nothing.
    if (isThreadRunning())
        return;

    cancelButton.setEnabled (true);
    okButton.setEnabled (false);
    progressLabel.setText ("Progress: 0%", juce::dontSendNotification);
    fileLabel.setText ({}, juce::dontSendNotification);
    progressLabel.setVisible (true);
    fileLabel.setVisible (true);
    messageLabel.setText ("Operation can take a while. Please wait...", juce::dontSendNotification);
    // Reset before the thread starts: done later, this could overwrite what the new run has
    // already stored.
    progress = 0;
    completed = 0;

    show();
    // poll() takes a thread that is not running as a finished run, so the thread starts before the
    // timer.
    startThread (juce::Thread::Priority::low);
    startTimer (timerIntervalMs);
}

juce::String PresetsSettingsComponent::UpdateAuthorWindow::getCurrentName() const
{
    // A juce::String must not be read while another thread assigns it. The caller gets a copy that
    // later presets do not change.
    const juce::ScopedLock lock (nameLock);
    return currentName;
}

// Walks the collections file by file and looks for a stop request between files, so a rewrite once
// begun is finished. The completion flag stays 0 when the run is stopped, which is how poll()
// tells the two endings apart.
void PresetsSettingsComponent::UpdateAuthorWindow::run()
{
    completed = 0;
    const int total = plugin->getTotalNumPresets();

    if (threadShouldExit())
        return;

    if (plugin->getNumPresetCollections() <= 0 || total <= 0)
    {
        // Having nothing to update counts as a completed run, not as a cancelled one.
        completed = 1;
        return;
    }

    int count = 0;

    for (int c = 0; c < plugin->getNumPresetCollections(); ++c)
    {
        if (threadShouldExit())
            return;

        auto* collection = plugin->getPresetCollection (c);

        if (collection == nullptr)
            continue;

        for (const auto& file : collection->getFiles())
        {
            plugin->updatePresetAuthor (file, collection->getDocumentCeilings());

            // A file that no longer exists leaves the previous name showing but is still counted
            // below.
            if (file.existsAsFile())
            {
                auto name = collection->getDisplayPath (file);

                // Only the part after the last dot goes: "Bass.v2.xml" becomes "Bass.v2".
                if (name.containsChar ('.'))
                    name = name.upToLastOccurrenceOf (".", false, false);

                // Taken once the name is ready, so the message thread waits for no more than the
                // assignment.
                const juce::ScopedLock lock (nameLock);
                currentName = name;
            }

            // With 3 of 8 presets done the progress is 37, as 37.5 is cut to a whole number.
            ++count;
            // The list may have grown since the total was taken: never past 100.
            progress = juce::jlimit (0, 100, (int) ((double) count / (double) total * 100.0));

            if (onPresetUpdated)
                onPresetUpdated (count);

            if (threadShouldExit())
            {
                // Presets already rewritten stay rewritten after a cancel, so this collection is
                // rescanned before leaving; those before it were rescanned as they ended.
                collection->rescan();
                return;
            }
        }

        collection->rescan();
    }

    completed = 1;
}

void PresetsSettingsComponent::UpdateAuthorWindow::poll()
{
    if (isThreadRunning())
    {
        progressLabel.setText ("Progress: " + juce::String (progress.load()) + "%", juce::dontSendNotification);
        fileLabel.setText (getCurrentName(), juce::dontSendNotification);
        return;
    }

    stopTimer();
    okButton.setEnabled (true);
    cancelButton.setEnabled (false);
    progressLabel.setVisible (false);
    fileLabel.setVisible (false);
    messageLabel.setText (isCompleted() ? "Operation completed." : "Operation has been cancelled.", juce::dontSendNotification);
}

void PresetsSettingsComponent::UpdateAuthorWindow::buttonClicked (juce::Button* button)
{
    // This only asks. The buttons and message change when poll() finds the thread ended, after the
    // preset in hand.
    if (button == &cancelButton)
        signalThreadShouldExit();
    else if (button == &okButton)
        hide();

    WindowComponent::buttonClicked (button);
}

void PresetsSettingsComponent::UpdateAuthorWindow::resized()
{
    WindowComponent::resized();
    const auto area = getContentArea();
    messageLabel.setBounds (area.getX(), area.getY(), area.getWidth(), labelHeight);
    progressLabel.setBounds (area.getX(), area.getY() + labelHeight, area.getWidth(), labelHeight);
    fileLabel.setBounds (area.getX(), area.getY() + 2 * labelHeight, area.getWidth(), labelHeight);
    // The row sits in the bottom right corner, but its top never rises above the content area:
    // with an area 20 high and a row of 24, only 20 is subtracted.
    buttonRow.setTopRightPosition (area.getRight(), area.getBottom() - juce::jmin (area.getHeight(), buttonRow.getHeight()));
}
