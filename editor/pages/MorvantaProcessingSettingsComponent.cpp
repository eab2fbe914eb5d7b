/*
 * Connects the retrigger choices and multi-core boxes to the processor's parameters and lays them
 * out in two columns, defaults on the left and current values on the right. User edits go to the
 * parameter manager through radioButtonChanged and buttonClicked; changes to the current values
 * made elsewhere return through parameterValueChanged. The status line is worked out from the
 * multi-core parameter and the core's thread count, so it has to be refreshed after the parameter
 * is written. The page registers itself with the processor's manager and must be destroyed before
 * the processor.
 */
#include "editor/pages/MorvantaProcessingSettingsComponent.h"

#include "engine/core/MorvantaCore.h"
#include "processor/Morvanta.h"

namespace MORVANTA
{
    namespace
    {
        using Page = MorvantaProcessingSettingsComponent;
        // The values in force, which can change under the page (host, presets, settings).
        constexpr int watched[] = { Page::currentMultiCore, Page::currentRealtimeQuality,
                                    Page::currentOfflineQuality, Page::currentRetrigger };
    }

    MorvantaProcessingSettingsComponent::MorvantaProcessingSettingsComponent (Morvanta& p) : processor (p)
    {
        auto& manager = processor.getParameterManager();

        // The current panel takes a single content component, so the box and the status label
        // share a row.
        currentRow.setSpacing (120);
        statusLabel.setSize (500, 20);
        currentRow.addAndMakeVisible (currentMultiCoreBox);
        currentRow.addAndMakeVisible (statusLabel);
        defaultPanel.setContentComponent (&defaultMultiCoreBox, false);
        currentPanel.setContentComponent (&currentRow, false);

        for (auto* choice : { &defaultRetriggerChoice, &currentRetriggerChoice })
        {
            choice->addListener (this);
            addAndMakeVisible (choice);
        }

        for (auto* box : { &defaultMultiCoreBox, &currentMultiCoreBox })
            box->addListener (this);

        addAndMakeVisible (defaultPanel);
        addAndMakeVisible (currentPanel);

        // The panels are disabled only when a core exists and reports no threads. Without a core
        // the thread count is unknown, and they stay enabled.
        if (processor.getCore() != nullptr && ! hasWorkerThreads())
        {
            defaultPanel.setEnabled (false);
            currentPanel.setEnabled (false);
        }

        // The destructor walks the same array, so an index added to it is both registered and
        // removed.
        for (int index : watched)
            manager.addController (index, this);

        // The default controls are filled only here, as their indices are not in watched. The
        // current ones are also updated by parameterValueChanged.
        currentRetriggerChoice.setSelectedIndex (manager.getIntValue (currentRetrigger), false);
        defaultRetriggerChoice.setSelectedIndex (manager.getIntValue (defaultRetrigger), false);
        currentMultiCoreBox.setChecked (manager.getBoolValue (currentMultiCore), juce::dontSendNotification);
        defaultMultiCoreBox.setChecked (manager.getBoolValue (defaultMultiCore), juce::dontSendNotification);
        updateStatus();
        lookAndFeelChanged();
    }

    MorvantaProcessingSettingsComponent::~MorvantaProcessingSettingsComponent()
    {
        for (int index : watched)
            processor.getParameterManager().removeController (index, this);

        for (auto* box : { &defaultMultiCoreBox, &currentMultiCoreBox })
            box->removeListener (this);

        for (auto* choice : { &defaultRetriggerChoice, &currentRetriggerChoice })
            choice->removeListener (this);
    }

    // A missing core counts as no threads, which lets updateStatus use getCore() without a check
    // of its own once this returns true.
    bool MorvantaProcessingSettingsComponent::hasWorkerThreads() const
    {
        auto* core = processor.getCore();
        return core != nullptr && core->getThreadCount() > 0;
    }

