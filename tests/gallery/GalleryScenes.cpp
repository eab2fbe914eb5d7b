/*
 * Sets up a made-up plug-in editor from the real windows, panels and look-and-feel, and turns it
 * into images. A Scene holds a painted backdrop with three overlays; a show method hides them,
 * brings up one, and render() then takes a snapshot of the backdrop. The look-and-feel must be
 * installed before any control is built, because sizes are measured from text, and it is taken out
 * again at the end. Controls belong to the shared parts array, while rows, panels and pages just
 * parent them. The icon sheet is drawn separately and needs no Scene.
 */
#include "gallery/GalleryScenes.h"

#include "gui/Artwork.h"
#include "gui/EmbeddedFonts.h"
#include "gui/IconLibrary.h"

#include <cmath>

namespace Gallery
{
namespace
{
    const juce::Colour accent (DefaultLookAndFeel::accentColour);

    // Hands the component to parts, which will delete it, and returns it with its own type so that
    // controls can be made in the middle of an expression. Adding it to a parent afterwards does
    // not transfer ownership.
    template <typename ComponentType>
    ComponentType* own (juce::OwnedArray<juce::Component>& parts, ComponentType* component)
    {
        parts.add (component);
        return component;
    }

    // Expects a value from 0 to 1 and a square area, as the radius comes from the width alone.
    // Angles are radians clockwise from twelve o'clock: 0 gives -2.35 at the lower left, 0.5 gives
    // 0, straight up, and 1 gives 2.35 at the lower right.
    void drawKnob (juce::Graphics& g, juce::Rectangle<float> area, float value)
    {
        constexpr float start = -2.35f, end = 2.35f;
        const auto centre = area.getCentre();
        const float radius = area.getWidth() * 0.5f;

        g.setColour (juce::Colour (0xFF151617));
        g.fillEllipse (area.reduced (4.0f));
        g.setColour (juce::Colour (0xFF5A5D62));
        g.drawEllipse (area.reduced (4.0f), 1.0f);

        juce::Path track, arc;
        // The radius is cut by half the 3-pixel stroke, so that the outer edge of the ring stays
        // inside the area.
        track.addCentredArc (centre.x, centre.y, radius - 1.5f, radius - 1.5f, 0.0f, start, end, true);
        arc.addCentredArc (centre.x, centre.y, radius - 1.5f, radius - 1.5f, 0.0f, start, start + (end - start) * value, true);
        g.setColour (juce::Colour (0xFF101112));
        g.strokePath (track, juce::PathStrokeType (3.0f));
        g.setColour (accent);
        g.strokePath (arc, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        const float angle = start + (end - start) * value;
        // Since the angle starts at the top and y grows downwards, x takes the sine and y
        // subtracts the cosine. For a 56-pixel knob at 0.5 the tip lies 28 - 9 = 19 pixels
        // straight above the centre.
        const juce::Point<float> tip (centre.x + std::sin (angle) * (radius - 9.0f), centre.y - std::cos (angle) * (radius - 9.0f));
        g.setColour (juce::Colours::white);
        g.drawLine ({ centre, tip }, 2.0f);
    }

    // Here selected is an item id and not an index: ids start at 1, because a ComboBox uses 0 for
    // no selection. With Economy, Standard and High, 2 selects Standard.
    juce::ComboBox* makeCombo (juce::OwnedArray<juce::Component>& parts, juce::StringArray items, int selected, int width = 150)
    {
        auto* box = own (parts, new juce::ComboBox());
        box->addItemList (items, 1);
        box->setSelectedId (selected, juce::dontSendNotification);
        box->setSize (width, 22);
        return box;
    }

    juce::ToggleButton* makeToggle (juce::OwnedArray<juce::Component>& parts, const juce::String& text, bool on)
    {
        auto* toggle = own (parts, new juce::ToggleButton (text));
        toggle->setToggleState (on, juce::dontSendNotification);
        toggle->setSize (150, 22);
        return toggle;
    }

    juce::Slider* makeSlider (juce::OwnedArray<juce::Component>& parts, double min, double max, double value)
    {
        auto* slider = own (parts, new juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox));
        // The range has to come before the value. A new slider runs from 0 to 10, so a value of 16
        // set first would be cut to 10.
        slider->setRange (min, max, 1.0);
        slider->setValue (value, juce::dontSendNotification);
        slider->setSize (150, 22);
        return slider;
    }
}

//==============================================================================
Backdrop::Backdrop()
{
    // Calls resized() at once. That works because the status bar is a member and already exists,
    // though it is not a child yet.
    setSize (width, height);
    statusBar.showMessage (Scene::statusMessage, 6);
    addAndMakeVisible (statusBar);
}

// Ends where the status bar begins, so it is right only after resized() has placed the bar.
// paint() fills this same area.
juce::Rectangle<int> Backdrop::getModalArea() const
{
    return { 0, 0, getWidth(), statusBar.getY() };
}

void Backdrop::resized()
{
    // The status bar's height comes from the look-and-feel.
    const int barHeight = statusBar.getHeight();
    statusBar.setBounds (0, getHeight() - barHeight, getWidth(), barHeight);
}

void Backdrop::childBoundsChanged (juce::Component* child)
{
    // Puts the bar back at the bottom when it changes its own height. The setBounds() in resized()
    // may lead back here, but then the bottom and width match and nothing more happens.
    if (child == &statusBar && (statusBar.getBottom() != getHeight() || statusBar.getWidth() != getWidth()))
        resized();
}

void Backdrop::paint (juce::Graphics& g)
{
    auto area = getModalArea();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF3C3F43), 0.0f, 0.0f,
                                             juce::Colour (0xFF202123), 0.0f, (float) area.getHeight(), false));
    g.fillRect (area);

    // From here on area shrinks as strips are cut from it: the header first, then the keyboard,
    // and the knobs get the rest. The gradient above needs the full height and so comes before
    // this.
    auto header = area.removeFromTop (46);
    g.setColour (juce::Colour (0xFF151618));
    g.fillRect (header);
    g.setColour (accent);
    // Takes the accent line off the header as well, so the texts below are centred in the
    // remaining 44 pixels.
    g.fillRect (header.removeFromBottom (2));
    g.setFont (EmbeddedFonts::makeFont (22.0f, true));
    g.drawText ("PLIX-562", header.reduced (16, 0), juce::Justification::centredLeft, false);
    g.setColour (juce::Colours::white.withAlpha (0.7f));
    g.setFont (EmbeddedFonts::makeFont (13.0f));
    g.drawText ("Layer 1   Warm Pad", header.reduced (16, 0), juce::Justification::centredRight, false);

    // Must hold as many names as the knob loop has passes, 16. They fill two rows of eight: index
    // 9, LFO Depth, lands in the second column of the second row.
    static const char* const names[] = { "Cutoff", "Resonance", "Env Amount", "Drive", "Attack", "Decay", "Sustain", "Release",
                                         "LFO Rate", "LFO Depth", "Detune", "Spread", "Chorus", "Delay", "Reverb", "Volume" };

    auto keyboard = area.removeFromBottom (70).reduced (16, 8);
    auto knobs = area.reduced (24, 18);
    const int cellW = knobs.getWidth() / 8, cellH = knobs.getHeight() / 2;

    for (int i = 0; i < 16; ++i)
    {
        const auto cell = juce::Rectangle<int> (knobs.getX() + (i % 8) * cellW, knobs.getY() + (i / 8) * cellH, cellW, cellH);
        // Moved up to make room for the name. Measured from the centre of the cell, the knob runs
        // from -40 to +16 and its name from +20 to +36.
        const auto knob = cell.withSizeKeepingCentre (56, 56).translated (0, -12).toFloat();
        // Gives varied but repeatable settings: 0.17, 0.54, 0.91, then 1.28 wrapped to 0.28. The
        // wrap keeps them in the range drawKnob() expects.
        drawKnob (g, knob, (float) std::fmod (0.17 + 0.37 * i, 1.0));

        g.setColour (juce::Colours::white.withAlpha (0.8f));
        g.drawText (names[i], cell.getX(), (int) knob.getBottom() + 4, cell.getWidth(), 16, juce::Justification::centred, false);
    }

    // A strip of piano keys.
    const int keyCount = 36;
    // Kept as a float and multiplied by the key number, so that rounding does not add up along the
    // strip.
    const float keyWidth = (float) keyboard.getWidth() / (float) keyCount;

    g.setColour (juce::Colour (0xFFF4F4F4));
    g.fillRect (keyboard);

    for (int k = 0; k < keyCount; ++k)
    {
        const float x = (float) keyboard.getX() + (float) k * keyWidth;
        g.setColour (juce::Colour (0xFF8A8A8A));
        g.drawVerticalLine ((int) x, (float) keyboard.getY(), (float) keyboard.getBottom());

        // Counts white keys from C. Numbers 2 and 6 are E and B, which have no black key to their
        // right. The others get one from 0.65 to 1.35 key widths, across the border to the next
        // key.
        const int inOctave = k % 7;

        if (inOctave != 2 && inOctave != 6)
        {
            g.setColour (juce::Colour (0xFF1A1A1A));
            g.fillRect (juce::Rectangle<float> (x + keyWidth * 0.65f, (float) keyboard.getY(), keyWidth * 0.7f,
                                                (float) keyboard.getHeight() * 0.6f));
        }
    }
}

