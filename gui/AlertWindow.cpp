/*
 * Shows a modal message above a right-aligned row of buttons and reports which one was pressed.
 * The static create functions build a window from result codes, and show() then opens it. Mouse
 * clicks and the Return and Escape keys all end in buttonClicked, which turns the button's index
 * into its result, hides the window and tells the caller. A change of text, font or buttons runs
 * through updateSize, which measures the content, while resized places it.
 */
#include "gui/AlertWindow.h"

#include "gui/DefaultLookAndFeel.h"
#include "gui/EmbeddedFonts.h"

namespace Qir
{
namespace
{
    constexpr int buttonHeight = 22;
    // Space between message and buttons; it shrinks before the button row does when height is
    // short.
    constexpr int messageGap = 10;
}

juce::String AlertWindow::getButtonText (int result)
{
    switch (result)
    {
        case cancel:    return "Cancel";
        case no:        return "No";
        case yes:       return "Yes";
        case ok:        return "OK";
        case overwrite: return "Overwrite";
        case saveAs:    return "Save as";
        case discard:   return "Discard";
        case replace:   return "Replace";
        // An unknown code gives an empty string, and so a button without a label.
        default:        return {};
    }
}

AlertWindow::AlertWindow()
    : WindowComponent ("AlertWindow")
{
    buttonRow.setSpacing (6);
    addAndMakeVisible (buttonRow);

    message.setJustificationType (juce::Justification::centredLeft);
    message.setFont (EmbeddedFonts::makeFont (13.0f));
    // Without a border or horizontal squeezing, the label needs just the text width that
    // updateSize measures.
    message.setBorderSize ({});
    message.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (message);

    // keyPressed receives Return and Escape only while the window can hold the keyboard focus.
    setWantsKeyboardFocus (true);
    updateSize();
}

AlertWindow::~AlertWindow()
{
    for (auto* b : buttons)
        b->removeListener (this);
}

// The two indices are positions in buttonResults, not result codes, and a negative one means no
// such button. They are looked up after the buttons have been added, since they point into that
// array.
std::unique_ptr<AlertWindow> AlertWindow::create (const juce::String& title, const juce::String& text, Caller* alertCaller,
                                                  std::initializer_list<int> buttonResults, int defaultIndex, int cancelIndex)
{
    auto alert = std::make_unique<AlertWindow>();
    alert->setTitle (title);
    alert->setMessage (text);

    for (auto result : buttonResults)
        alert->addButton (getButtonText (result), result);

    alert->defaultButton = defaultIndex >= 0 ? alert->buttons[defaultIndex] : nullptr;
    alert->cancelButton = cancelIndex >= 0 ? alert->buttons[cancelIndex] : nullptr;
    alert->caller = alertCaller;
    return alert;
}

std::unique_ptr<AlertWindow> AlertWindow::createOk (const juce::String& title, const juce::String& text, Caller* c)
{
    // Index 0 twice: Return and Escape both press the only button.
    return create (title, text, c, { ok }, 0, 0);
}

std::unique_ptr<AlertWindow> AlertWindow::createYesNo (const juce::String& title, const juce::String& text, Caller* c)
{
    return create (title, text, c, { yes, no }, 0, 1);
}

std::unique_ptr<AlertWindow> AlertWindow::createYesCancel (const juce::String& title, const juce::String& text, Caller* c)
{
    // With -1 for both, neither key answers, so the user has to click a button. The two functions
    // below do the same.
    return create (title, text, c, { yes, cancel }, -1, -1);
}

std::unique_ptr<AlertWindow> AlertWindow::createSaveOverwriteDiscard (const juce::String& title, const juce::String& text, Caller* c)
{
    return create (title, text, c, { saveAs, overwrite, discard }, -1, -1);
}

std::unique_ptr<AlertWindow> AlertWindow::createReplaceCancel (const juce::String& title, const juce::String& text, Caller* c)
{
    return create (title, text, c, { replace, cancel }, -1, -1);
}

void AlertWindow::setMessage (const juce::String& text)
{
    message.setText (text, juce::dontSendNotification);
    updateSize();
}

juce::TextButton* AlertWindow::addButton (const juce::String& text, int result)
{
    auto* button = buttons.add (new juce::TextButton (text));
    button->addListener (this);
    button->changeWidthToFitText (buttonHeight);
    buttonRow.addAndMakeVisible (button);
    // Button and result are appended together, because buttonClicked finds the result by the
    // button's index.
    results.add (result);

    updateSize();
    // If the message is wider than the row, updateSize may leave the size as it was and trigger no
    // layout, so the row is placed here explicitly.
    resized();
    return button;
}

void AlertWindow::show()
{
    ModalComponent::show();
}

void AlertWindow::addUserValue (const juce::var& value)
{
    userValues.add (value);
}

juce::var AlertWindow::getUserValue (int index) const
{
    // An index out of range gives a void var.
    return juce::isPositiveAndBelow (index, userValues.size()) ? userValues.getReference (index) : juce::var();
}

void AlertWindow::updateSize()
{
    const auto font = message.getFont();

    // The whole message measured as one line, line breaks included.
    const int textWidth = juce::roundToInt (std::ceil (font.getStringWidthFloat (message.getText())));
    const int width = juce::jmax (textWidth, buttonRow.getWidth());
    // Room for one line of text, the row, and 20 for the gap and some slack: a font 13 high over a
    // row of 22 gives 55.
    const int height = (int) std::ceil (font.getHeight()) + buttonRow.getHeight() + 20;

    setContentSize (width, height);
}

void AlertWindow::resized()
{
    WindowComponent::resized();

    const auto area = getContentArea();
    const int rowHeight = juce::jmin (area.getHeight(), buttonRow.getHeight());
    buttonRow.setTopRightPosition (area.getRight(), area.getBottom() - rowHeight);

    int messageHeight = area.getHeight() - rowHeight;
    // The gap takes at most what is left, so the height never goes negative: an area of 25 with a
    // row of 22 leaves 3, the gap takes them and the message gets 0.
    messageHeight -= juce::jmin (messageHeight, messageGap);
    message.setBounds (area.getX(), area.getY(), area.getWidth(), messageHeight);
}

void AlertWindow::childBoundsChanged (juce::Component*)
{
    // The row is aligned by its right edge, so it must be placed again when its width changes. The
    // repeat ends once the bounds stay the same.
    resized();
}

void AlertWindow::buttonClicked (juce::Button* button)
{
    WindowComponent::buttonClicked (button);

    int index = -1;

    for (int i = 0; i < buttons.size(); ++i)
        if (buttons.getUnchecked (i) == button)
            index = i;

    if (index < 0)
        return;   // the title bar's close button: no answer

    // Hidden before the caller hears the answer. The call comes last, so nothing here uses the
    // window after it; keep that order in case the caller lets go of the alert.
    hide();

    if (caller != nullptr)
        caller->alertWindowResult (this, juce::isPositiveAndBelow (index, results.size()) ? results[index] : 0);
}

bool AlertWindow::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey && cancelButton != nullptr)
    {
        buttonClicked (cancelButton);
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::returnKey && defaultButton != nullptr)
    {
        buttonClicked (defaultButton);
        return true;
    }

    // Other keys, or these two without a button set for them, are left for other components to
    // handle.
    return false;
}

void AlertWindow::lookAndFeelChanged()
{
    WindowComponent::lookAndFeelChanged();

    // Under another look the message keeps its present font. The size is measured again either
    // way.
    if (auto* lf = dynamic_cast<DefaultLookAndFeel*> (&getLookAndFeel()))
        message.setFont (lf->getNormalFont());

    updateSize();
}

void AlertWindow::parentHierarchyChanged()
{
    WindowComponent::parentHierarchyChanged();
    // The look is inherited from the parents, so a new parent can bring another font; this makes
    // lookAndFeelChanged run and measure again.
    sendLookAndFeelChange();
}
}
