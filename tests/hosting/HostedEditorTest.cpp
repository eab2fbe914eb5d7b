#include <gtest/gtest.h>

#include "hosting/PluginHost.h"
#include "hosting/ServerPointer.h"
#include "common/WindowCapture.h"

#include <algorithm>
#include <atomic>
#include <thread>

using plixtest::PluginFormatKind;
using plixtest::PluginHost;

namespace
{
    bool hasDisplay()
    {
        const char* display = std::getenv ("DISPLAY");
        return display != nullptr && *display != 0;
    }

    /** Resident memory of the process in kB (Linux), 0 when unknown. */
    long residentKilobytes()
    {
        const auto statm = juce::File ("/proc/self/statm").loadFileAsString();
        const auto pages = juce::StringArray::fromTokens (statm, " ", {});
        return pages.size() > 1 ? pages[1].getLargeIntValue() * (long) (getpagesize() / 1024) : 0;
    }

    /** Runs the host's message loop until everything queued so far has run. */
    void drainHostMessages()
    {
        bool reached = false;
        juce::MessageManager::callAsync ([&reached] { reached = true; });

        while (! reached)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
    }

    /** Waits until the window's size has stopped changing, then drains the
        messages queued until then. JUCE 7.0.5's XEmbedComponent (the host's
        side of an embedded editor window) queues a call on itself for each
        resize of the embedded window and does not cancel it when it is
        deleted: a window closed while one is still queued is called after it
        is gone. A host closes windows from its event loop, long after such
        traffic has settled; so does this test. */
    void waitForSizeToSettle (juce::Component& window)
    {
        auto last = window.getBounds();

        for (int stableTurns = 0, turn = 0; stableTurns < 5 && turn < 2000; ++turn)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            const auto now = window.getBounds();
            stableTurns = now == last ? stableTurns + 1 : 0;
            last = now;
        }

