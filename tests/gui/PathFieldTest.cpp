/*
 * Drives a path field, and the check box that wraps one, with simulated mouse clicks while a
 * scripted object takes the place of the system's file chooser. A click on the browse button ends
 * in a recorded question, and the test later plays the user by calling the callback stored with
 * it, so the time between asking and answering is in the test's hands. The fixture installs the
 * scripted chooser before each test and removes it afterwards. Listeners write to one shared log,
 * whose order and length show who was told what.
 */
#include "ControlTestSupport.h"

#include "gui/DefaultResourceCheckBox.h"

using GuiTest::TestDesktop;

namespace
{
    /** Stands in for the system's chooser: records each question; the test answers it. */
    struct ScriptedBrowser : FileBrowser
    {
        // The callback is stored beside what was asked, so a test can answer late, or after the
        // control that asked is gone.
        struct Question { juce::String title; juce::File start; juce::String patterns; bool saving; Callback answer; };

        void browseForFileToOpen (const juce::String& t, const juce::File& s, const juce::String& p, Callback c) override
        {
            questions().add ({ t, s, p, false, std::move (c) });
        }

        void browseForFileToSave (const juce::String& t, const juce::File& s, const juce::String& p, Callback c) override
        {
            questions().add ({ t, s, p, true, std::move (c) });
        }

        // Static because the factory makes a new browser for whoever asks and the test never gets
        // hold of that object. The questions have to outlive it.
        static juce::Array<Question>& questions()
        {
            static juce::Array<Question> asked;
            return asked;
        }
    };

    struct PathFieldFixture : ::testing::Test
    {
        void SetUp() override
        {
            // The static list carries over between tests, so without this questions()[0] could
            // belong to an earlier one.
            ScriptedBrowser::questions().clear();
            FileBrowser::setFactory ([] { return std::make_unique<ScriptedBrowser>(); });
            desktop.putOnScreen();
        }

        void TearDown() override
        {
            // An empty function takes the scripted factory out again, so it does not leak into
            // other tests in the same process.
            FileBrowser::setFactory ({});
            ScriptedBrowser::questions().clear();
        }

        // The order of these members matters: the mouse is built from the desktop, so the desktop
        // has to come first.
        TestDesktop desktop { 500, 200 };
        GuiTest::ScreenMouse mouse { desktop };
        juce::StringArray log;
    };

    struct PathLog : PathComponent::Listener, DefaultResourceCheckBox::Listener
    {
        explicit PathLog (juce::StringArray& l) : log (l) {}
        void pathChanged (PathComponent* p) override { log.add ("path " + p->getFile().getFileName()); }
        void defaultMapStateChanged (DefaultResourceCheckBox* b) override
        {
            // With no file the name is empty, and the entry then ends in a blank, as in "box
            // ticked ".
            log.add (juce::String ("box ") + (b->isChecked() ? "ticked " : "unticked ") + b->getFile().getFileName());
        }
        juce::StringArray& log;
    };
}

TEST_F (PathFieldFixture, BrowseAsksAndOnlyANewPickTellsTheListeners)
{
    PathComponent field;
    PathLog listener (log);
    field.addListener (&listener);
    field.setFilePatterns ("*.ccmap");
    field.setChooserTitle ("Choose a map");
    desktop.addAndMakeVisible (field);
    field.setBounds (10, 10, 400, 22);

    const auto first = juce::File ("/tmp/maps/first.ccmap");
    mouse.clickAt (field.getBrowseButton(), { 5, 5 });
    // Stops the test if the click asked nothing; a JUCE array returns a default-made element for
    // an index out of range, which has no real answer to call.
    ASSERT_EQ (ScriptedBrowser::questions().size(), 1);
    const auto question = ScriptedBrowser::questions()[0];
    EXPECT_EQ (question.title, "Choose a map");
    EXPECT_EQ (question.patterns, "*.ccmap");
    EXPECT_FALSE (question.saving);

    // Cancelled: nothing changes, nobody is told.
    question.answer (juce::File());
    EXPECT_EQ (field.getFile(), juce::File());
    EXPECT_TRUE (log.isEmpty());

    // Each click adds one more question, so the answers below go to index 1 and then 2.
    mouse.clickAt (field.getBrowseButton(), { 5, 5 });
    ScriptedBrowser::questions()[1].answer (first);
    EXPECT_EQ (field.getFile(), first);
    EXPECT_EQ (log, juce::StringArray ({ "path first.ccmap" }));

    // The file already shown: nobody told.
    mouse.clickAt (field.getBrowseButton(), { 5, 5 });
    ScriptedBrowser::questions()[2].answer (first);
    EXPECT_EQ (log.size(), 1);

    // Layout: the button at the right, the box left of it less the gap, the text 4 in.
    const auto& button = field.getBrowseButton();
    // The button's bounds are relative to the field, so its right edge is the field's width of
    // 400, although the field itself starts at x = 10.
    EXPECT_EQ (button.getRight(), 400);
    EXPECT_EQ (field.getBoxArea(), juce::Rectangle<int> (0, 0, 400 - PathComponent::gap - button.getWidth(), 22));
    EXPECT_EQ (field.getTextArea(), field.getBoxArea().reduced (4, 0));

    // The field follows its enablement with the button.
    field.setEnabled (false);
    EXPECT_FALSE (button.isEnabled());
}

