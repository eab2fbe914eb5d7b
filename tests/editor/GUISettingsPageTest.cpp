#include "EditorTestSupport.h"
#include "gui/GuiTestSupport.h"

#include "editor/pages/GUISettingsComponent.h"

using namespace editortest;

namespace
{
    class GUISettingsPageTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            plugin = std::make_unique<EditorPlugin> (true);
            plugin->startUp();
            ASSERT_TRUE (plugin->createPersistentEditor());
        }

        /** A package with a background of width x height and a thumbnail a tenth of it in colour. */
        void install (const juce::String& name, int width, int height, juce::Colour colour)
        {
            const auto folder = skinsFolderOf (*plugin);
            folder.createDirectory();
            juce::Image background (juce::Image::RGB, width, height, true);
            juce::Image thumbnail (juce::Image::RGB, width / 10, height / 10, true);
            juce::Graphics (thumbnail).fillAll (colour);

            plixtest::SkinPackage package;
            package.addText ("skin.xml", plixtest::skinDocument ("<Panel name=\"MainPanel\"/>", plugin->getPluginName()))
                   .addImage ("Background.png", background)
                   .addImage ("Thumbnail.png", thumbnail);
            const auto bytes = package.build (name);
            SkinHost::packageFileIn (folder, name).replaceWithData (bytes.getData(), bytes.getSize());
        }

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

TEST_F (GUISettingsPageTest, SkinsAreListedByBackgroundWidthWithTheirSizes)
{
    install ("Medium", 1280, 800, juce::Colours::red);
    install ("Small", 1024, 700, juce::Colours::green);
    install ("Large", 1600, 1000, juce::Colours::blue);

    GUISettingsComponent page (&plugin->editor(), fullHd);
    EXPECT_EQ (page.getSkinNames(), juce::StringArray ({ "Small", "Medium", "Large" }));

    const auto& menu = page.getSkinsMenu();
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
    EXPECT_EQ (page.getDefaultPreview().getImage().getPixelAt (5, 5).getGreen(), 0x80);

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
    EXPECT_EQ (preview.getWidth(), 198);
    EXPECT_EQ (preview.getHeight(), 134);
    EXPECT_EQ (preview.getResolutionText(), "Screen resolution: 1920 x 1080");
    const auto image = GuiTest::render (preview);
    EXPECT_EQ (image.getPixelAt (99, 57), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (10, 10), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (1, 1), juce::Colour (0xFF808080));

    juce::Image shot (juce::Image::ARGB, page.getWidth(), page.getHeight(), true);
    {
        juce::Graphics g (shot);
        g.fillAll (juce::Colour (0xFFC5C5C5));
        page.setLookAndFeel (&plugin->editor().getDefaultLookAndFeel());
        page.paintEntireComponent (g, true);
        page.setLookAndFeel (nullptr);
    }
    writeRender (shot, "page-gui.png");
    page.removeListener (&recorder);
}

TEST_F (GUISettingsPageTest, WithoutADisplayOrSkinsThePageStillStands)
{
    GUISettingsComponent page (&plugin->editor(), std::nullopt);
    EXPECT_TRUE (page.getSkinNames().isEmpty());
    EXPECT_EQ (page.getDefaultBox().getText(), "---");
    EXPECT_EQ (page.getCurrentPreview().getWidth(), GUISettingsComponent::SkinPreview::fallbackWidth / 10 + 6);
    EXPECT_EQ (page.getCurrentPreview().getResolutionText(), "Screen resolution: unknown");
    page.setSize (600, 300);
    GuiTest::render (page);
}

TEST_F (GUISettingsPageTest, TheEditorMakesTheGenericPageByDefault)
{
    BasePluginEditor editor (*plugin, true);
    editor.initialise();
    ASSERT_NE (editor.getGUISettingsPage(), nullptr);
    EXPECT_NE (dynamic_cast<GUISettingsComponent*> (editor.getGUISettingsPage()), nullptr);
}
