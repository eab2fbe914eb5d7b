#pragma once

#include "SkinArt.h"

#include <functional>
#include <map>

namespace skingen
{
    /**
        Turns the layout into one skin of a given scale: every strip and panel
        background drawn, "skin.xml" written, the thumbnails made, and everything
        packed as a ".qirskin" (an outer zip of "<name>.md5" and "<name>.skin",
        the inner zip that the digest covers). Also composes what the skin shows
        in each view with its widgets at their default values.
    */
    class SkinPackageWriter
    {
    public:
        /** A text or display box as the skin shows it, in the main panel's coordinates: on the
            picture of the innermost of its panels (outermost first), or, with a widget's name,
            in that widget's strip. */
        struct PlacedText : PrintedText
        {
            juce::StringArray panels;
            juce::String widget;
        };
        struct PlacedBox
        {
            juce::Rectangle<float> area;
            juce::StringArray panels;
        };

        SkinPackageWriter (const Panel& layout, const ParameterTable& parameters, juce::String skinName, float scale);

        juce::String getSkinXml() const { return document; }
        juce::Rectangle<int> getSize() const { return place (layout.bounds); }
        /** Height of the skin with the keyboard strip hidden. */
        int getHeightWithoutKeyboard() const;

        /** View 0 synthesis, 1 modulation matrix, 2 mixer. */
        juce::Image composeView (int view, bool keyboard) const;

        /** Every text the pictures and strips hold, and the frames drawn around the displays. */
        const std::vector<PlacedText>& getTexts() const noexcept { return texts; }
        const std::vector<PlacedBox>& getBoxes() const noexcept  { return boxes; }

        /** Writes the package; false when the file could not be written. */
        bool writePackage (const juce::File& file) const;

    private:
        juce::Rectangle<int> place (juce::Rectangle<int> r) const;
        /** The resource name of the image drawn for a key; drawn once, shared by every widget of that key. */
        juce::String addImage (const juce::String& key, const std::function<juce::Image()>& paint);
        /** Records painted texts where the skin shows them. */
        void addTexts (const std::vector<PrintedText>& painted, juce::Point<int> offset, const juce::StringArray& panels,
                       const juce::String& widget);
        void writePanel (const Panel& panel, juce::XmlElement& parent, juce::Point<int> origin, juce::StringArray panels);
        void writeWidget (const Widget& w, juce::XmlElement& controls, juce::Point<int> origin, const juce::StringArray& panels);
        void composePanel (juce::Graphics& g, const Panel& panel, juce::Point<int> origin, int view, bool keyboard) const;
        void composeWidget (juce::Graphics& g, const Widget& w, juce::Point<int> origin, int view) const;
        juce::MemoryBlock innerArchive() const;

        const Panel& layout;
        const ParameterTable& parameters;
        juce::String skinName;
        float scale;
        SkinArt art;
        std::map<juce::String, juce::Image> images;            // resource name -> image
        std::map<juce::String, juce::String> resourceOfKey;    // drawing key -> resource name
        std::map<const Widget*, juce::String> resourceOf;      // widget -> its strip
        std::map<const Panel*, juce::String> panelImage;
        juce::String document;
        std::map<juce::String, std::vector<PrintedText>> stripTexts;   // resource name -> texts of its frames
        std::vector<PlacedText> texts;
        std::vector<PlacedBox> boxes;
    };
}
