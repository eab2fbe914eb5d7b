/*
 * Holds a preset's values and header and carries them to and from XML files. Loading parses the
 * file, checks for a Preset element and hands it to fromXml; saving passes the element from toXml
 * to SafeFileWriter. Values are keyed by index in memory and by name in files, so the parameter
 * manager translates both ways, and a value it cannot match is dropped. The value list and the
 * index set change together in addValue and clearValues, which keeps hasValueFor in step with the
 * list.
 */
#include "framework/presets/Preset.h"

#include "framework/parameters/Parameter.h"
#include "framework/parameters/ParameterManager.h"
#include "framework/parameters/ParameterText.h"
#include "framework/resources/SafeFileWriter.h"
#include "framework/resources/XmlReader.h"

namespace
{
    juce::Range<juce::int64> rangeOf (int index)
    {
        // Half-open, so index 7 gives [7, 8); widening before the addition keeps the largest int
        // from overflowing.
        return { (juce::int64) index, (juce::int64) index + 1 };
    }

    // JUCE's sort helper wants a non-const comparator with pointer arguments.
    struct ComparatorAdapter
    {
        // A reference, so the comparator must outlive the sort; the temporary made in
        // sortParameters() does.
        const Preset::Comparator& comparator;

        int compareElements (const PresetParameterValue* a, const PresetParameterValue* b) const
        {
            return comparator.compareElements (a, b);
        }
    };
}

int Preset::Comparator::compareElements (const PresetParameterValue* a, const PresetParameterValue* b) const
{
    // Compared, not subtracted: the difference of two indices can overflow.
    return a->getIndex() < b->getIndex() ? -1 : (a->getIndex() > b->getIndex() ? 1 : 0);
}

Preset::Preset (const juce::String& presetName, const juce::String& presetId)
    : name (presetName), id (presetId)
{
}

void Preset::setRating (int newRating)
{
    // Out-of-range ratings are dropped, not clamped: 0 or 6 leaves both the rating and its flag as
    // they were.
    if (newRating < 1 || newRating > 5)
        return;

    rating = newRating;
    ratingSet = true;
}

void Preset::addValueFromParameter (const Parameter* parameter)
{
    if (parameter != nullptr)
        addValue (new PresetParameterValue (parameter->getIndex(), parameter->getText()));
}

void Preset::addValue (PresetParameterValue* value)
{
    if (value == nullptr)
        return;

    // The list can hold two values for one index, while the set merges them.
    values.add (value);
    valueIndexSet.addRange (rangeOf (value->getIndex()));
}

void Preset::addMissingValuesFrom (const Preset& other)
{
    if (&other == this)
        return;

    // A copy, since addValue extends the live set during the loop: if the other preset holds index
    // 5 twice and this one lacks it, both values are added.
    const auto indicesOnEntry = valueIndexSet;

    for (auto* value : other.values)
        if (! indicesOnEntry.contains ((juce::int64) value->getIndex()))
            addValue (new PresetParameterValue (*value));
}

void Preset::clearValues()
{
    values.clear();
    valueIndexSet.clear();
}

const PresetParameterValue* Preset::getValue (int i) const noexcept
{
    // Here i is a position in the list, not a parameter index, so sorting changes what it refers
    // to.
    return juce::isPositiveAndBelow (i, values.size()) ? values.getUnchecked (i) : nullptr;
}

bool Preset::hasValueFor (int parameterIndex) const
{
    return valueIndexSet.contains ((juce::int64) parameterIndex);
}

void Preset::sortParameters()
{
    sortParameters (Comparator());
}

void Preset::sortParameters (const Comparator& comparator)
{
    ComparatorAdapter adapter { comparator };
    // False means that values sharing an index may change places.
    values.sort (adapter, false);
}

void Preset::setExtraData (juce::XmlElement* element)
{
    // Handing back the element already held does nothing; a reset would delete it and leave the
    // pointer dangling.
    if (element != extraData.get())
        extraData.reset (element);
}