//==============================================================================
NameEntryWindow::NameEntryWindow()
    : WindowComponent ("NameEntryWindow")
{
    setTitle ("Rename Preset");
    editor.setText ("Warm Pad 2", false);
    editor.setSize (220, 22);
    label.fitToText (22);

    for (auto* button : { &okButton, &cancelButton })
    {
        // Fits the button to its text first, then widens it to at least 70: a width of 48 becomes
        // 70, while 95 stays.
        button->changeWidthToFitText (22);
        button->setSize (juce::jmax (70, button->getWidth()), 22);
        buttons.addAndMakeVisible (button);
    }

    buttons.setSpacing (6);

    addAndMakeVisible (label);
    addAndMakeVisible (editor);
    addAndMakeVisible (buttons);
    // Reads the sizes of the children, so it must come after they are set. The 8 between label and
    // editor appears again in resized(), and the two have to change together.
    setContentSize (label.getWidth() + 8 + editor.getWidth(), 22 + 14 + buttons.getHeight());
}

void NameEntryWindow::resized()
{
    WindowComponent::resized();
    auto area = getContentArea();
    label.setTopLeftPosition (area.getX(), area.getY());
    editor.setTopLeftPosition (area.getX() + label.getWidth() + 8, area.getY());
    // Placed from the bottom right. At the height asked for in the constructor, this leaves the
    // 14-pixel gap below the editor.
    buttons.setTopRightPosition (area.getRight(), area.getBottom() - buttons.getHeight());
}

