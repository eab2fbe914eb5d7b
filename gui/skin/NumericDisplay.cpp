/*
 * Shows a number as a row of digit cells with an optional sign, and lets the user drag it up or
 * down. Loading works out the place values from the skin, builds the cells and lays them out;
 * showValue then turns the value into an integer and deals it out digit by digit. Parameter
 * updates and drags both pass through setValue, which limits the value, and just the drags notify.
 * The cells do the drawing and blinking, while the display handles the mouse for them.
 */
#include "gui/skin/NumericDisplay.h"

#include "gui/skin/Skin.h"
#include "gui/skin/SkinGeometry.h"
#include "gui/skin/SkinXml.h"

#include <cmath>

namespace
{
    constexpr int plainDigitWidth = 10, plainDigitHeight = 16;

    /** The strip when it holds at least one pixel row per frame, else a null image. */
    juce::Image usableStrip (const juce::Image& image, int numFrames)
    {
        return image.isValid() && image.getHeight() >= numFrames ? image : juce::Image();
    }

    double readDouble (const juce::XmlElement& element, const char* name, double fallback)
    {
        if (! SkinXml::hasAttribute (element, name))
            return fallback;

        const double parsed = SkinXml::getString (element, name).getDoubleValue();
        // Infinity or NaN from the skin would spoil the limits and powers computed from it, so the
        // fallback takes its place.
        return std::isfinite (parsed) ? parsed : fallback;
    }
}

//==============================================================================
NumericDisplayDigit::NumericDisplayDigit (const juce::Image& image, int plainWidth, int plainHeight, bool isIntegerPart)
    : strip (usableStrip (image, numFrames)), integerPart (isIntegerPart)
{
    // Clicks fall through to the NumericDisplay behind, which needs them in its own coordinates to
    // find the digit under the mouse.
    setInterceptsMouseClicks (false, false);

    if (strip.isValid())
        setSize (strip.getWidth(), strip.getHeight() / numFrames);
    else
        setSize (plainWidth, plainHeight);
}

void NumericDisplayDigit::setDigit (int newDigit, bool shouldBeBlank)
{
    newDigit = juce::jlimit (0, 9, newDigit);

    if (newDigit != digit || shouldBeBlank != blank)
    {
        digit = newDigit;
        blank = shouldBeBlank;
        repaint();
    }
}

void NumericDisplayDigit::paint (juce::Graphics& g)
{
    // Disabled, the digit stays readable but dimmed (a value shown for another setting, such as a
    // linked delay time); only the dark half of a blink hides it.
    const bool dark = isBlinking() && isBlinkPhaseDark();
    const bool lit = isEnabled() && ! dark;
    const bool dimmed = ! isEnabled() && ! dark && ! blank;

    if (strip.isValid())
    {
        const int h = getHeight();
        // Frame 0 is the empty cell and digit n is frame n + 1, so a 7 in cells 16 high starts at
        // row 128. A dimmed digit first gets the empty frame, then its own frame on top at reduced
        // opacity.
        g.drawImage (strip, 0, 0, getWidth(), h, 0, lit && ! blank ? (digit + 1) * h : 0, getWidth(), h);

        if (dimmed)
        {
            g.setOpacity (dimmedOpacity);
            g.drawImage (strip, 0, 0, getWidth(), h, 0, (digit + 1) * h, getWidth(), h);
        }
        return;
    }

    if (! lit)
    {
        g.fillAll (juce::Colours::black);

        if (dimmed)
        {
            g.setColour (juce::Colour::greyLevel (0.55f));
            g.setFont (juce::Font ((float) getHeight()));
            g.drawText (juce::String (digit), getLocalBounds(), juce::Justification::centred, false);
        }
        return;
    }

    g.fillAll (juce::Colour::greyLevel (integerPart ? 1.0f : 0.8f));

    if (! blank)
    {
        g.setColour (juce::Colours::black);
        g.setFont (juce::Font ((float) getHeight()));
        g.drawText (juce::String (digit), getLocalBounds(), juce::Justification::centred, false);
    }
}

//==============================================================================
NumericDisplaySign::NumericDisplaySign (const juce::Image& image, int plainWidth, int plainHeight)
    : strip (usableStrip (image, 2))
{
    setInterceptsMouseClicks (false, false);

    if (strip.isValid())
        setSize (strip.getWidth(), strip.getHeight() / 2);
    else
        setSize (plainWidth, plainHeight);
}

void NumericDisplaySign::setNegative (bool shouldBeNegative)
{
    if (shouldBeNegative != negative)
    {
        negative = shouldBeNegative;
        repaint();
    }
}

