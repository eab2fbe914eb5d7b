/*
 * Routes parameter changes, events and wheel moves to whatever depends on them: engine, note
 * filters, arpeggiators, velocity curves, modulation matrices and output routes. The parameters
 * from firstLayerK to lastLayerK are a view of the current layer: a change there is written to the
 * layer's own parameter, whose change does the real work and is copied back to the view. Several
 * handlers write further parameters, so parameterValueChanged can be entered again while it runs.
 * State that such a nested call reads must be stored before the write.
 */
#include "processor/Morvanta.h"

namespace MORVANTA
{
    // Turns a layer parameter's index into its offset k within the layer: base + 10 gives 10.
    // Indices from 8193 up come back unchanged, like those below 1000.
    int Morvanta::getLayerParameterOffset (int index) noexcept
    {
        // Global and view ids are below 1000: they are their own offset.
        if (index < 1000 || index >= 8193)
            return index;

        return index - getLayerParameterBase (getLayerOfParameter (index));
    }

    // Picks the first layer whose block of 193 ids ends above the index. The answer is always a
    // valid layer, even for an index that belongs to none: small ones give layer 0, those past the
    // end the last layer. Callers therefore check the offset as well.
    int Morvanta::getLayerOfParameter (int index) noexcept
    {
        for (int l = 0; l < numLayers - 1; ++l)
            if (index < getLayerParameterBase (l) + 193)
                return l;

        return numLayers - 1;
    }

    //==============================================================================
    void Morvanta::parameterValueChanged (Parameter* parameter)
    {
        if (parameter == nullptr)
            return;

        const int index = parameter->getIndex();

        if (index >= firstLayerK && index <= lastLayerK)
        {
            // The view: its twin in the current layer follows, and comes back here.
            getParameterManager().setFromParameter (getCurrentLayerParameterBase() + index, parameter);
        }
        else if (index >= 1000 + firstLayerK && index <= getLayerParameterBase (numLayers - 1) + lastLayerK)
        {
            const int layer = getLayerOfParameter (index);
            const int k = index - getLayerParameterBase (layer);

            // An index between two blocks is assigned to the following layer and gets a negative k
            // here, so it is dropped.
            if (k >= firstLayerK && k <= lastLayerK)
                dispatchLayerParameter (parameter, layer, k);
        }
        else
        {
            dispatchGlobalParameter (parameter, index);
        }

        // Comes last, so the base class hears of the change after this class has acted on it,
        // whichever branch was taken.
        BasePlugin::parameterValueChanged (parameter);
    }

    // Gives the current layer's counterpart of a view parameter, and null for everything else.
    // Gestures are thus mirrored from the view to the layer but not back.
    Parameter* Morvanta::getViewTwin (const Parameter* parameter)
    {
        if (parameter == nullptr)
            return nullptr;

        const int index = parameter->getIndex();
        return index >= firstLayerK && index <= lastLayerK
                   ? getParameterManager().getParameter (getCurrentLayerParameterBase() + index)
                   : nullptr;
    }

    void Morvanta::parameterChangeGestureBegin (Parameter* parameter)
    {
        BasePlugin::parameterChangeGestureBegin (parameter);

        // The twin goes straight to the base class, not through this override again. A host that
        // records the layer's parameter thereby sees the same gesture as on the view.
        if (auto* twin = getViewTwin (parameter))
            BasePlugin::parameterChangeGestureBegin (twin);
    }

    void Morvanta::parameterChangeGestureEnd (Parameter* parameter)
    {
        BasePlugin::parameterChangeGestureEnd (parameter);

        if (auto* twin = getViewTwin (parameter))
            BasePlugin::parameterChangeGestureEnd (twin);
    }

