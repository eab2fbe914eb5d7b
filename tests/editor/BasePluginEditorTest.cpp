/*
 * Runs a complete plug-in editor in memory and checks which skin it shows, what its status line
 * says and how large it becomes. Skin packages are written to a folder on disk, and start() lets a
 * test place them before the plug-in starts, because the first skin is picked while the editor is
 * being made. After that a skin chosen on the settings page is only marked as pending, and the
 * next timerTick() loads it. setSkinIfValid() and a restored plug-in state take effect without a
 * tick. A refused package leaves the earlier panel in place and puts its reason in the status
 * line.
 */
#include "EditorTestSupport.h"

#include "common/HostileSkinShapes.h"
#include "framework/plugin/AudioProcessorEditorWrapper.h"
#include "framework/resources/ImageDecoder.h"
#include "gui/skin/Skin.h"

using namespace editortest;

namespace
{
    // Owns the plug-in behind the references that start() and editor() return. GoogleTest builds a
    // new fixture for each test, so no editor state passes from one test to the next.
    class BasePluginEditorTest : public ::testing::Test
    {
    protected:
        /** A started plug-in with its editor made, as the host's first window does. */
        EditorPlugin& start (bool skins, std::function<void (EditorPlugin&)> beforeStart = {})
        {
            // A second call in the same test replaces the plug-in, and references from the first
            // call are then dangling.
            plugin = std::make_unique<EditorPlugin> (skins);

            // An empty std::function tests as false here; calling it would throw
            // std::bad_function_call. The callback has to run before startUp(), since packages and
            // settings placed later would miss the choice of the first skin.
            if (beforeStart)
                beforeStart (*plugin);

            plugin->startUp();
            // This is an EXPECT and not an ASSERT because GoogleTest's ASSERT macros return void
            // and cannot be used in a function that returns a reference.
            EXPECT_TRUE (plugin->createPersistentEditor());
            return *plugin;
        }

        // Needs start() to have run, because the plugin pointer is null until then.
        TestEditor& editor() { return plugin->editor(); }

        // Counts exact colour matches only. Blended pixels at the edges of letters are neither
        // pure white nor pure black, so the tests compare the counts with rough lower limits
        // instead of fixed numbers. The right and bottom edges of the area are exclusive.
        static int countPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
        {
            int count = 0;

            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    if (image.getPixelAt (x, y) == colour)
                        ++count;

            return count;
        }

        std::unique_ptr<EditorPlugin> plugin;
    };
}

TEST_F (BasePluginEditorTest, WithoutSkinsThePaintedBackgroundAndTheReinstallTextShow)
{
    // Skins are switched on, but no package is installed and no skin name is listed, so there is
    // nothing to load.
    auto& p = start (true);
    auto& e = editor();

    // The text contains the folder's full path, so the expected value is put together from this
    // plug-in's own folder.
    EXPECT_EQ (e.getStatusBar().getText(), "Plugin skins not found in directory: '"
                                               + skinsFolderOf (p).getFullPathName() + "'. Please reinstall to repair.");
    EXPECT_EQ (e.getMainPanel(), nullptr);
    EXPECT_EQ (e.getWidth(), 800);
    // With no panel to take a size from, the skin area is 800 x 600 and the status bar is added
    // below it.
    EXPECT_EQ (e.getHeight(), 600 + e.getStatusBar().getHeight());

    // Black above the status bar, with the product name and the maker in white.
    const auto picture = e.createComponentSnapshot ({ 0, 0, 800, 600 }, false);
    const int black = countPixels (picture, { 0, 0, 800, 600 }, juce::Colours::black);
    const int white = countPixels (picture, { 0, 0, 800, 600 }, juce::Colours::white);
    // The area has 800 * 600 = 480,000 pixels, so more than 384,000 must be black. The rest leaves
    // room for the text and its blended edges.
    EXPECT_GT (black, 800 * 600 * 8 / 10);
    EXPECT_GT (white, 500);
    // The maker's line sits at the bottom of the area, the name in the middle.
    EXPECT_GT (countPixels (picture, { 0, 560, 800, 30 }, juce::Colours::white), 50);
    // Rows 250 to 349 surround the middle of the 600 pixel high area.
    EXPECT_GT (countPixels (picture, { 0, 250, 800, 100 }, juce::Colours::white), 300);

    writeRender (e.createComponentSnapshot (e.getLocalBounds(), false), "editor-no-skin.png");
}

