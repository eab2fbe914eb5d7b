/*
 * Checks how a plug-in saves, loads and steps through preset files, using real files in a
 * temporary folder. A small plug-in stores two parameters, and the tests compare its values,
 * current path, modified flag and listener calls after each action. Files are written first and
 * then scanned, because stepping follows the collection's list. Failures get as much attention as
 * successes: a refused file must leave the sound, the path and the disk contents as they were, and
 * must be reported.
 */
#include "ScopedFileSizeLimit.h"
#include "TestPlugin.h"

#include "framework/presets/FilePreset.h"
#include "framework/presets/PresetCollection.h"
#include "framework/resources/XmlReader.h"

#include <gtest/gtest.h>

namespace
{
    // Preset files written by these tests name the level parameter as text, while the checks use
    // its index, so 194 has to be the parameter called "FX 1 Level".
    constexpr int panIndex = 193, levelIndex = 194;

    /** Saves and applies the two FX 1 values; its template gives both. */
    class PresetPlugin : public plixtest::TestPlugin
    {
    public:
        PresetPlugin()
        {
            // These values differ from those written to files by the tests, so a check can tell
            // whether a value came from the template.
            initial.addValue (new PresetParameterValue (panIndex, "0.5"));
            initial.addValue (new PresetParameterValue (levelIndex, "0.8"));
        }

        std::unique_ptr<Preset> createPreset (PresetCollection*) override
        {
            // A null result stands for a plug-in that cannot supply a preset; savePreset must then
            // return false.
            if (! canCreate)
                return nullptr;

            auto preset = std::make_unique<Preset>();
            preset->addValueFromParameter (getParameterManager().getParameter (panIndex));
            preset->addValueFromParameter (getParameterManager().getParameter (levelIndex));
            return preset;
        }

        void applyPreset (PresetCollection*, Preset* preset) override
        {
            // The name is logged before the values are set, which lets tests count real
            // applications and see their order.
            applied.add (preset->name);

            // Values travel as text and are set by index, so a value absent from the preset would
            // leave its parameter untouched. Filling such gaps has to happen before this call.
            for (int i = 0; i < preset->getNumValues(); ++i)
                getParameterManager().setText (preset->getValue (i)->getIndex(), preset->getValue (i)->getValue());
        }

        // The plug-in keeps ownership: the pointer refers to a member and must not be deleted by
        // the caller.
        Preset* getPresetTemplate (PresetCollection*) override { return &initial; }
        juce::String getCurrentPresetName (PresetCollection*) const override { return currentName; }
        void setCurrentPresetName (PresetCollection*, const juce::String& name) override { currentName = name; }

        float value (int index) { return getParameterManager().getParameter (index)->getFloatValue(); }
        void setValue (int index, float v) { getParameterManager().getParameter (index)->setFloatValue (v); }

        Preset initial { "Init", {} };
        juce::StringArray applied;
        juce::String currentName;
        bool canCreate = true;
    };

    struct PresetListener : public BasePlugin::Listener
    {
        void currentPresetChanged (PresetCollection*) override { ++changes; }
        int changes = 0;
    };

    juce::String presetText (const juce::String& header, float level)
    {
        // The pan value is left out on purpose, so that loading has a gap to fill from the
        // template.
        return "<Preset " + header + "><param name=\"FX 1 Level\" value=\"" + juce::String (level) + "\"/></Preset>";
    }

