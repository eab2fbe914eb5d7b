/*
 * Turns one host block into engine render calls and note, pedal and modulation calls. processBlock
 * queues the MIDI, locks the arpeggiators and hands prepared-size pieces to walkSamples, which
 * counts samples in pendingSamples; renderSegment renders that count and moves outputPointers on.
 * Whatever changes the sound at a sample first calls renderSegment, so earlier samples keep the
 * old state. Incoming notes pass through the note filters, while notes an arpeggiator emits go
 * straight to layerNoteOn and layerNoteOff. prepareToPlay has to run first, since it sets the
 * piece size and sizes the scratch block.
 */
#include "processor/Morvanta.h"

#include "engine/core/MorvantaCore.h"

// The audio thread's side of the processor: the block walk that splits rendering
// at every MIDI and arpeggiator event, and the routing of each MIDI message.
namespace MORVANTA
{
    namespace
    {
        // An offset within a layer, added to the layer's base: for layer 2 the parameter is 3000 +
        // 128 = 3128.
        constexpr int sustainOnK = 128;
        constexpr int allSoundOffController = 120;
        constexpr int allNotesOffController = 123;
    }

    void Morvanta::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
    {
        BasePlugin::prepareToPlay (newSampleRate, maximumExpectedSamplesPerBlock);

        // Held to the end, so no audio block can run between the new sizes and the values sent
        // again.
        const juce::ScopedLock sl (mainLock);
        sampleRate = (float) newSampleRate;
        // At least 1, because processBlock takes a positive size as the sign that preparation has
        // happened and also uses it as the step of its loop.
        preparedBlockSize = juce::jmax (1, maximumExpectedSamplesPerBlock);
        scratch.setSize (numOutputChannels, preparedBlockSize, false, true, false);
        // Before resendEngineValues, so that the values sent there meet the new rate.
        enginePrepare (preparedBlockSize, newSampleRate);
        resendEngineValues();

        for (auto& arpeggiator : arpeggiators)
        {
            const juce::ScopedLock al (arpeggiator.getLock());
            arpeggiator.setSampleRate (newSampleRate);
        }

        // Events left over from the previous run would otherwise play at positions that belong to
        // a stream that has ended.
        midiQueue.clear();
        getKeyboardState().reset();
    }

    // The engine turns times into per-sample steps when a value arrives: values
    // announced before the first prepare (or at another rate) must come again,
    // or envelopes run at the old rate's speed.
    void Morvanta::resendEngineValues()
    {
        const auto& manager = getParameterManager();

        // Per layer this sends k 9..40, 47..84, 86..126 and 174..192, which is 32 + 38 + 41 + 19 =
        // 130 values. The skipped ones are not passed on here; one of them, 128, is read from the
        // parameter by handleSustain whenever the pedal moves.
        for (int l = 0; l < numLayers; ++l)
            for (int k = 9; k <= lastLayerK; ++k)
                if (! ((k >= 41 && k <= 46) || k == 85 || (k >= 127 && k <= 173)))
                    sendLayerParameterToEngine (l, k);

        // Not every index in this range need have a parameter, hence the null test before its
        // value is read.
        for (int index = 193; index <= 248; ++index)
            if (manager.getParameter (index) != nullptr)
                engineSetGlobalParameter (index, manager.getNormalisedValue (index));
    }

    void Morvanta::releaseResources()
    {
        engineReleaseResources();
        getKeyboardState().reset();
    }

    void Morvanta::processingModeChanged (bool offline)
    {
        // The real-time quality (253) or the offline one (254).
        engineSetSoundQuality (getParameterManager().getIntValue (offline ? 254 : 253));
    }

    //==============================================================================
    void Morvanta::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        juce::ScopedNoDenormals noDenormals;
        BasePlugin::processBlock (buffer, midi);

        const juce::ScopedLock sl (mainLock);
        const int numSamples = buffer.getNumSamples();

        // Runs before the queue is filled, because the last argument lets the keyboard state add
        // its own pending notes to the MIDI buffer, and those must be queued too.
        getKeyboardState().processNextMidiBuffer (midi, 0, numSamples, true);
        // Input audio is discarded, and a block that arrives before preparation goes out as
        // silence rather than as whatever the buffer held.
        buffer.clear();

        // Nothing to render into before the host prepared the plug-in.
        if (numSamples <= 0 || preparedBlockSize <= 0)
            return;

