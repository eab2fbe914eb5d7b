// The first-run installer window against a real processor whose data folders
// lie in the test's scratch folder: real clicks, what its labels show while the
// installer thread runs and after it, the editor closing mid-way, and the
// shipped bank installed through the product editor.

#include "EditorTestSupport.h"
#include "ProductSkinFixture.h"
#include "InstallerTestSupport.h"
#include "common/HostileArchiveShapes.h"
#include "common/RawNameZip.h"
#include "gui/ControlTestSupport.h"

#include "editor/InstallFactoryPresetsWindow.h"

#include <atomic>
#include <functional>
#include <memory>
#include <set>

using MORVANTA::Morvanta;
using MORVANTA::MorvantaEditor;
using Window = MORVANTA::MorvantaEditor::InstallFactoryPresetsWindow;

namespace
{
    const juce::String completed = "Operation completed.";
    const juce::String notFound = "Error: Factory presets bank installation file not found.\n";

    bool isDark (juce::Colour c) { return c.getBrightness() < 0.35f; }

    /** Dark (text) pixels of image inside a child's bounds. */
    int textPixels (const juce::Image& image, const juce::Component& child)
    {
        return GuiTest::countPixels (image, child.getBoundsInParent(), isDark);
    }

    struct InstallerWindowTest : ::testing::Test
    {
        void SetUp() override { desktop.putOnScreen(); }

        Window& open()
        {
            window = std::make_unique<Window> (*plugin);
            desktop.addChildComponent (*window);
            window->show();
            return *window;
        }

        void clickStart() { mouse.clickAt (window->getStartButton(), window->getStartButton().getLocalBounds().getCentre()); }
        bool finished() const { return window->getOkButton().isVisible(); }

        std::unique_ptr<Morvanta> plugin { dynamic_cast<Morvanta*> (createPluginFilter()) };
        const juce::File archive { plugin->getFactoryPresetsArchive() };
        const juce::File dataFolder { plugin->getUserDataFolder() };
        GuiTest::TestDesktop desktop { 800, 500 };
        GuiTest::ScreenMouse mouse { desktop };
        std::unique_ptr<Window> window;
    };
}

