#pragma once

#include <juce_core/juce_core.h>

/**
    Natural name order: digit runs compare by their value ("Pad 2" before
    "Pad 10"), letters without regard to case, punctuation and spaces before
    digits and digits before letters; a prefix comes first.

    The comparison stops after the first number ("Pad 1 A" equals "Pad 1 B").
    Leading zeros do not count ("Pad 010" equals "Pad 10"), except in a run of
    zeros alone, where fewer zeros is greater ("x0" after "x00").

    Negative, zero or positive. It is a strict weak ordering (equal names give 0),
    so it may drive a sort; compareFileOrder breaks its ties.
*/
int compareNatural (const juce::String& a, const juce::String& b);

/** The display order of preset files and folders: their names without extension
    in natural order, then ignoring case, then exactly, then by full path. Total. */
int compareFileOrder (const juce::File& a, const juce::File& b);
