/*
 * Ties the editor to the widgets of the loaded skin and keeps them in step with the parameters and
 * the processor. One visitor pairs widget pointers with their skin names, and both the name list
 * and the lookup run through it, so the two cannot drift apart. bindSkin finds the widgets in the
 * main panel, fills the button groups, attaches listeners and then runs the update methods once,
 * so a new panel starts with the present state. Those methods read a value and push it to the
 * pointers held in skin, where null means that the skin has no usable element of that name.
 */
#include "editor/MorvantaEditor.h"
#include "editor/pages/HostParametersComponent.h"

#include "gui/skin/GFXAnimation.h"
#include "gui/skin/GFXButton.h"
#include "gui/skin/GFXKnob.h"
#include "gui/skin/GFXMultiStateButton.h"
#include "gui/skin/GFXPanel.h"
#include "gui/skin/GFXSwitch.h"
#include "gui/skin/ImageMidiKeyboard.h"
#include "gui/skin/NoteDisplay.h"
#include "gui/skin/NumericDisplay.h"

#include <initializer_list>
#include <type_traits>

namespace MORVANTA
{
    namespace
    {
        using Elements = MorvantaEditor::SkinElements;

        /** Visits every named reference in lookup order: visit (reference, name). */
        template <typename Visit>
        void forEachSkinElement (Elements& e, Visit&& visit)
        {
            // Skin names count from 1 while the arrays count from 0: index 0 with "Layer" and
            // "SelectButton" is looked up as "Layer1SelectButton".
            const auto numbered = [&visit] (auto& references, const juce::String& prefix, const juce::String& suffix)
            {
                for (size_t i = 0; i < references.size(); ++i)
                    visit (references[i], prefix + juce::String ((int) i + 1) + suffix);
            };
            // Pairs names with array slots by position and stops at the shorter of the two, so a
            // surplus name is dropped and a surplus slot is not visited.
            const auto listed = [&visit] (auto& references, std::initializer_list<const char*> names)
            {
                size_t i = 0;

                for (auto* name : names)
                    if (i < references.size())
                        visit (references[i++], name);
            };

            // The position in this list is the view number that updateViewButtons compares with
            // currentView: 0 synthesis, 1 modulation matrix, 2 mixer.
            listed (e.viewPanels, { "SynthesisPanel", "ModulationMatrixPanel", "MixerPanel" });
            // The buttons are visited as 0, 2, 1, which affects just the order of names and
            // lookups. The index still has to match the panel's: button 1 belongs to the
            // modulation matrix panel.
            visit (e.viewButtons[0], "SelectViewSynthButton");
            visit (e.viewButtons[2], "SelectViewMixerButton");
            visit (e.viewButtons[1], "SelectViewFMMButton");

            // The order is tied to the value of parameter 18: updateInsertEffect shows the panel
            // whose index equals it, so 0 shows BypassPanel and 3 shows StringEnsemblePanel.
            // Reordering the names would show the wrong panel.
            listed (e.effectPanels, { "BypassPanel", "ChorusPanel", "FlangerPanel", "StringEnsemblePanel", "PhaserPanel",
                                      "VowelFilterPanel", "DistortionPanel", "DecimatorPanel", "TremoloPanel" });

            numbered (e.layerSelectButtons, "Layer", "SelectButton");
            numbered (e.layerPadlockButtons, "Layer", "PadlockButton");
            visit (e.bottomPanel, "BottomPanel");
            visit (e.bottomPanelNoKeyboard, "BottomPanelNoKeyboard");
            visit (e.keyboard, "Keyboard");
            visit (e.pitchBender, "PitchBender");
            visit (e.modWheel, "ModWheel");
            visit (e.zoneBeginningDisplay, "ZoneBeginningDisplay");
            visit (e.zoneEndDisplay, "ZoneEndDisplay");
            visit (e.polyphonyVoicesDisplay, "PolyphonyVoicesDisplay");
            visit (e.unisonoVoicesDisplay, "UnisonoVoicesDisplay");
            numbered (e.lfoRateKnobs, "LFO", "RateKnob");
            numbered (e.lfoNoteRateSwitches, "LFO", "NoteRateSwitch");
            visit (e.delayTimeRightNominator, "FX2DelayTimeRightNominator");
            visit (e.delayTimeRightDenominator, "FX2DelayTimeRightDenominator");
            visit (e.delayRightScaleSwitch, "FX2DelayRightScaleSwitch");

            listed (e.presetNameDisplays, { "GlobalPresetNameDisplay", "TimbreNameDisplay", "ArpePresetNameDisplay",
                                            "FX1PresetNameDisplay", "FX2PresetNameDisplay" });

            numbered (e.layerPresetNames, "Layer", "PresetName");
            visit (e.arpePadlockButton, "ArpePadlockButton");
            visit (e.arpeLengthButton, "ArpeLengthButton");
            numbered (e.lengthRow1, "ArpeLengthRow1Step", "Button");
            numbered (e.lengthRow2, "ArpeLengthRow2Step", "Button");
            numbered (e.gateSteps, "ArpeGateStep", "Button");
            numbered (e.tieSteps, "ArpeTieStep", "Button");
            numbered (e.leftMeters, "Layer", "LeftVUMeter");
            numbered (e.rightMeters, "Layer", "RightVUMeter");
            numbered (e.leftClips, "Layer", "LeftClip");
            numbered (e.rightClips, "Layer", "RightClip");

            listed (e.fxClips, { "FX1ClipLeft", "FX1ClipRight", "FX2ClipLeft", "FX2ClipRight", "FX3ClipLeft", "FX3ClipRight" });

            numbered (e.lfoRateAnimations, "LFO", "RateAnim");
            // The empty suffix leaves the number at the end of the name, as in
            // "ModulationMatrixLayer1".
            numbered (e.matrices, "ModulationMatrixLayer", "");
            visit (e.insertEffectButton, "InsertEffectButton");
            visit (e.vowelVocalButton, "VowelVocalButton");
        }

