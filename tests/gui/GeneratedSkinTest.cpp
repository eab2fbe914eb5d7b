// The skin packages the build generates: each is read back through Skin and
// checked against what the editor binds by name, the parameters and events its
// widgets name, its geometry, and pictures of its three views.

#include "GuiTestSupport.h"
#include "common/ProductSkinElements.h"

#include "framework/events/EventsRegistry.h"
#include "framework/parameters/ParameterManager.h"
#include "framework/resources/BundleResources.h"
#include "gui/ColourContrast.h"
#include "gui/skin/GFXAnimation.h"
#include "gui/skin/GFXButton.h"
#include "gui/skin/GFXDisplay.h"
#include "gui/skin/GFXKnob.h"
#include "gui/skin/GFXMidiChannelDisplay.h"
#include "gui/skin/GFXMultiStateButton.h"
#include "gui/skin/GFXPanel.h"
#include "gui/skin/GFXSwitch.h"
#include "gui/skin/GFXToggleButton.h"
#include "gui/skin/ImageMidiKeyboard.h"
#include "gui/skin/NoteDisplay.h"
#include "gui/skin/NumericDisplay.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinHost.h"
#include "tools/skingen/SkinPackageWriter.h"

#include <map>

namespace
{
    const juce::File skinsFolder = juce::File (PLIX_SKINS_DIR).getChildFile ("Skins");
    // The order matters: the comparison of the two skins at the end takes index 0 as the compact
    // one and index 1 as the large one.
    const juce::StringArray skinNames { "Plix-562 Compact", "Plix-562 Large" };

    /** The editor as far as a skin needs it: the shipped parameters (with the
        processor's per-layer copies), the shipped and built-in events, a keyboard
        state and the generated packages. */
    class ShippedSkinHost : public SkinHost,
                            public SkinKeyboardHost
    {
    public:
        ShippedSkinHost()
        {
            // Clears any override folder, so the definitions and events below come from the
            // bundled resources.
            setBundleResourceOverrideFolder ({});
            parameters.loadDefinitionsFromResource ("parameters.xml");
            // The definitions must be loaded first, since the copies are cloned from them.
            // Parameter 3 gets the copies 1003 for "Layer 1" up to 8003 for "Layer 8", and numbers
            // without a parameter are passed over. Skin links name these copies, so they would not
            // resolve without them.
            for (int layer = 0; layer < 8; ++layer)
                for (int k = 3; k <= 192; ++k)
                    if (auto* view = parameters.getParameter (k))
                        parameters.addParameter (view->clone (1000 * (layer + 1) + k, "Layer " + juce::String (layer + 1) + " " + view->getName()));

            events.loadFromResource ("events.xml");
            events.registerBuiltInEvents();
        }

        juce::String getPluginName() const override       { return "Plix-562"; }
        ParameterManager& getParameterManager() override  { return parameters; }
        EventsRegistry& getEventsRegistry() override      { return events; }
        juce::File getSkinPackageFile (const juce::String& name) const override { return packageFileIn (skinsFolder, name); }
        juce::MidiKeyboardState& getKeyboardState() override { return keyboardState; }

        ParameterManager parameters;
        EventsRegistry events;
        juce::MidiKeyboardState keyboardState;
    };

    /** "skin.xml" of a package, read from its inner archive. */
    std::unique_ptr<juce::XmlElement> readSkinXml (const juce::File& package, const juce::String& name)
    {
        // A package is an archive whose entry "<name>.skin" is itself an archive, which in turn
        // holds skin.xml. An entry missing at either level, or XML that does not parse, gives a
        // null pointer.
        juce::ZipFile outer (package);
        std::unique_ptr<juce::InputStream> innerStream (outer.createStreamForEntry (outer.getIndexOfFileName (name + ".skin")));
        if (innerStream == nullptr)
            return {};
        // The inner archive is unpacked into memory first, because a ZipFile has to jump about in
        // its source.
        juce::MemoryBlock innerBytes;
        innerStream->readIntoMemoryBlock (innerBytes);
        // The stream reads innerBytes in place without copying it, so the block has to outlive the
        // inner archive; the true hands the stream itself to the ZipFile to delete.
        juce::ZipFile inner (new juce::MemoryInputStream (innerBytes, false), true);
        std::unique_ptr<juce::InputStream> xml (inner.createStreamForEntry (inner.getIndexOfFileName ("skin.xml")));
        return xml != nullptr ? juce::parseXML (xml->readEntireStreamAsString()) : nullptr;
    }

    /** One element of the skin with its place on the whole skin and the panels around it. */
    struct Element
    {
        // Points into the parsed document and does not own it, so the document has to be kept as
        // long as the elements are used.
        const juce::XmlElement* xml;
        juce::String tag, name;
        juce::Rectangle<int> bounds;   // in the main panel
        juce::Rectangle<int> parent;   // its panel's bounds, in the main panel
        juce::StringArray panels;      // names of the panels it lies in, outermost first
    };

    // The position is the one written in the file, relative to the element's own panel. A missing
    // size or pos element, or a missing attribute, counts as 0, so an element without a size comes
    // out empty.
    juce::Rectangle<int> readBounds (const juce::XmlElement& e)
    {
        auto* size = e.getChildByName ("size");
        auto* pos = e.getChildByName ("pos");
        return { pos != nullptr ? pos->getIntAttribute ("left") : 0, pos != nullptr ? pos->getIntAttribute ("top") : 0,
                 size != nullptr ? size->getIntAttribute ("width") : 0, size != nullptr ? size->getIntAttribute ("height") : 0 };
    }

    // Walks the panels depth first and adds up their positions: a widget at 5, 5 in a panel at 10,
    // 20 of the main panel is stored at 15, 25. The panel it starts from is not stored itself, and
    // offsets on a controls element are not added.
    void collect (const juce::XmlElement& panel, juce::Point<int> origin, juce::StringArray panels, std::vector<Element>& out)
    {
        const auto own = readBounds (panel) + origin;
        // The list is passed by value, so a name added here reaches the elements inside this panel
        // but not its siblings. An element directly on the main panel has exactly one name in its
        // list.
        panels.add (panel.getStringAttribute ("name"));
        if (auto* controls = panel.getChildByName ("controls"))
            for (auto* child : controls->getChildIterator())
            {
                // A panel is stored before the widgets in it, and elements keep the document's
                // order.
                out.push_back ({ child, child->getTagName(), child->getStringAttribute ("name"),
                                 readBounds (*child) + own.getPosition(), own, panels });
                if (child->hasTagName ("Panel"))
                    collect (*child, own.getPosition(), panels, out);
            }
    }

