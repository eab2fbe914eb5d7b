/*
 * Hosts the plug-in's skin panel, status bar, options window and about box, and keeps them in step
 * with the plug-in. The constructor builds what does not depend on stored settings; initialise
 * then reads those settings, adds the remaining pages and picks the first skin. Skin changes made
 * on the GUI page are only noted, and the next timer tick loads them. That timer also drains
 * pending updates, reports refused files and slows down when nothing moves. Skin and file problems
 * are kept as standing text, so passing messages can be cleared without losing them.
 */
#include "editor/BasePluginEditor.h"

#include "editor/AboutWindow.h"
#include "editor/pages/GUISettingsComponent.h"
#include "editor/pages/HostParametersComponent.h"
#include "editor/pages/MidiControlComponent.h"
#include "editor/pages/PresetsSettingsComponent.h"
#include "editor/pages/ProcessingSettingsComponent.h"
#include "framework/resources/BundleResources.h"
#include "framework/resources/XmlReader.h"
#include "gui/DisplayRefreshCap.h"
#include "gui/EmbeddedFonts.h"
#include "gui/PendingWindowEvents.h"
#include "gui/skin/GFXMultiStateButton.h"
#include "gui/skin/GFXPanel.h"
#include "gui/skin/Skin.h"

#if defined (__GLIBC__)
 #include <malloc.h>
#endif

// The caller receives a raw pointer to a new editor with skins off, so its constructor applies the
// plain, unnamed skin at once.
PersistentEditor* createDefaultPersistentEditor (BasePlugin& plugin)
{
    return new BasePluginEditor (plugin, false);
}

namespace
{
    constexpr int aboutWidth = 640, aboutHeight = 480;
    constexpr const char* makerName = "Qir Group Audio Software";
}

// With skins on, no panel exists when this returns: initialise chooses one once the stored default
// name is known. Only the skinless editor gets its panel here.
BasePluginEditor::BasePluginEditor (BasePlugin& owner, bool skinsOn)
    : plugin (owner),
      skinsEnabled (skinsOn)
{
    makerLogo = getBundleResourceAsImage ("QirLogo.png");
    pluginLogo = getBundleResourceAsImage ("PluginLogo.png");
    setLookAndFeel (&lookAndFeel);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);

    // The second argument also delivers events from all nested children, so one listener serves
    // every widget.
    addMouseListener (&tooltips, true);
    DisplayRefreshCap::apply();   // before the host puts the editor in a window

    // Created before the updateSize call below, which adds its height to the editor's.
    statusBar = std::make_unique<StatusBar>();
    addAndMakeVisible (*statusBar);

    aboutWindow = std::make_unique<AboutWindow> (plugin);
    aboutWindow->setSize (aboutWidth, aboutHeight);
    addChildComponent (*aboutWindow);

    // The short name becomes part of the file extensions, in lower case: "ABC" gives ".abcccmap"
    // for MIDI maps and ".abchpmap" for host parameter maps.
    const auto shortName = plugin.getPluginShortName().toLowerCase();
    auto midiPage = std::make_unique<MidiControlComponent> (&plugin.getMidiControl(), "." + shortName + "ccmap",
                                                            "*." + shortName + "ccmap");
    // A click on the box and a file picked with Browse both change what loads at start.
    midiDefaultMapBox = &midiPage->getDefaultMapBox();
    midiDefaultMapBox->addListener (this);
    midiControlPage = std::move (midiPage);

    presetsPage = std::make_unique<PresetsSettingsComponent> (&plugin);

    auto hostPage = std::make_unique<HostParametersComponent> (&plugin);
    const auto hostExtension = "." + shortName + "hpmap";
    hostPage->setFileType (hostExtension, BasePlugin::makeFileWildcard (hostExtension));
    hostParametersPage = std::move (hostPage);

    optionsWindow = std::make_unique<OptionsWindow>();
    optionsWindow->setTitle ("Options");
    optionsWindow->getTabs().addListener (this);
    optionsWindow->setSize (defaultWidth, defaultHeight);
    addChildComponent (*optionsWindow);

    if (presetsPage != nullptr)
        optionsWindow->addPage ("Presets", presetsPage.get());
    if (hostParametersPage != nullptr)
        optionsWindow->addPage ("Parameters", hostParametersPage.get());
    if (midiControlPage != nullptr)
        optionsWindow->addPage ("Midi Control", midiControlPage.get());

    plugin.getMidiControl().addListener (this);
    plugin.getParameterManager().addControllerToAll (this);

    updateSize (defaultWidth, defaultHeight);

    if (! skinsEnabled)
        applySkin ({});

    // Registered last, so calls from the plug-in find every window and page above already built.
    plugin.addListener (this);
}