TEST_F (BasePluginEditorTest, TheStartSkinFallsBackToTheFirstListedThatLoads)
{
    // A stored default that is missing is replaced; one that is there but refused is said,
    // and stays the user's choice in the settings written at the end.
    struct Case { const char* stored; juce::StringArray broken; const char* shown; const char* keptDefault; const char* said; };
    // In the first row 'Gone' is not installed, so 'Narrow', the first name listed, is shown and
    // also becomes the default. In the last row 'Narrow' is installed but fails its digest: 'Wide'
    // is shown, while 'Narrow' remains the default and the status line gives the reason.
    const Case cases[] = {
        { "Gone",   {},           "Narrow", "Narrow", "" },      // stored package missing
        { "Wide",   {},           "Wide",   "Wide",   "" },      // stored and there
        { "",       { "Narrow" }, "Wide",   "Wide",   "" },      // the first is broken: the next one
        { "Narrow", { "Narrow" }, "Wide",   "Narrow",            // the stored one is broken
          "Skin 'Narrow' could not be loaded: its digest does not match its contents." },
    };

    for (const auto& c : cases)
    {
        // Adds the stored name to each failure message, because the cases share the same check
        // lines.
        SCOPED_TRACE (c.stored);
        auto& p = start (true, [&] (EditorPlugin& fresh)
        {
            // Clears out packages that are already in the folder, so the case sees just the two
            // written below.
            skinsFolderOf (fresh).deleteRecursively();

            // The last argument of installSkin() is false for the names in c.broken, which gives a
            // package whose digest does not match its contents.
            for (const auto* name : { "Narrow", "Wide" })
                installSkin (fresh, name, juce::String (name) == "Wide" ? 640 : 400, 300, juce::Colours::darkblue,
                             ! c.broken.contains (name));

            // The order matters: the fallback tries the names from the front, so 'Narrow' comes
            // before 'Wide'.
            fresh.pageSkinNames = { "Narrow", "Wide" };
            writeDefaultSkinSetting (fresh, c.stored);
        });

        EXPECT_EQ (editor().getCurrentSkinName(), c.shown);
        EXPECT_EQ (editor().getDefaultSkinName(), c.keptDefault);
        // The page has to agree with the editor on both names, and they differ in the last case:
        // default 'Narrow', current 'Wide'.
        EXPECT_EQ (p.guiPage().defaultSkin, c.keptDefault);
        EXPECT_EQ (p.guiPage().currentSkin, c.shown);
        ASSERT_NE (editor().getMainPanel(), nullptr);
        EXPECT_TRUE (editor().getMainPanel()->isVisible());
        EXPECT_EQ (editor().getStatusBar().getText(), c.said);

        // The path is fetched while p is still valid, as the reset below destroys the plug-in it
        // refers to.
        const auto settingsFile = p.getUserSettingsFile();
        // The settings are written when the plug-in ends, so the file can be read only after this.
        plugin.reset();
        const auto settings = juce::parseXML (settingsFile);
        // parseXML() returns null for a file that is missing or malformed. Stopping here keeps the
        // lookups below from going through a null pointer.
        ASSERT_NE (settings, nullptr);
        ASSERT_NE (settings->getChildByName ("Editor"), nullptr);
        EXPECT_EQ (settings->getChildByName ("Editor")->getChildByName ("Skin")->getStringAttribute ("name"), c.keptDefault);
    }
}

