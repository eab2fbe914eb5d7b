/*
 * Extends the preset browser with a strip that shows the layers' key zones on a keyboard and two
 * rows of padlock buttons. Layer parameters, padlocks and note filters report to this component,
 * which copies their state into the keyboard and the buttons; clicks on padlocks go the other way,
 * to the processor. Parameter changes on the message thread are applied at once, while those from
 * other threads only set a flag. applyPendingChanges() takes up such flags, and the timer runs
 * only while the window is visible. The nested keyboard keeps a record per layer for its zone bars
 * and passes name and state on to a legend per layer.
 */
#include "editor/presets/GlobalPresetBrowserComponent.h"

#include "editor/presets/PresetBrowserArtwork.h"
#include "gui/DefaultLookAndFeel.h"
#include "processor/Morvanta.h"

namespace MORVANTA
{
    namespace
    {
        // Offsets from a layer's parameter base that the layout shows.
        constexpr int layerOnOffset = 5, zoneLowOffset = 7, zoneHighOffset = 8, presetNameOffset = 9;
        // The constructor, the destructor and applyPendingChanges() all walk this list. A new
        // offset needs a place here and a case in applyLayerParameter().
        constexpr int shownOffsets[] = { layerOnOffset, zoneLowOffset, zoneHighOffset, presetNameOffset };
        constexpr int lockSpacing = 5;

        // Layer 0 starts at 1000 and layer 7 at 8000; parameterValueChanged() does the reverse.
        int layerBase (int layer) { return 1000 * (layer + 1); }
    }

    GlobalPresetBrowserComponent::GlobalPresetBrowserComponent (Morvanta* p, PresetCollection* c)
        : PresetBrowserWindow (p, c), processor (p),
          layoutKeyboard (std::make_unique<LayersLayoutMidiKeyboard> (p->getKeyboardState()))
    {
        const auto strip = PresetBrowserArtwork::getPadlockStrip();
        // The strip holds two frames one above the other, so a button is half as high as the
        // image: a strip of 16 x 32 gives locks of 16 x 16.
        const int lockWidth = strip.getWidth(), lockHeight = strip.getHeight() / 2;

        numberRow.setSpacing (lockSpacing);
        timbreRow.setSpacing (lockSpacing);
        arpeRow.setSpacing (lockSpacing);

        for (int i = 0; i < numLayers; ++i)
        {
            auto* number = numberLabels.add (new juce::Label ({}, juce::String (i + 1)));
            number->setJustificationType (juce::Justification::centred);
            number->setBorderSize ({});
            // Numbers and locks share one width and one spacing, so each number stands above the
            // locks of its layer.
            number->setSize (lockWidth, 14);
            numberRow.addAndMakeVisible (number);

            for (auto [row, buttons, group] : { std::tuple (&timbreRow, &timbreLocks, &timbreGroup),
                                                std::tuple (&arpeRow, &arpeLocks, &arpeGroup) })
            {
                auto* button = buttons->add (new GFXToggleButton ("Lock " + juce::String (i + 1)));
                button->setFrameImage (strip, 2);
                button->setSize (lockWidth, lockHeight);
                button->setTriggeredOnMouseDown (true);
                button->setRadioGroup (group);
                button->addListener (this);
                row->addAndMakeVisible (button);
            }
        }

        for (auto* caption : { &layerCaption, &arpeCaption })
        {
            caption->setJustificationType (juce::Justification::centredBottom);
            caption->setBorderSize ({});
            // The captions take the width of the number row, so they are sized after the loop has
            // filled it.
            caption->setSize (numberRow.getWidth(), 16);
        }

        lockContent.addAndMakeVisible (numberRow);
        lockContent.addAndMakeVisible (layerCaption);
        lockContent.addAndMakeVisible (timbreRow);
        lockContent.addAndMakeVisible (arpeCaption);
        lockContent.addAndMakeVisible (arpeRow);
        lockPanel.setContentComponent (&lockContent, true);

        // The width is only a starting value; resized() replaces it with what the browser leaves
        // beside the lock panel.
        layoutKeyboard->setSize (400, keyboardHeight);
        stripRow.setSpacing (6);
        stripRow.addAndMakeVisible (*layoutKeyboard);
        stripRow.addAndMakeVisible (lockPanel);
        addAndMakeVisible (stripRow);

        processor->addTimbrePadlockListener (this);
        processor->addArpePadlockListener (this);

        auto& parameters = processor->getParameterManager();

        for (int i = 0; i < numLayers; ++i)
        {
            for (int offset : shownOffsets)
            {
                // Registered first and read second, so a change that comes between the two is not
                // missed.
                parameters.addController (layerBase (i) + offset, this);
                applyLayerParameter (i, offset);
            }

            processor->getNoteFilter (i).addListener (this);
            updateLockButton (&processor->getTimbrePadlock (i));
            updateLockButton (&processor->getArpePadlock (i));
        }

        updateActiveLayers();
        lookAndFeelChanged();
        // If the component became visible while the base class was being constructed, this
        // override was not called for it, so the timer is brought into line here.
        visibilityChanged();
    }

