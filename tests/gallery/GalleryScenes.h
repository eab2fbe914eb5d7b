#pragma once

#include "gui/AlertWindow.h"
#include "gui/ComponentRow.h"
#include "gui/DefaultLookAndFeel.h"
#include "gui/HardLabel.h"
#include "gui/ModalTextEditor.h"
#include "gui/OptionsWindow.h"
#include "gui/PanelComponent.h"
#include "gui/StatusBar.h"
#include "gui/TextButtonEx.h"

#include <memory>

/**
    The scenes of the GUI gallery: an editor-sized backdrop (a mock synth page
    with a status bar) over which the toolkit's windows and dialogs are shown.
    The gallery program writes them to PNG files, the gui tests measure them,
    the paint benchmark draws them.
*/
namespace Gallery
{
    /** Stands in for the editor: the desktop under which overlays are placed. */
    class Backdrop : public juce::Component,
                     public ModalComponent::Desktop
    {
    public:
        static constexpr int width = 760, height = 520;

        Backdrop();

        juce::Rectangle<int> getModalArea() const override;
        StatusBar& getStatusBar() noexcept { return statusBar; }

        void paint (juce::Graphics&) override;
        void resized() override;
        void childBoundsChanged (juce::Component*) override;

    private:
        StatusBar statusBar;
    };

    /** A small window with a text editor, as the editor's rename prompts are. */
    class NameEntryWindow : public WindowComponent
    {
    public:
        NameEntryWindow();

        ModalTextEditor& getEditor() noexcept { return editor; }
        bool dimsBackground() const override { return true; }
        void resized() override;

    private:
        HardLabel label { {}, "Preset name:" };
        ModalTextEditor editor { "NameEditor" };
        ComponentRow buttons { ComponentRow::horizontal, ComponentRow::alignCentre };
        juce::TextButton okButton { "OK" }, cancelButton { "Cancel" };
    };

    class Scene
    {
    public:
        Scene();
        ~Scene();

        static constexpr const char* statusMessage = "Cutoff: 1.20 kHz";
        static constexpr const char* alertMessage = "\"Warm Pad\" has unsaved changes. Save them before loading another preset?";

        /** Shows one overlay at a time (hiding the others). */
        void showOptions (int tabIndex);
        void showAlert();
        void showNameEntry();
        void hideAll();

        juce::Image render();

        Backdrop& getBackdrop() noexcept { return backdrop; }
        OptionsWindow& getOptions() noexcept { return *options; }
        Qir::AlertWindow& getAlert() noexcept { return *alert; }
        NameEntryWindow& getNameEntry() noexcept { return *nameEntry; }
        DefaultLookAndFeel& getLookAndFeel() noexcept { return lookAndFeel; }

    private:
        juce::Component* makePage (int index);
        PanelComponent* makePanel (const juce::String& title, std::initializer_list<std::pair<juce::String, juce::Component*>> rows);

        DefaultLookAndFeel lookAndFeel;
        Backdrop backdrop;
        juce::OwnedArray<juce::Component> parts;   // pages, panels, rows and controls
        std::unique_ptr<OptionsWindow> options;
        std::unique_ptr<Qir::AlertWindow> alert;
        std::unique_ptr<NameEntryWindow> nameEntry;
    };

    /** Every icon, icon button, small image and text button on one sheet. */
    juce::Image renderIconSheet (DefaultLookAndFeel&);
}
