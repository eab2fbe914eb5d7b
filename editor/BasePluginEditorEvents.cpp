// BasePluginEditor: the built-in editor events, the preset commands and their
// questions, MIDI-learn feedback and the status-line texts.

#include "editor/AboutWindow.h"
#include "editor/BasePluginEditor.h"
#include "framework/plugin/ProductInfo.h"
#include "framework/presets/PresetCollection.h"
#include "gui/skin/GFXMultiStateButton.h"

namespace
{
    // Event ids that a skin's widgets send through eventTriggered. The unassigned entries count up
    // from 1000, so browsePresetsEvent is 1004 and savePresetAsEvent is 1006. Inserting an entry
    // in the middle shifts the ids after it and breaks the skins that send them.
    enum EditorEvent
    {
        optionsEvent = 1000,
        aboutEvent,
        nextPresetEvent,
        previousPresetEvent,
        browsePresetsEvent,
        savePresetEvent,
        savePresetAsEvent,
        toggleMidiLearnEvent = 1010
    };

    // The kind the built-in preset events work on. The preset commands themselves take any kind,
    // so a product can call them for another collection.
    constexpr const char* mainKind = "Presets";
    constexpr int userValuePriority = 6, midiValuePriority = 5, modePriority = 4, learnPriority = 7;
}

//==============================================================================
void BasePluginEditor::handleEditorEvent (GUIController* controller, int eventId)
{
    // Each built-in event returns from its case, so it neither reaches the plug-in nor selects a
    // learn parameter. Only an id without a case gets past the switch.
    switch (eventId)
    {
        case optionsEvent:
            optionsWindow->show();
            // A refused skin or map stays said while the user goes to fix it: the line
            // over the veil, where it is read and its tooltip shows the whole text.
            clearPassingMessages();
            statusBar->toFront (false);
            return;
        case aboutEvent:           aboutWindow->show(); return;
        case nextPresetEvent:      selectNextPreset (mainKind); return;
        case previousPresetEvent:  selectPreviousPreset (mainKind); return;
        case browsePresetsEvent:
            // The browser is not owned and stays null until setPresetBrowser is called; without
            // one the event does nothing.
            if (presetBrowser != nullptr)
                presetBrowser->show();
            return;
        case savePresetEvent:      savePreset (mainKind); return;
        case savePresetAsEvent:    savePresetAs (mainKind); return;
        case toggleMidiLearnEvent: plugin.getMidiControl().toggleLearnMode(); return;
        default: break;
    }

    // Copy, paste and store the current preset, and the product's own events.
    plugin.handleEvent (eventId);

    // Done after the plug-in has handled the event, so the text shown is the value as the event
    // left it. A controller without a parameter, or a null one, has nothing to show or to learn.
    if (controller != nullptr && controller->getParameter() != nullptr)
        selectLearnParameter (controller->getParameter());
}

void BasePluginEditor::controllerValueChanged (GUIController* controller)
{
    auto* parameter = controller != nullptr ? controller->getParameter() : nullptr;

    if (parameter == nullptr)
        return;

    // The base class returns -1 for this index, so the check is there for a product that overrides
    // it with its preset name parameter.
    if (parameter->getIndex() == getPresetNameParameterIndex())
    {
        if (auto* product = dynamic_cast<const ProductInfo*> (&plugin))
        {
            const auto build = product->getBuildNumber();

            // The build number takes the place of the usual feedback: the return skips both the
            // learn selection and the value text.
            if (build != "0" && parameter->getText() == "quodrix")
            {
                statusBar->showTemporaryMessage ("quodrix: " + build, 0);
                return;
            }
        }
    }

    selectLearnParameter (parameter);
}

// A parameter touched by the user becomes the learn target if learn mode allows it, and its value
// goes to the status line. Callers that want only one of the two use selectLearnTarget or
// showParameterValue directly.
void BasePluginEditor::selectLearnParameter (Parameter* parameter)
{
    selectLearnTarget (parameter);
    showParameterValue (parameter, userValuePriority);
}

void BasePluginEditor::selectLearnTarget (Parameter* parameter)
{
    auto& control = plugin.getMidiControl();

    // Both conditions must hold, so outside learn mode touching a knob leaves the MIDI assignment
    // state as it was.
    if (MidiControl::canBeAssigned (parameter) && control.isLearnModeOn())
        control.selectParameter (parameter);
}