    void GlobalPresetBrowserComponent::visibilityChanged()
    {
        PresetBrowserWindow::visibilityChanged();

        if (! isVisible())
        {
            // A hidden window does no periodic work; changes that arrive meanwhile stay in the
            // flags until it is shown again.
            stopTimer();
            return;
        }

        // What changed while hidden shows at once.
        applyPendingChanges();
        startTimer (25);
    }

    GlobalPresetBrowserComponent::~GlobalPresetBrowserComponent()
    {
        // The timer stops and the registrations end while the members still exist. Every
        // registration the constructor made has its removal here, so a source that outlives this
        // window does not call into it.
        stopTimer();
        auto& parameters = processor->getParameterManager();

        for (int i = 0; i < numLayers; ++i)
        {
            processor->getNoteFilter (i).removeListener (this);

            for (int offset : shownOffsets)
                parameters.removeController (layerBase (i) + offset, this);
        }

        processor->removeArpePadlockListener (this);
        processor->removeTimbrePadlockListener (this);
    }

    //==============================================================================
    void GlobalPresetBrowserComponent::buttonClicked (juce::Button* button)
    {
        // The position in the array gives the layer. A button found in neither array belongs to
        // the base window and is handed on below.
        for (int i = 0; i < numLayers; ++i)
        {
            if (button == timbreLocks[i])
            {
                processor->setTimbrePadlock (i, button->getToggleState());
                return;
            }

            if (button == arpeLocks[i])
            {
                processor->setArpePadlock (i, button->getToggleState());
                return;
            }
        }

        PresetBrowserWindow::buttonClicked (button);
    }

    void GlobalPresetBrowserComponent::updateLockButton (ParameterPadlock* padlock)
    {
        // The padlock is recognised by its address, and one that belongs to no layer changes
        // nothing. Setting the state without a notification keeps the change from coming back
        // through buttonClicked() as if the user had made it.
        for (int i = 0; i < numLayers; ++i)
        {
            if (padlock == &processor->getTimbrePadlock (i))
                timbreLocks[i]->setToggleState (padlock->isEngaged(), juce::dontSendNotification);
            else if (padlock == &processor->getArpePadlock (i))
                arpeLocks[i]->setToggleState (padlock->isEngaged(), juce::dontSendNotification);
        }
    }

    void GlobalPresetBrowserComponent::parameterValueChanged (Parameter* parameter)
    {
        if (parameter == nullptr)
            return;

        const int index = parameter->getIndex();
        // Index 3007 gives layer 2 and offset 7, the low key of the third layer. An index below
        // 1000, such as 256, gives layer -1 and is dropped.
        const int layer = index / 1000 - 1, offset = index % 1000;

        if (layer < 0 || layer >= numLayers)
            return;

        // Controllers hear on the message thread; anything else waits for the timer.
        if (juce::MessageManager::existsAndIsCurrentThread())
            applyLayerParameter (layer, offset);
        else
            parametersChanged = true;
    }

    // Reads the parameter's present value instead of being handed one, so the same call serves the
    // first fill, a single change and a full reload. A missing parameter leaves the keyboard as it
    // is.
    void GlobalPresetBrowserComponent::applyLayerParameter (int layer, int offset)
    {
        auto* parameter = processor->getParameterManager().getParameter (layerBase (layer) + offset);

        if (parameter == nullptr)
            return;

        auto& keyboard = *layoutKeyboard;

        switch (offset)
        {
            case layerOnOffset:    keyboard.setLayerEnabled (layer, parameter->getBoolValue()); break;
            case zoneLowOffset:    keyboard.setLowKey (layer, parameter->getIntValue()); break;
            case zoneHighOffset:   keyboard.setHighKey (layer, parameter->getIntValue()); break;
            case presetNameOffset: keyboard.setLayerName (layer, parameter->getText()); break;
            default: break;
        }
    }

