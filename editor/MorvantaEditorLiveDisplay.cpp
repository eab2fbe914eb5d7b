// The synthesizer editor's own display: what the 25 ms tick shows of the
// processor (meters, clip and LFO lights, arpeggiator steps, wheels), the
// reactions to the watched parameters, and the keyboard strip's setting.
//
// The audio thread never calls in here. Meters, flags, the arpeggiator step
// and the wheels' values are atomics the tick reads; parameter changes reach
// parameterChanged through the parameters' lock-free controller updates,
// which the message thread drains.

#include "editor/MorvantaEditor.h"

#include "editor/presets/ArpePresetBrowserComponent.h"
#include "framework/resources/XmlReader.h"
#include "gui/skin/GFXAnimation.h"
#include "gui/skin/NumericDisplay.h"

namespace MORVANTA
{
    namespace
    {
        /** More voices than this for one layer (polyphony x unison) makes the two counts blink. */
        constexpr int maxLayerVoices = 32;
        constexpr const char* buildNumberCommand = "quodrix";
        constexpr const char* keyboardTag = "Keyboard";
        constexpr const char* visibleAttribute = "visible";

        void showFrame (GFXAnimation* light, bool lit)
        {
            if (light != nullptr)
                light->setFrame (lit ? 1 : 0);
        }

        const juce::XmlElement* findKeyboardChild (const juce::XmlElement& element)
        {
            for (auto* child : element.getChildIterator())
                if (XmlReader::hasTag (child, keyboardTag))
                    return child;

            return nullptr;
        }

        /** A missing attribute reads as hidden. */
        bool readVisible (const juce::XmlElement& keyboard)
        {
            const auto text = XmlReader::getAttribute (keyboard, visibleAttribute).trim();
            return text.equalsIgnoreCase ("yes") || text.equalsIgnoreCase ("true") || text == "1";
        }

        void addKeyboardChild (juce::XmlElement& element, bool visible)
        {
            element.createNewChildElement (keyboardTag)->setAttribute (visibleAttribute, visible ? "yes" : "no");
        }
    }

    //==============================================================================
    void MorvantaEditor::timerTick()
    {
        BasePluginEditor::timerTick();
        updateLiveDisplay();
    }

    void MorvantaEditor::updateLiveDisplay()
    {
        liveMoved = false;

        // Only the view shown is fed: the matrix view costs no meter work at all.
        if (currentView == mixerView)
        {
            updateMixerLights();
            showLinkedDelayTime();
        }
        else if (currentView == synthesisView)
            updateSynthesisLights();

        // Set on the audio thread; taken here once, so no change is lost between read and clear.
        if (wheelsChanged.exchange (false))
        {
            updateWheels();
            liveMoved = true;
        }
    }

    void MorvantaEditor::updateMixerLights()
    {
        processor.getLayerMeterLevels (meterLevels.data());
        processor.getLayerClipFlags (clipFlags.data());
        processor.getFxClipFlags (fxClipFlags.data());
        noteMoved (shownMeterLevels, meterLevels);
        noteMoved (shownClipFlags, clipFlags);
        noteMoved (shownFxClipFlags, fxClipFlags);

        // Entries 0..7 are the layers' left sides, 8..15 their right sides.
        for (size_t i = 0; i < meterLevels.size(); ++i)
        {
            const size_t layer = i % numLayers;
            const bool left = i < numLayers;

            if (auto* meter = left ? skin.leftMeters[layer] : skin.rightMeters[layer])
                meter->setNormalizedValue (meterLevels[i]);

            showFrame (left ? skin.leftClips[layer] : skin.rightClips[layer], clipFlags[i]);
        }

        for (size_t i = 0; i < fxClipFlags.size(); ++i)
            showFrame (skin.fxClips[i], fxClipFlags[i]);
    }

    void MorvantaEditor::updateSynthesisLights()
    {
        updateArpeStepLeds();

        processor.getLayerSignalFlags (signalFlags.data());
        noteMoved (shownSignalFlags, signalFlags);
        const auto layer = (size_t) juce::jlimit (0, numLayers - 1, processor.getCurrentLayer());

        for (size_t lfo = 0; lfo < skin.lfoRateAnimations.size(); ++lfo)
            showFrame (skin.lfoRateAnimations[lfo], signalFlags[2 * layer + lfo]);
    }

