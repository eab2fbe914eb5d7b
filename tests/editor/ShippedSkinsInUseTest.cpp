// The synthesizer's editor on each skin the build ships, against a real
// processor and driven by real mouse and key events as a musician would:
// dialogs leave no text field listening, the arpeggiator's steps paint, the
// preset browser opens at the current preset with every text inside its box,
// and the about box is one click away. Pictures go to the build folder.

#include "ShippedSkinInUse.h"

#include "editor/AboutWindow.h"
#include "editor/presets/GlobalPresetBrowserComponent.h"
#include "editor/presets/TimbrePresetSettingsComponent.h"
#include "gui/ColourContrast.h"
#include "gui/skin/GFXButton.h"
#include "gui/skin/GFXDisplay.h"
#include "gui/skin/GFXToggleButton.h"

using namespace editortest;
using MORVANTA::GlobalPresetBrowserComponent;
using MORVANTA::Morvanta;
using MORVANTA::MorvantaEditor;

namespace
{
    using Info = PresetBrowser::PresetInfoColumn;

    juce::Component& buttonOf (Qir::AlertWindow& question, const juce::String& text)
    {
        for (int i = 0; i < question.getNumButtons(); ++i)
            if (question.getButton (i)->getButtonText() == text)
                return *question.getButton (i);

        ADD_FAILURE() << "no button " << text;
        return question;
    }

    /** The text of a label in its own font, as wide and tall as it is drawn. */
    juce::Rectangle<int> textBoxOf (const juce::Label& label)
    {
        const auto font = label.getFont();
        return { (int) std::ceil (font.getStringWidthFloat (label.getText())), (int) std::ceil (font.getHeight()) };
    }
}

TEST_P (ShippedSkinInUse, ClosingADialogLeavesNoTextFieldListeningToTheKeys)
{
    auto& e = open();
    auto& name = dynamic_cast<GFXDisplay&> (element ("GlobalPresetNameDisplay"));
    const auto shown = name.getText();

    // Each way a dialog closes: the browser's OK, the paste question's No, a click on the about box.
    struct Dialog { const char* opener; std::function<juce::Component& ()> closer; };
    const Dialog dialogs[] = {
        { "GlobalPresetBrowseButton", [&]() -> juce::Component& { return dynamic_cast<PresetBrowserWindow&> (*e.getPresetBrowser (0)).getOkButton(); } },
        { "TimbrePasteButton",        [&]() -> juce::Component& { return buttonOf (*e.getPasteTimbreQuestion(), Qir::AlertWindow::getButtonText (1)); } },
        { "AboutButton",              [&]() -> juce::Component& { return e.getAboutWindow(); } },
    };

    click (element ("TimbreCopyButton"));

    for (const auto& dialog : dialogs)
    {
        click (element (dialog.opener));
        auto& closer = dialog.closer();
        ASSERT_TRUE (closer.isShowing()) << dialog.opener;
        click (closer);
        ASSERT_FALSE (closer.isShowing()) << dialog.opener;

        type ('a');
        EXPECT_FALSE (name.hasKeyboardFocus (false)) << dialog.opener;
        EXPECT_EQ (name.getText(), shown) << dialog.opener;
        EXPECT_EQ (name.getShownText(), shown) << dialog.opener;
    }

    // A click on the name still edits it.
    click (name);
    type ('a');
    EXPECT_EQ (name.getText(), shown + "a");
}

TEST_P (ShippedSkinInUse, DraggingAcrossTheArpeggiatorStepsPaintsEveryStepPassed)
{
    auto& e = open();
    plugin->getParameterManager().setIntValue (141, 16);   // all sixteen steps in use
    GuiTest::pumpMessages();

    for (auto* row : { &e.getSkinElements().gateSteps, &e.getSkinElements().tieSteps })
    {
        juce::Array<juce::Component*> steps;
        for (auto* step : *row)
        {
            ASSERT_NE (step, nullptr);
            ASSERT_TRUE (step->isShowing() && step->isEnabled());
            step->getParameter()->setBoolValue (false, true);
            steps.add (step);
        }
        GuiTest::pumpMessages();

        // The press turns the first step on; the drag paints that state on every step it passes.
        drag (steps);
        for (auto* step : *row)
        {
            EXPECT_TRUE (step->getToggleState()) << step->getName();
            EXPECT_TRUE (step->getParameter()->getBoolValue()) << step->getName();
        }

        // Dragging back from the last one paints them off again.
        std::reverse (steps.begin(), steps.end());
        drag (steps);
        for (auto* step : *row)
            EXPECT_FALSE (step->getParameter()->getBoolValue()) << step->getName();
    }

    // A picture of the gate row painted on and the tie row left off.
    drag ({ e.getSkinElements().gateSteps.front(), e.getSkinElements().gateSteps.back() });
    auto* first = e.getSkinElements().gateSteps.front();
    auto* last = e.getSkinElements().tieSteps.back();
    const auto area = e.getLocalArea (first, first->getLocalBounds())
                          .getUnion (e.getLocalArea (last, last->getLocalBounds())).expanded (60, 40);
    writeRender (e.createComponentSnapshot (area.getIntersection (e.getLocalBounds())),
                 "arp-steps-painted - " + juce::String (GetParam()) + ".png");
}

