/*
 * Builds alerts through their factory functions and checks their buttons, the answers they send
 * and their layout. A RecordingCaller takes the place of the code that asked the question and
 * collects the result codes in order of arrival, so a test can compare a whole sequence at once.
 * Key presses go straight to keyPressed on alerts without a parent, whereas clicks need a desktop
 * that is on screen. The layout test only adds its alert to a desktop, as it needs the
 * look-and-feel's font but no display.
 */
#include "GuiTestSupport.h"

#include "gui/AlertWindow.h"

using Qir::AlertWindow;

namespace
{
    struct RecordingCaller : public AlertWindow::Caller
    {
        // Reads the user value during the callback, which shows that the values can be reached
        // from the alert while it is answering.
        void alertWindowResult (AlertWindow* alert, int result) override
        {
            answers.add (result);
            lastAlert = alert;
            firstUserValue = alert->getUserValue (0);
        }

        juce::Array<int> answers;
        AlertWindow* lastAlert = nullptr;
        juce::var firstUserValue;
    };

    juce::StringArray buttonTexts (const AlertWindow& alert)
    {
        juce::StringArray texts;
        for (int i = 0; i < alert.getNumButtons(); ++i)
            texts.add (alert.getButton (i)->getButtonText());
        return texts;
    }
}

TEST (AlertWindow, ResultCodesAndButtonTexts)
{
    // The position in this array is the result code, so the test pins the numeric values too: code
    // 4 must give "Overwrite". Code 8, one past the end, must give an empty text.
    const char* const expected[] = { "Cancel", "No", "Yes", "OK", "Overwrite", "Save as", "Discard", "Replace" };

    for (int code = 0; code < 8; ++code)
        EXPECT_EQ (AlertWindow::getButtonText (code), expected[code]) << "code " << code;

    EXPECT_TRUE (AlertWindow::getButtonText (8).isEmpty());
}

TEST (AlertWindow, BuildersSetButtonsDefaultAndCancel)
{
    struct Case { std::unique_ptr<AlertWindow> alert; juce::StringArray texts; int defaultIndex, cancelIndex; };
    // Declared before the alerts that are given its address, so it is destroyed after them.
    RecordingCaller caller;

    // The last two numbers are button positions, with -1 for no such button: createYesNo has 0 and
    // 1, so Yes is the default and No the cancel button, while -1 expects a null pointer.
    Case cases[] =
    {
        { AlertWindow::createOk ("T", "M", &caller),                   { "OK" },                            0,  0 },
        { AlertWindow::createYesNo ("T", "M", &caller),                { "Yes", "No" },                     0,  1 },
        { AlertWindow::createYesCancel ("T", "M", &caller),            { "Yes", "Cancel" },                -1, -1 },
        { AlertWindow::createSaveOverwriteDiscard ("T", "M", &caller), { "Save as", "Overwrite", "Discard" }, -1, -1 },
        { AlertWindow::createReplaceCancel ("T", "M", &caller),        { "Replace", "Cancel" },            -1, -1 }
    };

    // By reference, because a Case owns its alert through a unique_ptr and can't be copied.
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.texts.joinIntoString (","));
        EXPECT_EQ (buttonTexts (*c.alert), c.texts);
        EXPECT_EQ (c.alert->getDefaultButton(), c.defaultIndex < 0 ? nullptr : c.alert->getButton (c.defaultIndex));
        EXPECT_EQ (c.alert->getCancelButton(), c.cancelIndex < 0 ? nullptr : c.alert->getButton (c.cancelIndex));
        EXPECT_EQ (c.alert->getTitle(), "T");
        EXPECT_EQ (c.alert->getMessageLabel().getText(), "M");
        EXPECT_FALSE (c.alert->isVisible());
        EXPECT_TRUE (c.alert->dimsBackground());
        EXPECT_GE (c.alert->getWidth(), 250);
        EXPECT_GE (c.alert->getHeight(), 120);
    }
}

