// The host's saved state and the two kinds of map file, damaged and crafted
// from real ones: what is refused leaves the sound, the maps and the files as
// they were, and says why.

#include "HostileSupport.h"

#include "framework/midi/MidiControl.h"
#include "framework/presets/PresetCollection.h"
#include "framework/resources/BundleResources.h"
#include "framework/resources/XmlReader.h"

using namespace hostile;

namespace
{
    // A state with every part in use: a factory sound, timbres on two layers, both maps.
    juce::String richStateText (Plugin& plugin, const juce::String& globalPreset, const juce::String& timbre,
                                const juce::String& fileName = "Real")
    {
        // The presets go through real files and a rescan, so the state records presets that exist
        // on disk as well as their sound. Each call overwrites the files of that name, so states
        // made under one name differ in their text but share the last files written.
        auto& manager = plugin->getParameterManager();

        for (const auto& [kind, text] : { std::pair<const char*, juce::String> { "Presets", globalPreset }, { "Timbres", timbre } })
        {
            // The kind picks folder and extension, so one file name serves both presets. The
            // rescan comes between writing and loading, so that the collection has read its folder
            // again before it is asked for the new file.
            auto* collection = plugin->getPresetCollectionByKind (kind);
            collection->getRootFolder().createDirectory();
            const auto file = collection->getRootFolder().getChildFile (fileName + collection->getExtension());
            file.replaceWithText (text);
            collection->rescan();
            plugin->loadPreset (collection, file);
        }

        // Ten controllers, 1 to 28 in steps of three, spread over the layers: cc 28 gets layer
        // index 28 % 8 = 4 and parameter 20 + 28 = 48.
        for (int cc = 1; cc < 30; cc += 3)
            plugin->getMidiControl().assign (cc, manager.getParameter (layerId (cc % 8, 20 + cc)), false);

        // Twenty slots in the same manner: slot 9 gets layer index 1 and parameter 49.
        for (int slot = 0; slot < 20; ++slot)
            plugin->assignHostParameter (slot, layerId (slot % 8, 40 + slot), false);

        return plugin.stateText();
    }
}

// One instance takes every damaged state in turn, so each round starts from whatever the round
// before left. A refusal is seen as a rise in the count of unreadable inputs. A state that is
// accepted may change the sound, so only the files, the audio and the next save are checked for
// it.
TEST (HostileHostState, RestoringRefusesOrAppliesAndTheInstrumentPlaysOn)
{
    Plugin plugin;
    plugin->prepareToPlay (48000.0, 128);
    const auto dataFolder = plugin->getUserDataFolder();

    const auto globals = factoryPresetTexts ("Presets", 6);
    const auto timbres = factoryPresetTexts ("Timbres", 6);
    ASSERT_GT (globals.size(), 0);
    ASSERT_GT (timbres.size(), 0);

    juce::StringArray states;
    // The steps of 1 and 5 pair different presets: with six timbres the four states take numbers
    // 0, 5, 4 and 3. The modulo keeps the index valid when fewer texts came back, which is why
    // both lists must not be empty.
    for (int i = 0; i < 4; ++i)
        states.add (richStateText (plugin, globals[i % globals.size()], timbres[(i * 5) % timbres.size()]));

    Mutator mutator (20261214);
    SlowestInput log ("host states");

    for (int round = 0, inputs = rounds (400); round < inputs; ++round)
    {
        // Each round damages one of the intact texts, never the result of an earlier round, so
        // damage does not pile up until nothing is readable.
        const auto& original = states[mutator.getRandom().nextInt (states.size())];
        auto block = packState (mutator.mutate (original));

        // Now and then the host's own bytes around the text are damaged too.
        if (mutator.getRandom().nextInt (8) == 0)
            block = mutator.damageBytes (block);

        // All three snapshots belong directly before the restore. Taken any earlier, they would
        // blame this input for changes the previous round made.
        const auto stateBefore = plugin.stateText();
        const auto filesBefore = recordFiles (dataFolder);
        const int reportsBefore = plugin->getNumUnreadableInputs();

        log.time ([&] { plugin->setStateInformation (block.getData(), (int) block.getSize()); });

        // An unchanged count means the state was applied, and then its text may rightly differ
        // from the one before.
        if (plugin->getNumUnreadableInputs() != reportsBefore)
        {
            log.noteRefused();
            EXPECT_EQ (plugin.stateText(), stateBefore) << "input " << round;
            EXPECT_TRUE (plugin->getLastUnreadableInput().startsWith ("The host's saved state"));
        }

        // Holds for applied states too: restoring a sound must not write, rename or delete
        // anything in the user's folder.
        EXPECT_EQ (recordFiles (dataFolder), filesBefore) << "input " << round;
        EXPECT_TRUE (plugin.playsFiniteAudio()) << "input " << round;
        EXPECT_TRUE (plugin.stateStillSaves()) << "input " << round;

        // The instance is carried over, so rounds after a failure would mostly repeat it. Stopping
        // here leaves the first bad input as the one reported.
        if (HasFailure())
            break;
    }
}