    // Comparing raw bytes also reveals a rewrite that keeps the values but changes the layout of
    // the text.
    juce::MemoryBlock contentsOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block;
    }

    class BasePluginPresetsTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // createTempFile just picks an unused name; the folder itself is made on the next
            // line.
            root = juce::File::createTempFile ("plix-base-presets");
            ASSERT_TRUE (root.createDirectory());
            plugin = std::make_unique<PresetPlugin>();
            plugin->setAuthor ("Ada");
            plugin->setUserIdentifier ("ada-id");
            // The plug-in gets a bare pointer to the collection, and likewise to the listener
            // below, so both must stay alive as long as it does.
            plugin->setOwnPresetCollection (&collection);
            plugin->addListener (&listener);
        }

        void TearDown() override
        {
            // The plug-in goes first, before the folder that its collection refers to is deleted.
            plugin.reset();
            root.deleteRecursively();
        }

        juce::File make (const juce::String& relativePath, const juce::String& text)
        {
            auto file = root.getChildFile (relativePath);
            // Needed for paths such as "Sub/C.mvprst", whose folder does not exist yet.
            file.getParentDirectory().createDirectory();
            file.replaceWithText (text);
            return file;
        }

        // Call this after making the files; files that are added or deleted behind the
        // collection's back later need a rescan.
        void scan() { collection.setRootFolder (root); }

        juce::File root;
        PresetCollection collection { "Global", ".mvprst" };   // outlives the plug-in
        PresetListener listener;
        std::unique_ptr<PresetPlugin> plugin;
    };
}

TEST_F (BasePluginPresetsTest, SavingStampsOwnPresetsAndKeepsForeignOwners)
{
    // The two files differ in ownership: one carries an id, the other has an author but no id.
    const auto foreign = make ("Theirs.mvprst", presetText ("author=\"Bob\" id=\"bob-id\"", 0.1f));
    const auto unowned = make ("Unowned.mvprst", presetText ("author=\"Old\"", 0.1f));
    scan();

    plugin->setPresetModified (&collection, true);
    plugin->setValue (levelIndex, 0.25f);

    const auto fresh = root.getChildFile ("New.mvprst");
    ASSERT_TRUE (plugin->savePreset (&collection, fresh));
    ASSERT_TRUE (plugin->savePreset (&collection, foreign));
    ASSERT_TRUE (plugin->savePreset (&collection, unowned));

    FilePreset header (fresh);
    // The parameter manager is passed here because the values are counted too; the calls below
    // with nullptr check header fields.
    ASSERT_TRUE (header.loadFromFile (fresh, &plugin->getParameterManager(), false));
    EXPECT_EQ (header.author, "Ada");
    EXPECT_EQ (header.id, "ada-id");
    EXPECT_EQ (header.getNumValues(), 2);

    ASSERT_TRUE (header.loadFromFile (foreign, nullptr, true));
    // Saving over a preset with another id keeps both its author and its id.
    EXPECT_EQ (header.author, "Bob");
    EXPECT_EQ (header.id, "bob-id");

    ASSERT_TRUE (header.loadFromFile (unowned, nullptr, true));
    // An author without an id does not count as an owner, so "Old" gives way to the plug-in's own
    // author and id.
    EXPECT_EQ (header.author, "Ada");
    EXPECT_EQ (header.id, "ada-id");

    // The last successful save sets the current path and name and clears the modified flag.
    EXPECT_EQ (plugin->getCurrentPresetPath (&collection), unowned);
    EXPECT_EQ (plugin->currentName, "Unowned");
    EXPECT_FALSE (plugin->isPresetModified (&collection));
    // The new file is in the list without another scan, and at its sorted place: New comes before
    // Theirs and Unowned.
    EXPECT_EQ (collection.indexOfFile (fresh), 0);
    // One call for each of the three saves; setting the modified flag and the value caused none.
    EXPECT_EQ (listener.changes, 3);
}