    // The order of the tests matters because the ranges overlap: k = 140 fits all three and must
    // count as arpeggiator. That leaves 9..130 and 174..176 for the timbre, and 5..8 and 177..192
    // for the layer settings. Offsets 3 and 4 mark nothing.
    void Morvanta::markLayerKind (int layer, int k) noexcept
    {
        if (k >= 131 && k <= 173)
            arpeModified[(size_t) layer] = 1;
        else if (k >= 9 && k <= 176)
            timbreModified[(size_t) layer] = 1;
        else if (k >= 5 && k <= 192)
            layerSettingsModified[(size_t) layer] = 1;
    }

    // 215 and 227 lie between the reverb and delay ids but count as global, as does any id not
    // named here.
    void Morvanta::markGlobalKind (int index) noexcept
    {
        if (index == 214 || (index >= 216 && index <= 225))
            reverbModified = 1;
        else if (index == 226 || (index >= 228 && index <= 241))
            delayModified = 1;
        else
            globalModified = 1;
    }

    // Works in three steps: mark what was modified, pass the value to its one receiver, then
    // mirror it into the view if this layer is shown. Parameters that the filter, arpeggiator or
    // velocity curve handles go there directly; the rest reach the engine.
    void Morvanta::dispatchLayerParameter (Parameter* parameter, int layer, int k)
    {
        markLayerKind (layer, k);

        auto& filter = noteFilters[(size_t) layer];
        auto& arpeggiator = arpeggiators[(size_t) layer];
        const int base = getLayerParameterBase (layer);

        switch (k)
        {
            case 3:
                setRoute (layer, parameter->getIntValue());
                break;

            case 4:
            {
                const int channel = parameter->getIntValue();
                filter.setMidiChannel (channel);

                // The group follows the MIDI channel in sync mode 0 alone. In the other modes
                // setArpeggioSyncMode has chosen the group, and a channel change must not undo
                // that.
                if (getArpeggioSyncMode() == 0)
                    arpeggiator.setSyncGroup (&syncGroups[(size_t) juce::jlimit (0, 16, channel)]);
                break;
            }

            case 5:  filter.setEnabled (parameter->getBoolValue()); break;
            case 6:  filter.setTranspose (parameter->getIntValue()); break;

            case 7:
            {
                const int low = parameter->getIntValue();
                filter.setLowKey (low);

                // Keeps low <= high by pushing the other end along. With a range of 36..48, a low
                // key of 60 sets the high key to 60 too; that change arrives in case 8, finds 60
                // not below 60 and stops there. The filter must have its new low key before this
                // write, since case 8 compares against it.
                if (low > filter.getHighKey())
                    getParameterManager().setIntValue (base + 8, low);
                break;
            }

            case 8:
            {
                const int high = parameter->getIntValue();
                filter.setHighKey (high);

                // The mirror image of case 7: a high key below the low key pulls the low key down
                // with it.
                if (high < filter.getLowKey())
                    getParameterManager().setIntValue (base + 7, high);
                break;
            }

            case 10:
            case 14:
                // Both values are sent without modulation. The voice count is their product, so a
                // change to either one needs it computed again.
                engineSetLayerParameter (layer, k, parameter->getNormalisedValue(), false);
                updateVoiceCount (layer);
                break;

            case 41: case 42: case 43: case 44: case 45:
                engineSetLayerVowel (layer, k - 41, parameter->getIntValue());
                break;

            case 46:  engineSetLayerVocalType (layer, parameter->getIntValue()); break;
            case 85:  engineSetLayerFilterMode (layer, parameter->getIntValue()); break;
            case 127: velocityCurves[(size_t) layer].setCurve (parameter->getIntValue()); break;

            case 128:
                // Acts on release alone: arpeggiator and engine both let go of held notes'
                // sustain. Switching the parameter on has no effect here.
                if (! parameter->getBoolValue())
                {
                    arpeggiator.setSustainPedal (false);
                    engineSetLayerSustain (layer, false);
                }
                break;

            case 129: engineSetLayerPolyphonyMode (layer, parameter->getIntValue()); break;
            case 130: engineSetLayerOscillatorsHardRestart (layer, parameter->getBoolValue()); break;

            case 132:
            {
                const int mode = parameter->getIntValue();
                arpeggiator.setMode (mode);
                // Mode 0 means off. The engine is told as well, so that both sides agree on
                // whether the arpeggiator runs.
                engineSetLayerArpeggiatorEnabled (layer, mode != 0);
                break;
            }

            case 133: arpeggiator.setSetting133 (parameter->getIntValue()); break;
            case 134: arpeggiator.setSetting134 (parameter->getIntValue()); break;
            case 135: arpeggiator.setShuffle ((double) parameter->getFloatValue()); break;
            case 136: arpeggiator.setGateLength ((double) parameter->getNormalisedValue()); break;
            case 137: arpeggiator.setRate (parameter->getIntValue()); break;
            case 138: arpeggiator.setRateType (parameter->getIntValue()); break;
            case 139: arpeggiator.setFlag139 (parameter->getBoolValue()); break;
            case 140: arpeggiator.setHoldMode (parameter->getIntValue()); break;
            case 141: arpeggiator.setPatternLength (parameter->getIntValue()); break;

            default:
                // Sixteen steps each: 150 is the gate of step 8, 160 the tie of step 2. Whatever
                // is left goes to the engine with the layer's modulation applied; the plain value
                // would drop the contribution of a wheel that is not at rest.
                if (k >= 142 && k <= 157)
                    arpeggiator.setStepGate (k - 142, parameter->getBoolValue());
                else if (k >= 158 && k <= 173)
                    arpeggiator.setStepTie (k - 158, parameter->getBoolValue());
                else
                    engineSetLayerParameter (layer, k,
                                             modulationMatrices[(size_t) layer].getModulatedValue (k, parameter->getNormalisedValue()),
                                             false);
                break;
        }

        // Closes the circle that a view change starts. Nothing here breaks the loop between view
        // and layer, so it has to end in the parameter manager once both hold the same value.
        // Layers not shown are copied into the view when setCurrentLayer selects them.
        if (layer == getCurrentLayer())
            getParameterManager().setFromParameter (k, parameter);
    }

