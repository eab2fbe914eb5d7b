/*
 * Captures the current sound as presets and puts presets back, for the global sound, a layer's
 * timbre or arpeggio, the reverb and the delay. Creating reads parameter texts from the manager,
 * adding the modulation matrices for global presets and timbres. Applying writes the texts back,
 * filtered by id range and in places by padlocks; for all kinds but the arpeggio it then resets
 * the engine part concerned, and it settles the modified flags after that. A collection is mapped
 * to its kind by kindOf, and timbre and arpeggio state reached that way belongs to the current
 * layer, so the answers change when the layer does.
 */
#include "processor/Morvanta.h"

// The five preset kinds: building presets of the current sound, applying them,
// and the kinds' names, paths, initial and modified states.
namespace MORVANTA
{
    namespace
    {
        // Indexed by kind, so the order has to follow the numbering of the kinds. For the timbre
        // and arpeggio kinds the number is a k that still needs the layer's base added.
        constexpr int nameParameterOfKind[Morvanta::numPresetKinds] = { 2, 9, 131, 214, 226 };

        // Guards the functions that take a layer number from outside; they do nothing, or return
        // null or false, when it fails.
        bool isLayerInRange (int layer) noexcept { return layer >= 0 && layer < Morvanta::numLayers; }

        std::unique_ptr<Preset> makePreset()
        {
            auto preset = std::make_unique<Preset>();
            preset->version = "1.0";
            return preset;
        }
    }

    // The layer is ignored for kinds that are not per layer, so callers may pass -1 there. The
    // kind is used as an array index without a check: it must be tested first, as isFileOfSound
    // and getCurrentPresetName do.
    int Morvanta::getPresetNameParameter (int kind, int layer) noexcept
    {
        const bool perLayer = kind == timbreKind || kind == arpeKind;
        return (perLayer ? getLayerParameterBase (layer) : 0) + nameParameterOfKind[kind];
    }

    // Puts ids above 1002 first and the others after them, each group in ascending order: 0, 2010,
    // 1002, 1010 become 1010, 2010, 0, 1002. Ids 1001 and 1002 therefore sort with the global
    // ones.
    int Morvanta::GlobalPresetComparator::compareElements (const PresetParameterValue* a, const PresetParameterValue* b) const
    {
        const int ia = a->getIndex(), ib = b->getIndex();
        const bool layerA = ia > 1002, layerB = ib > 1002;

        if (layerA != layerB)
            return layerA ? -1 : 1;

        return ia < ib ? -1 : (ia > ib ? 1 : 0);
    }

    // Takes a full parameter id, not a k, and asks both padlocks of each layer; a single one that
    // holds the id is enough.
    bool Morvanta::isLockedByAnyPadlock (int index) const
    {
        for (int l = 0; l < numLayers; ++l)
            if (timbrePadlocks[(size_t) l].isLocked (index) || arpePadlocks[(size_t) l].isLocked (index))
                return true;

        return false;
    }

    //==============================================================================
    std::unique_ptr<Preset> Morvanta::createGlobalPreset()
    {
        auto& manager = getParameterManager();
        auto preset = makePreset();
        manager.storeToPreset (*preset, idSets[globalKind]);
        preset->sortParameters (GlobalPresetComparator());

        // Each layer's matrix becomes a child marked with its layer number. applyGlobalPreset
        // finds the owner by that attribute and not by position, so the attribute must be written.
        auto matrices = std::make_unique<juce::XmlElement> ("ModulationMatrixes");

        for (int l = 0; l < numLayers; ++l)
        {
            auto element = modulationMatrices[(size_t) l].createXml (manager);
            element->setAttribute ("layer", l);
            // The parent element takes over the child here, and the preset takes over the parent
            // below, hence the release() calls.
            matrices->addChildElement (element.release());
        }

        preset->setExtraData (matrices.release());
        return preset;
    }

    // Timbres and arpeggios store k, not the layer id, so they apply to any layer.
    std::unique_ptr<Preset> Morvanta::createTimbrePreset (int layer)
    {
        if (! isLayerInRange (layer))
            return nullptr;

        auto& manager = getParameterManager();
        auto preset = makePreset();
        const int base = getLayerParameterBase (layer);

        // Numbers in the range that have no parameter are skipped, so the preset may hold fewer
        // values than the range suggests. The range takes in the arpeggio's 132 to 173, which is
        // why a timbre also carries the arpeggio.
        for (int k = 10; k <= 176; ++k)
            if (manager.getParameter (base + k) != nullptr)
                preset->addValue (new PresetParameterValue (k, manager.getText (base + k)));

        // The single matrix is the extra data itself, with no wrapper or layer number, and
        // applyTimbrePreset hands it to loadFromXml in that form.
        preset->setExtraData (modulationMatrices[(size_t) layer].createXml (manager).release());
        return preset;
    }