// Two well-formed states that are extreme only in size: one too deep, which must be refused whole,
// and one with too many entries in a list, which must load and be trimmed.
TEST (HostileHostState, DeepWideAndOverfullStatesAreRefusedOrCutToSize)
{
    Plugin plugin;
    plugin->prepareToPlay (44100.0, 128);
    const auto original = plugin.stateText();

    auto restore = [&plugin] (const juce::String& text)
    {
        // The length is in UTF-8 bytes without the terminating zero, not in characters, so text
        // beyond ASCII is not cut short.
        const auto block = packState ({ text.toRawUTF8(), text.getNumBytesAsUTF8() });
        plugin->setStateInformation (block.getData(), (int) block.getSize());
    };

    // 30,000 nested elements inside the state: refused before the parser descends into them.
    const auto stateBefore = plugin.stateText();
    const int reportsBefore = plugin->getNumUnreadableInputs();
    // Opening and closing tags match in number, so depth is the only thing wrong. Should the saved
    // text ever lack this exact tag, nothing would be inserted and the checks below would fail.
    restore (original.replace ("<ModulationMatrixes>", "<ModulationMatrixes>" + juce::String::repeatedString ("<a>", 30000)
                                                      + juce::String::repeatedString ("</a>", 30000)));
    EXPECT_EQ (plugin.stateText(), stateBefore);
    // Exactly one more: a refused state is reported once, not once for each element or stage.
    EXPECT_EQ (plugin->getNumUnreadableInputs(), reportsBefore + 1);
    EXPECT_EQ (plugin->getLastUnreadableInput(), "The host's saved state could not be read (nested too deeply): the sound was left as it was.");

    // 2,500 modulation assignments in layer 1: the matrix keeps what it can hold.
    juce::String assigns;
    // The amounts run through 0.0 to 0.9 again and again, while controller and parameter stay the
    // same, so repeats of one pair must count as separate assignments. The number made here has to
    // stay above maxAssignments for the check below to mean anything.
    for (int i = 0; i < 2500; ++i)
        assigns << "<assign controller=\"Modulation\" parameter=\"Cutoff\" amount=\"0." << (i % 10) << "\"/>";

    auto xml = juce::parseXML (original);
    ASSERT_NE (xml, nullptr);
    auto* matrixes = xml->getChildByName ("Preset")->getChildByName ("ExtraData")->getChildByName ("ModulationMatrixes");
    ASSERT_NE (matrixes, nullptr);
    // The first child is the matrix that getModulationMatrix (0) is asked about below; the two
    // must refer to the same layer.
    auto* assignsElement = matrixes->getFirstChildElement()->getChildByName ("Assigns");
    ASSERT_NE (assignsElement, nullptr);
    // XML allows a single root element, so the loose assignments need a wrapper to be parsed.
    const auto extra = juce::parseXML ("<Assigns>" + assigns + "</Assigns>");
    // Each element is copied because the parsed wrapper owns its children and the target takes
    // ownership of what it is given. Prepending puts the new entries ahead of those the state
    // already had, in reverse order.
    for (auto* assign : extra->getChildIterator())
        assignsElement->prependChildElement (new juce::XmlElement (*assign));

    restore (xml->toString());
    EXPECT_EQ (plugin->getModulationMatrix (0).getNumAssignments(), ParameterModulationMatrix::maxAssignments);
    EXPECT_TRUE (plugin.playsFiniteAudio());
    EXPECT_TRUE (plugin.stateStillSaves());
}

namespace
{
    // Counts every change the parameters announce. The count is never reset: users read it before
    // and after a restore and compare the difference.
    struct ValueChangeCounter : Parameter::Listener
    {
        void parameterValueChanged (Parameter*) override { ++changes; }
        int changes = 0;
    };

