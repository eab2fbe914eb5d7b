/*
 * Drives the presets settings page and the window it opens to write the plug-in's author into the
 * user's own preset files. The fixture lends a test plug-in a collection over a temporary folder,
 * and the tests press buttons by calling buttonClicked() directly. The rewriting runs on a thread
 * of its own, while poll() brings its progress and outcome into the window's labels, so a test
 * waits for the thread and then polls. Two tests use the onPresetUpdated hook to hold or slow that
 * thread at a known point.
 */
#include "EditorTestSupport.h"
#include "gui/GuiTestSupport.h"

#include "editor/pages/PresetsSettingsComponent.h"
#include "framework/plugin/TestPlugin.h"

namespace
{
    using UpdateWindow = PresetsSettingsComponent::UpdateAuthorWindow;

    struct ChangeCounter : PresetCollection::Listener
    {
        void presetCollectionChanged (PresetCollection*) override { ++changes; }
        int changes = 0;
    };

    class PresetsPageTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            root = juce::File::createTempFile ("plix-author");
            root.createDirectory();
            plugin = std::make_unique<plixtest::TestPlugin>();
            plugin->setAuthor ("Ada");
            plugin->setUserIdentifier ("ada-id");
            plugin->setOwnPresetCollection (&collection);
            collection.addListener (&counter);
        }

        // The order matters: the page goes first because it holds a plain pointer to the plug-in
        // and its window may still have a thread running. The plug-in then lets go of the
        // collection, which belongs to the fixture, and the files are deleted once nothing works
        // on them.
        void TearDown() override
        {
            page.reset();
            collection.removeListener (&counter);
            plugin->setOwnPresetCollection (nullptr);
            plugin.reset();
            root.deleteRecursively();
        }

        // Writes "Sound 0" to "Sound count-1" with the author "Old", which differs from the
        // plug-in's "Ada" and so shows later which files were rewritten. The collection gets the
        // folder only after the files exist.
        juce::Array<juce::File> makePresets (int count)
        {
            juce::Array<juce::File> files;

            for (int i = 0; i < count; ++i)
            {
                auto file = root.getChildFile ("Sound " + juce::String (i) + ".mvprst");
                file.replaceWithText ("<Preset author=\"Old\" category=\"Pads\"/>");
                files.add (file);
            }

            collection.setRootFolder (root);
            return files;
        }

        void makePage()
        {
            page = std::make_unique<PresetsSettingsComponent> (plugin.get());
            desktop.addAndMakeVisible (*page);
            page->setBounds (desktop.getLocalBounds());
        }

        UpdateWindow& window() { return page->getUpdateWindow(); }

        /** Lets the thread finish, then runs the window's poll as its timer would. */
        void finishRun()
        {
            // Waits at most 2000 times 5 ms, about 10 seconds. No messages are dispatched
            // meanwhile, so the window's timer cannot poll and the call below does it.
            for (int i = 0; i < 2000 && window().isUpdating(); ++i)
                juce::Thread::sleep (5);

            ASSERT_FALSE (window().isUpdating());
            window().poll();
            GuiTest::pumpMessages();
        }

        static juce::String authorOf (const juce::File& file)
        {
            return juce::parseXML (file)->getStringAttribute ("author");
        }

        juce::File root;
        PresetCollection collection { "Presets", ".mvprst" };
        ChangeCounter counter;
        std::unique_ptr<plixtest::TestPlugin> plugin;
        GuiTest::TestDesktop desktop { 700, 500 };
        std::unique_ptr<PresetsSettingsComponent> page;
    };
}

TEST_F (PresetsPageTest, ThePageShowsTheAuthorAndTheFolderAndTakesAnEditedName)
{
    makePage();
    EXPECT_EQ (page->getAuthorInput().getText(), "Ada");
    EXPECT_EQ (page->getDirectoryLabel().getText(), "Presets directory: " + plugin->getUserDataFolder().getFullPathName());

    auto& input = page->getAuthorInput();
    input.showEditor();
    input.getEditor()->setText ("Grace", true);
    input.getEditor()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    GuiTest::pumpMessages();
    EXPECT_EQ (plugin->getAuthor(), "Grace");

    editortest::writeRender (GuiTest::render (desktop), "page-presets.png");
}