TEST_F (InstallerWindowTest, ShowsProgressAndEachEntryWhileItRunsThenTheResult)
{
    PLIX_REQUIRE_DISPLAY();
    installertest::writeZip (archive, { { "Presets/One.mvprst", "<Preset/>" }, { "Presets/Pads/", "" }, { "Delay/Three.mvfx2", "<Preset/>" } });
    ASSERT_TRUE (dataFolder.getChildFile ("Delay").createDirectory().wasOk());
    ASSERT_TRUE (dataFolder.getChildFile ("Delay/Three.mvfx2").replaceWithText ("old"));

    auto& w = open();
    EXPECT_EQ (w.getTitle(), "Presets initialization");
    EXPECT_EQ (w.getBounds().getWidth(), 420);
    EXPECT_EQ (w.getBounds().getHeight(), 200);
    EXPECT_TRUE (w.isInCoveringLayer());
    EXPECT_TRUE (w.dimsBackground());
    EXPECT_FALSE (w.getCloseButton().isVisible());
    EXPECT_TRUE (w.getStartButton().isVisible() && w.getStartButton().isEnabled());
    EXPECT_FALSE (w.getOkButton().isVisible() || w.getOkButton().isEnabled());
    EXPECT_FALSE (w.getProgressLabel().isVisible() || w.getStatusLabel().isVisible());
    EXPECT_EQ (w.getMessageLabel().getText(), Window::getMessageText());
    EXPECT_TRUE (w.getMessageLabel().getFont().isBold());

    // The message and the button are drawn; nothing where the progress will be.
    const auto before = GuiTest::render (w);
    editortest::writeRender (before, "installer-window-ready.png");
    EXPECT_GT (textPixels (before, w.getMessageLabel()), 200);
    EXPECT_GT (textPixels (before, w.getStartButton()), 20);
    EXPECT_EQ (textPixels (before, w.getProgressLabel()), 0);
    EXPECT_EQ (before.getPixelAt (w.getWidth() / 2, w.getContentArea().getY() + 60),
               w.findColour (WindowComponent::backgroundColourId));

    // The thread waits after each entry until the window has shown it.
    juce::WaitableEvent proceed;
    w.getInstaller().onEntryFinished = [&proceed] (int) { proceed.wait (10000); };

    clickStart();
    EXPECT_FALSE (w.getStartButton().isEnabled());
    EXPECT_TRUE (w.getProgressLabel().isVisible() && w.getStatusLabel().isVisible());
    EXPECT_EQ (w.getProgressLabel().getText(), "Progress: 0%");

    // An entry without "." shows an empty status line.
    const std::pair<int, juce::String> steps[] = { { 33, "Presets/One" }, { 66, "" }, { 100, "Delay/Three" } };
    for (const auto& [percent, entry] : steps)
    {
        const auto text = "Progress: " + juce::String (percent) + "%";
        EXPECT_TRUE (installertest::dispatchUntil ([&] { return w.getProgressLabel().getText() == text; }))
            << text << " not shown; it reads " << w.getProgressLabel().getText();
        EXPECT_EQ (w.getStatusLabel().getText(), entry) << percent;

        if (percent == 33)
        {
            const auto running = GuiTest::render (w);
            editortest::writeRender (running, "installer-window-running.png");
            EXPECT_GT (textPixels (running, w.getProgressLabel()), 50);
            EXPECT_GT (textPixels (running, w.getStatusLabel()), 50);
        }

        proceed.signal();
    }

    ASSERT_TRUE (installertest::dispatchUntil ([&] { return finished(); }));
    EXPECT_FALSE (w.getStartButton().isVisible());
    EXPECT_TRUE (w.getOkButton().isEnabled());
    EXPECT_FALSE (w.getProgressLabel().isVisible());
    // The user's file of a preset's name was kept, and the window says so.
    EXPECT_EQ (w.getStatusLabel().getText(), completed + "\n1 file of a preset's name was already there and was kept.");
    EXPECT_EQ (dataFolder.getChildFile ("Delay/Three.mvfx2").loadFileAsString(), "old");

    const auto after = GuiTest::render (w);
    editortest::writeRender (after, "installer-window-completed.png");
    EXPECT_GT (textPixels (after, w.getStatusLabel()), 100);
    EXPECT_EQ (textPixels (after, w.getProgressLabel()), 0);
    EXPECT_GT (textPixels (after, w.getOkButton()), 10);

    mouse.clickAt (w.getOkButton(), w.getOkButton().getLocalBounds().getCentre());
    EXPECT_FALSE (w.isVisible());
}

