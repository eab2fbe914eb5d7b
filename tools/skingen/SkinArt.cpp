/*
 * Paints the skin's bitmaps with JUCE graphics: strips with one frame per control state, glyph and
 * key strips, and whole panel backgrounds. For a control, paintStrip asks frameCount for the
 * number of frames, stacks them downwards and has paintFrame draw each by its index, so those two
 * must agree on what an index means. paintPanel draws what stays still, such as bars, sections,
 * labels and the frames around displays, but not the controls' own frames. The member s scales the
 * design's measures, and text drawn through SkinArt::text is also logged in record when one is
 * set.
 */
#include "SkinArt.h"

#include "gui/ColourContrast.h"
#include "gui/EmbeddedFonts.h"

#include <PlixSkinFontData.h>

#include <algorithm>

namespace skingen
{
double Palette::contrast (juce::Colour a, juce::Colour b)
{
    return contrastRatio (a, b);
}

// Judges by the end of the parameter's name whether its knob counts from the middle; paintFrame
// then starts the value arc at the top instead of the left end. The match is case-sensitive, so a
// new bipolar parameter needs one of these endings or a test of its own here.
bool isBipolar (const juce::String& param)
{
    return param.endsWith ("Pan") || param.endsWith ("Tune") || param.endsWith ("Gain") || param == "Fixed Pitch";
}

juce::Font labelFont (float scale)
{
    return EmbeddedFonts::makeFont (11.5f * scale);
}

namespace
{
    // Radians clockwise from twelve o'clock, as JUCE's arcs take them: about 135 degrees to either
    // side, with the gap at the bottom. The two must stay mirror images, because a bipolar arc
    // takes 0 as the middle of the range.
    const float arcStart = -2.36f, arcEnd = 2.36f;

    // The face shared by toggles, buttons, padlocks and unselected tabs. When pressed, the
    // gradient turns round and gets lighter towards the bottom, so the control looks pushed in.
    void controlBody (juce::Graphics& g, juce::Rectangle<float> r, float corner, bool pressed, float s)
    {
        juce::ColourGradient fill (pressed ? juce::Colour (0xFF26292F) : Palette::control.brighter (0.08f), 0, r.getY(),
                                   pressed ? juce::Colour (0xFF2C3037) : Palette::control.darker (0.15f), 0, r.getBottom(), false);
        g.setGradientFill (fill);
        g.fillRoundedRectangle (r, corner);
        g.setColour (pressed ? Palette::accent.withAlpha (0.7f) : Palette::controlEdge);
        // Moving the outline in by half a pixel keeps a 1 pixel stroke inside r, where the frame's
        // clip cannot cut it. The width grows only once s passes about 1.11: at s = 2 it is 1.8.
        g.drawRoundedRectangle (r.reduced (0.5f), corner, juce::jmax (1.0f, s * 0.9f));
    }

    void lcdBody (juce::Graphics& g, juce::Rectangle<float> r, float s)
    {
        g.setColour (Palette::lcd);
        g.fillRoundedRectangle (r, 2.5f * s);
        g.setColour (Palette::controlEdge.withAlpha (0.8f));
        g.drawRoundedRectangle (r.reduced (0.5f), 2.5f * s, 1.0f);
    }