    // Adds up all preset kinds, so that one number before and after the rounds shows whether any
    // collection indexed names again.
    int namesIndexedByAllKinds (Plugin& plugin)
    {
        int names = 0;
        for (int kind = 0; kind < Morvanta::numPresetKinds; ++kind)
            names += plugin->getPresetCollection (kind)->getNumNamesIndexed();
        return names;
    }

    // Counts the element itself and everything below it, so a leaf gives 1 and an element with two
    // leaves gives 3.
    int numElementsIn (const juce::XmlElement& element)
    {
        int elements = 1;
        for (const auto* child : element.getChildIterator())
            elements += numElementsIn (*child);
        return elements;
    }

    // Sums the element's own attributes and those of all its descendants: an element with two
    // attributes holding a child with one gives 3.
    int numAttributesIn (const juce::XmlElement& element)
    {
        int attributes = element.getNumAttributes();
        for (const auto* child : element.getChildIterator())
            attributes += numAttributesIn (*child);
        return attributes;
    }

    /** Their record cut down to one child, the first that differs from ours: one value, one map entry, one file. */
    juce::String oneDifferingChild (const juce::XmlElement& theirs, const juce::XmlElement& ours)
    {
        // Starts at the first child, so a record without any difference still yields one child. It
        // stays null only when their record has no children.
        const juce::XmlElement* differing = theirs.getFirstChildElement();
        int index = 0;

        for (const auto* child : theirs.getChildIterator())
        {
            // Children are compared by position. Past the end of ours the lookup gives null, which
            // counts as a difference: if the first two agree and theirs has a third, the third is
            // taken.
            const auto* same = ours.getChildElement (index++);

            if (same == nullptr || ! child->isEquivalentTo (same, false))
            {
                differing = child;
                break;
            }
        }

        // Tag and attributes are kept, so the small record is still recognised as the same kind,
        // with the same name, as the full one.
        juce::XmlElement small (theirs.getTagName());
        for (int i = 0; i < theirs.getNumAttributes(); ++i)
            small.setAttribute (theirs.getAttributeName (i), theirs.getAttributeValue (i));
        if (differing != nullptr)
            small.addChildElement (new juce::XmlElement (*differing));
        // Without header and line breaks, so the text can be pasted into the middle of another
        // document.
        return small.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }

