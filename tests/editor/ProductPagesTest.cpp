/*
 * Checks two settings pages against a real processor, in both directions: a click or a selection
 * on a page must reach the parameter, and a value set through the parameter manager must show up
 * on the page. The fixture builds a new processor for each test, and the tests create a page for
 * it and place it on a test desktop where clicks are needed. Changes made through the manager are
 * followed by a message pump before the page is read. Parameters are addressed by number
 * throughout.
 */
#include "EditorTestSupport.h"
#include "gui/ControlTestSupport.h"

#include "editor/pages/MorvantaInputOutputSettingsComponent.h"
#include "editor/pages/MorvantaProcessingSettingsComponent.h"
#include "engine/core/MorvantaCore.h"
#include "framework/plugin/PluginCreation.h"
#include "processor/Morvanta.h"

using namespace MORVANTA;

namespace
{
    class ProductPagesTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // A filter of another type makes the cast null, and the fatal assertion below then
            // keeps the test body from running.
            processor.reset (dynamic_cast<Morvanta*> (createPluginFilter()));
            ASSERT_NE (processor, nullptr);
        }

        // The page stays owned by the test body, so it is destroyed before the fixture's desktop
        // and processor.
        void show (juce::Component& page, int w, int h)
        {
            desktop.setSize (w, h);
            page.setBounds (0, 0, w, h);
            desktop.addAndMakeVisible (page);
            desktop.putOnScreen();
        }

        ParameterManager& manager() { return processor->getParameterManager(); }

        std::unique_ptr<Morvanta> processor;
        GuiTest::TestDesktop desktop;
    };
}

TEST_F (ProductPagesTest, ProcessingPageFollowsAndWritesTheMultiCoreAndRetriggerParameters)
{
    PLIX_REQUIRE_DISPLAY();
    auto page = createProcessingSettingsPage (*processor);
    auto& p = dynamic_cast<MorvantaProcessingSettingsComponent&> (*page);
    ASSERT_TRUE (p.attachQualityParameters (manager(), 253, 254, 263, 264));
    show (p, 800, 400);

    // The arguments are current and offline, so this box is the current, non-offline one, bound to
    // 253.
    EXPECT_EQ (p.getQualityBox (true, false).getText(), manager().getParameter (253)->getText());

    const int threads = processor->getCore()->getThreadCount();

    if (threads > 0)
    {
        // Switched on first, so that the click below has something to turn off.
        manager().setBoolValue (252, true);
        GuiTest::pumpMessages();
        EXPECT_EQ (p.getStatusLabel().getText(), "Status: " + juce::String (threads) + " threads running.");

        GuiTest::click (p.getMultiCoreBox (true));   // off, by the user: the status follows at once
        EXPECT_FALSE (manager().getBoolValue (252));
        EXPECT_EQ (p.getStatusLabel().getText(), "Status: not active.");
    }
    else
    {
        EXPECT_FALSE (p.getMultiCorePanel (true).isEnabled());
        EXPECT_TRUE (p.getStatusLabel().getText().isEmpty());
    }

    // A host change of 255 moves the current choice and is not written back.
    int writes = 0;
    struct Counter : Parameter::Listener
    {
        // Keeps a reference to the test's local count, which must outlive the listener.
        explicit Counter (int& n) : count (n) {}
        void parameterValueChanged (Parameter*) override { ++count; }
        int& count;
    } counter (writes);
    manager().addController (255, &counter);
    manager().setIntValue (255, 1);
    GuiTest::pumpMessages();
    EXPECT_EQ (p.getRetriggerChoice (true).getSelectedIndex(), 1);
    // Exactly one notification is the host's own change; a page that wrote its selection back
    // would risk a second.
    EXPECT_EQ (writes, 1);
    // Unregistered here because the counter is a local object that ends with the test.
    manager().removeController (255, &counter);

    // The user's default choice writes 265.
    GuiTest::click (*p.getRetriggerChoice (false).getButton (1));
    EXPECT_EQ (manager().getIntValue (265), 1);

    editortest::writeRender (GuiTest::render (desktop), "page-processing.png");
}

TEST_F (ProductPagesTest, QualityChoicesStayUnboundUnlessAllFourAreEnumerations)
{
    ProcessingSettingsComponent page;
    // Binding is all or nothing: one unsuitable parameter leaves even the three valid ones
    // unbound.
    EXPECT_FALSE (page.attachQualityParameters (manager(), 253, 254, 263, 252));   // 252 is a switch

    for (bool current : { false, true })
        for (bool offline : { false, true })
            EXPECT_EQ (page.getQualityBox (current, offline).getText(), "---");
}

TEST_F (ProductPagesTest, InOutPageEditsTheDefaultsAndCopiesTheCurrentValues)
{
    PLIX_REQUIRE_DISPLAY();
    auto page = createInputOutputSettingsPage (*processor);
    auto& p = dynamic_cast<MorvantaInputOutputSettingsComponent&> (*page);
    show (p, 800, 300);

    // "All" for layer 3.
    p.getBoxFor (268)->setSelectedId (0, true);
    EXPECT_EQ (manager().getIntValue (268), 0);
    EXPECT_EQ (p.getBoxFor (268)->getText(), "All");

    // MIDI "Use current" with layer 5 on channel 10.
    manager().setIntValue (Morvanta::getLayerParameterBase (4) + 4, 10);
    // Layer indices start at zero, so base 4 is layer 5, whose default is 270, two after layer 3's
    // 268.
    GuiTest::click (p.getUseCurrentButton (false));
    GuiTest::pumpMessages();
    EXPECT_EQ (manager().getIntValue (270), 10);
    EXPECT_EQ (p.getBoxFor (270)->getText(), "10");

    // Audio "Use current" copies eight layer outputs and the three effect outputs.
    for (int layer = 0; layer < 8; ++layer)
        manager().setIntValue (Morvanta::getLayerParameterBase (layer) + 3, 1 + (layer + 3) % 11);
    for (int fx = 0; fx < 3; ++fx)
        manager().setIntValue (249 + fx, 9 + fx);

    // True selects the audio button, false the MIDI one. The layer outputs set above run from 4
    // for layer 0 to 11 for layer 7, all different, so a mixed-up copy would show.
    GuiTest::click (p.getUseCurrentButton (true));
    GuiTest::pumpMessages();

    for (int layer = 0; layer < 8; ++layer)
        EXPECT_EQ (manager().getIntValue (274 + layer), manager().getIntValue (Morvanta::getLayerParameterBase (layer) + 3));
    for (int fx = 0; fx < 3; ++fx)
    {
        EXPECT_EQ (manager().getIntValue (282 + fx), 9 + fx);
        EXPECT_EQ (p.getBoxFor (282 + fx)->getText(), juce::String (9 + fx));
    }

    // A value with no menu item shows "---".
    p.getBoxFor (275)->setSelectedId (42, false);
    // The copy above left 5 in 275, from 1 + (1 + 3) % 11, so the dashes come from the id 42.
    EXPECT_EQ (p.getBoxFor (275)->getText(), "---");

    editortest::writeRender (GuiTest::render (desktop), "page-in-out.png");
}