TEST_P (ShippedSkinInUse, TheAboutBoxOpensFromItsButtonAndClosesOnAClick)
{
    auto& e = open();
    auto& about = e.getAboutWindow();
    ASSERT_FALSE (about.isShowing());

    auto& button = dynamic_cast<GFXButton&> (element ("AboutButton"));
    EXPECT_TRUE (button.isShowing());
    click (button);
    ASSERT_TRUE (about.isShowing());
    EXPECT_TRUE (e.getLocalBounds().contains (e.getLocalArea (&about, about.getLocalBounds())));
    writePicture (about, "about");

    click (about);
    EXPECT_FALSE (about.isShowing());
}

TEST_P (ShippedSkinInUse, LabelsNameWhatTheirButtonsOpen)
{
    auto& e = open();

    // The tooltip is the event's name; the settings buttons open the window of that title.
    struct Row { const char* button; int kind; };
    for (const auto& row : { Row { "GlobalPresetSettingsButton", 0 }, Row { "TimbreSettingsButton", 1 } })
    {
        auto& button = dynamic_cast<GFXButton&> (element (row.button));
        click (button);
        auto* dialog = e.getPresetSettingsDialog (row.kind);
        ASSERT_NE (dialog, nullptr);
        EXPECT_TRUE (dialog->isShowing()) << row.button;
        EXPECT_TRUE (button.getTooltip().equalsIgnoreCase (dialog->getTitle())) << row.button << ": " << button.getTooltip();
        dialog->hide();
    }

    // A picture of the preset and timbre rows with their buttons.
    auto area = e.getLocalArea (&element ("GlobalPresetNameDisplay"), element ("GlobalPresetNameDisplay").getLocalBounds());
    for (auto* name : { "AboutButton", "TimbrePasteButton" })
        area = area.getUnion (e.getLocalArea (&element (name), element (name).getLocalBounds()));
    writeRender (e.createComponentSnapshot (area.expanded (8)), "preset-rows - " + juce::String (GetParam()) + ".png");
}