    /** The state with records of another repeated after its own: whole ones, and now and then
        thousands of one-value ones; when flooding, one-value sound blocks up to the reader's
        element limit. Inside the sound, the other's matrices after its own; inside the file
        records, the other's files. */
    juce::String withRepeatedRecords (const juce::XmlElement& state, const juce::XmlElement& other, juce::Random& random,
                                      bool flood)
    {
        // A deep copy: the caller's states are used again in later rounds and must stay as they
        // were.
        juce::XmlElement root (state);

        // Inner records first, where only the first of each layer or part may count.
        const auto appendChildrenOf = [] (juce::XmlElement* into, const juce::XmlElement* from)
        {
            // Either side may be null when a state lacks that part; then nothing is appended.
            if (into != nullptr && from != nullptr)
                for (const auto* child : from->getChildIterator())
                    into->addChildElement (new juce::XmlElement (*child));
        };
        const auto matricesOf = [] (const juce::XmlElement& s) -> juce::XmlElement*
        {
            // Gives null as soon as one step of the path is absent. The pointer leads into the
            // tree that was passed in, so appending through it changes root itself.
            const auto* sound = s.getChildByName ("Preset");
            const auto* extra = sound != nullptr ? sound->getChildByName ("ExtraData") : nullptr;
            return extra != nullptr ? extra->getChildByName ("ModulationMatrixes") : nullptr;
        };
        if (random.nextBool())
            appendChildrenOf (matricesOf (root), matricesOf (other));
        if (random.nextBool())
            appendChildrenOf (root.getChildByName ("CurrentPresets"), other.getChildByName ("CurrentPresets"));

        // Within a state's ceilings, so that the state is read and its repeats are what is tried.
        int elementsLeft = XmlReader::hostState.maxElements - numElementsIn (root);
        // Both budgets are counted after the inner records were appended, so they already include
        // those additions.
        int attributesLeft = XmlReader::hostState.maxAttributes - numAttributesIn (root);

        const auto format = juce::XmlElement::TextFormat().singleLine().withoutHeader();
        auto text = root.toString (format);
        auto bytesLeft = (int) (XmlReader::hostState.maxBytes - text.getNumBytesAsUTF8());
        // The root is cut into its start tag, its records and its end tag, so copies can be
        // written between records. From <S a="1"><P/></S> the pieces are <S a="1"> and </S>. The
        // first '>' ends the start tag because JUCE escapes that character inside values. The root
        // needs at least one child, or there is no end tag to find.
        const int close = text.lastIndexOf ("</");
        juce::MemoryOutputStream out;   // grows by doubling: thousands of appends stay linear
        out << text.substring (0, text.indexOf (">") + 1);

        for (const auto* record : root.getChildIterator())
        {
            // The state's own record always goes out before its copies. The expected results rest
            // on this order, since the first of each kind is the one that counts.
            out << record->toString (format);
            const bool floodHere = flood && record->getStringAttribute ("name") == "ParametersState";

            // About one record in three gets no copies, but the record chosen for flooding is
            // never passed over.
            if (! floodHere && random.nextInt (3) == 0)
                continue;

            const juce::XmlElement* theirs = nullptr;
            // A record is matched by tag and name together; where neither has a name, both read as
            // empty and the tag alone decides.
            for (const auto* candidate : other.getChildIterator())
                if (candidate->getTagName() == record->getTagName()
                     && candidate->getStringAttribute ("name") == record->getStringAttribute ("name"))
                    theirs = candidate;

            if (theirs == nullptr)
                continue;

            const bool many = floodHere || random.nextInt (3) == 0;
            const auto copy = many ? oneDifferingChild (*theirs, *record) : theirs->toString (format);
            // Parsed again only to measure it: the budgets are charged for the copy as written,
            // which may be the cut-down form.
            const auto copied = juce::parseXML (copy);
            const int copyElements = numElementsIn (*copied);
            const int copyAttributes = numAttributesIn (*copied);
            const auto copyBytes = (int) copy.getNumBytesAsUTF8();
            // A flood asks for more than can fit, since each copy costs at least one element, so
            // the budgets end it. Otherwise it is 200 to 3199 small copies or 1 to 3 whole ones.
            const int wanted = floodHere ? XmlReader::hostState.maxElements : many ? 200 + random.nextInt (3000) : 1 + random.nextInt (3);

            // All three budgets are checked before a copy is written, so no ceiling is ever
            // passed. With 1000 bytes left and copies of 300, three are written and 100 bytes
            // remain.
            for (int n = 0; n < wanted && elementsLeft >= copyElements && attributesLeft >= copyAttributes && bytesLeft >= copyBytes; ++n)
            {
                out << copy;
                elementsLeft -= copyElements;
                attributesLeft -= copyAttributes;
                bytesLeft -= copyBytes;
            }
        }

        out << text.substring (close);
        return out.toString();
    }
}