    /** The widgets of one place of which the editor shows only one at a time: the group and
        which of its alternatives the name is (views, insert effects, bottom strips, LFO rate
        knob or note rate, arpeggiator step rows or length rows, one matrix per layer). */
    juce::String alternativeOf (const juce::String& name, juce::String& group)
    {
        // Returns an empty string, and leaves the group alone, for a name that belongs to no group
        // and so may show at the same time as the others.
        const std::pair<const char*, juce::StringArray> panelGroups[] = {
            { "view", { "SynthesisPanel", "ModulationMatrixPanel", "MixerPanel" } },
            { "effect", { "BypassPanel", "ChorusPanel", "FlangerPanel", "StringEnsemblePanel", "PhaserPanel",
                          "VowelFilterPanel", "DistortionPanel", "DecimatorPanel", "TremoloPanel" } },
            { "bottom", { "BottomPanel", "BottomPanelNoKeyboard" } },
        };
        for (const auto& [kind, names] : panelGroups)
            if (names.contains (name))
            {
                group = kind;
                return name;
            }

        if (name.startsWith ("LFO") && (name.endsWith ("RateKnob") || name.endsWith ("NoteRateSwitch")))
        {
            // "LFO1RateKnob" gives the group "LFO1" and the choice "RateKnob", so it excludes
            // "LFO1NoteRateSwitch" but nothing of LFO 2. The cut after four characters relies on
            // numbers of one digit.
            group = name.substring (0, 4);
            return name.substring (4);
        }
        if (name.startsWith ("ArpeGateStep") || name.startsWith ("ArpeTieStep") || name.startsWith ("ArpeLengthRow"))
        {
            // Gate and tie steps share the choice "steps" because they are shown together; a
            // length row excludes both.
            group = "arp";
            return name.startsWith ("ArpeLengthRow") ? "length" : "steps";
        }
        if (name.startsWith ("ModulationMatrixLayer"))
        {
            // The whole name is the choice, so each matrix excludes the others.
            group = "matrix";
            return name;
        }
        return {};
    }

    /** True when the editor can show both at once. */
    bool canShowTogether (const Element& a, const Element& b)
    {
        // Notes which alternative of each group is needed for a to be seen, from its panels and
        // its own name, then checks b's panels and name against these. A widget in SynthesisPanel
        // and one in MixerPanel need different choices for "view", so the answer is false. Two
        // names outside the groups can show together.
        std::map<juce::String, juce::String> choices;
        auto record = [&] (const juce::String& name, bool check) -> bool
        {
            juce::String group;
            const auto choice = alternativeOf (name, group);
            if (choice.isEmpty())
                return true;
            // When checking, a group that a does not use puts no condition on b, and nothing is
            // written down.
            if (check)
                return ! choices.count (group) || choices[group] == choice;
            choices[group] = choice;
            return true;
        };
        for (const auto& p : a.panels)   record (p, false);
        record (a.name, false);
        for (const auto& p : b.panels)   if (! record (p, true)) return false;
        return record (b.name, true);
    }

    // The editor's names and the skin tag of the class it binds each to, plus the two the
    // base editor looks for.
    std::map<juce::String, juce::String> expectedNames()
    {
        std::map<juce::String, juce::String> names;

        // The matrices are made in code in the editor tests' skin; here the skin carries them.
        for (const auto& [name, tag] : productskin::productSkinElements())
            names[name] = tag.isEmpty() ? juce::String ("ModulationMatrix") : tag;

        // Names are keys, so an entry that the list already held would be overwritten here and the
        // total of 178 that the test expects would not be reached.
        names["MidiLearnButton"] = "MultiStateButton";
        names["MidiActivityLed"] = "Animation";
        return names;
    }

    /** The widget class the editor casts to. */
    bool hasClassOfTag (juce::Component* c, const juce::String& tag)
    {
        if (tag == "Animation")         return dynamic_cast<GFXAnimation*> (c) != nullptr;
        if (tag == "Display")           return dynamic_cast<GFXDisplay*> (c) != nullptr;
        if (tag == "NumericDisplay")    return dynamic_cast<NumericDisplay*> (c) != nullptr;
        if (tag == "NoteDisplay")       return dynamic_cast<NoteDisplay*> (c) != nullptr;
        if (tag == "MidiChannelDisplay") return dynamic_cast<GFXMidiChannelDisplay*> (c) != nullptr;
        if (tag == "MidiKeyboard")      return dynamic_cast<ImageMidiKeyboard*> (c) != nullptr;
        if (tag == "Panel")             return dynamic_cast<GFXPanel*> (c) != nullptr;
        if (tag == "MultiStateButton")  return dynamic_cast<GFXMultiStateButton*> (c) != nullptr;
        if (tag == "ToggleButton")      return dynamic_cast<GFXToggleButton*> (c) != nullptr;
        if (tag == "PitchBender")       return dynamic_cast<PitchBender*> (c) != nullptr;
        if (tag == "ModWheel")          return dynamic_cast<ModWheel*> (c) != nullptr;
        // The second cast rules out a pitch bender built where the document asks for a plain knob.
        // A null component fails here, as it does for the other tags listed.
        if (tag == "Knob")              return dynamic_cast<GFXKnob*> (c) != nullptr && dynamic_cast<PitchBender*> (c) == nullptr;
        if (tag == "Switch")            return dynamic_cast<GFXSwitch*> (c) != nullptr;
        if (tag == "Button")            return dynamic_cast<GFXButton*> (c) != nullptr;
        return true;   // the matrix table is the editor's: its tag is checked in the document
    }

    juce::Component* findByName (juce::Component& root, const juce::String& name)
    {
        // Checks the root first and then each child's whole subtree, in order, and returns the
        // first match or null. It searches what was really built, whereas find() searches the
        // document.
        if (root.getName() == name)
            return &root;
        for (auto* child : root.getChildren())
            if (auto* found = findByName (*child, name))
                return found;
        return nullptr;
    }

    // Each test runs once per package and sees it in two ways: the document, flattened into
    // elements by SetUp, and the widgets that a Skin of its own builds from the same file. Most
    // checks hold one against the other.
    class GeneratedSkinTest : public ::testing::TestWithParam<juce::String>
    {
    protected:
        void SetUp() override
        {
            package = host.getSkinPackageFile (GetParam());
            // A fatal failure here keeps the test body from running, so the tests may use the
            // document and the elements without checking them again.
            ASSERT_TRUE (package.existsAsFile()) << package.getFullPathName() << " was not generated";
            document = readSkinXml (package, GetParam());
            ASSERT_NE (document, nullptr);
            auto* main = document->getChildByName ("Panel");
            ASSERT_NE (main, nullptr);
            // The main panel's own bounds are the frame in which the bounds of the elements are
            // measured.
            background = readBounds (*main);
            collect (*main, {}, {}, elements);
        }

        // The pointer goes into the vector, which does not change after SetUp. The main panel is
        // not among the elements, so looking for it gives null.
        const Element* find (const juce::String& name) const
        {
            for (const auto& e : elements)
                if (e.name == name)
                    return &e;
            return nullptr;
        }

