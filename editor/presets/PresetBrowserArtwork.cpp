/*
 * Draws the browser's pictures with juce::Graphics calls and hands them out as juce::Image values.
 * The image functions go through cached(), which asks juce::ImageCache for a picture by its key
 * and runs the drawing code when none is found. The keys are keyBase plus 0 to 7, so two pictures
 * must not share an offset. The padlock strip is put together from the two single padlocks, while
 * the SVG padlock is plain text that bypasses the cache.
 */
#include "editor/presets/PresetBrowserArtwork.h"

namespace PresetBrowserArtwork
{
    namespace
    {
        const juce::Colour accent (0xFFFF6C00);

        // draw runs before the call returns, so a lambda may capture the caller's locals by
        // reference. On a hit w, h and draw are ignored: whatever changes a picture's size or look
        // has to change its key too.
        template <typename Draw>
        juce::Image cached (juce::int64 key, int w, int h, Draw&& draw)
        {
            auto image = juce::ImageCache::getFromHashCode (key);

            if (image.isNull())
            {
                image = juce::Image (juce::Image::ARGB, w, h, true);
                juce::Graphics g (image);
                draw (g);
                juce::ImageCache::addImageToCache (image, key);
            }

            return image;
        }

        constexpr juce::int64 keyBase = 0x506c697842727773LL;   // distinct from other cached pictures

        void drawPadlock (juce::Graphics& g, juce::Rectangle<float> area, bool locked, juce::Colour body)
        {
            const float w = area.getWidth(), h = area.getHeight();
            const auto bodyArea = juce::Rectangle<float> (area.getX(), area.getY() + h * 0.45f, w, h * 0.55f);
            juce::Path shackle;
            const float sx = area.getX() + w * 0.22f, sw = w * 0.56f, top = area.getY() + h * 0.06f;
            // An open padlock has its arc raised by 12% of the height, 1.56 pixels for 13, while
            // the left leg still starts at the body.
            const float lift = locked ? 0.0f : h * 0.12f;
            shackle.startNewSubPath (sx, bodyArea.getY());
            shackle.lineTo (sx, top + sw * 0.5f - lift);
            // JUCE measures the angles clockwise from twelve o'clock, so this runs from the left
            // end over the top to the right end and carries on the line already begun.
            shackle.addCentredArc (sx + sw * 0.5f, top + sw * 0.5f - lift, sw * 0.5f, sw * 0.5f, 0.0f,
                                   -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi);
            // Open, the right leg stops 18% of the height above the body, and that gap shows the
            // lock as open.
            shackle.lineTo (sx + sw, locked ? bodyArea.getY() : bodyArea.getY() - h * 0.18f);
            g.setColour (juce::Colour (0xFF404040));
            g.strokePath (shackle, juce::PathStrokeType (juce::jmax (1.2f, w * 0.14f)));
            g.setColour (body);
            g.fillRoundedRectangle (bodyArea, w * 0.12f);
            g.setColour (juce::Colours::black.withAlpha (0.7f));
            g.drawRoundedRectangle (bodyArea.reduced (0.5f), w * 0.12f, 1.0f);
            g.fillEllipse (bodyArea.getCentreX() - 1.0f, bodyArea.getCentreY() - 1.5f, 2.0f, 3.0f);
        }
    }

    juce::Image getFolderIcon (bool selected)
    {
        // selected goes into both the key and the colours; without it in the key, the first
        // variant drawn would be returned for both.
        return cached (keyBase + (selected ? 1 : 0), 16, 16, [selected] (juce::Graphics& g)
        {
            const auto fill = selected ? juce::Colours::white : juce::Colour (0xFFF2C14E);
            const auto line = selected ? juce::Colours::white : juce::Colour (0xFF8A6414);
            juce::Path tab;
            tab.addRoundedRectangle (1.5f, 3.5f, 6.0f, 3.0f, 1.0f);
            g.setColour (fill.darker (selected ? 0.0f : 0.15f));
            g.fillPath (tab);
            g.setColour (fill);
            g.fillRoundedRectangle (1.5f, 5.0f, 13.0f, 8.5f, 1.5f);
            g.setColour (line);
            g.drawRoundedRectangle (1.5f, 5.0f, 13.0f, 8.5f, 1.5f, 1.0f);
        });
    }

    juce::Image getPresetIcon (bool selected)
    {
        return cached (keyBase + 2 + (selected ? 1 : 0), 16, 16, [selected] (juce::Graphics& g)
        {
            const auto paper = selected ? juce::Colours::white : juce::Colour (0xFFF8F8F8);
            const auto ink = selected ? juce::Colours::white : accent;
            juce::Path sheet;
            sheet.startNewSubPath (3.5f, 1.5f);
            sheet.lineTo (10.0f, 1.5f);
            sheet.lineTo (12.5f, 4.0f);
            sheet.lineTo (12.5f, 14.5f);
            sheet.lineTo (3.5f, 14.5f);
            sheet.closeSubPath();

            // The selected icon is a white outline: a white sheet would swallow the wave, which is
            // white then too.
            if (! selected)
            {
                g.setColour (paper);
                g.fillPath (sheet);
            }

            g.setColour (selected ? juce::Colours::white : juce::Colour (0xFF606060));
            g.strokePath (sheet, juce::PathStrokeType (1.0f));

            // A small waveform: what a preset holds.
            juce::Path wave;
            wave.startNewSubPath (5.0f, 9.0f);
            // Twelve half-pixel steps lead from x = 5 to 11. The angle ends at 6.6, just past one
            // full turn of 6.28, and the minus sign makes the wave go up first because y grows
            // downwards.
            for (int i = 1; i <= 12; ++i)
                wave.lineTo (5.0f + (float) i * 0.5f, 9.0f - 2.5f * std::sin ((float) i * 0.55f));
            g.setColour (ink);
            g.strokePath (wave, juce::PathStrokeType (1.2f));
        });
    }