        midiQueue.addEvents (midi, numSamples, preparedBlockSize);
        pendingSamples = 0;

        const float seconds = (float) numSamples / sampleRate;
        float elapsed = elapsedSeconds.load();
        // Adds without a lock: if another thread changed the value meanwhile, the exchange fails,
        // loads the current value into elapsed and tries again. 441 samples at 44100 Hz add 0.01
        // seconds.
        while (! elapsedSeconds.compare_exchange_weak (elapsed, elapsed + seconds)) {}

        followHostPosition();

        // Sync mode 2 turns the sync groups off for this block; the flag is read once so that one
        // block never mixes both ways.
        const bool synced = getArpeggioSyncMode() != 2;

        if (synced)
            for (auto& group : syncGroups)
                if (group.hasMaster() && group.hasMembers())
                    group.alignToMaster();

        // Taken in layer order after the main lock and kept for the whole block, so notes and
        // settings from other threads cannot change an arpeggiator in the middle of the walk.
        for (auto& arpeggiator : arpeggiators)
            arpeggiator.getLock().enter();

        // Never more at once than was prepared: the engine's and the scratch
        // block's sizes; the queue's positions move on with each piece.
        const int chunk = juce::jmax (1, preparedBlockSize);

        // With 256 prepared, a host block of 600 is walked as 256, 256 and 88. An event at sample
        // 300 then stands at 44 in the second piece. The render at the end of each piece is needed
        // because the next one points the outputs anew.
        for (int start = 0; start < numSamples; start += chunk)
        {
            const int count = juce::jmin (chunk, numSamples - start);
            pointOutputsAt (buffer, start, count);
            walkSamples (count, synced);
            renderSegment();
            midiQueue.advance (count);
        }

