#include "framework/plugin/AudioProcessorEditorWrapper.h"
#include "framework/plugin/X11QueryGuard.h"

AudioProcessorEditorWrapper::AudioProcessorEditorWrapper (juce::AudioProcessor& processor,
                                                          juce::Component& persistentEditor)
    : juce::AudioProcessorEditor (processor),
      editor (&persistentEditor)
{
    X11QueryGuard::install();   // before the window exists

    // A window still open on another wrapper gives the editor up here.
    addAndMakeVisible (persistentEditor);
    setSize (persistentEditor.getWidth(), persistentEditor.getHeight());
}

AudioProcessorEditorWrapper::~AudioProcessorEditorWrapper()
{
    // Another wrapper may have taken the editor over meanwhile: leave it there.
    if (auto* e = editor.getComponent(); e != nullptr && e->getParentComponent() == this)
    {
        // The window goes: give the keyboard focus back first, so that hiding
        // the editor hands it to nothing else and asks nothing of the window.
        if (e->hasKeyboardFocus (true))
            e->giveAwayKeyboardFocus();

        e->setVisible (false);
        removeChildComponent (e);
    }
}
