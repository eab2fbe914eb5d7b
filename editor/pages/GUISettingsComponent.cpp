/*
 * Lets the user pick a default and a current skin from the packages found in the editor's skin
 * directory. The constructor first fills the skins array, then builds one menu for both combo
 * boxes in which an item's id is its index in that array. A box's selected id therefore leads back
 * to a name and thumbnail, and the array must keep its order once the menu exists. User choices
 * and calls from code meet in selectSkin, which updates the box and preview before telling the
 * listeners.
 */
#include "editor/pages/GUISettingsComponent.h"

#include "editor/BasePluginEditor.h"
#include "editor/pages/SkinListCache.h"
#include "gui/EmbeddedFonts.h"
#include "gui/skin/Skin.h"

namespace
{
    constexpr int boxWidth = 300, boxHeight = 18, rowSpacing = 6;
    constexpr int textStripHeight = 20, frameThickness = 3;

    juce::Point<int> screenSize (const std::optional<juce::Rectangle<int>>& screen)
    {
        // An empty area counts as no screen, otherwise the preview would shrink to little more
        // than its frame and text.
        if (screen.has_value() && ! screen->isEmpty())
            return { screen->getWidth(), screen->getHeight() };

        return { GUISettingsComponent::SkinPreview::fallbackWidth, GUISettingsComponent::SkinPreview::fallbackHeight };
    }
}

//==============================================================================
std::optional<juce::Rectangle<int>> GUISettingsComponent::getMainScreenArea()
{
    // Headless hosts run without a display, and some report none.
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->totalArea;

    return std::nullopt;
}

GUISettingsComponent::SkinPreview::SkinPreview (std::optional<juce::Rectangle<int>> screenArea)
    : screen (screenArea)
{
    const auto size = screenSize (screen);
    // A tenth of the screen plus the 3 pixel frame on both sides (6), and in height also the 20
    // pixel text strip (26). A 1920 x 1080 screen gives 198 x 134, which leaves 192 x 108 inside
    // the frame.
    setSize (size.x / 10 + 6, size.y / 10 + 26);
}

void GUISettingsComponent::SkinPreview::setImage (const juce::Image& newImage)
{
    // Comparing images checks whether they share the same pixel data, not the pixels themselves,
    // so this is cheap and choosing the same skin again causes no repaint.
    if (newImage != image)
    {
        image = newImage;
        repaint();
    }
}

juce::String GUISettingsComponent::SkinPreview::getResolutionText() const
{
    // Tests for the same cases as screenSize, so a preview that uses the fallback size reports an
    // unknown resolution instead of the fallback numbers.
    if (! screen.has_value() || screen->isEmpty())
        return "Screen resolution: unknown";

    return "Screen resolution: " + juce::String (screen->getWidth()) + " x " + juce::String (screen->getHeight());
}

void GUISettingsComponent::SkinPreview::paint (juce::Graphics& g)
{
    auto picture = getLocalBounds();
    // Takes the strip off picture itself, so the frame and thumbnail below use only what remains.
    const auto textStrip = picture.removeFromBottom (juce::jmin (picture.getHeight(), textStripHeight));

    g.setColour (juce::Colours::black);
    g.fillRect (picture);
    g.setColour (juce::Colour (0xFF808080));
    g.drawRect (picture, frameThickness);

    if (image.isValid())
    {
        const auto inner = picture.reduced (frameThickness);
        // The thumbnail is drawn unscaled and centred, so the clip crops a larger one instead of
        // letting it cover the frame: 250 pixels in a 192 pixel space lose 29 on each side. The
        // state must be restored before the text is drawn, as the text strip lies outside this
        // clip.
        g.saveState();
        g.reduceClipRegion (inner);
        g.drawImageAt (image, inner.getCentreX() - image.getWidth() / 2, inner.getCentreY() - image.getHeight() / 2);
        g.restoreState();
    }

    g.setColour (juce::Colours::black);
    g.setFont (EmbeddedFonts::makeFont (13.0f));
    g.drawText (getResolutionText(), textStrip, juce::Justification::centred, false);
}

//==============================================================================
GUISettingsComponent::GUISettingsComponent (BasePluginEditor* ed, std::optional<juce::Rectangle<int>> screen)
    : editor (ed), defaultPreview (screen), currentPreview (screen)
{
    // Has to come before the menu loop, which takes its ids and texts from skins.
    buildSkinList();

    for (int i = 0; i < skins.size(); ++i)
    {
        const auto& s = skins.getReference (i);
        skinsMenu.addItem (i, s.name + " - " + juce::String (s.backgroundBounds.getWidth()) + " x "
                                  + juce::String (s.backgroundBounds.getHeight()));
    }

    const std::tuple<ComboBoxButton*, SkinPreview*, ComponentRow*, PanelComponent*> halves[] = {
        { &defaultBox, &defaultPreview, &defaultRow, &defaultPanel },
        { &currentBox, &currentPreview, &currentRow, &currentPanel },
    };

    for (auto [box, preview, row, panel] : halves)
    {
        box->setPopupMenu (skinsMenu, false);
        box->setSize (boxWidth, boxHeight);
        box->addListener (this);
        row->setSpacing (rowSpacing);
        row->addAndMakeVisible (box);
        row->addAndMakeVisible (preview);
        panel->setContentComponent (row, false);
        addAndMakeVisible (panel);
    }

    // During construction the virtual hooks resolve to this class's empty versions, so a subclass
    // does not hear of these first selections through them.
    if (editor != nullptr)
    {
        setDefaultSkin (editor->getDefaultSkinName(), false);
        setCurrentSkin (editor->getCurrentSkinName(), false);
    }
}