        ShippedSkinHost host;
        juce::File package;
        // Owns the XML that the elements point into. It is declared before them, so it is
        // destroyed after them.
        std::unique_ptr<juce::XmlElement> document;
        juce::Rectangle<int> background;
        std::vector<Element> elements;
    };
}

TEST_P (GeneratedSkinTest, IsAValidPackageThatBuildsTheEditorsNamedWidgets)
{
    EXPECT_TRUE (Skin::isValidSkinPackage (host, GetParam()));
    // The limit is 8 x 1024 x 1024 = 8388608 bytes for the whole package file.
    EXPECT_LT (package.getSize(), (juce::int64) 8 << 20);

    Skin skin (host, GetParam());
    auto panel = skin.createMainPanel();
    ASSERT_NE (panel, nullptr);

    const auto names = expectedNames();
    EXPECT_EQ (names.size(), 176u + 2u);
    for (const auto& [name, tag] : names)
    {
        int count = 0;
        for (const auto& e : elements)
            count += e.name == name ? 1 : 0;
        // Must stop the test when it fails: the next line uses the result of find() without a
        // check.
        ASSERT_EQ (count, 1) << name << " must appear once";
        EXPECT_EQ (find (name)->tag, tag) << name;
        auto* component = findByName (*panel, name);
        // A matrix is not required as a built component, because the skin only carries its place
        // and the editor supplies the table. Its tag was already checked in the document above.
        if (tag != "ModulationMatrix")
        {
            ASSERT_NE (component, nullptr) << name << " was not built";
        }
        if (component != nullptr)
        {
            EXPECT_TRUE (hasClassOfTag (component, tag)) << name << " is not a " << tag;
        }
    }
}

TEST_P (GeneratedSkinTest, EveryImageOfThePackageDecodesWithinTheLoadsCeilings)
{
    // The ceilings leave room for the shipped skins whole: every image in the package decodes,
    // those its widgets name and the rest (thumbnails) too, on one load.
    juce::ZipFile outer (package);
    std::unique_ptr<juce::InputStream> innerStream (outer.createStreamForEntry (outer.getIndexOfFileName (GetParam() + ".skin")));
    ASSERT_NE (innerStream, nullptr);
    juce::MemoryBlock innerBytes;
    innerStream->readIntoMemoryBlock (innerBytes);
    // The inner archive is one entry of the outer one, so it has to keep to the limit on an entry
    // itself.
    EXPECT_LE ((juce::int64) innerBytes.getSize(), Skin::maxEntryBytes);
    juce::ZipFile inner (new juce::MemoryInputStream (innerBytes, false), true);

    // One Skin object does all the loading, so the counters read at the end cover the images the
    // widgets asked for as well as those loaded one by one in the loop.
    Skin skin (host, GetParam());
    ASSERT_NE (skin.createMainPanel(), nullptr);
    int images = 0;

    for (int i = 0; i < inner.getNumEntries(); ++i)
    {
        const auto name = inner.getEntry (i)->filename;

        if (name.endsWithIgnoreCase (".png"))
        {
            ++images;
            EXPECT_TRUE (skin.loadImageFromPackage (name).isValid()) << name;
        }
    }

    // Keeps the test from passing on a package in which the loop found next to nothing.
    EXPECT_GT (images, 100);
    EXPECT_EQ (skin.getNumImagesRefused(), 0);
    EXPECT_EQ (skin.describeRefusedImages(), "");
    // Strictly less, so the shipped skin does not use up the allowance completely.
    EXPECT_LT (skin.getNumDecodeUnitsCharged(), Skin::maxDecodeUnits);
    std::cout << "[ skin     ] " << GetParam() << ": " << images << " images, " << skin.getNumPixelsDecoded() << " pixels, "
              << skin.getNumDecodeUnitsCharged() << " decode units of " << Skin::maxDecodeUnits << std::endl;
}

TEST_P (GeneratedSkinTest, EveryLinkNamesAParameterAndEveryActionAnEvent)
{
    int links = 0, actions = 0;
    for (const auto& e : elements)
    {
        // Links and actions are both optional, and an element may have several of each.
        if (auto* l = e.xml->getChildByName ("links"))
            for (auto* link : l->getChildWithTagNameIterator ("link"))
            {
                ++links;
                EXPECT_EQ (link->getStringAttribute ("as"), "connectedTo") << e.name;
                // The lookup is by the full name, including the "Layer n" copies that the host
                // made.
                EXPECT_NE (host.parameters.getParameterByName (link->getStringAttribute ("param")), nullptr)
                    << e.name << " links " << link->getStringAttribute ("param");
            }
        if (auto* a = e.xml->getChildByName ("actions"))
            for (auto* action : a->getChildWithTagNameIterator ("action"))
            {
                ++actions;
                // A known event has an id of zero or more; a negative one means that the name is
                // not registered.
                EXPECT_GE (host.events.getEventId (action->getStringAttribute ("event")), 0)
                    << e.name << " fires " << action->getStringAttribute ("event");
            }
    }
    // The checks above sit inside loops that pass when they find nothing, so the totals make sure
    // that there was something to check.
    EXPECT_GT (links, 250);
    EXPECT_GT (actions, 80);
}

TEST_P (GeneratedSkinTest, WidgetsLieInsideTheirPanelsAndInteractiveOnesNeverOverlap)
{
    juce::StringArray names;
    for (const auto& e : elements)
    {
        // An empty name counts like any other here, so at most one element may go without a name.
        EXPECT_FALSE (names.contains (e.name)) << e.name << " is not the only one of its name";
        names.add (e.name);
        EXPECT_FALSE (e.bounds.isEmpty()) << e.name;
        EXPECT_TRUE (background.contains (e.bounds)) << e.name << " " << e.bounds.toString();
        EXPECT_TRUE (e.parent.contains (e.bounds)) << e.name << " leaves its panel";
    }

    // Where the built widgets really take clicks: some size themselves from their strips
    // (a note display is as high as its three strips together), cut by their panel.
    Skin skin (host, GetParam());
    auto panel = skin.createMainPanel();
    ASSERT_NE (panel, nullptr);
    std::vector<Element> interactive;
    // Animations are not counted as interactive, so they may lie on top of other widgets.
    for (const auto& e : elements)
        if (e.tag != "Animation")
        {
            // A copy, so the elements keep the bounds from the document while this one gets those
            // of the built widget.
            auto placed = e;
            // Brings the widget's area into the main panel's coordinates, as the elements have
            // them, and cuts off what its panel would hide. An element that was not built as a
            // component keeps the bounds of the document.
            if (auto* c = findByName (*panel, e.name))
                placed.bounds = panel->getLocalArea (c, c->getLocalBounds()).getIntersection (e.parent);
            interactive.push_back (placed);
        }

    // Each pair is looked at once. Panels take part as well: two views in the same place pass
    // because they are alternatives, while two panels that can show together must not overlap.
    for (size_t i = 0; i < interactive.size(); ++i)
        for (size_t j = i + 1; j < interactive.size(); ++j)
        {
            const auto& a = interactive[i];
            const auto& b = interactive[j];
            // A panel holds its own widgets; only siblings and cousins can collide.
            if (a.tag == "Panel" && b.panels.contains (a.name))
                continue;
            if (b.tag == "Panel" && a.panels.contains (b.name))
                continue;
            if (canShowTogether (a, b))
            {
                EXPECT_FALSE (a.bounds.intersects (b.bounds)) << a.name << " " << a.bounds.toString() << " overlaps "
                                                              << b.name << " " << b.bounds.toString();
            }
        }
}