    //==============================================================================
    void MorvantaEditor::parameterChanged (Parameter* parameter)
    {
        if (parameter == nullptr)
            return;

        switch (parameter->getIndex())
        {
            case 4:   updateKeyboardChannel (parameter->getIntValue()); break;
            case 9:   showBuildNumberOnCommand (parameter->getText()); break;
            case 10:
            case 14:  updateVoiceCountWarning(); break;
            case 18:  updateInsertEffect(); break;
            case 46:  vocalTypeMenu.setItemTicked (parameter->getIntValue(), true, true); break;
            case 115:
            case 122: updateLfoSync(); break;
            case 141: updateArpeButtons(); break;
            case 241: updateDelayRightTime(); break;
            case 256: showCurrentLayer(); break;
            case 261: showZonePrompt (parameter->getIntValue()); break;
            default:  BasePluginEditor::parameterChanged (parameter); break;
        }
    }

    void MorvantaEditor::showBuildNumberOnCommand (const juce::String& timbreName)
    {
        if (timbreName == buildNumberCommand)
            getStatusBar().showTemporaryMessage (processor.getBuildNumber(), 0);
    }

    void MorvantaEditor::updateVoiceCountWarning()
    {
        const bool tooMany = parameters().getIntValue (10) * parameters().getIntValue (14) > maxLayerVoices;

        for (auto* display : { skin.polyphonyVoicesDisplay, skin.unisonoVoicesDisplay })
            if (display != nullptr)
                display->setBlinking (tooMany);
    }

    void MorvantaEditor::showCurrentLayer()
    {
        for (auto kind : { Morvanta::timbreKind, Morvanta::arpeKind })
            if (auto* browser = dynamic_cast<ArpePresetBrowserComponent*> (getPresetBrowser (kind)))
                browser->updateLockButton();

        updateLayerSelectButtons();
        showCurrentPresetInBrowser (Morvanta::timbreKind);
        showCurrentPresetInBrowser (Morvanta::arpeKind);
        updateLayerPadlockButtons();
        updateArpePadlockButton();
        updateArpeStepLeds();
        updateKeyboardForLayer();
    }

    void MorvantaEditor::showCurrentPresetInBrowser (int kind)
    {
        auto* browser = dynamic_cast<PresetBrowserWindow*> (getPresetBrowser (kind));

        if (browser == nullptr || browser->getCollection() == nullptr)
            return;

        // The initial preset has no file of its own: its folder is where the user goes on from.
        auto* collection = browser->getCollection();
        browser->showPath (processor.isInitialPreset (collection) ? processor.getCurrentPresetFolder (collection)
                                                                  : processor.getCurrentPresetPath (collection));
    }

    //==============================================================================
    void MorvantaEditor::applyKeyboardVisibility (bool visible)
    {
        if (visible == keyboardVisible)
            return;

        setKeyboardVisible (visible);

        // The page tells its listeners, this editor included, which then finds nothing to change.
        if (auto* page = dynamic_cast<MorvantaGUISettingsComponent*> (getGUISettingsPage()))
            page->keyboardVisible (visible, true);

        getPlugin().editorStateChanged();
    }

    void MorvantaEditor::keyboardVisibilityChanged (MorvantaGUISettingsComponent* page)
    {
        if (page == nullptr)
            return;

        // Only the setting for the next start: nothing is shown or hidden now.
        defaultKeyboardVisible = page->isDefaultKeyboardVisible();
        getPlugin().editorStateChanged();
    }

    void MorvantaEditor::keyboardVisibilityApplied (MorvantaGUISettingsComponent* page)
    {
        if (page != nullptr)
            applyKeyboardVisibility (page->isKeyboardVisible());
    }

    void MorvantaEditor::guiSettingsPageCreated()
    {
        auto* page = dynamic_cast<MorvantaGUISettingsComponent*> (getGUISettingsPage());

        if (page != nullptr && page != keyboardPage)
        {
            page->addKeyboardListener (this);
            keyboardPage = page;
        }
    }

    std::unique_ptr<juce::XmlElement> MorvantaEditor::createSettingsXml()
    {
        auto element = BasePluginEditor::createSettingsXml();
        addKeyboardChild (*element, defaultKeyboardVisible);
        return element;
    }

    void MorvantaEditor::loadSettingsXml (const juce::XmlElement& element)
    {
        BasePluginEditor::loadSettingsXml (element);

        if (! isSettingsTag (element))
            return;

        if (auto* keyboard = findKeyboardChild (element))
        {
            defaultKeyboardVisible = readVisible (*keyboard);
            applyKeyboardVisibility (defaultKeyboardVisible);
        }
    }

    std::unique_ptr<juce::XmlElement> MorvantaEditor::createStateXml()
    {
        auto element = BasePluginEditor::createStateXml();
        addKeyboardChild (*element, keyboardVisible);
        return element;
    }

    void MorvantaEditor::loadStateXml (const juce::XmlElement& element)
    {
        BasePluginEditor::loadStateXml (element);

        if (! isStateTag (element))
            return;

        if (auto* keyboard = findKeyboardChild (element))
            applyKeyboardVisibility (readVisible (*keyboard));
    }
}