BasePluginEditor::~BasePluginEditor()
{
    // The timer stops first, so no tick can reach parts that are being taken down. The listeners
    // follow while the objects they are registered with still exist.
    stopEditorTimer();
    removeMouseListener (&tooltips);
    plugin.removeListener (this);
    plugin.getMidiControl().removeListener (this);
    plugin.getParameterManager().removeControllerFromAll (this);

    if (guiPage != nullptr)
        guiPage->removeListener (this);

    optionsWindow->getTabs().removeListener (this);

    if (midiDefaultMapBox != nullptr)
        midiDefaultMapBox->removeListener (this);

    // Widgets of the panel and the questions point back at the editor: they go first.
    overwriteQuestion.reset();
    saveOrDiscardQuestion.reset();
    mainPanel.reset();
    fileBrowser.reset();
    // The look-and-feel is a member and is destroyed before the Component base, so the component
    // must let go of it here.
    setLookAndFeel (nullptr);
}

//==============================================================================
void BasePluginEditor::initialise()
{
    // A second call would add the pages twice and choose a skin again.
    if (initialised)
        return;

    // The settings element the plug-in read at start (it keeps it for runs without an editor).
    if (auto settings = plugin.getEditorSettingsXml(); settings != nullptr && isSettingsTag (*settings))
        loadSettingsXml (*settings);

    // Made after the settings are loaded and before the skin is chosen.
    processingPage = createProcessingSettingsComponent();

    // A processing page of another type is still shown, only without the quality parameters
    // attached.
    if (auto* qualityPage = dynamic_cast<ProcessingSettingsComponent*> (processingPage.get()))
        qualityPage->attachQualityParameters (plugin.getParameterManager(),
                                              plugin.getRealtimeQualityParameterIndex(), plugin.getOfflineQualityParameterIndex(),
                                              plugin.getDefaultRealtimeQualityParameterIndex(),
                                              plugin.getDefaultOfflineQualityParameterIndex());

    if (processingPage != nullptr)
    {
        optionsWindow->addPage ("Processing", processingPage.get(), 0);
        optionsWindow->getTabs().setCurrentTabIndex (0);
    }

    if (skinsEnabled)
    {
        // Comes before chooseStartSkin, which takes the skin list from this page and shows the
        // chosen default on it.
        guiPage = createGUISettingsComponent();

        if (guiPage != nullptr)
        {
            guiPage->addListener (this);
            optionsWindow->addPage ("GUI", &guiPage->getPageComponent(), 10);
        }

        chooseStartSkin();
    }

    guiSettingsPageCreated();
    // Until this is set, timerCallback skips timerTick and the checks that go with it.
    initialised = true;
}

// Null when the stored page is of another type, so callers must test the result; the two getters
// like it behave the same way.
HostParametersComponent* BasePluginEditor::getHostParametersPage() const noexcept
{
    return dynamic_cast<HostParametersComponent*> (hostParametersPage.get());
}

MidiControlComponent* BasePluginEditor::getMidiControlPage() const noexcept
{
    return dynamic_cast<MidiControlComponent*> (midiControlPage.get());
}

void BasePluginEditor::stopWorkers()
{
    if (auto* page = getPresetsPage())
        page->getUpdateWindow().stopUpdateAuthor();
}

PresetsSettingsComponent* BasePluginEditor::getPresetsPage() const noexcept
{
    return dynamic_cast<PresetsSettingsComponent*> (presetsPage.get());
}

std::unique_ptr<juce::Component> BasePluginEditor::createProcessingSettingsComponent()
{
    return std::make_unique<ProcessingSettingsComponent>();
}

std::unique_ptr<GUISettingsPage> BasePluginEditor::createGUISettingsComponent()
{
    return std::make_unique<GUISettingsComponent> (this);
}