        drainHostMessages();
    }

    /** The main panel sizes of the skins the bundle ships (the editor is one of
        them, plus its status bar). */
    std::vector<juce::Rectangle<int>> shippedSkinSizes()
    {
        std::vector<juce::Rectangle<int>> sizes;
        const auto folder = juce::File (PLIX_VST3_BUNDLE).getChildFile ("Contents/Resources/Skins");

        // A package holds "<name>.skin", an archive that holds "skin.xml".
        const auto readEntry = [] (juce::ZipFile& zip, const juce::String& wildcard)
        {
            juce::MemoryBlock data;

            for (int i = 0; i < zip.getNumEntries(); ++i)
                if (juce::String (zip.getEntry (i)->filename).matchesWildcard (wildcard, true))
                    if (std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (i)); stream != nullptr)
                        stream->readIntoMemoryBlock (data);

            return data;
        };

        for (const auto& package : folder.findChildFiles (juce::File::findFiles, false, "*.qirskin"))
        {
            juce::ZipFile outer (package);
            juce::ZipFile inner (new juce::MemoryInputStream (readEntry (outer, "*.skin"), true), true);
            const auto xml = juce::parseXML (readEntry (inner, "skin.xml").toString());
            const auto* panel = xml != nullptr ? xml->getChildByAttribute ("name", "MainPanel") : nullptr;
            const auto* size = panel != nullptr ? panel->getChildByName ("size") : nullptr;

            if (size != nullptr)
                sizes.emplace_back (size->getIntAttribute ("width"), size->getIntAttribute ("height"));
        }

        return sizes;
    }

    /** True when the window is as wide as a shipped skin and as high as its
        panel, plus at most a status bar. */
    bool hasASkinSize (const juce::Component& window, const std::vector<juce::Rectangle<int>>& skins)
    {
        constexpr int statusBarAtMost = 40;

        return std::any_of (skins.begin(), skins.end(), [&] (auto skin)
        {
            return window.getWidth() == skin.getWidth() && window.getHeight() >= skin.getHeight()
                && window.getHeight() <= skin.getHeight() + statusBarAtMost;
        });
    }

    bool showsASkin (const plixtest::ColourSpread& spread)
    {
        return spread.distinctColours >= 64 && spread.commonestShare < 0.5;
    }

    /** What the screen shows of the window once the plug-in has painted it
        (its own message thread paints, so this waits a while for it), written
        to the build folder as name.png.
        JUCE 7.0.5's LV2 hosting embeds the plug-in's window in a container of
        its own (an XEmbedComponent that follows its client's size) which
        starts at 1x1: on a busy machine it can miss the plug-in window's size
        and stay 1x1, showing nothing of a plug-in window that has the right
        size (seen with xwininfo). Hosts built on suil (Ardour, jalv) are not
        affected. When the picture stays empty, the window is resized by a
        pixel and back, as a user would, which makes the container follow. */
    juce::Image captureOncePainted (juce::Component& window, const juce::String& name)
    {
        juce::Image image;

        for (int attempt = 0; attempt < 200; ++attempt)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
            image = plixtest::captureDesktopWindow (window);

            if (showsASkin (plixtest::measureColourSpread (image)))
                break;

            if (attempt % 50 == 49)
            {
                std::cout << name << ": nothing shown after " << (attempt + 1) * 50
                          << " ms of the message loop; resizing the window by a pixel and back" << std::endl;
                window.setSize (window.getWidth() + 1, window.getHeight());
                waitForSizeToSettle (window);
                window.setSize (window.getWidth() - 1, window.getHeight());
                waitForSizeToSettle (window);
            }
        }

        const auto file = juce::File (PLIX_RENDERS_DIR).getChildFile (name + ".png");
        file.getParentDirectory().createDirectory();
        file.deleteFile();

        if (image.isValid())
            if (juce::FileOutputStream out (file); out.openedOk())
                juce::PNGImageFormat().writeImageToStream (image, out);

        return image;
    }

    /** Renders silence and a held chord on its own thread, as a host's audio thread does. */
    class AudioThread
    {
    public:
        explicit AudioThread (juce::AudioPluginInstance& p) : plugin (p)
        {
            thread = std::thread ([this] { run(); });
        }

        ~AudioThread()
        {
            stop = true;
            thread.join();
        }

        std::atomic<int> blocks { 0 };

    private:
        void run()
        {
            juce::AudioBuffer<float> buffer (plugin.getTotalNumOutputChannels(), 256);
            juce::MidiBuffer midi;

            while (! stop)
            {
                midi.clear();

                if (blocks % 200 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

                buffer.clear();
                plugin.processBlock (buffer, midi);
                ++blocks;
                std::this_thread::sleep_for (std::chrono::microseconds (500));
            }
        }

        juce::AudioPluginInstance& plugin;
        std::atomic<bool> stop { false };
        std::thread thread;
    };

    /** The height of the shipped skin panel as wide as the window, 0 when none is. */
    int skinPanelHeight (const juce::Component& window, const std::vector<juce::Rectangle<int>>& skins)
    {
        for (const auto& skin : skins)
            if (skin.getWidth() == window.getWidth())
                return skin.getHeight();

        return 0;
    }

    /** The mean of the red, green and blue levels (0 to 255) over an area of a picture. */
    double meanLevel (const juce::Image& picture, juce::Rectangle<int> area)
    {
        area = area.getIntersection (picture.getBounds());
        double sum = 0.0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = picture.getPixelAt (x, y);
                sum += (c.getRed() + c.getGreen() + c.getBlue()) / 3.0;
            }

        return area.isEmpty() ? 0.0 : sum / area.getWidth() / area.getHeight();
    }

    int countFilesBelow (const juce::File& folder)
    {
        return folder.isDirectory() ? (int) folder.findChildFiles (juce::File::findFiles, true, "*").size() : 0;
    }

    /** Opens the host's editor window as a host does. */
    std::unique_ptr<juce::AudioProcessorEditor> openEditorWindow (juce::AudioPluginInstance& plugin)
    {
        std::unique_ptr<juce::AudioProcessorEditor> window (plugin.createEditorIfNeeded());

        if (window != nullptr)
        {
            window->setVisible (true);
            window->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        }

        return window;
    }

    /** The window shows the product's editor: a skin's size, and the skin's art on screen. */
    juce::Image expectShowsTheSkin (juce::Component& window, const std::vector<juce::Rectangle<int>>& skins,
                                    const juce::String& pictureName)
    {
        EXPECT_TRUE (hasASkinSize (window, skins)) << "the window is " << window.getWidth() << "x" << window.getHeight();
        auto picture = captureOncePainted (window, pictureName);
        const auto spread = plixtest::measureColourSpread (picture);
        EXPECT_TRUE (showsASkin (spread)) << pictureName << ": " << spread.distinctColours << " colours, the commonest over "
                                          << juce::roundToInt (spread.commonestShare * 100.0) << " % of it";
        return picture;
    }

    using Scenario = std::tuple<PluginFormatKind, int>;

    class HostedEditor : public ::testing::TestWithParam<Scenario>
    {
    protected:
        static std::unique_ptr<juce::AudioProcessorEditor> open (juce::AudioPluginInstance& plugin)
        {
            return openEditorWindow (plugin);
        }

        PluginHost host;
    };

    class HostedEditorFirstRun : public ::testing::TestWithParam<PluginFormatKind>
    {
    protected:
        PluginHost host;
    };
}