void NumericDisplaySign::paint (juce::Graphics& g)
{
    const bool dark = isBlinking() && isBlinkPhaseDark();
    const bool lit = isEnabled() && ! dark;

    if (strip.isValid())
    {
        const int h = getHeight();
        // The first frame stands for no minus and the second, starting at row h, for the minus.
        g.drawImage (strip, 0, 0, getWidth(), h, 0, lit && negative ? h : 0, getWidth(), h);

        if (! isEnabled() && ! dark && negative)
        {
            g.setOpacity (NumericDisplayDigit::dimmedOpacity);
            g.drawImage (strip, 0, 0, getWidth(), h, 0, h, getWidth(), h);
        }
        return;
    }

    if (! lit)
    {
        g.fillAll (juce::Colours::black);
        return;
    }

    g.fillAll (juce::Colours::white);

    if (negative)
    {
        g.setColour (juce::Colours::black);
        g.setFont (juce::Font ((float) getHeight()));
        g.drawText ("-", getLocalBounds(), juce::Justification::centred, false);
    }
}

//==============================================================================
NumericDisplay::NumericDisplay (const juce::String& componentName) : juce::Component (componentName) {}

NumericDisplay::~NumericDisplay() = default;

void NumericDisplay::loadFromXml (const juce::XmlElement& element, Skin& skin)
{
    GUIController::loadFromXml (element, skin);

    if (! element.getTagName().equalsIgnoreCase ("NumericDisplay"))
        return;

    digitsNum = SkinXml::getInt (element, "digitsNum", 1, 1, maxDigits);

    // The leftmost place value must be a power of ten the digits can reach.
    const double leftmostOrder = std::pow (10.0, digitsNum - 1);
    firstDigitOrder = readDouble (element, "firstDigitOrder", 0.0);
    // The 0.5 keeps log10 away from zero and negative input; the test below then replaces such an
    // order by the default, 1000 for four digits.
    const double exponent = firstDigitOrder > 0.0 ? std::log10 (firstDigitOrder) : 0.5;
    const double wholeExponent = std::round (exponent);

    if (firstDigitOrder <= 0.0 || std::abs (exponent - wholeExponent) > 1e-9 || std::abs (wholeExponent) > maxDigits)
        firstDigitOrder = leftmostOrder;
    else
        firstDigitOrder = std::pow (10.0, wholeExponent);

    // Three digits starting at the tens (order 10, exponent 1) give scale 10^(3 - 1 - 1) = 10,
    // firstDivisor 100 and unitsPosition 2. The value 12.5 is thus handled as the integer 125,
    // with the units digit at index 3 - 2 = 1.
    const double orderExponent = std::round (std::log10 (firstDigitOrder));
    scale = std::pow (10.0, digitsNum - orderExponent - 1.0);
    firstDivisor = leftmostOrder;
    unitsPosition = juce::jmax (0, digitsNum - (int) orderExponent);

    minValue = readDouble (element, "minValue", 0.0);
    // The upper limit is never below the lower one, as jlimit in setValue requires.
    maxValue = juce::jmax (minValue, readDouble (element, "maxValue", 0.0));
    continuous = SkinXml::getString (element, "control") == "continous";

    const bool hasSign = minValue < 0.0;
    // "size" is the whole row: each digit (and the sign) takes an equal share.
    const int cells = digitsNum + (hasSign ? 1 : 0);
    const auto row = SkinGeometry::readSize (element, { plainDigitWidth * cells, plainDigitHeight });
    const int digitWidth = row.getWidth() / cells, digitHeight = row.getHeight();

    // The old cells must go first, since the layout loop below places every child it finds.
    digits.clear();
    sign.reset();

    if (hasSign)
    {
        juce::Image signStrip;

        if (auto* signElement = SkinXml::getChild (element, "sign"))
            if (auto* gfx = SkinXml::getChild (*signElement, "gfx"))
                signStrip = skin.getImage (SkinXml::getString (*gfx, "resource"));

        sign = std::make_unique<NumericDisplaySign> (signStrip, digitWidth, digitHeight);
        // Added before the digits: the layout follows child order, which puts the sign at the left
        // end.
        addAndMakeVisible (*sign);
    }

    readDigits (element, skin, digitWidth, digitHeight);

    int x = 0, height = 0;

    for (auto* child : getChildren())
    {
        // Cells with a strip have the strip's size rather than the equal share, so positions come
        // from the actual widths.
        child->setTopLeftPosition (x, 0);
        x += child->getWidth();
        height = juce::jmax (height, child->getHeight());
    }

    setBounds (juce::Rectangle<int> (x, height).withPosition (SkinGeometry::readPosition (element, getPosition())));

    // Assigned directly, so loading a skin neither sets the parameter nor tells the listeners.
    value = minValue;
    showValue();
}

