/*
 * Follows presets of five kinds from snapshot to restore: createPreset copies the current values
 * into a Preset, applyPreset writes them back, and savePreset and loadPreset take the same route
 * through files. Global presets span all eight layers, while timbre and arpeggio presets act on
 * the layer last given to setCurrentLayer, so that call has to come first. Padlocks hold parts of
 * a layer back, and modified flags record where the sound has moved away from its preset. Global
 * and timbre presets also carry modulation assignments.
 */
#include <gtest/gtest.h>

#include "processor/Morvanta.h"
#include "tests/processor/LayerParameterIds.h"

#include <cmath>
#include <memory>

namespace
{
    using MORVANTA::Morvanta;

    // GoogleTest builds a new fixture object for each test, so parameters, matrices, padlocks and
    // flags start afresh. Preset files written to disk lie outside the fixture.
    class MorvantaPresetKinds : public ::testing::Test
    {
    protected:
        MorvantaPresetKinds()
            : plugin (dynamic_cast<Morvanta*> (createPluginFilter())),
              manager (plugin->getParameterManager())
        {
        }

        // Gives a pointer into the plugin, or null for a name it does not know. The tests never
        // delete it.
        PresetCollection* kind (const char* name) { return plugin->getPresetCollectionByKind (name); }

        // ASSERT_NE leaves only this helper, not the test that called it: with a missing index the
        // failure is recorded and the test runs on with the value unset.
        void setNormalised (int index, float value)
        {
            auto* parameter = manager.getParameter (index);
            ASSERT_NE (parameter, nullptr) << index;
            parameter->setNormalisedValue (value);
        }

        float normalised (int index) const { return manager.getNormalisedValue (index); }

        // Writes straight into the matrix, bypassing presets. The parameter is a full layer id
        // such as layerId (3, 22), not the bare k.
        static void addAssignment (ParameterModulationMatrix& matrix, int source, int parameter, float amount)
        {
            Morvanta::Assignment assignment;
            assignment.source = source;
            assignment.parameter = parameter;
            assignment.amount = amount;
            matrix.insertAssignment (assignment);
        }

        // Declared before manager, because members are initialised in declaration order and
        // manager is a reference obtained from the plugin.
        std::unique_ptr<Morvanta> plugin;
        ParameterManager& manager;
    };
}

TEST_F (MorvantaPresetKinds, KindsAnswerOnlyForTheirOwnCollections)
{
    for (const char* name : { "Presets", "Timbres", "Arpe", "Reverb", "Delay" })
    {
        auto* collection = kind (name);
        ASSERT_NE (collection, nullptr) << name;
        const auto preset = plugin->createPreset (collection);
        ASSERT_NE (preset, nullptr) << name;
        EXPECT_EQ (preset->version, "1.0");
        EXPECT_NE (plugin->getPresetTemplate (collection), nullptr);
    }

    // A collection the plugin did not create. Each query must answer null, empty or false for it
    // instead of falling back to one of the known kinds.
    PresetCollection foreign ("Other", ".xx");
    EXPECT_EQ (plugin->getPresetCollectionByKind ("Other"), nullptr);
    EXPECT_EQ (plugin->createPreset (&foreign), nullptr);
    EXPECT_EQ (plugin->getPresetTemplate (&foreign), nullptr);
    EXPECT_TRUE (plugin->getCurrentPresetName (&foreign).isEmpty());
    EXPECT_FALSE (plugin->isPresetModified (&foreign));
    EXPECT_FALSE (plugin->isInitialPreset (&foreign));

    // Layers run from 0 to 7, so 8 and -1 lie just outside at either end. Setting a padlock there
    // must do no harm, and creating a preset there yields null.
    EXPECT_FALSE (plugin->isTimbrePadlockEngaged (8));
    plugin->setTimbrePadlock (8, true);
    plugin->setArpePadlock (-1, true);
    EXPECT_EQ (plugin->createTimbrePreset (8), nullptr);
    EXPECT_EQ (plugin->createArpePreset (-1), nullptr);
}