TEST_F (PresetsPageTest, WithoutPresetsTheRunCompletesAtOnce)
{
    makePage();
    page->buttonClicked (&page->getUpdateButton());
    EXPECT_TRUE (window().isVisible());
    // Nothing is dispatched between the press and these checks, so the window still shows its
    // waiting state even if the thread has already ended.
    EXPECT_EQ (window().getMessageLabel().getText(), "Operation can take a while. Please wait...");
    EXPECT_FALSE (window().getOkButton().isEnabled());

    finishRun();
    EXPECT_TRUE (window().isCompleted());
    EXPECT_EQ (window().getMessageLabel().getText(), "Operation completed.");
    EXPECT_TRUE (window().getOkButton().isEnabled());
    EXPECT_FALSE (window().getCancelButton().isEnabled());
    EXPECT_FALSE (window().getProgressLabel().isVisible());

    window().buttonClicked (&window().getOkButton());
    EXPECT_FALSE (window().isVisible());
}

TEST_F (PresetsPageTest, AFullRunRewritesEveryOwnPreset)
{
    const auto files = makePresets (5);
    makePage();
    page->buttonClicked (&page->getUpdateButton());
    finishRun();

    EXPECT_TRUE (window().isCompleted());
    EXPECT_EQ (window().getProgress(), 100);
    EXPECT_EQ (window().getCurrentName(), root.getFileName() + "/Sound 4");

    for (const auto& file : files)
        EXPECT_EQ (authorOf (file), "Ada") << file.getFileName();
}

TEST_F (PresetsPageTest, CancellingHalfwayKeepsWhatWasDoneAndRescans)
{
    const auto files = makePresets (6);
    makePage();

    juce::WaitableEvent reachedHalf, resume;
    // The hook is called on the updating thread and holds it once 3 of 6 presets are done, hence
    // the 50% and the third file, "Sound 2", below. It refers to local events, so the run must end
    // before this test returns.
    window().onPresetUpdated = [&] (int done)
    {
        if (done == 3)
        {
            reachedHalf.signal();
            resume.wait (-1);
        }
    };

    page->buttonClicked (&page->getUpdateButton());
    ASSERT_TRUE (reachedHalf.wait (20000));

    // Pressing "Update presets" while the window is open does nothing.
    page->buttonClicked (&page->getUpdateButton());
    window().poll();
    EXPECT_EQ (window().getProgressLabel().getText(), "Progress: 50%");
    EXPECT_EQ (window().getFileLabel().getText(), root.getFileName() + "/Sound 2");

    const int changesBefore = counter.changes;
    // Cancel comes before the thread is released; the other way round it could start on a fourth
    // preset and spoil the count of 3.
    window().buttonClicked (&window().getCancelButton());
    resume.signal();
    finishRun();

    EXPECT_FALSE (window().isCompleted());
    EXPECT_EQ (window().getMessageLabel().getText(), "Operation has been cancelled.");
    EXPECT_GT (counter.changes, changesBefore);   // the collection was rescanned

    int rewritten = 0;
    for (const auto& file : files)
        rewritten += authorOf (file) == "Ada" ? 1 : 0;
    EXPECT_EQ (rewritten, 3);

    // The window stands over the page with its title bar and the message.
    const auto shot = GuiTest::render (desktop);
    const auto bounds = desktop.getLocalArea (&window(), window().getLocalBounds());
    EXPECT_EQ (window().getWidth(), 400);
    // The strip is 400 by 30, so more than 400 dark pixels is more than one full row's worth.
    EXPECT_GT (GuiTest::countPixels (shot, bounds.withHeight (30), [] (juce::Colour c) { return c.getBrightness() < 0.5f; }), 400);
    editortest::writeRender (shot, "window-update-author.png");
}

TEST_F (PresetsPageTest, ClosingThePageDuringTheRunStopsTheThreadFirst)
{
    // At 2 ms of sleep per preset, some 39 are still to come after the first signal, enough to
    // keep the run going when the page is closed.
    makePresets (40);
    makePage();

    juce::WaitableEvent started;
    window().onPresetUpdated = [&] (int)
    {
        started.signal();
        juce::Thread::sleep (2);
    };

    page->buttonClicked (&page->getUpdateButton());
    ASSERT_TRUE (started.wait (20000));
    // Has to happen inside the test body: the hook refers to the local event, which would be gone
    // by the time TearDown() resets the page.
    page.reset();   // the window's thread is asked to stop and waited for here
    GuiTest::pumpMessages();
}