TEST_P (ShippedSkinInUse, ThePresetBrowserOpensAtTheCurrentPresetWithEveryTextInsideItsBox)
{
    // A preset in a folder, loaded before the editor exists (as a restored session has it).
    auto* presets = plugin->getPresetCollectionByKind ("Presets");
    ASSERT_NE (presets, nullptr);
    const auto file = presets->getRootFolder().getChildFile ("Keys/Stage Split" + presets->getExtension());
    file.getParentDirectory().createDirectory();
    {
        auto preset = plugin->createPreset (presets);
        preset->name = "Stage Split";
        preset->author = "Plix-562 Factory";
        preset->setRating (4);
        ASSERT_TRUE (preset->saveToFile (file, &plugin->getParameterManager()));
    }
    presets->rescan();
    ASSERT_TRUE (plugin->loadPreset (presets, file));
    for (int layer = 0; layer < Morvanta::numLayers; ++layer)
        plugin->getParameterManager().getParameter (Morvanta::getLayerParameterBase (layer) + 9)->setText ("Layer Preset Name " + juce::String (layer + 1), true);

    auto& e = open();
    click (element ("GlobalPresetBrowseButton"));
    auto& window = dynamic_cast<GlobalPresetBrowserComponent&> (*e.getPresetBrowser (0));
    ASSERT_TRUE (window.isShowing());
    auto& browser = window.getBrowser();
    ASSERT_TRUE (dispatchUntil ([&] { return dynamic_cast<Info*> (browser.getLastColumn()) != nullptr; }));

    // Root, "Keys" with the preset selected, and the preset's card.
    auto* info = dynamic_cast<Info*> (browser.getLastColumn());
    EXPECT_EQ (info->getPresetFile(), file);
    auto* folder = browser.getLastFolderColumn();
    ASSERT_NE (folder, nullptr);
    EXPECT_EQ (folder->getFolder(), file.getParentDirectory());
    EXPECT_EQ (folder->getListBox().getNumSelectedRows(), 1);
    EXPECT_EQ (info->getAuthorLabel().getText(), "Plix-562 Factory");
    writePicture (window, "global-browser");

    // Every text of the card lies inside the card, clear of the others and of the
    // picture, and its box holds the text in its font: at the size the editor
    // gives the window and at the smallest it ever gives it.
    const auto checkCard = [&] (const juce::String& size)
    {
        auto* card = dynamic_cast<Info*> (browser.getLastColumn());
        ASSERT_NE (card, nullptr);
        const auto inside = juce::Rectangle<int> (card->getInnerWidth(), card->getHeight());
        juce::Array<juce::Rectangle<int>> taken { card->getRating().getBounds() };
        const auto picture = GuiTest::render (*card);
        EXPECT_TRUE (inside.contains (card->getRating().getBounds())) << size;
        EXPECT_FALSE (card->getRating().getBounds().intersects (card->getPictureArea())) << size;

        for (auto* label : card->getLabels())
        {
            const auto box = label->getBounds();
            // The label draws its text inside its border: the descenders too.
            const auto textArea = label->getBorderSize().subtractedFrom (box);
            EXPECT_TRUE (inside.contains (box)) << size << ": " << label->getText() << " " << box.toString();
            EXPECT_LE (textBoxOf (*label).getWidth(), textArea.getWidth()) << size << ": " << label->getText();
            EXPECT_LE (textBoxOf (*label).getHeight(), textArea.getHeight()) << size << ": " << label->getText();
            EXPECT_FALSE (box.intersects (card->getPictureArea())) << size << ": " << label->getText();
            // As drawn: no letter reaches the label's top or bottom row, where it would be cut.
            const auto isInk = [] (juce::Colour c) { return c.getBrightness() < 0.5f; };
            EXPECT_EQ (GuiTest::countPixels (picture, box.withHeight (1), isInk), 0) << size << ": " << label->getText();
            EXPECT_EQ (GuiTest::countPixels (picture, box.withTrimmedTop (box.getHeight() - 1), isInk), 0) << size << ": " << label->getText();
            for (const auto& other : taken)
                EXPECT_FALSE (box.intersects (other)) << size << ": " << label->getText();
            taken.add (box);
        }
    };

    checkCard ("as opened");
    window.setSize (1024, 450);
    GuiTest::pumpMessages();
    checkCard ("smallest");
    writePicture (window, "global-browser-smallest");

    // The layer names under the key map: a font no taller than the legend, every legend inside the window.
    auto& keyboard = window.getLayoutKeyboard();
    for (int layer = 0; layer < Morvanta::numLayers; ++layer)
    {
        auto& legend = keyboard.getLegend (layer);
        EXPECT_LE (legend.getTextFont().getHeight(), (float) legend.getHeight()) << layer;
        EXPECT_TRUE (window.getLocalBounds().contains (window.getLocalArea (&legend, legend.getLocalBounds()))) << layer;
        EXPECT_EQ (legend.getDisplayText(), "Layer Preset Name " + juce::String (layer + 1));
    }
}

TEST_P (ShippedSkinInUse, LayerNamesTooLongForTheMixerEndInAnEllipsis)
{
    const juce::StringArray names { "Electric Piano", "String Ensemble", "Whistle Lead", "Bass", "Pad", "Choir Aahs", "Brass", "Lead" };
    for (int layer = 0; layer < Morvanta::numLayers; ++layer)
        plugin->getParameterManager().getParameter (Morvanta::getLayerParameterBase (layer) + 9)->setText (names[layer], true);

    auto& e = open();
    click (element ("SelectViewMixerButton"));
    ASSERT_TRUE (element ("MixerPanel").isShowing());

    int cut = 0;
    for (int layer = 1; layer <= Morvanta::numLayers; ++layer)
    {
        auto& display = dynamic_cast<GFXDisplay&> (element ("Layer" + juce::String (layer) + "PresetName"));
        const auto& name = names[layer - 1];
        const auto visible = display.getVisibleText();
        EXPECT_LE (visible.length(), display.getNumCells()) << name;
        if (name.length() <= display.getNumCells())
        {
            EXPECT_EQ (visible, name);
            continue;
        }
        ++cut;
        EXPECT_TRUE (visible.endsWithChar ((juce::juce_wchar) 0x2026)) << visible;
        EXPECT_TRUE (name.startsWith (visible.dropLastCharacters (1))) << visible;

        // The ellipsis as drawn after the last letter: three dots, apart.
        const auto picture = GuiTest::render (display);
        const int glyph = display.getGlyphWidth();
        const int cellX = (display.getWidth() - display.getNumCells() * glyph) / 2 + (visible.length() - 1) * glyph;
        int runs = 0;
        bool inRun = false;
        for (int x = cellX; x < juce::jmin (picture.getWidth(), cellX + 2 * glyph); ++x)
        {
            bool ink = false;
            for (int y = 0; y < picture.getHeight(); ++y)
                ink = ink || picture.getPixelAt (x, y).getBrightness() > 0.5f;
            runs += ink && ! inRun ? 1 : 0;
            inRun = ink;
        }
        EXPECT_EQ (runs, 3) << name << " as " << visible;
    }
    EXPECT_GE (cut, 2) << "the long names are cut in this skin";

    const auto& mixer = element ("MixerPanel");
    const auto strips = e.getLocalArea (&mixer, mixer.getLocalBounds().withWidth (mixer.getWidth() / 2).withHeight (mixer.getHeight() / 3));
    writeRender (e.createComponentSnapshot (strips, true, 1.0f), "mixer-names - " + juce::String (GetParam()) + ".png");

    // Pictures of the other places full of text: the vowel filter insert and the pitch tracking page.
    click (element ("SelectViewSynthButton"));
    plugin->getParameterManager().getParameter (18)->setIntValue (5, true);
    GuiTest::pumpMessages();
    auto& vowel = element ("VowelFilterPanel");
    ASSERT_TRUE (vowel.isShowing());
    writeRender (e.createComponentSnapshot (e.getLocalArea (&vowel, vowel.getLocalBounds().expanded (8, 50)).getIntersection (e.getLocalBounds()),
                                            true, 1.0f),
                 "vowel-insert - " + juce::String (GetParam()) + ".png");

    click (element ("TimbreSettingsButton"));
    auto* dialog = dynamic_cast<MORVANTA::TimbrePresetSettingsComponent*> (e.getPresetSettingsDialog (1));
    ASSERT_NE (dialog, nullptr);
    ASSERT_TRUE (dialog->getPitchTracking().isShowing());
    writePicture (*dialog, "pitch-tracking");
}

