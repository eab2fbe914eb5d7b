/*
 * Builds small skin packages on disk and checks how the skin settings page lists, previews and
 * selects them. The fixture starts a plugin with a live editor, and the tests construct a page on
 * that editor and drive its combo boxes and keyboard boxes directly. Skins are installed before
 * the page is constructed, because nothing here asks an existing page to look at the folder again.
 * Listeners write down what the page reports, so silent selections can be told from notified ones.
 * A page is a local of its test and is destroyed before the plugin behind it.
 */
#include "EditorTestSupport.h"
#include "gui/GuiTestSupport.h"

#include "editor/pages/GUISettingsComponent.h"
#include "editor/pages/MorvantaGUISettingsComponent.h"

using namespace editortest;

namespace
{
    class GUISettingsPageTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The editor must exist before a test body runs, since the tests take its address for
            // the page. A failed assertion here makes the framework skip the body.
            plugin = std::make_unique<EditorPlugin> (true);
            plugin->startUp();
            ASSERT_TRUE (plugin->createPersistentEditor());
        }

        /** A package with a background of width x height and a thumbnail a tenth of it in colour;
            the thumbnail without keyboard, when given, in its own colour. */
        void install (const juce::String& name, int width, int height, juce::Colour colour,
                      juce::Colour noKeyboardColour = juce::Colours::transparentBlack)
        {
            const auto folder = skinsFolderOf (*plugin);
            // The first install of a test may find no folder yet; creating one that exists does no
            // harm.
            folder.createDirectory();
            juce::Image background (juce::Image::RGB, width, height, true);
            juce::Image thumbnail (juce::Image::RGB, width / 10, height / 10, true);
            // The Graphics is a temporary, so drawing has ended before the image goes into the
            // package.
            juce::Graphics (thumbnail).fillAll (colour);

            plixtest::SkinPackage package;
            package.addText ("skin.xml", plixtest::skinDocument ("<Panel name=\"MainPanel\"/>", plugin->getPluginName()))
                   .addImage ("Background.png", background)
                   .addImage ("Thumbnail.png", thumbnail);

            // The transparent default means "no variant": the package then has no
            // ThumbnailNoKeyboard.png, a case the keyboard test relies on.
            if (! noKeyboardColour.isTransparent())
            {
                // The cast applies before the division: for a height of 800, 800 * 0.677 = 541.6
                // becomes 541, then 54. The page is expected to show the same 541 in its menu.
                juce::Image shorter (juce::Image::RGB, width / 10, (int) (height * 0.677) / 10, true);
                juce::Graphics (shorter).fillAll (noKeyboardColour);
                package.addImage ("ThumbnailNoKeyboard.png", shorter);
            }

            const auto bytes = package.build (name);
            SkinHost::packageFileIn (folder, name).replaceWithData (bytes.getData(), bytes.getSize());
        }

        // Reads the selection back from the page during the callback, so the log also shows that
        // the new choice is already in place when listeners are told.
        struct Recorder : GUISettingsPage::Listener
        {
            void defaultSkinChanged (GUISettingsPage* p) override { log.add ("default " + p->getSelectedDefaultSkin()); }
            void currentSkinChanged (GUISettingsPage* p) override { log.add ("current " + p->getSelectedCurrentSkin()); }
            juce::StringArray log;
        };

        std::unique_ptr<EditorPlugin> plugin;
        const juce::Rectangle<int> fullHd { 0, 0, 1920, 1080 };
    };
}

// The install order and the alphabetical order both differ from the expected one, so neither can
// pass for sorting by width.
TEST_F (GUISettingsPageTest, SkinsAreListedByBackgroundWidthWithTheirSizes)
{
    install ("Medium", 1280, 800, juce::Colours::red);
    install ("Small", 1024, 700, juce::Colours::green);
    install ("Large", 1600, 1000, juce::Colours::blue);

    GUISettingsComponent page (&plugin->editor(), fullHd);
    EXPECT_EQ (page.getSkinNames(), juce::StringArray ({ "Small", "Medium", "Large" }));

    const auto& menu = page.getSkinsMenu();
    // Stops here on a wrong count, because the lines below dereference the items found.
    ASSERT_EQ (menu.getNumItems(), 3);
    EXPECT_EQ (menu.findItem (1)->text, "Medium - 1280 x 800");
    EXPECT_EQ (menu.findItem (0)->text, "Small - 1024 x 700");
}