TEST_F (BasePluginEditorTest, OnlyBrokenPackagesSayWhichSkinFailedInsteadOfABlankEditor)
{
    start (true, [] (EditorPlugin& fresh)
    {
        // The only listed package has a wrong digest, so there is no other skin to fall back on.
        installSkin (fresh, "Broken", 400, 300, juce::Colours::darkblue, false);
        fresh.pageSkinNames = { "Broken" };
    });

    // The reason is followed here by the advice to reinstall. The same refusal goes without that
    // advice when another skin could be loaded, as in the 'Narrow' case of the test above.
    EXPECT_EQ (editor().getMainPanel(), nullptr);
    EXPECT_EQ (editor().getStatusBar().getText(),
               "Skin 'Broken' could not be loaded: its digest does not match its contents. Please reinstall to repair.");
}

TEST_F (BasePluginEditorTest, TheStatusLineSaysWhyASkinWasRefusedAndWhichImagesACeilingKeptBack)
{
    // Each package the user may pick: refused ones leave the old panel and say why; one whose
    // images pass the decoding ceiling is applied with the plain look and says how many. Every
    // load opens its package once and digests its inner archive once.
    const auto installPackage = [] (BasePlugin& plugin, const juce::String& name, const plixtest::SkinPackage& package)
    {
        const auto bytes = package.build (name);
        SkinHost::packageFileIn (skinsFolderOf (plugin), name).replaceWithData (bytes.getData(), bytes.getSize());
        // The caller compares this size with the number of bytes digested. The two are equal only
        // if the inner archive was read for its digest exactly once.
        return package.innerArchive().getSize();
    };

    // Both sizes are filled in by the callback, which captures them by reference, and are compared
    // after the loads further down.
    juce::int64 nightInner = 0;
    size_t heavyInner = 0;
    auto& p = start (true, [&] (EditorPlugin& fresh)
    {
        installSkin (fresh, "Day", 400, 300, juce::Colours::lightyellow);
        juce::ZipFile night (installSkin (fresh, "Night", 500, 300, juce::Colours::darkblue));
        // The uncompressed size comes from the zip's own directory. It is the byte count that one
        // digest over the inner archive has to report.
        nightInner = night.getEntry ("Night.skin")->uncompressedSize;
        installSkin (fresh, "Torn", 500, 300, juce::Colours::red, false);
        // One byte above the limit is enough for a refusal, which makes this a test of the exact
        // boundary.
        installPackage (fresh, "Bloated", plixtest::storedZerosPackage (Skin::maxEntryBytes + 1, 2));

        plixtest::SkinPackage noDigest;
        // Everything else in this package is in order, with a document made for this plug-in's
        // name, so the missing digest entry is the one thing that can be reported.
        noDigest.hasDigest = false;
        noDigest.addText ("skin.xml", plixtest::skinDocument ("<Panel name=\"MainPanel\"/>", fresh.getPluginName()));
        installPackage (fresh, "NoDigest", noDigest);
        // A directory stands at the path where the package file is expected: the path exists, but
        // it is not a regular file.
        SkinHost::packageFileIn (skinsFolderOf (fresh), "Folder").createDirectory();
        SkinHost::packageFileIn (skinsFolderOf (fresh), "Text").replaceWithText ("not a zip");

        // Three 2,048 x 2,048 16-bit Adam7 images: the first fits the ceiling, the other two do not.
        plixtest::PngShape shape;
        // One image has 2048 * 2048 = 4,194,304 pixels, the factor used again in the check of the
        // decoding charge at the end.
        shape.width = shape.height = 2048;
        auto heavy = plixtest::pngPackage (shape, 3, 5);
        // Overwrites the last file of the package, which has to be the skin document. The new one
        // names all three images and carries this plug-in's name in place of the fixed one.
        heavy.files.back().second = plixtest::toBytes (plixtest::documentNamingImages ({ "p0.png", "p1.png", "p2.png" })
                                                           .replace ("\"Plix-562\"", "\"" + fresh.getPluginName() + "\""));
        heavyInner = installPackage (fresh, "Heavy", heavy);
        // 'Gone' is left out on purpose: it is chosen below without being listed or installed.
        fresh.pageSkinNames = { "Day", "Night", "Torn", "Bloated", "NoDigest", "Folder", "Text", "Heavy" };
    });
    auto& e = editor();
    ASSERT_EQ (e.getCurrentSkinName(), "Day");

    // The counter adds up over loads, so it is set to zero before each choice that is measured.
    // getLastSkinLoadCounts() needs no reset, since it describes the latest load.
    e.packageLookups = 0;
    p.guiPage().chooseCurrent ("Night");
    e.timerTick();
    ASSERT_EQ (e.getCurrentSkinName(), "Night");
    EXPECT_EQ (e.packageLookups, 1);
    EXPECT_TRUE (e.getStatusBar().getText().isEmpty());
    EXPECT_EQ (e.getLastSkinLoadCounts().packageOpens, 1);
    // A second digest of the same archive would give twice this number.
    EXPECT_EQ (e.getLastSkinLoadCounts().bytesDigested, nightInner);

    // Only the torn package is digested (once): the others are refused before.
    struct Refused { const char* name; const char* reason; int opens; bool digested; };
    // The number of opens shows how far each check got. 'Folder' and 'Gone' fail on the file
    // itself and are never opened, while 'Text' must be opened to find out that it is not a zip.
    const Refused refused[] = {
        { "Torn",     "its digest does not match its contents", 1, true },
        { "Bloated",  "its 'Bloated.skin' entry is larger than 8 MiB", 1, false },
        { "NoDigest", "its package holds no 'NoDigest.md5' entry", 1, false },
        { "Folder",   "its package is not a regular file", 0, false },
        { "Text",     "its package is not a zip archive", 1, false },
        { "Gone",     "its package file is missing", 0, false },
    };

    for (const auto& r : refused)
    {
        e.packageLookups = 0;
        // Each choice starts from 'Night', because the refusal before it left that skin in place.
        p.guiPage().chooseCurrent (r.name);
        e.timerTick();
        EXPECT_EQ (e.packageLookups, 1) << r.name;
        EXPECT_EQ (e.getCurrentSkinName(), "Night") << r.name;
        ASSERT_NE (e.getMainPanel(), nullptr);
        // Choosing a skin hides the panel at once, so a refusal has to make it visible again.
        EXPECT_TRUE (e.getMainPanel()->isVisible()) << r.name;
        EXPECT_TRUE (e.getStatusBar().isVisible()) << r.name;
        EXPECT_EQ (e.getStatusBar().getText(), juce::String ("Skin '") + r.name + "' could not be loaded: " + r.reason + ".");
        EXPECT_EQ (e.getLastSkinLoadCounts().packageOpens, r.opens) << r.name;
        // Only tells whether anything was digested, not how much. 'Bloated' has to stay at zero:
        // its entry is turned down for its size before its contents are read for the digest.
        EXPECT_EQ (e.getLastSkinLoadCounts().bytesDigested > 0, r.digested) << r.name;

        if (juce::String (r.name) == "Torn")
            writeRender (e.createComponentSnapshot (e.getLocalBounds(), false), "status-line-skin-refused.png");
    }

    e.packageLookups = 0;
    p.guiPage().chooseCurrent ("Heavy");
    e.timerTick();
    EXPECT_EQ (e.packageLookups, 1);
    // Refused images do not refuse the skin. 'Heavy' becomes current, unlike the packages in the
    // loop above.
    EXPECT_EQ (e.getCurrentSkinName(), "Heavy");
    ASSERT_NE (e.getMainPanel(), nullptr);
    EXPECT_TRUE (e.getMainPanel()->isVisible());
    EXPECT_EQ (e.getStatusBar().getText(), "Skin 'Heavy': 2 images were not loaded: past the skin's decoding ceiling.");
    EXPECT_EQ (e.getLastSkinLoadCounts().packageOpens, 1);
    EXPECT_EQ (e.getLastSkinLoadCounts().bytesDigested, (juce::int64) heavyInner);
    // One of the three images is decoded, so the charge checked next is the cost of a single
    // image.
    EXPECT_EQ (e.getLastSkinLoadCounts().imagesRefused, 2);
    // The two refused from their headers are charged their reading only.
    EXPECT_EQ (e.getLastSkinLoadCounts().decodeUnitsCharged, (juce::int64) 2048 * 2048 * ImageDecoder::png16BitInterlacedUnits);

    // The status line sits under the panel, in view, with the message on it.
    const auto snapshot = e.createComponentSnapshot (e.getLocalBounds(), false);
    // The skin area is 800 x 600 here, so the bar starts at y = 600 and spans the full width.
    EXPECT_EQ (e.getStatusBar().getBounds(), juce::Rectangle<int> (0, 600, 800, e.getStatusBar().getHeight()));
    EXPECT_TRUE (snapshot.isValid());
    writeRender (snapshot, "status-line-skin-images-refused.png");
}

