/*
 * Draws a slider from -1 to 1 as a scale with a triangular pointer above it and a live bar along
 * its lower edge. resized() works out the track geometry and the label widths, and the nested
 * look-and-feel reads these private members when it draws, so the scale is right only after a
 * layout. A new modulation amount is just stored and followed by a repaint; the bar's length is
 * computed at paint time from the value and amount held then.
 */
#include "gui/ModulationSlider.h"

#include "gui/EmbeddedFonts.h"

namespace
{
    const char* const labelTexts[] = { "-1.0", "-0.5", "-0", "0.0", "+0", "+0.5", "+1.0" };
}

ModulationSlider::ModulationSlider()
    : font (EmbeddedFonts::makeFont (13.0f))
{
    setValue (0.0, juce::sendNotificationAsync);
    setRange (-1.0, 1.0, 0.0001);
    setSliderStyle (juce::Slider::LinearHorizontal);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setLookAndFeel (&ownLookAndFeel);
}

ModulationSlider::~ModulationSlider()
{
    // The look-and-feel is a member and is destroyed before the Slider base, so the base has to
    // let go of it first.
    setLookAndFeel (nullptr);
}

void ModulationSlider::setModulationAmount (float amount)
{
    const float clamped = juce::jlimit (-1.0f, 1.0f, amount);

    // Compared after clamping: a move from 1.2 to 1.5 leaves the stored amount at 1 and costs no
    // repaint.
    if (clamped != modulationAmount)
    {
        modulationAmount = clamped;
        repaint();
    }
}

float ModulationSlider::getLiveBarLength() const noexcept
{
    // Half the track is the full reach: value 0.5 and amount -0.5 on a track of 200 give -25, a
    // bar to the left of the centre.
    return modulationAmount * (float) getValue() * trackLength * 0.5f;
}

void ModulationSlider::resized()
{
    juce::Slider::resized();

    for (int i = 0; i < numLabels; ++i)
        labelWidths[i] = font.getStringWidth (labelTexts[i]);

    const float width = (float) getWidth();
    centreY = (float) getHeight() * 0.5f;
    trackLength = width - thumbWidth;
    halfThumb = thumbWidth * 0.5f;
    // The share of the width that the pointer can travel; an empty slider gets 0 instead of a
    // division by zero.
    lengthRatio = width > 0.0f ? trackLength / width : 0.0f;
}

//==============================================================================
void ModulationSlider::OwnLookAndFeel::drawLinearSliderBackground (juce::Graphics& g, int, int, int, int, float, float, float,
                                                                   juce::Slider::SliderStyle, juce::Slider& slider)
{
    auto* s = dynamic_cast<ModulationSlider*> (&slider);

    if (s == nullptr)
        return;

    const int W = s->getWidth();
    const float w = (float) W, cy = s->centreY, L = s->trackLength, h = s->halfThumb;
    const int ih = (int) h, icy = (int) cy;

    g.setFont (s->font);

    // Drawn first so that the ticks stay visible on top of the bar.
    g.setColour (juce::Colour (0xFFA90000));
    g.drawLine (w * 0.5f, cy + 10.0f, w * 0.5f + s->getLiveBarLength(), cy + 10.0f, 4.0f);

    g.setColour (juce::Colours::black);
    g.fillRect (ih - 2, icy + 12, (int) std::ceil (w - h - 3.0f), 3);

    // Every fifth step is left out because the thicker marks below stand there. At a width of 226
    // the track is 210, so tick 1 lands at 10 + 8 = 18.
    for (int i = 1; i < 20; ++i)
        if (i % 5 != 0)
            g.drawVerticalLine ((int) (w * (float) i * s->lengthRatio / 20.0f) + ih, cy + 7.0f, cy + 14.0f);

    const int majorY = icy - 1;
    g.fillRect (ih - 2, majorY, 3, 15);
    g.fillRect (W / 2 - 1, majorY, 3, 15);
    g.fillRect ((int) (L + h), majorY, 3, 15);
    g.fillRect ((int) (L * 0.25f + h), majorY, 2, 15);
    g.fillRect ((int) (L * 0.75f + h) - 1, majorY, 2, 15);

    const auto& widths = s->labelWidths;
    const int labelY = icy - 15;
    const auto label = [&] (Label which, int x, juce::Justification justification)
    {
        g.drawText (labelTexts[which], x, labelY, widths[which], 13, justification, false);
    };

    // "-0" and "+0" offsets put the decimal points of the halves over their ticks.
    label (minusOne,  (int) (thumbWidth * 0.5f), juce::Justification::centredLeft);
    label (minusHalf, (int) (L * 0.25f + h - (float) widths[minusZero]), juce::Justification::centredLeft);
    label (zero,      (int) (L * 0.5f + h - (float) widths[zero] / 2.0f), juce::Justification::centred);
    label (plusHalf,  (int) (L * 0.75f + h - (float) widths[plusZero]) - 1, juce::Justification::centredLeft);
    label (plusOne,   W - widths[plusOne] - (int) (thumbWidth * 0.5f), juce::Justification::centredLeft);
}

void ModulationSlider::OwnLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int, int y, int, int height,
                                                              float sliderPos, float, float,
                                                              juce::Slider::SliderStyle, juce::Slider&)
{
    juce::Path thumb;
    thumb.addTriangle (1.0f, 0.5f, thumbWidth - 1.0f, 0.5f, thumbWidth * 0.5f, 13.0f);
    // The tip lies at half the thumb width, so this shift puts it half a pixel to the right of
    // sliderPos.
    thumb.applyTransform (juce::AffineTransform::translation (sliderPos + 0.5f - thumbWidth * 0.5f,
                                                              (float) y + (float) height * 0.5f));
    g.setColour (juce::Colours::white);
    g.fillPath (thumb);
    g.setColour (juce::Colours::black);
    g.strokePath (thumb, juce::PathStrokeType (1.0f));
}

int ModulationSlider::OwnLookAndFeel::getSliderThumbRadius (juce::Slider&)
{
    // JUCE insets the track by this radius at both ends, which matches the track length of width
    // minus thumbWidth that the scale is drawn with.
    return (int) (thumbWidth * 0.5f);
}