void BasePluginEditor::chooseStartSkin()
{
    // The stored default when its package is there, else the first listed
    // skin that loads: a broken package never leaves a blank editor. A stored
    // default that is there but refused stays the user's choice: it is said,
    // and the settings keep naming it until the user picks another.
    juce::StringArray candidates;
    // Only the file's presence is tested here; whether the package is accepted shows when
    // setSkinIfValid tries it.
    const bool storedIsThere = defaultSkinName.isNotEmpty() && getSkinPackageFile (defaultSkinName).existsAsFile();

    if (storedIsThere)
        candidates.add (defaultSkinName);

    // The stored default is already first, so skipping duplicates keeps a refused package from
    // being tried twice.
    for (const auto& name : getSkinNames())
        candidates.addIfNotAlreadyThere (name);

    if (candidates.isEmpty())
    {
        // With no package at all the default name is emptied and no panel is built, which leaves
        // the painted background in view.
        defaultSkinName = {};
        statusBar->showMessage ("Plugin skins not found in directory: '" + getSkinsDirectory().getFullPathName()
                                    + "'. Please reinstall to repair.", 0);
        return;
    }

    // The reason told is the first candidate's: the skin the user chose, or the first of the list.
    juce::String firstProblem;

    for (const auto& name : candidates)
    {
        if (setSkinIfValid (name))
        {
            // A default that is missing from disk is replaced by the skin that loaded, and the
            // settings will store that name from now on.
            if (! storedIsThere)
                defaultSkinName = name;

            if (guiPage != nullptr)
                guiPage->selectDefaultSkin (defaultSkinName);

            // Say "Blue" is stored but refused and "Classic" loads: the default stays "Blue" and
            // the notice explains why. It has to come after the load, because a successful load
            // overwrites skinNotice.
            if (storedIsThere && name != defaultSkinName)
                sayRefusedSkin (defaultSkinName, firstProblem);

            return;
        }

        // Each attempt overwrites lastSkinProblem, so the first reason is copied before the next
        // candidate runs.
        if (firstProblem.isEmpty())
            firstProblem = lastSkinProblem;
    }

    // Nothing loaded. The first candidate is the stored default if its file exists, so the user's
    // choice survives here as well.
    defaultSkinName = candidates[0];

    if (guiPage != nullptr)
        guiPage->selectDefaultSkin (defaultSkinName);

    sayRefusedSkin (candidates[0], firstProblem, ". Please reinstall to repair.");
}

void BasePluginEditor::sayRefusedSkin (const juce::String& name, const juce::String& reason, const juce::String& ending)
{
    // Replaces any earlier skin notice but leaves shownProblem alone; the status bar then shows
    // both together.
    skinNotice = "Skin '" + name + "' could not be loaded: " + reason + ending;
    showStandingProblems();
}

juce::String BasePluginEditor::getStandingProblems() const
{
    // With one part empty, joining them adds no stray space. The result is also compared with the
    // status bar's text to tell whether a problem is on show, so both uses must build it the same
    // way.
    if (shownProblem.isEmpty() || skinNotice.isEmpty())
        return shownProblem + skinNotice;

    return shownProblem + " " + skinNotice;
}

void BasePluginEditor::showStandingProblems()
{
    if (const auto standing = getStandingProblems(); standing.isNotEmpty())
        statusBar->showMessage (standing, problemPriority, statusBar->isClearPending());
}

void BasePluginEditor::clearPassingMessages()
{
    // If the bar already shows the standing text it is left untouched. Otherwise the passing
    // message goes and any standing problem returns in its place.
    if (statusBar->getText() == getStandingProblems())
        return;

    statusBar->clearMessage (-1);
    showStandingProblems();
}

//==============================================================================
juce::File BasePluginEditor::getSkinsDirectory() const
{
    return plugin.getCommonDataFolder().getChildFile (skinsFolderName);
}

juce::File BasePluginEditor::getSkinPackageFile (const juce::String& skinName) const
{
    return packageFileIn (getSkinsDirectory(), skinName);
}

