/*
 * Keeps the padlock's index range ordered and non-negative: setRange (7, -2) gives 0..7, both ends
 * covered.
 */
#include "framework/parameters/ParameterPadlockRange.h"

void ParameterPadlockRange::setRange (int first, int last)
{
    low = juce::jmax (0, juce::jmin (first, last));
    high = juce::jmax (0, juce::jmax (first, last));
}

bool ParameterPadlockRange::coversParameter (const Parameter* parameter) const
{
    return parameter != nullptr && coversIndex (parameter->getIndex());
}