    std::unique_ptr<Preset> Morvanta::createArpePreset (int layer)
    {
        if (! isLayerInRange (layer))
            return nullptr;

        auto& manager = getParameterManager();
        auto preset = makePreset();
        const int base = getLayerParameterBase (layer);

        // A subset of the timbre's range, stored without a matrix, so loading an arpeggio leaves
        // the rest of the layer's sound alone.
        for (int k = 132; k <= 173; ++k)
            if (manager.getParameter (base + k) != nullptr)
                preset->addValue (new PresetParameterValue (k, manager.getText (base + k)));

        return preset;
    }

    // Returns null for a collection that is none of the five kinds, and the caller has to expect
    // that. Timbres and arpeggios are taken from the current layer.
    std::unique_ptr<Preset> Morvanta::createPreset (PresetCollection* collection)
    {
        switch (kindOf (collection))
        {
            case globalKind: return createGlobalPreset();
            case timbreKind: return createTimbrePresetOfCurrentLayer();
            case arpeKind:   return createArpePresetOfCurrentLayer();
            case reverbKind:
            case delayKind:
            {
                auto preset = makePreset();
                getParameterManager().storeToPreset (*preset, idSets[(size_t) kindOf (collection)]);
                return preset;
            }
            default:         return nullptr;
        }
    }

    //==============================================================================
    void Morvanta::applyGlobalPreset (const Preset& preset)
    {
        auto& manager = getParameterManager();
        const auto& ids = idSets[globalKind];

        for (int i = 0; i < preset.getNumValues(); ++i)
        {
            const auto* value = preset.getValue (i);
            const int index = value->getIndex();

            // Ids outside the global set are dropped, so a stray entry in a preset cannot change
            // other parameters. A parameter that the preset does not mention keeps its present
            // value.
            if (ids.contains (index) && ! isLockedByAnyPadlock (index))
                manager.setText (index, value->getValue());
        }

        // The matrices are replaced whatever the padlocks say.
        for (auto& matrix : modulationMatrices)
            matrix.clear();

        if (const auto* extra = preset.getExtraData())
        {
            // One matrix per layer: a repeated one is ignored, the first was the layer's.
            std::array<bool, numLayers> loaded {};

            for (const auto* child : extra->getChildWithTagNameIterator ("ModulationMatrix"))
            {
                // A child without the attribute gets -1, fails the range test and is skipped. As
                // all matrices were cleared above, a layer with no matching child ends up with an
                // empty one.
                const int layer = child->getIntAttribute ("layer", -1);

                // The range test has to come first, since it guards the index into loaded.
                // exchange returns the old mark and sets it in one step: false for the first
                // matrix of a layer, true for a repeat.
                if (isLayerInRange (layer) && ! std::exchange (loaded[(size_t) layer], true))
                    modulationMatrices[(size_t) layer].loadFromXml (child, manager);
            }
        }

        // The manager already holds the new texts here. The reset comes before the sends, so what
        // the engine receives last is each layer's current values, including those that a padlock
        // kept.
        engineResetAll();

        for (int l = 0; l < numLayers; ++l)
            for (int k = 9; k <= 176; ++k)
                sendLayerParameterToEngine (l, k);

        // A padlocked layer kept its own sound, so it stays modified.
        for (auto& flag : timbreModified)
            flag = 1;

        // Has to follow the loop that raises the flags: the other way round, each layer would
        // count as modified straight after loading, and isPresetModified would report the global
        // preset as changed.
        setGlobalPresetModified (false);
        pointReplacedPartsAtTheirFiles();
    }