TEST_F (MorvantaPresetKinds, GlobalPresetRoundTripRestoresTheSoundAndLeavesTheOtherSet)
{
    setNormalised (layerId (0, 22), 0.3f);
    setNormalised (layerId (5, 185), 0.9f);
    setNormalised (200, 0.2f);
    addAssignment (plugin->getModulationMatrix (3), 0, layerId (3, 22), 0.5f);

    const auto saved = plugin->createPreset (kind ("Presets"));
    ASSERT_NE (saved, nullptr);

    // Layer values first, then the global ones, each ascending; no name parameter.
    EXPECT_FALSE (saved->hasValueFor (2));
    EXPECT_FALSE (saved->hasValueFor (layerId (0, 4)));
    // A first index above 1000 and a last one of 248 show both the order and the upper end: 249,
    // which the preset must leave alone, is not stored.
    EXPECT_GT (saved->getValue (0)->getIndex(), 1000);
    EXPECT_EQ (saved->getValue (saved->getNumValues() - 1)->getIndex(), 248);
    ASSERT_NE (saved->getExtraData(), nullptr);
    // One child per layer. Only matrix 3 was given an assignment, so a matrix is stored even when
    // it is empty.
    EXPECT_EQ (saved->getExtraData()->getNumChildElements(), 8);

    // Edit the sound and the other set, then go back.
    setNormalised (layerId (0, 22), 0.9f);
    setNormalised (layerId (5, 185), 0.1f);
    setNormalised (200, 0.7f);
    plugin->getModulationMatrix (3).clear();
    // Matrix 6 was empty at the time of the snapshot. Applying the preset has to empty it again,
    // not merge the stored assignments with this one.
    addAssignment (plugin->getModulationMatrix (6), 1, layerId (6, 22), 0.25f);
    // k 3 and k 4 of a layer, and the globals 249 and 253, belong to the set a global preset does
    // not carry, so these edits must outlast applyPreset.
    manager.setIntValue (layerId (2, 3), 5);
    manager.setIntValue (layerId (2, 4), 9);
    manager.setIntValue (249, 3);
    manager.setText (253, "Economy");

    plugin->applyPreset (kind ("Presets"), saved.get());

    EXPECT_FLOAT_EQ (normalised (layerId (0, 22)), 0.3f);
    EXPECT_FLOAT_EQ (normalised (layerId (5, 185)), 0.9f);
    EXPECT_FLOAT_EQ (normalised (200), 0.2f);
    EXPECT_EQ (plugin->getModulationMatrix (3).getNumAssignments(), 1);
    EXPECT_EQ (plugin->getModulationMatrix (3).getAssignment (0).parameter, layerId (3, 22));
    EXPECT_EQ (plugin->getModulationMatrix (6).getNumAssignments(), 0);

    EXPECT_EQ (manager.getIntValue (layerId (2, 3)), 5);
    EXPECT_EQ (manager.getIntValue (layerId (2, 4)), 9);
    EXPECT_EQ (manager.getIntValue (249), 3);
    EXPECT_EQ (manager.getText (253), "Economy");

    EXPECT_FALSE (plugin->isPresetModified (kind ("Presets")));
    EXPECT_EQ (plugin->getNumNonFiniteEngineValues(), 0);
}