TEST_F (GUISettingsPageTest, ChoosingASkinMovesOnlyItsOwnChoiceAndTellsTheEditor)
{
    PLIX_REQUIRE_DISPLAY();
    install ("Medium", 1280, 800, juce::Colours::red);
    install ("Small", 1024, 700, juce::Colours::green);

    GUISettingsComponent page (&plugin->editor(), fullHd);
    Recorder recorder;
    page.addListener (&recorder);
    page.setSize (700, 300);

    page.selectDefaultSkin ("small");   // names match without regard to case
    page.selectCurrentSkin ("Medium");
    EXPECT_TRUE (recorder.log.isEmpty());
    // juce::Colours::green has a green component of 0x80, so this pixel shows that the lower case
    // name found the "Small" thumbnail.
    EXPECT_EQ (page.getDefaultPreview().getImage().getPixelAt (5, 5).getGreen(), 0x80);

    // Ids follow the sorted list: 0 is Small (1024), 1 is Medium (1280). Unlike the selections by
    // name above, this one reaches the listener.
    page.getCurrentBox().setSelectedId (0, true);
    EXPECT_EQ (recorder.log, juce::StringArray ({ "current Small" }));
    EXPECT_EQ (page.getSelectedDefaultSkin(), "Small");
    EXPECT_EQ (page.getSelectedCurrentSkin(), "Small");

    page.getDefaultBox().setSelectedId (1, true);
    EXPECT_EQ (page.getSelectedDefaultSkin(), "Medium");
    EXPECT_EQ (page.getSelectedCurrentSkin(), "Small");

    // A name without an entry changes nothing.
    page.selectDefaultSkin ("Gone");
    EXPECT_EQ (page.getSelectedDefaultSkin(), "Medium");

    // The preview frames the thumbnail (128 x 80, red) in black, the resolution below.
    auto& preview = page.getDefaultPreview();
    // The width comes from the display, not from the skin: 1920 / 10 + 6 = 198.
    EXPECT_EQ (preview.getWidth(), 198);
    EXPECT_EQ (preview.getHeight(), 134);
    EXPECT_EQ (preview.getResolutionText(), "Screen resolution: 1920 x 1080");
    const auto image = GuiTest::render (preview);
    // The samples go from the middle outwards: the thumbnail, the black area it leaves free, and
    // the grey edge. With 128 of 198 pixels in width, the centred thumbnail starts at x = 35, so x
    // = 10 is clear of it.
    EXPECT_EQ (image.getPixelAt (99, 57), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (10, 10), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (1, 1), juce::Colour (0xFF808080));

    juce::Image shot (juce::Image::ARGB, page.getWidth(), page.getHeight(), true);
    {
        // The inner block ends the Graphics before the image is written to a file.
        juce::Graphics g (shot);
        g.fillAll (juce::Colour (0xFFC5C5C5));
        // The page has no parent here to inherit a look from, so it borrows the editor's for this
        // one painting and gives it back.
        page.setLookAndFeel (&plugin->editor().getDefaultLookAndFeel());
        page.paintEntireComponent (g, true);
        page.setLookAndFeel (nullptr);
    }
    writeRender (shot, "page-gui.png");
    // The recorder is declared after the page and is destroyed first, so it must be removed or the
    // page would keep a dangling pointer.
    page.removeListener (&recorder);
}

TEST_F (GUISettingsPageTest, WithoutADisplayOrSkinsThePageStillStands)
{
    GUISettingsComponent page (&plugin->editor(), std::nullopt);
    EXPECT_TRUE (page.getSkinNames().isEmpty());
    EXPECT_EQ (page.getDefaultBox().getText(), "---");
    // The same formula as with a display, a tenth plus 6, with the fallback width in place of the
    // real one.
    EXPECT_EQ (page.getCurrentPreview().getWidth(), GUISettingsComponent::SkinPreview::fallbackWidth / 10 + 6);
    EXPECT_EQ (page.getCurrentPreview().getResolutionText(), "Screen resolution: unknown");
    page.setSize (600, 300);
    // The image is dropped: the point is that painting completes with no skin selected. The size
    // is set first because a new component is empty.
    GuiTest::render (page);
}

TEST_F (GUISettingsPageTest, TheEditorMakesTheGenericPageByDefault)
{
    BasePluginEditor editor (*plugin, true);
    editor.initialise();
    // Separates a missing page from one of the wrong type, which the cast below could not tell
    // apart.
    ASSERT_NE (editor.getGUISettingsPage(), nullptr);
    EXPECT_NE (dynamic_cast<GUISettingsComponent*> (editor.getGUISettingsPage()), nullptr);
}

