/*
 * Checks that a processor's state and user settings survive a trip through XML or a binary block
 * into another instance. Helpers make an instance, edit it, save and restore it, and render a
 * chord whose channel levels can be compared. The tests then cover faithful restoring, element
 * order, padlocked layers, malformed and repeated input, settings, and the record of the preset
 * files in use. Many tests write preset files through one instance and expect a second one to find
 * them, so they rely on both using the same data folders.
 */
#include <gtest/gtest.h>

#include "engine/core/MorvantaCore.h"
#include "processor/Morvanta.h"
#include "tests/processor/LayerParameterIds.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
    using MORVANTA::Morvanta;

    // Ownership of the raw pointer from the factory passes to the caller, so each call gives a
    // separate instance that ends with its test.
    std::unique_ptr<Morvanta> makePlugin()
    {
        return std::unique_ptr<Morvanta> (dynamic_cast<Morvanta*> (createPluginFilter()));
    }

    juce::MemoryBlock saveState (Morvanta& plugin)
    {
        juce::MemoryBlock block;
        plugin.getStateInformation (block);
        return block;
    }

    // Takes the same binary route as a host; tests that start from an XML document call
    // setPluginStateXml instead.
    void restoreState (Morvanta& plugin, const juce::MemoryBlock& block)
    {
        plugin.setStateInformation (block.getData(), (int) block.getSize());
    }

    // The processor's own part of the state, as text: what a restore must leave alone.
    juce::String stateText (Morvanta& plugin)
    {
        // Comparing two of these texts is strict: a changed value, an added element or a different
        // order of elements makes them unequal.
        return plugin.createPluginStateXml()->toString();
    }

    // A chord on layers 0 and 1, rendered into all 22 channels.
    std::vector<float> renderChord (Morvanta& plugin)
    {
        // With 16 blocks of 256 samples a render holds 4096 samples per channel, about 93 ms at
        // 44.1 kHz. channelLevels repeats both numbers, so they must change together.
        constexpr int blockSize = 256;
        plugin.prepareToPlay (44100.0, blockSize);
        // The notes go straight to the core and the MIDI buffer is handed over empty, so the chord
        // does not depend on the MIDI channels the tests set.
        plugin.getCore()->noteOn (0, 60, 0.9f);
        plugin.getCore()->noteOn (1, 67, 0.7f);

        std::vector<float> out;
        juce::AudioBuffer<float> buffer (Morvanta::numOutputChannels, blockSize);
        juce::MidiBuffer midi;

        for (int b = 0; b < 16; ++b)
        {
            // The same buffer is used for each block, so its samples are copied out before the
            // next call. The result is ordered by block, then channel, then sample.
            plugin.processBlock (buffer, midi);
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                out.insert (out.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + blockSize);
        }
        return out;
    }

    // RMS level in dB of each channel of a render (-300 for silence).
    std::vector<double> channelLevels (const std::vector<float>& samples)
    {
        std::vector<double> levels;
        constexpr size_t blockSize = 256;

        for (int ch = 0; ch < Morvanta::numOutputChannels; ++ch)
        {
            double sum = 0.0;
            for (size_t b = 0; b < 16; ++b)
                for (size_t i = 0; i < blockSize; ++i)
                {
                    // Follows the order renderChord writes. With 22 channels, sample 10 of channel
                    // 3 in block 2 lies at (2 * 22 + 3) * 256 + 10 = 12042.
                    const float s = samples[(b * Morvanta::numOutputChannels + (size_t) ch) * blockSize + i];
                    sum += (double) s * s;
                }
            // The sum is divided by the 4096 samples of a channel. A constant 0.5 sums to 1024,
            // giving a mean of 0.25 and about -6 dB. The test for zero keeps log10 away from 0,
            // and -300 marks silence.
            levels.push_back (sum > 0.0 ? 10.0 * std::log10 (sum / (16.0 * blockSize)) : -300.0);
        }
        return levels;
    }

    // A sound and settings that differ from a fresh instance everywhere the state reaches.
    void editEverything (Morvanta& plugin)
    {
        // The edits span continuous values, switches, numbers and texts, because the state keeps
        // them in more than one section and a restore has to bring back all of them.
        auto& manager = plugin.getParameterManager();
        manager.setBoolValue (layerId (1, 5), true);
        manager.getParameter (layerId (0, 22))->setNormalisedValue (0.2f);
        manager.getParameter (layerId (1, 178))->setNormalisedValue (0.6f);
        manager.getParameter (layerId (0, 103))->setNormalisedValue (0.4f);
        // This is index 1190, which the first restore test reads back by that number.
        manager.getParameter (190 + 1000)->setNormalisedValue (0.7f);
        manager.getParameter (200)->setNormalisedValue (0.3f);
        manager.setIntValue (layerId (1, 3), 3);    // routing
        manager.setIntValue (layerId (1, 4), 5);    // MIDI channel
        manager.setIntValue (250, 4);               // FX 2 output
        manager.setText (254, "Economy");           // offline quality
        manager.setText (255, "KV-562");            // retrigger mode
        manager.setText (2, "My Song");

        // One assignment only: later tests count the assignments of matrix 0 and expect exactly 1,
        // so adding another here breaks them.
        Morvanta::Assignment assignment;
        assignment.source = 0;
        assignment.parameter = layerId (0, 22);
        assignment.amount = 0.4f;
        plugin.getModulationMatrix (0).insertAssignment (assignment);

        // Host slot 4 and controller 21 are mapped by hand so that the two maps in the state hold
        // something a fresh instance would not.
        plugin.assignHostParameter (4, layerId (0, 22), false);
        plugin.getMidiControl().assign (21, manager.getParameter (200));
    }
}