TEST_F (MorvantaPresetKinds, ATimbrePadlockKeepsTheLayerAndTheGlobalPresetThenReadsModified)
{
    // Taken from an untouched plugin, so it holds the initial values; that is where the 0.5
    // expected for layer 0 further down comes from.
    const auto saved = plugin->createPreset (kind ("Presets"));

    setNormalised (layerId (1, 22), 0.8f);
    setNormalised (layerId (1, 190), 0.6f);
    manager.setIntValue (layerId (1, 6), -5);
    setNormalised (layerId (0, 22), 0.8f);
    addAssignment (plugin->getModulationMatrix (1), 0, layerId (1, 22), 0.5f);

    // Layers 0 and 1 both have k 22 at 0.8 now. With only layer 1 padlocked, the preset must bring
    // layer 0 back to 0.5 and leave layer 1 at 0.8.
    plugin->setTimbrePadlock (1, true);
    EXPECT_TRUE (plugin->isTimbrePadlockEngaged (1));
    plugin->applyPreset (kind ("Presets"), saved.get());

    EXPECT_FLOAT_EQ (normalised (layerId (1, 22)), 0.8f);
    EXPECT_FLOAT_EQ (normalised (layerId (1, 190)), 0.6f);
    EXPECT_EQ (manager.getIntValue (layerId (1, 6)), -5);
    EXPECT_FLOAT_EQ (normalised (layerId (0, 22)), 0.5f);
    // The matrix is replaced whatever the padlock says.
    EXPECT_EQ (plugin->getModulationMatrix (1).getNumAssignments(), 0);

    // Since layer 1 was held back, the sound differs from the preset that was just applied. The
    // global kind therefore reads as modified at once, and the timbre flag tells which layer is
    // the cause.
    EXPECT_TRUE (plugin->isPresetModified (kind ("Presets")));
    EXPECT_TRUE (plugin->isTimbreFlagSet (1));
    EXPECT_FALSE (plugin->isTimbreFlagSet (0));

    plugin->setTimbrePadlock (1, false);
    // No value is put back here; clearing the flag is enough for the kind to read as unmodified.
    plugin->setPresetModified (kind ("Presets"), false);
    EXPECT_FALSE (plugin->isPresetModified (kind ("Presets")));
}

TEST_F (MorvantaPresetKinds, TimbrePresetsStoreKAndApplyToTheCurrentLayer)
{
    manager.setText (layerId (0, 20), "Single");
    setNormalised (layerId (0, 22), 0.2f);
    manager.setText (layerId (0, 132), "Up");
    addAssignment (plugin->getModulationMatrix (0), 0, layerId (0, 22), 0.5f);

    // No layer has been selected yet. A new plugin has layer 0 current, so the timbre is taken
    // from there.
    const auto timbre = plugin->createPreset (kind ("Timbres"));
    ASSERT_NE (timbre, nullptr);
    EXPECT_TRUE (timbre->hasValueFor (20));
    // Values are stored under the bare k, not the layer id. That is what lets a timbre saved from
    // layer 0 land on layer 2 below.
    EXPECT_FALSE (timbre->hasValueFor (layerId (0, 20)));
    // k 9 is the timbre's name and is left out of the values. k 176 is stored and k 177 is not,
    // which marks an edge of the stored range.
    EXPECT_FALSE (timbre->hasValueFor (9));
    EXPECT_TRUE (timbre->hasValueFor (176));
    EXPECT_FALSE (timbre->hasValueFor (177));

    // Layer 2 with its arpeggio padlocked takes everything but k 131..173.
    plugin->setCurrentLayer (2);
    plugin->setArpePadlock (2, true);
    EXPECT_TRUE (plugin->isCurrentArpePadlockEngaged());
    // Read before the timbre is applied, since the test does not set this text itself and needs it
    // to prove that the padlock kept it.
    const auto arpeBefore = manager.getText (layerId (2, 132));
    manager.setText (layerId (2, 9), "Mine");
    setNormalised (layerId (2, 100), 0.0f);
    plugin->applyPreset (kind ("Timbres"), timbre.get());

    EXPECT_EQ (manager.getText (layerId (2, 20)), "Single");
    EXPECT_FLOAT_EQ (normalised (layerId (2, 22)), 0.2f);
    EXPECT_EQ (manager.getText (layerId (2, 132)), arpeBefore);
    EXPECT_EQ (manager.getText (layerId (2, 9)), "Mine");   // the name comes from the file, not the values
    // The assignment was made in matrix 0 for a parameter of layer 0; it has to arrive in the
    // matrix of the layer the timbre is applied to.
    EXPECT_EQ (plugin->getModulationMatrix (2).getNumAssignments(), 1);
    // Holding back the arpeggio does not make the timbre read as modified, unlike a timbre padlock
    // under a global preset, which sets this flag.
    EXPECT_FALSE (plugin->isTimbreFlagSet (2));

    // Unlocked, a later timbre takes the arpeggio too; no matrix clears the layer's.
    plugin->setArpePadlock (2, false);
    timbre->setExtraData (nullptr);
    plugin->applyPreset (kind ("Timbres"), timbre.get());
    EXPECT_EQ (manager.getText (layerId (2, 132)), "Up");
    EXPECT_EQ (plugin->getModulationMatrix (2).getNumAssignments(), 0);
    EXPECT_EQ (manager.getText (layerId (0, 20)), "Single");
}

