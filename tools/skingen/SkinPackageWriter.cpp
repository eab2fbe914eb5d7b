/*
 * Turns a tree of panels and widgets into a skin package: an XML description, the painted images
 * it names, and two thumbnails. Construction does the main work, walking the tree once to write
 * elements and paint images into a shared map from file name to image. The compose methods then
 * draw the editor from those images and some directly drawn text, so they rely on the lookups
 * filled by that walk. Writing a package only packs the finished text and images, and can be
 * repeated. Both the walk and the drawing convert compact units with the same rounding, which
 * keeps image sizes and places in step.
 */
#include "SkinPackageWriter.h"

#include <juce_cryptography/juce_cryptography.h>

namespace skingen
{
namespace
{
    // The parent owns the new element, so the returned pointer is valid only while the parent
    // lives.
    juce::XmlElement* child (juce::XmlElement& parent, const juce::String& tag)
    {
        return parent.createNewChildElement (tag);
    }

    // Appends new children at each call, so it must run once per element, after the rectangle has
    // its final value. Positions are relative to the enclosing panel, not to the skin.
    void setRect (juce::XmlElement& e, juce::Rectangle<int> r)
    {
        auto* size = child (e, "size");
        size->setAttribute ("width", r.getWidth());
        size->setAttribute ("height", r.getHeight());
        auto* pos = child (e, "pos");
        pos->setAttribute ("left", r.getX());
        pos->setAttribute ("top", r.getY());
    }

    // Whatever changes the look of a strip has to be in this key, or a second widget would be
    // given the picture painted for the first. A plain 40 x 40 knob with no text and no states
    // gives "0_40x40__".
    juce::String keyOf (const Widget& w, juce::Rectangle<int> r)
    {
        // Widgets that look alike share one strip.
        juce::String key;
        key << (int) w.art << "_" << r.getWidth() << "x" << r.getHeight() << "_" << w.text << "_" << w.states.joinIntoString ("|")
            << (isBipolar (w.param) ? "_bi" : "")
            << (w.name.containsIgnoreCase ("Clip") ? "_clip" : "");
        return key;
    }

    // The result is the start of an image file name. It must hold no underscore, because addImage
    // cuts the key at the first one.
    const char* artName (Art art)
    {
        switch (art)
        {
            case Art::knob:           return "Knob";
            case Art::smallKnob:      return "SmallKnob";
            case Art::selector:       return "Selector";
            case Art::toggle:         return "Toggle";
            case Art::stepGate:       return "GateStep";
            case Art::stepTie:        return "TieStep";
            case Art::lengthStep:     return "LengthStep";
            case Art::button:         return "Button";
            case Art::tabButton:      return "Tab";
            case Art::layerButton:    return "Layer";
            case Art::padlock:        return "Padlock";
            case Art::led:            return "Led";
            case Art::meter:          return "Meter";
            case Art::channelDisplay: return "Channel";
            case Art::bender:         return "Bender";
            case Art::modWheel:       return "ModWheel";
            default:                  return "Image";
        }
    }

    // The index of an entry is its frame number in the painted strip, so the order here is the
    // order of the frames; frame 0 is blank.
    const juce::StringArray noteLetters { "", "C", "D", "E", "F", "G", "A", "B", "-" };
    const juce::StringArray accidentals { "", "#", "-" };

    // Eleven frames, blank first, so digit d is in frame d + 1.
    juce::StringArray digitFrames()
    {
        juce::StringArray frames { "" };
        for (int d = 0; d <= 9; ++d)
            frames.add (juce::String (d));
        return frames;
    }

    // Thirteen frames: blank, the ten digits in 1 to 10, "H" in 11 and "-" in 12.
    juce::StringArray octaveFrames()
    {
        // Octave 10 is "H", as note names write it everywhere.
        auto frames = digitFrames();
        frames.add ("H");
        frames.add ("-");
        return frames;
    }

    // The remainder counts semitones up from C, so 61 gives 1, a black key. Notes must not be
    // negative, as their remainders would match none of the cases.
    bool isBlackKey (int note)
    {
        const int k = note % 12;
        return k == 1 || k == 3 || k == 6 || k == 8 || k == 10;
    }