// Compares the pair on three levels: the parameters' texts, the objects that must follow them
// (routes, note filter, matrix, both maps), and finally the sound itself.
TEST (MorvantaState, ARestoredInstanceSoundsAndIsRoutedLikeTheSavedOne)
{
    auto source = makePlugin();
    editEverything (*source);
    const auto block = saveState (*source);

    auto restored = makePlugin();
    restoreState (*restored, block);

    auto& a = source->getParameterManager();
    auto& b = restored->getParameterManager();

    for (int index : { layerId (0, 22), layerId (1, 178), layerId (0, 103), 1190, 200, layerId (1, 5),
                       layerId (1, 3), layerId (1, 4), 250, 254, 255, 2 })
        EXPECT_EQ (b.getText (index), a.getText (index)) << index;

    // A parameter can show the right text while the object behind it still has its old setting, so
    // route and note filter are asked directly. The 5 is the MIDI channel editEverything gave
    // layer 1.
    EXPECT_EQ (restored->getOutputRoute (1), source->getOutputRoute (1));
    EXPECT_EQ (restored->getNoteFilter (1).getMidiChannel(), 5);
    EXPECT_EQ (restored->getModulationMatrix (0).getNumAssignments(), 1);
    EXPECT_EQ (restored->getHostParameterAssignment (4), layerId (0, 22));
    EXPECT_EQ (restored->getMidiControl().getParameterOfController (21), b.getParameter (200));

    // A restored project is not an edit.

    // The same notes sound alike: each layer starts its oscillators at random
    // phases, so the comparison is by level per output channel, not by sample.
    const auto expected = channelLevels (renderChord (*source));
    // The state was saved before either instance rendered, so both play from the same settings.
    const auto actual = channelLevels (renderChord (*restored));
    auto fresh = makePlugin();
    // The unedited instance is the control: without it, a chord that sounds the same with any
    // settings would let the test pass.
    const auto unrestored = channelLevels (renderChord (*fresh));

    int differingFromFresh = 0;
    for (size_t ch = 0; ch < expected.size(); ++ch)
    {
        // The limit of -200 lies between the -300 that marks silence and real levels, so this asks
        // that the same channels sound in both renders. A wrongly routed layer fails here.
        EXPECT_EQ (actual[ch] > -200.0, expected[ch] > -200.0) << ch;
        if (expected[ch] > -200.0)
        {
            // Random starting phases change how the oscillators add up, so 3 dB of difference is
            // allowed.
            EXPECT_NEAR (actual[ch], expected[ch], 3.0) << ch;
        }
        // Twice the tolerance above, so phase differences alone are unlikely to count. A channel
        // silent in one render and at -20 dB in the other differs by 280 dB and counts.
        if (std::abs (unrestored[ch] - expected[ch]) > 6.0)
            ++differingFromFresh;
    }
    EXPECT_GT (differingFromFresh, 0);

    // The program-state calls carry the same document.
    EXPECT_EQ (source->createCurrentProgramStateXml()->toString(), stateText (*source));
}