TEST_P (GeneratedSkinTest, StripsHoldWholeFramesOfTheWidgetsSize)
{
    Skin skin (host, GetParam());
    int strips = 0;

    for (const auto& e : elements)
    {
        auto* gfx = e.xml->getChildByName ("gfx");
        // An element without a strip has no frames to measure. Digit strips, note strips and keys
        // keep their pictures in other child elements and are checked further down.
        if (gfx == nullptr || ! gfx->hasAttribute ("resource"))
            continue;

        // A missing framesNum means one frame, so the picture is then simply as large as the
        // widget.
        const int frames = gfx->getIntAttribute ("framesNum", 1);
        if (e.tag == "ToggleButton")
        {
            EXPECT_EQ (frames, 2) << e.name;
        }
        if (e.tag == "MultiStateButton")
        {
            // A button of many states needs one frame for each, or some states would have no
            // picture of their own.
            EXPECT_EQ (frames, e.xml->getIntAttribute ("states")) << e.name;
        }

        const auto image = skin.loadImageFromPackage (gfx->getStringAttribute ("resource"));
        ASSERT_TRUE (image.isValid()) << e.name;
        ++strips;

        if (e.tag == "Display")
        {
            const int fontHeight = gfx->getIntAttribute ("fontHeight");
            // Space to tilde is 126 - 32 + 1 = 95 characters, and each appears twice. With a font
            // height of 10 the strip is 2 x 95 x 10 = 1900 pixels high.
            EXPECT_EQ (image.getHeight(), 2 * 95 * fontHeight) << e.name << ": glyphs from the space to the tilde, then their caret forms";
            EXPECT_LE (fontHeight, e.bounds.getHeight());
            // A font strip is measured in glyphs and not in copies of the widget, so the checks
            // below do not apply to it.
            continue;
        }

        EXPECT_EQ (image.getWidth(), e.bounds.getWidth()) << e.name;
        // Frames lie one below the other, each exactly the widget's size: three frames of a widget
        // 20 pixels high make a strip of 60. A remainder would shift each later frame a little
        // further.
        EXPECT_EQ (image.getHeight(), e.bounds.getHeight() * frames) << e.name;
    }
    EXPECT_GT (strips, 300);

    // The digit and note strips, and each key of the keyboard.
    for (const auto& e : elements)
    {
        if (e.tag == "NumericDisplay")
        {
            const auto digits = skin.loadImageFromPackage (e.xml->getChildByName ("digits")->getStringAttribute ("resource"));
            // A display whose lowest value is negative needs one more cell, for the sign. Two
            // digits with a minimum of -64 make three cells, and the cells together fill the
            // widget's width exactly.
            const int cells = e.xml->getIntAttribute ("digitsNum") + (e.xml->getIntAttribute ("minValue") < 0 ? 1 : 0);
            // Eleven cells one below the other: the digits 0 to 9 and one more before them, which
            // is why the font test further down looks for a digit at its value plus one.
            EXPECT_EQ (digits.getHeight(), e.bounds.getHeight() * 11) << e.name;
            EXPECT_EQ (digits.getWidth() * cells, e.bounds.getWidth()) << e.name;
        }
        if (e.tag == "NoteDisplay")
        {
            const std::pair<const char*, int> parts[] = { { "notes", 9 }, { "tones", 3 }, { "octaves", 13 } };
            for (const auto& [part, frames] : parts)
            {
                const auto strip = skin.loadImageFromPackage (e.xml->getChildByName ("gfx")->getChildByName (part)->getStringAttribute ("resource"));
                EXPECT_EQ (strip.getHeight(), e.bounds.getHeight() * frames) << e.name << " " << part;
                // The three parts stand side by side, each a third of the widget's width, while
                // each part's frames are as high as the widget.
                EXPECT_EQ (strip.getWidth() * 3, e.bounds.getWidth()) << e.name << " " << part;
            }
        }
        if (e.tag == "MidiKeyboard")
        {
            const int first = e.xml->getIntAttribute ("firstKey"), last = e.xml->getIntAttribute ("lastKey");
            auto* keys = e.xml->getChildByName ("Keys");
            ASSERT_NE (keys, nullptr);
            // Both end keys belong to the keyboard, hence the plus one: keys 36 to 96 would be 61.
            EXPECT_EQ (keys->getNumChildElements(), last - first + 1);
            for (auto* key : keys->getChildIterator())
            {
                const auto area = readBounds (*key);
                const auto strip = skin.loadImageFromPackage (key->getChildByName ("gfx")->getStringAttribute ("resource"));
                // Each key has two frames, one below the other.
                EXPECT_EQ (strip.getHeight(), area.getHeight() * 2);
                EXPECT_TRUE (readBounds (*e.xml).contains (area));
            }
        }
    }
}

TEST_P (GeneratedSkinTest, ThumbnailsAreATenthAndTheStripWithoutKeyboardEndsNearTwoThirds)
{
    const auto* withKeyboard = find ("BottomPanel");
    const auto* without = find ("BottomPanelNoKeyboard");
    ASSERT_NE (withKeyboard, nullptr);
    ASSERT_NE (without, nullptr);
    // Its lower edge is that of the skin, so no strip of background is left below the keyboard.
    EXPECT_EQ (withKeyboard->bounds.getBottom(), background.getHeight());
    const int heightWithoutKeyboard = without->bounds.getBottom();
    // The tolerance is one percent of the ratio itself, so anything from about 0.670 to 0.684
    // passes. For a skin 800 pixels high that is a lower edge between about 537 and 547.
    EXPECT_NEAR ((double) heightWithoutKeyboard / background.getHeight(), 0.677, 0.677 * 0.01);

    Skin skin (host, GetParam());
    const auto full = skin.loadImageFromPackage ("Background.png");
    // An image starts at 0, 0, so the panel's position is taken off before the two are compared.
    EXPECT_EQ (full.getBounds(), background.withZeroOrigin());
    const auto thumbnail = skin.loadImageFromPackage ("Thumbnail.png");
    // Whole-number division, so a skin width that is not a multiple of ten is rounded down.
    EXPECT_EQ (thumbnail.getWidth(), background.getWidth() / 10);
    EXPECT_EQ (thumbnail.getHeight(), background.getHeight() / 10);
    const auto small = skin.loadImageFromPackage ("ThumbnailNoKeyboard.png");
    EXPECT_EQ (small.getWidth(), background.getWidth() / 10);
    // The height is a tenth of the shortened skin and not of the full one, while the width stays
    // the same.
    EXPECT_EQ (small.getHeight(), heightWithoutKeyboard / 10);
}

