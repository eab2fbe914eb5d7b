#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>

// Files shipped with the plug-in ("parameters.xml", "events.xml", skin images...).
// They are embedded in the binary; an override folder, when set, is searched
// first, so tests and skin work can serve their own files.
//
// A name is split at its last "."; a name without a base name or an extension,
// or one that points into a sub-folder, is not found.

/** The whole file as a new memory block owned by the caller, or null when it cannot be read. */
std::unique_ptr<juce::MemoryBlock> getBundleResourceData (const juce::String& resourceFileName);

/** The file's bytes read as UTF-8 text, or empty text when it cannot be read. */
juce::String getBundleResourceAsString (const juce::String& resourceFileName);

/** The file parsed as XML, or null when it cannot be read or is not XML. An embedded file is
    parsed once per process and the document shared, read-only, by every caller (instances are
    made often: a host scanning, a project loading); a file from the override folder is read
    and parsed afresh on every call. Safe to call from any thread. */
std::shared_ptr<const juce::XmlElement> getBundleResourceAsXml (const juce::String& resourceFileName);

/** The decoded image (PNG, JPEG or GIF), or a null image when it cannot be read or decoded. */
juce::Image getBundleResourceAsImage (const juce::String& resourceFileName);

/** Serves resources from this folder before the embedded ones; an empty File turns the override off. */
void setBundleResourceOverrideFolder (const juce::File& folder);
juce::File getBundleResourceOverrideFolder();
