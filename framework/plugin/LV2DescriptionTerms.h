#pragma once

#include <juce_core/juce_core.h>

/** Puts right the terms JUCE's LV2 wrapper misuses in the description files it
    writes, so that the bundle passes lv2_validate and strict hosts and plug-in
    listings take it as it is:
    - the plug-in carries doap:maintainer and doap:release, which belong to a
      doap:Project: it is also typed as one (hosts read its author from there);
    - the maintainer's empty mailbox "<>" would name the description file itself;
    - the UI lists ui:noUserResize (a feature, which it still lists as one) as
      extension data, and opts:interface (extension data, which it still lists
      as such) as an optional feature.
    Every port, feature and extension the plug-in and its UI really offer stays.
    Text JUCE no longer writes is left alone. Run at build time, by the bundle's
    description step. */
namespace LV2DescriptionTerms
{
    /** The plug-in's description ("dsp.ttl"), pluginUri its subject. */
    juce::String correctPlugin (const juce::String& ttl, const juce::String& pluginUri);

    /** The UI's description ("ui.ttl"). */
    juce::String correctUi (const juce::String& ttl);

    /** Rewrites "dsp.ttl" and "ui.ttl" of the bundle folder in place (a file
        that is missing is skipped: a build without an editor writes no UI). */
    juce::Result correctBundle (const juce::File& bundleFolder, const juce::String& pluginUri);
}