TEST_P (GeneratedSkinTest, EachViewShowsItsOwnPicture)
{
    Skin skin (host, GetParam());
    auto panel = skin.createMainPanel();
    ASSERT_NE (panel, nullptr);

    // The editor's start-up state: no LFO tempo sync, no length editing, no insert effect, layer 1's matrix.
    auto show = [&] (const juce::String& name, bool visible)
    {
        if (auto* c = findByName (*panel, name))
            c->setVisible (visible);
    };
    for (const auto& e : elements)
    {
        const auto& n = e.name;
        // The last part picks out the insert effects without listing them: panels that lie in the
        // same inner panel as the button that chooses the effect. BypassPanel stays visible
        // because it stands for no effect.
        if (n.contains ("NoteRateSwitch") || n.startsWith ("ArpeLengthRow") || (n.endsWith ("Panel") && e.panels.size() > 1
                && find ("InsertEffectButton")->panels == e.panels && n != "BypassPanel"))
            show (n, false);
    }

    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("skin-screenshots");
    folder.createDirectory();
    const juce::StringArray views { "SynthesisPanel", "ModulationMatrixPanel", "MixerPanel" };
    // The grey a panel paints when it has no picture, so finding much of it means that some strips
    // were not loaded.
    const auto fallback = juce::Colour::greyLevel (0.9f);
    std::vector<juce::Image> pictures;

    // The pass with the keyboard comes first, so the first three pictures are the three views with
    // it, and the comparison below relies on that.
    for (bool keyboard : { true, false })
        for (int v = 0; v < 3; ++v)
        {
            for (int k = 0; k < 3; ++k)
                show (views[k], k == v);
            // The two bottom strips are alternatives, so exactly one of them is on for each
            // picture.
            show ("BottomPanel", keyboard);
            show ("BottomPanelNoKeyboard", ! keyboard);
            // Without the keyboard the picture ends at the lower edge of the shorter strip,
            // because the editor's window is cut there; the background below it is left out.
            const int height = keyboard ? background.getHeight() : find ("BottomPanelNoKeyboard")->bounds.getBottom();
            const auto picture = panel->createComponentSnapshot ({ 0, 0, background.getWidth(), height }, true, 1.0f);

            const auto file = folder.getChildFile (GetParam() + " - " + views[v] + (keyboard ? "" : " - no keyboard") + ".png");
            // A FileOutputStream adds to the end of an existing file, so an old picture has to go
            // first.
            file.deleteFile();
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());
            juce::PNGImageFormat().writeImageToStream (picture, out);

            const int plain = GuiTest::countPixels (picture, picture.getBounds(), [&] (juce::Colour c) { return c == fallback; });
            // Less than one pixel in a hundred may have the fallback grey, which leaves room for
            // artwork that happens to use it.
            EXPECT_LT (plain, picture.getWidth() * picture.getHeight() / 100) << file.getFileName() << " shows the fallback look";
            pictures.push_back (picture);
        }

    // Every view differs from the others in a good part of its picture.
    for (size_t a = 0; a < 3; ++a)
        for (size_t b = a + 1; b < 3; ++b)
        {
            const auto& first = pictures[a];
            const auto& second = pictures[b];
            // A band from 80 pixels down and a third of the picture high. The parts that the views
            // share at the top and at the bottom would only thin out the difference.
            const auto viewArea = juce::Rectangle<int> (0, 80, first.getWidth(), first.getHeight() / 3);
            int changed = 0;
            for (int y = viewArea.getY(); y < viewArea.getBottom(); y += 2)
                for (int x = 0; x < first.getWidth(); x += 2)
                    changed += first.getPixelAt (x, y) != second.getPixelAt (x, y) ? 1 : 0;
            // Taking every second pixel both ways looks at a quarter of the area, and a tenth of
            // those must differ. A band of 1200 x 200 gives 60000 samples, so more than 6000 have
            // to change.
            EXPECT_GT (changed, viewArea.getWidth() * viewArea.getHeight() / 4 / 10) << views[(int) a] << " and " << views[(int) b];
        }
}

TEST_P (GeneratedSkinTest, SelectorsShowTheirStepAndOnlyAMenuHasADropDownArrow)
{
    // A drag selector lights one step mark per frame, moving from left to right; nothing in it
    // is drawn in the light grey of an arrow. The insert-effect button opens a menu: no marks.
    Skin skin (host, GetParam());
    const juce::Colour accent (0xFFFF6C00);
    // The colour may be off by less than 20 in red and green, so slightly blended pixels still
    // count, while the limits on blue and alpha keep out greys and faint edges.
    auto isAccent = [&] (juce::Colour c) { return std::abs (c.getRed() - accent.getRed()) < 20 && std::abs (c.getGreen() - accent.getGreen()) < 20
                                                  && c.getBlue() < 40 && c.getAlpha() > 200; };
    // Little saturation and a fair brightness mean light grey. The low limit on alpha also catches
    // an arrow that is drawn half transparent.
    auto isArrowGrey = [] (juce::Colour c) { return c.getAlpha() > 60 && c.getSaturation() < 0.2f && c.getBrightness() > 0.45f; };
    int selectors = 0;

    for (const auto& e : elements)
    {
        auto* gfx = e.xml->getChildByName ("gfx");
        if (gfx == nullptr || ! gfx->getStringAttribute ("resource").startsWith ("Selector"))
            continue;

        const auto strip = skin.loadImageFromPackage (gfx->getStringAttribute ("resource"));
        const int frames = gfx->getIntAttribute ("framesNum", 1);
        const int w = e.bounds.getWidth(), h = e.bounds.getHeight();
        const bool opensMenu = e.name == "InsertEffectButton";
        // Lies left of any pixel, so the first frame passes the comparison even with its mark at
        // column 0.
        double lastCentre = -1.0;

        for (int f = 0; f < frames; ++f)
        {
            const juce::Rectangle<int> frame (0, f * h, w, h);
            EXPECT_EQ (GuiTest::countPixels (strip, frame, isArrowGrey), 0) << e.name << " frame " << f << " draws an arrow";

            // Only the lowest quarter of the frame holds the step marks: of a frame 40 pixels
            // high, the rows 30 to 39. Accent colour higher up is not looked at.
            const auto marks = frame.withTrimmedTop (h * 3 / 4);
            double sum = 0;
            int count = 0;
            for (int y = marks.getY(); y < marks.getBottom(); ++y)
                for (int x = 0; x < w; ++x)
                    if (isAccent (strip.getPixelAt (x, y)))
                    {
                        sum += x;
                        ++count;
                    }

            if (opensMenu || frames < 2)
            {
                // A menu button, or a selector with a single step, has nothing to choose by
                // dragging, so no mark may be lit. The checks on movement are then skipped.
                EXPECT_EQ (count, 0) << e.name << " frame " << f;
                continue;
            }
            // Also guards the division in the next line against a count of zero.
            ASSERT_GT (count, 0) << e.name << " frame " << f << " lights no step";
            // The mean column of the lit pixels. It has to grow from frame to frame, starting in
            // the left third and ending in the right one: for a width of 60, below 20 in the first
            // frame and above 40 in the last.
            const double centre = sum / count;
            EXPECT_GT (centre, lastCentre) << e.name << " frame " << f;
            if (f == 0)
            {
                EXPECT_LT (centre, w / 3.0) << e.name;
            }
            if (f == frames - 1)
            {
                EXPECT_GT (centre, w * 2.0 / 3.0) << e.name;
            }
            lastCentre = centre;
        }
        ++selectors;
    }
    EXPECT_GT (selectors, 30);
}