void BasePluginEditor::showParameterValue (Parameter* parameter, int priority)
{
    if (parameter == nullptr)
        return;

    const int index = parameter->getIndex();
    const auto text = plugin.getPluginParameterText (index);

    // A parameter without a text leaves the status line as it stands instead of showing a bare
    // name and colon.
    if (text.isEmpty())
        return;

    const auto name = plugin.getPluginParameterName (index);
    // A text of "@" means the name alone is shown. Otherwise a parameter "Cutoff" with the text
    // "50 %" reads "Cutoff: 50 %".
    statusBar->showTemporaryMessage (text == "@" ? name : name + ": " + text, priority);
}

// A move that came from a MIDI controller is only displayed. It does not go through
// selectLearnTarget, so it does not change the learn selection here.
void BasePluginEditor::midiControlParameterMoved (MidiControl* control)
{
    if (control != nullptr)
        showParameterValue (control->getLastMovedParameter(), midiValuePriority);
}

//==============================================================================
void BasePluginEditor::selectNextPreset (const juce::String& kind)
{
    if (auto* collection = plugin.getPresetCollectionByKind (kind))
    {
        // Unsaved changes put the question first and nothing is loaded yet. The 1 is kept in the
        // question as the direction, and alertWindowResult takes the step only when the user
        // chooses to discard.
        if (plugin.isPresetModified (collection))
            askSaveOrDiscardChanges (kind, 1);
        else
            plugin.loadNextPreset (collection);
    }
}

void BasePluginEditor::selectPreviousPreset (const juce::String& kind)
{
    if (auto* collection = plugin.getPresetCollectionByKind (kind))
    {
        // The same path as selectNextPreset, with -1 as the direction kept in the question.
        if (plugin.isPresetModified (collection))
            askSaveOrDiscardChanges (kind, -1);
        else
            plugin.loadPreviousPreset (collection);
    }
}

juce::File BasePluginEditor::getPresetFileForName (PresetCollection* collection) const
{
    if (collection == nullptr)
        return {};

    const auto root = collection->getRootFolder();

    // The name is the user's (typed, or read from a preset file): it must not
    // reach outside the collection through separators or "..".
    auto fileName = juce::File::createLegalFileName (plugin.getCurrentPresetName (collection)).trim();

    // createLegalFileName strips separators but keeps dots, so a name such as ".." comes through
    // it unchanged and has to be caught here. "A/B" becomes "AB" and is used.
    if (fileName.isEmpty() || fileName.containsOnly ("."))
        fileName = "Untitled";

    // Appended as it stands, so the collection's extension must bring its own dot. It comes after
    // the check above, which has to see the bare name.
    fileName += collection->getExtension();

    auto folder = root;
    const auto currentPath = plugin.getCurrentPresetPath (collection);

    // A preset loaded from a subfolder is saved back beside itself, provided that folder still
    // exists; otherwise the root is used.
    if (currentPath != juce::File() && currentPath.getParentDirectory().isDirectory())
        folder = currentPath.getParentDirectory();

    auto file = folder.getChildFile (fileName);

    // The current preset may lie outside the collection. With the root /P, a preset from /P/Bass
    // gives /P/Bass/AB plus the extension, while one from /tmp falls back to /P/AB plus the
    // extension.
    if (! file.isAChildOf (root))
        file = root.getChildFile (fileName);

    return file;
}

// Writes nothing by itself: an existing target leads to the overwrite question, a new one to the
// file dialog, and the file is written from their callbacks.
void BasePluginEditor::savePreset (const juce::String& kind)
{
    auto* collection = plugin.getPresetCollectionByKind (kind);

    if (collection == nullptr)
        return;

    const auto file = getPresetFileForName (collection);

    if (file.existsAsFile())
        askOverwritePreset (kind, file);
    else
        savePresetAs (kind);
}

void BasePluginEditor::savePresetAs (const juce::String& kind)
{
    auto* collection = plugin.getPresetCollectionByKind (kind);

    if (collection == nullptr)
        return;

    const auto extension = collection->getExtension();
    // The dialog answers later, when the editor may already be gone. The callback therefore holds
    // a pointer that turns null on deletion.
    juce::Component::SafePointer<BasePluginEditor> safeThis (this);

    chooseFileToSave ("Save current " + kind.toLowerCase(), getPresetFileForName (collection),
                      BasePlugin::makeFileWildcard (extension),
                      [safeThis, kind, extension] (const juce::File& chosen)
                      {
                          // The editor check must come first, since everything below goes through
                          // safeThis. An empty file means the user cancelled.
                          if (safeThis == nullptr || chosen == juce::File())
                              return;

                          // Looked up again by kind, so that no collection pointer has to stay
                          // valid while the dialog is open.
                          auto* target = safeThis->plugin.getPresetCollectionByKind (kind);

                          if (target == nullptr)
                              return;

                          if (! chosen.hasFileExtension (extension))
                          {
                              // Added, not swapped: a typed "Pad 1.5" keeps its ".5". The dialog
                              // warned only about the name without the extension.
                              const auto withExtension = chosen.getSiblingFile (chosen.getFileName() + extension);

                              // Here the editor must ask for itself. The write then happens in
                              // alertWindowResult if the user says yes.
                              if (withExtension.exists())
                              {
                                  safeThis->askOverwritePreset (kind, withExtension);
                                  return;
                              }

                              safeThis->savePresetTo (target, withExtension);
                              return;
                          }

                          safeThis->savePresetTo (target, chosen);
                      });
}

