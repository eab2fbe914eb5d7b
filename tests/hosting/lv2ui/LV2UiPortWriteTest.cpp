// The built LV2's UI hosted as Ardour and jalv host it: the plug-in through
// lilv, the UI from the bundle's library with instance access, embedded in an
// X window of the host's, its port events sent and its idle interface called
// on the host's main thread. The host records every port the UI writes: what
// the plug-in changes itself must reach the slots' ports, and what the host
// writes must not come back. Closing the editor frees the UI, as Ardour does;
// opening it makes a new one.

#include <gtest/gtest.h>

#include "common/PrepareXDisplay.h"
#include "hosting/lilv/LilvHost.h"
#include "hosting/lv2ui/EmbeddedUi.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <utility>

namespace
{
    using namespace lilvhost;

    constexpr int numSlots = 128;

    // A controller the user taught the plug-in (MIDI learn), kept in the
    // user's MIDI control map that every instance loads at start.
    constexpr uint8_t learnedController = 8;
    constexpr int learnedSlot = 1;   // Master Level

    /** The plug-in's data folder of this test process (CTest runs several at
        once): fresh, with one preset folder of the user's, which spares the
        editor the first-run box, and a MIDI control map that binds the
        learned controller to Master Level. Removed when the process ends. */
    struct DataFolder
    {
        DataFolder()
        {
            std::filesystem::remove_all (path);
            const auto userFolder = path / "user" / "Qir Group" / "Plix-562";
            std::filesystem::create_directories (userFolder / "Presets" / "Mine");

            const auto map = userFolder / "learned.xml";
            std::ofstream (map) << "<MidiControlMap name=\"Plix-562\"><assign CC=\"" << (int) learnedController
                                << "\" param=\"Master Level\"/></MidiControlMap>\n";
            std::ofstream (userFolder / "Plix-562.ini")
                << "<UserSettings application=\"Plix-562\"><MidiControlMap default=\"yes\" file=\""
                << map.string() << "\"/></UserSettings>\n";
        }

        ~DataFolder()
        {
            std::error_code ignored;
            std::filesystem::remove_all (path, ignored);
        }

        const std::filesystem::path path = std::filesystem::path (PLIX_TEST_DATA_DIR) / ("run-" + std::to_string (::getpid()));
    };

    const DataFolder dataFolder;

    // Before the plug-in's JUCE opens the display (its first instance does).
    const bool displayPrepared = (prepareXDisplayForWindows(), true);

    struct PortWrite
    {
        uint32_t port;
        float value;
    };

    /** The plug-in's UI in a window of the host's, and what it wrote. */
    class HostedUi
    {
    public:
        HostedUi (Host& h, Instance& instance)
            : ui (h, instance, recordWrite, this, { &touchFeature })
        {
        }

        bool valid() const { return ui.valid(); }

        /** The host tells the UI of a control port's value, as hosts do for every port after instantiation. */
        void sendPortEvent (uint32_t port, float value)
        {
            ui.descriptor->port_event (ui.handle, port, sizeof (float), 0, &value);
        }

        /** Lets the UI run (its timers and messages) until the condition holds, for at most 20 s. */
        bool runUntil (const std::function<bool()>& condition)
        {
            for (int i = 0; i < 4000; ++i)
            {
                ui.idle();

                if (condition())
                    return true;

                ::usleep (5000);
            }

            return false;
        }

        /** A real mouse drag on the X server, as a user makes it: press at (x, y)
            in the host's window, move up by the given pixels, release. */
        void drag (int x, int y, int upwards)
        {
            XTestFakeMotionEvent (ui.display, -1, x, y, CurrentTime);
            XTestFakeButtonEvent (ui.display, 1, True, CurrentTime);
            XFlush (ui.display);

            for (int step = 1; step <= 8; ++step)
            {
                ui.idle();
                XTestFakeMotionEvent (ui.display, -1, x, y - upwards * step / 8, CurrentTime);
                XFlush (ui.display);
                runUntil ([n = 0] () mutable { return ++n > 3; });
            }

            XTestFakeButtonEvent (ui.display, 1, False, CurrentTime);
            XFlush (ui.display);
        }