juce::StringArray BasePluginEditor::getSkinNames() const
{
    // Once the GUI page exists its list is the one used; the folder is searched only before that
    // or without a page.
    if (guiPage != nullptr)
        return guiPage->getSkinNames();

    juce::StringArray names;

    for (const auto& file : getSkinsDirectory().findChildFiles (juce::File::findFiles, false,
                                                                juce::String ("*") + Skin::packageExtension))
        names.add (file.getFileNameWithoutExtension());

    // Natural order puts "Skin 2" before "Skin 10".
    names.sortNatural();
    return names;
}

juce::String BasePluginEditor::getDefaultSkinName (GUISettingsPage* page) const
{
    return page != nullptr ? page->getSelectedDefaultSkin() : juce::String();
}

juce::String BasePluginEditor::getCurrentSkinName (GUISettingsPage* page) const
{
    return page != nullptr ? page->getSelectedCurrentSkin() : juce::String();
}

bool BasePluginEditor::setSkinIfValid (const juce::String& name)
{
    // An empty name is refused without touching lastSkinProblem. The unnamed plain skin goes
    // through applySkin instead.
    if (name.isEmpty())
        return false;

    // The Skin that verified the package builds the panel from what it verified.
    Skin skin (*this, name);

    // On refusal the current panel stays as it is; only the reason and the load figures are
    // recorded.
    if (! skin.openVerifiedPackage())
    {
        noteSkinLoad (skin);
        return false;
    }

    return applyLoadedSkin (skin);
}

// Goes straight to building the panel, without the package check setSkinIfValid makes first.
bool BasePluginEditor::applySkin (const juce::String& name)
{
    Skin skin (*this, name);
    return applyLoadedSkin (skin);
}

// The Skin is a local object in its callers, so its reason and counters are copied before it goes
// out of scope.
void BasePluginEditor::noteSkinLoad (const Skin& skin)
{
    lastSkinProblem = skin.describeProblem();
    lastSkinLoad.packageOpens = skin.getNumPackageOpens();
    lastSkinLoad.imagesRefused = skin.getNumImagesRefused();
    lastSkinLoad.bytesInflated = skin.getNumBytesInflated();
    lastSkinLoad.bytesDigested = skin.getNumBytesDigested();
    lastSkinLoad.decodeUnitsCharged = skin.getNumDecodeUnitsCharged();
}

bool BasePluginEditor::applyLoadedSkin (Skin& skin)
{
    const auto& name = skin.getSkinName();
    // The new panel is built completely before the old one is touched, so a failure leaves the
    // editor unchanged. The figures are noted afterwards, to include the work of building.
    auto panel = skin.createMainPanel();
    noteSkinLoad (skin);

    if (panel == nullptr)
        return false;

    // Both point into the old panel, which is destroyed when mainPanel is reassigned below.
    midiLearnButton = nullptr;
    midiActivityLight = nullptr;

    if (mainPanel != nullptr)
        removeChildComponent (mainPanel.get());

    mainPanel = std::move (panel);
    // Added hidden and shown only after bindSkin, so the user never sees unbound controls.
    addChildComponent (*mainPanel, 1);
    updateSize (mainPanel->getWidth(), mainPanel->getHeight());
    mainPanel->addListener (this);

    // Null if the skin has no child of that name or it is another kind of widget; a skin may leave
    // out the activity light too.
    midiLearnButton = dynamic_cast<GFXMultiStateButton*> (findChildByName (mainPanel.get(), "MidiLearnButton"));
    midiActivityLight = findChildByName (mainPanel.get(), "MidiActivityLed");

    currentSkinName = name;
    // A skin has loaded, so the saved state names it again instead of one refused earlier.
    refusedStateSkinName.clear();
    bindSkin();
    mainPanel->setVisible (true);
    statusBar->clearMessage (-1);

    // Applied with the plain look where a ceiling kept images back: said, not passed as success.
    const auto refused = skin.describeRefusedImages();
    skinNotice = refused.isNotEmpty() ? "Skin '" + name + "': " + refused + "." : juce::String();
    showStandingProblems();

    // The page does not exist yet when the constructor applies the plain skin.
    if (guiPage != nullptr)
        guiPage->selectCurrentSkin (name);

    plugin.editorStateChanged();

   #if defined (__GLIBC__)
    // The old skin's images are freed, but glibc keeps the pages: hand them back, or every
    // switch leaves the process tens of megabytes larger.
    ::malloc_trim (0);
   #endif
    return true;
}