    void Morvanta::dispatchGlobalParameter (Parameter* parameter, int index)
    {
        if (index >= 193 && index <= 248)
        {
            markGlobalKind (index);
            engineSetGlobalParameter (index, parameter->getNormalisedValue());
            return;
        }

        if (index >= 249 && index <= 251)
        {
            // 249..251 become route sources 8..10, behind the slots that case 3 fills by layer
            // index. No modified flag is set.
            setRoute (index - 241, parameter->getIntValue());
            return;
        }

        if (index >= 300000 && index <= 300011)
        {
            engineSetGlobalParameter (index, parameter->getNormalisedValue());
            return;
        }

        switch (index)
        {
            case 0:
            case 2:
                markGlobalKind (index);
                engineSetGlobalParameter (index, parameter->getNormalisedValue());
                break;

            case 1:
                setArpeggioSyncMode (parameter->getIntValue());
                markGlobalKind (index);
                break;

            case 252: engineSetMultiCoreEnabled (parameter->getBoolValue()); break;
            case 253: engineSetSoundQuality (parameter->getIntValue()); break;
            case 254: break;   // taken when the host switches to offline rendering
            case 255: engineSetRetriggerMode (parameter->getIntValue()); break;

            case 256:
                // The parameter counts layers from 1, the code from 0. Value 5 selects layer 4 and
                // is sent as 4 / 8 = 0.5, which the engine turns back into 4; 4 / 7 would give
                // 4.57 and round to 5.
                setCurrentLayer (parameter->getIntValue() - 1);
                // The engine takes the layer index over 8 (its round(8v) gives back 0..7);
                // the normalised (n - 1) / 7 would round layers 4..6 up to the next one.
                engineSetGlobalParameter (256, (float) (parameter->getIntValue() - 1) / 8.0f);
                break;

            case 257:
                engineSetGlobalParameter (257, parameter->getNormalisedValue());
                break;

            // The wheel parameters are centred (bend) or start (mod) at the middle / bottom
            // of 0..1; the bend goes to the engine as -1..1.
            case 258: handlePitchWheel (getCurrentLayerChannel(), parameter->getNormalisedValue() * 2.0f - 1.0f); break;
            case 259: handleModWheel (getCurrentLayerChannel(), parameter->getNormalisedValue()); break;

            case 261: setKeyRangeLearnMode (parameter->getIntValue()); break;

            default: break;   // 260 and the stored defaults 262..284: nothing here
        }
    }

