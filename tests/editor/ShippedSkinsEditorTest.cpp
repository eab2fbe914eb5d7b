// The skins the build generates, as the editor finds them in the common data
// folder: it starts with the compact one and fits a laptop screen; pictures of
// what it shows go beside the test program.

#include "EditorTestSupport.h"
#include "gui/GuiTestSupport.h"

using namespace editortest;

namespace
{
    const juce::StringArray shippedSkins { "Plix-562 Compact", "Plix-562 Large" };

    /** The test plug-in under the product's name, which the skins are made for. */
    class ProductNamedPlugin : public EditorPlugin
    {
    public:
        ProductNamedPlugin() : EditorPlugin (true) {}
        juce::String getPluginName() const override { return "Plix-562"; }
    };

    void writePicture (juce::Component& c, const juce::String& name)
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("skin-screenshots");
        folder.createDirectory();
        const auto file = folder.getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (GuiTest::render (c), out);
    }
}

TEST (ShippedSkinsEditorTest, TheEditorStartsWithTheCompactSkinAndLoadsTheLargeOne)
{
    ProductNamedPlugin plugin;
    const auto folder = skinsFolderOf (plugin);
    folder.createDirectory();
    for (const auto& name : shippedSkins)
    {
        const auto package = SkinHost::packageFileIn (juce::File (PLIX_SKINS_DIR).getChildFile ("Skins"), name);
        ASSERT_TRUE (package.copyFileTo (SkinHost::packageFileIn (folder, name))) << package.getFullPathName();
    }
    // The GUI page lists skins by width, narrowest first.
    plugin.pageSkinNames = shippedSkins;
    plugin.startUp();
    ASSERT_TRUE (plugin.createPersistentEditor());

    auto& editor = plugin.editor();
    EXPECT_EQ (editor.getCurrentSkinName(), "Plix-562 Compact");
    ASSERT_NE (editor.getMainPanel(), nullptr);
    // A 1366 x 768 laptop screen holds it with the status line and a window title bar.
    EXPECT_LE (editor.getWidth(), 1366);
    EXPECT_LE (editor.getHeight(), 768 - 48);
    EXPECT_EQ (editor.getMainPanel()->getWidth(), 1280);
    writePicture (editor, "Editor - Plix-562 Compact");

    plugin.guiPage().chooseCurrent ("Plix-562 Large");
    editor.timerTick();
    EXPECT_EQ (editor.getCurrentSkinName(), "Plix-562 Large");
    EXPECT_EQ (editor.getMainPanel()->getWidth(), 1792);
    EXPECT_LE (editor.getHeight(), 1080 - 48);
    writePicture (editor, "Editor - Plix-562 Large");
}