TEST_F (BasePluginPresetsTest, AFailedSaveChangesNothingAndReportsIt)
{
    const auto existing = make ("Pad.mvprst", presetText ("", 0.1f) + juce::String::repeatedString (" ", 100));
    scan();
    // The snapshot is taken before the attempt, since an overwrite that fails halfway would have
    // destroyed the old bytes.
    const auto before = contentsOf (existing);
    plugin->setPresetModified (&collection, true);

    {
        // Both ways of saving are tried under the limit, over an existing file and to a new one.
        // The block then ends so that the checks run without it.
        const plixtest::ScopedFileSizeLimit limit;
        EXPECT_FALSE (plugin->savePreset (&collection, existing));
        EXPECT_FALSE (plugin->savePreset (&collection, root.getChildFile ("Fresh.mvprst")));
    }

    EXPECT_EQ (contentsOf (existing), before);
    EXPECT_FALSE (root.getChildFile ("Fresh.mvprst").exists());
    EXPECT_TRUE (plugin->isPresetModified (&collection));      // the edits still show as unsaved
    // Nothing was loaded or saved successfully before, so the path must still be empty.
    EXPECT_EQ (plugin->getCurrentPresetPath (&collection), juce::File());
    EXPECT_EQ (collection.getNumFiles(), 1);
    EXPECT_EQ (listener.changes, 0);

    // With the limit gone, the remaining causes are tested: no preset to write, then no
    // collection.
    plugin->canCreate = false;
    EXPECT_FALSE (plugin->savePreset (&collection, existing));
    EXPECT_FALSE (plugin->savePreset (nullptr, existing));
}

TEST_F (BasePluginPresetsTest, LoadingFillsGapsFromTheTemplateAndSkipsOnlyTheCurrentFile)
{
    const auto pad = make ("Pad.mvprst", presetText ("", 0.25f));
    make ("Broken.mvprst", "<Preset><param");
    scan();
    // Moves pan away from the template's 0.5, so the check below cannot pass just because the old
    // value was left alone.
    plugin->setValue (panIndex, 0.9f);

    ASSERT_TRUE (plugin->loadPreset (&collection, pad));
    EXPECT_FLOAT_EQ (plugin->value (levelIndex), 0.25f);
    EXPECT_FLOAT_EQ (plugin->value (panIndex), 0.5f);           // missing in the file: the template's
    EXPECT_EQ (plugin->currentName, "Pad");
    EXPECT_EQ (listener.changes, 1);

    // The current file again: nothing, not even a listener call.
    EXPECT_FALSE (plugin->loadPreset (&collection, pad));
    // A count of one proves that the values were not applied again, which would have discarded
    // edits made since.
    EXPECT_EQ (plugin->applied.size(), 1);
    EXPECT_EQ (listener.changes, 1);

    EXPECT_FALSE (plugin->loadPreset (&collection, root.getChildFile ("Broken.mvprst")));
    EXPECT_FALSE (plugin->loadPreset (&collection, root.getChildFile ("Missing.mvprst")));
    // Neither a damaged nor a missing file moves the current path.
    EXPECT_EQ (plugin->getCurrentPresetPath (&collection), pad);

    // After the initial preset the path still names Pad, and Pad can be loaded again.
    plugin->setValue (levelIndex, 0.6f);
    ASSERT_TRUE (plugin->loadInitialPreset (&collection));
    // This flag, not the path, is what separates the initial preset from Pad, and it must be
    // cleared by the next successful load.
    EXPECT_TRUE (plugin->isInitialPreset (&collection));
    EXPECT_EQ (plugin->getCurrentPresetPath (&collection), pad);
    EXPECT_EQ (plugin->currentName, "Init");
    EXPECT_FLOAT_EQ (plugin->value (levelIndex), 0.8f);

    ASSERT_TRUE (plugin->loadPreset (&collection, pad));
    EXPECT_FALSE (plugin->isInitialPreset (&collection));
    EXPECT_FLOAT_EQ (plugin->value (levelIndex), 0.25f);
    // Three entries for three successful loads: the repeated load and the two failed ones never
    // reached applyPreset.
    EXPECT_EQ (plugin->applied, juce::StringArray ({ "Pad", "Init", "Pad" }));
    EXPECT_EQ (plugin->getCurrentPresetFolder (&collection), root);
}