TEST_F (MorvantaPresetKinds, ArpeggioReverbAndDelayPresetsTouchOnlyTheirRanges)
{
    manager.setText (layerId (0, 132), "Down");
    setNormalised (layerId (0, 22), 0.1f);
    const auto arpe = plugin->createPreset (kind ("Arpe"));
    // The stored range is k 132 to k 173. The arpeggio padlock starts one lower, at k 131, because
    // that parameter holds the arpeggio's name, which is not saved as a value.
    EXPECT_TRUE (arpe->hasValueFor (132) && arpe->hasValueFor (173));
    EXPECT_FALSE (arpe->hasValueFor (131) || arpe->hasValueFor (22));

    // 216 belongs to the reverb and 230 to the delay. Both snapshots are taken before either value
    // changes again, so each can be restored on its own.
    setNormalised (216, 0.9f);
    setNormalised (230, 0.6f);
    const auto reverb = plugin->createPreset (kind ("Reverb"));
    const auto delay = plugin->createPreset (kind ("Delay"));

    plugin->setCurrentLayer (4);
    setNormalised (layerId (4, 22), 0.7f);
    plugin->applyPreset (kind ("Arpe"), arpe.get());
    EXPECT_EQ (manager.getText (layerId (4, 132)), "Down");
    EXPECT_FLOAT_EQ (normalised (layerId (4, 22)), 0.7f);
    EXPECT_FALSE (plugin->isPresetModified (kind ("Arpe")));

    // Both values are edited, then restored one kind at a time. After the reverb preset 216 is
    // back at 0.9 while 230 stays at 0.1, and only the delay still reads as modified.
    setNormalised (216, 0.1f);
    setNormalised (230, 0.1f);
    EXPECT_TRUE (plugin->isPresetModified (kind ("Reverb")));
    plugin->applyPreset (kind ("Reverb"), reverb.get());
    EXPECT_FLOAT_EQ (normalised (216), 0.9f);
    EXPECT_FLOAT_EQ (normalised (230), 0.1f);
    EXPECT_FALSE (plugin->isPresetModified (kind ("Reverb")));
    EXPECT_TRUE (plugin->isPresetModified (kind ("Delay")));
    plugin->applyPreset (kind ("Delay"), delay.get());
    EXPECT_FLOAT_EQ (normalised (230), 0.6f);
    EXPECT_FALSE (plugin->isPresetModified (kind ("Delay")));

    // Values outside the kind are ignored, whatever a file claims.
    Preset foreign;
    // Neither index fits the kinds applied below: 200 is a global outside the reverb, and the
    // second is a full layer id where an arpeggio preset uses the bare k.
    foreign.addValue (new PresetParameterValue (200, "0.0"));
    foreign.addValue (new PresetParameterValue (layerId (4, 22), "0.0"));
    const float before200 = normalised (200);
    plugin->applyPreset (kind ("Reverb"), &foreign);
    plugin->applyPreset (kind ("Arpe"), &foreign);
    // A null preset has to be accepted and change nothing.
    plugin->applyPreset (kind ("Timbres"), nullptr);
    EXPECT_FLOAT_EQ (normalised (200), before200);
    EXPECT_FLOAT_EQ (normalised (layerId (4, 22)), 0.7f);
}