        /** What the screen shows in the 32 x 32 pixels around (x, y), as one number (0 while all black). */
        unsigned long long pictureAround (int x, int y)
        {
            auto* image = XGetImage (ui.display, DefaultRootWindow (ui.display), x - 16, y - 16, 32, 32, AllPlanes, ZPixmap);

            if (image == nullptr)
                return 0;

            unsigned long long sum = 0;

            for (int row = 0; row < 32; ++row)
                for (int column = 0; column < 32; ++column)
                    sum += (unsigned long long) XGetPixel (image, column, row) * (unsigned long long) (row * 32 + column + 1);

            XDestroyImage (image);
            return sum;
        }

        void click (int x, int y) { ui.click (x, y); }

        /** What the host does with a write besides recording it (sets its port, when given). */
        std::function<void (uint32_t port, float value)> onWrite;
        std::vector<PortWrite> writes;
        std::vector<std::pair<uint32_t, bool>> touches;
        /** Writes and touches in the order the host got them: 'w' a write, 'g' a grab, 'r' a release. */
        std::vector<std::pair<char, uint32_t>> sequence;

    private:
        static void recordWrite (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
        {
            auto& self = *static_cast<HostedUi*> (const_cast<void*> (controller));
            ASSERT_EQ (protocol, 0u) << "a control port is written as a float";
            ASSERT_EQ (size, sizeof (float));
            self.writes.push_back ({ port, *static_cast<const float*> (buffer) });
            self.sequence.emplace_back ('w', port);

            if (self.onWrite)
                self.onWrite (port, *static_cast<const float*> (buffer));
        }

        LV2UI_Touch touch { this, [] (LV2UI_Feature_Handle h, uint32_t port, bool grabbed)
                                  {
                                      static_cast<HostedUi*> (h)->touches.emplace_back (port, grabbed);
                                      static_cast<HostedUi*> (h)->sequence.emplace_back (grabbed ? 'g' : 'r', port);
                                  } };
        LV2_Feature touchFeature { LV2_UI__touch, &touch };
        lilvhost::EmbeddedUi ui;   // last: it writes and touches through the members above
    };

    class LV2UiPortWrite : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (std::getenv ("DISPLAY") == nullptr)
                GTEST_SKIP() << "no X display: the plug-in's UI needs one";

            ASSERT_NE (host.plugin, nullptr);
            ASSERT_TRUE (instance.valid());
            instance.runBlock();

            for (int slot = 1; slot <= numSlots; ++slot)
            {
                ASSERT_NE (instance.controlPort (Instance::slotSymbol (slot)), nullptr);
                slotPorts[portIndex (slot)] = slot;
            }

            ui = std::make_unique<HostedUi> (host, instance);
            ASSERT_TRUE (ui->valid());
            sendPortEvents();
        }

        /** As hosts do once the UI exists: the value of every slot's port (or the given one). */
        void sendPortEvents (const std::map<int, float>& values = {})
        {
            for (int slot = 1; slot <= numSlots; ++slot)
                ui->sendPortEvent (portIndex (slot), values.count (slot) != 0 ? values.at (slot) : *slotPort (slot));
        }

        float* slotPort (int slotNumber) { return instance.controlPort (Instance::slotSymbol (slotNumber)); }

        void TearDown() override { ui.reset(); }

        uint32_t portIndex (int slotNumber)
        {
            auto* symbol = lilv_new_string (host.world, Instance::slotSymbol (slotNumber).c_str());
            const auto index = lilv_port_get_index (host.plugin, lilv_plugin_get_port_by_symbol (host.plugin, symbol));
            lilv_node_free (symbol);
            return index;
        }

        /** The plug-in's value of every slot, as it reports them when asked (slot number -> value). */
        std::map<int, float> pluginValues()
        {
            std::map<int, float> values;

            for (const auto& [uri, value] : instance.runBlock ({}, true))
                for (int slot = 1; slot <= numSlots; ++slot)
                    if (uri == Instance::slotUri (slot))
                        values[slot] = value;

            return values;
        }