TEST_F (BasePluginEditorTest, HeightIsPanelPlusStatusBarAndTheWrapperFollows)
{
    auto& p = start (true, [] (EditorPlugin& fresh)
    {
        installSkin (fresh, "Small", 400, 300);
        installSkin (fresh, "Large", 700, 450, juce::Colours::darkgreen);
        fresh.pageSkinNames = { "Small", "Large" };
    });
    auto& e = editor();
    const int bar = e.getStatusBar().getHeight();
    // With a height of zero the sums below would hold even if the bar were left out of the layout.
    ASSERT_GT (bar, 0);

    EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (0, 0, 400, 300 + bar));
    EXPECT_EQ (e.getStatusBar().getBounds(), juce::Rectangle<int> (0, 300, 400, bar));
    // The modal area ends where the bar starts, so windows placed in it leave the status line
    // uncovered.
    EXPECT_EQ (e.getModalArea(), juce::Rectangle<int> (0, 0, 400, 300));
    EXPECT_EQ (e.getSkinAreaHeight(), 300);

    // The caller owns the window, as a host would. As a local it is destroyed before the fixture's
    // plug-in, which must outlive it.
    std::unique_ptr<juce::AudioProcessorEditor> window (p.createEditor());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getBounds().getWidth(), 400);
    EXPECT_EQ (window->getHeight(), 300 + bar);

    // Loads at once, with no tick in between, unlike a choice made on the settings page.
    ASSERT_TRUE (e.setSkinIfValid ("Large"));
    EXPECT_EQ (e.getHeight(), 450 + bar);
    // The test never resizes the window itself, so its new size must have come from the editor:
    // 400 to 700 wide, and 300 to 450 high plus the bar.
    EXPECT_EQ (window->getWidth(), 700);
    EXPECT_EQ (window->getHeight(), 450 + bar);
    // The status bar and the windows stay above the panel.
    EXPECT_LT (e.getIndexOfChildComponent (e.getMainPanel()), e.getIndexOfChildComponent (&e.getStatusBar()));
    // JUCE paints children in index order, so a higher index lies in front. A newly loaded panel
    // put at the end would cover the bar and the windows.
    EXPECT_LT (e.getIndexOfChildComponent (e.getMainPanel()), e.getIndexOfChildComponent (&e.getOptionsWindow()));
}

