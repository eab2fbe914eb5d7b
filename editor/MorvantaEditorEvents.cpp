// MorvantaEditor: what the user's actions on the skin do. The skin's events
// (views, layers, effect menus, the five preset kinds), the editor's own
// timbre and arpeggio clipboard, the menus, padlock buttons and name displays,
// and the status texts for moved widgets and the processing mode.

#include "editor/MorvantaEditor.h"

#include "editor/presets/ArpePresetBrowserComponent.h"
#include "gui/skin/GFXButton.h"
#include "gui/skin/GFXMultiStateButton.h"

namespace MORVANTA
{
    namespace
    {
        // Layer parameters (k of a layer's block) that the layer strip's buttons switch.
        constexpr int activeK = 5, muteK = 177;
        // Events 36 to 40 map one to one onto parameters 41 to 45: event 38, for example, gives 38
        // - 36 + 41 = 43.
        constexpr int firstVowelEvent = 36, firstVowelK = 41;
        // The upper end of the range handleEditorEvent keeps for itself. Raise it when a skin
        // event with a higher number is added, or that event goes straight to the base editor.
        constexpr int lastSkinEvent = 86;

        // The current layer is stored counting from 1, while the layer loops and
        // getLayerParameterBase calls here count from 0.
        constexpr int currentLayerIndex = 256, arpeggioLengthIndex = 141;
        constexpr int insertEffectIndex = 18, vocalTypeIndex = 46;
        constexpr int realtimeQualityIndex = 253, offlineQualityIndex = 254;
        constexpr int keyRangeLearnIndex = 261;

        constexpr int clipboardPriority = 0, modePriority = 4, userValuePriority = 6;

        /** The navigation events of one preset kind. */
        struct PresetEvents
        {
            Morvanta::PresetKind kind;
            int previous, next, browse, save, saveAs;
        };

        // Searched from the top, so a number must not appear twice. The columns follow the
        // struct's field order, and the global row really has its next event (1002) below its
        // previous one (1003).
        constexpr PresetEvents presetEvents[] = {
            { Morvanta::timbreKind, 61, 62, 63, 64, 65 },
            { Morvanta::arpeKind,   68, 69, 70, 71, 72 },
            { Morvanta::reverbKind, 75, 76, 77, 78, 79 },
            { Morvanta::delayKind,  80, 81, 82, 83, 84 },
            { Morvanta::globalKind, 1003, 1002, 1004, 1005, 1006 },
        };

        bool isBetween (int value, int first, int last) noexcept { return value >= first && value <= last; }

        // Accepts null because a window whose factory gave nothing is left out; its command then
        // simply does nothing.
        void showWindow (ModalComponent* window)
        {
            if (window != nullptr)
                window->show();
        }
    }

    juce::String MorvantaEditor::getPresetKindName (int kind)
    {
        // Indexed by Morvanta::PresetKind, so the order must match that enumeration. The range
        // test turns a negative or too large kind into an empty string instead of reading outside
        // the array.
        constexpr const char* names[] = { "Presets", "Timbres", "Arpe", "Reverb", "Delay" };
        return juce::isPositiveAndBelow (kind, numPresetKinds) ? names[kind] : "";
    }