        for (int l = numLayers; --l >= 0;)
            arpeggiators[(size_t) l].getLock().exit();
    }

    // Without a play head or a position, tempo, play state and position stay as they were last
    // set.
    void Morvanta::followHostPosition()
    {
        auto* playHead = getPlayHead();
        if (playHead == nullptr)
            return;

        const auto position = playHead->getPosition();
        if (! position.hasValue())
            return;

        const auto bpm = position->getBpm();
        const auto ppq = position->getPpqPosition();
        const bool playing = position->getIsPlaying();

        // A missing or zero tempo is ignored and the previous one stays in force.
        if (bpm.hasValue() && *bpm > 0.0)
            withCore ([&] (MorvantaCore& c) { c.setTempo (*bpm); });

        for (auto& arpeggiator : arpeggiators)
        {
            const juce::ScopedLock al (arpeggiator.getLock());

            if (bpm.hasValue() && *bpm > 0.0)
                arpeggiator.setTempo (*bpm);

            arpeggiator.setHostPlaying (playing);

            // While the transport stands still its position is not passed on; the arpeggiators are
            // only told that it is not playing.
            if (playing && ppq.hasValue())
            {
                arpeggiator.setHostPosition (*ppq);
                withCore ([&] (MorvantaCore& c) { c.setPlayPosition (*ppq); });
            }
        }
    }

    // Pairs beyond what the host passed (buses switched off, a stereo host) go to
    // the scratch block, which is dropped.
    void Morvanta::pointOutputsAt (juce::AudioBuffer<float>& buffer, int start, int count)
    {
        const int hostChannels = buffer.getNumChannels();

        if (hostChannels < numOutputChannels)
            scratch.clear (0, juce::jmin (count, scratch.getNumSamples()));

        // Keeps the routes from changing while the 22 pointers are worked out, so both sides of a
        // source land on the same pair.
        const juce::ScopedLock sl (outputLock);

        for (int source = 0; source < numOutputSources; ++source)
        {
            for (int side = 0; side < 2; ++side)
            {
                // Source 8 on route 3 gets channels 6 and 7. In a stereo host both are past the
                // last channel, so they point into the scratch block, which restarts at sample 0
                // for each piece because it is only one piece long.
                const int channel = 2 * (int) outputRoutes[(size_t) source] + side;
                outputPointers[(size_t) (2 * source + side)] = channel < hostChannels ? buffer.getWritePointer (channel, start)
                                                                                      : scratch.getWritePointer (channel);
            }
        }
    }

    // Every pass leaves samples counted but not rendered; the caller must render the remainder
    // after the walk.
    void Morvanta::walkSamples (int numSamples, bool synced)
    {
        juce::MidiMessage message;

        for (int i = 0; i < numSamples; ++i)
        {
            // Samples before i are rendered first, so the event takes effect exactly at i. Several
            // events at one position share that single render.
            if (midiQueue.getNextEventAt (message, i))
            {
                getMidiInputFlag().store (1);
                renderSegment();

                do
                    handleMidiMessage (message);
                while (midiQueue.getNextEventAt (message, i));
            }

            // Up to the next event or clock change, arpeggiators with nothing to do keep time.
            const int quiet = quietArpeggiatorSamples (synced);
            // 0 or 1 quiet samples take the full step below, which does one sample at a time.
            if (quiet > 1)
            {
                // At i = 10 with 64 samples, the next event at 50 and 100 quiet samples, the
                // stretch is 40. i becomes 49 and the loop's own increment brings it to 50, where
                // the event is found.
                const int stretch = std::min (std::min (numSamples, midiQueue.getNextEventPosition()) - i, quiet);
                for (auto& arpeggiator : arpeggiators)
                    arpeggiator.keepTime (stretch);
                pendingSamples += stretch;
                i += stretch - 1;
                continue;
            }

            // A group with members but no master gets one before the arpeggiators advance, so that
            // followMaster below has a master to follow for this same sample.
            if (synced)
                for (auto& group : syncGroups)
                    if (group.hasMembers() && ! group.hasMaster())
                        group.chooseMaster();

            for (int l = 0; l < numLayers; ++l)
                if (arpeggiators[(size_t) l].processBlock())
                    handleArpeggiatorReport (l);

            // Only after all eight arpeggiators have taken their step, otherwise members would
            // follow a master that had not yet reached this sample.
            if (synced)
                for (auto& group : syncGroups)
                    if (group.hasMaster() || group.hasMembers())
                        group.followMaster();

            // Last, because the reports above read what happened in this step, such as a restart
            // or a stop.
            for (auto& arpeggiator : arpeggiators)
                arpeggiator.clearBlockFlags();

            // Sample i is counted after its events, so a render they cause ends just before i.
            ++pendingSamples;
        }
    }

    // The number of samples for which no arpeggiator has anything to do, which is the smallest of
    // their own counts. A synced group that is not settled makes it 0 and forces single steps.
    int Morvanta::quietArpeggiatorSamples (bool synced) const noexcept
    {
        if (synced)
            for (const auto& group : syncGroups)
                if (! group.isSettled())
                    return 0;
        int quiet = std::numeric_limits<int>::max();
        for (const auto& arpeggiator : arpeggiators)
            quiet = std::min (quiet, arpeggiator.getQuietSamples());
        return quiet;
    }

    void Morvanta::handleArpeggiatorReport (int layer)
    {
        auto& arpeggiator = arpeggiators[(size_t) layer];
        // The samples before this one must still sound with the old notes and modulation.
        renderSegment();

        // Notes started under the previous mode are dropped before the new events are played.
        if (arpeggiator.hasModeSwitched())
            withCore ([&] (MorvantaCore& c) { c.resetLayerNotes (layer); });

        if (arpeggiator.hasNoteEvent())
        {
            if (arpeggiator.hasRestarted())
                withCore ([&] (MorvantaCore& c)
                          { c.syncLayerLfos (layer, arpeggiator.getAnchor(), arpeggiator.getRestartPosition()); });

            auto& matrix = modulationMatrices[(size_t) layer];
            const bool stopped = arpeggiator.hasStopped();
            // A stopped arpeggiator counts as gate and tie off, whatever its current step says.
            // Both sources are applied before the notes below are started.
            matrix.setSourceValue (ParameterModulationMatrix::arpeGateSource, ! stopped && arpeggiator.getCurrentGate() ? 1.0f : 0.0f);
            applySourceModulation (layer, ParameterModulationMatrix::arpeGateSource);
            matrix.setSourceValue (ParameterModulationMatrix::arpeTieSource, ! stopped && arpeggiator.getCurrentTie() ? 1.0f : 0.0f);
            applySourceModulation (layer, ParameterModulationMatrix::arpeTieSource);
        }

        ArpeggiatorEvent event;
        while (arpeggiator.popOutputEvent (event))
        {
            if (event.type == 1)
                layerNoteOn (layer, event.note, event.velocity);
            else
                layerNoteOff (layer, event.note, event.velocity);
        }
    }

    void Morvanta::renderSegment()
    {
        if (pendingSamples <= 0)
            return;

        withCore ([&] (MorvantaCore& c)
        {
            if (c.isMultiCoreEnabled())
                c.renderMultiThreaded (outputPointers.data(), pendingSamples);
            else
                c.renderSingleThreaded (outputPointers.data(), pendingSamples);
        });

        // Moves on even without a core, so the pointers stay in step with the walk. After 40
        // samples the next segment writes from sample 40.
        for (auto*& pointer : outputPointers)
            pointer += pendingSamples;

        ++numRenderedSegments;
        pendingSamples = 0;
    }

    //==============================================================================
    void Morvanta::handleMidiMessage (const juce::MidiMessage& message)
    {
        // A host's stop and panic: neither reaches the MIDI-control map.
        if (message.isControllerOfType (allNotesOffController))
        {
            releaseAllLayerNotes();
            return;
        }
        if (message.isControllerOfType (allSoundOffController))
        {
            silenceAllSound();
            return;
        }

        // In JUCE a note on with velocity 0 is not a note on here but a note off below, so it
        // neither teaches a key range nor starts a note.
        if (message.isNoteOn())
        {
            if (getKeyRangeLearnMode() != 0)
                learnKeyRangeFromNote (message.getNoteNumber());
            else
                for (auto& filter : noteFilters)
                    filter.handleNoteOn (message);
            return;
        }

        if (message.isNoteOff())
        {
            // Reaches the filters during key-range learning too, so keys held since before
            // learning can still be released.
            for (auto& filter : noteFilters)
                filter.handleNoteOff (message);
            return;
        }

        const int channel = message.getChannel();

        if (message.isChannelPressure())
        {
            const float value = (float) message.getChannelPressureValue() / 127.0f;
            setSourceOnAcceptingLayers (channel, ParameterModulationMatrix::channelPressureSource, value);
            return;
        }

        if (message.isPitchWheel())
        {
            // Maps 0 to -1 and 16383 to 1; the centre, 8192, gives about 0.00006.
            handlePitchWheel (channel, (float) message.getPitchWheelValue() / 16383.0f * 2.0f - 1.0f);
            return;
        }

        if (message.isController())
        {
            const int controller = message.getControllerNumber();
            const int value = message.getControllerValue();

            if (controller == 64)
                handleSustain (channel, value);
            else if (controller == 11)
                setSourceOnAcceptingLayers (channel, ParameterModulationMatrix::expressionSource, (float) value / 127.0f);
            else if (controller == 1)
                handleModWheel (channel, (float) value / 127.0f);

            // Controllers 1, 11 and 64 come here as well, so they can also be mapped to parameters
            // on top of their fixed role.
            getMidiControl().handleMidiMessage (message);
        }
    }

    void Morvanta::handleSustain (int channel, int value)
    {
        // 64 and above count as down, 63 and below as up; the modulation source below gets the
        // full range instead.
        const bool down = value > 63;

        for (int l = 0; l < numLayers; ++l)
        {
            if (! noteFilters[(size_t) l].acceptsChannel (channel))
                continue;

            // This switch only decides whether the pedal holds notes. With an arpeggiator active
            // its notes are held there, otherwise in the engine. The sustain source follows the
            // pedal either way.
            if (getParameterManager().getBoolValue (getLayerParameterBase (l) + sustainOnK))
            {
                auto& arpeggiator = arpeggiators[(size_t) l];

                if (arpeggiator.getActiveMode() != 0)
                    arpeggiator.setSustainPedal (down);
                else
                    engineSetLayerSustain (l, down);
            }

            modulationMatrices[(size_t) l].setSourceValue (ParameterModulationMatrix::sustainSource, (float) value / 127.0f);
            applySourceModulation (l, ParameterModulationMatrix::sustainSource);
        }
    }

    void Morvanta::setSourceOnAcceptingLayers (int channel, int source, float value)
    {
        for (int l = 0; l < numLayers; ++l)
        {
            if (! noteFilters[(size_t) l].acceptsChannel (channel))
                continue;

            modulationMatrices[(size_t) l].setSourceValue (source, value);
            applySourceModulation (l, source);
        }
    }

    void Morvanta::layerNoteOn (int layer, int note, float velocity)
    {
        auto& matrix = modulationMatrices[(size_t) layer];
        // The shaped velocity, not the incoming one, reaches the engine, the velocity source and
        // the per-note values.
        const float v = velocityCurves[(size_t) layer].apply (velocity);

        bool accepted = false;
        withCore ([&] (MorvantaCore& c) { accepted = c.noteOn (layer, note, v); });

        // A dropped note (past 127, or its key already down) has no voices: its per-note values
        // would land on the previous note's voices.
        if (! accepted)
            return;

        matrix.setSourceValue (ParameterModulationMatrix::pitchSource, matrix.getPitchScale (note));
        matrix.setSourceValue (ParameterModulationMatrix::velocitySource, v);

        // Values are read before the core lock is taken: the matrix's own lock never nests inside it.
        for (int i = 0; i < matrix.getNumPerNoteParameters(); ++i)
        {
            const int target = matrix.getPerNoteParameter (i);
            if (target < 0)
                continue;

            // Target 260 takes a scaling from the matrix, the others a modulation amount. A result
            // that is not finite is replaced by 0 before it reaches the engine.
            const float value = toEngineValue (target == 260 ? matrix.getPerNoteScaling (target, note, v)
                                                             : matrix.getPerNoteModulation (target, note, v));
            withCore ([&] (MorvantaCore& c) { c.applyLayerModulation (layer, target, value); });
        }
    }

    void Morvanta::layerNoteOff (int layer, int note, float)
    {
        auto& matrix = modulationMatrices[(size_t) layer];
        matrix.setSourceValue (ParameterModulationMatrix::pitchSource, 0.0f);
        matrix.setSourceValue (ParameterModulationMatrix::velocitySource, 0.0f);
        withCore ([&] (MorvantaCore& c) { c.noteOff (layer, note); });
    }

    // Clears the engine, the arpeggiator and the filter of a layer together; if one kept its
    // notes, it would disagree with the others about which keys are down.
    void Morvanta::resetAllLayerNotes()
    {
        for (int l = 0; l < numLayers; ++l)
        {
            withCore ([&] (MorvantaCore& c) { c.resetLayerNotes (l); });
            arpeggiators[(size_t) l].clearNotes();
            noteFilters[(size_t) l].resetAll();
        }
    }

    void Morvanta::releaseAllLayerNotes()
    {
        // As if every key came up: through the note filters to the arpeggiators and layers,
        // where a pedal that is down keeps its notes sounding.
        for (int l = 0; l < numLayers; ++l)
        {
            noteFilters[(size_t) l].releaseAllNotes();
            arpeggiators[(size_t) l].releaseAllNotes();
        }
    }

    void Morvanta::silenceAllSound()
    {
        for (int l = 0; l < numLayers; ++l)
        {
            // Arpeggiators and filters forget their notes before the engine is silenced, so
            // nothing held is left to start a note afterwards.
            arpeggiators[(size_t) l].clearNotes();
            noteFilters[(size_t) l].resetAll();
        }
        withCore ([] (MorvantaCore& c) { c.allSoundOff(); });
    }

    //==============================================================================
    void Morvanta::getLayerMeterLevels (float* levels16) const
    {
        // Without a core the caller's array is left untouched, so it should hold usable values
        // beforehand; the flag getters behave the same way.
        if (core != nullptr)
            core->getLayerMeterLevels (levels16);
    }

    void Morvanta::getLayerClipFlags (bool* flags16) const    { copyFlags (flags16, 16, &MorvantaCore::getLayerClipFlags); }
    void Morvanta::getFxClipFlags (bool* flags6) const        { copyFlags (flags6, 6, &MorvantaCore::getFxClipFlags); }
    void Morvanta::getLayerSignalFlags (bool* flags16) const  { copyFlags (flags16, 16, &MorvantaCore::getLayerSignalFlags); }

    void Morvanta::copyFlags (bool* flags, int count, void (MorvantaCore::*read) (uint8_t*) const noexcept) const
    {
        if (core == nullptr)
            return;

        // Holds 16 bytes, the largest count passed above; a reader that writes more needs a bigger
        // array here.
        uint8_t raw[16] {};
        (core->*read) (raw);

        for (int i = 0; i < count; ++i)
            flags[i] = raw[i] != 0;
    }
}