// Without a "digits" element the cells are plain; with a "resource" on it they share one strip;
// otherwise each "gfx" supplies one cell from the left. Fewer "gfx" elements than digitsNum give
// fewer cells, which is why the loops over digits go by its size, and extra ones are ignored.
void NumericDisplay::readDigits (const juce::XmlElement& element, Skin& skin, int digitWidth, int digitHeight)
{
    juce::Array<juce::Image> strips;
    auto* digitsElement = SkinXml::getChild (element, "digits");

    if (digitsElement == nullptr)
    {
        strips.insertMultiple (0, {}, digitsNum);
    }
    else if (SkinXml::hasAttribute (*digitsElement, "resource"))
    {
        strips.insertMultiple (0, skin.getImage (SkinXml::getString (*digitsElement, "resource")), digitsNum);
    }
    else
    {
        SkinXml::forEachChild (*digitsElement, "gfx", [&] (const juce::XmlElement& gfx)
        {
            if (strips.size() < digitsNum)
                strips.add (skin.getImage (SkinXml::getString (gfx, "resource")));
        });
    }

    double placeValue = firstDigitOrder;

    for (const auto& strip : strips)
    {
        // A tolerance, so that 0.1 * 10 counts as the units digit.
        auto* digit = digits.add (new NumericDisplayDigit (strip, digitWidth, digitHeight, placeValue >= 1.0 - 1e-9));
        addAndMakeVisible (digit);
        placeValue /= 10.0;
    }
}

void NumericDisplay::updateFromParameter (Parameter* changed)
{
    if (changed != nullptr)
        setValue (changed->getFloatValue(), false);
}

void NumericDisplay::setValue (double newValue, bool notify)
{
    // NaN would pass through the limits and differ from itself in the comparison below, so the
    // last good value stays.
    if (! std::isfinite (newValue))
        return;

    newValue = juce::jlimit (minValue, maxValue, newValue);

    if (newValue != value)
    {
        // Stored before notifying, because setting the parameter can lead back here through
        // updateFromParameter. The final showValue reads the member, so it shows whatever value
        // came out of that.
        value = newValue;

        if (notify)
            setFloatValueFromUser ((float) value);
    }

    showValue();
}

void NumericDisplay::showValue()
{
    // Whatever the digits cannot hold shows as all nines.
    const double largest = std::pow (10.0, digitsNum) - 1.0;
    // Rounding happens once, on the scaled integer, so carries reach all digits: with scale 10,
    // 9.96 becomes 100 and shows as 10.0. The sign is left out here and shown by its own cell.
    auto x = (juce::int64) juce::jlimit (0.0, largest, std::round (std::abs (value) * scale));
    auto d = (juce::int64) firstDivisor;
    const int unitsIndex = digitsNum - unitsPosition;
    bool leading = true;

    for (int i = 0; i < digits.size(); ++i)
    {
        const int digit = d > 0 ? (int) (x / d) : 0;

        // Zeros stay blank until the first nonzero digit or the units place: with three digits
        // starting at the tens, 0.5 is 005, of which the first is blank and 0 and 5 show.
        if (digit != 0 || i == unitsIndex)
            leading = false;

        digits.getUnchecked (i)->setDigit (digit, leading);
        x -= digit * d;
        d /= 10;
    }

    if (sign != nullptr)
        sign->setNegative (value < 0.0);
}

void NumericDisplay::setBlinking (bool shouldBlink)
{
    // The cells blink, not the display itself, so this reaches only those that exist at the time
    // of the call.
    for (auto* digit : digits)
        digit->setBlinking (shouldBlink, blinkIntervalMs);

    if (sign != nullptr)
        sign->setBlinking (shouldBlink, blinkIntervalMs);
}

void NumericDisplay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

int NumericDisplay::digitIndexAt (int x) const
{
    // Comparing right edges alone makes a press on the sign count as the first digit; a press
    // beyond the row counts as the last.
    for (int i = 0; i < digits.size(); ++i)
        if (x < digits.getUnchecked (i)->getRight())
            return i;

    return juce::jmax (0, digits.size() - 1);
}

void NumericDisplay::mouseDown (const juce::MouseEvent& e)
{
    beginGesture();
    dragging = true;
    valueAtPress = value;

    // The digit under the mouse sets the step: with order 10, pressing the third digit gives 10 /
    // 10^2 = 0.1. In continuous mode the step is a tenth of the leftmost place wherever the press
    // lands.
    const int k = continuous ? 1 : digitIndexAt (e.getPosition().x);
    step = firstDigitOrder / std::pow (10.0, k);
}

void NumericDisplay::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    const int steps = -e.getDistanceFromDragStartY() / pixelsPerStep;   // truncated toward zero
    // Working from the value at the press means that a drag past a limit and back to its start
    // returns to that value.
    setValue (valueAtPress + steps * step, true);
}

void NumericDisplay::mouseUp (const juce::MouseEvent&)
{
    // Keeps endGesture paired with the beginGesture of mouseDown.
    if (! dragging)
        return;

    endGesture();
    dragging = false;
}