TEST_F (InstallerWindowTest, ShowsWhatWentWrong)
{
    PLIX_REQUIRE_DISPLAY();
    const auto outside = dataFolder.getParentDirectory().getChildFile ("evil.mvprst");
    const auto settings = plugin->getUserSettingsFile();
    const auto userPreset = dataFolder.getChildFile ("My Presets/Mine.mvprst");

    // An archive from a shared folder that someone else wrote: the user's settings, a preset of
    // the user's, a skin, a stray file and names that are no plain path, beside one real preset.
    const auto writeHostileArchive = [&]
    {
        ASSERT_TRUE (userPreset.create().wasOk() && userPreset.replaceWithText ("mine"));
        ASSERT_TRUE (settings.replaceWithText ("<settings/>"));
        const auto bytes = plixtest::zipWithRawNames ({
            { settings.getFileName().toStdString(), "replaced" },
            { "My Presets/Mine.mvprst", "replaced" },
            { "Skins/Evil.qirskin", "skin" },
            { "stray.txt", "stray" },
            { "../evil.mvprst", "bad" },
            { "\xdc/x", "evil" },
            { "Presets/Good.mvprst", "<Preset/>" } });
        archive.getParentDirectory().createDirectory();
        ASSERT_TRUE (archive.replaceWithData (bytes.getData(), bytes.getSize()));
    };

    const struct
    {
        const char* name;
        std::function<void()> prepare;
        juce::String expectedStart, expectedEnd;
        const char* picture;
    } cases[] = {
        { "missing", [this] { archive.deleteFile(); }, notFound, "\n" + archive.getFullPathName(), "installer-window-error.png" },
        { "not a zip", [this] { archive.getParentDirectory().createDirectory(); archive.replaceWithText ("not a zip"); },
          "Error: ", "\n" + archive.getFullPathName(), nullptr },
        { "entries outside the preset folders", writeHostileArchive,
          completed + "\n", "6 archive entries were not presets and were skipped.", "installer-window-skipped.png" },
    };

    for (const auto& c : cases)
    {
        c.prepare();
        auto& w = open();
        clickStart();
        ASSERT_TRUE (installertest::dispatchUntil ([&] { return finished(); })) << c.name;

        const auto status = w.getStatusLabel().getText();
        EXPECT_TRUE (status.startsWith (c.expectedStart)) << c.name << ": " << status;
        EXPECT_TRUE (status.endsWith (c.expectedEnd)) << c.name << ": " << status;

        if (c.picture != nullptr)
        {
            // Both lines are drawn: the second names the archive or the skipped entries.
            const auto image = GuiTest::render (w);
            editortest::writeRender (image, c.picture);
            const auto area = w.getStatusLabel().getBoundsInParent();
            const int lineHeight = juce::roundToInt (w.getStatusLabel().getFont().getHeight());
            EXPECT_GT (GuiTest::countPixels (image, area.withHeight (lineHeight), isDark), 100) << c.name;
            EXPECT_GT (GuiTest::countPixels (image, area.withTrimmedTop (lineHeight), isDark), 100) << c.name;
        }
    }

    EXPECT_FALSE (outside.exists());
    EXPECT_EQ (settings.loadFileAsString(), "<settings/>");
    EXPECT_EQ (userPreset.loadFileAsString(), "mine");
    EXPECT_FALSE (dataFolder.getChildFile ("Skins").exists());
    EXPECT_FALSE (dataFolder.getChildFile ("stray.txt").exists());
    EXPECT_TRUE (dataFolder.getChildFile ("Presets/Good.mvprst").existsAsFile());
}