TEST (MorvantaState, ThePartsComeInTheirOrder)
{
    auto plugin = makePlugin();
    const auto xml = plugin->createPluginStateXml();
    ASSERT_TRUE (xml->hasTagName ("PluginState"));

    // Each child becomes "tag:name". An element without a name attribute ends in the bare colon,
    // which is why the two maps below are matched by their beginning.
    juce::StringArray order;
    for (const auto* child : xml->getChildIterator())
        order.add (child->getTagName() + ":" + child->getStringAttribute ("name"));

    // Other elements may come before this one; only the order from here on is fixed. indexOf gives
    // -1 for a missing entry, and the assertion stops the test before that is used as a position.
    const auto firstOwn = order.indexOf ("Preset:ParametersState");
    ASSERT_GE (firstOwn, 0);
    EXPECT_EQ (order[firstOwn + 1], "Preset:OtherParameters");
    EXPECT_TRUE (order[firstOwn + 2].startsWith ("HostParametersMap"));
    EXPECT_TRUE (order[firstOwn + 3].startsWith ("MidiControlMap"));
}

TEST (MorvantaState, RestoringKeepsAPadlockedLayer)
{
    // The source is never edited, so its block holds the default of 0.5 for the parameter that is
    // moved below.
    auto source = makePlugin();
    const auto block = saveState (*source);

    auto plugin = makePlugin();
    auto& manager = plugin->getParameterManager();
    manager.getParameter (layerId (2, 22))->setNormalisedValue (0.9f);
    manager.getParameter (layerId (3, 22))->setNormalisedValue (0.9f);
    // Layers 2 and 3 get the same edit but only layer 2 is locked. Layer 3 proves that the restore
    // did take place: it returns to 0.5 while layer 2 stays at 0.9.
    plugin->setTimbrePadlock (2, true);

    restoreState (*plugin, block);
    EXPECT_FLOAT_EQ (manager.getNormalisedValue (layerId (2, 22)), 0.9f);
    EXPECT_FLOAT_EQ (manager.getNormalisedValue (layerId (3, 22)), 0.5f);
}