TEST_F (BasePluginPresetsTest, StepsWrapAroundTheList)
{
    const auto a = make ("A.mvprst", presetText ("", 0.1f));
    const auto b = make ("B.mvprst", presetText ("", 0.2f));
    // The list includes subfolders, and this file comes last in it.
    const auto c = make ("Sub/C.mvprst", presetText ("", 0.3f));
    scan();

    // Without a current preset there is nothing to step back from, so even the previous step lands
    // on A and not on C.
    EXPECT_TRUE (plugin->loadPreviousPreset (&collection));      // no current preset: the first
    EXPECT_EQ (plugin->getCurrentPresetPath (&collection), a);
    // From the first entry, the step back wraps to the last one.
    EXPECT_TRUE (plugin->loadPreviousPreset (&collection));
    EXPECT_EQ (plugin->getCurrentPresetPath (&collection), c);
    EXPECT_TRUE (plugin->loadNextPreset (&collection));
    EXPECT_EQ (plugin->getCurrentPresetPath (&collection), a);
    EXPECT_TRUE (plugin->loadNextPreset (&collection));
    EXPECT_EQ (plugin->getCurrentPresetPath (&collection), b);

    // The current file went away: its folder's first preset.
    ASSERT_TRUE (collection.movePresetToTrash (b, true));
    EXPECT_TRUE (plugin->loadNextPreset (&collection));
    EXPECT_EQ (plugin->getCurrentPresetPath (&collection), a);

    EXPECT_FALSE (plugin->loadNextPreset (nullptr));
    // An empty list must end the step with false, since there is no entry to wrap to.
    PresetCollection empty ("Empty", ".mvprst");
    EXPECT_FALSE (plugin->loadNextPreset (&empty));
    // A and Sub/C remain after B went to the trash.
    EXPECT_EQ (plugin->getTotalNumPresets(), 2);
}

TEST_F (BasePluginPresetsTest, StepsPassOverFilesThatCannotBeReadEachToldOnce)
{
    const auto whole = presetText ("", 0.4f);
    const auto a = make ("A.mvprst", presetText ("", 0.1f));
    // Half of the text leaves the XML unclosed, so the file exists and is listed but cannot be
    // parsed.
    const auto half = make ("B Half.mvprst", whole.substring (0, whole.length() / 2));
    const auto c = make ("C.mvprst", presetText ("", 0.3f));
    scan();
    // Scanning lists the damaged file as well, so it is left to the step to pass over it.
    ASSERT_EQ (collection.getNumFiles(), 3);

    struct Step { juce::File from; int direction; juce::File lands; };
    const Step steps[] = { { a, 1, c }, { c, -1, a },     // over the damaged file, both ways
                           { c, 1, a }, { a, -1, c } };   // wrapping past the ends

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.from.getFileName() + (step.direction > 0 ? " next" : " previous"));
        // Loading the current file returns false, so the load is tried only if the step does not
        // already start there.
        ASSERT_TRUE (plugin->getCurrentPresetPath (&collection) == step.from || plugin->loadPreset (&collection, step.from));
        const int toldBefore = plugin->getNumUnreadableInputs();
        // The damaged file lies between A and C, so it is met going from A forwards or from C
        // backwards. The wrapping steps, C forwards and A backwards, miss it.
        const bool passesHalf = step.lands != step.from && ((step.from == a) == (step.direction > 0));

        EXPECT_TRUE (step.direction > 0 ? plugin->loadNextPreset (&collection) : plugin->loadPreviousPreset (&collection));
        EXPECT_EQ (plugin->getCurrentPresetPath (&collection), step.lands);
        // The count rises by one on each pass over the file, even though an earlier step has
        // already reported it.
        EXPECT_EQ (plugin->getNumUnreadableInputs(), toldBefore + (passesHalf ? 1 : 0));
        if (passesHalf)
        {
            EXPECT_TRUE (plugin->getLastUnreadableInput().startsWith ("Global: 'B Half.mvprst' could not be read"))
                << plugin->getLastUnreadableInput();
        }
    }
    // Refusing a file must not alter it on disk.
    EXPECT_EQ (half.loadFileAsString(), whole.substring (0, whole.length() / 2));

    // Every other file refused: the current preset stays, the step says so once with both files.
    ASSERT_TRUE (plugin->loadPreset (&collection, a));
    make ("D Text.mvprst", "just text");
    ASSERT_TRUE (c.deleteFile());
    // C was deleted and D Text was written directly, so the list is stale until this rescan. It
    // then holds A and two unreadable files.
    collection.rescan();
    ASSERT_EQ (collection.getNumFiles(), 3);
    const int changesBefore = listener.changes, toldBefore = plugin->getNumUnreadableInputs();
    for (const int direction : { 1, -1 })
    {
        EXPECT_FALSE (direction > 0 ? plugin->loadNextPreset (&collection) : plugin->loadPreviousPreset (&collection));
        EXPECT_EQ (plugin->getCurrentPresetPath (&collection), a);
    }
    EXPECT_EQ (listener.changes, changesBefore);
    EXPECT_FLOAT_EQ (plugin->value (levelIndex), 0.1f);
    // Each of the two steps refused two files but reported once, so the count grows by 2 and not
    // by 4.
    EXPECT_EQ (plugin->getNumUnreadableInputs(), toldBefore + 2);
    // The last step went backwards from A and wrapped to D Text first, so that file is named and B
    // Half is the one more.
    EXPECT_TRUE (plugin->getLastUnreadableInput().contains ("'D Text.mvprst'")) << plugin->getLastUnreadableInput();
    EXPECT_TRUE (plugin->getLastUnreadableInput().endsWith ("1 more file could not be read either.")) << plugin->getLastUnreadableInput();
}