TEST_F (InstallerWindowTest, SaysTheInstallationFailedAndWhyWhenTheArchivePassesACeiling)
{
    PLIX_REQUIRE_DISPLAY();
    constexpr juce::uint32 mib = 1024 * 1024;
    using Installer = FactoryPresetsInstaller;

    // The user's preset of the same name as the archives' first entry.
    const auto userPreset = dataFolder.getChildFile ("Presets/p0.mvprst");
    ASSERT_TRUE (userPreset.create().wasOk() && userPreset.replaceWithText ("mine"));
    ASSERT_TRUE (archive.getParentDirectory().createDirectory().wasOk());

    std::vector<std::string> names;
    std::vector<plixtest::RawZipEntry> tooMany;
    for (int i = 0; i <= Installer::defaultMaxEntries; ++i)
    {
        names.push_back ("Presets/p" + std::to_string (i) + ".mvprst");
        tooMany.emplace_back (names.back(), "<Preset/>");
    }

    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
        juce::String reason;
        const char* picture;
    } cases[] = {
        // Overlapping entries sharing one deflate stream, each inflating to 64 MiB.
        { "overlapping entries", plixtest::zipWithOverlappingEntries ({}, { names.begin(), names.begin() + 5 }, plixtest::deflatedZeros (64 * mib), 64 * mib),
          "An entry is larger than a preset can be (1.0 MB).", "installer-window-ceiling.png" },
        { "more entries than the ceiling", plixtest::zipWithRawNames (tooMany),
          "The archive holds 4097 entries, more than 4096.", nullptr },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (archive.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        auto& w = open();
        clickStart();
        ASSERT_TRUE (installertest::dispatchUntil ([&] { return finished(); })) << c.name;

        EXPECT_EQ (w.getStatusLabel().getText(), Installer::getFailedText() + "\n" + c.reason + "\nNothing was installed.") << c.name;
        EXPECT_EQ (w.getInstaller().getNumBytesInflated(), 0) << c.name;
        EXPECT_EQ (userPreset.loadFileAsString(), "mine") << c.name;
        EXPECT_EQ (dataFolder.getChildFile ("Presets").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << c.name;

        if (c.picture != nullptr)
        {
            // All three lines are drawn: that it failed, why, and that nothing was installed.
            const auto image = GuiTest::render (w);
            editortest::writeRender (image, c.picture);
            const auto area = w.getStatusLabel().getBoundsInParent();
            const int lineHeight = juce::roundToInt (w.getStatusLabel().getFont().getHeight());
            for (int line = 0; line < 3; ++line)
                EXPECT_GT (GuiTest::countPixels (image, area.withTrimmedTop (line * lineHeight).withHeight (lineHeight), isDark), 100)
                    << c.name << ", line " << line + 1;
            EXPECT_EQ (GuiTest::countPixels (image, area.withTrimmedTop (3 * lineHeight), isDark), 0) << c.name;
        }

        mouse.clickAt (w.getOkButton(), w.getOkButton().getLocalBounds().getCentre());
        EXPECT_FALSE (w.isVisible()) << c.name;
    }
}

TEST_F (InstallerWindowTest, ClosingTheEditorMidWayStopsTheInstallation)
{
    installertest::writeZip (archive, { { "Presets/A.mvprst", "a" }, { "Presets/B.mvprst", "b" }, { "Presets/C.mvprst", "c" } });

    auto editor = std::make_unique<MorvantaEditor> (*plugin);
    auto* w = dynamic_cast<Window*> (editor->getInstallerWindow());
    ASSERT_NE (w, nullptr);
    ASSERT_TRUE (w->isVisible());

    // After the first entry the thread holds until it is asked to exit.
    std::atomic<bool> firstDone { false }, askedToExit { false };
    w->getInstaller().onEntryFinished = [&] (int index)
    {
        if (index != 0)
            return;

        firstDone = true;
        for (int i = 0; i < 10000 && ! juce::Thread::currentThreadShouldExit(); ++i)
            juce::Thread::sleep (1);
        askedToExit = juce::Thread::currentThreadShouldExit();
    };

    w->getStartButton().triggerClick();
    ASSERT_TRUE (installertest::dispatchUntil ([&] { return firstDone.load(); }));

    editor.reset();
    EXPECT_TRUE (askedToExit);

    // Nothing was posted for the collections, and nothing of the run is left, not even the
    // preset it had finished: the next editor offers the bank again, as does the next instance.
    EXPECT_EQ (installertest::pendingCollectionUpdates (*plugin), 0);
    EXPECT_EQ (installertest::everythingInKindFolders (dataFolder), std::set<juce::String>());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);   // nothing left that calls back

    auto again = std::make_unique<MorvantaEditor> (*plugin);
    auto* offered = dynamic_cast<Window*> (again->getInstallerWindow());
    ASSERT_NE (offered, nullptr);
    EXPECT_TRUE (offered->isVisible() && offered->getStartButton().isEnabled());
    again.reset();

    std::unique_ptr<Morvanta> nextInstance (dynamic_cast<Morvanta*> (createPluginFilter()));
    EXPECT_NE (MorvantaEditor (*nextInstance).getInstallerWindow(), nullptr);
}