TEST (MorvantaState, HostileStateBlocksLeaveTheInstanceWorkingAndUnchanged)
{
    auto plugin = makePlugin();
    editEverything (*plugin);
    // Taken after the edits, so a block that resets the instance to its defaults is noticed as
    // well as one that writes new values.
    const auto before = stateText (*plugin);

    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    juce::Random random (562);
    juce::MemoryBlock noise (4096);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);

    // Half of a valid block starts correctly and breaks off inside its content, which noise would
    // hardly ever imitate.
    auto good = saveState (*plugin);
    juce::MemoryBlock truncated (good.getData(), good.getSize() / 2);

    // Each document is well-formed XML and is turned away for another reason: a wrong root tag,
    // another application's name, unknown parameter and section names, or a parameter placed in
    // the section it does not belong to.
    const juce::String documents[] = {
        "<Something application=\"Plix-562\"/>",
        "<PluginState application=\"Another Synth\"><Preset name=\"ParametersState\"><param name=\"FX 2 Pan\" value=\"0\"/></Preset></PluginState>",
        "<PluginState application=\"Plix-562\"><Preset name=\"ParametersState\"><param name=\"No Such Parameter\" value=\"1\"/></Preset>"
            "<Preset name=\"Unknown\"><param name=\"FX 2 Pan\" value=\"0\"/></Preset></PluginState>",
        "<PluginState application=\"Plix-562\"><Preset name=\"OtherParameters\"><param name=\"FX 2 Pan\" value=\"0\"/></Preset></PluginState>",
    };

    std::vector<juce::MemoryBlock> blocks { noise, truncated, juce::MemoryBlock() };
    for (const auto& text : documents)
    {
        juce::MemoryBlock block;
        // Packs the text in JUCE's binary form, so that the document gets past the unpacking step
        // and its content is what decides.
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (text), block);
        blocks.push_back (block);
    }

    for (size_t i = 0; i < blocks.size(); ++i)
    {
        // One instance takes the blocks in turn and is compared with the same text each time, so
        // the first failing number names the block that did the damage; later ones may fail only
        // because of it.
        plugin->setStateInformation (blocks[i].getData(), (int) blocks[i].getSize());
        EXPECT_EQ (stateText (*plugin), before) << "block " << i;
    }

    // Out-of-range and unreadable values land inside the parameters' ranges.
    const auto hostile = juce::parseXML (
        "<PluginState application=\"Plix-562\"><Preset name=\"ParametersState\">"
        "<param name=\"FX 2 Pan\" value=\"1e308\"/><param name=\"Layer 1 Chorus Dry/Wet\" value=\"-1e308\"/>"
        "<param name=\"Layer 1 Level\" value=\"nan\"/><param name=\"Layer 1 Portamento Time\" value=\"inf\"/></Preset>"
        "<Preset name=\"OtherParameters\"><param name=\"Layer 1 Output\" value=\"99999999999\"/>"
        "<param name=\"Layer 1 MIDI Channel\" value=\"-7\"/></Preset></PluginState>");
    ASSERT_NE (hostile, nullptr);
    // Unlike the blocks before, this document has the right root, application and names, so its
    // values are read and must be brought into range one by one.
    plugin->setPluginStateXml (hostile.get());

    auto& manager = plugin->getParameterManager();
    for (int index : { 200, layerId (0, 22), layerId (0, 178), layerId (0, 12) })
    {
        // The value must be finite as well as between 0 and 1.
        const float v = manager.getNormalisedValue (index);
        EXPECT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << index;
    }
    // The stored output number does not fit into 32 bits. Whatever it is read as, the route must
    // still be the index of an existing pair, from 0 to numOutputPairs - 1.
    EXPECT_GE (plugin->getOutputRoute (0), 0);
    EXPECT_LT (plugin->getOutputRoute (0), Morvanta::numOutputPairs);
    EXPECT_EQ (plugin->getNumNonFiniteEngineValues(), 0);

    // Rendering shows whether a bad value got past the parameters into the audio, where one NaN
    // would spread through sums and feedback.
    const auto rendered = renderChord (*plugin);
    for (float s : rendered)
        ASSERT_TRUE (std::isfinite (s));
}