    //==============================================================================
    void Morvanta::setRoute (int source, int parameterValue)
    {
        const juce::ScopedLock sl (outputLock);
        // Pairs count from 1 in the parameter and from 0 here. Clamping before the cast matters: a
        // value of 0 gives -1, which would become a huge index as an unsigned number, but ends up
        // as pair 0. The source index is not checked.
        outputRoutes[(size_t) source] = (std::uint32_t) juce::jlimit (0, numOutputPairs - 1, parameterValue - 1);
    }

    // Reads both factors from the manager, so the parameter that triggered the call must already
    // hold its new value there.
    void Morvanta::updateVoiceCount (int layer)
    {
        const auto& manager = getParameterManager();
        const int base = getLayerParameterBase (layer);
        engineSetLayerVoiceCount (layer, computeVoiceCount (manager.getIntValue (base + 10), manager.getIntValue (base + 14)));
    }

    // Multiplies in 64 bits so that large inputs cannot overflow before the clamp. 8 x 2 gives 16,
    // 16 x 4 is cut from 64 to 32, and a 0 on either side still yields one voice.
    int Morvanta::computeVoiceCount (int polyphony, int unisonVoices) noexcept
    {
        const auto count = (juce::int64) polyphony * (juce::int64) unisonVoices;
        return (int) juce::jlimit ((juce::int64) 1, (juce::int64) 32, count);
    }

    // The wheel handlers expect a channel of 1..16, so a filter channel of 0 is turned into 1.
    int Morvanta::getCurrentLayerChannel() const
    {
        const int channel = noteFilters[(size_t) getCurrentLayer()].getMidiChannel();
        return juce::jlimit (1, 16, channel);
    }

    // Recomputes one parameter from its stored value and the current matrix. It serves edits to
    // the matrix, where the parameter itself has not changed and so no dispatch would run.
    void Morvanta::sendLayerParameterToEngine (int layer, int k)
    {
        if (layer < 0 || layer >= numLayers)
            return;

        const float base = getParameterManager().getNormalisedValue (getLayerParameterBase (layer) + k);
        engineSetLayerParameter (layer, k, modulationMatrices[(size_t) layer].getModulatedValue (k, base), false);
    }

    //==============================================================================
    void Morvanta::setCurrentLayer (int layer)
    {
        if (layer < 0 || layer >= numLayers || layer == getCurrentLayer())
            return;

        // Must precede the copying below. A view parameter that changes is written to the current
        // layer's twin; with the old index still in place, the new layer's values would overwrite
        // the layer being left.
        currentLayer.store (layer, std::memory_order_relaxed);

        auto& manager = getParameterManager();
        manager.setIntValue (261, 0);   // a layer switch ends key-range learning

        const int base = getLayerParameterBase (layer);
        for (int k = firstLayerK; k <= lastLayerK; ++k)
            manager.copyValue (k, base + k);
    }

