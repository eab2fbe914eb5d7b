#pragma once

#include "framework/parameters/IntParameter.h"
#include "framework/plugin/BasePlugin.h"
#include "framework/plugin/DataFolders.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace plixtest
{
    /** A BasePlugin with one stereo output that records its hooks. */
    class TestPlugin : public BasePlugin
    {
    public:
        TestPlugin() : BasePlugin (BusesProperties().withOutput ("Out", juce::AudioChannelSet::stereo(), true)) {}

        ~TestPlugin() override
        {
            saveUserSettingsAndSetFlag();
            deleteEditorComponent();
        }

        bool acceptsMidi() const override  { return true; }
        bool producesMidi() const override { return false; }

        void processingModeChanged (bool offline) override { modeHookCalls.push_back (offline); }

        void userSettingsLoaded() override { steps.push_back ("settings"); }

        PersistentEditor* createEditorComponent() override
        {
            steps.push_back ("editor");
            return makeNullEditor ? nullptr : BasePlugin::createEditorComponent();
        }

        void parameterValueChanged (Parameter* parameter) override
        {
            ++valueChanges;

            // Only start-up's steps are recorded: later changes may come from an audio thread.
            if (! finished && (steps.empty() || steps.back() != "values"))
                steps.push_back ("values");

            BasePlugin::parameterValueChanged (parameter);
        }

        void initialisationFinished() override
        {
            steps.push_back ("finished");
            finished = true;
        }

        bool isDebugMode() const override { return debugMode; }

        /** An automatable whole number 0..1, listened to by the plug-in. */
        IntParameter* addIntParameter (int index, const juce::String& name, bool automatable = true)
        {
            auto* parameter = new IntParameter (index, name, 0, 1, 0);
            parameter->setAutomatable (automatable);
            getParameterManager().addParameter (parameter);
            parameter->addListener (this);
            return parameter;
        }

        std::vector<bool> modeHookCalls;
        std::vector<juce::String> steps;
        int valueChanges = 0;
        bool finished = false;
        bool makeNullEditor = false;
        bool debugMode = false;
    };

    /** An empty user data folder for the scope: start-up reads the settings that
        an earlier plug-in wrote when it was destroyed. */
    struct ScratchSettings
    {
        ScratchSettings()  { DataFolders::getUserDataHome().deleteRecursively(); }
        ~ScratchSettings() { DataFolders::getUserDataHome().deleteRecursively(); }
    };

    /** Counts what the host is told, without allocating (the audio thread calls it). */
    struct HostListener : public juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            ++changes;
            lastIndex = index;
            lastValue = value;
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.parameterInfoChanged)
                ++displayUpdates;
        }

        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
        {
            ++gestureBegins;
            lastIndex = index;
        }

        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestureEnds; }

        int changes = 0, displayUpdates = 0, gestureBegins = 0, gestureEnds = 0, lastIndex = -1;
        float lastValue = -1.0f;
    };
}