TEST_F (MorvantaPresetKinds, NamesPathsAndInitialFlagsFollowTheCurrentLayer)
{
    auto* timbres = kind ("Timbres");
    // The timbre's name lives in k 9 of the current layer and the global preset's name in
    // parameter 2. Setting a name therefore writes a parameter, and it counts as a modification.
    plugin->setCurrentPresetName (timbres, "Bright");
    EXPECT_EQ (manager.getText (layerId (0, 9)), "Bright");
    EXPECT_TRUE (plugin->isPresetModified (timbres));

    plugin->setCurrentPresetName (kind ("Presets"), "Song");
    EXPECT_EQ (manager.getText (2), "Song");
    EXPECT_TRUE (plugin->isGlobalFlagSet());

    // Just a path to store and compare; the test creates no file there.
    const juce::File file ("/tmp/some.mvtmbr");
    plugin->setCurrentPresetPath (timbres, file);
    plugin->setInitialPreset (timbres, true);
    EXPECT_EQ (plugin->getCurrentPresetPath (timbres), file);

    // Name, path, initial flag and modified flag are kept per layer. Layer 3 still shows its
    // defaults, and returning to layer 0 brings back what was set there.
    plugin->setCurrentLayer (3);
    EXPECT_EQ (plugin->getCurrentPresetName (timbres), "Default");
    EXPECT_EQ (plugin->getCurrentPresetPath (timbres), juce::File());
    EXPECT_FALSE (plugin->isInitialPreset (timbres));
    EXPECT_FALSE (plugin->isPresetModified (timbres));

    plugin->setCurrentLayer (0);
    EXPECT_TRUE (plugin->isInitialPreset (timbres));
    plugin->setPresetModified (timbres, false);
    EXPECT_FALSE (plugin->isPresetModified (timbres));
}