TEST_P (ShippedSkinInUse, TheSaveAsDialogShowsSizesAndDatesReadably)
{
    auto* presets = plugin->getPresetCollectionByKind ("Presets");
    ASSERT_NE (presets, nullptr);
    const auto file = presets->getRootFolder().getChildFile ("Stage Split" + presets->getExtension());
    {
        auto preset = plugin->createPreset (presets);
        preset->name = "Stage Split";
        ASSERT_TRUE (preset->saveToFile (file, &plugin->getParameterManager()));
    }
    presets->rescan();

    auto& e = open();
    e.savePresetAs ("Presets");
    juce::FileChooserDialogBox* dialog = nullptr;
    juce::FileListComponent* list = nullptr;
    ASSERT_TRUE (dispatchUntil ([&]
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)))
                dialog = box;
        if (dialog == nullptr)
            return false;
        std::function<juce::FileListComponent* (juce::Component&)> findList = [&] (juce::Component& c) -> juce::FileListComponent*
        {
            if (auto* l = dynamic_cast<juce::FileListComponent*> (&c))
                return l;
            for (auto* child : c.getChildren())
                if (auto* l = findList (*child))
                    return l;
            return nullptr;
        };
        list = findList (*dialog);
        return list != nullptr && list->getWidth() > 450;
    }));

    // A row of a file (the dialog opens at the current preset's folder): its size and date at
    // 4.5 : 1 or more against the list under them.
    int row = -1;
    ASSERT_TRUE (dispatchUntil ([&]
    {
        for (int r = 0; r < list->getModel()->getNumRows() && row < 0; ++r)
        {
            list->selectRow (r);
            row = list->getSelectedFile().existsAsFile() ? r : row;
        }
        return row >= 0;
    })) << dialog->getName();
    list->deselectAllRows();
    GuiTest::pumpMessages();
    const auto picture = GuiTest::render (*list);
    writeRender (GuiTest::render (*dialog), "save-as-dialog - " + juce::String (GetParam()) + ".png");
    const auto rowArea = list->getRowPosition (row, true);
    const auto details = rowArea.withTrimmedLeft (juce::roundToInt ((float) rowArea.getWidth() * 0.7f)).withTrimmedRight (20);
    const auto surface = picture.getPixelAt (details.getX() + 1, details.getY() + 1);
    double strongest = 1.0;
    for (int y = details.getY(); y < details.getBottom(); ++y)
        for (int x = details.getX(); x < details.getRight(); ++x)
            strongest = juce::jmax (strongest, contrastRatio (picture.getPixelAt (x, y), surface));
    EXPECT_GE (strongest, 4.5) << "on " << surface.toString();

    dialog->exitModalState (0);
    GuiTest::pumpMessages();
}

INSTANTIATE_TEST_SUITE_P (BothSkins, ShippedSkinInUse, ::testing::Values ("Plix-562 Compact", "Plix-562 Large"), skinTestName);