    /** One mark per step along a line, the current one lit; steps too many to tell apart make a
        track with the current step's share lit. */
    void paintStepMarks (juce::Graphics& g, juce::Rectangle<float> line, int step, int steps)
    {
        const float pitch = line.getWidth() / (float) steps;
        // Marks narrower than 4 pixels get no gap and merge into a track. A 40 pixel line with 4
        // steps has a pitch of 10 and a gap of 3, so marks of 7 pixels; with 20 steps the pitch is
        // 2 and the gap 0.
        const float gap = pitch >= 4.0f ? juce::jmax (1.0f, pitch * 0.3f) : 0.0f;
        for (int k = 0; k < steps; ++k)
        {
            g.setColour (k == step ? Palette::accent : Palette::controlEdge);
            g.fillRect (line.getX() + (float) k * pitch + gap * 0.5f, line.getY(), pitch - gap, line.getHeight());
        }
    }
}

// Measures the whole text at its font and places that size in the box by the justification,
// without shrinking it. For a text too long for its box the result therefore reaches past the box.
juce::Rectangle<float> PrintedText::getInkArea() const
{
    const auto width = font.getStringWidthFloat (text), height = font.getHeight();
    return justification.appliedToRectangle (juce::Rectangle<float> (width, height), box);
}

void SkinArt::text (juce::Graphics& g, const juce::String& t, juce::Rectangle<float> r, juce::Font font, juce::Colour colour,
                    juce::Justification j, int frame) const
{
    // Never squeezed: a text that does not fit its box at its font is a layout fault, and shows one.
    g.setColour (colour);
    g.setFont (font);
    // The last argument lets JUCE end an overlong text with an ellipsis. The record still gets the
    // whole text, so getInkArea measures what was asked for, not what was drawn.
    g.drawText (t, r, j, true);
    if (record != nullptr && t.isNotEmpty())
        record->texts.push_back ({ t, font, r, j, frame });
}

// Gives the number of frames for a widget's art. paintFrame turns the index into a position from 0
// to 1 or an on/off state, so another count here also changes what each index looks like.
int SkinArt::frameCount (const Widget& w)
{
    switch (w.art)
    {
        case Art::knob: case Art::smallKnob:       return 64;
        // An odd count gives one frame at the exact middle: index 15 of 31 is 15 / 30 = 0.5.
        case Art::bender: case Art::modWheel:      return 31;
        // At least one frame keeps the strip from having no height. Without states its text is
        // blank, since a StringArray returns an empty string for an index out of range.
        case Art::selector:                        return juce::jmax (1, w.states.size());
        case Art::led: case Art::meter:            return juce::jmax (2, w.states.size());
        // Index 0 is blank, 1 reads "ALL", and 2 to 17 read 1 to 16.
        case Art::channelDisplay:                  return 18;
        case Art::toggle: case Art::stepGate: case Art::stepTie: case Art::button:  return 2;
        case Art::tabButton: case Art::layerButton: case Art::padlock: case Art::lengthStep:
            return juce::jmax (2, w.states.size());
        default:                                   return 1;
    }
}

juce::Image SkinArt::paintStrip (const Widget& w, juce::Rectangle<int> frame) const
{
    const int frames = frameCount (w);
    // The image starts out transparent, so the corners outside rounded shapes stay see-through.
    juce::Image image (juce::Image::ARGB, frame.getWidth(), frame.getHeight() * frames, true);
    juce::Graphics g (image);

    for (int i = 0; i < frames; ++i)
    {
        juce::Graphics::ScopedSaveState state (g);
        // The clip comes before the origin moves, so it is given in strip coordinates; after that,
        // paintFrame can draw as if its frame began at 0, 0. Without the clip a glow or wide
        // stroke could run into the next frame, and without the saved state the origins would add
        // up from frame to frame.
        g.reduceClipRegion (0, i * frame.getHeight(), frame.getWidth(), frame.getHeight());
        g.setOrigin (0, i * frame.getHeight());
        paintFrame (g, w, frame.withZeroOrigin().toFloat(), i, frames);
    }
    return image;
}

void SkinArt::paintFrame (juce::Graphics& g, const Widget& w, juce::Rectangle<float> r, int frame, int frames) const
{
    // Runs from 0 at the first frame to 1 at the last. A single frame stays at 0, which avoids
    // dividing by zero.
    const float p = frames > 1 ? (float) frame / (float) (frames - 1) : 0.0f;
    const bool on = frame > 0;

    switch (w.art)
    {
        case Art::knob:
        case Art::smallKnob:
        {
            const auto c = r.getCentre();
            const float radius = juce::jmin (r.getWidth(), r.getHeight()) * 0.5f;
            // The knob is built from the outside in. At s = 1 a 40 pixel knob has radius 20 and
            // ring 18; the body further down gets 18 - 1.6 - 2 = 14.4, which leaves 2 pixels
            // between the ring's inner edge and the body.
            const float ring = radius - 2.0f * s;
            const float thickness = (w.art == Art::knob ? 3.2f : 2.6f) * s;
            // Of 64 frames, index 0 gives -2.36, index 21 gives p = 1/3 and about -0.79, and index
            // 63 gives 2.36.
            const float angle = arcStart + p * (arcEnd - arcStart);

            juce::Path track;
            track.addCentredArc (c.x, c.y, ring, ring, 0.0f, arcStart, arcEnd, true);
            g.setColour (juce::Colour (0xFF121317));
            g.strokePath (track, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

            const float from = isBipolar (w.param) ? 0.0f : arcStart;
            // Skips an arc that has no length, as in frame 0 of a knob that is not bipolar: only
            // the dark track shows there.
            if (std::abs (angle - from) > 0.01f)
            {
                juce::Path value;
                // The ends are sorted so the arc runs from the smaller angle to the larger. A
                // bipolar knob turned left is drawn from its angle up to 0, one turned right from
                // 0 up to its angle.
                value.addCentredArc (c.x, c.y, ring, ring, 0.0f, juce::jmin (from, angle), juce::jmax (from, angle), true);
                g.setColour (Palette::accent);
                g.strokePath (value, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            }

            const float body = ring - thickness * 0.5f - 2.0f * s;
            juce::ColourGradient fill (juce::Colour (0xFF4A5059), c.x, c.y - body, juce::Colour (0xFF2A2E34), c.x, c.y + body, false);
            g.setGradientFill (fill);
            g.fillEllipse (juce::Rectangle<float> (body * 2, body * 2).withCentre (c));
            g.setColour (juce::Colour (0xFF101114));
            g.drawEllipse (juce::Rectangle<float> (body * 2, body * 2).withCentre (c), 1.0f);

            const auto tip = c.getPointOnCircumference (body * 0.92f, angle);
            const auto root = c.getPointOnCircumference (body * 0.25f, angle);
            g.setColour (Palette::title);
            g.drawLine ({ root, tip }, 2.0f * s);
            break;
        }

        case Art::selector:
        {
            // A menu opens from a click: one drop-down arrow. Any other selector is a stepped value
            // that a drag (or a click) moves on: a row of step marks with the current one lit.
            lcdBody (g, r, s);
            const bool opensMenu = std::any_of (w.actions.begin(), w.actions.end(),
                                                [] (const auto& a) { return a.second.endsWith (" Menu"); });
            // The arrow takes at most a fifth of the width, so a narrow selector keeps room for
            // its text: at s = 1, one 30 pixels wide gives it 6 pixels instead of 8.
            const float arrow = opensMenu ? juce::jmin (8.0f * s, r.getWidth() * 0.2f) : 0.0f;
            const float marks = opensMenu || frames < 2 ? 0.0f : 3.0f * s;
            const auto textArea = r.reduced (2.0f * s, 0).withTrimmedRight (arrow).withTrimmedBottom (marks);
            // The font also depends on the height left above the step marks. At s = 1 a stepped
            // selector 14 pixels high has 11 left, so the font is 8.58 high instead of 10.5.
            text (g, w.states[frame].toUpperCase(), textArea,
                  EmbeddedFonts::makeFont (juce::jmin (10.5f * s, textArea.getHeight() * 0.78f), true), Palette::lcdText,
                  juce::Justification::centred, frame);

            if (opensMenu)
            {
                const float ax = r.getRight() - arrow * 0.5f - 2.0f * s, h = 2.8f * s;
                juce::Path down;
                down.addTriangle (ax - h, r.getCentreY() - h * 0.5f, ax + h, r.getCentreY() - h * 0.5f, ax, r.getCentreY() + h * 0.7f);
                g.setColour (Palette::lcdText);
                g.fillPath (down);
            }
            else if (frames > 1)
            {
                paintStepMarks (g, r.reduced (4.0f * s, 0).withTop (r.getBottom() - 3.5f * s).withHeight (1.5f * s), frame, frames);
            }
            break;
        }

        case Art::toggle:
        {
            controlBody (g, r, 3.0f * s, false, s);
            const float d = r.getHeight() * 0.42f;
            const auto led = juce::Rectangle<float> (d, d).withCentre ({ r.getX() + 4.0f * s + d * 0.5f, r.getCentreY() });
            if (on)
            {
                // The glow is painted before the LED, so the LED's own colour covers its centre
                // and only a 2 s rim shows.
                g.setColour (Palette::accent.withAlpha (0.35f));
                g.fillEllipse (led.expanded (2.0f * s));
            }
            g.setColour (on ? Palette::accent : juce::Colour (0xFF4A2A14));
            g.fillEllipse (led);
            // The text box starts 1 s to the right of the LED, whose left edge sits 4 s inside the
            // control.
            text (g, w.text, r.withTrimmedLeft (d + 5.0f * s).withTrimmedRight (1.0f * s),
                  EmbeddedFonts::makeFont (10.0f * s, true), on ? Palette::title : Palette::label, juce::Justification::centred, frame);
            break;
        }

        case Art::stepGate:
        case Art::stepTie:
        case Art::lengthStep:
        {
            const auto body = r.reduced (1.0f * s);
            // The three step arts share one shape and differ only in the colour that a lit step
            // takes.
            const auto lit = w.art == Art::stepGate ? Palette::accent : w.art == Art::stepTie ? Palette::tie : Palette::title;
            g.setColour (on ? lit : juce::Colour (0xFF2C3037));
            g.fillRoundedRectangle (body, 2.5f * s);
            g.setColour (on ? lit.brighter (0.3f) : Palette::controlEdge);
            g.drawRoundedRectangle (body.reduced (0.5f), 2.5f * s, 1.0f);
            break;
        }

        case Art::button:
            controlBody (g, r, 3.0f * s, on, s);
            text (g, w.text, r.reduced (3.0f * s, 0), EmbeddedFonts::makeFont (11.0f * s, true), on ? Palette::accent : Palette::title,
                  juce::Justification::centred, frame);
            break;

        case Art::tabButton:
        case Art::layerButton:
            if (on)
            {
                g.setColour (Palette::accent);
                g.fillRoundedRectangle (r, 3.0f * s);
            }
            else
                controlBody (g, r, 3.0f * s, false, s);
            // The text comes from the state of this frame, not from w.text, so a tab can read
            // differently when selected. On the filled accent it switches to the background colour
            // to stay legible.
            text (g, w.states[frame], r.reduced (3.0f * s, 0),
                  EmbeddedFonts::makeFont ((w.art == Art::layerButton ? 13.0f : 11.0f) * s, true),
                  on ? Palette::background : Palette::title, juce::Justification::centred, frame);
            break;

        case Art::padlock:
        {
            controlBody (g, r, 3.0f * s, false, s);
            const float h = r.getHeight() * 0.72f, bw = h * 0.8f;
            const auto body = juce::Rectangle<float> (bw, h * 0.52f).withCentre ({ r.getCentreX(), r.getCentreY() + h * 0.2f });
            juce::Path shackle;
            // Frame 0 shows the lock open: the shackle is shifted right by 0.35 of the body's
            // width. In later frames it sits centred. The arc from -90 to 90 degrees is the upper
            // half of an ellipse.
            const float sx = body.getCentreX() + (on ? 0.0f : bw * 0.35f);
            shackle.addCentredArc (sx, body.getY(), bw * 0.3f, h * 0.32f, 0.0f, -1.5708f, 1.5708f, true);
            g.setColour (on ? Palette::accent : Palette::label);
            g.strokePath (shackle, juce::PathStrokeType (1.6f * s));
            g.fillRoundedRectangle (body, 1.5f * s);
            break;
        }

        case Art::led:
        {
            // The widget's name decides the look: with "Clip" in it, in either case, the LED fills
            // its whole rectangle in the clip colour; otherwise it is a round dot in the accent
            // colour.
            const bool clip = w.name.containsIgnoreCase ("Clip");
            const auto lit = clip ? Palette::clip : Palette::accent;
            const auto d = juce::jmin (r.getWidth(), r.getHeight());
            const auto dot = juce::Rectangle<float> (d, d).withCentre (r.getCentre()).reduced (0.5f);
            // Fades from a quarter of the brightness to full, so an LED with more than two states
            // gets steps in between: with three, the middle frame lies halfway.
            g.setColour (lit.withMultipliedBrightness (0.25f).interpolatedWith (lit, p));
            if (clip)
                g.fillRoundedRectangle (r.reduced (0.5f), 1.0f);
            else
                g.fillEllipse (dot);
            break;
        }

        case Art::meter:
        {
            g.setColour (Palette::lcd);
            g.fillRect (r);
            const float segment = 4.0f * s;
            // Only whole segments count, built up from the bottom. At s = 1 a meter 82 pixels high
            // gets 20, and the 2 pixels left over at the top keep the display colour.
            const int count = juce::jmax (1, (int) (r.getHeight() / segment));
            // The engine's meter curve reads about 0.051 for silence: from there up the LEDs light,
            // so a silent layer shows a dark meter.
            constexpr float silence = 0.0511f;
            // With 20 segments, p = 0.5 gives 0.4489 / 0.9489 * 20 = 9.46, so 9 are lit.
            const int lit = juce::roundToInt (juce::jmax (0.0f, (p - silence) / (1.0f - silence)) * (float) count);
            for (int k = 0; k < count; ++k)
            {
                const float pos = (float) k / (float) count;
                // With 20 segments, 0 to 14 are green, 15 to 17 yellow, and 18 and 19 take the
                // clip colour. Unlit segments keep a dark shade of their own colour, so the zones
                // show even on a silent meter.
                const auto colour = pos > 0.88f ? Palette::clip : pos > 0.7f ? juce::Colour (0xFFFFC400) : juce::Colour (0xFF46D160);
                const auto seg = juce::Rectangle<float> (r.getX() + 1, r.getBottom() - (k + 1) * segment + 1, r.getWidth() - 2, segment - 1.0f);
                g.setColour (k < lit ? colour : colour.withMultipliedBrightness (0.22f));
                g.fillRect (seg);
            }
            break;
        }

        case Art::channelDisplay:
            lcdBody (g, r, s);
            if (frame > 0)
                text (g, frame == 1 ? juce::String ("ALL") : juce::String (frame - 1), r,
                      EmbeddedFonts::makeFont (r.getHeight() * 0.7f, true), Palette::lcdText, juce::Justification::centred, frame);
            break;

        case Art::bender:
        case Art::modWheel:
        {
            g.setColour (juce::Colour (0xFF0B0C0E));
            g.fillRoundedRectangle (r, 4.0f * s);
            const auto wheel = r.reduced (4.0f * s, 6.0f * s);
            // The gradient runs sideways and is lightest just left of the middle, which makes the
            // flat face look round.
            juce::ColourGradient fill (juce::Colour (0xFF22252A), wheel.getX(), 0, juce::Colour (0xFF22252A), wheel.getRight(), 0, false);
            fill.addColour (0.45, juce::Colour (0xFF4A5058));
            g.setGradientFill (fill);
            g.fillRoundedRectangle (wheel, 3.0f * s);

            // Ribs turn with the wheel; the marker shows the position.
            const float travel = wheel.getHeight() * 0.8f;
            // The marker stays a tenth of the wheel's height away from either end. On a wheel 100
            // pixels high it lies 10 pixels above the bottom at p = 0 and 90 at p = 1.
            const float markerY = wheel.getBottom() - wheel.getHeight() * 0.1f - p * travel;
            const float spacing = 7.0f * s;
            const float offset = std::fmod (p * travel, spacing);
            g.setColour (juce::Colour (0xFF17191C));
            for (float y = wheel.getY() + offset; y < wheel.getBottom(); y += spacing)
                g.fillRect (wheel.getX() + 2.0f * s, y, wheel.getWidth() - 4.0f * s, 1.2f * s);
            g.setColour (Palette::accent);
            g.fillRoundedRectangle (wheel.getX() + 1.0f * s, markerY - 2.0f * s, wheel.getWidth() - 2.0f * s, 4.0f * s, 1.5f * s);
            break;
        }

        default:
            break;
    }
}

juce::Font displayFont (float height)
{
    // Static, so the embedded font data is turned into a typeface once, on the first call; later
    // calls only set another height.
    static const auto face = juce::Typeface::createSystemTypefaceFor (PlixSkinFontData::DejaVuSansMonoBold_ttf,
                                                                      (size_t) PlixSkinFontData::DejaVuSansMonoBold_ttfSize);
    return juce::Font (face).withHeight (height);
}

juce::Image SkinArt::paintGlyphs (int glyphWidth, int fontHeight) const
{
    // The printable ASCII characters, from space (32) to tilde (126), which makes 95.
    const int count = 126 - 32 + 1;
    juce::Image image (juce::Image::ARGB, glyphWidth, 2 * count * fontHeight, true);
    juce::Graphics g (image);
    const auto font = displayFont ((float) fontHeight * 0.86f);

    for (int caret = 0; caret < 2; ++caret)
        for (int k = 0; k < count; ++k)
        {
            // The first 95 cells are the plain characters, the next 95 the same ones in caret
            // colours. "A" (65) is therefore in cell 33, and under the caret in cell 95 + 33 =
            // 128.
            const juce::Rectangle<int> cellArea (0, (caret * count + k) * fontHeight, glyphWidth, fontHeight);
            g.setColour (caret ? Palette::accent : Palette::lcd);
            g.fillRect (cellArea);
            g.setColour (caret ? Palette::lcd : Palette::lcdText);
            g.setFont (font);
            // A glyph wider than its cell is squeezed to as little as half its width. These glyphs
            // bypass SkinArt::text, so none of them reach the record.
            g.drawFittedText (juce::String::charToString ((juce::juce_wchar) (32 + k)), cellArea, juce::Justification::centred, 1, 0.5f);
        }
    return image;
}

namespace
{
    // characterCellWidth measures with this font and paintCharacters draws with it; a size changed
    // for only one of them would make the cells too narrow or too wide.
    juce::Font characterFont (int height)
    {
        return EmbeddedFonts::makeFont ((float) height * 0.78f, true);
    }
}

int SkinArt::characterCellWidth (const juce::StringArray& characters, int widest, int height)
{
    float width = 0.0f;
    for (const auto& c : characters)
        width = juce::jmax (width, characterFont (height).getStringWidthFloat (c));
    // Rounds up and adds a pixel of air, but never exceeds widest: 9.3 becomes 11, or 10 if widest
    // is 10. An empty list gives 1 as long as widest allows it.
    return juce::jmin (widest, (int) std::ceil (width) + 1);
}

juce::Image SkinArt::paintCharacters (const juce::StringArray& frames, juce::Rectangle<int> frame) const
{
    juce::Image image (juce::Image::ARGB, frame.getWidth(), frame.getHeight() * frames.size(), true);
    juce::Graphics g (image);
    const auto font = characterFont (frame.getHeight());

    for (int i = 0; i < frames.size(); ++i)
    {
        const juce::Rectangle<int> cellArea (0, i * frame.getHeight(), frame.getWidth(), frame.getHeight());
        g.setColour (Palette::lcd);
        g.fillRect (cellArea);
        g.setColour (Palette::lcdText);
        g.setFont (font);
        // Characters wider than the cell, as can happen when characterCellWidth hit its limit, are
        // squeezed to as little as half their width.
        g.drawFittedText (frames[i], cellArea, juce::Justification::centred, 1, 0.5f);
    }
    return image;
}

juce::Image SkinArt::paintKey (bool black, juce::Rectangle<int> frame) const
{
    juce::Image image (juce::Image::ARGB, frame.getWidth(), frame.getHeight() * 2, true);
    juce::Graphics g (image);

    for (int down = 0; down < 2; ++down)
    {
        // The key at rest comes first, the pressed one below it. The origin does not move here,
        // unlike in paintStrip, so r itself carries the offset and the gradients must start from
        // r.getY().
        const auto r = frame.withZeroOrigin().withY (down * frame.getHeight()).toFloat();
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (r.toNearestInt());
        if (black)
        {
            juce::ColourGradient fill (down ? juce::Colour (0xFF8A3A00) : juce::Colour (0xFF34373D), 0, r.getY(),
                                       down ? juce::Colour (0xFFB34C00) : juce::Colour (0xFF15171A), 0, r.getBottom(), false);
            g.setGradientFill (fill);
            // The negative trim pushes the top 3 s above the frame, where the clip cuts it off.
            // Only the bottom corners end up rounded, and the key's top edge is straight.
            g.fillRoundedRectangle (r.withTrimmedTop (-3.0f * s), 2.0f * s);
            g.setColour (juce::Colour (0x30FFFFFF));
            // The highlight near the front edge moves from 8 s to 5 s above the bottom when
            // pressed, which makes the key seem to tip down.
            g.fillRect (r.getX() + 2.0f * s, r.getBottom() - (down ? 5.0f : 8.0f) * s, r.getWidth() - 4.0f * s, 1.0f * s);
        }
        else
        {
            juce::ColourGradient fill (down ? juce::Colour (0xFFFFC89A) : juce::Colour (0xFFF2F1EE), 0, r.getY(),
                                       down ? juce::Colour (0xFFFF9A4A) : juce::Colour (0xFFD6D5D0), 0, r.getBottom(), false);
            g.setGradientFill (fill);
            // The key stops one pixel short on the right, leaving that column for the dark line
            // that separates it from its neighbour.
            g.fillRoundedRectangle (r.withTrimmedTop (-3.0f * s).withTrimmedRight (1.0f), 2.5f * s);
            g.setColour (juce::Colour (0xFF101114));
            g.fillRect (r.getRight() - 1.0f, r.getY(), 1.0f, r.getHeight());
        }
    }
    return image;
}

void SkinArt::paintPicture (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& kind) const
{
    const juce::PathStrokeType stroke (1.6f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    if (kind == "saws")
    {
        // Three detuned saws drifting apart.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (r.toNearestInt());
        const float period = r.getWidth() / 2.2f, top = r.getY() + 4.0f * s, bottom = r.getBottom() - 4.0f * s;
        for (int k = 0; k < 3; ++k)
        {
            juce::Path saw;
            // Each saw begins about a period left of the picture. Even the third, shifted right by
            // 0.44 of a period, thus starts outside and leaves no hole at the left edge; the clip
            // removes what sticks out.
            float x = r.getX() - period + (float) k * period * 0.22f;
            saw.startNewSubPath (x, bottom);
            for (; x < r.getRight(); x += period)
            {
                saw.lineTo (x + period, top);
                saw.lineTo (x + period, bottom);
            }
            g.setColour (Palette::accent.withAlpha (0.9f - 0.28f * (float) k));
            g.strokePath (saw, stroke);
        }
    }
    else if (kind == "envelope")
    {
        // A faint sketch of the stages the knobs above shape: drawn as a watermark in the panel's own
        // grey, never in the display colours, so that nobody takes it for a curve that follows them.
        const float w = r.getWidth(), b = r.getBottom(), t = r.getY() + 2.0f * s, sustain = r.getY() + r.getHeight() * 0.45f;
        juce::Path shape;
        // The corners lie at 18, 40 and 72 percent of the width: a rise to the top, a fall to the
        // held level, a flat stretch, and a fall back to the base line.
        shape.startNewSubPath (r.getX(), b);
        shape.lineTo (r.getX() + w * 0.18f, t);
        shape.lineTo (r.getX() + w * 0.40f, sustain);
        shape.lineTo (r.getX() + w * 0.72f, sustain);
        shape.lineTo (r.getRight(), b);
        const float dashes[] = { 4.0f * s, 3.0f * s };
        juce::Path dashed;
        // createDashedStroke returns the outline of the dashes, already as thick as the stroke, so
        // the result is filled rather than stroked.
        juce::PathStrokeType (1.2f * s).createDashedStroke (dashed, shape, dashes, 2);
        g.setColour (Palette::label.withAlpha (0.22f));
        g.fillPath (dashed);
    }
    else if (kind == "insert")
    {
        // A signal path with an empty slot in it.
        const float y = r.getCentreY();
        // The signal line is drawn in two pieces that stop at this slot's edges, so nothing
        // crosses the gap.
        const auto slot = juce::Rectangle<float> (r.getWidth() * 0.44f, r.getHeight() * 0.6f).withCentre (r.getCentre());
        g.setColour (Palette::label.withAlpha (0.6f));
        g.drawLine (r.getX(), y, slot.getX(), y, 1.5f * s);
        g.drawLine (slot.getRight(), y, r.getRight(), y, 1.5f * s);
        const float dashes[] = { 3.0f * s, 3.0f * s };
        juce::Path outline;
        outline.addRoundedRectangle (slot, 3.0f * s);
        juce::Path dashed;
        juce::PathStrokeType (1.2f * s).createDashedStroke (dashed, outline, dashes, 2);
        g.fillPath (dashed);
    }
}

// Paints from back to front: background, bars, sections, then pictures, notes and labels. A
// section's fill would hide whatever was drawn before it in its area. The place function turns the
// layout's rectangles into pixels of this image.
juce::Image SkinArt::paintPanel (const Panel& panel, std::function<juce::Rectangle<int> (juce::Rectangle<int>)> place,
                                 juce::Rectangle<int> size) const
{
    juce::Image image (juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (Palette::background);

    if (panel.isMain)
    {
        const auto bar = place ({ 0, 0, designWidth, 70 }).toFloat();
        juce::ColourGradient fill (Palette::topBar.brighter (0.05f), 0, 0, Palette::topBar, 0, bar.getBottom(), false);
        g.setGradientFill (fill);
        g.fillRect (bar);
        g.setColour (Palette::accent);
        g.fillRect (bar.withTop (bar.getBottom() - 2.0f * s));

        const auto logo = place ({ 14, 10, 136, 28 }).toFloat();
        text (g, "PLIX-562", logo, EmbeddedFonts::makeFont (26.0f * s, true), Palette::title, juce::Justification::centredLeft);
        text (g, "MULTITIMBRAL SYNTHESIZER", place ({ 14, 40, 140, 16 }).toFloat(), EmbeddedFonts::makeFont (11.0f * s),
                  Palette::accent.brighter (0.3f), juce::Justification::centredLeft);
    }
    else if (panel.name == "BottomPanel" || panel.name == "BottomPanelNoKeyboard")
    {
        g.fillAll (juce::Colour (0xFF101215));
        g.setColour (Palette::sectionEdge);
        g.fillRect (0.0f, 0.0f, (float) size.getWidth(), 1.0f * s);
    }

    for (const auto& section : panel.sections)
    {
        const auto r = place (section.bounds).toFloat();
        g.setColour (Palette::section);
        g.fillRoundedRectangle (r, 4.0f * s);
        const auto bar = r.withHeight (17.0f * s);
        g.setColour (Palette::titleBar);
        g.fillRoundedRectangle (bar, 4.0f * s);
        // Squares off the title bar below its first 8 s, so just its top corners are round and it
        // meets the section's body in a straight line.
        g.fillRect (bar.withTrimmedTop (8.0f * s));
        g.setColour (Palette::accent);
        g.fillRect (bar.getX() + 6.0f * s, bar.getY() + 4.5f * s, 2.5f * s, bar.getHeight() - 9.0f * s);
        text (g, section.title, bar.withTrimmedLeft (13.0f * s).withTrimmedRight (6.0f * s),
                  EmbeddedFonts::makeFont (11.5f * s, true), Palette::title, juce::Justification::centredLeft);
        // The outline comes after the title bar, which would otherwise cover its upper part.
        g.setColour (Palette::sectionEdge);
        g.drawRoundedRectangle (r.reduced (0.5f), 4.0f * s, 1.0f);
    }

    for (const auto& [area, kind] : panel.pictures)
        paintPicture (g, place (area).toFloat(), kind);

    for (const auto& [area, note] : panel.notes)
        text (g, note, place (area).toFloat(), labelFont (s), Palette::label);

    for (const auto& w : panel.widgets)
    {
        const auto r = w.art == Art::keyboard ? keyboardArea (place (w.bounds)) : place (w.bounds);
        if (w.art == Art::textDisplay || w.art == Art::numericDisplay || w.art == Art::noteDisplay)
        {
            // The frame reaches 2 s beyond the display on each side, so the display's own area
            // stays free of the border. It is noted in the record's boxes as well.
            const auto frame = r.toFloat().expanded (2.0f * s);
            g.setColour (Palette::lcd);
            g.fillRoundedRectangle (frame, 3.0f * s);
            g.setColour (Palette::controlEdge);
            g.drawRoundedRectangle (frame.reduced (0.5f), 3.0f * s, 1.0f);
            if (record != nullptr)
                record->boxes.push_back (frame);
        }
        if (w.art == Art::keyboard)
        {
            g.setColour (juce::Colour (0xFF050506));
            g.fillRect (r.expanded (juce::roundToInt (2.0f * s)));
        }
        if (w.label.isNotEmpty())
        {
            // As wide as its text needs, centred under the widget (under a display's frame); the
            // layout keeps neighbours apart. The mixer's small knobs sit closer: a smaller font.
            const bool display = w.art == Art::textDisplay || w.art == Art::numericDisplay || w.art == Art::noteDisplay;
            const auto under = display ? r.toFloat().expanded (2.0f * s) : r.toFloat();
            // The label is measured and drawn with the same font, so the width computed next holds
            // for the smaller one too.
            const auto font = w.art == Art::smallKnob ? labelFont (s).withHeight (10.0f * s) : labelFont (s);
            // At least as wide as the widget. A text of 31.4 pixels under a 20 pixel knob gets 32
            // + 2 = 34, so the label sticks out by 7 on either side.
            const float labelWidth = juce::jmax (under.getWidth(), std::ceil (font.getStringWidthFloat (w.label)) + 2.0f);
            const juce::Rectangle<float> area (under.getCentreX() - labelWidth * 0.5f, under.getBottom() + 1.0f * s,
                                               labelWidth, font.getHeight() + 1.5f * s);
            text (g, w.label, area, font, Palette::label);
        }
    }
    return image;
}
}