        // Accepts null so that callers can pass a skin pointer straight in; an element the skin
        // lacks is skipped.
        void showIf (juce::Component* component, bool visible)
        {
            if (component != nullptr)
                component->setVisible (visible);
        }

        void enableIf (juce::Component* component, bool enabled)
        {
            if (component != nullptr)
                component->setEnabled (enabled);
        }

        // Maps the flag to state 1 for on and 0 for off, and ignores a missing button.
        void setState (GFXMultiStateButton* button, bool on)
        {
            if (button != nullptr)
                button->setState (on ? 1 : 0);
        }

        juce::Component* asComponent (juce::Component* component) { return component; }
        // The view type is converted at run time to the component it also is. A null view, or one
        // that is not a component, gives null, which showIf accepts.
        juce::Component* asComponent (ModulationMatrixView* view) { return dynamic_cast<juce::Component*> (view); }
    }

    // Runs the visitor over a scratch set of references and keeps just the names, so no skin has
    // to be loaded. The list is built on the first call and reused, and it includes names that the
    // current skin may not provide.
    const juce::StringArray& MorvantaEditor::getSkinElementNames()
    {
        static const juce::StringArray names = []
        {
            juce::StringArray list;
            Elements scratch;
            forEachSkinElement (scratch, [&list] (auto*&, const juce::String& name) { list.add (name); });
            return list;
        }();

        return names;
    }

    // Searches the bound elements one by one and returns the first match. Null covers both an
    // unknown name and a known one that the last lookup could not bind.
    juce::Component* MorvantaEditor::getBoundSkinElement (const juce::String& name) const
    {
        for (const auto& [elementName, component] : boundElements)
            if (elementName == name)
                return component;

        return nullptr;
    }

    // Counts the elements found by the last lookup. It falls below the length of
    // getSkinElementNames when the skin lacks an element or has it as another widget type.
    int MorvantaEditor::getNumBoundSkinElements() const
    {
        return boundElements.size();
    }

    // Refills skin and boundElements from the current main panel. Both are emptied first, so no
    // pointer from an earlier panel survives for a name that the new one lacks.
    void MorvantaEditor::lookUpSkinElements()
    {
        skin = {};
        boundElements.clearQuick();
        auto* root = getMainPanel();

        forEachSkinElement (skin, [this, root] (auto*& reference, const juce::String& name)
        {
            using Widget = std::remove_pointer_t<std::remove_reference_t<decltype (reference)>>;
            // The wanted widget type comes from the declared type of the reference. A widget with
            // the right name but another type therefore becomes null and is treated as missing.
            reference = dynamic_cast<Widget*> (findControllerByName (root, name, true));

            if (reference != nullptr)
                boundElements.add ({ name, asComponent (reference) });
        });
    }