    void GlobalPresetBrowserComponent::updateActiveLayers()
    {
        // Asking every layer is cheap on the drawing side, as setLayerActive() repaints only when
        // the state differs.
        for (int i = 0; i < numLayers; ++i)
            layoutKeyboard->setLayerActive (i, processor->getNoteFilter (i).hasHeldNotes());
    }

    void GlobalPresetBrowserComponent::applyPendingChanges()
    {
        // The flag is cleared before the state is read. A change that arrives during the update
        // sets it again and is taken up by the next call; clearing it afterwards could lose that
        // change.
        if (notesChanged.exchange (false))
            updateActiveLayers();

        // The flag does not say which parameter changed, so all shown values of all layers are
        // read again.
        if (parametersChanged.exchange (false))
            for (int i = 0; i < numLayers; ++i)
                for (int offset : shownOffsets)
                    applyLayerParameter (i, offset);
    }

    //==============================================================================
    int GlobalPresetBrowserComponent::getBrowserBottomReserve (int browserHeight) const
    {
        // The strip needs its own height and 16 pixels more, but the reserve never exceeds the
        // height the browser has.
        return juce::jmin (keyboardHeight + 16, browserHeight);
    }

    void GlobalPresetBrowserComponent::resized()
    {
        PresetBrowserWindow::resized();

        if (layoutKeyboard == nullptr)
            return;

        // These bounds are set by the base layout, so it has to run first. For a browser 700 wide
        // and a lock panel of 150, the keyboard gets 700 - 150 - 6 = 544, which makes the strip
        // end level with the browser's right edge.
        const auto& browserBounds = getBrowser().getBounds();
        layoutKeyboard->setSize (juce::jmax (0, browserBounds.getWidth() - lockPanel.getWidth() - stripRow.getSpacing()), keyboardHeight);
        stripRow.setTopLeftPosition (browserBounds.getX(), browserBounds.getBottom());
    }

    void GlobalPresetBrowserComponent::lookAndFeelChanged()
    {
        PresetBrowserWindow::lookAndFeelChanged();

        // Under another look and feel the labels keep the fonts they have.
        if (auto* lf = dynamic_cast<DefaultLookAndFeel*> (&getLookAndFeel()))
        {
            for (auto* label : numberLabels)
                label->setFont (lf->getNormalFont());

            layerCaption.setFont (lf->getNormalFont());
            arpeCaption.setFont (lf->getNormalFont());
        }

        resized();
    }

    //==============================================================================
    GlobalPresetBrowserComponent::LayersLayoutMidiKeyboard::LayersLayoutMidiKeyboard (juce::MidiKeyboardState& state)
        : keyboard (state, juce::MidiKeyboardComponent::horizontalKeyboard)
    {
        // The full MIDI range is shown, so any valid zone key has a rectangle to measure from.
        keyboard.setAvailableRange (0, 127);
        keyboard.setScrollButtonsVisible (false);
        keyboard.setWantsKeyboardFocus (false);
        addAndMakeVisible (keyboard);

        for (int i = 0; i < 8; ++i)
            addAndMakeVisible (legends.add (new LayerLegend (*this, i)));
    }

    GlobalPresetBrowserComponent::LayersLayoutMidiKeyboard::~LayersLayoutMidiKeyboard() = default;

    juce::Colour GlobalPresetBrowserComponent::LayersLayoutMidiKeyboard::getLayerColour (int layer)
    {
        static const juce::Colour colours[] = { juce::Colours::red, juce::Colour (0xFF008000), juce::Colour (0xFF0000FF),
                                                juce::Colour (0xFFFFA500), juce::Colour (0xFF00FFFF), juce::Colour (0xFFFF00FF),
                                                juce::Colour (0xFFA52A2A), juce::Colour (0xFFFFC0CB) };
        // The mask keeps the index inside the eight colours: layer 8 wraps round to the first.
        return colours[layer & 7];
    }

    void GlobalPresetBrowserComponent::LayersLayoutMidiKeyboard::setLayerActive (int layer, bool active)
    {
        // This is called for all layers whenever held notes change, so an unchanged state returns
        // before any repaint.
        if (! juce::isPositiveAndBelow (layer, 8) || layers[(size_t) layer].active == active)
            return;

        // The state is held twice, in the layer's record and in its legend, which paints on its
        // own; both have to be set together.
        layers[(size_t) layer].active = legends[layer]->active = active;
        legends[layer]->repaint();
        repaint();
    }