bool BasePluginEditor::savePresetTo (PresetCollection* collection, const juce::File& file)
{
    if (collection == nullptr)
        return false;

    // Built once for both outcomes, for example "'Pad' in /P/Bass", giving "Presets: saved 'Pad'
    // in /P/Bass." for a collection named "Presets".
    const auto where = "'" + file.getFileNameWithoutExtension() + "' in " + file.getParentDirectory().getFullPathName();

    if (! plugin.savePreset (collection, file))
    {
        showProblem (collection->getName() + ": could not save " + where + ".");
        return false;
    }

    // Told like a value the user set, over an old error too.
    statusBar->showTemporaryMessage (collection->getName() + ": saved " + where + ".", userValuePriority);
    return true;
}

void BasePluginEditor::showProblem (const juce::String& text)
{
    // Over a passing message (a value just set) too, but not over MIDI learn's guidance;
    // with what the last skin load refused after it.
    shownProblem = text;
    showStandingProblems();

    // If the status line did not take the text, the problem is dropped, so it does not turn up
    // later as a standing one.
    if (statusBar->getText() != getStandingProblems())
        shownProblem.clear();

    // Only a preset loaded or saved after this ends it.
    presetChangesSeen = plugin.getNumPresetChanges();
}

void BasePluginEditor::chooseFileToSave (const juce::String& title, const juce::File& start,
                                         const juce::String& wildcard, FileChoice onChosen)
{
    // Held in a member because the dialog outlives this call; a later request replaces the browser
    // of the earlier one.
    fileBrowser = FileBrowser::create();

    // The dialog is a window of its own: when it closes, the keys come back to the editor.
    fileBrowser->browseForFileToSave (title, start, wildcard,
                                      [onChosen = std::move (onChosen), safeThis = juce::Component::SafePointer<BasePluginEditor> (this)]
                                      (const juce::File& chosen)
    {
        // Focus returns before the choice is handled, so a question opened by onChosen comes after
        // it. onChosen runs even when the editor is gone, so each callback has to check for that
        // itself.
        if (safeThis != nullptr)
            safeThis->focusKeeper.takeFocus();

        onChosen (chosen);
    });
}

//==============================================================================
void BasePluginEditor::showQuestion (std::unique_ptr<Qir::AlertWindow>& slot, std::unique_ptr<Qir::AlertWindow> question)
{
    // The slot owns the question, and alertWindowResult tells questions apart by comparing
    // pointers with the slots. The old question is deleted here, so pointers to it must not be
    // kept.
    slot = std::move (question);
    addChildComponent (*slot);
    // Must follow the adding: a component finds its look-and-feel through its parents, so only now
    // can the question pick up the editor's.
    slot->sendLookAndFeelChange();
    slot->show();
}

void BasePluginEditor::askSaveOrDiscardChanges (const juce::String& kind, int direction)
{
    auto question = Qir::AlertWindow::createSaveOverwriteDiscard (
        plugin.getPluginName(), "Changes have been made to current preset. Do you want to save them or discard?", this);
    // The order is a contract with alertWindowResult: value 0 is the kind, value 1 the direction.
    question->addUserValue (kind);
    question->addUserValue (direction);
    showQuestion (saveOrDiscardQuestion, std::move (question));
}

void BasePluginEditor::askOverwritePreset (const juce::String& kind, const juce::File& file)
{
    auto* collection = plugin.getPresetCollectionByKind (kind);

    if (collection == nullptr)
        return;

    auto question = Qir::AlertWindow::createYesCancel (
        collection->getName(), "Do you want to overwrite preset '" + file.getFileNameWithoutExtension() + "' ?", this);
    question->addUserValue (kind);
    // Value 1 is the full path here, not a direction. The file is fixed when the question is
    // asked, so a preset change in the meantime does not redirect the write.
    question->addUserValue (file.getFullPathName());
    showQuestion (overwriteQuestion, std::move (question));
}