TEST_F (BasePluginEditorTest, ChoosingACurrentSkinClosesTheOptionsAndLoadsAtTheNextTick)
{
    auto& p = start (true, [] (EditorPlugin& fresh)
    {
        installSkin (fresh, "Day", 400, 300, juce::Colours::lightyellow);
        installSkin (fresh, "Night", 500, 300, juce::Colours::darkblue);
        installSkin (fresh, "Torn", 500, 300, juce::Colours::red, false);
        fresh.pageSkinNames = { "Day", "Night", "Torn" };
    });
    auto& e = editor();
    // Used only until the tick below, because loading another skin may replace the panel.
    auto* dayPanel = e.getMainPanel();
    ASSERT_NE (dayPanel, nullptr);

    // Event 1000 opens the options window, so that the choice below has something to close.
    e.handleEditorEvent (nullptr, 1000);
    ASSERT_TRUE (e.getOptionsWindow().isVisible());

    p.guiPage().chooseCurrent ("Night");
    EXPECT_FALSE (e.getOptionsWindow().isVisible());
    // This is the state between choice and load: the old panel is hidden and the message is up,
    // but 'Day' is still the current skin and the change is pending.
    EXPECT_FALSE (dayPanel->isVisible());
    EXPECT_EQ (e.getStatusBar().getText(), "Loading skin...");
    EXPECT_EQ (e.getCurrentSkinName(), "Day");
    EXPECT_TRUE (e.isSkinChangePending());

    // The tick does the actual loading, then shows the new panel and clears both the message and
    // the pending flag.
    e.timerTick();
    EXPECT_EQ (e.getCurrentSkinName(), "Night");
    ASSERT_NE (e.getMainPanel(), nullptr);
    EXPECT_TRUE (e.getMainPanel()->isVisible());
    EXPECT_EQ (e.getWidth(), 500);
    EXPECT_TRUE (e.getStatusBar().getText().isEmpty());
    EXPECT_FALSE (e.isSkinChangePending());

    // A broken package brings the old panel back and names the skin.
    p.guiPage().chooseCurrent ("Torn");
    e.timerTick();
    EXPECT_EQ (e.getCurrentSkinName(), "Night");
    EXPECT_TRUE (e.getMainPanel()->isVisible());
    // The page is set back as well; otherwise it would go on showing 'Torn', which was never
    // applied.
    EXPECT_EQ (p.guiPage().currentSkin, "Night");
    EXPECT_TRUE (e.getStatusBar().getText().contains ("'Torn'"));

    // The default choice is only remembered, for the settings file.
    p.guiPage().defaultSkin = "Day";
    // The callback receives nothing but the page, so the new default has to be stored there before
    // the call.
    p.guiPage().listener->defaultSkinChanged (&p.guiPage());
    EXPECT_EQ (e.getCurrentSkinName(), "Night");
    EXPECT_EQ (p.getEditorSettingsXml()->getChildByName ("Skin")->getStringAttribute ("name"), "Day");
}

