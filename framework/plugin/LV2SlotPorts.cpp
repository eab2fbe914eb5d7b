/*
 * Extends the Turtle files that describe an LV2 plug-in. One entry point appends a control port
 * for each consecutively numbered host slot to the DSP description and takes two patch statements
 * out of it; the other filters preset blocks in the manifest. Both load the whole file as text,
 * edit it in memory and write it back last, so a failed check leaves the file as it was. The
 * wrapper's own description must already be on disk, because the slot port indices are checked
 * against the last index in it.
 */
#include "framework/plugin/LV2SlotPorts.h"

#include "framework/plugin/HostSlotParameter.h"

#include <iomanip>
#include <locale>
#include <sstream>
#include <vector>

namespace
{
    // A stepped slot with more values than this (a note, a count) is described
    // as a plain range: a menu that long helps nobody.
    constexpr int maxScalePoints = 128;

    /** The shortest decimal text that reads back as the same float, with a point. */
    std::string number (float value)
    {
        std::string text;

        // Nine significant digits identify any finite float, so the loop can end without a break
        // and still hold exact text. One third fails at 6 and 7 digits and stops at 8, as
        // 0.33333334.
        for (int digits = 6; digits <= 9; ++digits)
        {
            std::ostringstream out;
            // The classic locale keeps a decimal comma or digit grouping out of the text, whatever
            // the global locale is.
            out.imbue (std::locale::classic());
            out << std::setprecision (digits) << value;
            text = out.str();

            std::istringstream in (text);
            in.imbue (std::locale::classic());
            float readBack = 0.0f;

            if ((in >> readBack) && readBack == value)
                break;
        }

        // Turtle reads a bare 1 as an integer, so it becomes 1.0; text with a point or an exponent
        // is already a non-integer.
        return text.find_first_of (".e") == std::string::npos ? text + ".0" : text;
    }

    std::string turtleString (const juce::String& text)
    {
        std::string out = "\"";

        for (const char c : text.toStdString())
        {
            if (c == '"' || c == '\\')
                out += '\\';

            // A Turtle string in single double quotes may not contain a raw line break.
            if (c == '\n' || c == '\r')
                out += ' ';
            else
                out += c;
        }

        return out + "\"";
    }

    std::string describePort (const HostSlotParameter& slot, uint32_t index)
    {
        std::ostringstream out;
        out << "[\n"
               "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
               "\t\tlv2:index " << index << " ;\n"
               "\t\tlv2:symbol \"" << slot.getParameterID() << "\" ;\n"
               "\t\tlv2:name " << turtleString (slot.getName (1024)) << " ;\n"
               "\t\tlv2:default " << number (slot.getDefaultValue()) << " ;\n"
               "\t\tlv2:minimum 0.0 ;\n"
               "\t\tlv2:maximum 1.0";

        // The port carries the slot's normalised value, so a stepped slot is a
        // menu of its normalised steps (whole numbers would only allow 0 and 1).
        const int steps = slot.getNumSteps();

        // Tested first, so a boolean slot becomes a toggle even if it is also discrete with two
        // steps.
        if (slot.isBoolean())
        {
            out << " ;\n\t\tlv2:portProperty lv2:toggled";
        }
        else if (slot.isDiscrete() && steps >= 2 && steps <= maxScalePoints)
        {
            out << " ;\n\t\tlv2:portProperty lv2:enumeration ;\n\t\tlv2:scalePoint ";

            for (int i = 0; i < steps; ++i)
            {
                // Five steps give 0, 0.25, 0.5, 0.75 and 1; the check for at least two steps keeps
                // the divisor above zero.
                const float value = (float) i / (float) (steps - 1);
                out << (i != 0 ? " , " : "") << "[ rdfs:label " << turtleString (slot.getText (value, 1024))
                    << " ; rdf:value " << number (value) << " ]";
            }
        }

        out << " ;\n\t]";
        return out.str();
    }