TEST_P (GeneratedSkinTest, EveryToggleLooksClearlyDifferentOnAndOff)
{
    // Each two-state button's strip: its "on" frame differs from its "off" frame in a good share
    // of its pixels, so that a glance tells the state (MIDI learn, views, layers, padlocks, steps).
    Skin skin (host, GetParam());
    const juce::StringArray toggleArts { "Toggle", "GateStep", "TieStep", "LengthStep", "Tab", "Layer", "Padlock" };
    std::map<juce::String, int> checked;

    for (const auto& e : elements)
    {
        auto* gfx = e.xml->getChildByName ("gfx");
        if (gfx == nullptr)
            continue;
        const auto resource = gfx->getStringAttribute ("resource");
        // Takes the file name up to its first digit, so a picture called "Tab80x24.png" would
        // belong to the art "Tab". The match below is exact, so a new toggle art has to be added
        // to the list or it goes unchecked.
        const auto art = resource.initialSectionNotContaining ("0123456789");
        if (! toggleArts.contains (art))
            continue;

        const auto strip = skin.loadImageFromPackage (resource);
        const int w = e.bounds.getWidth(), h = e.bounds.getHeight();
        // Exactly two frames, or the pixel read at y + h below would not be the matching one of
        // the "on" frame.
        ASSERT_EQ (strip.getHeight(), 2 * h) << e.name;

        int different = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const auto off = strip.getPixelAt (x, y), on = strip.getPixelAt (x, y + h);
                // Adds up the change in red, green and blue. A step of 17 in each makes 51 and
                // counts, 16 in each makes 48 and does not, so slight shifts in shading are left
                // out.
                different += std::abs (off.getRed() - on.getRed()) + std::abs (off.getGreen() - on.getGreen())
                           + std::abs (off.getBlue() - on.getBlue()) > 48 ? 1 : 0;
            }
        // At least a tenth of the pixels must change. Multiplying instead of dividing avoids the
        // rounding of whole numbers: a button of 40 x 20 needs 80 changed pixels.
        EXPECT_GE (different * 10, w * h) << e.name << " (" << art << "): " << different << " of " << w * h << " pixels change";
        ++checked[art];
    }

    for (const auto& art : toggleArts)
        EXPECT_GT (checked[art], 0) << "no " << art << " in the skin";
    EXPECT_EQ (checked["Tab"], 5) << "three views, MIDI learn and the arpeggiator's length";
}

TEST_P (GeneratedSkinTest, TheEnvelopeSketchIsAFaintDecoration)
{
    // Under the second envelope's knobs: a sketch of the stages in a grey barely off the panel,
    // nothing in the display colours, so that it cannot pass for a curve that follows the knobs.
    const auto* attack = find ("Env2AttackKnob");
    const auto* release = find ("Env2ReleaseKnob");
    const auto* view = find ("SynthesisPanel");
    ASSERT_NE (attack, nullptr);
    ASSERT_NE (release, nullptr);
    ASSERT_NE (view, nullptr);

    Skin skin (host, GetParam());
    const auto panel = skin.loadImageFromPackage (view->xml->getChildByName ("gfx")->getStringAttribute ("resource"));
    ASSERT_TRUE (panel.isValid());
    // The distances below are given for a skin 1280 wide. At a width of 1920 the scale is 1.5, and
    // 18 and 70 become 27 and 105 pixels.
    const double scale = background.getWidth() / 1280.0;
    // The strip below the knobs, from the left edge of the attack knob to the right edge of the
    // release knob. The elements are placed on the main panel, so the view's position is taken off
    // to get coordinates in its own picture.
    const auto area = juce::Rectangle<int>::leftTopRightBottom (attack->bounds.getX(), attack->bounds.getBottom() + (int) (18 * scale),
                                                                 release->bounds.getRight(), attack->bounds.getBottom() + (int) (70 * scale))
                          - view->bounds.getPosition();
    // One pixel near the lower left corner stands for the bare panel. The sketch must stay clear
    // of it, because each pixel below is compared with this colour.
    const auto section = panel.getPixelAt (area.getX() + 2, area.getBottom() - 2);

    int drawn = 0, coloured = 0;
    double strongest = 1.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = panel.getPixelAt (x, y);
            if (c != section)
                ++drawn;
            // A contrast ratio of 1 means equal colours, so the maximum starts there and ends at
            // the pixel that stands out most.
            strongest = juce::jmax (strongest, contrastRatio (c, section));
            coloured += c.getSaturation() > 0.3f ? 1 : 0;
        }
    EXPECT_EQ (coloured, 0);
    // Needed beside the two upper limits, which an empty area would pass as well.
    EXPECT_GT (drawn, 50) << "the sketch is there";
    EXPECT_LT (strongest, 1.8) << "but faint";
}