TEST_F (GUISettingsPageTest, TheKeyboardBoxesSwitchPreviewAndSizesBetweenTheSkinVariants)
{
    PLIX_REQUIRE_DISPLAY();
    // Medium carries the thumbnail without keyboard and Small does not, which gives both cases to
    // the previews below.
    install ("Medium", 1280, 800, juce::Colours::red, juce::Colours::yellow);
    install ("Small", 1024, 700, juce::Colours::green);

    // Keeps both callbacks in one log, told apart by their prefix, so their order can be checked
    // too.
    struct KeyboardLog : MORVANTA::MorvantaGUISettingsComponent::Listener
    {
        void keyboardVisibilityChanged (MORVANTA::MorvantaGUISettingsComponent* p) override
        {
            log.add (juce::String ("default ") + (p->isDefaultKeyboardVisible() ? "on" : "off"));
        }
        void keyboardVisibilityApplied (MORVANTA::MorvantaGUISettingsComponent* p) override
        {
            log.add (juce::String ("current ") + (p->isKeyboardVisible() ? "on" : "off"));
        }
        juce::StringArray log;
    } keyboardLog;

    // Both keyboards start visible, so the first click below has to report "off".
    MORVANTA::MorvantaGUISettingsComponent page (&plugin->editor(), true, true, fullHd);
    page.addKeyboardListener (&keyboardLog);
    // The click needs a page that is laid out and on screen, so bounds and desktop come before any
    // interaction.
    GuiTest::TestDesktop desktop (700, 300);
    desktop.addAndMakeVisible (page);
    page.setBounds (desktop.getLocalBounds());
    desktop.putOnScreen();

    // The height without keyboard is derived from the background: 800 * 0.677 = 541.6, cut to 541.
    // The item keeps its index from the full menu.
    EXPECT_EQ (page.getNoKeyboardMenu().findItem (1)->text, "Medium - 1280 x 541");
    page.selectDefaultSkin ("Medium");
    page.selectCurrentSkin ("Medium");
    EXPECT_EQ (page.getDefaultBox().getText(), "Medium - 1280 x 800");
    EXPECT_EQ (page.getDefaultPreview().getImage().getPixelAt (1, 1), juce::Colours::red);

    // Unticking the default panel's box swaps its preview and its menu, not the choice.
    GuiTest::click (page.getKeyboardBox (false));
    EXPECT_EQ (keyboardLog.log, juce::StringArray ({ "default off" }));
    EXPECT_EQ (page.getDefaultBox().getSelectedId(), 1);
    EXPECT_EQ (page.getDefaultBox().getText(), "Medium - 1280 x 541");
    EXPECT_EQ (page.getDefaultPreview().getImage().getPixelAt (1, 1), juce::Colours::yellow);
    EXPECT_EQ (page.getCurrentBox().getText(), "Medium - 1280 x 800");

    // A keyboard hidden elsewhere: the current box follows and tells the editor.
    page.keyboardVisible (false, true);
    // Entry 1 is the second one logged, after "default off". A missing entry would read as an
    // empty string and fail the comparison.
    EXPECT_EQ (keyboardLog.log[1], "current off");
    EXPECT_FALSE (page.getKeyboardBox (true).isChecked());

    // A skin without the variant shows an empty preview.
    page.selectCurrentSkin ("Small");
    EXPECT_FALSE (page.getCurrentPreview().getImage().isValid());
    // The size is still listed although the package has no such image, as it depends on the
    // background alone: 700 * 0.677 = 473.9, cut to 473.
    EXPECT_EQ (page.getCurrentBox().getText(), "Small - 1024 x 473");

    // The keyboard box sits between the combo box and the preview.
    EXPECT_GT (page.getKeyboardBox (false).getY(), page.getDefaultBox().getBottom());
    EXPECT_LT (page.getKeyboardBox (false).getBottom(), page.getDefaultPreview().getY());

    juce::Image shot (juce::Image::ARGB, page.getWidth(), page.getHeight(), true);
    {
        juce::Graphics g (shot);
        g.fillAll (juce::Colour (0xFFC5C5C5));
        page.paintEntireComponent (g, true);
    }
    // The yellow comes from the default preview, as the current one is empty by now. That
    // thumbnail has 128 x 54 = 6912 pixels, so 1000 leaves a wide margin.
    EXPECT_GT (GuiTest::countPixels (shot, shot.getBounds(), [] (juce::Colour c) { return c == juce::Colours::yellow; }), 1000);
    writeRender (shot, "page-gui-keyboard.png");
    page.removeKeyboardListener (&keyboardLog);
}
