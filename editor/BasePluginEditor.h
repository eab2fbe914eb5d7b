#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class BasePlugin;

/**
    The persistent editor of a plug-in instance: made once at start-up, alive
    as long as the processor, shown by each host window through a wrapper.
    Its timer (started by the plug-in at 25 ms) drives the live displays.

    Until the skin-driven pages exist it shows a plain, empty page.
    Constructing it needs no display.
*/
class BasePluginEditor : public juce::Component,
                         private juce::Timer
{
public:
    explicit BasePluginEditor (BasePlugin& owner);
    ~BasePluginEditor() override;

    BasePlugin& getPlugin() const noexcept { return plugin; }

    /** Start-up hooks, called by the plug-in in this order (the debug panel only in debug mode). */
    virtual void initialise() {}
    virtual void afterInitialise() {}
    virtual void createDebugPanel() {}

    void startEditorTimer (int intervalMs) { startTimer (intervalMs); }
    void stopEditorTimer()                 { stopTimer(); }
    bool isEditorTimerRunning() const noexcept { return isTimerRunning(); }

    /** Message thread, every timer interval. */
    virtual void timerTick() {}

    /** The element of the editor in the plug-in state and the settings. */
    virtual juce::String getStateTagName() const { return "Editor"; }
    virtual std::unique_ptr<juce::XmlElement> createStateXml() const;
    virtual void loadStateXml (const juce::XmlElement&) {}
    virtual std::unique_ptr<juce::XmlElement> createSettingsXml() const { return createStateXml(); }

    void paint (juce::Graphics& g) override;

private:
    void timerCallback() override { timerTick(); }

    BasePlugin& plugin;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BasePluginEditor)
};