    //==============================================================================
    void MorvantaEditor::handleEditorEvent (GUIController* controller, int eventId)
    {
        // Comes before the range test because the global preset events, 1002 to 1006, lie above
        // lastSkinEvent and would otherwise be passed to the base editor.
        if (handlePresetEvent (eventId))
            return;

        // The built-in events other than the global preset commands, and any number
        // the skin's events do not use, are the base editor's.
        if (! isBetween (eventId, 0, lastSkinEvent))
            return BasePluginEditor::handleEditorEvent (controller, eventId);

        // Events 0 to 2 have the same numbers as the View values, so no conversion is needed.
        if (eventId < numViews)
            return setCurrentView (eventId);

        // Event 3 selects layer 1 and event 10 layer 8. Only the parameter is written here; the
        // select buttons, browsers and padlock buttons follow when parameterChanged sees index
        // 256.
        if (isBetween (eventId, 3, 10))
            return parameters().setIntValue (currentLayerIndex, eventId - 2);

        // Here layers count from 0: event 11 is layer 0 and event 18 is layer 7.
        if (isBetween (eventId, 11, 18))
            return toggleLayerSwitch (eventId - 11, activeK);

        if (isBetween (eventId, 19, 26))
            return toggleLayerSwitch (eventId - 19, muteK);

        if (isBetween (eventId, 27, 34))
            return switchExclusively (eventId - 27, muteK);

        // The result is used directly as a parameter index, without a layer base, so the step
        // applies to the current layer's value.
        if (isBetween (eventId, firstVowelEvent, firstVowelEvent + 4))
            return stepCurrentLayerValue (eventId - firstVowelEvent + firstVowelK);

        // The arpeggiator's events reach the processor too, through the base editor.
        if (isBetween (eventId, 45, 60))
            parameters().setIntValue (arpeggioLengthIndex, eventId - 44);

        // Cases that return end the event here. Those that break, which are 42 and the default, go
        // on to the base editor below, as do the length events 45 to 60 handled just above.
        switch (eventId)
        {
            // The rectangle is used only when the skin has no such button. The last argument grows
            // the button's area by that many pixels above and below.
            case 35: return showMenuOver (insertEffectMenu, skin.insertEffectButton, { 0, 0, 200, 25 }, PopupMenuEx::below, 4);
            case 41: return showMenuOver (vocalTypeMenu, skin.vowelVocalButton, { 0, 0, 60, 25 }, PopupMenuEx::toTheRight, 0);
            case 42: setArpeLengthEditing (! arpeLengthEditing); break;
            case 66: return copyTimbreToClipboard();
            case 67: return askPasteTimbre();
            case 73: return copyArpeToClipboard();
            case 74: return askPasteArpe();
            case 85: return showWindow (globalPresetSettings.get());
            case 86: return showWindow (timbrePresetSettings.get());
            default: break;
        }

        BasePluginEditor::handleEditorEvent (controller, eventId);
    }

    // Returns true for every event in the table, even if the window it asks for does not exist, so
    // that the caller stops there. False means the number belongs to no preset kind.
    bool MorvantaEditor::handlePresetEvent (int eventId)
    {
        for (const auto& events : presetEvents)
        {
            if (eventId == events.browse)
            {
                // May be null. Both casts below then give null as well, and showWindow ignores it.
                auto* browser = getPresetBrowser (events.kind);

                // The timbre and arpeggio browsers show the current layer's padlocks.
                if (auto* layerBrowser = dynamic_cast<ArpePresetBrowserComponent*> (browser))
                    layerBrowser->updateLockButton();

                // Every browser opens at the preset the plug-in plays now.
                if (auto* presetBrowser = dynamic_cast<PresetBrowserWindow*> (browser))
                    presetBrowser->showPath (processor.getCurrentPresetPath (
                        processor.getPresetCollectionByKind (getPresetKindName (events.kind))));

                showWindow (browser);
                return true;
            }

            // A lambda, so the name is built only once a command has matched and not for each row
            // that is passed over.
            const auto kind = [&events] { return getPresetKindName (events.kind); };

            // The final else moves on to the next row; the other branches fall out to the return
            // below.
            if (eventId == events.previous)     selectPreviousPreset (kind());
            else if (eventId == events.next)    selectNextPreset (kind());
            else if (eventId == events.save)    savePreset (kind());
            else if (eventId == events.saveAs)  savePresetAs (kind());
            else                                continue;

            return true;
        }

        return false;
    }

    void MorvantaEditor::toggleLayerSwitch (int layer, int k)
    {
        const int index = Morvanta::getLayerParameterBase (layer) + k;
        parameters().setBoolValue (index, ! parameters().getBoolValue (index));
    }