//==============================================================================
TEST (MorvantaState, ProcessingSettingsTravelThroughTheSettingsElement)
{
    auto plugin = makePlugin();
    auto& manager = plugin->getParameterManager();
    manager.setText (262, "off");
    manager.setText (265, "KV-562");
    // Channels take eight places from 266, one per layer, and outputs eleven from 274: eight
    // layers, then three effects. So 268 is the channel of layer 2, 279 the output of layer 5 and
    // 284 the output of the third effect.
    manager.setIntValue (266 + 2, 7);
    manager.setIntValue (274 + 5, 9);
    manager.setIntValue (282 + 2, 6);

    auto settings = plugin->createRootXml ("UserSettings");
    plugin->saveUserSettingsXml (*settings);
    ASSERT_NE (settings->getChildByName ("Synthesis"), nullptr);
    // The counts match those ranges, 266 to 273 and 274 to 284. Child 10, the last output,
    // therefore belongs to index 284.
    EXPECT_EQ (settings->getChildByName ("MidiChannels")->getNumChildElements(), 8);
    EXPECT_EQ (settings->getChildByName ("AudioOutputs")->getNumChildElements(), 11);
    EXPECT_EQ (settings->getChildByName ("AudioOutputs")->getChildElement (10)->getTagName(), "FX3");
    EXPECT_EQ (settings->getChildByName ("Synthesis")->getChildByName ("SoundQuality"), nullptr);

    auto other = makePlugin();
    auto& otherManager = other->getParameterManager();
    other->loadUserSettingsXml (*settings);
    for (int index = 262; index <= 284; ++index)
    {
        // The two stored qualities are left out, since the element was written without a
        // SoundQuality entry.
        if (index != 263 && index != 264)
        {
            EXPECT_EQ (otherManager.getText (index), manager.getText (index)) << index;
        }
    }

    // The stored defaults become the live values.
    other->userSettingsLoaded();
    // Each stored value has a live partner: 262 goes to 252, 265 to 255, 268 to the channel of
    // layer 2, 279 to the output of layer 5 and 284 to 251.
    EXPECT_FALSE (otherManager.getBoolValue (252));
    EXPECT_EQ (otherManager.getText (255), "KV-562");
    EXPECT_EQ (otherManager.getIntValue (layerId (2, 4)), 7);
    EXPECT_EQ (otherManager.getIntValue (layerId (5, 3)), 9);
    EXPECT_EQ (otherManager.getIntValue (251), 6);
    EXPECT_EQ (other->getNoteFilter (2).getMidiChannel(), 7);
    // Outputs are numbered from 1 in the parameter and from 0 in the route, so output 9 is route
    // 8. The MIDI channel above has no such shift.
    EXPECT_EQ (other->getOutputRoute (5), 8);
}

TEST (MorvantaState, SettingsAreReadByPositionAndExtrasAreIgnored)
{
    auto plugin = makePlugin();
    auto& manager = plugin->getParameterManager();
    const auto before264 = manager.getText (264);

    // Gives the values 1 to 11 and then 1 again for the twelfth. The tag names are made up, so
    // only an entry's place can tell which output it is for.
    juce::String outputs;
    for (int i = 0; i < 12; ++i)
        outputs << "<Out" << i << " value=\"" << (i % 11) + 1 << "\"/>";

    const auto settings = juce::parseXML (
        "<UserSettings application=\"Plix-562\">"
        "<Synthesis><SoundQuality value=\"Economy\"/></Synthesis>"
        "<MidiChannels><A value=\"3\"/><B value=\"4\"/></MidiChannels>"
        "<AudioOutputs>" + outputs + "</AudioOutputs></UserSettings>");
    ASSERT_NE (settings, nullptr);

    plugin->loadUserSettingsXml (*settings);

    // SoundQuality sets 263 alone; its neighbour 264 has no entry in the document and must keep
    // its text.
    EXPECT_EQ (manager.getText (263), "Economy");
    EXPECT_EQ (manager.getText (264), before264);
    EXPECT_EQ (manager.getIntValue (266), 3);
    EXPECT_EQ (manager.getIntValue (267), 4);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ (manager.getIntValue (274 + i), i + 1) << i;   // the 12th ("1") is ignored

    // Another plug-in's settings change nothing.
    const auto foreign = juce::parseXML ("<UserSettings application=\"Other\"><Synthesis><SoundQuality value=\"Fine\"/></Synthesis></UserSettings>");
    // This document differs from an acceptable one in its application name, and "Fine" would show
    // at once if it were read.
    plugin->loadUserSettingsXml (*foreign);
    EXPECT_EQ (manager.getText (263), "Economy");
}