// Second half of both questions: it reads back the values stored when the question was made and
// acts on the answer. A kind that no longer has a collection ends it without any change.
void BasePluginEditor::alertWindowResult (Qir::AlertWindow* alert, int result)
{
    if (alert == nullptr)
        return;

    const auto kind = alert->getUserValue (0).toString();
    auto* collection = plugin.getPresetCollectionByKind (kind);

    if (collection == nullptr)
        return;

    if (alert == overwriteQuestion.get())
    {
        const auto path = alert->getUserValue (1).toString();

        // juce::File expects an absolute path, and an empty or relative text is turned away before
        // one is built. Any answer but yes leaves the file alone.
        if (result == Qir::AlertWindow::yes && juce::File::isAbsolutePath (path))
            savePresetTo (collection, juce::File (path));

        return;
    }

    if (alert != saveOrDiscardQuestion.get())
        return;

    switch (result)
    {
        case Qir::AlertWindow::overwrite:
        {
            // The user has already agreed to overwrite, so an existing file is written without a
            // second question. A preset with no file yet goes through the dialog. Neither way
            // steps on to the next preset here.
            const auto file = getPresetFileForName (collection);

            if (file.existsAsFile())
                savePresetTo (collection, file);
            else
                savePresetAs (kind);
            break;
        }
        case Qir::AlertWindow::saveAs:
            savePresetAs (kind);
            break;
        case Qir::AlertWindow::discard:
            // The stored direction is 1 for next and -1 for previous, so anything below 1 goes
            // back.
            if ((int) alert->getUserValue (1) < 1)
                plugin.loadPreviousPreset (collection);
            else
                plugin.loadNextPreset (collection);
            break;
        default:
            break;
    }
}

//==============================================================================
void BasePluginEditor::midiLearnStateChanged (MidiControl* control)
{
    if (control == nullptr)
        return;

    const bool learning = control->isLearnModeOn();

    if (learning)
    {
        const int controller = control->getSelectedController();
        auto* parameter = control->getSelectedParameter();
        juce::String text;

        // A negative controller means none is selected yet. Testing for both missing first
        // guarantees that the next branch has a parameter to name. With controller 74 and "Cutoff"
        // the last branch gives "CC# 74 is assigned to parameter 'Cutoff'."
        if (controller < 0 && parameter == nullptr)
            text = "Waiting for a controller or parameter movement...";
        else if (controller < 0)
            text = "'" + parameter->getName() + "' parameter is free. Waiting for a free controller now...";
        else if (parameter == nullptr)
            text = "CC# " + juce::String (controller) + " is free. Waiting for a parameter now...";
        else
            text = "CC# " + juce::String (controller) + " is assigned to parameter '" + parameter->getName() + "'.";

        statusBar->showMessage (text, learnPriority);
    }
    else
    {
        statusBar->clearMessage (-1);
    }

    // Lit for as long as learning goes on, without blinking: the dark half of a blink
    // draws the button's "off" frame, so learn mode looked off half of the time.
    if (midiLearnButton != nullptr)
        midiLearnButton->setState (learning ? 1 : 0);
}

void BasePluginEditor::defaultMapStateChanged (DefaultResourceCheckBox* box)
{
    // The null test matters: midiDefaultMapBox is itself null without the MIDI control page, and a
    // null box would otherwise match it.
    if (box != nullptr && box == midiDefaultMapBox)
        statusBar->showMessage ("Default Map settings will be affected when plugin is loaded.", modePriority);
}

void BasePluginEditor::tabChanged (TabbedComponentEx* tabs)
{
    // Only the option window's own tabs count; changing a page elsewhere leaves the status line
    // alone.
    if (tabs == &optionsWindow->getTabs())
        clearPassingMessages();
}

void BasePluginEditor::processingModeChanged (BasePlugin*, int mode)
{
    // Mode 1 is realtime and mode 2 offline; other modes are not announced.
    if (mode != 1 && mode != 2)
        return;

    const bool offline = mode == 2;
    // Each mode has its own quality parameter, so the line shows the quality now in force, as in
    // "Offline processing: High" when that parameter's text is "High".
    const int index = offline ? plugin.getOfflineQualityParameterIndex() : plugin.getRealtimeQualityParameterIndex();

    statusBar->showTemporaryMessage (juce::String (offline ? "Offline processing" : "Realtime processing")
                                         + ": " + plugin.getPluginParameterText (index), modePriority);
}