void BasePluginEditor::showSkinLoadingMessage (const juce::String& name)
{
    // The name is written before the flag is raised, because timerTick reads it once it has seen
    // the flag. Leaving the load to a later tick gives the message a chance to be painted first.
    pendingSkinName = name;
    pendingSkin.store (1);
    optionsWindow->hide();

    if (mainPanel != nullptr)
        mainPanel->setVisible (false);

    statusBar->showMessage ("Loading skin...", 0);
}

void BasePluginEditor::defaultSkinChanged (GUISettingsPage* page)
{
    // Changes only what the settings will store; the skin on screen stays.
    defaultSkinName = getDefaultSkinName (page);
    plugin.editorStateChanged();
}

void BasePluginEditor::currentSkinChanged (GUISettingsPage* page)
{
    showSkinLoadingMessage (getCurrentSkinName (page));
}

//==============================================================================
juce::Component* BasePluginEditor::findChildByName (juce::Component* root, const juce::String& name)
{
    if (root == nullptr)
        return nullptr;

    // Direct children win over deeper ones. After that each child's subtree is searched in full
    // before the next, so a deep match under the first child beats a shallower one under the
    // second.
    for (auto* child : root->getChildren())
        if (child->getName() == name)
            return child;

    for (auto* child : root->getChildren())
        if (auto* found = findChildByName (child, name))
            return found;

    return nullptr;
}

juce::Component* BasePluginEditor::findControllerByName (juce::Component* root, const juce::String& name, bool recursive)
{
    if (recursive)
        return findChildByName (root, name);

    // Without recursion a match deeper than one level is not found.
    if (root != nullptr)
        for (auto* child : root->getChildren())
            if (child->getName() == name)
                return child;

    return nullptr;
}

//==============================================================================
void BasePluginEditor::updateSize (int width, int newPanelHeight)
{
    // Stored before setSize, since that can call resized, which places the status bar at
    // panelHeight. The height excludes the bar: a panel of 600 with a bar of 20 makes the editor
    // 620 high.
    panelHeight = newPanelHeight;
    int height = panelHeight;

    if (isStatusBarVisible() && statusBar != nullptr)
        height += statusBar->getHeight();

    setSize (width, height);
    // setSize calls resized only when the size really changes, so the layout is also done
    // explicitly.
    layoutChildren();

    if (auto* parent = getParentComponent())
        parent->setSize (width, height);
}

void BasePluginEditor::layoutChildren()
{
    // A resize can arrive before the constructor has made the bar.
    if (statusBar == nullptr)
        return;

    statusBar->setVisible (isStatusBarVisible());

    if (isStatusBarVisible())
    {
        statusBar->setBounds (0, panelHeight, getWidth(), statusBar->getHeight());
        statusBar->toFront (false);
    }
}

int BasePluginEditor::getSkinAreaHeight() const
{
    // Worked out from the editor's actual height, not from panelHeight, so the background stays
    // centred if the two differ.
    return getHeight() - (isStatusBarVisible() && statusBar != nullptr ? statusBar->getHeight() : 0);
}

juce::Rectangle<int> BasePluginEditor::getModalArea() const
{
    if (isStatusBarVisible())
        return { 0, 0, getWidth(), panelHeight };

    return getLocalBounds();
}

void BasePluginEditor::resized()
{
    layoutChildren();
    repaint();
}

// The layout moves the bar and so can lead back here. That ends by itself, because setting
// unchanged bounds sends no further notification.
void BasePluginEditor::childBoundsChanged (juce::Component* child)
{
    // The status bar's height follows the look-and-feel.
    if (child != nullptr && child == statusBar.get())
        updateSize (getWidth(), panelHeight);
}

std::unique_ptr<juce::ComponentTraverser> BasePluginEditor::createKeyboardFocusTraverser()
{
    // Offering no default component means no child takes the keyboard just because the editor
    // receives focus; moving between components otherwise works as in JUCE.
    struct NoDefaultFocus : public juce::KeyboardFocusTraverser
    {
        juce::Component* getDefaultComponent (juce::Component*) override { return nullptr; }
    };

    return std::make_unique<NoDefaultFocus>();
}

void BasePluginEditor::paint (juce::Graphics& g)
{
    paintBackground (g);
}