    // With all layers off, using layer 2 turns the other seven on and leaves 2 off; using it again
    // clears all eight. Using layer 5 in between moves the exception there, because layer 2 is
    // still off and the "others all on" test fails.
    void MorvantaEditor::switchExclusively (int layer, int k)
    {
        // First use: on for every other layer, off for this one. Used again while
        // that holds: off everywhere.
        const auto index = [k] (int l) { return Morvanta::getLayerParameterBase (l) + k; };
        bool othersAllOn = true;

        for (int other = 0; other < numLayers; ++other)
            if (other != layer)
                othersAllOn = othersAllOn && parameters().getBoolValue (index (other));

        // The layer's own switch must be off too: if all eight are on, the call turns this one off
        // rather than clearing everything. The decision is complete before the loop below starts
        // to overwrite the values it was read from.
        const bool clearAll = othersAllOn && ! parameters().getBoolValue (index (layer));

        for (int l = 0; l < numLayers; ++l)
            parameters().setBoolValue (index (l), l != layer && ! clearAll);
    }

    // Cycles through 0, 1, 2, 3, 4 and back to 0. A value above 4 also returns to 0.
    void MorvantaEditor::stepCurrentLayerValue (int index)
    {
        const int value = parameters().getIntValue (index);
        parameters().setIntValue (index, value <= 3 ? value + 1 : 0);
    }

    void MorvantaEditor::showMenuOver (PopupMenuEx& menu, juce::Component* button, juce::Rectangle<int> fallback,
                                       int placement, int widening)
    {
        // The button may sit deep inside skin panels, so its bounds are converted to the editor's
        // coordinates, the editor being the component the menu is shown on.
        const auto area = button != nullptr ? getLocalArea (button, button->getLocalBounds()).expanded (0, widening)
                                            : fallback;
        menu.show (this, area, placement);
    }

    //==============================================================================
    void MorvantaEditor::copyTimbreToClipboard()
    {
        clipboardTimbre = processor.createTimbrePresetOfCurrentLayer();
        getStatusBar().showTemporaryMessage ("Timbre copied to clipboard", clipboardPriority);
    }

    void MorvantaEditor::copyArpeToClipboard()
    {
        clipboardArpe = processor.createArpePresetOfCurrentLayer();
        getStatusBar().showTemporaryMessage ("Arpe copied to clipboard", clipboardPriority);
    }

    void MorvantaEditor::askPasteTimbre()
    {
        askPaste (clipboardTimbre.get(), pasteTimbreQuestion, "Do you really want to paste timbre from clipboard?");
    }

    void MorvantaEditor::askPasteArpe()
    {
        askPaste (clipboardArpe.get(), pasteArpeQuestion, "Do you really want to paste arpe preset from clipboard?");
    }

    // The clipboard pointer serves only for the empty test. The paste itself happens in
    // alertWindowResult, which recognises the question by its address; each kind therefore needs
    // its own question member.
    void MorvantaEditor::askPaste (const Preset* clipboard, std::unique_ptr<Qir::AlertWindow>& question, const juce::String& text)
    {
        if (clipboard == nullptr)
            return getStatusBar().showTemporaryMessage ("Clipboard is empty", clipboardPriority);

        showQuestion (question, Qir::AlertWindow::createYesNo (getPluginName(), text, this));
    }

    void MorvantaEditor::alertWindowResult (Qir::AlertWindow* alert, int result)
    {
        // The clipboard keeps its copy: it may be pasted into several layers.
        const bool yes = result == Qir::AlertWindow::yes;

        if (alert != nullptr && alert == pasteTimbreQuestion.get())
        {
            // The preset goes to the layer that is current when the answer arrives, since askPaste
            // records none.
            if (yes && clipboardTimbre != nullptr)
            {
                processor.applyTimbrePresetToCurrentLayer (clipboardTimbre.get());
                getStatusBar().showTemporaryMessage ("Timbre pasted from clipboard", clipboardPriority);
            }

            // Returns for a "no" as well: the question was this editor's own, so the base editor
            // must not handle its result.
            return;
        }

        if (alert != nullptr && alert == pasteArpeQuestion.get())
        {
            if (yes && clipboardArpe != nullptr)
            {
                processor.applyArpePresetToCurrentLayer (clipboardArpe.get());
                getStatusBar().showTemporaryMessage ("Arpe pasted from clipboard", clipboardPriority);
            }

            return;
        }

        BasePluginEditor::alertWindowResult (alert, result);
    }

