/*
 * Turns a skin element's tag into a widget by walking a fixed table of tags and creator functions.
 * The first matching row is used, the skin's widget count is charged, and the row's creator builds
 * the component. The new widget has only its name at this point; reading its element is left to
 * the caller.
 */
#include "gui/skin/SkinWidgetFactory.h"

#include "gui/ModulationMatrixComponent.h"
#include "gui/skin/GFXAnimation.h"
#include "gui/skin/GFXButton.h"
#include "gui/skin/GFXDisplay.h"
#include "gui/skin/GFXKnob.h"
#include "gui/skin/GFXMidiChannelDisplay.h"
#include "gui/skin/GFXMultiStateButton.h"
#include "gui/skin/GFXPanel.h"
#include "gui/skin/GFXRocker.h"
#include "gui/skin/GFXSwitch.h"
#include "gui/skin/GFXToggleButton.h"
#include "gui/skin/ImageMidiKeyboard.h"
#include "gui/skin/NoteDisplay.h"
#include "gui/skin/NumericDisplay.h"
#include "gui/skin/PatternNumberDisplay.h"
#include "gui/skin/Skin.h"
#include "gui/skin/TextInput.h"

namespace
{
    using Creator = std::unique_ptr<juce::Component> (*) (const juce::String& name, Skin& skin);

    // Fits any widget constructible from a name alone to the Creator signature, which is why the
    // skin goes unused. A widget that needs the skin to be built supplies its own function of that
    // signature, as the keyboard row does.
    template <typename Widget>
    std::unique_ptr<juce::Component> make (const juce::String& name, Skin&)
    {
        return std::make_unique<Widget> (name);
    }

    struct WidgetKind
    {
        const char* tag;
        Creator create;
    };

    // Tried in this order, first match wins. A new skin widget adds its line here.
    const WidgetKind widgetKinds[] = {
        { "Knob",             make<GFXKnob> },
        { "Switch",           make<GFXSwitch> },
        { "Button",           make<GFXButton> },
        { "ToggleButton",     make<GFXToggleButton> },
        { "MultiStateButton", make<GFXMultiStateButton> },
        { "Rocker",           make<GFXRocker> },
        { "Panel",            make<GFXPanel> },
        { "PitchBender",      make<PitchBender> },
        { "ModWheel",         make<ModWheel> },
        { "Animation",        make<GFXAnimation> },
        { "NumericDisplay",   make<NumericDisplay> },
        { "NoteDisplay",      make<NoteDisplay> },
        { "PatternNumberDisplay", make<PatternNumberDisplay> },
        { "MidiChannelDisplay", make<GFXMidiChannelDisplay> },
        { "Display",          make<GFXDisplay> },
        { "DisplayFloat",     make<GFXDisplayFloat> },
        { "TextInput",        make<TextInput> },
        { "MidiKeyboard",     ImageMidiKeyboard::createForSkin },
        { "ModulationMatrix", make<ModulationMatrixComponent> },
    };
}

// Null means either an unknown tag or a spent widget limit, so callers must check the result.
std::unique_ptr<juce::Component> SkinWidgetFactory::create (const juce::String& tagName, const juce::String& widgetName, Skin& skin)
{
    // Whole tags are compared, so "displayfloat" passes over the "Display" row and matches
    // "DisplayFloat". The reservation comes after the match, so unknown tags use up none of the
    // skin's widgets, and before creation, so nothing is built past the limit.
    for (const auto& kind : widgetKinds)
        if (tagName.equalsIgnoreCase (kind.tag))
            return skin.reserveWidget() ? kind.create (widgetName, skin) : nullptr;

    return nullptr;
}