TEST_F (BasePluginPresetsTest, ARefusedFileIsReadOnceAndAStepStopsAfterSoManyFiles)
{
    // Numbered tags such as <n0/><n1/> give as many different element names as the count.
    const auto tagged = [] (const char* tag, int count)
    {
        juce::String text;
        for (int i = 0; i < count; ++i)
            text << "<" << tag << i << "/>";
        return text;
    };
    const auto whole = presetText ("", 0.4f);
    // One attribute value with 1000 escapes, in a document that is otherwise well formed.
    const auto escapes = "<v a=\"" + juce::String::repeatedString ("&amp;x", 1000) + "\"/>";

    // Each refused once, for its reason, from one reading at most: a document of another kind from its outer element.
    const struct { const char* name; juce::String text; int wholeReads; const char* told; } refusedFiles[] = {
        { "Cut",     whole.substring (0, whole.length() / 2),                 1, "not a readable XML document" },
        { "Names",   "<Preset>" + tagged ("n", 300) + "</Preset>",           1, "too many different names" },
        { "Escapes", "<Preset>" + escapes + "</Preset>",                     1, "too many escapes in its values" },
        { "Foreign", "<Other>" + tagged ("n", 100) + whole + "</Other>",     0, "is not a preset of this kind" },
    };

    const auto a = make ("A.mvprst", presetText ("", 0.1f));
    // More than three full steps of refused files, with 5 left over, so the limit is reached
    // several times before Z.
    const int numRefused = 3 * BasePlugin::maxFilesPerStep + 5;

    for (int i = 0; i < numRefused; ++i)
        make ("M " + juce::String (i).paddedLeft ('0', 3) + " " + refusedFiles[i % 4].name + ".mvprst", refusedFiles[i % 4].text);

    const auto z = make ("Z.mvprst", presetText ("", 0.3f));
    scan();
    ASSERT_TRUE (plugin->loadPreset (&collection, a));

    for (int i = 0; i < 4; ++i)
    {
        // Index 0 is A, so 1 + i is the refused file with number i, one for each cause.
        const auto file = collection.getFile (1 + i);
        const int reads = XmlReader::getNumWholeReads();
        EXPECT_FALSE (plugin->loadPreset (&collection, file));
        EXPECT_EQ (XmlReader::getNumWholeReads() - reads, refusedFiles[i].wholeReads) << refusedFiles[i].name;
        EXPECT_TRUE (plugin->getLastUnreadableInput().contains (file.getFileName())) << plugin->getLastUnreadableInput();
        EXPECT_TRUE (plugin->getLastUnreadableInput().contains (refusedFiles[i].told)) << plugin->getLastUnreadableInput();
    }

    // Each step reads at most so many files and says it stopped; the next goes on from there and
    // the sound stays until Z loads. However soon a step stops, each file is tried once.
    const int readsBefore = XmlReader::getNumWholeReads();
    int steps = 0;

    // The bound on steps turns a search that never advances into a failed check instead of an
    // endless loop.
    while (plugin->getCurrentPresetPath (&collection) != z && steps <= numRefused)
    {
        const int reads = XmlReader::getNumWholeReads();
        const bool landed = plugin->loadNextPreset (&collection);
        ++steps;

        EXPECT_LE (XmlReader::getNumWholeReads() - reads, BasePlugin::maxFilesPerStep);

        if (! landed)
        {
            EXPECT_TRUE (plugin->getLastUnreadableInput().contains ("Stopped after")) << plugin->getLastUnreadableInput();
            // A step that stops early has applied nothing, so the level of A is still heard.
            EXPECT_FLOAT_EQ (plugin->value (levelIndex), 0.1f);
        }
    }

    EXPECT_EQ (plugin->getCurrentPresetPath (&collection), z);
    // Three steps at the limit cannot cover the refused files, so a fourth is needed to get past
    // the remaining 5.
    EXPECT_GE (steps, 4);
    // Every fourth file is Foreign and costs no whole read, and Z adds one. With 53 refused files
    // that is 53 - 13 + 1 = 41; a higher number would mean that some file was read twice.
    EXPECT_EQ (XmlReader::getNumWholeReads() - readsBefore, numRefused - numRefused / 4 + 1);

    // Going back starts from Z again.
    EXPECT_FALSE (plugin->loadPreviousPreset (&collection));
    // The message names the file nearest to Z: number 52 is the last refused one, and 52 % 4 = 0
    // makes it a Cut. That fits a limit of 16, as 3 * 16 + 5 = 53.
    EXPECT_TRUE (plugin->getLastUnreadableInput().contains ("'M 052 Cut.mvprst'")) << plugin->getLastUnreadableInput();
}