    //==============================================================================
    void MorvantaEditor::controllerValueChanged (GUIController* controller)
    {
        auto* parameter = controller != nullptr ? controller->getParameter() : nullptr;
        // -1 stands for a null controller or one without a parameter.
        const int index = parameter != nullptr ? parameter->getIndex() : -1;

        // The key-range prompt owns the status line while it is learning.
        if (index == keyRangeLearnIndex)
            return;

        // A current-layer widget stands for the layer's own parameter: that one is
        // learnt and named, so a binding keeps to the layer it was made on.
        auto* own = isBetween (index, Morvanta::firstLayerK, Morvanta::lastLayerK)
                        ? parameters().getParameter (processor.getCurrentLayerParameterBase() + index)
                        : nullptr;

        // Taken for widgets outside the layer range, which have no per-layer counterpart and are
        // handled as they are.
        if (own == nullptr)
            return BasePluginEditor::controllerValueChanged (controller);

        selectLearnTarget (own);
        showParameterValue (own, userValuePriority);
    }

    void MorvantaEditor::processingModeChanged (BasePlugin*, int mode)
    {
        // Mode 2 is offline; any other value is reported as realtime, and the quality text is read
        // from the matching parameter.
        const bool offline = mode == 2;
        const auto quality = parameters().getText (offline ? offlineQualityIndex : realtimeQualityIndex);

        getStatusBar().showTemporaryMessage (juce::String (offline ? "Offline" : "Realtime") + " processing: "
                                                 + quality + " quality.", modePriority);
    }

    //==============================================================================
    void MorvantaEditor::popupMenuItemChosen (PopupMenuEx* menu, int itemId, bool)
    {
        // The chosen item's id is stored unchanged, so the ids in both menus must equal the
        // parameter values they stand for.
        if (menu == &insertEffectMenu)
            parameters().setIntValue (insertEffectIndex, itemId);
        else if (menu == &vocalTypeMenu)
            parameters().setIntValue (vocalTypeIndex, itemId);
    }

    void MorvantaEditor::buttonClicked (juce::Button* button)
    {
        // Needed because skin references are null for missing widgets: a null button would
        // otherwise match the first unbound one and toggle its padlock.
        if (button == nullptr)
            return;

        // Only the processor's padlock is toggled here; the button's look is set in
        // padlockChanged.
        if (button == skin.arpePadlockButton)
            return processor.toggleCurrentArpePadlock();

        for (int layer = 0; layer < numLayers; ++layer)
            if (button == skin.layerPadlockButtons[(size_t) layer])
                return processor.toggleTimbrePadlock (layer);
    }

    void MorvantaEditor::displayTextChanged (GFXDisplay* display)
    {
        // One name parameter per preset kind, in the order of presetNameDisplays: global, timbre,
        // arpeggio, FX1, FX2. A new kind needs an entry here, as the loop below runs to
        // numPresetKinds.
        constexpr int presetNameIndices[] = { 2, 9, 131, 214, 226 };
        constexpr int layerNameK = 9;

        if (display == nullptr)
            return;

        for (int kind = 0; kind < numPresetKinds; ++kind)
            if (display == skin.presetNameDisplays[(size_t) kind])
                return parameters().setText (presetNameIndices[kind], display->getText());

        // These displays write to their own layer's name, whichever layer is current.
        for (int layer = 0; layer < numLayers; ++layer)
            if (display == skin.layerPresetNames[(size_t) layer])
                return parameters().setText (Morvanta::getLayerParameterBase (layer) + layerNameK, display->getText());
    }

    void MorvantaEditor::padlockChanged (ParameterPadlock* padlock)
    {
        for (int layer = 0; layer < numLayers; ++layer)
        {
            // Padlocks are told apart by address, so the reference must be to the processor's own
            // object and not to a copy.
            if (padlock == &processor.getTimbrePadlock (layer))
            {
                if (auto* button = skin.layerPadlockButtons[(size_t) layer])
                    button->setState (padlock->isEngaged() ? 1 : 0);

                // Leaves even when the skin has no button for this layer, because the padlock has
                // been identified and is not an arpeggio one.
                return;
            }
        }

        // An arpeggio padlock: its button follows, and the layer buttons are
        // brought up to date as a whole.
        updateLayerPadlockButtons();
        updateArpePadlockButton();
    }
}