    //==============================================================================
    void MorvantaEditor::bindSkin()
    {
        // The old panel's widgets went with it, their listeners and group places too.
        lookUpSkinElements();

        // Gate and tie buttons join separate groups, one pair per step; steps without a button in
        // this skin are passed over.
        for (int s = 0; s < numSteps; ++s)
        {
            if (auto* gate = skin.gateSteps[(size_t) s])
                gateStepGroup.addButton (gate);

            if (auto* tie = skin.tieSteps[(size_t) s])
                tieStepGroup.addButton (tie);
        }

        attachSkinListeners();

        // Blinking is set once here for both length rows; whether they can be seen is decided
        // later by showArpeggioLength.
        for (auto* row : { &skin.lengthRow1, &skin.lengthRow2 })
            for (auto* button : *row)
                if (button != nullptr)
                    button->setBlinking (true, 0);

        // Each layer has its own matrix view, bound to that layer's matrix in the processor. A
        // skin may supply some of the views and not others.
        for (int layer = 0; layer < numLayers; ++layer)
        {
            auto* matrix = skin.matrices[(size_t) layer];

            if (matrix == nullptr)
                continue;

            matrix->attachMatrix (&processor.getModulationMatrix (layer));

            // The column decides which destinations are offered: 3 and 4 take the velocity menu, 9
            // the unknown controller menu, and the remaining columns the common one.
            for (int column = 0; column < ModulationMatrixView::numDestinationMenus; ++column)
                matrix->setDestinationMenu (column, column == 3 || column == 4 ? velocityMenu
                                                    : column == 9              ? unknownControllerMenu
                                                                               : commonControllerMenu);
        }

        // From here on the pointers are bound, and each call brings one part of the panel up to
        // date. These calls must stay after lookUpSkinElements, or they would act on the previous
        // contents of skin.
        updateViewButtons();
        updateLayerSelectButtons();
        updateInsertEffect();
        showZonePrompt (parameters().getIntValue (261));
        updateLfoSync();
        updateLayerPadlockButtons();
        updateArpePadlockButton();
        updateArpeButtons();
        updateKeyboardForLayer();
        updateLayout();
        updateDelayRightTime();
        updateVoiceCountWarning();
    }

    // Registers the editor with the padlocks and preset name displays that exist. The casts choose
    // which of the editor's listener bases is registered. A registration added here needs its
    // counterpart in detachSkinListeners.
    void MorvantaEditor::attachSkinListeners()
    {
        for (int layer = 0; layer < numLayers; ++layer)
        {
            if (auto* padlock = skin.layerPadlockButtons[(size_t) layer])
                padlock->addListener (static_cast<juce::Button::Listener*> (this));

            if (auto* name = skin.layerPresetNames[(size_t) layer])
                name->addListener (static_cast<GFXDisplayListener*> (this));
        }

        for (auto* display : skin.presetNameDisplays)
            if (display != nullptr)
                display->addListener (static_cast<GFXDisplayListener*> (this));

        if (skin.arpePadlockButton != nullptr)
            skin.arpePadlockButton->addListener (static_cast<juce::Button::Listener*> (this));
    }

    // Undoes attachSkinListeners through the same pointers, so it has to run while those widgets
    // still exist and before lookUpSkinElements clears skin.
    void MorvantaEditor::detachSkinListeners()
    {
        for (auto* padlock : skin.layerPadlockButtons)
            if (padlock != nullptr)
                padlock->removeListener (static_cast<juce::Button::Listener*> (this));

        for (auto* name : skin.layerPresetNames)
            if (name != nullptr)
                name->removeListener (this);

        for (auto* display : skin.presetNameDisplays)
            if (display != nullptr)
                display->removeListener (this);

        if (skin.arpePadlockButton != nullptr)
            skin.arpePadlockButton->removeListener (static_cast<juce::Button::Listener*> (this));
    }