    /** Frame a value-driven widget shows for a normalised value. */
    int frameFor (float normalised, int frames)
    {
        // Rounds to the nearest frame, with 0 on the first and 1 on the last: 0.5 of 9 frames
        // gives floor (8 * 0.5 + 0.5) = 4. The limit keeps values outside 0..1 on the strip;
        // frames must be at least 1.
        return juce::jlimit (0, frames - 1, (int) std::floor ((float) (frames - 1) * normalised + 0.5f));
    }
}

// The panel tree is held by reference, and its panels and widgets are looked up by their
// addresses. It must outlive the writer, and its vectors must not change in the meantime.
SkinPackageWriter::SkinPackageWriter (const Panel& l, const ParameterTable& t, juce::String name, float s)
    : layout (l), parameters (t), skinName (std::move (name)), scale (s), art (s)
{
    juce::XmlElement root ("PluginEditor");
    root.setAttribute ("application", "Plix-562");
    // The empty panel list marks this call as the one for the main panel. It has to come before
    // composeView, which draws from the images painted here.
    writePanel (layout, root, {}, {});

    // The thumbnails: what the skin shows at start, a tenth of its size each way.
    const auto full = composeView (0, true);
    const auto size = getSize();
    images["Thumbnail.png"] = full.rescaled (size.getWidth() / 10, size.getHeight() / 10, juce::Graphics::highResamplingQuality);
    // Composed at full height with the other bottom strip, then cropped just below that strip. At
    // scale 1 the crop is 452 + 15 = 467 high, which makes the thumbnail 46 high.
    const auto noKeyboard = composeView (0, false).getClippedImage ({ 0, 0, size.getWidth(), getHeightWithoutKeyboard() });
    images["ThumbnailNoKeyboard.png"] = noKeyboard.rescaled (size.getWidth() / 10, getHeightWithoutKeyboard() / 10,
                                                              juce::Graphics::highResamplingQuality);

    document = root.toString();
}

// Scales and rounds the edges, not the size, so rectangles that touch in compact units still touch
// in pixels. At 1.4, x 1 and width 11 become left 1 and right 17, a width of 16, and a neighbour
// at 12 also starts at 17. Rounding the width by itself would give 15 and leave a gap.
juce::Rectangle<int> SkinPackageWriter::place (juce::Rectangle<int> r) const
{
    const int x = juce::roundToInt ((float) r.getX() * scale), y = juce::roundToInt ((float) r.getY() * scale);
    return { x, y, juce::roundToInt ((float) r.getRight() * scale) - x, juce::roundToInt ((float) r.getBottom() * scale) - y };
}

// Goes through place so that the cut falls on the same pixel row as the bottom edge of the strip.
int SkinPackageWriter::getHeightWithoutKeyboard() const
{
    return place ({ 0, keyboardStripTop, 1, noKeyboardStripHeight }).getBottom();
}

// The paint function runs only for a new key. A caller that records what is painted therefore gets
// nothing when the image already exists.
juce::String SkinPackageWriter::addImage (const juce::String& key, const std::function<juce::Image()>& paint)
{
    if (auto it = resourceOfKey.find (key); it != resourceOfKey.end())
        return it->second;

    // The count of images makes the number, and it grows with each new image, so two keys with the
    // same prefix get different names. With 4 images stored, "Knob_0_40x40__" becomes "Knob5.png".
    const auto name = key.upToFirstOccurrenceOf ("_", false, false) + juce::String (images.size() + 1) + ".png";
    images[name] = paint();
    resourceOfKey[key] = name;
    return name;
}

// Painted boxes are relative to their own image; the offset is that image's top left corner in the
// whole skin. An empty widget name means that the text belongs to a panel's background.
void SkinPackageWriter::addTexts (const std::vector<PrintedText>& painted, juce::Point<int> offset,
                                  const juce::StringArray& panels, const juce::String& widget)
{
    for (const auto& t : painted)
    {
        PlacedText placed;
        // Copies just the base part; the box is then replaced by the moved one and the placement
        // fields are filled in.
        static_cast<PrintedText&> (placed) = t;
        placed.box = t.box + offset.toFloat();
        placed.panels = panels;
        placed.widget = widget;
        texts.push_back (placed);
    }
}

// The origin is the parent's corner in the whole skin, and panels is the chain of names down to
// the parent. Both are taken by value, so what one panel adds reaches its children but not its
// siblings.
void SkinPackageWriter::writePanel (const Panel& panel, juce::XmlElement& parent, juce::Point<int> origin, juce::StringArray panels)
{
    const bool isMain = panels.isEmpty();
    auto* e = child (parent, "Panel");
    e->setAttribute ("name", panel.name);
    const auto bounds = place (panel.bounds);
    const auto resource = isMain ? juce::String ("Background.png") : panel.name + ".png";
    PaintedLayout painted;
    // The recorder points at a local object, so it has to be switched off again after painting;
    // otherwise later painting would write into this panel's record or a dead one.
    art.recordInto (&painted);
    images[resource] = art.paintPanel (panel, [this] (juce::Rectangle<int> r) { return place (r); }, bounds.withZeroOrigin());
    art.recordInto (nullptr);
    panelImage[&panel] = resource;

    // From here on the origin is this panel's own corner. The XML keeps the position relative to
    // the parent, while the recorded texts and boxes need the absolute one.
    origin += bounds.getPosition();
    panels.add (panel.name);
    addTexts (painted.texts, origin, panels, {});
    for (const auto& b : painted.boxes)
        boxes.push_back ({ b + origin.toFloat(), panels });

    auto* gfx = child (*e, "gfx");
    gfx->setAttribute ("resource", resource);
    gfx->setAttribute ("framesNum", 1);
    setRect (*e, bounds);

    auto* controls = child (*e, "controls");
    // Nested panels come before widgets, the same order in which composePanel draws them.
    for (const auto& p : panel.panels)
        writePanel (*p, *controls, origin, panels);
    for (const auto& w : panel.widgets)
        writeWidget (w, *controls, origin, panels);
}

// Each kind of widget gets its own child elements and may narrow r first, so setRect is called
// inside the cases. Bindings and actions are common to all kinds and follow at the end.
void SkinPackageWriter::writeWidget (const Widget& w, juce::XmlElement& controls, juce::Point<int> origin, const juce::StringArray& panels)
{
    auto* e = child (controls, w.tag);
    e->setAttribute ("name", w.name);
    auto r = place (w.bounds);

    if (w.tag == "Switch")
        e->setAttribute ("style", "Rotary");
    if (w.tag == "ToggleButton" || w.tag == "MultiStateButton")
        e->setAttribute ("style", "2D");
    // A step toggles as the mouse goes down, so a drag paints that state across its row.
    if (w.art == Art::stepGate || w.art == Art::stepTie)
        e->setAttribute ("clickEvent", "onPress");
    // The same count sets framesNum below, so the button has one state per frame of its strip.
    if (w.tag == "MultiStateButton")
        e->setAttribute ("states", SkinArt::frameCount (w));

    switch (w.art)
    {
        case Art::textDisplay:
        {
            // Glyph cells half as wide as the font is high, but never so wide that the display
            // holds fewer of them than at the design size: the two roundings can widen the
            // glyphs more than the display (72 x 16 at 1.4: 9-pixel glyphs in 101 pixels,
            // 11 cells where the compact skin has 12).
            const auto fontHeightFor = [] (int height) { return juce::roundToInt ((float) height * 0.8f); };
            const auto glyphWidthFor = [] (int fontHeight) { return juce::jmax (1, juce::roundToInt ((float) fontHeight * 0.5f)); };
            // Cells that fit at the design size, at least 1 so that the division below is valid.
            const int designCells = juce::jmax (1, w.bounds.getWidth() / glyphWidthFor (fontHeightFor (w.bounds.getHeight())));
            const int fontHeight = fontHeightFor (r.getHeight());
            // In the example above, 101 / 12 gives 8, so the glyphs shrink from 9 to 8 pixels and
            // 12 cells take 96 of the 101.
            const int glyphWidth = juce::jmax (1, juce::jmin (glyphWidthFor (fontHeight), r.getWidth() / designCells));
            auto* gfx = child (*e, "gfx");
            // Both sizes are in the key, so displays with equal glyphs share one font image.
            gfx->setAttribute ("resource", addImage ("Font_" + juce::String (glyphWidth) + "x" + juce::String (fontHeight),
                                                     [&] { return art.paintGlyphs (glyphWidth, fontHeight); }));
            gfx->setAttribute ("fontHeight", fontHeight);
            gfx->setAttribute ("firstASCII", " ");
            e->setAttribute ("backgroundColour", Palette::lcd.toString());
            e->setAttribute ("caretColour", Palette::accent.toString());
            setRect (*e, r);
            break;
        }

        case Art::numericDisplay:
        {
            const bool negative = w.minValue < 0;
            // A range that goes below zero needs one more cell for the sign: 2 digits from -24
            // take 3 cells. Without a sign, digits must be at least 1 or the next line divides by
            // zero.
            const int cells = w.digits + (negative ? 1 : 0);
            const int cellWidth = SkinArt::characterCellWidth (digitFrames(), r.getWidth() / cells, r.getHeight());
            const juce::Rectangle<int> cellArea (cellWidth, r.getHeight());
            // The display is as wide as its digits, which sit side by side at the right of its frame.
            r = r.withLeft (r.getRight() - juce::roundToInt (2.0f * scale) - cellWidth * cells).withWidth (cellWidth * cells);
            e->setAttribute ("digitsNum", w.digits);
            // The weight of the leftmost digit: 3 digits give 100.
            e->setAttribute ("firstDigitOrder", (int) std::pow (10, w.digits - 1));
            e->setAttribute ("minValue", w.minValue);
            e->setAttribute ("maxValue", w.maxValue);
            setRect (*e, r);
            child (*e, "digits")->setAttribute ("resource", addImage ("Digits_" + juce::String (cellWidth) + "x" + juce::String (r.getHeight()),
                                                                       [&] { return art.paintCharacters (digitFrames(), cellArea); }));
            if (negative)
                child (*child (*e, "sign"), "gfx")->setAttribute ("resource",
                    addImage ("Sign_" + juce::String (cellWidth) + "x" + juce::String (r.getHeight()), [&] { return art.paintCharacters ({ "", "-" }, cellArea); }));
            break;
        }

        case Art::noteDisplay:
        {
            juce::StringArray characters (noteLetters);
            characters.addArray (accidentals);
            characters.addArray (octaveFrames());
            // One cell width is measured over the characters of all three strips, so letter,
            // accidental and octave parts are equally wide and can share a suffix.
            const juce::Rectangle<int> part (SkinArt::characterCellWidth (characters, r.getWidth() / 3, r.getHeight()), r.getHeight());
            // The width becomes an exact multiple of the cell; what is left over is split between
            // both sides.
            r = r.withSizeKeepingCentre (part.getWidth() * 3, r.getHeight());
            const auto suffix = juce::String (part.getWidth()) + "x" + juce::String (part.getHeight());
            setRect (*e, r);
            auto* gfx = child (*e, "gfx");
            child (*gfx, "notes")->setAttribute ("resource", addImage ("Notes_" + suffix, [&] { return art.paintCharacters (noteLetters, part); }));
            child (*gfx, "tones")->setAttribute ("resource", addImage ("Tones_" + suffix, [&] { return art.paintCharacters (accidentals, part); }));
            child (*gfx, "octaves")->setAttribute ("resource", addImage ("Octaves_" + suffix, [&] { return art.paintCharacters (octaveFrames(), part); }));
            break;
        }

        case Art::keyboard:
        {
            // Keys of one white width fill the keyboard; black keys sit across the gaps.
            const auto board = keyboardArea (r);
            // Whole pixels only, so the keys may end short of the right edge. composeWidget
            // repeats this formula to find the key images, so the two must change together.
            const int whiteWidth = (board.getWidth() - 1) / whiteKeysOnKeyboard;
            const juce::Rectangle<int> white (whiteWidth, board.getHeight());
            const juce::Rectangle<int> black (juce::roundToInt ((float) whiteWidth * 0.62f), juce::roundToInt ((float) board.getHeight() * 0.62f));
            // These key strings are also built in composeWidget, which looks them up with at() and
            // would throw if the prefix or the width differed.
            const auto whiteName = addImage ("WhiteKey_" + juce::String (whiteWidth), [&] { return art.paintKey (false, white); });
            const auto blackName = addImage ("BlackKey_" + juce::String (whiteWidth), [&] { return art.paintKey (true, black); });

            e->setAttribute ("firstKey", w.minValue);
            e->setAttribute ("lastKey", w.maxValue);
            setRect (*e, board);
            auto* keys = child (*e, "Keys");
            int whiteIndex = 0;
            // whiteIndex counts the white keys passed so far. A white key starts at that many
            // widths; a black key is centred on that same line, the border between its neighbours.
            // Starting from a C, the first black key is centred one white width from the left.
            for (int note = w.minValue; note <= w.maxValue; ++note)
            {
                // Black keys do not advance whiteIndex, so the next white key starts on the line
                // where the black one is centred.
                const bool isBlack = isBlackKey (note);
                auto* key = child (*keys, "Key");
                auto* gfx = child (*key, "gfx");
                gfx->setAttribute ("resource", isBlack ? blackName : whiteName);
                gfx->setAttribute ("framesNum", 2);
                const auto area = isBlack ? black.withPosition (board.getX() + whiteIndex * whiteWidth - black.getWidth() / 2, board.getY())
                                          : white.withPosition (board.getX() + whiteIndex * whiteWidth, board.getY());
                setRect (*key, area);
                if (! isBlack)
                    ++whiteIndex;
            }
            break;
        }

        // The table gets a place but no image of its own; composeWidget draws a stand-alone panel
        // with a caption for it.
        case Art::matrix:
            setRect (*e, r);
            break;

        default:
        {
            auto* gfx = child (*e, "gfx");
            PaintedLayout painted;
            // Recording is on even if the strip turns out to exist already; the record then stays
            // empty and the texts kept from the first painting are used.
            art.recordInto (&painted);
            const auto resource = addImage (juce::String (artName (w.art)) + "_" + keyOf (w, r), [&] { return art.paintStrip (w, r); });
            art.recordInto (nullptr);
            // An entry here is what makes composeWidget draw the widget from its strip; widgets
            // without one are drawn as text, keys or table.
            resourceOf[&w] = resource;
            // A strip shared by several widgets is painted for the first of them only.
            if (! painted.texts.empty())
                stripTexts[resource] = painted.texts;
            // Added for each widget, shared strip or not, because each has its own place and name.
            // A strip without texts gets an empty entry here and adds nothing.
            addTexts (stripTexts[resource], origin + r.getPosition(), panels, w.name);
            gfx->setAttribute ("resource", resource);
            gfx->setAttribute ("framesNum", SkinArt::frameCount (w));
            setRect (*e, r);
            break;
        }
    }

    if (w.param.isNotEmpty())
    {
        auto* link = child (*child (*e, "links"), "link");
        link->setAttribute ("param", w.param);
        link->setAttribute ("as", "connectedTo");
    }
    if (! w.actions.empty())
    {
        auto* actions = child (*e, "actions");
        for (const auto& [type, event] : w.actions)
        {
            auto* action = child (*actions, "action");
            action->setAttribute ("type", type);
            action->setAttribute ("event", event);
        }
    }
}

//==============================================================================
juce::Image SkinPackageWriter::composeView (int view, bool keyboard) const
{
    const auto size = getSize();
    // Cleared to transparent, so places that no panel covers stay see-through.
    juce::Image image (juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
    juce::Graphics g (image);
    composePanel (g, layout, {}, view, keyboard);
    return image;
}

// Draws back to front: the background, then the nested panels that show, then the widgets. The
// origin is this panel's own corner in the whole skin.
void SkinPackageWriter::composePanel (juce::Graphics& g, const Panel& panel, juce::Point<int> origin, int view, bool keyboard) const
{
    if (auto it = panelImage.find (&panel); it != panelImage.end())
        g.drawImageAt (images.at (it->second), origin.x, origin.y);

    // The order gives the view numbers and must match the list of view buttons in composeWidget,
    // or the wrong button would light up.
    const juce::StringArray views { "SynthesisPanel", "ModulationMatrixPanel", "MixerPanel" };
    // The default effect's name decides which insert panel shows; its 0..1 value is turned into
    // one of 9 positions in the list of option names.
    const auto effect = parameters.getStates ("Insert Effect")[frameFor (parameters.getDefaultNormalised ("Insert Effect"), 9)];

    for (const auto& p : panel.panels)
    {
        // Panels outside the three groups below stay shown. An insert panel matches when its name
        // starts with the effect's name without spaces.
        bool shown = true;
        if (p->alternateGroup == "views")
            shown = views.indexOf (p->name) == view;
        else if (p->alternateGroup == "bottom")
            shown = (p->name == "BottomPanel") == keyboard;
        else if (p->alternateGroup == "insertfx")
            shown = p->name.startsWith (effect.removeCharacters (" ")) || (effect == "Bypass" && p->name == "BypassPanel");

        if (shown)
            composePanel (g, *p, origin + place (p->bounds).getPosition(), view, keyboard);
    }

    // Of the widgets that share a place, the last one lies on top: the editor's start-up state
    // (the length rows hide under the gate and tie rows, which are shown).
    std::map<juce::String, const Widget*> onTop;
    // A later widget overwrites an earlier one, which leaves the last of each place. Steps of
    // "arpsteps" add their name to the key, so a step competes only with widgets of its own name,
    // not with the whole row.
    for (const auto& w : panel.widgets)
        if (w.alternateGroup.isNotEmpty() && w.tag != "MultiStateButton")
            onTop[w.alternateGroup + (w.alternateGroup == "arpsteps" ? w.name : juce::String())] = &w;

    // A MultiStateButton that belongs to a group was left out of the map, so it fails this test
    // and is not drawn.
    for (const auto& w : panel.widgets)
        if (w.alternateGroup.isEmpty() || onTop[w.alternateGroup + (w.alternateGroup == "arpsteps" ? w.name : juce::String())] == &w)
            composeWidget (g, w, origin, view);
}

void SkinPackageWriter::composeWidget (juce::Graphics& g, const Widget& w, juce::Point<int> origin, int view) const
{
    // Placed first and moved afterwards, as in writeWidget, so the size equals that of the painted
    // frame; scaling the sum could round differently.
    const auto r = place (w.bounds) + origin;
    const float value = parameters.getDefaultNormalised (w.param);

    if (auto it = resourceOf.find (&w); it != resourceOf.end())
    {
        const auto& strip = images.at (it->second);
        const int frames = SkinArt::frameCount (w);
        int frame = frameFor (value, frames);

        // The bender rests in the middle of its travel, whatever value was looked up.
        if (w.tag == "PitchBender")
            frame = frameFor (0.5f, frames);
        // These have no value to show and stay on their first frame.
        if (w.tag == "Animation" || w.tag == "Button")
            frame = 0;
        // Buttons without a parameter show editor state instead: the chosen view and the first
        // layer are lit.
        if (w.tag == "MultiStateButton" && w.param.isEmpty())
            frame = (w.name == juce::StringArray { "SelectViewSynthButton", "SelectViewFMMButton", "SelectViewMixerButton" }[view]
                     || w.name == "Layer1SelectButton") ? 1 : 0;
        // Frame 0 is skipped, so the values spread over the remaining ones: with 17 frames, 0
        // gives frame 1 and 1 gives floor (15 + 0.5) + 1 = 16.
        if (w.tag == "MidiChannelDisplay")
            frame = (int) std::floor (value * (float) (frames - 2) + 0.5f) + 1;

        // Frames are stacked from top to bottom, each as high as the widget, so the frame number
        // times the height is the top of the source area.
        g.drawImage (strip, r.getX(), r.getY(), r.getWidth(), r.getHeight(), 0, frame * r.getHeight(), r.getWidth(), r.getHeight());
        return;
    }

    // Text widgets the toolkit draws from glyph strips: their default text, drawn alike.
    const auto type = parameters.getType (w.param);
    juce::String text = type == "string" ? juce::String ("Default") : juce::String();
    if (type == "int")
    {
        const auto [lo, hi] = parameters.getIntRange (w.param);
        // Maps 0..1 back to the range: 0.5 between -24 and 24 gives 0.
        text = juce::String (juce::roundToInt ((float) lo + value * (float) (hi - lo)));
    }
    if (type == "note")
    {
        const int note = juce::roundToInt (value * 127.0f);
        // Black keys repeat the letter of the white key below them and get their "#" in the next
        // line: 61 gives "C # 5".
        const char* letters[] = { "C", "C", "D", "D", "E", "F", "F", "G", "G", "A", "A", "B" };
        text = juce::String (letters[note % 12]) + (isBlackKey (note) ? " # " : " - ") + juce::String (note / 12);
    }

    if (w.art == Art::textDisplay || w.art == Art::numericDisplay)
    {
        g.setColour (Palette::lcdText);
        g.setFont (labelFont (scale).withHeight ((float) r.getHeight() * 0.72f).boldened());
        g.drawText (text, r.reduced (juce::roundToInt (3 * scale), 0),
                    w.art == Art::textDisplay ? juce::Justification::centredLeft : juce::Justification::centredRight);
    }
    else if (w.art == Art::noteDisplay)
    {
        g.setColour (Palette::lcdText);
        g.setFont (labelFont (scale).withHeight ((float) r.getHeight() * 0.72f).boldened());
        g.drawText (text, r, juce::Justification::centred);
    }
    else if (w.art == Art::keyboard)
    {
        const int whiteWidth = (keyboardArea (r).getWidth() - 1) / whiteKeysOnKeyboard;
        // White keys go first and black keys second, because a black key overlaps the white keys
        // on both sides and would be half covered by the next one in a single pass.
        for (int pass = 0; pass < 2; ++pass)
        {
            int whiteIndex = 0;
            for (int note = w.minValue; note <= w.maxValue; ++note)
            {
                const bool black = isBlackKey (note);
                const auto& strip = images.at (resourceOfKey.at ((black ? "BlackKey_" : "WhiteKey_") + juce::String (whiteWidth)));
                // A key strip holds two frames, one above the other; only the upper one is drawn.
                const int fw = strip.getWidth(), fh = strip.getHeight() / 2;
                if (black == (pass == 1))
                    g.drawImage (strip, r.getX() + whiteIndex * whiteWidth - (black ? fw / 2 : 0), r.getY(), fw, fh, 0, 0, fw, fh);
                if (! black)
                    ++whiteIndex;
            }
        }
    }
    else if (w.art == Art::matrix)
    {
        g.setColour (Palette::lcd.withAlpha (0.6f));
        g.fillRoundedRectangle (r.toFloat(), 3.0f * scale);
        g.setColour (Palette::label);
        g.setFont (labelFont (scale));
        g.drawText ("modulation matrix table of the selected layer", r, juce::Justification::centred);
    }
}

//==============================================================================
juce::MemoryBlock SkinPackageWriter::innerArchive() const
{
    juce::ZipFile::Builder builder;
    const auto xml = document;
    // The builder owns the stream and reads it only in writeToStream. The default time is a
    // constant, so the time of the run does not get into the archive.
    builder.addEntry (new juce::MemoryInputStream (xml.toRawUTF8(), xml.getNumBytesAsUTF8(), true), 9, "skin.xml", juce::Time());

    for (const auto& [name, image] : images)
    {
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream (image, png);
        // PNG data is already compressed, so it is stored as it is. The stream must copy it, since
        // the block is gone before the builder reads it.
        builder.addEntry (new juce::MemoryInputStream (png.getMemoryBlock(), true), 0, name, juce::Time());
    }

    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

// Returns false if writing or renaming fails.
bool SkinPackageWriter::writePackage (const juce::File& file) const
{
    const auto inner = innerArchive();
    // Taken over the exact bytes stored as the ".skin" entry, so the archive must be built once
    // and used for both; any change to it afterwards would break the match.
    const auto digest = juce::MD5 (inner).toHexString();

    juce::ZipFile::Builder builder;
    builder.addEntry (new juce::MemoryInputStream (digest.toRawUTF8(), digest.getNumBytesAsUTF8(), true), 9, skinName + ".md5", juce::Time());
    builder.addEntry (new juce::MemoryInputStream (inner, true), 0, skinName + ".skin", juce::Time());

    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);

    // Written beside and renamed, so a reader never sees half a package.
    const auto temporary = file.getSiblingFile (file.getFileName() + ".part");
    // The rename happens only after a complete write, so a failed write leaves an existing package
    // untouched. The temporary file lies in the same folder, which keeps the move on one volume.
    return temporary.replaceWithData (out.getData(), out.getDataSize()) && temporary.moveFileTo (file);
}
}