//==============================================================================
Scene::Scene()
{
    // As the editor does: JUCE's own default fonts (toggle buttons, text
    // editors) resolve to the embedded family too.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    // Typefaces cached earlier would otherwise stay in use; clearing them makes fonts resolve
    // again through the new default.
    juce::Typeface::clearTypefaceCache();
    backdrop.setLookAndFeel (&lookAndFeel);
    backdrop.setVisible (true);

    options = std::make_unique<OptionsWindow> ("OptionsWindow");
    options->setTitle ("Options");
    // Added without being made visible, like the other two overlays; the show methods bring them
    // up.
    backdrop.addChildComponent (*options);

    const char* const pageNames[] = { "Processing", "Inputs & Outputs", "Skin" };
    int pageWidth = 0, pageHeight = 0;

    for (int i = 0; i < 3; ++i)
    {
        // Measured before the tabs take the page and give it their content area.
        auto* page = makePage (i);
        // Collects the largest width and height separately, so the window will fit whichever page
        // is shown.
        pageWidth = juce::jmax (pageWidth, page->getWidth());
        pageHeight = juce::jmax (pageHeight, page->getHeight());
        options->addPage (pageNames[i], page, i);
    }

    const int indent = options->getTabs().getContentIndent();
    // The indent counts on both sides, and the tab bar adds to the height. If the widest page had
    // 500 pixels and the indent were 4, the content would be 508 wide.
    options->setContentSize (pageWidth + 2 * indent, pageHeight + options->getTabs().getTabBarDepth() + 2 * indent);

    alert = Qir::AlertWindow::createSaveOverwriteDiscard ("Plix-562", alertMessage, nullptr);
    backdrop.addChildComponent (*alert);

    nameEntry = std::make_unique<NameEntryWindow>();
    backdrop.addChildComponent (*nameEntry);
}