    //==============================================================================
    void MorvantaEditor::setCurrentView (int view)
    {
        // A repeated view is ignored, as is a number outside 0 to numViews - 1, so currentView
        // remains a valid index and no needless refresh runs.
        if (view == currentView || ! juce::isPositiveAndBelow (view, numViews))
            return;

        currentView = view;
        updateViewButtons();
    }

    void MorvantaEditor::updateViewButtons()
    {
        // Panel and button of a view are switched by the same comparison, so the lit button and
        // the visible panel agree.
        for (int view = 0; view < numViews; ++view)
        {
            showIf (skin.viewPanels[(size_t) view], view == currentView);
            setState (skin.viewButtons[(size_t) view], view == currentView);
        }

        // What the view now shown displays is current at once. Only the editor's
        // own part of the tick: the base's would load a pending skin mid-binding.
        updateLiveDisplay();
    }

    void MorvantaEditor::updateLayerSelectButtons()
    {
        showSelectedLayer (parameters().getIntValue (256));
    }

    // Takes the value as an argument instead of reading parameter 256, so it can show a value the
    // caller already holds. The parameter counts from 1 and the arrays from 0: 3 selects index 2,
    // while 0 and 9 both become -1, which matches no layer, so every button goes off and every
    // matrix is hidden.
    void MorvantaEditor::showSelectedLayer (int layerParameterValue)
    {
        // 1..8 select a layer; anything else (0 included) selects none and indexes nothing.
        const int selected = juce::isPositiveAndBelow (layerParameterValue - 1, numLayers) ? layerParameterValue - 1 : -1;

        for (int layer = 0; layer < numLayers; ++layer)
        {
            setState (skin.layerSelectButtons[(size_t) layer], layer == selected);
            showIf (asComponent (skin.matrices[(size_t) layer]), layer == selected);
        }
    }

    void MorvantaEditor::updateInsertEffect()
    {
        const int type = parameters().getIntValue (18);

        // The loop compares rather than indexes with the type, so a value outside the panel range
        // hides every panel instead of reading past the array.
        for (int panel = 0; panel < numEffectTypes; ++panel)
            showIf (skin.effectPanels[(size_t) panel], panel == type);

        // Raises the button above its sibling components, the effect panels included where they
        // share a parent; false keeps the keyboard focus where it is.
        if (skin.insertEffectButton != nullptr)
            skin.insertEffectButton->toFront (false);

        insertEffectMenu.setItemTicked (type, true, true);
    }

    // State 2 waits for the beginning of the zone and blinks both displays; state 1 waits for the
    // end and blinks just the end display. Any other state stops the blinking and posts no
    // message.
    void MorvantaEditor::showZonePrompt (int state)
    {
        if (skin.zoneBeginningDisplay != nullptr)
            skin.zoneBeginningDisplay->setBlinking (state == 2);

        if (skin.zoneEndDisplay != nullptr)
            skin.zoneEndDisplay->setBlinking (state == 1 || state == 2);

        if (state == 2)
            getStatusBar().showTemporaryMessage ("Press midi key to set zone's beginning...", 6);
        else if (state == 1)
            getStatusBar().showTemporaryMessage ("Press midi key to set zone's end...", 6);
    }

    void MorvantaEditor::updateLfoSync()
    {
        // One switch parameter per LFO, in LFO order: 115 belongs to the first and 122 to the
        // second.
        constexpr int syncParameters[] = { 115, 122 };

        for (size_t lfo = 0; lfo < 2; ++lfo)
        {
            const bool synced = parameters().getBoolValue (syncParameters[lfo]);
            // Knob and switch are alternatives: a synced LFO shows the note rate switch, a free
            // one the rate knob.
            showIf (skin.lfoRateKnobs[lfo], ! synced);
            showIf (skin.lfoNoteRateSwitches[lfo], synced);
        }
    }

    // The padlock state comes from the processor, not from a parameter, so this must be called
    // again when a padlock changes there.
    void MorvantaEditor::updateLayerPadlockButtons()
    {
        for (int layer = 0; layer < numLayers; ++layer)
            setState (skin.layerPadlockButtons[(size_t) layer], processor.isTimbrePadlockEngaged (layer));
    }