TEST_F (InstallerWindowTest, ClosingTheEditorMidEntryEndsTheThreadThere)
{
    using Step = FactoryPresetsInstaller::Step;

    // Presets of 1 MiB each: 16 chunks of inflating, with a look for the exit after each.
    const auto bytes = plixtest::HostileArchiveShapes::slowArchive (73301, 3);
    ASSERT_TRUE (archive.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (archive.replaceWithData (bytes.getData(), bytes.getSize()));
    ASSERT_EQ (juce::ZipFile (archive).getNumEntries(), 3);

    auto editor = std::make_unique<MorvantaEditor> (*plugin);
    auto* w = dynamic_cast<Window*> (editor->getInstallerWindow());
    ASSERT_NE (w, nullptr);

    // Held inside the second entry's inflating until the window asks the thread to stop;
    // any look for the exit after that is work done past the stop.
    std::atomic<bool> inside { false }, askedToExit { false };
    std::atomic<int> entriesFinished { 0 }, looksAfterTheStop { 0 };
    w->getInstaller().onEntryFinished = [&] (int) { ++entriesFinished; };
    w->getInstaller().onCheckForExit = [&] (Step step)
    {
        if (askedToExit)
        {
            ++looksAfterTheStop;
            return;
        }

        if (step != Step::inflating || entriesFinished < 1)
            return;

        inside = true;
        while (! juce::Thread::currentThreadShouldExit())
            juce::Thread::sleep (1);
        askedToExit = true;
    };

    w->getStartButton().triggerClick();
    ASSERT_TRUE (installertest::dispatchUntil ([&] { return inside.load(); }));

    editor.reset();   // the window's destruction stops the installer and waits for it to end
    EXPECT_TRUE (askedToExit);
    EXPECT_EQ (looksAfterTheStop, 0);
    EXPECT_EQ (entriesFinished, 1);

    // Nothing is in place: not the preset it finished, not the one it was reading, no staged file.
    EXPECT_EQ (installertest::everythingInKindFolders (dataFolder), std::set<juce::String>());
    EXPECT_EQ (installertest::pendingCollectionUpdates (*plugin), 0);
    EXPECT_FALSE (plugin->hasPresetFiles());
}

TEST_F (InstallerWindowTest, TheShippedBankFillsEveryCollectionAndIsNoLongerOffered)
{
    PLIX_REQUIRE_DISPLAY();
    ASSERT_TRUE (archive.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (juce::File (PLIX_FACTORY_ARCHIVE).copyFileTo (archive));
    ASSERT_FALSE (plugin->hasPresetFiles());
    productskin::installProductSkin (*plugin, "Fixture", {});

    auto editor = std::make_unique<MorvantaEditor> (*plugin);
    editor->initialise();
    editor->setVisible (true);
    editor->addToDesktop (0);
    ASSERT_GT (editor->getWidth(), Window::windowWidth);
    auto* w = dynamic_cast<Window*> (editor->getInstallerWindow());
    ASSERT_NE (w, nullptr);
    ASSERT_TRUE (w->isShowing());

    // The editor behind the window is veiled while it shows.
    const auto skinColour = juce::Colours::darkslategrey;
    const auto veiled = GuiTest::render (*editor);
    editortest::writeRender (veiled, "installer-over-editor.png");
    EXPECT_NE (veiled.getPixelAt (5, 5), skinColour);
    EXPECT_GT (veiled.getPixelAt (5, 5).getBrightness(), skinColour.getBrightness());

    // Neither button takes the keyboard focus, and a click on them hands it to
    // nothing else in the editor, so the editor asks for no X input focus.
    const auto expectNoFocusTaken = [&] (const char* after)
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        EXPECT_EQ (focused, nullptr) << after << " gave the keyboard focus to " << (focused != nullptr ? focused->getName() : "");
        EXPECT_FALSE (editor->getPeer()->isFocused()) << after << " gave the editor's window the X input focus";
    };

    GuiTest::ScreenMouse mouse (*editor);
    mouse.clickAt (w->getStartButton(), w->getStartButton().getLocalBounds().getCentre());
    expectNoFocusTaken ("\"Start\"");
    ASSERT_TRUE (installertest::dispatchUntil ([&] { return w->getOkButton().isVisible(); }));
    EXPECT_EQ (w->getStatusLabel().getText(), completed);
    editortest::writeRender (GuiTest::render (*editor), "installer-over-editor-completed.png");

    installertest::expectCollectionsListTheArchive (*plugin, archive);

    mouse.clickAt (w->getOkButton(), w->getOkButton().getLocalBounds().getCentre());
    EXPECT_FALSE (w->isVisible());
    EXPECT_EQ (GuiTest::render (*editor).getPixelAt (5, 5), skinColour);
    expectNoFocusTaken ("\"OK\"");

    editor->removeFromDesktop();
    editor.reset();
    EXPECT_TRUE (plugin->hasPresetFiles());
    MorvantaEditor again (*plugin);
    EXPECT_EQ (again.getInstallerWindow(), nullptr);
}