TEST_F (BasePluginPresetsTest, AuthorUpdateRewritesOnlyOurOwnOrUnownedPresets)
{
    // The four files cover another owner, our own up to date, our own with an old author name, and
    // no owner at all.
    const auto theirs = make ("Theirs.mvprst", presetText ("author=\"Bob\" id=\"bob-id\"", 0.1f));
    const auto current = make ("Current.mvprst", presetText ("author=\"Ada\" id=\"ada-id\"", 0.1f));
    const auto renamed = make ("Renamed.mvprst", presetText ("author=\"Ada L.\" id=\"ada-id\"", 0.1f));
    const auto unowned = make ("Unowned.mvprst", presetText ("category=\"Pads\"", 0.1f));
    const auto theirsBefore = contentsOf (theirs), currentBefore = contentsOf (current);

    EXPECT_FALSE (plugin->updatePresetAuthor (theirs));
    // This one already has the right author and id, so false means that there was nothing to
    // write, not an error.
    EXPECT_FALSE (plugin->updatePresetAuthor (current));
    // The id decides ownership, so a preset with our id and the author "Ada L." is brought up to
    // date.
    EXPECT_TRUE (plugin->updatePresetAuthor (renamed));
    EXPECT_TRUE (plugin->updatePresetAuthor (unowned));
    EXPECT_FALSE (plugin->updatePresetAuthor (root.getChildFile ("Missing.mvprst")));

    // Files that return false must keep their exact bytes.
    EXPECT_EQ (contentsOf (theirs), theirsBefore);
    EXPECT_EQ (contentsOf (current), currentBefore);

    for (const auto& file : { renamed, unowned })
    {
        FilePreset header (file);
        ASSERT_TRUE (header.loadFromFile (file, &plugin->getParameterManager(), false));
        EXPECT_EQ (header.author, "Ada");
        EXPECT_EQ (header.id, "ada-id");
        EXPECT_EQ (header.getNumValues(), 1);                    // the values stay
    }

    FilePreset header (unowned);
    header.loadFromFile (unowned, nullptr, true);
    // Fields other than author and id survive the rewrite.
    EXPECT_EQ (header.category, "Pads");
}