    void MorvantaEditor::updateArpePadlockButton()
    {
        setState (skin.arpePadlockButton, processor.isCurrentArpePadlockEngaged());
    }

    // The flag is stored before the refresh because showArpeggioLength reads it to decide which
    // rows to show.
    void MorvantaEditor::setArpeLengthEditing (bool editing)
    {
        arpeLengthEditing = editing;
        updateArpeButtons();
    }

    void MorvantaEditor::updateArpeButtons()
    {
        showArpeggioLength (parameters().getIntValue (141));
    }

    // Shows either the two length rows or the gate and tie rows. Steps below the length belong to
    // the pattern: with length 5, indices 0 to 4 are lit in the length rows and enabled in the
    // gate and tie rows. Hidden rows are updated too, so they are already right when the mode is
    // switched.
    void MorvantaEditor::showArpeggioLength (int length)
    {
        const bool editing = arpeLengthEditing;
        setState (skin.arpeLengthButton, editing);

        for (int s = 0; s < numSteps; ++s)
        {
            const bool inPattern = s < length;

            for (auto* row : { &skin.lengthRow1, &skin.lengthRow2 })
            {
                showIf ((*row)[(size_t) s], editing);
                setState ((*row)[(size_t) s], inPattern);
            }

            for (auto* row : { &skin.gateSteps, &skin.tieSteps })
            {
                showIf ((*row)[(size_t) s], ! editing);
                enableIf ((*row)[(size_t) s], inPattern);
            }
        }

        updateArpeStepLeds();
    }

    // Marks the current step of the current layer's arpeggiator by inverting its gate and tie
    // buttons. The other steps are reset in the same pass, so a step number outside the row leaves
    // none inverted.
    void MorvantaEditor::updateArpeStepLeds()
    {
        const int step = processor.getArpeggiator (processor.getCurrentLayer()).getCurrentStep();
        // The comparison has to come before shownArpeStep is overwritten. The or keeps a movement
        // that was already noted, so an unchanged step does not erase it.
        liveMoved = liveMoved || step != shownArpeStep;
        shownArpeStep = step;

        for (int s = 0; s < numSteps; ++s)
            for (auto* row : { &skin.gateSteps, &skin.tieSteps })
                if (auto* button = (*row)[(size_t) s])
                    button->setInverted (s == step);
    }

    // The channel is stored per layer, at offset 4 from the current layer's parameter base, so a
    // change of layer calls for a new read.
    void MorvantaEditor::updateKeyboardForLayer()
    {
        updateKeyboardChannel (parameters().getIntValue (processor.getCurrentLayerParameterBase() + 4));
    }

    void MorvantaEditor::updateKeyboardChannel (int channel)
    {
        // 0 plays on channel 1 and shows all sixteen; a stray value is held to the channels that exist.
        channel = juce::jlimit (0, 16, channel);

        if (skin.keyboard != nullptr)
        {
            skin.keyboard->setMidiChannel (juce::jmax (channel, 1));
            // The display mask has one bit per channel, starting at bit 0: channel 3 gives 1 << 2,
            // which is 4. Zero is handled apart, since it would shift by -1.
            skin.keyboard->setMidiChannelsToDisplay (channel == 0 ? 0xffff : 1 << (channel - 1));
        }

        updateWheels();
    }

    // Shows the current layer's modulation sources on the wheels, source 0 on the mod wheel and
    // source 2 on the pitch bender. A negative thumb index means that no thumb is being dragged.
    // Setting without notification keeps the slider's listeners from taking this refresh for a
    // user's move.
    void MorvantaEditor::updateWheels()
    {
        const int layer = processor.getCurrentLayer();

        // A wheel in the user's hand is not moved under it.
        if (skin.modWheel != nullptr && skin.modWheel->getThumbBeingDragged() < 0)
            skin.modWheel->setValue (processor.getModulationSourceValue (layer, 0), juce::dontSendNotification);

        if (skin.pitchBender != nullptr && skin.pitchBender->getThumbBeingDragged() < 0)
            skin.pitchBender->setValue (processor.getModulationSourceValue (layer, 2), juce::dontSendNotification);
    }

