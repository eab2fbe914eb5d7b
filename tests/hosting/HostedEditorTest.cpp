#include <gtest/gtest.h>

#include "hosting/PluginHost.h"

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

    /** Runs the host's message loop until everything queued so far has run.
        JUCE 7.0.5's XEmbedComponent (the host's side of an LV2 editor window)
        queues a call on itself for each resize of the embedded window; a window
        closed while one is still queued is called after it is gone. A host
        closes windows from its event loop, after such calls have run; so do we. */
    void drainHostMessages()
    {
        for (int round = 0; round < 3; ++round)
        {
            bool reached = false;
            juce::MessageManager::callAsync ([&reached] { reached = true; });

            while (! reached)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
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

    class HostedEditor : public ::testing::TestWithParam<PluginFormatKind>
    {
    protected:
        PluginHost host;
    };
}

// The host window opened and closed 100 times while audio renders, then the
// instance destroyed: every window shows the editor at its size, nothing
// crashes or asserts. The figures (time to open, memory) are printed.
TEST_P (HostedEditor, OpensAndClosesAHundredTimesWhileAudioRenders)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X display: the editor needs one";

    juce::String error;
    auto plugin = host.load (GetParam(), error);
    ASSERT_NE (plugin, nullptr) << error;
    ASSERT_TRUE (plugin->hasEditor());
    PluginHost::prepare (*plugin, 48000.0, 256);

    std::vector<double> openMs;
    long memoryAfterFirst = 0;

    {
        AudioThread audio (*plugin);

        for (int i = 0; i < 100; ++i)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            std::unique_ptr<juce::AudioProcessorEditor> window (plugin->createEditorIfNeeded());
            ASSERT_NE (window, nullptr) << "opening " << i;
            window->setVisible (true);
            window->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            openMs.push_back (juce::Time::getMillisecondCounterHiRes() - start);

            EXPECT_GT (window->getWidth(), 0);
            EXPECT_GT (window->getHeight(), 0);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
            drainHostMessages();

            // As a host closes its window: the editor goes with it, the
            // plug-in's view detaching before the window disappears.
            window.reset();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

            if (i == 0)
                memoryAfterFirst = residentKilobytes();
        }

        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_GT (audio.blocks.load(), 0);
    }

    const long memoryAfterLast = residentKilobytes();
    plugin.reset();

    std::cout << plixtest::toString (GetParam()) << ": opening the window took " << openMs.front()
              << " ms the first time, " << openMs[1] << " ms the second, " << openMs.back()
              << " ms the 100th; resident memory " << memoryAfterFirst << " kB after the first, "
              << memoryAfterLast << " kB after the 100th" << std::endl;
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedEditor, ::testing::Values (PluginFormatKind::vst3, PluginFormatKind::lv2),
                          [] (const auto& info) { return plixtest::toString (info.param).toStdString(); });