        /** The writes recorded so far, as slot number -> last value written, and how many there were per slot. */
        std::map<int, float> writtenSlots (std::map<int, int>* counts = nullptr)
        {
            std::map<int, float> slots;

            for (const auto& write : ui->writes)
            {
                const auto found = slotPorts.find (write.port);
                EXPECT_NE (found, slotPorts.end()) << "the UI wrote port " << write.port << ", which is no slot's";

                if (found != slotPorts.end())
                {
                    slots[found->second] = write.value;

                    if (counts != nullptr)
                        ++(*counts)[found->second];
                }
            }

            return slots;
        }

        /** The learned controller moved: one block with its control change; the plug-in's value of its slot. */
        float moveLearnedController (uint8_t value)
        {
            instance.runBlock ({}, false, { { 0xb0, learnedController, value } });
            return pluginValues()[learnedSlot];
        }

        /** A change the plug-in makes on its audio thread (as MIDI learn does): a patch:Set in a block. */
        void changeOnAudioThread (int slotNumber, float value) { instance.runBlock ({ { slotNumber, value } }); }

        bool slotWritten (int slotNumber) { return writtenSlots().count (slotNumber) != 0; }

        /** Lets the UI run while the host plays a block between its turns, until the condition holds (at most 20 s). */
        bool playUntil (const std::function<bool()>& condition)
        {
            return ui->runUntil ([&] { instance.runBlock(); return condition(); });
        }

        Host host { dataFolder.path.c_str() };
        Instance instance { host, 48000.0 };
        std::unique_ptr<HostedUi> ui;
        std::map<uint32_t, int> slotPorts;   // port index -> slot number
    };
}

TEST_F (LV2UiPortWrite, PresetLoadedInThePluginWritesEveryChangedSlotOnce)
{
    // The preset: another instance's state with three slots changed, without port values.
    std::map<int, float> preset { { 1, 0.25f }, { 7, 0.6f }, { 12, 0.9f } };
    LilvState* state = nullptr;
    {
        Instance other { host, 48000.0 };
        ASSERT_TRUE (other.valid());
        other.runBlock (preset);
        state = lilv_state_new_from_instance (host.plugin, other.get(), &host.urids.mapFeature, nullptr, nullptr,
                                              nullptr, nullptr, noPortValue, nullptr, 0, host.features);
    }
    ASSERT_NE (state, nullptr);

    const auto before = pluginValues();
    lilv_state_restore (state, instance.get(), nullptr, nullptr, 0, host.features);
    const auto after = pluginValues();
    ASSERT_EQ (after.size(), (size_t) numSlots);

    std::map<int, float> changed;
    for (const auto& [slot, value] : after)
        if (value != before.at (slot))
            changed[slot] = value;

    ASSERT_GE (changed.size(), preset.size());
    for (const auto& [slot, value] : preset)
        EXPECT_NEAR (changed[slot], value, 1.0e-6f) << "slot " << slot;

    ASSERT_TRUE (ui->runUntil ([&] { return writtenSlots().size() >= changed.size(); }));

    // A marker change after the preset: once it is written, every write of the preset has been made.
    changeOnAudioThread (100, 0.5f);
    ASSERT_TRUE (ui->runUntil ([&] { return slotWritten (100); }));

    std::map<int, int> counts;
    auto written = writtenSlots (&counts);
    written.erase (100);
    EXPECT_EQ (written, changed) << "every slot the preset changed, with the plug-in's value; no other";

    for (const auto& [slot, count] : counts)
        EXPECT_EQ (count, 1) << "slot " << slot << " written more than once";

    lilv_state_free (state);
}

TEST_F (LV2UiPortWrite, AudioThreadChangeIsWrittenOnceAndAnUnchangedValueNever)
{
    changeOnAudioThread (3, 0.75f);
    ASSERT_TRUE (ui->runUntil ([&] { return slotWritten (3); }));
    EXPECT_FLOAT_EQ (writtenSlots()[3], pluginValues()[3]);

    // The host echoes the write to the UI, as Ardour does; then the plug-in
    // sets the same value again and announces every slot: nothing is news.
    ui->sendPortEvent (portIndex (3), writtenSlots()[3]);
    changeOnAudioThread (3, 0.75f);
    pluginValues();

    changeOnAudioThread (101, 0.125f);
    ASSERT_TRUE (ui->runUntil ([&] { return slotWritten (101); }));

    std::map<int, int> counts;
    const auto written = writtenSlots (&counts);
    EXPECT_EQ (counts[3], 1);
    EXPECT_EQ (written.size(), 2u) << "only slots 3 and 101 were written";
}