TEST_P (GeneratedSkinTest, TheDisplaysFontTellsNarrowLettersApartAndNumbersKeepTogether)
{
    Skin skin (host, GetParam());
    int displays = 0, numbers = 0;
    const auto isInk = [] (juce::Colour c) { return c.getBrightness() > 0.45f; };

    for (const auto& e : elements)
    {
        // i and l in a name display: at least a third of their ink differs.
        if (e.tag == "Display")
        {
            auto* gfx = e.xml->getChildByName ("gfx");
            const auto strip = skin.loadImageFromPackage (gfx->getStringAttribute ("resource"));
            const int height = gfx->getIntAttribute ("fontHeight");
            // Glyphs lie one below the other in character order, beginning with the space. The
            // letter i is 105 - 32 = 73 places on, so at a font height of 20 its cell starts at
            // row 1460.
            const auto cell = [&] (char c) { return juce::Rectangle<int> (0, (c - ' ') * height, strip.getWidth(), height); };
            const char narrow[] = { 'i', 'l' };
            // With two letters the loops run just once, for i against l. Their bounds are fixed
            // numbers, so they have to grow together with the list of letters.
            for (size_t a = 0; a < 1; ++a)
                for (size_t b = a + 1; b < 2; ++b)
                {
                    int differing = 0, either = 0;
                    const auto first = cell (narrow[a]), second = cell (narrow[b]);
                    for (int y = 0; y < height; ++y)
                        for (int x = 0; x < strip.getWidth(); ++x)
                        {
                            const bool p = isInk (strip.getPixelAt (x, first.getY() + y)), q = isInk (strip.getPixelAt (x, second.getY() + y));
                            // Compares the two cells pixel by pixel: differing counts ink that
                            // only one letter has, either counts ink of at least one of them.
                            // Blank paper in both is left out, or it would hide how alike the
                            // letters are.
                            differing += p != q ? 1 : 0;
                            either += p || q ? 1 : 0;
                        }
                    // Puts the share in percent into the test report, so a font that comes close
                    // to the limit can be seen before it fails. The jmax keeps an empty pair of
                    // cells from dividing by zero.
                    RecordProperty ((e.name + " " + narrow[a] + narrow[b]).toStdString(), differing * 100 / juce::jmax (1, either));
                    EXPECT_GE (differing * 3, either) << e.name << ": " << narrow[a] << " and " << narrow[b] << " look alike ("
                                                      << differing << " of " << either << " pixels differ)";
                }
            ++displays;
        }

        // The digits of a number: apart by no more than a thin gap, as in "16".
        if (e.tag == "NumericDisplay")
        {
            const auto digits = skin.loadImageFromPackage (e.xml->getChildByName ("digits")->getStringAttribute ("resource"));
            const int h = e.bounds.getHeight(), w = digits.getWidth();
            // Finds the columns of a digit that hold ink, from the first to one past the last. The
            // cell is that of digit + 1, because one cell comes before the 0.
            auto inkColumns = [&] (int digit)
            {
                juce::Range<int> columns;
                for (int x = 0; x < w; ++x)
                    if (GuiTest::countPixels (digits, { x, (digit + 1) * h, 1, h }, isInk) > 0)
                        columns = columns.isEmpty() ? juce::Range<int> (x, x + 1) : columns.getUnionWith ({ x, x + 1 });
                return columns;
            };
            for (int pair : { 16, 10, 77, 41 })
            {
                const auto left = inkColumns (pair / 10), right = inkColumns (pair % 10);
                // The blank columns right of the first digit plus those left of the second. In
                // cells 10 wide, a digit ending at 8 and one starting at 1 leave 2 + 1 = 3.
                const int gap = (w - left.getEnd()) + right.getStart();
                // The gap is judged by the display's height, so the same rule holds for both skin
                // sizes: up to 5 pixels at a height of 20.
                EXPECT_LE (gap, h / 4) << e.name << " draws " << pair << " with a gap of " << gap;
            }
            ++numbers;
        }
    }
    // Exact numbers, so a display that is lost or renamed to another tag does not go unnoticed.
    EXPECT_EQ (displays, 13);
    EXPECT_EQ (numbers, 7);
}

TEST_P (GeneratedSkinTest, EveryTextFitsItsBoxStandsClearOfTheOthersAndReads)
{
    // The texts as the generator puts them down: every label, note, title and widget text,
    // and the frames of the displays. Drawn again here at the package's scale.
    const skingen::ParameterTable table (juce::File (PLIX_SOURCE_DIR).getChildFile ("resources/parameters.xml"));
    ASSERT_TRUE (table.isValid());
    const auto layout = skingen::buildLayout (table);
    const float scale = (float) background.getWidth() / (float) skingen::designWidth;
    const skingen::SkinPackageWriter writer (*layout, table, GetParam(), scale);
    // The positions of the texts are compared with those of the package from here on, which makes
    // sense only when both have the same size.
    ASSERT_EQ (writer.getSize(), background);
    const auto& texts = writer.getTexts();
    ASSERT_GT (texts.size(), 300u);

    // Apart from each other by more than a space between words (on one line) or a line's leading,
    // from the widgets and frames by a pixel.
    const float wordGap = 5.0f * scale, lineGap = 2.0f * scale, edgeGap = 1.0f;
    auto describe = [] (const skingen::SkinPackageWriter::PlacedText& t)
    {
        return "\"" + t.text + "\" in " + (t.widget.isNotEmpty() ? t.widget : t.panels.joinIntoString ("/")) + " at "
             + t.getInkArea().toString() + " in " + t.box.toString();
    };
    // Stands in for a text so that canShowTogether can judge it by its panels alone. Its xml is
    // null and its name empty, so it must not be used for anything that reads these.
    auto textAsElement = [] (const juce::StringArray& panels) { return Element { nullptr, "Text", {}, {}, {}, panels }; };

    Skin skin (host, GetParam());
    std::map<juce::String, juce::Image> pictures;
    // Loads each picture once, since many texts lie on the same one. The reference stays valid
    // when more are added, because a std::map does not move its entries.
    auto pictureOf = [&] (const juce::String& resource) -> const juce::Image&
    {
        if (! pictures.count (resource))
            pictures[resource] = skin.loadImageFromPackage (resource);
        return pictures[resource];
    };

    for (size_t i = 0; i < texts.size(); ++i)
    {
        const auto& t = texts[i];
        const auto ink = t.getInkArea();

        // Its letters fit the box at its font: nothing squeezed, nothing cut.
        EXPECT_TRUE (t.box.expanded (0.01f).contains (ink)) << describe (t);

        // Only texts that stand on a panel are compared with their surroundings. A widget's own
        // text lies inside that widget by design and would always touch it.
        if (t.widget.isEmpty())
        {
            for (size_t j = i + 1; j < texts.size(); ++j)
                if (texts[j].widget.isEmpty() && texts[j].panels == t.panels)
                {
                    // Growing one of the two areas is enough to demand the gap between them. They
                    // clash only when they come too close both across and down, so labels on
                    // separate lines may start at the same column.
                    EXPECT_FALSE (ink.expanded (wordGap, lineGap).intersects (texts[j].getInkArea())) << describe (t) << " touches " << describe (texts[j]);
                }

            const auto self = textAsElement (t.panels);
            // Panels are left out because the text lies on one. Widgets of another view or
            // alternative are passed over too, as they are not on screen with this text.
            for (const auto& e : elements)
                if (e.tag != "Panel" && canShowTogether (self, e))
                {
                    EXPECT_FALSE (ink.expanded (edgeGap).intersects (e.bounds.toFloat())) << describe (t) << " touches " << e.name;
                }
            for (const auto& box : writer.getBoxes())
                if (canShowTogether (self, textAsElement (box.panels)))
                {
                    EXPECT_FALSE (ink.expanded (edgeGap).intersects (box.area)) << describe (t) << " touches the frame at " << box.area.toString();
                }
        }

        // In the package's own picture: letters at 4.5 : 1 or more against the surface around them.
        const Element main { document->getChildByName ("Panel"), "Panel", "MainPanel", background, background, {} };
        // Finds whose picture the text is painted into: the widget's, or else the innermost
        // panel's. The main panel is not among the elements, so an entry made above takes its
        // place for texts that lie directly on it.
        const Element* owner = t.widget.isNotEmpty() ? find (t.widget) : t.panels.size() > 1 ? find (t.panels[t.panels.size() - 1]) : &main;
        ASSERT_NE (owner, nullptr) << describe (t);
        auto* gfx = owner->xml->getChildByName ("gfx");
        ASSERT_NE (gfx, nullptr) << describe (t);
        const auto& picture = pictureOf (gfx->getStringAttribute ("resource"));
        ASSERT_TRUE (picture.isValid()) << describe (t);
        // Moves the ink from the skin's coordinates into the owner's picture and then down to the
        // right frame: a text of frame 2 in a widget 30 pixels high lies 60 pixels further down.
        // The result is rounded outwards and cut to the picture.
        const auto where = (ink - owner->bounds.getPosition().toFloat()).translated (0.0f, (float) (t.frame * owner->bounds.getHeight()))
                               .getSmallestIntegerContainer().getIntersection (picture.getBounds());
        // The surface: the commonest colour among the letters (they cover the lesser part).
        std::map<juce::uint32, int> around;
        for (int y = where.getY(); y < where.getBottom(); ++y)
            for (int x = where.getX(); x < where.getRight(); ++x)
                ++around[picture.getPixelAt (x, y).getARGB()];
        // An area with no pixels would leave the map empty, and max_element would then give its
        // end, which must not be read.
        ASSERT_FALSE (around.empty()) << describe (t);
        const auto surface = juce::Colour (std::max_element (around.begin(), around.end(), [] (auto& a, auto& b) { return a.second < b.second; })->first);
        double strongest = 1.0;
        for (int y = where.getY(); y < where.getBottom(); ++y)
            for (int x = where.getX(); x < where.getRight(); ++x)
                strongest = juce::jmax (strongest, contrastRatio (picture.getPixelAt (x, y), surface));
        EXPECT_GE (strongest, 4.5) << describe (t) << " on " << surface.toString();
    }

    // The frames of the displays keep apart too.
    const auto& boxes = writer.getBoxes();
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j)
            if (canShowTogether (textAsElement (boxes[i].panels), textAsElement (boxes[j].panels)))
            {
                // Frames of panels that never show together may share a place; the others need a
                // gap of more than two design pixels.
                EXPECT_FALSE (boxes[i].area.expanded (2.0f * scale).intersects (boxes[j].area))
                    << "display frames " << boxes[i].area.toString() << " and " << boxes[j].area.toString() << " touch";
            }
}

