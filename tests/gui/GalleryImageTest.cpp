// Measures the gallery's scenes (the pictures plix_gui_gallery writes), so a
// broken paint of a window, the veil or the status bar fails here.

#include "GuiTestSupport.h"

#include "gallery/GalleryScenes.h"

using GuiTest::countPixels;

namespace
{
    /** How far a pixel was pulled towards white: 0 untouched, 1 white. */
    float veilAlpha (juce::Colour before, juce::Colour after)
    {
        const float room = 255.0f - (float) before.getGreen();
        return room < 40.0f ? -1.0f : ((float) after.getGreen() - (float) before.getGreen()) / room;
    }

    void expectVeiledOutside (const juce::Image& plain, const juce::Image& veiled, juce::Rectangle<int> window,
                              juce::Rectangle<int> modalArea)
    {
        int measured = 0;

        for (int y = modalArea.getY() + 3; y < modalArea.getBottom(); y += 37)
            for (int x = 3; x < modalArea.getRight(); x += 41)
            {
                if (window.expanded (2).contains (x, y))
                    continue;

                const float alpha = veilAlpha (plain.getPixelAt (x, y), veiled.getPixelAt (x, y));

                if (alpha >= 0.0f)
                {
                    EXPECT_NEAR (alpha, 0.25f, 0.02f) << "at " << x << ", " << y;
                    ++measured;
                }
            }

        EXPECT_GT (measured, 50);
    }
}

class GalleryImages : public ::testing::Test
{
protected:
    Gallery::Scene scene;
    juce::Image plain = scene.render();
};

TEST_F (GalleryImages, OptionsWindowOverAVeiledEditor)
{
    for (int tab = 0; tab < 3; ++tab)
    {
        SCOPED_TRACE ("tab " + std::to_string (tab));
        scene.showOptions (tab);
        const auto image = scene.render();
        auto& window = scene.getOptions();
        const auto bounds = window.getBounds();

        // Title bar: black, with the title in white inside the title text rectangle.
        const auto title = window.getTitleTextArea() + bounds.getPosition();
        const int titleWidth = window.getTitleFont().getStringWidth (window.getTitle());
        EXPECT_EQ (image.getPixelAt (title.getRight() - 2, bounds.getY() + 3).getARGB(), 0xFF000000u);
        EXPECT_GT (countPixels (image, title.withWidth (titleWidth), [] (juce::Colour c) { return c.getBrightness() > 0.8f; }), 30);

        // The page area below the tabs has the page colour; the tabs' text is drawn.
        auto& tabs = window.getTabs();
        const auto tabsArea = tabs.getBounds() + bounds.getPosition();
        EXPECT_EQ (image.getPixelAt (tabsArea.getRight() - 4, tabsArea.getBottom() - 4).getARGB(), 0xFFC5C5C5u);
        const auto bar = tabsArea.withHeight (tabs.getTabBarDepth());
        EXPECT_GT (countPixels (image, bar, [] (juce::Colour c) { return c.getBrightness() < 0.15f; }), 40);

        // Every panel of the page has its frame colour on its left edge.
        auto* page = tabs.getCurrentContentComponent();
        ASSERT_NE (page, nullptr);
        int panels = 0;

        for (auto* panel : page->getChildren()[0]->getChildren())
        {
            const auto at = scene.getBackdrop().getLocalPoint (panel, juce::Point<int> (0, panel->getHeight() / 2));
            EXPECT_EQ (image.getPixelAt (at.x, at.y).getARGB(), 0xFF7C7C7Cu);
            ++panels;
        }

        EXPECT_EQ (panels, 2);
        expectVeiledOutside (plain, image, bounds, scene.getBackdrop().getModalArea());
    }
}

TEST_F (GalleryImages, AlertWithThreeButtons)
{
    scene.showAlert();
    const auto image = scene.render();
    auto& alert = scene.getAlert();
    ASSERT_EQ (alert.getNumButtons(), 3);

    // Centred in the modal area, wide enough for its message on one line.
    const auto modal = scene.getBackdrop().getModalArea();
    EXPECT_EQ (alert.getBounds().getCentre(), modal.getCentre());
    const auto font = alert.getMessageLabel().getFont();
    EXPECT_GE (alert.getContentArea().getWidth(), font.getStringWidth (Gallery::Scene::alertMessage));

    // Each button: a light box with dark text.
    for (int i = 0; i < 3; ++i)
    {
        const auto button = scene.getBackdrop().getLocalArea (alert.getButton (i), alert.getButton (i)->getLocalBounds());
        EXPECT_GT (countPixels (image, button, [] (juce::Colour c) { return c.getBrightness() > 0.8f; }), button.getWidth() * 5);
        EXPECT_GT (countPixels (image, button.reduced (4), [] (juce::Colour c) { return c.getBrightness() < 0.3f; }), 10);
    }

    // The message is drawn in dark text inside the label.
    const auto label = scene.getBackdrop().getLocalArea (&alert.getMessageLabel(), alert.getMessageLabel().getLocalBounds());
    EXPECT_GT (countPixels (image, label, [] (juce::Colour c) { return c.getBrightness() < 0.3f; }), 200);

    expectVeiledOutside (plain, image, alert.getBounds(), modal);
}

TEST_F (GalleryImages, TextEditorWindowOverAVeil)
{
    scene.showNameEntry();
    const auto image = scene.render();
    auto& window = scene.getNameEntry();

    const auto editor = scene.getBackdrop().getLocalArea (&window.getEditor(), window.getEditor().getLocalBounds());
    EXPECT_EQ (image.getPixelAt (editor.getRight() - 3, editor.getCentreY()).getARGB(), 0xFFFFFFFFu);   // white field
    EXPECT_EQ (image.getPixelAt (editor.getX(), editor.getCentreY()).getARGB(), 0xFF000000u);         // black outline
    EXPECT_GT (countPixels (image, editor.reduced (2), [] (juce::Colour c) { return c.getBrightness() < 0.3f; }), 30);

    expectVeiledOutside (plain, image, window.getBounds(), scene.getBackdrop().getModalArea());
}

TEST_F (GalleryImages, StatusBarShowsItsMessage)
{
    const auto& bar = scene.getBackdrop().getStatusBar();
    const auto area = bar.getBounds();
    EXPECT_EQ (area.getHeight(), 16);
    EXPECT_EQ (area.getBottom(), scene.getBackdrop().getHeight());

    const int textWidth = bar.getFont().getStringWidth (Gallery::Scene::statusMessage);
    const auto isText = [] (juce::Colour c) { return c.getBrightness() > 0.7f; };

    EXPECT_EQ (plain.getPixelAt (area.getRight() - 1, area.getY()).getARGB(), 0xFF444444u);
    EXPECT_GT (countPixels (plain, area.withX (5).withWidth (textWidth + 1), isText), textWidth / 2);
    EXPECT_EQ (countPixels (plain, area.withTrimmedLeft (5 + textWidth + 2), isText), 0);

    // The covering layer spans the whole editor, status bar included.
    scene.showAlert();
    const auto veiled = scene.render();
    EXPECT_NEAR (veilAlpha (plain.getPixelAt (area.getRight() - 1, area.getY()), veiled.getPixelAt (area.getRight() - 1, area.getY())),
                 0.25f, 0.02f);
}