TEST_F (BasePluginEditorTest, ARestoredStateWithoutASkinNameChangesNothing)
{
    auto& p = start (true, [] (EditorPlugin& fresh)
    {
        installSkin (fresh, "Day", 400, 300);
        installSkin (fresh, "Night", 500, 300);
        fresh.pageSkinNames = { "Day", "Night" };
    });
    auto& e = editor();
    // Comparing the pointer later also reveals a reload of the same skin, which the name alone
    // would not show.
    auto* panel = e.getMainPanel();

    // Four ways to carry no usable name: no Skin element, no name attribute, an empty name, and a
    // name that is not installed.
    for (const auto* editorElement : { "<Editor/>", "<Editor><Skin/></Editor>", "<Editor><Skin name=\"\"/></Editor>",
                                       "<Editor><Skin name=\"Missing\"/></Editor>" })
    {
        SCOPED_TRACE (editorElement);
        const auto state = juce::parseXML ("<PluginState application=\"BasePlugin\">" + juce::String (editorElement) + "</PluginState>");
        p.setPluginStateXml (state.get());
        EXPECT_EQ (e.getCurrentSkinName(), "Day");
        EXPECT_EQ (e.getMainPanel(), panel);
    }

    // The element is spelled 'editor' in lower case here and is still accepted, while the state
    // written back uses 'Editor'.
    const auto state = juce::parseXML ("<PluginState application=\"BasePlugin\"><editor><Skin name=\"Night\"/></editor></PluginState>");
    p.setPluginStateXml (state.get());
    // No tick is needed: a restored state changes the skin within the call.
    EXPECT_EQ (e.getCurrentSkinName(), "Night");
    EXPECT_EQ (p.createPluginStateXml()->getChildByName ("Editor")->getChildByName ("Skin")->getStringAttribute ("name"), "Night");
}

