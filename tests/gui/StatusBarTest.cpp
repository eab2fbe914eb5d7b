#include "GuiTestSupport.h"

#include "gui/StatusBar.h"

TEST (StatusBar, PrioritiesDecideWhatIsShown)
{
    StatusBar bar;
    EXPECT_TRUE (bar.getText().isEmpty());
    EXPECT_EQ (bar.getPriority(), 0);

    bar.showMessage ("Processing mode", 4);
    bar.showMessage ("Plain notice", 0);
    EXPECT_EQ (bar.getText(), "Processing mode");

    bar.showMessage ("Learning...", 7);
    EXPECT_EQ (bar.getText(), "Learning...");
    bar.clearMessage (5);    // a lower priority cannot clear it
    EXPECT_EQ (bar.getText(), "Learning...");
    bar.clearMessage (7);
    EXPECT_TRUE (bar.getText().isEmpty());
    EXPECT_EQ (bar.getPriority(), 0);

    bar.showMessage ("Learning...", 7);
    bar.clearMessage (-1);   // -1 always clears
    EXPECT_TRUE (bar.getText().isEmpty());

    // clearFirst lets a lower priority replace a higher one.
    bar.showMessage ("Learning...", 7);
    bar.showMessage ("Done", 0, true);
    EXPECT_EQ (bar.getText(), "Done");
    EXPECT_EQ (bar.getPriority(), 0);
}

TEST (StatusBar, TemporaryMessagesAndTheirTimer)
{
    StatusBar bar;

    bar.showTemporaryMessage ("Timbre copied to clipboard", 0);
    EXPECT_TRUE (bar.isClearPending());
    EXPECT_EQ (bar.getClearDelayMs(), StatusBar::temporaryMessageMs);

    // The same text again with another duration leaves the timer alone.
    bar.showMessage ("Timbre copied to clipboard", 0);
    EXPECT_TRUE (bar.isClearPending());

    // A permanent message that replaces a temporary one stops its timer.
    bar.showMessage ("Cutoff: 1.2 kHz", 6);
    EXPECT_FALSE (bar.isClearPending());

    // A temporary message that replaces another restarts the timer with its own duration.
    bar.setMessage ("Short", 6, 50);
    EXPECT_EQ (bar.getClearDelayMs(), 50);
    bar.showTemporaryMessage ("Longer", 6);
    EXPECT_EQ (bar.getClearDelayMs(), 3000);
}

TEST (StatusBar, TemporaryMessageClearsItselfOnARunningMessageLoop)
{
    StatusBar bar;
    bar.showTemporaryMessage ("Timbre copied to clipboard", 6);

    // Run the message loop until the timer fires (bounded, so a broken timer fails).
    for (int i = 0; i < 200 && bar.getText().isNotEmpty(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_TRUE (bar.getText().isEmpty());
    EXPECT_EQ (bar.getPriority(), 0);
    EXPECT_FALSE (bar.isClearPending());
}

TEST (StatusBar, MetricsAndPaintFromTheLookAndFeel)
{
    GuiTest::TestDesktop desktop (400, 100);
    StatusBar bar;
    bar.setSize (400, 30);
    desktop.addAndMakeVisible (bar);
    EXPECT_EQ (bar.getHeight(), 16);
    EXPECT_EQ (bar.getWidth(), 400);
    EXPECT_EQ (bar.getFont().getTypefacePtr(), desktop.lookAndFeel.getStatusBarFont().getTypefacePtr());

    bar.showMessage ("Resonance: 42 %", 6);
    const auto image = GuiTest::render (bar);
    const int textWidth = bar.getFont().getStringWidth (bar.getText());
    const auto isText = [] (juce::Colour c) { return c.getBrightness() > 0.7f; };

    EXPECT_EQ (image.getPixelAt (399, 0).getARGB(), 0xFF444444u);
    EXPECT_GT (GuiTest::countPixels (image, { 5, 0, textWidth + 1, 16 }, isText), 2 * textWidth / 3);
    EXPECT_EQ (GuiTest::countPixels (image, { 0, 0, 5, 16 }, isText), 0);
    EXPECT_EQ (GuiTest::countPixels (image, { 5 + textWidth + 2, 0, 400, 16 }, isText), 0);
}