TEST_F (MorvantaPresetKinds, AGlobalPresetPointsEveryPartItReplacedAtTheOneFileOfItsName)
{
    // Files of each kind, saved from the sound as it is; only their names matter here.
    const auto saveFile = [&] (const char* kindName, const juce::String& relativePath)
    {
        // The relative path comes without extension and may name a subfolder, which is created
        // before saving. The rescan lets the collection pick up the new file, so that it can be
        // found by name later.
        auto* collection = kind (kindName);
        const auto file = collection->getRootFolder().getChildFile (relativePath + collection->getExtension());
        file.getParentDirectory().createDirectory();
        // An EXPECT, because ASSERT needs a function returning void and this lambda returns the
        // file.
        EXPECT_TRUE (plugin->createPreset (collection)->saveToFile (file, &manager));
        collection->rescan();
        return file;
    };
    const auto lead = saveFile ("Timbres", "Leads/Lead");
    const auto old = saveFile ("Timbres", "Old");
    saveFile ("Timbres", "Pads/Twin");
    saveFile ("Timbres", "Keys/Twin");
    const auto run = saveFile ("Arpe", "Runs/Run");
    const auto oldRun = saveFile ("Arpe", "Old Run");
    const auto hall = saveFile ("Reverb", "Hall");

    // The global preset: layer 1 plays Lead and Run, layer 2 one of two Twins, layers
    // 3 and 4 a timbre without a file; the reverb is Hall, the delay has no file.
    const juce::String timbreNames[] = { "Lead", "Twin", "Lost", "Lost" };
    for (int l = 0; l < 4; ++l)
        manager.setText (layerId (l, 9), timbreNames[l]);
    // k 131 holds the arpeggio's name, 214 the reverb's and 226 the delay's. The global preset
    // carries these names, and the files are looked up by them.
    manager.setText (layerId (0, 131), "Run");
    manager.setText (214, "Hall");
    manager.setText (226, "Nowhere");
    // Saved only after the names are in place, because the snapshot takes them from the parameters
    // as they stand.
    const auto global = saveFile ("Presets", "Band");

    // Before it loads, every layer plays files browsed earlier; layer 3's timbre and
    // layer 4's arpeggio are padlocked.
    for (int l = 0; l < 4; ++l)
    {
        plugin->setCurrentLayer (l);
        // Gives each of the four layers a known earlier path, so the table can tell a path that
        // was kept from one that was cleared. It also overwrites the timbre names, so Lead and
        // Twin can return only through the global preset.
        ASSERT_TRUE (plugin->loadPreset (kind ("Timbres"), old));
        ASSERT_TRUE (plugin->loadPreset (kind ("Arpe"), oldRun));
    }
    // Indices count from zero, so 2 is the third layer. The padlocks are set after the loads
    // above, so only the global preset meets them.
    plugin->setTimbrePadlock (2, true);
    plugin->setArpePadlock (3, true);

    // Notes the name of the collection in each notification, so the test can ask which kinds were
    // announced, whatever their order or number.
    struct Heard : BasePlugin::Listener
    {
        void currentPresetChanged (PresetCollection* c) override { kinds.add (c->getName()); }
        juce::StringArray kinds;
    } heard;
    // Registered around this one load, so the earlier loads are not counted, and removed again
    // because the plugin outlives this local object.
    plugin->addListener (&heard);
    ASSERT_TRUE (plugin->loadPreset (kind ("Presets"), global));
    plugin->removeListener (&heard);

    // Leaves the requested layer current as a side effect, since paths are answered for the
    // current layer. The isInitialPreset check in the loop below relies on it.
    const auto pathOf = [&] (const char* kindName, int layer)
    {
        plugin->setCurrentLayer (layer);
        return plugin->getCurrentPresetPath (kind (kindName));
    };
    // An empty File means that the layer should point at no file. Twin gives that result because
    // two files share the name and neither may be picked by chance.
    struct Expected { int layer; juce::File timbre, arpe; };
    const Expected table[] = {
        { 0, lead, run },                   // one file of each name
        { 1, {}, {} },                      // two files named Twin, none named as the arpeggio
        { 2, old, oldRun },                 // the timbre padlock kept the whole layer
        { 3, {}, oldRun },                  // the arpeggio padlock kept the arpeggio only
    };
    for (const auto& row : table)
    {
        EXPECT_EQ (pathOf ("Timbres", row.layer), row.timbre) << "layer " << row.layer + 1;
        EXPECT_EQ (pathOf ("Arpe", row.layer), row.arpe) << "layer " << row.layer + 1;
        EXPECT_FALSE (plugin->isInitialPreset (kind ("Timbres")));
    }
    // Reverb and delay are not kept per layer, so the layer passed here has no bearing on the
    // answer.
    EXPECT_EQ (pathOf ("Reverb", 0), hall);
    EXPECT_EQ (pathOf ("Delay", 0), juce::File());

    // Open browsers of the parts hear of their new files.
    for (const char* name : { "Presets", "Timbres", "Arpe", "Reverb", "Delay" })
        EXPECT_TRUE (heard.kinds.contains (name)) << name;

    // Stepping goes on from the timbre the layer holds.
    plugin->setCurrentLayer (0);
    ASSERT_TRUE (plugin->loadNextPreset (kind ("Timbres")));
    const auto files = kind ("Timbres")->getFiles();
    // The modulo covers Lead being last in the list: with four files and Lead at index 3, (3 + 1)
    // % 4 = 0 is the first file.
    EXPECT_EQ (plugin->getCurrentPresetPath (kind ("Timbres")), files[(files.indexOf (lead) + 1) % files.size()]);
}

TEST_F (MorvantaPresetKinds, AGlobalPresetFileLoadsIntoAnotherInstance)
{
    // In the kind's own folder, where a new instance finds it.
    const auto file = plugin->getFolder ("presetDirectory").getChildFile ("Round.mvprst");

    setNormalised (layerId (7, 12), 0.4f);
    addAssignment (plugin->getModulationMatrix (7), 3, layerId (7, 12), -0.5f);
    ASSERT_TRUE (plugin->savePreset (kind ("Presets"), file));

    // The second plugin has its own parameters and matrices, none of which were edited here, so
    // the values checked below must have come through the file.
    std::unique_ptr<Morvanta> other (dynamic_cast<Morvanta*> (createPluginFilter()));
    ASSERT_TRUE (other->loadPreset (other->getPresetCollectionByKind ("Presets"), file));

    EXPECT_FLOAT_EQ (other->getParameterManager().getNormalisedValue (layerId (7, 12)), 0.4f);
    EXPECT_EQ (other->getModulationMatrix (7).getNumAssignments(), 1);
    // The test never sets parameter 2, so the name is taken from the file name, Round.mvprst.
    EXPECT_EQ (other->getParameterManager().getText (2), "Round");
    EXPECT_FALSE (other->isPresetModified (other->getPresetCollectionByKind ("Presets")));
    EXPECT_TRUE (other->hasPresetFiles());
}

