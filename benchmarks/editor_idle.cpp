// What the open editor costs the machine: the synthesizer with its shipped skins,
// its editor in a window on the display as a host shows it (run under Xvfb), the
// message loop running. Measured is the CPU time of the editor's two threads, the
// message thread and JUCE's timer thread, over the wall time:
// - idle in each view: nothing plays, nothing changes (the goal is at most 1 % of a core);
// - with a chord held in the mixer view, where every meter moves (blocks are rendered
//   on a thread of their own at the pace of a 44.1 kHz device; that thread is not counted).
// The counters "editorCpuPercent", "messageThreadPercent" and "timerThreadPercent" are the figures;
// "timerWakesPerSecond" (how often the timer thread wakes) barely depends on how loaded the machine is.

#include "common/PrepareXDisplay.h"   // tests/common
#include "editor/MorvantaEditor.h"
#include "gui/skin/GFXAnimation.h"
#include "gui/skin/SkinHost.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <unistd.h>

namespace juce
{
    // JUCE's own step of the message loop (juce_events), not in its headers.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
    constexpr double settleSeconds = 1.0, measureSeconds = 4.0;

    /** Run time of one of this process's threads in nanoseconds, from the scheduler's account. */
    double threadRunTimeNs (const juce::String& tid)
    {
        const auto stat = juce::File ("/proc/self/task/" + tid + "/schedstat").loadFileAsString();
        return stat.upToFirstOccurrenceOf (" ", false, false).getDoubleValue();
    }

    juce::String timerThreadId()
    {
        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            if (task.getChildFile ("comm").loadFileAsString().trim() == "JUCE Timer")
                return task.getFileName();
        return {};
    }

    /** How often a thread has gone to sleep and woken again. */
    double voluntarySwitches (const juce::String& tid)
    {
        const auto status = juce::File ("/proc/self/task/" + tid + "/status").loadFileAsString();
        return status.fromFirstOccurrenceOf ("voluntary_ctxt_switches:", false, false).trim().getDoubleValue();
    }

    struct Shares
    {
        double message = 0, timer = 0, timerWakesPerSecond = 0;
    };