// Each test is a process of its own, so its first window is the first editor
// of the process. The host window is opened and closed a number of times while
// audio renders, then one is left open while more audio renders: every window
// has a skin's size, the first, the last and the one left open show the skin,
// nothing crashes or asserts. The figures (time to open, memory) are printed.
TEST_P (HostedEditor, EveryWindowShowsTheSkinWhileAudioRenders)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X display: the editor needs one";

    const auto [format, openings] = GetParam();
    const auto skins = shippedSkinSizes();
    ASSERT_FALSE (skins.empty()) << "no skins in the built bundle";

    juce::String error;
    auto plugin = host.load (format, error);
    ASSERT_NE (plugin, nullptr) << error;
    ASSERT_TRUE (plugin->hasEditor());
    PluginHost::prepare (*plugin, 48000.0, 256);

    const auto picture = "hosted-editor-" + plixtest::toString (format) + "-" + juce::String (openings);
    std::vector<double> openMs;
    long memoryAfterFirst = 0;

    {
        AudioThread audio (*plugin);

        for (int i = 0; i < openings; ++i)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            auto window = open (*plugin);
            ASSERT_NE (window, nullptr) << "opening " << i;
            openMs.push_back (juce::Time::getMillisecondCounterHiRes() - start);
            waitForSizeToSettle (*window);

            if (i == 0 || i == openings - 1)
                expectShowsTheSkin (*window, skins, picture + (i == 0 ? "-first" : "-last"));
            else
                EXPECT_TRUE (hasASkinSize (*window, skins)) << "opening " << i << ": " << window->getWidth() << "x"
                                                            << window->getHeight();

            // As a host closes its window: the editor goes with it, the
            // plug-in's view detaching before the window disappears.
            window.reset();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

            if (i == 0)
                memoryAfterFirst = residentKilobytes();
        }

        auto window = open (*plugin);
        ASSERT_NE (window, nullptr);
        waitForSizeToSettle (*window);

        for (const int until = audio.blocks.load() + 100; audio.blocks.load() < until;)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        expectShowsTheSkin (*window, skins, picture + "-left-open");
        waitForSizeToSettle (*window);
        window.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_GT (audio.blocks.load(), 0);
    }

    const long memoryAfterLast = residentKilobytes();
    plugin.reset();

    std::cout << plixtest::toString (format) << ": opening the window took " << openMs.front() << " ms the first time, "
              << openMs.back() << " ms the last (" << openings << "); resident memory " << memoryAfterFirst
              << " kB after the first, " << memoryAfterLast << " kB after the last" << std::endl;
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedEditor,
                          ::testing::Combine (::testing::Values (PluginFormatKind::vst3, PluginFormatKind::lv2),
                                              ::testing::Values (2, 8, 100)),
                          [] (const auto& info)
                          {
                              return (plixtest::toString (std::get<0> (info.param)) + "_"
                                      + juce::String (std::get<1> (info.param))).toStdString();
                          });