TEST_F (MorvantaPresetKinds, HostilePresetFilesLeaveTheSoundWorking)
{
    auto* timbres = kind ("Timbres");
    const auto folder = plugin->getFolder ("timbreDirectory");
    setNormalised (layerId (0, 22), 0.3f);
    // The whole timbre as one XML string lets a single comparison reveal a change in any stored
    // value. k 22 was moved from its initial 0.5 to 0.3 first, so a fall back to defaults would
    // show as well.
    const auto before = plugin->createPreset (timbres)->toXml (&manager)->toString();

    // The fixed seed gives the same noise bytes on each run, so a failure can be repeated.
    juce::Random random (562);
    juce::MemoryBlock noise (1024);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);

    // Three ways for a file to be no preset: random bytes, well-formed XML with another root
    // element, and XML that breaks off inside an attribute.
    const auto garbage = folder.getChildFile ("Noise.mvtmbr");
    ASSERT_TRUE (garbage.replaceWithData (noise.getData(), noise.getSize()));
    const auto foreign = folder.getChildFile ("Foreign.mvtmbr");
    ASSERT_TRUE (foreign.replaceWithText ("<Other><param name=\"Chorus Dry/Wet\" value=\"0\"/></Other>"));
    const auto truncated = folder.getChildFile ("Cut.mvtmbr");
    ASSERT_TRUE (truncated.replaceWithText ("<Preset name=\"Cut\"><param name=\"Chorus Dry/Wet\" val"));

    for (const auto& file : { garbage, foreign, truncated })
    {
        timbres->addPresetFile (file);
        // The result is not checked; what counts is that the timbre afterwards equals the one
        // before, down to the last stored value.
        plugin->loadPreset (timbres, file);
        EXPECT_EQ (plugin->createPreset (timbres)->toXml (&manager)->toString(), before) << file.getFileName();
    }

    // Out-of-range, unreadable and unknown values: every value stays in range.
    const auto hostile = folder.getChildFile ("Hostile.mvtmbr");
    // Well-formed and with the right root, so unlike the three files before it this one must load.
    // Each bad entry then has to be handled by itself.
    ASSERT_TRUE (hostile.replaceWithText ("<Preset name=\"Hostile\" version=\"1.0\">"
                                          "<param name=\"Chorus Dry/Wet\" value=\"1e308\"/>"
                                          "<param name=\"Portamento Time\" value=\"nan\"/>"
                                          "<param name=\"Level\" value=\"-inf\"/>"
                                          "<param name=\"No Such Thing\" value=\"1\"/>"
                                          "<ExtraData><ModulationMatrix><Assigns><assign source=\"99\" param=\"Nothing\" amount=\"1e30\"/></Assigns></ModulationMatrix></ExtraData>"
                                          "</Preset>"));
    timbres->addPresetFile (hostile);
    ASSERT_TRUE (plugin->loadPreset (timbres, hostile));

    for (int k : { 12, 22, 178 })
    {
        const float v = normalised (layerId (0, k));
        // Clamping a bad value and ignoring it both pass; the rule is only that the normalised
        // value stays finite and within 0 to 1.
        EXPECT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << k;
    }
    // The new name shows that the file was really applied and not turned away as a whole.
    EXPECT_EQ (manager.getText (layerId (0, 9)), "Hostile");
    EXPECT_EQ (plugin->getNumNonFiniteEngineValues(), 0);
}