TEST (MorvantaState, PresetFilesAndTheFactoryArchive)
{
    auto plugin = makePlugin();
    // Needs data folders without presets at the start; files left there by something else would
    // fail this line.
    EXPECT_FALSE (plugin->hasPresetFiles());

    const auto folder = plugin->getFolder ("delayDirectory");
    ASSERT_TRUE (folder.isDirectory());
    ASSERT_TRUE (folder.getChildFile ("Echo.mvfx2").replaceWithText ("x"));
    EXPECT_TRUE (plugin->hasPresetFiles());
    // Deleting the file brings the answer back to false, so the folder made next is the only thing
    // that can turn it true again.
    ASSERT_TRUE (folder.getChildFile ("Echo.mvfx2").deleteFile());
    EXPECT_FALSE (plugin->hasPresetFiles());

    // A folder alone counts too.
    ASSERT_TRUE (plugin->getFolder ("presetDirectory").getChildFile ("Mine").createDirectory());
    EXPECT_TRUE (plugin->hasPresetFiles());

    const auto archive = plugin->getFactoryPresetsArchive();
    EXPECT_EQ (archive.getFileName(), "Plix-562 Factory Presets v1.0.zip");
    EXPECT_EQ (archive.getParentDirectory().getFileName(), "Plix-562");
    EXPECT_EQ (archive.getParentDirectory().getParentDirectory().getFileName(), "Qir Group");
}

TEST (MorvantaState, TheCurrentPresetFilesComeBackWithTheState)
{
    // A session plays a global preset, a timbre on layers 1 and 3 and a delay from the user's folders.
    auto source = makePlugin();
    // Writes the current sound to a file under "Set", rescans so that the collection knows it,
    // then loads it, which makes it the current file. For a kind that belongs to a layer, the
    // current layer decides whose sound is saved and loaded.
    const auto save = [&] (const char* kind, const juce::String& name)
    {
        auto* collection = source->getPresetCollectionByKind (kind);
        const auto file = collection->getRootFolder().getChildFile ("Set/" + name + collection->getExtension());
        file.getParentDirectory().createDirectory();
        auto preset = source->createPreset (collection);
        preset->name = name;
        EXPECT_TRUE (preset->saveToFile (file, &source->getParameterManager()));
        collection->rescan();
        EXPECT_TRUE (source->loadPreset (collection, file)) << kind;
        return file;
    };
    // The global preset comes first because loading one replaces the timbres; loaded later, it
    // would undo the steps below. Layers count from 0 here, so setCurrentLayer (2) selects layer
    // 3.
    const auto global = save ("Presets", "Night Drive");
    const auto firstTimbre = save ("Timbres", "Glass");
    source->setCurrentLayer (2);
    const auto thirdTimbre = save ("Timbres", "Reed");
    const auto delay = save ("Delay", "Tape");
    const auto block = saveState (*source);

    const auto pathOf = [] (Morvanta& p, const char* kind, int layer = 0)
    {
        // A timbre's path is that of the current layer, so the layer is selected first and stays
        // selected afterwards. Kinds without layers use the default of 0.
        p.setCurrentLayer (layer);
        return p.getCurrentPresetPath (p.getPresetCollectionByKind (kind));
    };

    // A fresh instance (the next start of the program or the project) knows every file.
    auto restored = makePlugin();
    restoreState (*restored, block);
    EXPECT_EQ (pathOf (*restored, "Presets"), global);
    EXPECT_EQ (pathOf (*restored, "Timbres", 0), firstTimbre);
    EXPECT_EQ (pathOf (*restored, "Timbres", 2), thirdTimbre);
    // Layer 2 never loaded a timbre file, and an empty File stands for that, as it does for the
    // reverb.
    EXPECT_EQ (pathOf (*restored, "Timbres", 1), juce::File());
    EXPECT_EQ (pathOf (*restored, "Delay"), delay);
    EXPECT_EQ (pathOf (*restored, "Reverb"), juce::File());

    // A state of an older build (no record of the files) replaces the sound: the files
    // that were playing no longer apply, except where a padlock kept the layer's sound;
    // each part it replaced plays the one file of its name, as after a global preset.
    auto document = restored->createPluginStateXml();
    document->deleteAllChildElementsWithTagName ("CurrentPresets");
    auto older = makePlugin();
    // The full state comes first, so that this instance has current files that the second,
    // recordless document can take away or keep.
    restoreState (*older, block);
    older->setTimbrePadlock (2, true);
    older->setPluginStateXml (document.get());
    EXPECT_EQ (pathOf (*older, "Presets"), juce::File());
    EXPECT_EQ (pathOf (*older, "Timbres", 0), firstTimbre);
    EXPECT_EQ (pathOf (*older, "Timbres", 1), juce::File());
    EXPECT_EQ (pathOf (*older, "Timbres", 2), thirdTimbre);
    EXPECT_EQ (pathOf (*older, "Delay"), delay);

    // A record that no longer names the part's sound (older builds kept a layer's file
    // after a global preset replaced its timbre) gives way to the file of its name.
    auto stale = restored->createPluginStateXml();
    // The layer attribute counts from 1, while pathOf counts from 0. The path is stored relative
    // to the kind's root, two levels above the file, so the record now points to "Set/Reed"
    // although the layer's sound is named "Glass".
    for (auto* item : stale->getChildByName ("CurrentPresets")->getChildWithTagNameIterator ("CurrentPreset"))
        if (item->getStringAttribute ("kind") == "Timbres" && item->getIntAttribute ("layer") == 1)
            item->setAttribute ("file", thirdTimbre.getRelativePathFrom (thirdTimbre.getParentDirectory().getParentDirectory()));
    auto afterStale = makePlugin();
    afterStale->setPluginStateXml (stale.get());
    EXPECT_EQ (pathOf (*afterStale, "Timbres", 0), firstTimbre);
    EXPECT_EQ (pathOf (*afterStale, "Timbres", 2), thirdTimbre);

    // A record that leads out of a kind's folder is ignored: a state never points saving elsewhere.
    for (const juce::String& stored : { "../../Outside" + global.getFileExtension(), "/tmp/Elsewhere" + global.getFileExtension() })
    {
        auto hostile = restored->createPluginStateXml();
        // The first record is the global preset's. The two paths tried are a relative one that
        // climbs out of the folder and an absolute one.
        hostile->getChildByName ("CurrentPresets")->getChildByName ("CurrentPreset")->setAttribute ("file", stored);
        auto target = makePlugin();
        target->setPluginStateXml (hostile.get());
        EXPECT_EQ (pathOf (*target, "Presets"), juce::File()) << stored;
        // One refused record must not cost the others: the delay's file is still restored.
        EXPECT_EQ (pathOf (*target, "Delay"), delay) << stored;
    }
}