Scene::~Scene()
{
    // Overlays first: they sit in layers parented to the backdrop.
    nameEntry.reset();
    alert.reset();
    options.reset();
    // The look-and-feel is a member of this object, so nothing may still point to it once the
    // Scene is gone.
    backdrop.setLookAndFeel (nullptr);
    // The default is global to the process. Two Scenes alive together would therefore disturb each
    // other: the first to go resets the default for the one that remains.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();
}

// Works in two passes, because the label column can be set only when the widest label is known.
// With label widths of 42, 60 and 85, all become 85, and the controls line up behind them.
PanelComponent* Scene::makePanel (const juce::String& title, std::initializer_list<std::pair<juce::String, juce::Component*>> rows)
{
    auto* column = own (parts, new ComponentRow (ComponentRow::vertical, ComponentRow::alignStart));
    column->setSpacing (6);

    int labelWidth = 0;
    juce::Array<HardLabel*> labels;

    for (const auto& [text, control] : rows)
    {
        auto* label = own (parts, new HardLabel ({}, text));
        // The label has no parent yet to take a look-and-feel from, so it gets one directly,
        // before its text is measured.
        label->setLookAndFeel (&lookAndFeel);
        label->fitToText (22);
        labelWidth = juce::jmax (labelWidth, label->getWidth());
        labels.add (label);
    }

    int index = 0;

    for (const auto& [text, control] : rows)
    {
        auto* row = own (parts, new ComponentRow (ComponentRow::horizontal, ComponentRow::alignCentre));
        row->setSpacing (8);
        // Stays in step with the rows, because the first pass added one label for each entry of
        // the same list.
        auto* label = labels[index++];
        label->setSize (labelWidth, label->getHeight());
        row->addAndMakeVisible (label);
        row->addAndMakeVisible (control);
        column->addAndMakeVisible (row);
    }

    auto* panel = own (parts, new PanelComponent (title));
    panel->setLookAndFeel (&lookAndFeel);
    // Comes last, when the column already holds its rows.
    panel->setContentComponent (column, true);
    return panel;
}