    // When the right delay is linked, its two time fields are disabled and its scale switch is
    // hidden.
    void MorvantaEditor::updateDelayRightTime()
    {
        const bool linked = parameters().getBoolValue (delayRightLinkedIndex);
        enableIf (skin.delayTimeRightNominator, ! linked);
        enableIf (skin.delayTimeRightDenominator, ! linked);
        showIf (skin.delayRightScaleSwitch, ! linked);

        // While linked, the fields were overwritten with the left time, so on unlinking they have
        // to fetch their own parameters again.
        if (! linked)
            for (auto* display : { skin.delayTimeRightNominator, skin.delayTimeRightDenominator })
                if (display != nullptr)
                    display->refreshFromParameter();

        // Returns at once when unlinked, so it cannot overwrite the values just restored.
        showLinkedDelayTime();
    }

    void MorvantaEditor::showLinkedDelayTime()
    {
        // Linked, the right side plays the left time: its dimmed fields show that time, not their
        // own unused settings.
        if (! parameters().getBoolValue (delayRightLinkedIndex))
            return;

        // Pairs each right field with the left parameter it mirrors. Either field may be null,
        // which the loop checks.
        const std::pair<NumericDisplay*, int> mirrors[] = { { skin.delayTimeRightNominator, delayLeftNumeratorIndex },
                                                             { skin.delayTimeRightDenominator, delayLeftDenominatorIndex } };
        for (const auto& [display, leftIndex] : mirrors)
            if (display != nullptr)
                display->setValue (parameters().getIntValue (leftIndex), false);
    }

    void MorvantaEditor::setKeyboardVisible (bool visible)
    {
        keyboardVisible = visible;
        updateLayout();
    }

    //==============================================================================
    void MorvantaEditor::updateLayout()
    {
        // Exactly one of the two bottom strips is shown, and the size calculation below uses the
        // same one.
        showIf (skin.bottomPanel, keyboardVisible);
        showIf (skin.bottomPanelNoKeyboard, ! keyboardVisible);

        // The editor ends where the bottom strip now shown ends. Without that
        // strip in the skin the size stays: a skin need not have one.
        auto* strip = keyboardVisible ? skin.bottomPanel : skin.bottomPanelNoKeyboard;

        if (getCurrentSkinName().isNotEmpty() && strip != nullptr && getMainPanel() != nullptr)
        {
            // The strip's origin is converted to main panel coordinates, so the result holds even
            // if the strip is nested deeper. A strip starting at 600 and 120 high gives an editor
            // height of 720; the width is kept.
            const int top = getMainPanel()->getLocalPoint (strip, juce::Point<int>()).y;
            updateSize (getWidth(), top + strip->getHeight());
        }

        // The windows below are sized from three quarters of the skin area's width and its height
        // less 100, then held to their own limits. A width of 1400 gives 1050, which the options
        // window cuts to 900.
        const int w = (int) (getSkinAreaWidth() * 0.75);
        const int h = getSkinAreaHeight() - 100;

        auto& options = getOptionsWindow();
        options.setSize (juce::jlimit (800, 900, w), juce::jlimit (400, 720, h));
        // Whole rows of 22 pixels that fit once 156 are set aside: a height of 520 leaves 364 and
        // gives 16 rows. The height limits of 400 and 720 keep the result between 11 and 25.
        hostParametersRowsPerColumn = (options.getHeight() - 156) / 22;

        // The page's list must shrink with the window, or its last rows and the map box are cut off.
        if (auto* page = getHostParametersPage())
            page->setRowsPerColumn (hostParametersRowsPerColumn);

        // A browser that getPresetBrowser does not return is skipped, so the layout can run
        // without it.
        const auto sizeBrowser = [this] (int kind, int width, int height)
        {
            if (auto* browser = getPresetBrowser (kind))
                browser->setSize (width, height);
        };

        // Just the global browser varies in width; the other kinds have a fixed width and follow
        // the height alone.
        sizeBrowser (Morvanta::globalKind, juce::jlimit (1024, 1200, w), juce::jlimit (450, 750, h));
        sizeBrowser (Morvanta::timbreKind, 1024, juce::jlimit (450, 600, h));

        for (auto kind : { Morvanta::arpeKind, Morvanta::reverbKind, Morvanta::delayKind })
            sizeBrowser (kind, 800, juce::jlimit (450, 500, h));
    }
}