GUISettingsComponent::~GUISettingsComponent()
{
    defaultBox.removeListener (this);
    currentBox.removeListener (this);
}

void GUISettingsComponent::buildSkinList()
{
    // Without an editor or a skin directory the list stays empty, and the page shows two boxes
    // with nothing to choose.
    if (editor == nullptr)
        return;

    const auto directory = editor->getSkinsDirectory();

    if (! directory.isDirectory())
        return;

    // Packages unchanged since an earlier page are not read again.
    auto& cache = *SkinListCache::getInstance();
    // The same meter goes into each cache.get call below, so the packages draw on one budget
    // together.
    WorkMeter listMeter (SkinListCache::listBudget);
    juce::Array<juce::File> listed;

    for (const auto& file : directory.findChildFiles (juce::File::findFiles, false, juce::String ("*") + Skin::packageExtension))
    {
        SkinEntry entry;
        entry.name = file.getFileNameWithoutExtension();
        listed.add (editor->getSkinPackageFile (entry.name));

        const auto listing = cache.get (*editor, entry.name, &listMeter);
        entry.thumbnail = listing.thumbnail;
        entry.backgroundBounds = listing.backgroundBounds;

        int at = 0;

        // Keeps the list sorted by width while it grows. An equal width is passed over, so such
        // skins stay in the order they were found: into 800, 1000, 1200 a new 1000 goes to index
        // 2. The bounds test must stand first, since it guards the access.
        while (at < skins.size() && skins.getReference (at).backgroundBounds.getWidth() <= entry.backgroundBounds.getWidth())
            ++at;

        skins.insert (at, entry);
    }

    cache.keepOnly (listed);
}

int GUISettingsComponent::indexOfSkin (const juce::String& name) const
{
    // Names match regardless of case, and the first match wins.
    for (int i = 0; i < skins.size(); ++i)
        if (skins.getReference (i).name.equalsIgnoreCase (name))
            return i;

    return -1;
}

juce::String GUISettingsComponent::nameAt (int id) const
{
    // An id of -1 or one past the end gives an empty name.
    return juce::isPositiveAndBelow (id, skins.size()) ? skins.getReference (id).name : juce::String();
}

void GUISettingsComponent::setDefaultSkin (const juce::String& name, bool notify) { selectSkin (false, name, notify); }
void GUISettingsComponent::setCurrentSkin (const juce::String& name, bool notify) { selectSkin (true, name, notify); }

void GUISettingsComponent::selectSkin (bool current, const juce::String& name, bool notify)
{
    const int i = indexOfSkin (name);

    if (i < 0)
        return;

    (current ? currentBox : defaultBox).setSelectedId (i, false);
    (current ? currentPreview : defaultPreview).setImage (skins.getReference (i).thumbnail);

    // notify governs the listeners only; the hook below runs for quiet selections too. Box and
    // preview are already updated here, so a listener that asks for the selected skin gets the new
    // one.
    if (notify)
    {
        listeners.callBackwards (juce::Component::SafePointer<juce::Component> (this), [this, current] (GUISettingsPage::Listener& l)
        {
            if (current)
                l.currentSkinChanged (this);
            else
                l.defaultSkinChanged (this);
        });
    }

    if (current)
        currentSkinChanged();
    else
        defaultSkinChanged();
}

void GUISettingsComponent::addListener (GUISettingsPage::Listener* listener)    { listeners.add (listener); }
void GUISettingsComponent::removeListener (GUISettingsPage::Listener* listener) { listeners.remove (listener); }

juce::StringArray GUISettingsComponent::getSkinNames() const
{
    juce::StringArray names;

    for (const auto& s : skins)
        names.add (s.name);

    return names;
}

juce::String GUISettingsComponent::getSelectedDefaultSkin() const { return nameAt (defaultBox.getSelectedId()); }
juce::String GUISettingsComponent::getSelectedCurrentSkin() const { return nameAt (currentBox.getSelectedId()); }

void GUISettingsComponent::comboBoxChanged (ComboBoxButton* box)
{
    // A user's choice takes the same path as one made in code, but with notification, which also
    // brings the preview up to date.
    if (box == &defaultBox)
        setDefaultSkin (nameAt (box->getSelectedId()), true);
    else if (box == &currentBox)
        setCurrentSkin (nameAt (box->getSelectedId()), true);
}

void GUISettingsComponent::lookAndFeelChanged()
{
    lookAndFeelFollower.noteApplied (*this);
    resized();
}

void GUISettingsComponent::resized()
{
    // Two equal halves with a 6 pixel gap: at a width of 600 each panel is 297 wide and the right
    // one starts at 303.
    const int w = getWidth();
    defaultPanel.setTopLeftPosition (0, 0);
    defaultPanel.setSizeToFit (w / 2 - 3, -1);
    currentPanel.setTopLeftPosition (w / 2 + 3, 0);
    currentPanel.setSizeToFit (w / 2 - 3, -1);
}