namespace
{
    // Counts notifications rather than values, since a value that is overwritten and then set back
    // would look untouched at the end.
    struct ChangeCounter : Parameter::Listener
    {
        void parameterValueChanged (Parameter*) override { ++changes; }
        int changes = 0;
    };

    // Adds up the names each collection has indexed. The same sum before and after a restore means
    // that no collection had to read its list of presets for it.
    int namesIndexedByTheKinds (Morvanta& plugin)
    {
        int names = 0;
        for (int kind = 0; kind < Morvanta::numPresetKinds; ++kind)
            names += plugin.getPresetCollection (kind)->getNumNamesIndexed();
        return names;
    }
}

// Puts contradicting copies behind the records of a valid state, restores it once, and expects the
// same text as from the untouched document, with no extra notifications.
TEST (MorvantaState, AStateWithRepeatedRecordsRestoresItsFirstOnesOnce)
{
    // The saved session plays a delay preset file; each kind's folder holds 40 more presets.
    auto source = makePlugin();
    editEverything (*source);
    auto& sourceManager = source->getParameterManager();
    // Differs from the default, so restoring the first sound must notify the listener exactly
    // once.
    sourceManager.getParameter (0)->setNormalisedValue (0.3f);

    auto* delays = source->getPresetCollectionByKind ("Delay");
    const auto tape = delays->getRootFolder().getChildFile ("Tape" + delays->getExtension());
    ASSERT_TRUE (delays->getRootFolder().createDirectory().wasOk());
    ASSERT_TRUE (source->createPreset (delays)->saveToFile (tape, &sourceManager));
    delays->rescan();
    ASSERT_TRUE (source->loadPreset (delays, tape));

    for (int kind = 0; kind < Morvanta::numPresetKinds; ++kind)
    {
        auto* collection = source->getPresetCollection (kind);
        collection->getRootFolder().createDirectory();
        for (int i = 0; i < 40; ++i)
            collection->getRootFolder().getChildFile ("Other " + juce::String (i) + collection->getExtension()).replaceWithText ("<Preset/>");
        collection->rescan();
    }

    const auto saved = source->createPluginStateXml();
    const auto expected = saved->toString();

    // After each record, copies that say otherwise: other sounds, other settings, another
    // matrix for layer 1 and another file for the delay.
    auto crafted = std::make_unique<juce::XmlElement> (*saved);
    // Runs backwards because the copies are inserted right behind their original: the places still
    // to be visited keep their numbers, and no copy is copied again.
    for (int i = crafted->getNumChildElements(); --i >= 0;)
    {
        const auto* own = crafted->getChildElement (i);
        const auto name = own->getStringAttribute ("name");
        juce::String copy;
        // The two parameter sections get 300 copies, enough for repeated applying to show clearly
        // in the counter.
        const int copies = name == "ParametersState" || name == "OtherParameters" ? 300 : 3;

        if (name == "ParametersState")
            copy = "<Preset name=\"ParametersState\"><param name=\"Master Level\" value=\"#\"/>"
                   "<param name=\"Layer 1 Chorus Dry/Wet\" value=\"#\"/></Preset>";
        else if (name == "OtherParameters")
            copy = "<Preset name=\"OtherParameters\"><param name=\"Layer 2 MIDI Channel\" value=\"9\"/></Preset>";
        else if (own->hasTagName ("HostParametersMap") || own->hasTagName ("MidiControlMap") || own->hasTagName ("CurrentPresets"))
            copy = "<" + own->getTagName() + "/>";

        // Values alternate between 0.6 and 0.9, so neighbouring copies never agree and each one
        // applied would be a further change. Elements for which no copy was written above are
        // passed over. The parent takes ownership of the released element.
        for (int n = 0; copy.isNotEmpty() && n < copies; ++n)
            crafted->insertChildElement (juce::parseXML (copy.replace ("#", n % 2 == 0 ? "0.6" : "0.9")).release(), i + 1);
    }

    auto* matrices = crafted->getChildByName ("Preset")->getChildByName ("ExtraData")->getChildByName ("ModulationMatrixes");
    ASSERT_NE (matrices, nullptr);
    // The saved matrix for this layer has one assignment and this one has two, so the count at the
    // end tells which was used.
    matrices->addChildElement (juce::parseXML ("<ModulationMatrix layer=\"0\"><Assigns>"
                                               "<assign controller=\"Modulation\" parameter=\"Cutoff\" amount=\"0.5\"/>"
                                               "<assign controller=\"Velocity\" parameter=\"Cutoff\" amount=\"0.5\"/>"
                                               "</Assigns></ModulationMatrix>").release());

    // The file lies directly in the collection's root and really exists, so its name alone is a
    // valid stored path and the record can only lose by coming second.
    const auto elsewhere = delays->getRootFolder().getChildFile ("Other 7" + delays->getExtension());
    crafted->getChildByName ("CurrentPresets")->addChildElement (
        juce::parseXML ("<CurrentPreset kind=\"Delay\" file=\"" + elsewhere.getFileName() + "\" initial=\"yes\"/>").release());

    // The same data folder: a second instance of the session. (Listeners stay as long as the parameters.)
    ChangeCounter counter;
    auto restored = makePlugin();
    // The listener is added after construction, so the count holds only changes made by the
    // restore.
    restored->getParameterManager().addListener (0, &counter);
    const int namesBefore = namesIndexedByTheKinds (*restored);

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*crafted, block);
    restoreState (*restored, block);

    EXPECT_EQ (counter.changes, 1);   // the first sound only, not 300 more
    EXPECT_EQ (namesIndexedByTheKinds (*restored), namesBefore);   // the parts' files looked up by name, no list read
    EXPECT_EQ (restored->createPluginStateXml()->toString(), expected);
    EXPECT_EQ (restored->getModulationMatrix (0).getNumAssignments(), 1);
}
