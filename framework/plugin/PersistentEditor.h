#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class BasePlugin;

/**
    What the plug-in base needs of its one persistent editor, so that the
    framework never depends on the editor's code: the editor implements it,
    and the plug-in makes, starts, stops and deletes it through it.

    Every call but stopWorkers is made on the message thread.
*/
class PersistentEditor
{
public:
    /** The element of the editor in the plug-in state and in the settings file. */
    static constexpr const char* elementTagName = "Editor";

    virtual ~PersistentEditor() = default;

    /** The component that host windows show. */
    virtual juce::Component& getEditorComponent() = 0;

    /** Start-up, in this order, right after construction. */
    virtual void initialise() = 0;
    virtual void afterInitialise() {}
    virtual void createDebugPanel() {}

    virtual void startEditorTimer (int intervalMs) = 0;
    virtual void stopEditorTimer() = 0;
    virtual bool isEditorTimerRunning() const = 0;
    /** Any thread, when the plug-in begins its destruction: ends the editor's own
        threads and waits for them (the message thread may be busy meanwhile). */
    virtual void stopWorkers() {}

    virtual std::unique_ptr<juce::XmlElement> createStateXml() = 0;
    virtual void loadStateXml (const juce::XmlElement& element) = 0;
    virtual std::unique_ptr<juce::XmlElement> createSettingsXml() = 0;

    /** True for an element of the state or settings named as the editor's. */
    static bool isEditorElement (const juce::XmlElement* element)
    {
        return element != nullptr && element->getTagName().equalsIgnoreCase (elementTagName);
    }
};

/** The plug-in base's default editor; the editor's code defines it. */
PersistentEditor* createDefaultPersistentEditor (BasePlugin& plugin);