// A first run as a new user meets it: in a fresh data folder (each test has its
// own) the editor opens with the "Presets initialization" box over the skin.
// Its "Start" and then its "OK" are clicked with the X server's own pointer,
// then the window is closed and opened again 20 times while audio renders,
// the host giving each window the keyboard focus as a DAW does. Any X error
// fails the test, as a GTK host ends on one (tests/common/StrictXErrors.h);
// every window shows the skin.
TEST_P (HostedEditorFirstRun, StartOkThenTwentyReopensWithoutAnXError)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X display: the editor needs one";

    constexpr int reopenings = 20;
    const auto format = GetParam();
    const auto skins = shippedSkinSizes();
    ASSERT_FALSE (skins.empty()) << "no skins in the built bundle";
    const auto userFolder = juce::File (juce::SystemStats::getEnvironmentVariable ("PLIX_DATA_DIR", {})).getChildFile ("user");

    juce::String error;
    auto plugin = host.load (format, error);
    ASSERT_NE (plugin, nullptr) << error;
    PluginHost::prepare (*plugin, 48000.0, 256);
    const auto picture = "hosted-editor-first-run-" + plixtest::toString (format);

    AudioThread audio (*plugin);
    auto window = openEditorWindow (*plugin);
    ASSERT_NE (window, nullptr);
    waitForSizeToSettle (*window);
    window->toFront (true);
    const auto withBox = expectShowsTheSkin (*window, skins, picture + "-box");
    const int panelHeight = skinPanelHeight (*window, skins);
    ASSERT_GT (panelHeight, 0);

    // The box (420 x 200) sits centred over the skin panel, its button centred
    // at its foot; "OK" takes the place of "Start" once the box has its result.
    const auto buttonOnScreen = window->getScreenPosition() + juce::Point<int> (window->getWidth() / 2, panelHeight / 2 + 100 - 22);
    const int filesBefore = countFilesBelow (userFolder);
    ASSERT_TRUE (plixtest::clickWithServerPointer (buttonOnScreen)) << "no X test extension to click with";

    // The factory presets are unpacked on a thread of the plug-in's: wait,
    // bounded, until files have arrived and stopped arriving for a second.
    int files = filesBefore;

    for (int turn = 0, unchanged = 0; turn < 1200 && unchanged < 10; ++turn)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        const int now = countFilesBelow (userFolder);
        unchanged = now > filesBefore && now == files ? unchanged + 1 : 0;
        files = now;
    }

    ASSERT_GT (files, filesBefore) << "\"Start\" unpacked no factory presets into " << userFolder.getFullPathName();

    // "OK" hides the box and the dimming over the skin with it: the top of the
    // panel, far from the box, turns darker. The box shows "OK" once the
    // installer's thread has ended; a click before that lands on the disabled
    // "Start" and does nothing, so the click is repeated until the box goes.
    const juce::Rectangle<int> topStrip (0, 0, window->getWidth(), 40);
    const double dimmedLevel = meanLevel (withBox, topStrip);
    bool boxGone = false;
    int okClicks = 0;

    while (! boxGone && okClicks < 20)
    {
        ASSERT_TRUE (plixtest::clickWithServerPointer (buttonOnScreen));
        ++okClicks;

        for (int turn = 0; turn < 10 && ! boxGone; ++turn)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
            boxGone = meanLevel (plixtest::captureDesktopWindow (*window), topStrip) < dimmedLevel - 10.0;
        }
    }

    ASSERT_TRUE (boxGone) << "the box still dims the skin after " << okClicks << " clicks on \"OK\" (top strip at "
                          << dimmedLevel << ")";

    for (int i = 1; i <= reopenings; ++i)
    {
        waitForSizeToSettle (*window);
        window.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        window = openEditorWindow (*plugin);
        ASSERT_NE (window, nullptr) << "reopening " << i;
        waitForSizeToSettle (*window);
        window->toFront (true);
        expectShowsTheSkin (*window, skins, picture + "-reopened-" + juce::String (i));
    }

    waitForSizeToSettle (*window);
    window.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_GT (audio.blocks.load(), 0);

    std::cout << plixtest::toString (format) << ": " << files - filesBefore << " preset files installed, \"OK\" took "
              << okClicks << " click(s), " << reopenings << " windows reopened" << std::endl;
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedEditorFirstRun,
                          ::testing::Values (PluginFormatKind::vst3, PluginFormatKind::lv2),
                          [] (const auto& info) { return plixtest::toString (info.param).toStdString(); });