    /** Removes one "\tpredicate a ,\n\t\tb ;\n" statement of JUCE's plug-in description. */
    juce::String removeStatement (const juce::String& ttl, const juce::String& predicate)
    {
        const int start = ttl.indexOf ("\n\t" + predicate);

        if (start < 0)
            return ttl;

        // The first " ;\n" ends the statement, so its value list must not contain one itself.
        const int end = ttl.indexOf (start, " ;\n");
        // Starting at start + 1 keeps the newline before the statement, so the neighbouring lines
        // stay separate.
        return end < 0 ? ttl : ttl.replaceSection (start + 1, end + 3 - (start + 1), {});
    }
}

juce::Result LV2SlotPorts::addToDescription (juce::AudioProcessor& processor, const juce::File& dspTtl)
{
    auto ttl = dspTtl.loadFileAsString();

    // A file that cannot be read loads as empty text and fails here too.
    if (! ttl.contains ("lv2:port ["))
        return juce::Result::fail ("LV2 slot ports: " + dspTtl.getFullPathName() + " holds no port list");

    std::vector<const HostSlotParameter*> slots;

    for (auto* parameter : processor.getParameters())
        if (auto* slot = dynamic_cast<const HostSlotParameter*> (parameter))
            if (slot->getSlotIndex() == (int) slots.size())   // port indices leave no gap
                slots.push_back (slot);

    if (slots.empty())
        return juce::Result::ok();

    // The slots' indices must follow the wrapper's ports without a gap or an overlap.
    const uint32_t first = getFirstIndex (processor);
    const auto lastJuceIndex = ttl.fromLastOccurrenceOf ("lv2:index ", false, false).getIntValue();

    // If JUCE's last port is 11, the slots must start at 12. A second run on the same file also
    // stops here, as the last index is then a slot's.
    if ((uint32_t) lastJuceIndex + 1 != first)
        return juce::Result::fail ("LV2 slot ports: JUCE's last port is " + juce::String (lastJuceIndex)
                                   + ", the slots would start at " + juce::String (first));

    std::ostringstream ports;
    // A further block about the same subject adds to its statements in Turtle, so JUCE's port list
    // needs no editing.
    ports << "\n<" << JucePlugin_LV2URI << ">\n\tlv2:port ";

    for (const auto* slot : slots)
        ports << (slot != slots.front() ? " , " : "") << describePort (*slot, first + (uint32_t) slot->getSlotIndex());

    ports << " .\n";

    for (const auto* predicate : { "patch:writable", "patch:readable" })
        ttl = removeStatement (ttl, predicate);

    if (! dspTtl.replaceWithText (ttl + juce::String (ports.str()), false, false, "\n"))
        return juce::Result::fail ("LV2 slot ports: cannot write " + dspTtl.getFullPathName());

    return juce::Result::ok();
}

juce::Result LV2SlotPorts::removeUnnamedPrograms (const juce::File& manifestTtl)
{
    const auto ttl = manifestTtl.loadFileAsString();

    // JUCE writes each program as "<uri:presetN>\n\ta pset:Preset ; ... .\n\n".
    juce::String kept;
    int position = 0;

    for (int start; (start = ttl.indexOf (position, "<" JucePlugin_LV2URI ":preset")) >= 0;)
    {
        const int end = ttl.indexOf (start, " .\n");

        // An unterminated block is not judged; the copy after the loop keeps it with the rest of
        // the text.
        if (end < 0)
            break;

        const auto block = ttl.substring (start, end + 3);
        kept << ttl.substring (position, start);

        if (! block.contains ("rdfs:label \"\" ;"))
            kept << block;

        position = end + 3;
    }

    kept << ttl.substring (position);

    // With nothing removed, the file is not rewritten.
    if (kept != ttl && ! manifestTtl.replaceWithText (kept, false, false, "\n"))
        return juce::Result::fail ("LV2 description: cannot write " + manifestTtl.getFullPathName());

    return juce::Result::ok();
}