    // Mode 0 groups the arpeggiators by MIDI channel, 1 puts them all into one common group and 2
    // leaves each without a group. Another value is stored but keeps the groups as they are. An
    // unchanged mode returns before the lock, so it does not wait for a block.
    void Morvanta::setArpeggioSyncMode (int mode)
    {
        if (mode == getArpeggioSyncMode())
            return;

        // Waits for the running block; re-entrant for MIDI learn, which runs inside it.
        const juce::ScopedLock sl (mainLock);
        arpeggioSyncMode.store (mode, std::memory_order_relaxed);

        for (int l = 0; l < numLayers; ++l)
        {
            auto& arpeggiator = arpeggiators[(size_t) l];

            switch (mode)
            {
                case 0:
                {
                    const int channel = getParameterManager().getIntValue (getLayerParameterBase (l) + 4);
                    arpeggiator.setSyncGroup (&syncGroups[(size_t) juce::jlimit (0, 16, channel)]);
                    break;
                }
                case 1:  arpeggiator.setSyncGroup (&syncGroups[commonSyncGroup]); break;
                case 2:  arpeggiator.setSyncGroup (nullptr); break;
                default: break;
            }
        }
    }

    // Parameter 261 steps through 2 (waiting for the first note), 1 (waiting for the second) and 0
    // (off). Entering 2 saves the range. On reaching 0, lastLearnedMode tells the two cases apart:
    // 1 means the second note arrived and the new range stays, anything else is a cancel.
    void Morvanta::setKeyRangeLearnMode (int mode)
    {
        if (mode == getKeyRangeLearnMode())
            return;

        keyRangeLearnMode.store (mode, std::memory_order_relaxed);
        const auto& manager = getParameterManager();

        if (mode == 2)
        {
            lastLearnedMode = 0;
            // Remembered separately because the current layer may change during learning.
            // setCurrentLayer stores the new layer before it ends the learning, and a cancel must
            // still restore the layer whose range was saved.
            learningLayer = getCurrentLayer();
            const int base = getLayerParameterBase (learningLayer);
            savedLowKey = manager.getIntValue (base + 7);
            savedHighKey = manager.getIntValue (base + 8);
        }
        else if (mode == 0 && lastLearnedMode != 1 && savedLowKey >= 0)
        {
            // Cancelled: the range goes back to what it was (low first: the saved
            // pair is ordered, so the key-ordering rule cannot move it).
            const int base = getLayerParameterBase (learningLayer);
            getParameterManager().setIntValue (base + 7, savedLowKey);
            getParameterManager().setIntValue (base + 8, savedHighKey);
        }
    }

    void Morvanta::learnKeyRangeFromNote (int note)
    {
        const int mode = getKeyRangeLearnMode();
        // Set before 261 is written below: the change to 0 leads into setKeyRangeLearnMode, which
        // would otherwise take a finished range for a cancelled one and restore the old keys.
        lastLearnedMode = mode;
        auto& manager = getParameterManager();
        const int base = getLayerParameterBase (learningLayer);

        if (mode == 2)
        {
            manager.setIntValue (base + 7, note);
            manager.setIntValue (261, 1);
        }
        else if (mode == 1)
        {
            // Reads the first note before the next line can replace it. With 60 learned first and
            // 48 second, low becomes min(48, 60) = 48 and high max(60, 48) = 60, so the notes may
            // be played in either order.
            const int low = manager.getIntValue (base + 7);
            manager.setIntValue (base + 7, juce::jmin (note, low));
            manager.setIntValue (base + 8, juce::jmax (low, note));
            manager.setIntValue (261, 0);
        }
    }

    //==============================================================================
    void Morvanta::handleEvent (int eventId)
    {
        auto& arpeggiator = arpeggiators[(size_t) getCurrentLayer()];

        // 43 resets the current layer's arpeggiator alone, 44 its whole sync group. Other events
        // go to the base class first and then to the engine.
        if (eventId == 43)
        {
            arpeggiator.requestReset();
        }
        else if (eventId == 44)
        {
            // setArpeggioSyncMode swaps the groups under this same lock, so it cannot do so
            // between fetching the group and using it. In sync mode 2 there is no group and the
            // event does nothing.
            const juce::ScopedLock sl (mainLock);

            if (auto* group = arpeggiator.getSyncGroup())
                group->requestResetAll();
        }
        else
        {
            BasePlugin::handleEvent (eventId);
            engineHandleQualityCommand (eventId);
        }
    }