    void GlobalPresetBrowserComponent::LayersLayoutMidiKeyboard::setLayerName (int layer, const juce::String& name)
    {
        if (! juce::isPositiveAndBelow (layer, 8))
            return;

        layers[(size_t) layer].name = legends[layer]->name = name;
        legends[layer]->repaint();
        repaint();
    }

    void GlobalPresetBrowserComponent::LayersLayoutMidiKeyboard::setLayerEnabled (int layer, bool enabled)
    {
        if (! juce::isPositiveAndBelow (layer, 8))
            return;

        layers[(size_t) layer].enabled = legends[layer]->enabled = enabled;

        // A disabled layer has no bar. Left as the hovered one, it would keep the bars of all
        // other layers dimmed with none highlighted.
        if (! enabled && hoveredLayer == layer)
            hoveredLayer = -1;

        legends[layer]->repaint();
        repaint();
    }

    void GlobalPresetBrowserComponent::LayersLayoutMidiKeyboard::setLowKey (int layer, int key)  { setZoneKey (layer, key, false); }
    void GlobalPresetBrowserComponent::LayersLayoutMidiKeyboard::setHighKey (int layer, int key) { setZoneKey (layer, key, true); }

    void GlobalPresetBrowserComponent::LayersLayoutMidiKeyboard::setZoneKey (int layer, int key, bool high)
    {
        // A key outside 0 to 127 is ignored and the old one stays, since the zone is later
        // measured from that key's rectangle.
        if (! juce::isPositiveAndBelow (layer, 8) || ! juce::isPositiveAndNotGreaterThan (key, 127))
            return;

        auto& l = layers[(size_t) layer];
        (high ? l.highKey : l.lowKey) = key;

        // Low and high arrive one at a time and may cross for a moment or for good. With a zone of
        // 60 to 72, a low key of 80 gives 72 to 80, so the low key is never above the high one
        // when the bars are drawn.
        if (l.lowKey > l.highKey)
            std::swap (l.lowKey, l.highKey);

        repaint();
    }

    void GlobalPresetBrowserComponent::LayersLayoutMidiKeyboard::setHoveredLayer (int layer)
    {
        // The value -1 stands for no hovered layer.
        if (hoveredLayer != layer)
        {
            hoveredLayer = layer;
            repaint();
        }
    }

    juce::Range<int> GlobalPresetBrowserComponent::LayersLayoutMidiKeyboard::getZoneSpan (int layer) const
    {
        const auto& l = layers[(size_t) (layer & 7)];
        // Key rectangles are relative to the inner keyboard, so its x is added. With the keyboard
        // at x 1, a low key starting at 100.6 and a high key ending at 240.2, the span runs from
        // 101 to 242. The start stays at 1 or more, clear of the left frame line, and the end is
        // never before the start, so the length cannot be negative.
        const int x1 = juce::jmax (1, keyboard.getX() + (int) keyboard.getRectangleForKey (l.lowKey).getX());
        const int x2 = keyboard.getX() + (int) std::ceil (keyboard.getRectangleForKey (l.highKey).getRight());
        return { x1, juce::jmax (x1, x2) };
    }

    void GlobalPresetBrowserComponent::LayersLayoutMidiKeyboard::resized()
    {
        // The 52 pixels left below hold the zone bars and the legends. In a component 130 high the
        // keyboard is 78 high and ends at 79.
        keyboard.setBounds (1, 1, getWidth() - 1, juce::jmax (0, getHeight() - 52));
        keyboard.recalculateKeyWidth();

        // Whole-number division can leave a few pixels free on the right: a width of 805 gives
        // eight legends of 100 and 5 unused.
        const int legendWidth = getWidth() / 8;

        for (int i = 0; i < legends.size(); ++i)
            legends[i]->setBounds (i * legendWidth, getHeight() - legendHeight, legendWidth, legendHeight);
    }