void BasePluginEditor::paintBackground (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);

    const int areaHeight = getSkinAreaHeight();

    // Each logo falls back to text when its image is missing. Centring is plain: an 800 wide
    // editor with a 300 wide logo draws it at x = 250.
    if (pluginLogo.isValid())
    {
        g.drawImageAt (pluginLogo, (getWidth() - pluginLogo.getWidth()) / 2, (areaHeight - pluginLogo.getHeight()) / 2);
    }
    else
    {
        g.setColour (juce::Colours::white);
        g.setFont (EmbeddedFonts::makeFont (80.0f, true));
        g.drawText (plugin.getPluginName(), 0, 0, getWidth(), areaHeight, juce::Justification::centred, false);
    }

    if (makerLogo.isValid())
    {
        g.drawImageAt (makerLogo, (getWidth() - makerLogo.getWidth()) / 2, areaHeight - 20 - makerLogo.getHeight());
    }
    else
    {
        g.setColour (juce::Colours::white);
        g.setFont (EmbeddedFonts::makeFont (16.0f));
        g.drawText (makerName, 0, 0, getWidth(), areaHeight - 10, juce::Justification::centredBottom, false);
    }
}

//==============================================================================
void BasePluginEditor::startEditorTimer (int intervalMs)
{
    // The drain and the pacing object live as long as the timer runs. A repeated start with
    // another interval keeps the existing ones.
    if (updateDrain == nullptr)
        updateDrain = std::make_unique<LockFreeAsyncUpdater::ExternalDrain>();

    if (keyboardPacing == nullptr)
        keyboardPacing = std::make_unique<KeyboardPollingHold::TickPacing>();

    activeTickMs = intervalMs;
    quietTicks = 0;
    startTimer (intervalMs);
}

void BasePluginEditor::stopEditorTimer()
{
    // The timer is stopped before the objects its ticks rely on are released.
    stopTimer();
    updateDrain.reset();
    keyboardPacing.reset();
}

void BasePluginEditor::timerCallback()
{
    // Pending updates are dispatched on every tick while the drain exists, also when the editor is
    // hidden or not yet initialised.
    bool busy = updateDrain != nullptr && LockFreeAsyncUpdater::dispatchAllPendingUpdates();

    // Window events that a round trip to the X server read and left queued (an area a
    // closed window uncovered among them) would otherwise wait for the next mouse move.
    busy = PendingWindowEvents::deliver() || busy;

    // Keyboards have no timers of their own while a tick runs: each tick polls every keyboard
    // in view, in whichever window, also while this editor itself is hidden.
    KeyboardPollingHold::pollKeyboardsInView();

    if (initialised && isVisible())
    {
        // Read before timerTick, which consumes these flags and counters; afterwards the tick
        // would look quiet although something had happened.
        busy = plugin.getMidiInputFlag().load() != 0 || pendingSkin.load() != 0
                || plugin.getNumUnreadableInputs() != unreadableInputsShown
                || plugin.getNumPresetChanges() != presetChangesSeen || busy;
        timerTick();
        // liveDisplayMoved stands first so that it runs on every visible tick; after busy, the ||
        // would skip it.
        busy = liveDisplayMoved() || busy;
    }

    if (! busy)
        tooltips.dropWhenPointerIsAway();

    paceTick (busy);
}

void BasePluginEditor::paceTick (bool busy)
{
    // No active interval has been set, so there is no pace to choose.
    if (activeTickMs <= 0)
        return;

    // Nothing moved for a while: tick slowly, and at full pace again from the first change seen.
    quietTicks = busy ? 0 : juce::jmin (quietTicks + 1, quietTicksBeforeRest);
    // The jmax keeps the resting pace from ever being faster than the active one: with 30 ms
    // active and 200 ms resting it rests at 200, with 250 ms active it stays at 250.
    const int wanted = quietTicks >= quietTicksBeforeRest ? juce::jmax (activeTickMs, restingTickMs) : activeTickMs;

    // Restarting with the same interval would only begin the countdown again.
    if (getTimerInterval() != wanted)
        startTimer (wanted);
}