    // A global preset stores the sounds of its parts, not their files: each part it replaced
    // now plays the file of its name when the kind has exactly one such file, else no file.
    // Padlocked parts kept their sound, and so their file.
    void Morvanta::pointReplacedPartsAtTheirFiles()
    {
        // Works through references to one path and one initial flag, so the same steps serve the
        // per-kind and the per-layer arrays. The name is read from the parameters, so this must
        // run after the preset's texts have been set. Without a collection for the kind, both stay
        // as they were.
        const auto follow = [this] (int kind, int layer, juce::File& path, bool& initial)
        {
            if (const auto* collection = presetCollections[kind])
            {
                path = collection->findOnlyFileNamed (getParameterManager().getText (getPresetNameParameter (kind, layer)));
                initial = false;
            }
        };

        // The layer does not matter for these two kinds, so -1 is passed.
        for (int kind : { reverbKind, delayKind })
            follow (kind, -1, presetPaths[(size_t) kind], initialPresets[(size_t) kind]);

        for (int l = 0; l < numLayers; ++l)
        {
            // An engaged timbre padlock skips the arpeggio of the layer too. An arpeggio padlock
            // alone keeps just the arpeggio's file, while the timbre still follows its name.
            if (timbrePadlocks[(size_t) l].isEngaged())
                continue;

            follow (timbreKind, l, timbrePaths[(size_t) l], timbreInitial[(size_t) l]);

            if (! arpePadlocks[(size_t) l].isEngaged())
                follow (arpeKind, l, arpePaths[(size_t) l], arpeInitial[(size_t) l]);
        }
    }

    // True when the file's name without extension equals the name stored in the sound's
    // parameters. The kind is checked first because getPresetNameParameter indexes an array with
    // it; a negative kind gives false.
    bool Morvanta::isFileOfSound (const juce::File& file, int kind, int layer)
    {
        return juce::isPositiveAndBelow (kind, (int) numPresetKinds)
            && file.getFileNameWithoutExtension() == getParameterManager().getText (getPresetNameParameter (kind, layer));
    }

    // Honours the arpeggio padlock but does not ask the timbre padlock, which holds back global
    // presets only: a timbre loaded into a layer directly replaces its sound.
    void Morvanta::applyTimbrePreset (int layer, const Preset& preset)
    {
        if (! isLayerInRange (layer))
            return;

        auto& manager = getParameterManager();
        const int base = getLayerParameterBase (layer);
        const auto& arpePadlock = arpePadlocks[(size_t) layer];

        for (int i = 0; i < preset.getNumValues(); ++i)
        {
            const auto* value = preset.getValue (i);
            const int k = value->getIndex();

            // The preset holds k, while the padlock and the manager work with full ids, so the
            // base is added for both.
            if (k >= 10 && k <= 176 && ! arpePadlock.isLocked (base + k))
                manager.setText (base + k, value->getValue());
        }

        // No matrix in the preset means an empty one.
        auto& matrix = modulationMatrices[(size_t) layer];
        if (const auto* extra = preset.getExtraData())
            matrix.loadFromXml (extra, manager);
        else
            matrix.clear();

        // Resets this layer alone and then sends its parameters again, in the same order as for a
        // global preset, so the other layers are not touched.
        engineResetLayer (layer);

        for (int k = 9; k <= 176; ++k)
            sendLayerParameterToEngine (layer, k);

        timbreModified[(size_t) layer] = 0;

        // With the padlock engaged the arpeggio kept its earlier values, so its flag still says
        // whether those were changed.
        if (! arpePadlock.isEngaged())
            arpeModified[(size_t) layer] = 0;
    }

    // Writes through the manager only, with no engine reset, and asks no padlock. The layer's
    // timbre flag is left as it was, since only the arpeggio now matches a stored preset.
    void Morvanta::applyArpePreset (int layer, const Preset& preset)
    {
        if (! isLayerInRange (layer))
            return;

        auto& manager = getParameterManager();
        const int base = getLayerParameterBase (layer);

        for (int i = 0; i < preset.getNumValues(); ++i)
        {
            const auto* value = preset.getValue (i);
            const int k = value->getIndex();

            if (k >= 132 && k <= 173)
                manager.setText (base + k, value->getValue());
        }

        arpeModified[(size_t) layer] = 0;
    }

    void Morvanta::applyTimbrePresetToCurrentLayer (const Preset* preset)
    {
        if (preset != nullptr)
            applyTimbrePreset (getCurrentLayer(), *preset);
    }

    void Morvanta::applyArpePresetToCurrentLayer (const Preset* preset)
    {
        if (preset != nullptr)
            applyArpePreset (getCurrentLayer(), *preset);
    }