// A state repeating its records, each copy saying otherwise: the instance ends as the
// state without the copies leaves it, doing the same work: the same value changes and
// no list of files read again.
TEST (HostileHostState, StatesWithManySoundBlocksRestoreTheirFirstBlocksOnce)
{
    ValueChangeCounter counter;   // outlives the plug-in: parameters keep their listeners
    Plugin plugin;
    plugin->prepareToPlay (48000.0, 128);
    plugin->getParameterManager().addListenerToAll (&counter);

    const auto globals = factoryPresetTexts ("Presets", 4);
    const auto timbres = factoryPresetTexts ("Timbres", 4);
    // One preset would not do: the states have to differ, or a copy that was wrongly applied would
    // leave no trace.
    ASSERT_GT (globals.size(), 1);
    ASSERT_GT (timbres.size(), 1);

    std::vector<std::unique_ptr<juce::XmlElement>> states;
    // Each state gets its own file name, so the preset files of all three stay on disk side by
    // side and every state can find its own.
    for (int i = 0; i < 3; ++i)
        states.push_back (juce::parseXML (richStateText (plugin, globals[i % globals.size()], timbres[(i * 3) % timbres.size()],
                                                         "Real " + juce::String (i))));

    // Each original state, restored after the one before it: the text it leaves and the changes it makes.
    const auto restoreText = [&plugin] (const juce::String& text)
    {
        const auto block = packState ({ text.toRawUTF8(), text.getNumBytesAsUTF8() });
        plugin->setStateInformation (block.getData(), (int) block.getSize());
    };
    const auto format = juce::XmlElement::TextFormat().singleLine().withoutHeader();
    std::vector<std::pair<juce::String, int>> expected;

    // Records what a plain restore does from a known start. The neighbouring state is restored
    // first, the last one wrapping round to the first, so the number of changes depends only on
    // this pair and can be compared with later rounds.
    for (size_t i = 0; i < states.size(); ++i)
    {
        const auto& other = *states[(i + 1) % states.size()];
        ASSERT_FALSE (states[i]->isEquivalentTo (&other, false));   // copies of the other say otherwise
        restoreText (other.toString (format));
        const int before = counter.changes;
        restoreText (states[i]->toString (format));
        expected.emplace_back (plugin.stateText(), counter.changes - before);
    }

    juce::Random random (20261215);
    SlowestInput log ("states with many sound blocks");
    const auto dataFolder = plugin->getUserDataFolder();
    // Taken after the plain restores above, so only the rounds with repeated records are measured.
    const auto filesBefore = recordFiles (dataFolder);
    const int namesBefore = namesIndexedByAllKinds (plugin);

    for (int round = 0, inputs = rounds (8); round < inputs; ++round)
    {
        const auto i = (size_t) random.nextInt ((int) states.size());
        const auto& other = *states[(i + 1) % states.size()];
        const auto text = withRepeatedRecords (*states[i], other, random, round % 6 == 0);
        // Brings back the same starting point as in the recorded run. Without it the number of
        // value changes would depend on the round before. It stays outside the timing.
        restoreText (other.toString (format));
        const int before = counter.changes;
        const int reportsBefore = plugin->getNumUnreadableInputs();

        log.time ([&] { restoreText (text); });

        // The text was kept within the reader's limits, so a refusal here would mean that the
        // repeats were never tried.
        EXPECT_EQ (plugin->getNumUnreadableInputs(), reportsBefore) << "input " << round;
        EXPECT_EQ (plugin.stateText(), expected[i].first) << "input " << round;
        // Equal text alone would not show that copies were applied and then overwritten; the
        // number of changes does.
        EXPECT_EQ (counter.changes - before, expected[i].second) << "input " << round;

        if (round % 4 == 0)
        {
            EXPECT_TRUE (plugin.playsFiniteAudio()) << "input " << round;
        }

        if (HasFailure())
            break;
    }

    EXPECT_EQ (namesIndexedByAllKinds (plugin), namesBefore);
    EXPECT_EQ (recordFiles (dataFolder), filesBefore);
}

//==============================================================================
TEST (HostileMapFiles, MidiControlMapsRefusedOrLoadedAlwaysWriteBack)
{
    Plugin plugin;
    plugin->prepareToPlay (44100.0, 64);
    auto& control = plugin->getMidiControl();
    auto& manager = plugin->getParameterManager();
    const auto dataFolder = plugin->getUserDataFolder();
    const auto folder = dataFolder.getChildFile ("Maps");
    ASSERT_TRUE (folder.createDirectory().wasOk());

    // Assigns 26 controllers, 0 to 125 in steps of five: cc 125 gets layer index 5 and parameter
    // 135.
    for (int cc = 0; cc < 128; cc += 5)
        control.assign (cc, manager.getParameter (layerId (cc % 8, 10 + cc)), false);

    const auto realMap = folder.getChildFile ("Real.mvccmap");
    ASSERT_TRUE (control.saveToFile (realMap));
    const auto original = realMap.loadFileAsString();
    const auto writtenBack = folder.getChildFile ("Written back.mvccmap");

    Mutator mutator (128);
    SlowestInput log ("MIDI control maps");

    for (int round = 0, inputs = rounds (1250); round < inputs; ++round)
    {
        const auto bytes = mutator.mutate (original);
        const auto file = folder.getChildFile ("Hostile.mvccmap");
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        // Taken anew each round, because a damaged map that still loads replaces the assignments,
        // and the next refusal must preserve those.
        const auto mapBefore = control.createXml()->toString();
        // Must follow the writing of the damaged file, and the comparison must come before the map
        // is written back. Otherwise the test's own files would show up as changes made by the
        // load.
        const auto filesBefore = recordFiles (dataFolder);
        juce::String problem;

        log.time ([&] { problem = control.loadFromFile (file); });

        // An empty text means the map was loaded; anything else is the reason for refusing it, and
        // has to name the file.
        if (problem.isNotEmpty())
        {
            log.noteRefused();
            EXPECT_EQ (control.createXml()->toString(), mapBefore) << "input " << round;
            EXPECT_TRUE (problem.contains ("'Hostile.mvccmap'")) << problem;
        }

        EXPECT_EQ (recordFiles (dataFolder), filesBefore) << "input " << round;

        // What was loaded is written back whole: every entry has its number and name.
        ASSERT_TRUE (control.saveToFile (writtenBack)) << "input " << round;
        const auto back = juce::parseXML (writtenBack);
        ASSERT_NE (back, nullptr);
        for (auto* assign : back->getChildIterator())
        {
            // A missing number reads as -1 and fails as well, so this checks both presence and the
            // range 0 to 127.
            EXPECT_TRUE (juce::isPositiveAndBelow (assign->getIntAttribute ("CC", -1), 128));
            EXPECT_NE (manager.getParameterByName (assign->getStringAttribute ("param")), nullptr);
        }

        if (round % 4 == 0)
        {
            EXPECT_TRUE (plugin.playsFiniteAudio (2, 64)) << "input " << round;
            EXPECT_TRUE (plugin.stateStillSaves()) << "input " << round;
        }

        if (HasFailure())
            break;
    }
}