TEST_F (LV2UiPortWrite, ValueTheHostWritesToAPortIsNotWrittenBack)
{
    // The host writes the port (its control moved, or its automation plays):
    // the plug-in takes the value in its next block, the UI hears of it.
    const float hostValue = 0.3f;
    *instance.controlPort ("slot005") = hostValue;
    ui->sendPortEvent (portIndex (5), hostValue);
    instance.runBlock();
    EXPECT_NEAR (pluginValues()[5], hostValue, 1.0e-5f) << "the host's port value reaches the plug-in";

    // Then a change of the plug-in's own, on another slot: once it is written,
    // an echo of the host's value would have been written too.
    changeOnAudioThread (102, 0.5f);
    ASSERT_TRUE (ui->runUntil ([&] { return slotWritten (102); }));
    EXPECT_EQ (writtenSlots().count (5), 0u) << "the host's own value came back to it";

    // A change of the plug-in's own to that slot afterwards is the host's news.
    changeOnAudioThread (5, 0.8f);
    ASSERT_TRUE (ui->runUntil ([&] { return slotWritten (5); }));
    EXPECT_FLOAT_EQ (writtenSlots()[5], pluginValues()[5]);
}

TEST_F (LV2UiPortWrite, ValueTheHostWasLastToldIsWrittenAgainAfterTheHostMovedAway)
{
    changeOnAudioThread (9, 0.4f);
    ASSERT_TRUE (ui->runUntil ([&] { return slotWritten (9); }));

    // The host moves the control elsewhere, then the plug-in goes back to the value it wrote.
    *instance.controlPort ("slot009") = 0.9f;
    ui->sendPortEvent (portIndex (9), 0.9f);
    instance.runBlock();
    ui->writes.clear();

    changeOnAudioThread (9, 0.4f);
    ASSERT_TRUE (ui->runUntil ([&] { return slotWritten (9); }));
    EXPECT_NEAR (writtenSlots()[9], 0.4f, 1.0e-6f);
}

TEST_F (LV2UiPortWrite, KnobTurnedInTheEditorIsWrittenInsideATouch)
{
    // Knobs of the skin's views (opened by their buttons at the top right) and the slots that
    // hold their parameters: Master Level; the view's Cutoff, which shows Layer 1 Cutoff.
    const struct { const char* name; int buttonX, buttonY, knobX, knobY, slot; } knobs[] {
        { "Master Level (mixer view)", 1235, 19, 1245, 388, 1 },
        { "Cutoff (synthesis view)",   1095, 19,  621, 164, 7 } };

    ASSERT_TRUE (ui->runUntil ([&] { return ui->pictureAround (knobs[0].knobX, knobs[0].knobY) != 0; }))
        << "the editor never showed";

    for (const auto& knob : knobs)
    {
        SCOPED_TRACE (knob.name);
        const auto otherView = ui->pictureAround (knob.knobX, knob.knobY);
        ui->click (knob.buttonX, knob.buttonY);
        ASSERT_TRUE (ui->runUntil ([&] { return ui->pictureAround (knob.knobX, knob.knobY) != otherView; }))
            << "the knob's view never showed";

        const auto knobBefore = ui->pictureAround (knob.knobX, knob.knobY);
        const float before = pluginValues()[knob.slot];
        ui->writes.clear();
        ui->touches.clear();
        ui->sequence.clear();
        ui->drag (knob.knobX, knob.knobY, 60);
        ASSERT_TRUE (ui->runUntil ([&] { return ui->touches.size() >= 2; })) << "the knob's drag never ended at the host";

        const float after = pluginValues()[knob.slot];
        EXPECT_NE (after, before) << "the drag did not turn the knob";
        EXPECT_TRUE (ui->runUntil ([&] { return ui->pictureAround (knob.knobX, knob.knobY) != knobBefore; }))
            << "the knob does not show its new value";

        // Grab, the moves, release: every write of the drag inside the touch, the last one the value the plug-in holds.
        const uint32_t port = portIndex (knob.slot);
        ASSERT_GE (ui->sequence.size(), 3u);
        EXPECT_EQ (ui->sequence.front(), std::make_pair ('g', port));
        EXPECT_EQ (ui->sequence.back(), std::make_pair ('r', port));

        for (size_t i = 1; i + 1 < ui->sequence.size(); ++i)
            EXPECT_EQ (ui->sequence[i], std::make_pair ('w', port)) << "event " << i;

        ASSERT_FALSE (ui->writes.empty());
        EXPECT_FLOAT_EQ (ui->writes.back().value, after);
        std::cout << knob.name << ": " << before << " -> " << after << " in " << ui->writes.size()
                  << " writes of port " << port << '\n';

        // Each write is news: no value written twice in a row.
        for (size_t i = 1; i < ui->writes.size(); ++i)
            EXPECT_NE (ui->writes[i].value, ui->writes[i - 1].value) << "write " << i;
    }
}