    // Picks the routine by kind. Null presets and unknown collections change nothing, and timbres
    // and arpeggios go to the current layer.
    void Morvanta::applyPreset (PresetCollection* collection, Preset* preset)
    {
        if (preset == nullptr)
            return;

        const int kind = kindOf (collection);

        if (kind == globalKind)
        {
            applyGlobalPreset (*preset);

            // Open browsers of the parts follow their new files.
            for (int part : { timbreKind, arpeKind, reverbKind, delayKind })
                notifyCurrentPresetChanged (presetCollections[part]);

            return;
        }

        if (kind == timbreKind)      { applyTimbrePresetToCurrentLayer (preset); return; }
        if (kind == arpeKind)        { applyArpePresetToCurrentLayer (preset); return; }
        if (kind != reverbKind && kind != delayKind)
            return;

        auto& manager = getParameterManager();
        // Only ids inside these closed ranges are written: 216 to 225 for the reverb, 228 to 241
        // for the delay. Anything else in the preset is passed over.
        const int first = kind == reverbKind ? 216 : 228;
        const int last  = kind == reverbKind ? 225 : 241;

        for (int i = 0; i < preset->getNumValues(); ++i)
        {
            const auto* value = preset->getValue (i);
            if (value->getIndex() >= first && value->getIndex() <= last)
                manager.setText (value->getIndex(), value->getValue());
        }

        // Reset and flag come after the values. Whatever the setText calls do to the flag, it ends
        // at 0.
        if (kind == reverbKind)
        {
            engineResetReverb();
            reverbModified = 0;
        }
        else
        {
            engineResetDelay();
            delayModified = 0;
        }
    }

    //==============================================================================
    juce::String Morvanta::getCurrentPresetName (PresetCollection* collection) const
    {
        const int kind = kindOf (collection);

        if (kind < 0)
            return {};

        // The cast is needed to reach the manager from a const method; only a text is read through
        // it. The current layer is passed for each kind and matters just for timbres and
        // arpeggios.
        return const_cast<Morvanta*> (this)->getParameterManager().getText (getPresetNameParameter (kind, getCurrentLayer()));
    }

    void Morvanta::setCurrentPresetName (PresetCollection* collection, const juce::String& name)
    {
        const int kind = kindOf (collection);

        if (kind < 0)
            return;

        getParameterManager().setText (getPresetNameParameter (kind, getCurrentLayer()), name);
    }

    // Timbre and arpeggio answers are kept per layer, the other three per kind. An unknown
    // collection is reported as not initial.
    bool Morvanta::isInitialPreset (PresetCollection* collection) const
    {
        switch (kindOf (collection))
        {
            case globalKind:
            case reverbKind:
            case delayKind:  return initialPresets[(size_t) kindOf (collection)];
            case timbreKind: return timbreInitial[(size_t) getCurrentLayer()];
            case arpeKind:   return arpeInitial[(size_t) getCurrentLayer()];
            default:         return false;
        }
    }

    void Morvanta::setInitialPreset (PresetCollection* collection, bool isInitial)
    {
        switch (kindOf (collection))
        {
            case globalKind:
            case reverbKind:
            case delayKind:  initialPresets[(size_t) kindOf (collection)] = isInitial; break;
            case timbreKind: timbreInitial[(size_t) getCurrentLayer()] = isInitial; break;
            case arpeKind:   arpeInitial[(size_t) getCurrentLayer()] = isInitial; break;
            default:         break;
        }
    }

    // Collections outside the five kinds are left to BasePlugin, here and in setCurrentPresetPath,
    // so a path set for one is looked up in the same place.
    juce::File Morvanta::getCurrentPresetPath (PresetCollection* collection) const
    {
        switch (kindOf (collection))
        {
            case globalKind:
            case reverbKind:
            case delayKind:  return presetPaths[(size_t) kindOf (collection)];
            case timbreKind: return timbrePaths[(size_t) getCurrentLayer()];
            case arpeKind:   return arpePaths[(size_t) getCurrentLayer()];
            default:         return BasePlugin::getCurrentPresetPath (collection);
        }
    }

    void Morvanta::setCurrentPresetPath (PresetCollection* collection, const juce::File& file)
    {
        switch (kindOf (collection))
        {
            case globalKind:
            case reverbKind:
            case delayKind:  presetPaths[(size_t) kindOf (collection)] = file; break;
            case timbreKind: timbrePaths[(size_t) getCurrentLayer()] = file; break;
            case arpeKind:   arpePaths[(size_t) getCurrentLayer()] = file; break;
            default:         BasePlugin::setCurrentPresetPath (collection, file); break;
        }
    }