// Follows the MIDI map test, but starts from two real maps and then uses the slots as a host
// would, with indices that no map could hold.
TEST (HostileMapFiles, HostParameterMapsRefusedOrLoadedStayInRange)
{
    Plugin plugin;
    plugin->prepareToPlay (44100.0, 64);
    const auto dataFolder = plugin->getUserDataFolder();
    const auto folder = dataFolder.getChildFile ("Maps");
    ASSERT_TRUE (folder.createDirectory().wasOk());

    // The shipped map and one written by the plug-in itself are both damaged, so the reader meets
    // each of the two sources.
    const auto shipped = getBundleResourceAsString (plugin->getDefaultHostParametersMapResourceName());
    ASSERT_TRUE (shipped.isNotEmpty());
    const auto saved = folder.getChildFile ("Saved.mvhpmap");
    ASSERT_TRUE (plugin->saveHostParametersMapFile (saved));
    const juce::String originals[] = { shipped, saved.loadFileAsString() };

    Mutator mutator (2104);
    SlowestInput log ("host parameter maps");

    for (int round = 0, inputs = rounds (1250); round < inputs; ++round)
    {
        const auto bytes = mutator.mutate (originals[mutator.getRandom().nextInt (2)]);
        const auto file = folder.getChildFile ("Hostile.mvhpmap");
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        const auto mapBefore = plugin->createHostParametersMapXml()->toString();
        // Includes the damaged file just written, so any difference afterwards comes from the
        // load.
        const auto filesBefore = recordFiles (dataFolder);
        juce::String problem;

        log.time ([&] { problem = plugin->loadHostParametersMapFile (file); });

        if (problem.isNotEmpty())
        {
            log.noteRefused();
            EXPECT_EQ (plugin->createHostParametersMapXml()->toString(), mapBefore) << "input " << round;
            EXPECT_TRUE (problem.contains ("'Hostile.mvhpmap'")) << problem;
        }

        EXPECT_EQ (recordFiles (dataFolder), filesBefore) << "input " << round;

        // The host reads every slot's name and value; writes to any slot are harmless.
        for (int slot : { -1, 0, 1, 64, 127, 128, 1 << 30 })
        {
            // The name itself is not checked; the call only has to return, for -1 and 1 << 30 as
            // well.
            plugin->getParameterName (slot);
            // These writes may alter the sound, and it is carried into the next round. The map is
            // compared before them, so they cannot disturb that check.
            plugin->setParameter (slot, mutator.getRandom().nextFloat());
            EXPECT_TRUE (std::isfinite (plugin->getParameter (slot)));
        }

        // Audio and saving are tried in rounds 0, 4, 8 and so on, after the slot writes, so they
        // also cover the values just set.
        if (round % 4 == 0)
        {
            EXPECT_TRUE (plugin.playsFiniteAudio (2, 64)) << "input " << round;
            EXPECT_TRUE (plugin.stateStillSaves()) << "input " << round;
        }

        if (HasFailure())
            break;
    }
}
