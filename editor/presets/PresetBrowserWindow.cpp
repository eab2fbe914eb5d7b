#include "editor/presets/PresetBrowserWindow.h"

#include "gui/IconLibrary.h"

PresetBrowserWindow::PresetBrowserWindow (BasePlugin* p, PresetCollection* c)
    : WindowComponent (c != nullptr ? c->getName() : juce::String()),
      plugin (p), collection (c),
      newFolderButton ("New Folder", IconLibrary::newFolder),
      copyButton ("Copy", IconLibrary::copy),
      deleteButton ("Delete", IconLibrary::trash),
      rescanButton ("Rescan", IconLibrary::rescan)
{
    jassert (plugin != nullptr && collection != nullptr);

    browser = std::make_unique<PresetBrowser> (this, plugin, collection);
    addAndMakeVisible (*browser);

    toolRow.setSpacing (2);

    for (auto* button : { &newFolderButton, &copyButton, &deleteButton, &rescanButton })
    {
        button->setSize (24, 24);
        toolRow.addAndMakeVisible (button);
        button->addListener (this);
    }

    addAndMakeVisible (toolRow);

    for (auto* button : { &restoreDefaultButton, &okButton })
    {
        button->changeWidthToFitText (20);
        button->setWantsKeyboardFocus (false);
        button->addListener (this);
    }

    addAndMakeVisible (restoreDefaultButton);
    okRow.addAndMakeVisible (okButton);
    addAndMakeVisible (okRow);

    setTitleBarVisible (true);
    setTitle (collection->getName());
    columnsRefreshed();

    plugin->addListener (this);
    collection->addListener (this);
}

PresetBrowserWindow::~PresetBrowserWindow()
{
    collection->removeListener (this);
    plugin->removeListener (this);

    // Without the browser, resized() does nothing: the rows re-laying out as
    // their buttons go never touch a member that is already gone.
    browser.reset();
}

void PresetBrowserWindow::refresh()
{
    browser->refresh();
}

void PresetBrowserWindow::showPath (const juce::File& path)
{
    browser->setCurrentPath (path, false);
}

//==============================================================================
void PresetBrowserWindow::buttonClicked (juce::Button* button)
{
    if (button == &newFolderButton)
        browser->newFolder();
    else if (button == &copyButton)
        browser->copySelected();
    else if (button == &deleteButton)
        browser->deleteSelected();
    else if (button == &rescanButton)
        collection->rescan();
    else if (button == &restoreDefaultButton)
    {
        plugin->loadInitialPreset (collection);
        browser->setCurrentPath (browser->getCurrentFolder(), false);
    }
    else if (button == &okButton)
        hide();
    else
        WindowComponent::buttonClicked (button);
}

void PresetBrowserWindow::updateTitle()
{
    auto title = collection->getName();

    if (auto* info = dynamic_cast<PresetBrowser::PresetInfoColumn*> (browser->getLastColumn()))
    {
        title << " - " << info->getPresetFile().getFileNameWithoutExtension();

        if (! info->isReadable())
            title << " (" << juce::String (PresetBrowser::PresetInfoColumn::unreadableText).toLowerCase() << ")";
    }

    setTitle (title);
}

void PresetBrowserWindow::columnsRefreshed()
{
    updateTitle();
    newFolderButton.setEnabled (browser->getCurrentFolder() != juce::File());
    copyButton.setEnabled (browser->canCopy());
    deleteButton.setEnabled (browser->canDelete());
}

//==============================================================================
void PresetBrowserWindow::currentPresetChanged (PresetCollection* c)
{
    if (c != collection)
        return;

    // Any thread: nothing here waits for the message thread. Off it, the
    // rebuild reads the plug-in's current preset itself.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        if (! plugin->isInitialPreset (collection))
            browser->setCurrentPath (plugin->getCurrentPresetPath (collection), false);
    }
    else
    {
        browser->followCurrentPreset();
    }
}

void PresetBrowserWindow::presetCollectionChanged (PresetCollection* c)
{
    if (c == collection)
        browser->rebuildSoon();
}

//==============================================================================
int PresetBrowserWindow::getBottomRowY() const
{
    const auto area = getContentArea();
    const int b = juce::jmin (area.getHeight(), okRow.getHeight() + 10);
    return area.getY() + area.getHeight() + 5 - b;
}

void PresetBrowserWindow::resized()
{
    WindowComponent::resized();

    if (browser == nullptr)
        return;

    const auto area = getContentArea();
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const int b = juce::jmin (h, okRow.getHeight() + 10);
    const int t = juce::jmin (h - b, toolRow.getHeight() + 4);
    const int browserHeight = juce::jmax (0, h - b - t);

    toolRow.setTopLeftPosition (x, y);
    browser->setBounds (x, y + t, w, browserHeight - juce::jmin (browserHeight, getBrowserBottomReserve (browserHeight)));
    okRow.setTopLeftPosition (x + w - okRow.getWidth(), y + h + 5 - b);
    restoreDefaultButton.setTopLeftPosition (x, y + h + 5 - b);
}

void PresetBrowserWindow::childBoundsChanged (juce::Component* child)
{
    if (child == &toolRow || child == &okRow)
        resized();
}

void PresetBrowserWindow::visibilityChanged()
{
    WindowComponent::visibilityChanged();

    if (browser != nullptr && isShowing())
        browser->focusActiveColumn();
}

void PresetBrowserWindow::paint (juce::Graphics& g)
{
    WindowComponent::paint (g);

    if (browser != nullptr && ! browser->isVisible())
    {
        g.setColour (juce::Colours::black);
        g.setFont (juce::Font (20.0f, juce::Font::bold));
        g.drawText ("...LOADING...", juce::Rectangle<int> (0, getHeight() / 2, getWidth(), 30), juce::Justification::centred);
    }
}