    void GlobalPresetBrowserComponent::LayersLayoutMidiKeyboard::paint (juce::Graphics& g)
    {
        const int b = keyboard.getBottom();
        const int w = getWidth(), h = getHeight();

        g.setColour (findColour (juce::MidiKeyboardComponent::whiteNoteColourId));
        // Fills the band for the zone bars. At a height of 130 it covers rows 80 to 112, just
        // above the frame's bottom line at 113.
        g.fillRect (0, b + 1, w, h - 19 - keyboard.getHeight());

        g.setColour (findColour (juce::MidiKeyboardComponent::keySeparatorLineColourId));
        g.drawRect (0, 0, w, h - 16, 1);

        // Continues the key edges down through the band, so a bar can be read against the keys
        // above it. Note 0 is left out because the frame already marks the left edge.
        for (int note = 1; note < 128; ++note)
        {
            const bool black = juce::MidiMessage::isMidiNoteBlack (note);
            const int x = keyboard.getX() + (int) keyboard.getRectangleForKey (note).getX() - (black ? 0 : 1);
            g.drawVerticalLine (x, (float) b + 1.0f, (float) h - 17.0f);
        }

        g.drawHorizontalLine (b, 0.0f, (float) w);

        for (int i = 0; i < 8; ++i)
        {
            const auto& l = layers[(size_t) i];

            if (! l.enabled)
                continue;

            const auto span = getZoneSpan (i);
            const auto colour = getLayerColour (i);

            // With nothing hovered, each layer has a lane of 4 pixels, 3 of bar and 1 of gap, so
            // overlapping zones stay visible: layer 2 is drawn at b + 10.
            if (hoveredLayer < 0)
            {
                g.setColour (colour);
                g.fillRect (span.getStart(), b + 2 + 4 * i, span.getLength(), 3);
            }
            else if (hoveredLayer == i)
            {
                // The box spans all eight lanes: 8 * 4 less the last gap is 31. Layers with a
                // higher index are painted later, so their dimmed bars lie over it.
                const juce::Rectangle<float> box ((float) span.getStart(), (float) b + 2.0f, (float) span.getLength(), 31.0f);
                g.setColour (colour.withAlpha (0.85f));
                g.fillRoundedRectangle (box, 4.0f);
                g.setColour (juce::Colour (0xF0000000));
                g.drawRoundedRectangle (box, 4.0f, 1.0f);
            }
            else
            {
                // The other layers keep their lanes at 0.3 of their opacity, so the hovered zone
                // stands out but can still be compared with them.
                g.setColour (colour.withMultipliedAlpha (0.3f));
                g.fillRect (span.getStart(), b + 2 + 4 * i, span.getLength(), 3);
            }
        }
    }

    //==============================================================================
    GlobalPresetBrowserComponent::LayersLayoutMidiKeyboard::LayerLegend::LayerLegend (LayersLayoutMidiKeyboard& o, int i)
        : owner (o), index (i)
    {
        // Stored as a component colour, which paint() looks up by its id, so the square matches
        // the layer's bar.
        setColour (legendColourId, getLayerColour (i));
    }

    juce::String GlobalPresetBrowserComponent::LayersLayoutMidiKeyboard::LayerLegend::getDisplayText() const
    {
        return name.isEmpty() ? juce::String ("- empty -") : name;
    }

    juce::Font GlobalPresetBrowserComponent::LayersLayoutMidiKeyboard::LayerLegend::getTextFont() const
    {
        auto font = juce::Font ("Tahoma", (float) legendFontHeight, juce::Font::plain);
        // The underline, together with the thicker frame in paint(), marks a layer with held
        // notes.
        font.setUnderline (active);
        return font;
    }

    void GlobalPresetBrowserComponent::LayersLayoutMidiKeyboard::LayerLegend::paint (juce::Graphics& g)
    {
        const int h = getHeight();
        const juce::Rectangle<int> square (0, 0, h, h);

        // A disabled layer shows a grey square with a half-transparent frame, but its name is
        // still drawn.
        g.setColour (enabled ? findColour (legendColourId) : juce::Colour (0xFF808080));
        g.fillRect (square);
        g.setColour (juce::Colours::black.withAlpha (enabled ? 1.0f : 0.5f));
        g.drawRect (square, active ? 3 : 1);

        g.setFont (getTextFont());
        g.setColour (juce::Colours::black);
        // The text keeps 3 pixels clear of the square and of the right edge: in a legend 100 wide
        // and 14 high it starts at 17 and ends at 97.
        g.drawText (getDisplayText(), h + 3, 0, getWidth() - 6 - h, h, juce::Justification::centredLeft, true);
    }

    void GlobalPresetBrowserComponent::LayersLayoutMidiKeyboard::LayerLegend::mouseEnter (const juce::MouseEvent&)
    {
        // A disabled layer has no bar to highlight, so hovering over its legend leaves the others
        // undimmed.
        if (enabled)
            owner.setHoveredLayer (index);

        repaint();
    }

    void GlobalPresetBrowserComponent::LayersLayoutMidiKeyboard::LayerLegend::mouseExit (const juce::MouseEvent&)
    {
        // JUCE sends the exit of one component before the enter of the next, so moving between
        // legends clears the old layer first and does not undo the new one.
        owner.setHoveredLayer (-1);
        repaint();
    }
}