    /** Runs the message loop for the given wall time; the two threads' CPU shares in percent. */
    Shares runMessageLoop (double seconds)
    {
        const auto mainThread = juce::String (::getpid());
        const auto timerThread = timerThreadId();
        const double message0 = threadRunTimeNs (mainThread), timer0 = threadRunTimeNs (timerThread);
        const double wakes0 = voluntarySwitches (timerThread);
        const auto start = std::chrono::steady_clock::now();

        // As a host's loop runs: blocked until a message arrives (runDispatchLoopUntil would poll
        // every millisecond and cost more than the editor). A last message ends the wait in time.
        bool done = false;
        juce::Timer::callAfterDelay ((int) (seconds * 1000.0), [&done] { done = true; });
        while (! done)
            juce::dispatchNextMessageOnSystemQueue (false);

        const double wallNs = (double) std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now() - start).count();
        return { 100.0 * (threadRunTimeNs (mainThread) - message0) / wallNs,
                 100.0 * (threadRunTimeNs (timerThread) - timer0) / wallNs,
                 (voluntarySwitches (timerThread) - wakes0) * 1.0e9 / wallNs };
    }

    /** Renders blocks as an audio device would, one every block's duration. */
    class PacedAudio : public juce::Thread
    {
    public:
        explicit PacedAudio (MORVANTA::Morvanta& p) : juce::Thread ("bench audio"), plugin (p) {}
        ~PacedAudio() override { stopThread (2000); }

        void run() override
        {
            juce::AudioBuffer<float> buffer (MORVANTA::Morvanta::numOutputChannels, blockSize);
            juce::MidiBuffer midi;
            for (int note = 48; note < 60; note += 3)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.9f), 0);

            const auto period = std::chrono::microseconds ((int) (1.0e6 * blockSize / sampleRate));
            auto next = std::chrono::steady_clock::now();

            while (! threadShouldExit())
            {
                plugin.processBlock (buffer, midi);
                midi.clear();
                next += period;
                const auto wait = std::chrono::duration_cast<std::chrono::milliseconds> (next - std::chrono::steady_clock::now()).count();
                if (wait > 0)
                    Thread::wait ((int) wait);
            }
        }

        static constexpr int blockSize = 512;
        static constexpr double sampleRate = 44100.0;

    private:
        MORVANTA::Morvanta& plugin;
    };

    /** The product with the shipped skins in its data folder and its editor in a window. */
    struct EditorOnScreen
    {
        EditorOnScreen()
        {
            dataFolder.createDirectory();
            ::setenv ("PLIX_DATA_DIR", dataFolder.getFullPathName().toRawUTF8(), 1);
            ::setenv ("HOME", dataFolder.getFullPathName().toRawUTF8(), 1);
            plugin.reset (dynamic_cast<MORVANTA::Morvanta*> (createPluginFilter()));

            const auto skins = plugin->getCommonDataFolder().getChildFile (BasePluginEditor::skinsFolderName);
            skins.createDirectory();
            for (const auto& package : juce::File (PLIX_SKINS_DIR).getChildFile ("Skins").findChildFiles (juce::File::findFiles, false))
                package.copyFileTo (skins.getChildFile (package.getFileName()));

            plugin->prepareToPlay (PacedAudio::sampleRate, PacedAudio::blockSize);
            window.reset (plugin->createEditor());
            if (window != nullptr)
            {
                window->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
                window->setVisible (true);
            }
        }

        ~EditorOnScreen()
        {
            window.reset();
            plugin->releaseResources();
            plugin.reset();
            dataFolder.deleteRecursively();
        }

        MORVANTA::MorvantaEditor* editor() const
        {
            return window != nullptr ? dynamic_cast<MORVANTA::MorvantaEditor*> (window->getChildComponent (0)) : nullptr;
        }

        juce::ScopedJuceInitialiser_GUI juce;
        juce::File dataFolder { juce::File::createTempFile ("plix-bench-idle") };
        std::unique_ptr<MORVANTA::Morvanta> plugin;
        std::unique_ptr<juce::AudioProcessorEditor> window;
    };

    void report (benchmark::State& state, Shares shares)
    {
        state.counters["editorCpuPercent"] = shares.message + shares.timer;
        state.counters["messageThreadPercent"] = shares.message;
        state.counters["timerThreadPercent"] = shares.timer;
        state.counters["timerWakesPerSecond"] = shares.timerWakesPerSecond;
    }

    /** The editor showing the view, or null with the benchmark skipped. */
    MORVANTA::MorvantaEditor* showView (EditorOnScreen& open, benchmark::State& state, int view)
    {
        auto* editor = open.editor();
        if (editor == nullptr)
            state.SkipWithError ("no editor");
        else
            editor->handleEditorEvent (nullptr, view);
        return editor;
    }

    /** A settle, then the measured run. */
    void measure (benchmark::State& state)
    {
        for (auto _ : state)
        {
            runMessageLoop (settleSeconds);
            report (state, runMessageLoop (measureSeconds));
        }
    }

    void idleEditor (benchmark::State& state)
    {
        EditorOnScreen open;
        const int view = (int) state.range (0);
        if (showView (open, state, view) == nullptr)
            return;

        measure (state);
        state.SetLabel (juce::StringArray { "synthesis", "matrix", "mixer" }[view].toStdString());
    }

    void chordInMixer (benchmark::State& state)
    {
        EditorOnScreen open;
        auto* editor = showView (open, state, MORVANTA::MorvantaEditor::mixerView);
        if (editor == nullptr)
            return;

        for (int layer = 0; layer < MORVANTA::Morvanta::numLayers; ++layer)
            open.plugin->getParameterManager().setIntValue (1000 * (layer + 1) + 5, 1);

        auto* meter = editor->getSkinElements().leftMeters[0];
        int highest = -1;

        PacedAudio audio (*open.plugin);
        audio.startThread (juce::Thread::Priority::highest);

        measure (state);

        // The live display moves: layer 1's meter lights while the chord sounds.
        for (int i = 0; i < 20 && meter != nullptr; ++i)
        {
            runMessageLoop (0.05);
            highest = juce::jmax (highest, meter->getFrame());
        }
        state.counters["highestMeterFrame"] = highest;
    }
}

BENCHMARK (idleEditor)->DenseRange (0, 2)->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK (chordInMixer)->Iterations (1)->Unit (benchmark::kSecond);

int main (int argc, char** argv)
{
    prepareXDisplayForWindows();
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