// The index must follow the order of pageNames in the constructor: 0 is Processing, 1 is Inputs &
// Outputs, and anything else builds the Skin page.
juce::Component* Scene::makePage (int index)
{
    auto* page = own (parts, new juce::Component());
    auto* panels = own (parts, new ComponentRow (ComponentRow::horizontal, ComponentRow::alignStart));
    panels->setSpacing (10);

    if (index == 0)
    {
        panels->addAndMakeVisible (makePanel ("Real-time rendering", {
            { "Quality", makeCombo (parts, { "Economy", "Standard", "High" }, 2) },
            { "Multi-core", makeToggle (parts, "Use all cores", true) },
            { "Voices per layer", makeSlider (parts, 1, 32, 16) } }));

        panels->addAndMakeVisible (makePanel ("Offline rendering", {
            { "Quality", makeCombo (parts, { "Economy", "Standard", "High", "Best" }, 4) },
            { "Retrigger", makeCombo (parts, { "Off", "Legato", "Always" }, 2) } }));
    }
    else if (index == 1)
    {
        panels->addAndMakeVisible (makePanel ("MIDI channels", {
            { "Layer 1", makeCombo (parts, { "Omni", "Ch 1", "Ch 2" }, 1, 110) },
            { "Layer 2", makeCombo (parts, { "Omni", "Ch 1", "Ch 2" }, 2, 110) },
            { "Layer 3", makeCombo (parts, { "Omni", "Ch 1", "Ch 2" }, 3, 110) },
            { "Layer 4", makeCombo (parts, { "Omni", "Ch 1", "Ch 2" }, 1, 110) } }));

        panels->addAndMakeVisible (makePanel ("Audio outputs", {
            { "Layer 1", makeCombo (parts, { "Out 1/2", "Out 3/4", "Out 5/6" }, 1, 110) },
            { "Layer 2", makeCombo (parts, { "Out 1/2", "Out 3/4", "Out 5/6" }, 2, 110) },
            { "Reverb", makeCombo (parts, { "Out 1/2", "Out 3/4", "Out 5/6" }, 1, 110) },
            { "Delay", makeCombo (parts, { "Out 1/2", "Out 3/4", "Out 5/6" }, 3, 110) } }));
    }
    else
    {
        // release() gives up the returned smart pointer's ownership and parts takes over. Without
        // it the button would be deleted at the end of the statement.
        auto* install = own (parts, lookAndFeel.createTextButton ("Install skin...").release());
        auto* remove = own (parts, lookAndFeel.createTextButton ("Remove").release());
        // Wraps the two buttons into one component, since makePanel() takes a single control per
        // row.
        auto* buttonRow = own (parts, new ComponentRow (ComponentRow::horizontal, ComponentRow::alignCentre));
        buttonRow->setSpacing (6);
        buttonRow->addAndMakeVisible (install);
        buttonRow->addAndMakeVisible (remove);

        panels->addAndMakeVisible (makePanel ("Skin", {
            { "Current skin", makeCombo (parts, { "Default", "Default (large)" }, 1) },
            { "Packages", buttonRow },
            { "Status bar", makeToggle (parts, "Show messages", true) } }));

        panels->addAndMakeVisible (makePanel ("Keyboard", {
            { "Octaves", makeSlider (parts, 2, 8, 5) },
            { "Velocity", makeToggle (parts, "From mouse position", false) } }));
    }

    panels->setTopLeftPosition (4, 6);
    page->addAndMakeVisible (panels);
    // The panels start at 4, 6, so adding 8 and 12 leaves the same margins at the right and
    // bottom: panels of 400 by 150 make a page of 408 by 162. The constructor sizes the window
    // from this.
    page->setSize (panels->getWidth() + 8, panels->getHeight() + 12);
    return page;
}

// Run first by every show method, so that one overlay at most is up in an image. hide() is
// therefore also called on overlays that are not showing.
void Scene::hideAll()
{
    options->hide();
    alert->hide();
    nameEntry->hide();
}

void Scene::showOptions (int tabIndex)
{
    hideAll();
    // Picks the page before the window appears; the index is the order of addPage(), 0 to 2.
    options->getTabs().setCurrentTabIndex (tabIndex);
    options->show();
}

void Scene::showAlert()
{
    hideAll();
    alert->show();
}

void Scene::showNameEntry()
{
    hideAll();
    nameEntry->show();
}

juce::Image Scene::render()
{
    // Draws the backdrop with its visible children at scale 1, so the image has the backdrop's
    // size in pixels. No window on the desktop is needed.
    return backdrop.createComponentSnapshot (backdrop.getLocalBounds(), true, 1.0f);
}