TEST (GeneratedSkins, TheLargeSkinHoldsAtLeastAsManyCharactersInEveryDisplayAsTheCompactOne)
{
    // Every text display of both skins, built as the editor builds them, given one long
    // name: the large skin shows at least as much of it in each display as the compact
    // one, and squeezes its letters into their cells hardly more (the strip's font
    // measured at its real widths over the name).
    const juce::String name ("Bright Saw Lead over Fat Saw Bass and a Warm Analog Pad");
    ShippedSkinHost host;

    // What one display makes of the long name: the text it shows, how many characters of the name
    // that is, and how tightly the letters sit in their cells.
    struct Measure { juce::String visible; int characters; double squeeze; };
    // Index 0 is the compact skin and index 1 the large one, as in skinNames, each keyed by the
    // display's name.
    std::map<juce::String, Measure> measured[2];

    for (int s = 0; s < 2; ++s)
    {
        const auto document = readSkinXml (host.getSkinPackageFile (skinNames[s]), skinNames[s]);
        ASSERT_NE (document, nullptr) << skinNames[s];
        std::vector<Element> elements;
        collect (*document->getChildByName ("Panel"), {}, {}, elements);

        Skin skin (host, skinNames[s]);
        auto panel = skin.createMainPanel();
        ASSERT_NE (panel, nullptr) << skinNames[s];

        for (const auto& e : elements)
        {
            if (e.tag != "Display")
                continue;
            auto* display = dynamic_cast<GFXDisplay*> (findByName (*panel, e.name));
            // Catches both a display that was not built and one of another class, since the cast
            // gives null for either.
            ASSERT_NE (display, nullptr) << e.name;
            ASSERT_TRUE (display->hasFontStrip()) << e.name;
            // The mixer's layer names: a name that fits whole in the compact skin fits in the large one.
            if (e.name.startsWith ("Layer") && e.name.endsWith ("PresetName"))
            {
                display->setText ("Fat Saw Bass");
                EXPECT_EQ (display->getVisibleText(), juce::String ("Fat Saw Bass")) << skinNames[s] << " " << e.name;
            }

            display->setText (name);
            const auto visible = display->getVisibleText();
            // A shortened text ends in an ellipsis, which is not a character of the name and is
            // taken off the count.
            const int characters = visible.length() - (visible.endsWithChar ((juce::juce_wchar) 0x2026) ? 1 : 0);

            // The strip's glyphs are drawn at 0.86 of its font height, each fitted into its cell.
            const int fontHeight = e.xml->getChildByName ("gfx")->getIntAttribute ("fontHeight");
            const auto font = skingen::displayFont ((float) fontHeight * 0.86f);
            // The width the name would have in the real font, divided by the width of its cells.
            // The name has 55 characters, so at 440 pixels in cells 10 wide this is 440 / 550 =
            // 0.8; above 1 the letters have to be narrowed.
            const double squeeze = font.getStringWidthFloat (name) / ((double) name.length() * display->getGlyphWidth());
            measured[s][e.name] = { visible, characters, squeeze };
        }
        // Both skins must give the same number of displays. With the lookup by name below, this
        // also rules out one that exists in the large skin alone.
        ASSERT_EQ (measured[s].size(), 13u) << skinNames[s];
    }

    for (const auto& [displayName, compact] : measured[0])
    {
        ASSERT_EQ (measured[1].count (displayName), 1u) << displayName << " is missing from the large skin";
        const auto& large = measured[1][displayName];
        EXPECT_GE (large.characters, compact.characters) << displayName << ": \"" << large.visible << "\" in the large skin, \""
                                                         << compact.visible << "\" in the compact one";
        // Allows five percent for sizes rounded to whole pixels: 0.80 in the compact skin permits
        // up to 0.84 in the large one.
        EXPECT_LE (large.squeeze, compact.squeeze * 1.05) << displayName;
        RecordProperty (displayName.toStdString(), (juce::String (compact.characters) + " / " + juce::String (large.characters)).toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P (Packages, GeneratedSkinTest, ::testing::ValuesIn (skinNames.begin(), skinNames.end()),
                          [] (const auto& info) { return info.param.removeCharacters (" -").toStdString(); });