//==============================================================================
bool Preset::fromXml (const juce::XmlElement* element, const ParameterManager* parameterManager, bool headerOnly)
{
    clearValues();

    if (! XmlReader::hasTag (element, "Preset"))
        return false;

    name        = XmlReader::getAttribute (*element, "name");
    application = XmlReader::getAttribute (*element, "application");
    category    = XmlReader::getAttribute (*element, "category");
    version     = XmlReader::getAttribute (*element, "version");
    author      = XmlReader::getAttribute (*element, "author");
    id          = XmlReader::getAttribute (*element, "id");
    tags        = PresetTags (XmlReader::getAttribute (*element, "tags"));

    if (XmlReader::hasAttribute (*element, "rating"))
        setRating (ParameterText::readInteger (XmlReader::getAttribute (*element, "rating")));

    // The values were cleared above, so a header-only read leaves the preset without any.
    if (headerOnly)
        return true;

    for (auto* child : element->getChildIterator())
    {
        if (parameterManager == nullptr || ! XmlReader::hasTag (child, "param"))
            continue;

        const int index = parameterManager->getParameterIndex (XmlReader::getAttribute (*child, "name"));

        // An unknown parameter name is skipped, and the rest of the preset still loads.
        if (index != -1)
            addValue (new PresetParameterValue (index, XmlReader::getAttribute (*child, "value")));
    }

    // Only the first ExtraData block counts, and in it the first child that is not text. It is
    // copied because the parsed tree belongs to the caller.
    for (auto* child : element->getChildIterator())
    {
        if (! XmlReader::hasTag (child, "ExtraData"))
            continue;

        for (auto* data : child->getChildIterator())
        {
            if (! data->isTextElement())
            {
                setExtraData (new juce::XmlElement (*data));
                break;
            }
        }

        break;
    }

    return true;
}

std::unique_ptr<juce::XmlElement> Preset::toXml (const ParameterManager* parameterManager) const
{
    auto element = std::make_unique<juce::XmlElement> ("Preset");

    const auto setIfNotEmpty = [&element] (const char* attribute, const juce::String& text)
    {
        if (text.isNotEmpty())
            element->setAttribute (attribute, text);
    };

    setIfNotEmpty ("name", name);
    setIfNotEmpty ("application", application);
    setIfNotEmpty ("category", category);
    setIfNotEmpty ("version", version);
    setIfNotEmpty ("author", author);
    setIfNotEmpty ("id", id);

    // The initial rating of 3 is not written unless one was set, so an unrated preset stays
    // unrated in its file.
    if (ratingSet)
        element->setAttribute ("rating", rating);

    if (! tags.isEmpty())
        element->setAttribute ("tags", tags.toString());

    if (parameterManager != nullptr)
    {
        for (auto* value : values)
        {
            if (auto* parameter = parameterManager->getParameter (value->getIndex()))
            {
                auto* param = element->createNewChildElement ("param");
                param->setAttribute ("name", parameter->getName());
                param->setAttribute ("value", value->getValue());
            }
        }
    }

    // The new parent takes ownership of its child, so it gets a copy and the preset keeps its own.
    if (extraData != nullptr)
        element->createNewChildElement ("ExtraData")->addChildElement (new juce::XmlElement (*extraData));

    return element;
}

juce::XmlElement::TextFormat Preset::getFileFormat()
{
    juce::XmlElement::TextFormat format;
    format.dtd = {};
    format.customEncoding = "UTF-8";
    format.lineWrapLength = 60;
    return format;
}

bool Preset::loadFromFile (const juce::File& file, const ParameterManager* parameterManager, bool headerOnly)
{
    readFailure = XmlReader::Failure::none;

    // A foreign document is turned away by its outer element, before the rest of it is parsed.
    auto element = XmlReader::parseFile (file, true, &readFailure, documentCeilings);

    // The outer element is enough for a header, but values and extra data need the whole document.
    // This second parse replaces the element and can fail too, hence the tag check after it.
    if (! headerOnly && XmlReader::hasTag (element.get(), "Preset"))
        element = XmlReader::parseFile (file, false, &readFailure, documentCeilings);

    // A foreign document must not wipe the values: only a preset is applied.
    if (! XmlReader::hasTag (element.get(), "Preset"))
        return false;

    return fromXml (element.get(), parameterManager, headerOnly);
}

bool Preset::saveToFile (const juce::File& file, const ParameterManager* parameterManager)
{
    return SafeFileWriter::writeXml (file, *toXml (parameterManager), getFileFormat());
}

bool Preset::updateFileHeader (const juce::File& file, int what) const
{
    // Edits the file's own tree instead of calling toXml, so parameters and attributes that this
    // preset does not hold are written back as well.
    const auto element = XmlReader::parseFile (file, false, nullptr, documentCeilings);

    if (! XmlReader::hasTag (element.get(), "Preset"))
        return false;

    const auto rewrite = [&element] (const char* attribute, const juce::String& text)
    {
        // Keep the spelling and place of an existing attribute.
        auto existing = XmlReader::findAttributeName (*element, attribute);

        // An empty text removes the attribute instead of leaving a blank one.
        if (text.isEmpty())
        {
            if (existing.isNotEmpty())
                element->removeAttribute (existing);
        }
        else
        {
            element->setAttribute (existing.isNotEmpty() ? existing : juce::String (attribute), text);
        }
    };

    // The bits combine: 2 rewrites the author, 4 the id, 6 both.
    if ((what & headerAuthor) != 0)
        rewrite ("author", author);

    if ((what & headerId) != 0)
        rewrite ("id", id);

    return SafeFileWriter::writeXml (file, *element, getFileFormat());
}