//==============================================================================
juce::Image renderIconSheet (DefaultLookAndFeel& lf)
{
    constexpr int cell = 44, columns = 10;
    // Rounds up, so a part-filled last row still gets its space: 23 icons give (23 + 9) / 10 = 3
    // rows.
    const int iconRows = (IconLibrary::numIcons + columns - 1) / columns;
    // Leaves two rows of 54 for the image buttons and 52 for the bottom strip. That holds 18
    // buttons at nine a row; a nineteenth would start a third row and run into the strip.
    const int width = cell * columns, height = cell * iconRows + 2 * 54 + 52;

    // A software image keeps its pixels in ordinary memory, whatever the platform's native image
    // type is.
    juce::Image sheet (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xFFC5C5C5));
    g.setFont (EmbeddedFonts::makeFont (11.0f));

    for (int id = 0; id < IconLibrary::numIcons; ++id)
    {
        auto area = juce::Rectangle<int> ((id % columns) * cell, (id / columns) * cell, cell, cell);

        // An id without a drawable shows just its number. The icon gets 28 by 26 pixels, from 4 to
        // 30 down the cell, and the number takes the last 12, from 32 to 44.
        if (auto icon = DefaultLookAndFeel::createIconDrawable (id))
            icon->drawWithin (g, area.reduced (8, 4).withTrimmedBottom (10).toFloat(), juce::RectanglePlacement::centred, 1.0f);

        g.setColour (juce::Colour (0xFF5B5B5B));
        g.drawText (juce::String (id), area.removeFromBottom (12), juce::Justification::centred, false);
    }

    // Image-button pairs of both sizes: normal above, under the mouse below.
    int buttonIndex = 0;
    const int pairTop = iconRows * cell + 6;

    for (int id = 0; id < IconLibrary::numIcons; ++id)
    {
        if (! Artwork::hasIconButtonImages (id))
            continue;

        const int x = 4 + (buttonIndex % 9) * 48;
        const int y = pairTop + (buttonIndex / 9) * 54;
        // Counts the ids that have images, not the ids passed over, so the pairs stand without
        // gaps. Number 10 goes to x = 4 + 48 = 52 in the second row.
        ++buttonIndex;

        g.drawImageAt (Artwork::getIconButtonImage (id, 1, false), x, y + 3);
        g.drawImageAt (Artwork::getIconButtonImage (id, 1, true), x, y + 27);
        g.drawImageAt (Artwork::getIconButtonImage (id, 2, false), x + 20, y);
        g.drawImageAt (Artwork::getIconButtonImage (id, 2, true), x + 20, y + 24);
    }

    // Moved on by the loop below and not reset: after four images it is 84, and the close buttons
    // and text buttons are placed from there, at 90, 122 and 164.
    int x = 4;
    const int y = height - 40;

    for (int n = 1; n <= 4; ++n, x += 20)
        g.drawImageAt (Artwork::getSmallImage (n), x, y + 6);

    g.drawImageAt (Artwork::getCloseButtonImage (false), x + 6, y);
    g.drawImageAt (Artwork::getCloseButtonImage (true), x + 38, y);

    auto normal = lf.createTextButtonOfSize ("Text button", 1);
    auto large = lf.createTextButtonOfSize ("Large button", 2);
    // These buttons have no parent to inherit from, so they need the look-and-feel set before
    // their snapshots are taken.
    normal->setLookAndFeel (&lf);
    large->setLookAndFeel (&lf);
    // Shows the large button in its switched-on state, beside the normal one in its off state.
    large->setToggleState (true, juce::dontSendNotification);

    g.drawImageAt (normal->createComponentSnapshot (normal->getLocalBounds()), x + 80, y + 4);
    g.drawImageAt (large->createComponentSnapshot (large->getLocalBounds()), x + 90 + normal->getWidth(), y + 2);
    normal->setLookAndFeel (nullptr);
    large->setLookAndFeel (nullptr);

    return sheet;
}
}