void BasePluginEditor::timerTick()
{
    int expected = 1;

    // Takes the request by turning 1 into 0 in one step, so each request is loaded once.
    if (pendingSkin.compare_exchange_strong (expected, 0))
    {
        if (! setSkinIfValid (pendingSkinName))
        {
            // The old panel comes back, with a word on why nothing changed.
            if (mainPanel != nullptr)
                mainPanel->setVisible (true);

            // The page still shows the skin the user picked; it goes back to the one really in
            // use.
            if (guiPage != nullptr)
                guiPage->selectCurrentSkin (currentSkinName);

            sayRefusedSkin (pendingSkinName, lastSkinProblem);
        }
    }

    // A preset loaded or saved since the last tick ends a problem still shown; a file refused
    // in the same step (one passed over on the way to the next preset) is told after it.
    if (const int changes = plugin.getNumPresetChanges(); changes != presetChangesSeen)
    {
        presetChangesSeen = changes;

        // Must be worked out before shownProblem is cleared, as the standing text includes it. If
        // another message is on show, that message is left alone.
        const bool showing = shownProblem.isNotEmpty() && statusBar->getText() == getStandingProblems();
        shownProblem.clear();

        if (showing)
        {
            // Removes the combined text, then puts back the skin notice if there is one.
            statusBar->clearMessage (problemPriority);
            showStandingProblems();
        }
    }

    // Comparing counts instead of texts reports the same file again when it is refused twice. If
    // several were refused since the last tick, only the last one is told.
    if (const int refused = plugin.getNumUnreadableInputs(); refused != unreadableInputsShown)
    {
        unreadableInputsShown = refused;
        showProblem (plugin.getLastUnreadableInput());
    }

    // The exchange reads and clears the flag in one step, so input arriving just afterwards raises
    // it again for the next tick. Without a light the flag is not touched.
    if (midiActivityLight != nullptr && plugin.getMidiInputFlag().exchange (0) == 1)
        flashMidiActivityLight (*midiActivityLight, midiLightMs);
}

//==============================================================================
bool BasePluginEditor::isSettingsTag (const juce::XmlElement& element) const
{
    // Upper and lower case in the tag name make no difference.
    return element.getTagName().equalsIgnoreCase (getSettingsTagName());
}

bool BasePluginEditor::isStateTag (const juce::XmlElement& element) const
{
    return element.getTagName().equalsIgnoreCase (getStateTagName());
}

// Settings carry the default skin for new editors, while createStateXml carries the skin in use.
// With skins off the element has no Skin child.
std::unique_ptr<juce::XmlElement> BasePluginEditor::createSettingsXml()
{
    auto element = std::make_unique<juce::XmlElement> (getSettingsTagName());

    if (skinsEnabled)
        element->createNewChildElement ("Skin")->setAttribute ("name", defaultSkinName);

    return element;
}

void BasePluginEditor::loadSettingsXml (const juce::XmlElement& element)
{
    if (! isSettingsTag (element))
        return;

    // Only the name is taken over here; initialise loads the skin later through chooseStartSkin.
    if (auto* skin = element.getChildByName ("Skin"))
        defaultSkinName = XmlReader::getAttribute (*skin, "name");
}

std::unique_ptr<juce::XmlElement> BasePluginEditor::createStateXml()
{
    auto element = std::make_unique<juce::XmlElement> (getStateTagName());

    // A skin that a loaded state asked for but that was refused is written back under its own
    // name, so saving here does not replace it with the substitute on screen.
    if (skinsEnabled)
        element->createNewChildElement ("Skin")->setAttribute ("name", refusedStateSkinName.isNotEmpty() ? refusedStateSkinName
                                                                                                        : currentSkinName);

    return element;
}

void BasePluginEditor::loadStateXml (const juce::XmlElement& element)
{
    // An editor without skins keeps its plain panel whatever the state names.
    if (! isStateTag (element) || ! skinsEnabled)
        return;

    if (auto* skin = element.getChildByName ("Skin"))
        if (const auto name = XmlReader::getAttribute (*skin, "name"); name.isNotEmpty() && name != currentSkinName)
            if (! setSkinIfValid (name))
            {
                // The state was saved with that skin: said, and saved with it again.
                refusedStateSkinName = name;
                // lastSkinProblem was set by the failed attempt just above, so the reason belongs
                // to this skin.
                sayRefusedSkin (name, lastSkinProblem);
            }
}
