#include "framework/plugin/AudioProcessorEditorWrapper.h"

AudioProcessorEditorWrapper::AudioProcessorEditorWrapper (juce::AudioProcessor& processor,
                                                          juce::Component& persistentEditor)
    : juce::AudioProcessorEditor (processor),
      editor (&persistentEditor)
{
    // A window still open on another wrapper gives the editor up here.
    addAndMakeVisible (persistentEditor);
    setSize (persistentEditor.getWidth(), persistentEditor.getHeight());
}

AudioProcessorEditorWrapper::~AudioProcessorEditorWrapper()
{
    // Another wrapper may have taken the editor over meanwhile: leave it there.
    if (auto* e = editor.getComponent(); e != nullptr && e->getParentComponent() == this)
    {
        e->setVisible (false);
        removeChildComponent (e);
    }
}