    juce::Image getInfoPicture()
    {
        // Drawn light, like a watermark: the column's labels lie over it.
        return cached (keyBase + 4, 176, 203, [] (juce::Graphics& g)
        {
            const juce::Rectangle<float> card (8.0f, 8.0f, 160.0f, 187.0f);
            g.setColour (juce::Colours::white.withAlpha (0.35f));
            g.fillRoundedRectangle (card, 12.0f);
            g.setColour (accent);
            g.drawRoundedRectangle (card.reduced (1.0f), 11.0f, 2.0f);

            // Three stacked waves, as on a synthesizer's display.
            for (int k = 0; k < 3; ++k)
            {
                juce::Path wave;
                const float y0 = 42.0f + (float) k * 26.0f;

                for (int x = 0; x <= 128; ++x)
                {
                    // Wave k makes k + 1 full turns over the 128 pixels; the next line fades its
                    // swing from 10 on the left to 3.6 on the right.
                    const float phase = (float) x / 128.0f * juce::MathConstants<float>::twoPi * (float) (k + 1);
                    const float y = y0 - 10.0f * std::sin (phase) * (1.0f - (float) x / 200.0f);

                    if (x == 0)
                        wave.startNewSubPath (24.0f + (float) x, y);
                    else
                        wave.lineTo (24.0f + (float) x, y);
                }

                g.setColour (accent.withAlpha (0.45f - 0.1f * (float) k));
                g.strokePath (wave, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            }

            // A keyboard octave along the bottom.
            const juce::Rectangle<float> keys (22.0f, 128.0f, 132.0f, 52.0f);
            const float keyW = keys.getWidth() / 7.0f;

            for (int i = 0; i < 7; ++i)
            {
                const juce::Rectangle<float> key (keys.getX() + (float) i * keyW, keys.getY(), keyW - 1.0f, keys.getHeight());
                g.setColour (juce::Colours::white.withAlpha (0.6f));
                g.fillRoundedRectangle (key, 2.0f);
                g.setColour (juce::Colours::black.withAlpha (0.15f));
                g.drawRoundedRectangle (key, 2.0f, 1.0f);
            }

            // The white keys with a black key to their right, in an octave from C: none follows
            // the third (E) or the seventh (B). A black key starts at 0.68 of its white key and is
            // 0.6 wide, so its middle, at 0.98, lies almost on the gap.
            for (int i : { 0, 1, 3, 4, 5 })
            {
                g.setColour (juce::Colours::black.withAlpha (0.2f));
                g.fillRoundedRectangle (keys.getX() + ((float) i + 0.68f) * keyW, keys.getY(), keyW * 0.6f, keys.getHeight() * 0.6f, 1.5f);
            }
        });
    }

    juce::Image getPadlockImage (bool locked)
    {
        return cached (keyBase + 5 + (locked ? 1 : 0), 12, 14, [locked] (juce::Graphics& g)
        {
            drawPadlock (g, { 0.5f, 0.5f, 11.0f, 13.0f }, locked, locked ? accent : juce::Colour (0xFFB0B0B0));
        });
    }

    juce::Image getPadlockStrip()
    {
        // Fetched even when the strip is cached, because their size gives the strip's size: 12 x
        // 28.
        const auto open = getPadlockImage (false), closed = getPadlockImage (true);
        return cached (keyBase + 7, open.getWidth(), open.getHeight() * 2, [&] (juce::Graphics& g)
        {
            g.drawImageAt (open, 0, 0);
            g.drawImageAt (closed, 0, open.getHeight());
        });
    }

    juce::String getPadlockSvg (bool locked)
    {
        // Closed, both legs end at y = 15, the top of the body. Open, the arc begins 3 units
        // higher and the right leg stops at 9, leaving 6 units of air.
        const juce::String shackle = locked ? "M10 15 V10 a6 6 0 0 1 12 0 V15"
                                            : "M10 15 V7 a6 6 0 0 1 12 0 V9";
        // The same two colours as in getPadlockImage(), written as text; accent has to be changed
        // together with the first.
        const juce::String body = locked ? "#FF6C00" : "#B0B0B0";
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 32 32\" width=\"32\" height=\"32\">"
               "<path d=\"" + shackle + "\" fill=\"none\" stroke=\"#404040\" stroke-width=\"3\" stroke-linecap=\"round\"/>"
               "<rect x=\"6\" y=\"15\" width=\"20\" height=\"14\" rx=\"2.5\" fill=\"" + body + "\" stroke=\"#000000\" stroke-width=\"1.5\"/>"
               "<rect x=\"15\" y=\"19\" width=\"2\" height=\"5\" rx=\"1\" fill=\"#000000\"/></svg>";
    }
}