TEST_F (LV2UiPortWrite, ControllerMovedWhileTheEditorWasClosedReachesTheHostWhenItOpensWhateverTheOrder)
{
    // When the editor opens, the host's port values may reach the new UI before
    // its first pass, after it, or not at all. Here the host also sets its port
    // on a write, as hosts do, and the plug-in reads it in the next block.
    const struct { const char* name; bool portValuesFirst, portValuesLater; uint8_t controllerValue; } orders[] {
        { "the host's port values before the UI's first pass", true, false, 63 },
        { "the UI runs before the host sends its port values", false, true, 20 },
        { "a host that sends no port values", false, false, 100 } };

    const uint32_t port = portIndex (learnedSlot);
    const int masterKnobX = 1245, masterKnobY = 388;

    for (const auto& order : orders)
    {
        SCOPED_TRACE (order.name);
        ui.reset();   // the editor closes

        // The learned controller moves the plug-in; with no UI the host's port stays where it was.
        const float staleValue = *slotPort (learnedSlot);
        const float learned = moveLearnedController (order.controllerValue);
        ASSERT_NEAR (learned, order.controllerValue / 127.0f, 1.0e-3f) << "the controller is not learned";
        ASSERT_NE (staleValue, learned);

        // The stale port value does not undo the plug-in's own in the blocks that follow.
        for (int block = 0; block < 10; ++block)
            instance.runBlock();

        ASSERT_NEAR (pluginValues()[learnedSlot], learned, 1.0e-6f) << "a block undid the controller";

        // The editor opens.
        ui = std::make_unique<HostedUi> (host, instance);
        ASSERT_TRUE (ui->valid());
        ui->onWrite = [this] (uint32_t writtenPort, float value)
        {
            if (const auto found = slotPorts.find (writtenPort); found != slotPorts.end())
                *slotPort (found->second) = value;
        };

        if (order.portValuesFirst)
            sendPortEvents();

        // The UI starts: its editor shows, and its timer has run a while.
        ASSERT_TRUE (playUntil ([&] { return ui->pictureAround (masterKnobX, masterKnobY) != 0; })) << "the editor never showed";
        playUntil ([n = 0] () mutable { return ++n > 20; });

        if (order.portValuesLater)
            sendPortEvents ({ { learnedSlot, staleValue } });

        EXPECT_TRUE (playUntil ([&] { return *slotPort (learnedSlot) == learned; }))
            << "the host's port stayed at " << *slotPort (learnedSlot) << ", the plug-in plays " << learned;

        // A late port event with the host's old value writes nothing and undoes nothing.
        ui->sendPortEvent (port, staleValue);
        playUntil ([n = 0] () mutable { return ++n > 20; });
        EXPECT_EQ (*slotPort (learnedSlot), learned);
        EXPECT_NEAR (pluginValues()[learnedSlot], learned, 1.0e-6f);

        std::map<int, int> counts;
        const auto written = writtenSlots (&counts);
        EXPECT_EQ (written.size(), 1u) << "only the learned controller's slot was behind";
        EXPECT_EQ (counts[learnedSlot], 1);

        // With the editor open, the controller keeps reaching the host.
        const float moved = moveLearnedController ((uint8_t) (order.controllerValue + 7));
        EXPECT_TRUE (playUntil ([&] { return *slotPort (learnedSlot) == moved; }))
            << "the host's port stayed at " << *slotPort (learnedSlot) << ", the plug-in plays " << moved;
    }
}