TEST (AlertWindow, KeysAnswerThroughDefaultAndCancelButtons)
{
    RecordingCaller caller;

    auto ok = AlertWindow::createOk ("T", "M", &caller);
    EXPECT_TRUE (ok->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (ok->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // The single OK button is both default and cancel button, so Return and Escape each add one
    // ok.
    EXPECT_EQ (caller.answers, juce::Array<int> ({ AlertWindow::ok, AlertWindow::ok }));

    auto yesNo = AlertWindow::createYesNo ("T", "M", &caller);
    caller.answers.clear();
    // Escape goes first here, so the expected order is no, then yes; swapped roles would show up
    // as the reverse.
    yesNo->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    yesNo->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (caller.answers, juce::Array<int> ({ AlertWindow::no, AlertWindow::yes }));

    // No default or cancel button: the keys do nothing.
    auto yesCancel = AlertWindow::createYesCancel ("T", "M", &caller);
    caller.answers.clear();
    EXPECT_FALSE (yesCancel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (yesCancel->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (yesCancel->keyPressed (juce::KeyPress ('y')));
    EXPECT_TRUE (caller.answers.isEmpty());
}

TEST (AlertWindow, ClickedButtonsAnswerTheirCodesWithTheUserValues)
{
    PLIX_REQUIRE_DISPLAY();

    GuiTest::TestDesktop desktop (700, 500);
    // isShowing() below is true only for a component whose top-level parent is on screen.
    desktop.putOnScreen();
    RecordingCaller caller;

    auto alert = AlertWindow::createSaveOverwriteDiscard ("Plix-562", "Save the changes?", &caller);
    alert->addUserValue ("Warm Pad");
    // The desktop does not own the alert, which is added hidden and stays with the unique_ptr;
    // declared last, it is destroyed before its parent and caller.
    desktop.addChildComponent (*alert);

    // The positions follow the builder's order (Save as, Overwrite, Discard). Each click hides the
    // alert and its covering layer, so every round has to show it again.
    for (int index = 0; index < 3; ++index)
    {
        alert->show();
        ASSERT_TRUE (alert->isShowing());
        EXPECT_TRUE (alert->getCoveringLayer().isVisible());

        GuiTest::click (*alert->getButton (index));
        EXPECT_FALSE (alert->isVisible());
        EXPECT_FALSE (alert->getCoveringLayer().isVisible());
    }

    EXPECT_EQ (caller.answers, juce::Array<int> ({ AlertWindow::saveAs, AlertWindow::overwrite, AlertWindow::discard }));
    EXPECT_EQ (caller.lastAlert, alert.get());
    EXPECT_EQ (caller.firstUserValue.toString(), "Warm Pad");
    // Only index 0 was filled, so the positions just past either end must give a void value.
    EXPECT_TRUE (alert->getUserValue (1).isVoid());
    EXPECT_TRUE (alert->getUserValue (-1).isVoid());

    // The title bar's close button hides the alert without an answer.
    alert->show();
    GuiTest::click (alert->getCloseButton());
    EXPECT_FALSE (alert->isVisible());
    EXPECT_EQ (caller.answers.size(), 3);
}

TEST (AlertWindow, LongMessageWidensTheWindowToOneLine)
{
    GuiTest::TestDesktop desktop (2000, 500);
    const juce::String message ("This message is long enough to need a window wider than the smallest one.\nSecond line");

    auto alert = AlertWindow::createYesNo ("Plix-562", message, nullptr);
    desktop.addChildComponent (*alert);   // takes the desktop's look-and-feel
    const auto font = desktop.lookAndFeel.getNormalFont();
    EXPECT_EQ (alert->getMessageLabel().getFont().getTypefacePtr(), font.getTypefacePtr());

    // The whole message, line break included, is measured as one string, so the expected width
    // exceeds that of either line alone. ceil rounds a fraction up, for instance 410.2 to 411, so
    // that the text is not cut.
    const int textWidth = juce::roundToInt (std::ceil (font.getStringWidthFloat (message)));
    EXPECT_EQ (alert->getContentArea().getWidth(), textWidth);

    // The label has room for one line; the buttons sit at the bottom right of the content.
    const auto content = alert->getContentArea();
    EXPECT_GE (alert->getMessageLabel().getHeight(), (int) font.getHeight());
    EXPECT_EQ (alert->getButtonRow().getBounds().getBottomRight(), content.getBottomRight());
    EXPECT_EQ (alert->getButton (0)->getHeight(), 22);
    // The row is exactly as wide as its two buttons and the 6 pixel gap: buttons of 60 and 50
    // would make it 116.
    EXPECT_EQ (alert->getButtonRow().getWidth(), alert->getButton (0)->getWidth() + 6 + alert->getButton (1)->getWidth());

    // Short messages keep the 250 x 120 minimum.
    alert->setMessage ("Hi");
    // The window was widened by the long message, so this also shows that setMessage lays it out
    // again and lets it shrink.
    EXPECT_EQ (alert->getWidth(), 250);
}