TEST_F (BasePluginEditorTest, WithSkinsOffTheElementsAreBareAndTheBuiltInSkinIsTried)
{
    auto& p = start (false);
    auto& e = editor();

    // Comparing the whole text with that of an empty element rules out both a Skin child and stray
    // attributes.
    EXPECT_EQ (e.createStateXml()->toString(), juce::XmlElement ("Editor").toString());
    EXPECT_EQ (e.createSettingsXml()->toString(), juce::XmlElement ("Editor").toString());
    EXPECT_EQ (e.getGUISettingsPage(), nullptr);
    // No built-in skin ships yet: the painted background, and no complaint.
    EXPECT_EQ (e.getMainPanel(), nullptr);
    EXPECT_TRUE (e.getStatusBar().getText().isEmpty());

    // A state saved with a skin name must not bring skins back when they are switched off.
    const auto state = juce::parseXML ("<PluginState application=\"BasePlugin\"><Editor><Skin name=\"Any\"/></Editor></PluginState>");
    p.setPluginStateXml (state.get());
    EXPECT_EQ (e.getCurrentSkinName(), "");
}

TEST_F (BasePluginEditorTest, ProcessingIsTheFirstTabAndGUITheLast)
{
    start (true);
    auto& tabs = editor().getOptionsWindow().getTabs();

    // Two tabs at least, so that the first and the last are different ones and both indexes below
    // are valid.
    ASSERT_GE (tabs.getNumTabs(), 2);
    EXPECT_EQ (tabs.getTabNames()[0], "Processing");
    EXPECT_EQ (tabs.getCurrentTabIndex(), 0);
    EXPECT_EQ (tabs.getTabNames()[tabs.getNumTabs() - 1], "GUI");
}

TEST_F (BasePluginEditorTest, TheTickLightsTheMidiLightOnlyForNewInputAndOnlyWhenShown)
{
    auto& p = start (true, [] (EditorPlugin& fresh)
    {
        // The extra markup puts a child named 'MidiActivityLed' into the panel, which gives the
        // editor a light to flash.
        installSkin (fresh, "Lit", 400, 300, juce::Colours::darkblue, true,
                     "<Panel name=\"MidiActivityLed\"><size width=\"10\" height=\"10\"/></Panel>");
        fresh.pageSkinNames = { "Lit" };
    });
    auto& e = editor();

    // Stands in for MIDI input that arrived since the last tick.
    p.getMidiInputFlag() = 1;
    e.timerTick();
    // The first tick flashes the light and resets the flag to 0, so the second finds nothing new.
    // That is why the list below holds one entry and not two.
    e.timerTick();
    EXPECT_EQ (e.flashes, (std::vector<int> { 175 }));
    EXPECT_EQ (p.getMidiInputFlag().load(), 0);
}

// Needs no fixture, because the lookups are static and work on plain components.
TEST (BasePluginEditorLookup, ChildrenAreFoundByNameDirectFirstThenDepthFirst)
{
    // Both targets have the same name, one below a and one below b. The search enters a first, so
    // deepTarget has to win.
    juce::Component root, a ("a"), b ("b"), deepTarget ("target"), laterTarget ("target");
    root.addChildComponent (a);
    root.addChildComponent (b);
    a.addChildComponent (deepTarget);
    b.addChildComponent (laterTarget);

    EXPECT_EQ (BasePluginEditor::findChildByName (&root, "target"), &deepTarget);
    // With false as the last argument only direct children are looked at: the nested targets are
    // not found, but b is.
    EXPECT_EQ (BasePluginEditor::findControllerByName (&root, "target", false), nullptr);
    EXPECT_EQ (BasePluginEditor::findControllerByName (&root, "b", false), &b);
    EXPECT_EQ (BasePluginEditor::findChildByName (nullptr, "a"), nullptr);
}
