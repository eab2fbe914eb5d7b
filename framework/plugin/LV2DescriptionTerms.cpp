/*
 * Edits the description files as plain text, by matching the exact tabs, spaces and line ends of
 * the generated Turtle rather than parsing it. correctBundle loads each file, passes it through
 * its correction and writes it back if the text changed. An edit whose pattern is not found is
 * left out, and a second run over corrected files changes nothing.
 */
#include "framework/plugin/LV2DescriptionTerms.h"

#include <functional>
#include <utility>

namespace
{
    /** Removes one object from a "\n\tpredicate\n\t\ta ,\n\t\tb ;\n" statement
        (one object a line, as JUCE writes them); the statement goes with its
        last object unless it ends the subject's description. */
    juce::String removeObject (const juce::String& ttl, const juce::String& predicate, const juce::String& object)
    {
        const auto head = "\n\t" + predicate + "\n";
        const int start = ttl.indexOf (head);

        // The predicate must stand alone on its line; only its first occurrence in the text is
        // looked at.
        if (start < 0)
            return ttl;

        const int listStart = start + head.length();
        juce::StringArray objects;
        juce::String terminator;
        int position = listStart;

        // Collects objects until a line ends the statement. A line without one of the three
        // expected endings, or text that stops early, returns the input untouched. Afterwards
        // position is just past the statement.
        while (terminator.isEmpty())
        {
            const int lineEnd = ttl.indexOf (position, "\n");

            if (lineEnd < 0)
                return ttl;

            auto line = ttl.substring (position, lineEnd).trim();
            position = lineEnd + 1;

            if (line.endsWith (" ;") || line.endsWith (" ."))
                terminator = line.getLastCharacters (1);
            else if (! line.endsWith (" ,"))
                return ttl;

            // Drops the space and the punctuation mark, leaving the bare term to compare.
            objects.add (line.dropLastCharacters (2));
        }

        if (! objects.contains (object))
            return ttl;

        objects.removeString (object);

        // Keeping start + 1 characters preserves the line break before the predicate, which the
        // next statement needs. A statement ending in "." stays whole, since without it the
        // subject would lose its full stop.
        if (objects.isEmpty())
            return terminator == ";" ? ttl.substring (0, start + 1) + ttl.substring (position) : ttl;

        // The list is punctuated anew, so removing the last object is no special case: "a ," and
        // "b ;" without b becomes "a ;".
        return ttl.substring (0, listStart) + "\t\t" + objects.joinIntoString (" ,\n\t\t") + " " + terminator + "\n"
             + ttl.substring (position);
    }
}

juce::String LV2DescriptionTerms::correctPlugin (const juce::String& ttl, const juce::String& pluginUri)
{
    auto text = ttl.replace ("\t\tfoaf:mbox <> ;\n", {});

    // The plug-in's first statement block holds its types: "\ta lv2:InstrumentPlugin ;".
    const int subject = text.indexOf ("\n<" + pluginUri + ">\n");
    const int typeLine = subject < 0 ? -1 : text.indexOf (subject + 1, "\n\ta ");
    // Searches run on to the end of the text, so the end of the subject's block is needed to
    // recognise a match that belongs to a later subject.
    const int blockEnd = subject < 0 ? -1 : text.indexOf (subject + 1, " .\n");
    const int typesEnd = typeLine < 0 ? -1 : text.indexOf (typeLine + 1, " ;\n");

    // The type is added only if the type list ends within the subject's own block and does not
    // name doap:Project yet. The mailbox removal above is kept either way.
    if (typesEnd < 0 || (blockEnd >= 0 && typesEnd > blockEnd)
        || text.substring (typeLine, typesEnd).contains ("doap:Project"))
        return text;

    // A length of 0 makes this an insertion before " ;": "a lv2:InstrumentPlugin ;" becomes "a
    // lv2:InstrumentPlugin , doap:Project ;".
    return text.replaceSection (typesEnd, 0, " , doap:Project");
}

juce::String LV2DescriptionTerms::correctUi (const juce::String& ttl)
{
    // The two calls work on different statements, so their order does not matter.
    return removeObject (removeObject (ttl, "lv2:extensionData", "ui:noUserResize"),
                         "lv2:optionalFeature", "opts:interface");
}

juce::Result LV2DescriptionTerms::correctBundle (const juce::File& bundleFolder, const juce::String& pluginUri)
{
    const std::pair<const char*, std::function<juce::String (const juce::String&)>> files[] {
        { "dsp.ttl", [&] (const juce::String& ttl) { return correctPlugin (ttl, pluginUri); } },
        { "ui.ttl",  [] (const juce::String& ttl) { return correctUi (ttl); } }
    };

    for (const auto& [name, correct] : files)
    {
        const auto file = bundleFolder.getChildFile (name);

        if (! file.existsAsFile())
            continue;

        const auto ttl = file.loadFileAsString();
        const auto corrected = correct (ttl);

        // An unchanged file is not written, which keeps its time stamp. The explicit "\n" matters
        // because JUCE would otherwise write "\r\n", which the patterns above do not match. A
        // failure on the second file leaves the first one corrected.
        if (corrected != ttl && ! file.replaceWithText (corrected, false, false, "\n"))
            return juce::Result::fail ("LV2 description: cannot write " + file.getFullPathName());
    }

    return juce::Result::ok();
}