    // Reads the parameter, not the box. With 4 threads and the parameter on, the text is "Status:
    // 4 threads running."; without worker threads the label keeps the text it has.
    void MorvantaProcessingSettingsComponent::updateStatus()
    {
        if (! hasWorkerThreads())
            return;

        statusLabel.setText (processor.getParameterManager().getBoolValue (currentMultiCore)
                                 ? "Status: " + juce::String (processor.getCore()->getThreadCount()) + " threads running."
                                 : juce::String ("Status: not active."),
                             juce::dontSendNotification);
    }

    // The selected index is stored as it is, so reordering the names of a choice would change the
    // meaning of values already stored.
    void MorvantaProcessingSettingsComponent::radioButtonChanged (RadioButtons_V2* choice)
    {
        auto& manager = processor.getParameterManager();

        if (choice == &defaultRetriggerChoice)
            manager.setIntValue (defaultRetrigger, choice->getSelectedIndex());
        else if (choice == &currentRetriggerChoice)
            manager.setIntValue (currentRetrigger, choice->getSelectedIndex());
    }

    void MorvantaProcessingSettingsComponent::buttonClicked (juce::Button* button)
    {
        auto& manager = processor.getParameterManager();

        if (button == &defaultMultiCoreBox)
        {
            manager.setBoolValue (defaultMultiCore, defaultMultiCoreBox.isChecked());
        }
        else if (button == &currentMultiCoreBox)
        {
            // The parameter is written first because updateStatus reads it back; the other way
            // round the label would show the previous state.
            manager.setBoolValue (currentMultiCore, currentMultiCoreBox.isChecked());
            updateStatus();
        }
    }

    void MorvantaProcessingSettingsComponent::parameterValueChanged (Parameter* parameter)
    {
        if (parameter == nullptr)
            return;

        if (parameter->getIndex() == currentRetrigger)
        {
            currentRetriggerChoice.setSelectedIndex (parameter->getIntValue(), false);
        }
        else if (parameter->getIndex() == currentMultiCore)
        {
            // Setting the box without a notification keeps this change from coming back through
            // buttonClicked as a user edit.
            currentMultiCoreBox.setChecked (parameter->getBoolValue(), juce::dontSendNotification);
            updateStatus();
        }
    }

    // The boxes are fitted before resized, which sizes the panels around them.
    void MorvantaProcessingSettingsComponent::lookAndFeelChanged()
    {
        ProcessingSettingsComponent::lookAndFeelChanged();
        defaultMultiCoreBox.setHeightAndFitWidth (20);
        currentMultiCoreBox.setHeightAndFitWidth (20);
        resized();
    }

    // The base class places its own controls first, and the retrigger choices and panels then go
    // into the area it leaves free. A free width of 500 gives two columns of 247, the second
    // starting at 253, with a gap of 6 between them.
    void MorvantaProcessingSettingsComponent::resized()
    {
        ProcessingSettingsComponent::resized();
        const auto a = getFreeArea();

        defaultRetriggerChoice.setTopLeftPosition (a.getX(), a.getY());
        currentRetriggerChoice.setTopLeftPosition (a.getX() + a.getWidth() / 2 + 3, a.getY());
        defaultRetriggerChoice.setSizeToFit (a.getWidth() / 2 - 3, -1);
        currentRetriggerChoice.setSizeToFit (a.getWidth() / 2 - 3, -1);

        // Taken after both choices are fitted, since that sets their bottoms. The lower bottom
        // counts for both columns, so the two panels start at the same height and overlap neither
        // choice.
        const int y = juce::jmax (defaultRetriggerChoice.getBottom(), currentRetriggerChoice.getBottom()) + 6;
        defaultPanel.setTopLeftPosition (defaultRetriggerChoice.getX(), y);
        defaultPanel.setSizeToFit (defaultRetriggerChoice.getWidth(), -1);
        currentPanel.setTopLeftPosition (currentRetriggerChoice.getX(), y);
        currentPanel.setSizeToFit (currentRetriggerChoice.getWidth(), -1);
    }

    // The caller owns the page, which keeps a reference to the processor.
    std::unique_ptr<juce::Component> createProcessingSettingsPage (Morvanta& processor)
    {
        return std::make_unique<MorvantaProcessingSettingsComponent> (processor);
    }
}
