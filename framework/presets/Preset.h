#pragma once

#include "framework/presets/PresetParameterValue.h"
#include "framework/presets/PresetTags.h"
#include "framework/resources/XmlReader.h"

#include <juce_core/juce_core.h>

#include <memory>

class Parameter;
class ParameterManager;

/**
    A named snapshot of parameter values with a header (author, id, application,
    category, version, rating, tags) and an optional block of extra XML.

    Values travel in files by parameter name, so a file stays valid when indices
    change. No locks: users serialise access (presets live on the message thread).
*/
class Preset
{
public:
    /** Orders stored values; the base orders ascending by parameter index. */
    class Comparator
    {
    public:
        virtual int compareElements (const PresetParameterValue* a, const PresetParameterValue* b) const;
        virtual ~Comparator() = default;
    };

    Preset() = default;
    Preset (const juce::String& presetName, const juce::String& presetId);
    virtual ~Preset() = default;

    /** Reads the preset element of the file (only its header when headerOnly);
        a missing, unparsable or foreign file leaves the preset unchanged and returns false. */
    virtual bool loadFromFile (const juce::File& file, const ParameterManager* parameterManager, bool headerOnly);
    /** Why the last loadFromFile gave false: none when the file was read but holds no preset. */
    XmlReader::Failure getReadFailure() const noexcept   { return readFailure; }

    /** What a file of this preset's kind may hold (the widest kind's unless set). */
    void setDocumentCeilings (const XmlReader::Ceilings& ceilings) noexcept  { documentCeilings = ceilings; }
    const XmlReader::Ceilings& getDocumentCeilings() const noexcept         { return documentCeilings; }

    /** Writes through a temporary file and a rename; false when the file was not written. */
    virtual bool saveToFile (const juce::File& file, const ParameterManager* parameterManager);

    //==============================================================================
    /** Takes the rating only when it lies in 1 to 5. */
    void setRating (int newRating);
    int getRating() const noexcept          { return rating; }
    bool isRatingSet() const noexcept       { return ratingSet; }

    void addValueFromParameter (const Parameter* parameter);
    /** Takes ownership; null is ignored. */
    void addValue (PresetParameterValue* value);
    /** Appends copies of the other preset's values whose index this preset does not hold yet. */
    void addMissingValuesFrom (const Preset& other);
    void clearValues();

    int getNumValues() const noexcept       { return values.size(); }
    const PresetParameterValue* getValue (int i) const noexcept;
    bool hasValueFor (int parameterIndex) const;

    void sortParameters();
    void sortParameters (const Comparator& comparator);

    /** Takes ownership of the element, deleting any previous one. */
    void setExtraData (juce::XmlElement* element);
    juce::XmlElement* getExtraData() const noexcept { return extraData.get(); }

    //==============================================================================
    /** Empties the values, then reads a "Preset" element; false when it is absent or foreign. */
    bool fromXml (const juce::XmlElement* element, const ParameterManager* parameterManager, bool headerOnly);

    /** A new "Preset" element owned by the caller. */
    std::unique_ptr<juce::XmlElement> toXml (const ParameterManager* parameterManager) const;

    /** Rewrites the author (mask bit 2) and id (mask bit 4) of a stored preset file,
        keeping everything else; false when the file is not a preset or was not written. */
    bool updateFileHeader (const juce::File& file, int what) const;

    static constexpr int headerAuthor = 2;
    static constexpr int headerId = 4;

    /** How every preset file is written: no DTD, UTF-8, line width 60. */
    static juce::XmlElement::TextFormat getFileFormat();

    //==============================================================================
    juce::String name;
    juce::String author;
    juce::String id;
    juce::String application;
    juce::String category;
    juce::String version;
    PresetTags tags;

private:
    juce::OwnedArray<PresetParameterValue> values;
    // 64-bit so that the range [index, index + 1) exists for every int index.
    juce::SparseSet<juce::int64> valueIndexSet;
    int rating = 3;
    bool ratingSet = false;
    std::unique_ptr<juce::XmlElement> extraData;
    XmlReader::Failure readFailure = XmlReader::Failure::none;
    XmlReader::Ceilings documentCeilings = XmlReader::programPreset;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Preset)
};