    // For timbres and arpeggios this touches the current layer only, so the layer must not be
    // switched between loading a sound and clearing its flag.
    void Morvanta::setPresetModified (PresetCollection* collection, bool isModified)
    {
        const int layer = getCurrentLayer();

        switch (kindOf (collection))
        {
            case globalKind:
                setGlobalPresetModified (isModified);
                break;

            case timbreKind:
                timbreModified[(size_t) layer] = isModified ? 1 : 0;
                // A timbre includes the arpeggio, so a clean timbre means a clean arpeggio too,
                // unless the padlock kept that part out. Marking the timbre as modified leaves the
                // arpeggio's flag alone.
                if (! isModified && ! arpePadlocks[(size_t) layer].isEngaged())
                    arpeModified[(size_t) layer] = 0;
                break;

            case arpeKind:   arpeModified[(size_t) layer] = isModified ? 1 : 0; break;
            case reverbKind: reverbModified = isModified ? 1 : 0; break;
            case delayKind:  delayModified = isModified ? 1 : 0; break;
            default:         BasePlugin::setPresetModified (collection, isModified); break;
        }
    }

    // The global answer is gathered from the parts: the global, reverb and delay flags first, then
    // each layer. For a layer with its timbre padlock engaged only the timbre flag counts; a
    // changed arpeggio or changed layer settings do not.
    bool Morvanta::isPresetModified (PresetCollection* collection) const
    {
        // A locked arpeggio is not treated as part of the timbre, so its changes do not make the
        // timbre modified.
        const auto layerModified = [this] (int l)
        {
            const bool arpeLocked = arpePadlocks[(size_t) l].isEngaged();
            return timbreModified[(size_t) l].load() != 0
                || (! arpeLocked && arpeModified[(size_t) l].load() != 0);
        };

        const int layer = getCurrentLayer();

        switch (kindOf (collection))
        {
            case globalKind:
            {
                if (globalModified.load() != 0 || reverbModified.load() != 0 || delayModified.load() != 0)
                    return true;

                // A padlocked layer that kept its own sound against a loaded
                // preset still differs from it: its timbre flag counts.
                for (int l = 0; l < numLayers; ++l)
                    if (timbreModified[(size_t) l].load() != 0
                         || (! timbrePadlocks[(size_t) l].isEngaged()
                              && (layerModified (l) || layerSettingsModified[(size_t) l].load() != 0)))
                        return true;

                return false;
            }

            case timbreKind: return layerModified (layer);
            case arpeKind:   return arpeModified[(size_t) layer].load() != 0;
            case reverbKind: return reverbModified.load() != 0;
            case delayKind:  return delayModified.load() != 0;
            default:         return false;
        }
    }

    //==============================================================================
    void Morvanta::toggleCurrentArpePadlock()       { arpePadlocks[(size_t) getCurrentLayer()].toggle(); }
    bool Morvanta::isCurrentArpePadlockEngaged() const { return arpePadlocks[(size_t) getCurrentLayer()].isEngaged(); }

    // The padlock is switched by toggling, so its state is compared first; asking for the state it
    // already has does nothing. setTimbrePadlock works the same way.
    void Morvanta::setArpePadlock (int layer, bool engaged)
    {
        if (isLayerInRange (layer) && arpePadlocks[(size_t) layer].isEngaged() != engaged)
            arpePadlocks[(size_t) layer].toggle();
    }

    void Morvanta::toggleTimbrePadlock (int layer)
    {
        if (isLayerInRange (layer))
            timbrePadlocks[(size_t) layer].toggle();
    }

    // A layer out of range reads as not engaged, and the index is not evaluated.
    bool Morvanta::isTimbrePadlockEngaged (int layer) const
    {
        return isLayerInRange (layer) && timbrePadlocks[(size_t) layer].isEngaged();
    }

    void Morvanta::setTimbrePadlock (int layer, bool engaged)
    {
        if (isLayerInRange (layer) && timbrePadlocks[(size_t) layer].isEngaged() != engaged)
            timbrePadlocks[(size_t) layer].toggle();
    }

    // One call registers the listener with the padlocks of all layers, so it hears about each of
    // them and not just the current one. Pair it with removeArpePadlockListener, which goes
    // through the same set.
    void Morvanta::addArpePadlockListener (ParameterPadlock::Listener* listener)
    {
        if (listener != nullptr)
            for (auto& padlock : arpePadlocks)
                padlock.addListener (listener);
    }

    void Morvanta::removeArpePadlockListener (ParameterPadlock::Listener* listener)
    {
        for (auto& padlock : arpePadlocks)
            padlock.removeListener (listener);
    }

    void Morvanta::addTimbrePadlockListener (ParameterPadlock::Listener* listener)
    {
        if (listener != nullptr)
            for (auto& padlock : timbrePadlocks)
                padlock.addListener (listener);
    }

    void Morvanta::removeTimbrePadlockListener (ParameterPadlock::Listener* listener)
    {
        for (auto& padlock : timbrePadlocks)
            padlock.removeListener (listener);
    }
}
