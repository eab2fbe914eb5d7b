#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** What the host gets for an editor window: a thin editor that only shows the
    plug-in's one persistent editor. Closing the window deletes the wrapper,
    never the editor, so the editor keeps its state for the next window. */
class AudioProcessorEditorWrapper : public juce::AudioProcessorEditor
{
public:
    AudioProcessorEditorWrapper (juce::AudioProcessor& processor, juce::Component& persistentEditor);
    ~AudioProcessorEditorWrapper() override;

    juce::Component* getPersistentEditor() const noexcept { return editor.getComponent(); }

    void paint (juce::Graphics&) override {}

private:
    // Safe if the processor were to delete its editor before the host closes the window.
    juce::Component::SafePointer<juce::Component> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioProcessorEditorWrapper)
};