    //==============================================================================
    void Morvanta::handlePitchWheel (int channel, float value)
    {
        for (int l = 0; l < numLayers; ++l)
        {
            if (! noteFilters[(size_t) l].acceptsChannel (channel))
                continue;

            engineSetLayerPitchBend (l, value);
            // The source value has to be in the matrix before applySourceModulation, which
            // computes the targets from it. The direct bend above is separate and needs no
            // assignment.
            modulationMatrices[(size_t) l].setSourceValue (ParameterModulationMatrix::pitchBendSource, value);
            applySourceModulation (l, ParameterModulationMatrix::pitchBendSource);
        }

        // Called once after the loop, not per layer, and also when no layer accepts the channel.
        callListeners ([] (Listener& listener) { listener.pitchWheelMoved(); });
    }

    void Morvanta::handleModWheel (int channel, float value)
    {
        for (int l = 0; l < numLayers; ++l)
        {
            if (! noteFilters[(size_t) l].acceptsChannel (channel))
                continue;

            engineSetLayerModWheel (l, value);
            // Same order as for the pitch wheel: store the source first, then recompute its
            // targets.
            modulationMatrices[(size_t) l].setSourceValue (ParameterModulationMatrix::modulationSource, value);
            applySourceModulation (l, ParameterModulationMatrix::modulationSource);
        }

        callListeners ([] (Listener& listener) { listener.modWheelMoved(); });
    }

    // Sends the targets of one source again after its value changed. Each result starts from the
    // stored parameter value, not from the one last sent, so repeated wheel moves do not add up.
    void Morvanta::applySourceModulation (int layer, int source)
    {
        if (layer < 0 || layer >= numLayers)
            return;

        const auto& matrix = modulationMatrices[(size_t) layer];
        // Tells the engine that the change comes from an arpeggiator step and not from a wheel or
        // an edit.
        const bool fromArpeggiator = source == ParameterModulationMatrix::arpeGateSource
                                  || source == ParameterModulationMatrix::arpeTieSource;
        const int base = getLayerParameterBase (layer);
        const auto& manager = getParameterManager();

        for (int i = 0; i < matrix.getNumAssignmentsOfSource (source); ++i)
        {
            const int target = matrix.getAssignmentOfSource (source, i);

            // An assignment whose target is still empty is skipped; its negative number would
            // otherwise address a parameter below the layer's base.
            if (target < 0)
                continue;

            const float value = matrix.getModulatedValue (target, manager.getNormalisedValue (base + target));
            engineSetLayerParameter (layer, target, value, fromArpeggiator);
        }
    }

    //==============================================================================
    void Morvanta::addListener (Listener* listener)
    {
        if (listener == nullptr)
            return;

        // A listener already registered is not entered twice, or it would get each wheel move
        // twice.
        for (auto& slot : listeners)
            if (slot.load() == listener)
                return;

        for (auto& slot : listeners)
        {
            // Set afresh for each slot, because a failed exchange writes the slot's content into
            // expected. The exchange claims an empty slot in one step, so two threads adding at
            // once cannot take the same one.
            Listener* expected = nullptr;
            if (slot.compare_exchange_strong (expected, listener))
                return;
        }

        jassertfalse;   // more wheel listeners than slots
    }

    // Compares and clears in one step, so a slot that meanwhile holds another listener is left
    // alone. Unknown listeners and null change nothing.
    void Morvanta::removeListener (Listener* listener)
    {
        for (auto& slot : listeners)
        {
            Listener* expected = listener;
            slot.compare_exchange_strong (expected, nullptr);
        }
    }

    // Walks the slots from the top down, so a listener that took over a freed lower slot comes
    // after those above it. Each slot is loaded once into a local pointer: the null test and the
    // call then use the same value even if the slot is cleared in between.
    template <typename Call>
    void Morvanta::callListeners (Call&& call)
    {
        // Last added first.
        for (int i = maxListeners; --i >= 0;)
            if (auto* listener = listeners[(size_t) i].load())
                call (*listener);
    }
}