TEST_F (PathFieldFixture, AnAnswerAfterTheFieldWentIsDropped)
{
    // Held by pointer so that the field can be deleted while its question is still open.
    auto field = std::make_unique<PathComponent>();
    desktop.addAndMakeVisible (*field);
    field->setBounds (10, 10, 300, 22);
    mouse.clickAt (field->getBrowseButton(), { 5, 5 });
    ASSERT_EQ (ScriptedBrowser::questions().size(), 1);

    field.reset();
    ScriptedBrowser::questions()[0].answer (juce::File ("/tmp/late.ccmap"));   // must not touch the deleted field
    // Reaching this line without a crash is the result; there is no field left to look at.
    SUCCEED();
}

TEST_F (PathFieldFixture, LongPathEndsInAFaintMarker)
{
    PathComponent field;
    desktop.addAndMakeVisible (field);
    field.setBounds (0, 0, 260, 22);

    field.setFile (juce::File ("/tmp/a.ccmap"), false);
    EXPECT_FALSE (field.isPathElided());
    // The two brightness ranges do not overlap: below 0.35 is full-strength text, 0.35 up to 0.75
    // is faint, and brighter pixels count as background.
    const auto isText = [] (juce::Colour c) { return c.getBrightness() < 0.35f; };
    const auto isFaint = [] (juce::Colour c) { return c.getBrightness() >= 0.35f && c.getBrightness() < 0.75f; };
    const auto shortImage = GuiTest::render (field);
    const auto textArea = field.getTextArea();
    // The strip at the right end of the text area where the marker goes. It is worked out once and
    // serves both renders, since the field's bounds stay the same.
    const auto marker = textArea.withLeft (textArea.getRight() - field.getMoreWidth());
    EXPECT_EQ (GuiTest::countPixels (shortImage, marker, isText), 0);

    field.setFile (juce::File ("/tmp/a/very/long/folder/name/that/does/not/fit/in/the/box/at/all/map.ccmap"), false);
    EXPECT_TRUE (field.isPathElided());
    const auto image = GuiTest::render (field);
    // The marker is half transparent: faint pixels, no full-strength text in its pixels.
    EXPECT_GT (GuiTest::countPixels (image, marker, isFaint), 10);
    // The leftmost column is left out, so a dark pixel of the path text right at the border does
    // not count against the marker.
    EXPECT_EQ (GuiTest::countPixels (image, marker.withTrimmedLeft (1), isText), 0);
    EXPECT_GT (GuiTest::countPixels (image, textArea.withRight (marker.getX()), isText), 100);
    plixtest::writeRender (field, "path_field_elided.png");
}

TEST_F (PathFieldFixture, DefaultResourceCheckBoxTicksForARealFile)
{
    DefaultResourceCheckBox box;
    PathLog listener (log);
    box.addListener (&listener);
    desktop.addAndMakeVisible (box);
    box.setBounds (10, 10, 420, 22);

    EXPECT_FALSE (box.isChecked());
    EXPECT_FALSE (box.getPathComponent().isEnabled());
    EXPECT_EQ (box.getCheckBox().getPosition(), juce::Point<int> (0, 0));
    EXPECT_EQ (box.getCheckBox().getHeight(), 22);
    // The field takes what the box leaves after a gap of 6: a box 100 wide would put it at x = 106
    // with width 314, ending at 420.
    EXPECT_EQ (box.getPathComponent().getBounds(),
               juce::Rectangle<int> (6 + box.getCheckBox().getWidth(), 0, 420 - 6 - box.getCheckBox().getWidth(), 22));

    const juce::File mine ("/tmp/mine.hpmap");
    box.setFile (mine, true);
    EXPECT_TRUE (box.isChecked());
    EXPECT_TRUE (box.getPathComponent().isEnabled());
    EXPECT_EQ (box.getFile(), mine);
    EXPECT_EQ (log, juce::StringArray ({ "box ticked mine.hpmap" }));

    // With false the change is silent, so the log keeps its single entry even though the box loses
    // its tick.
    box.setFile (juce::File(), false);
    EXPECT_FALSE (box.isChecked());
    EXPECT_FALSE (box.getPathComponent().isEnabled());
    EXPECT_EQ (log.size(), 1);

    // Clicking the box enables the field and tells the listeners; a path picked through it too.
    mouse.clickAt (box.getCheckBox(), { 10, 11 });
    EXPECT_TRUE (box.isChecked());
    EXPECT_TRUE (box.getPathComponent().isEnabled());
    mouse.clickAt (box.getPathComponent().getBrowseButton(), { 5, 5 });
    ASSERT_EQ (ScriptedBrowser::questions().size(), 1);
    ScriptedBrowser::questions()[0].answer (mine);
    // The second entry has no file name because the file was cleared before the click. The third
    // comes from the path field inside, yet arrives as a box event, as the listener is registered
    // with the box alone.
    EXPECT_EQ (log, juce::StringArray ({ "box ticked mine.hpmap", "box ticked ", "box ticked mine.hpmap" }));
}
