// The panel's power, input, pointer, IR and platform commands, as command
// texts through the real parser and panel group, on the touch fixture
// project: a page "Touch" whose button "push" (port 1, channel 7) covers
// (100, 100) to (299, 199). The platform and its input manager record what
// reaches them; events the panel posts are kept for the test to look at.
#include "base/TimerManager.h"
#include "base/nStringVariant.h"
#include "command/AddressCommandReceiver.h"
#include "command/CommandPanel.h"
#include "command/CommandParser.h"
#include "event/AddressDispatcher.h"
#include "event/ChannelDispatcher.h"
#include "event/MouseEvent.h"
#include "event/PositionEvent.h"
#include "event/Router.h"
#include "event/SensorEvent.h"
#include "event/StringCommandDispatcher.h"
#include "input/CalibratedTouchHandler.h"
#include "input/Gesture.h"
#include "input/InputManager.h"
#include "loader/XmlFileLoader.h"
#include "loader/XmlProjectParser.h"
#include "phal/PHALKeeper.h"
#include "resources/PageFileList.h"
#include "settings/LocalInfo.h"
#include "support/CategoryLogLines.h"
#include "support/FakePhal.h"
#include "support/TempSysRoot.h"
#include "ui/panel/Page.h"
#include "ui/panel/Panel.h"
#include "ui/views/ButtonView.h"
#include "ui/views/PageView.h"
#include "ui/views/PopupView.h"
#include "ui/widgets/State.h"

#include "TouchProjectSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// A point inside the "push" button, so touches sent here press channel 7 on port 1.
constexpr int c_pushX = 150;
constexpr int c_pushY = 150;
// The two emitter ports that SetUp gives the panel. The command rows expect port 11 to reach the
// input manager as emitter 9 and port 12 as emitter 10.
constexpr uint16_t c_emit38 = 11;
constexpr uint16_t c_emit455 = 12;
constexpr uint16_t c_userPort = 21; // user slot 2
constexpr uint16_t c_recv38 = 5; // the fixture's

// The time seen by the fixture's timers. No test here advances it, so nothing becomes due through
// elapsed time and the results do not depend on how fast the machine runs.
std::atomic<uint64_t> g_deviceNow { 1000 };

uint64_t deviceClock()
{
    return g_deviceNow.load();
}

template <class Row> std::string rowName(const ::testing::TestParamInfo<Row>& info)
{
    return info.param.name;
}

// Joins a word and its numbers with spaces, so { 9, 5, 2, 3 } after "ir" gives "ir 9 5 2 3".
// Taking the values as int makes 8-bit arguments print as numbers and not as characters.
std::string join(const char* what, std::initializer_list<int> values)
{
    std::string text(what);
    for (int value : values)
        text += " " + std::to_string(value);
    return text;
}

class DeviceCalls {
public:
    void add(std::string call)
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }
    // Swapping with an empty list hands over the calls so far and starts again from nothing, in
    // one step under the lock.
    Strings take()
    {
        std::lock_guard lock(m_mutex);
        Strings out;
        out.swap(m_calls);
        return out;
    }

private:
    std::mutex m_mutex;
    Strings m_calls;
};

// A touch handler that does no calibrating and notes when one starts or ends. It keeps a reference
// to the list, which must therefore outlive it.
class CalibrationTouch : public CalibratedTouchHandler {
public:
    explicit CalibrationTouch(DeviceCalls& calls)
        : CalibratedTouchHandler(6, 1)
        , m_calls(calls)
    {
    }
    void startCalibration() override { m_calls.add("calibration start"); }
    // The flag separates a calibration that was kept from one broken off; "^CAL" and "SETU" are
    // both expected to end it unsaved.
    void endCalibration(bool saved) override { m_calls.add(saved ? "calibration saved" : "calibration ended"); }
    bool isTouchDown() override { return false; }
    bool isWakeOnly() override { return false; }
    EventPoint extractPosition() override { return {}; }

private:
    DeviceCalls& m_calls;
};

class DeviceInput : public InputManager {
public:
    explicit DeviceInput(DeviceCalls& calls)
        : m_calls(calls)
    {
        // Makes showing and hiding the cursor visible in the same list as the other calls, so the
        // "@CUR" rows can check them.
        setCursorControl([this](bool show) { m_calls.add(show ? "cursor on" : "cursor off"); });
        setTouchHandler(new CalibrationTouch(calls));
    }
    void setMouseMode(int mode, int cards) override { m_calls.add(join("mouse", { mode, cards })); }
    void setKeyboardMode(int mode, int value) override { m_calls.add(join("keys", { mode, value })); }
    void transmitIR(uint8_t port, uint8_t channel, uint8_t on, uint8_t wait) override
    {
        m_calls.add(join("ir", { port, channel, on, wait }));
    }
    // Notes the number it is asked about and returns 0. "^IRS-5" must lead to this one call and to
    // no transmission.
    int irReceivePort(int port) override
    {
        m_calls.add(join("receive", { port }));
        return 0;
    }
    void setUsbPassThrough(int destination, int hub) override { m_calls.add(join("usb", { destination, hub })); }

private:
    DeviceCalls& m_calls;
};

class DevicePhal : public FakePhal {
public:
    InputManager* getInputManager() override { return &input; }
    bool hasPositionSensor() override { return positionSensor; }
    bool isTaveloS() override { return taveloS; }
    void panelPassThroughOn() override { calls.add("touch pass on"); }
    void panelPassThroughOff() override { calls.add("touch pass off"); }
    void selectTouchPanelOutput(int output) override { calls.add(join("output", { output })); }
    void handleOresCommand(const GfString& text) override { calls.add("ores " + std::string(text.c_str())); }
    void setExternalLedState(int led, int value, int colour, uint8_t mode) override
    {
        calls.add(join("led", { led, value, colour, mode }));
    }
    void setMfgTestMode(int mode) override { calls.add(join("mfg", { mode })); }
    // Overridden to do nothing and leave no entry, so switching the touch does not show up in the
    // expected lists.
    void enableDisableTouch(bool) override { }

    // Has to be declared before input, which takes a reference to it during construction and keeps
    // it until its own destruction.
    DeviceCalls calls;
    DeviceInput input { calls };
    // False lets "WAKE" work at once. When a test sets it, the panel counts as raisable and has to
    // be raised before it wakes.
    bool positionSensor = false;
    bool taveloS = true;
};

// Writes channel changes as "port:channel push" or "release", with any state other than 0 counting
// as a push. It listens on port 1 for the page's button and on port 0 for the mouse router.
class ChannelLog : public Router {
public:
    void channelInput(uint16_t port, uint16_t channel, int state, VORPNotification*) override
    {
        calls.add(std::to_string(port) + ":" + std::to_string(channel) + (state ? " push" : " release"));
    }
    DeviceCalls calls;
};

class StringLog : public Router {
public:
    int stringInput(uint16_t, const nStringVariant* text) override
    {
        calls.add(std::string(text->view()));
        return 0;
    }
    DeviceCalls calls;
};

// Turns the event type into the word used in the posted rows. Types outside the three mouse ones
// become "other", so an unexpected event fails a row instead of passing unseen.
const char* typeName(Event::EventType type)
{
    switch (type) {
    case Event::MousePress:
        return "press";
    case Event::MouseRelease:
        return "release";
    case Event::MouseMove:
        return "move";
    default:
        return "other";
    }
}

class PanelDeviceCommandTest : public SysRootTest {
protected:
    // Prepares the project files, puts in the platform double, loads the project into a new panel
    // and connects the parser and the recording routers. The project must be on disk before
    // loadProjectFiles, and the platform in place before the panel is made.
    void SetUp() override
    {
        uitest::prepareTouchProject(sysroot);
        m_previousPhal = PHALKeeper::getInstance()->phal();
        PHALKeeper::getInstance()->setPhal(&phal);
        ButtonView::install();
        PageView::install();
        PopupView::install();
        ButtonView::setTimerManager(timers);

        panel = std::make_unique<Panel>(timers);
        // Ownership of a posted event passes to this callback, so it is deleted here after its
        // type and point have been noted. Posted events are recorded without being delivered to
        // the panel.
        panel->input().setEventPoster([this](Event* event) {
            std::unique_ptr<Event> owned(event);
            if (auto* mouse = dynamic_cast<MouseEvent*>(event))
                posted.add(std::string(typeName(mouse->getType())) + " " + std::to_string(mouse->getPoint().x) + ","
                    + std::to_string(mouse->getPoint().y));
        });
        loader()->setTargets(&panel->loadTargets());
        ASSERT_TRUE(loader()->loadProjectFiles());
        // Set after the project is loaded, so these ports and strings replace whatever the files
        // gave, and before init(), which runs on the finished settings.
        panel->loadTargets().setParameter(PanelSetupId::IrPortQEL38Emit, std::to_string(c_emit38).c_str(), nullptr);
        panel->loadTargets().setParameter(PanelSetupId::IrPortQEL455Emit, std::to_string(c_emit455).c_str(), nullptr);
        panel->loadTargets().setParameter(PanelSetupId::WakeupString, "AWAKE", nullptr);
        panel->loadTargets().setParameter(PanelSetupId::SleepString, "ASLEEP", nullptr);
        panel->loadTargets().setParameter(PanelSetupId::ShutdownString, "BYE", nullptr);
        ASSERT_TRUE(panel->loadTargets().setUserIrPort(2, c_userPort));
        panel->init();
        ASSERT_NE(panel->currentPage(), nullptr);

        parser = std::make_unique<CommandParser>(&addresses, false);
        parser->setGroup(CommandParser::PanelGroup, std::make_unique<CommandPanel>(*panel));
        panel->views().setCommandParser(parser.get());
        ChannelDispatcher::getInstance()->registerRouter(&channels, 0);
        // Port 0 above carries the mouse router's channels and port 1 the button's, so one log
        // shows both.
        ChannelDispatcher::getInstance()->registerRouter(&channels, 1);
        StringCommandDispatcher::getInstance()->registerRouter(&master, 1);
        phal.input.addMouse();
        // Drops the calls made while setting up and adding the mouse, so each test starts with an
        // empty list.
        phal.calls.take();
    }
    void TearDown() override
    {
        StringCommandDispatcher::getInstance()->unregisterRouter(&master, 1);
        ChannelDispatcher::getInstance()->unregisterRouter(&channels, 1);
        ChannelDispatcher::getInstance()->unregisterRouter(&channels, 0);
        // The panel lets go of the parser and the loader of the panel's targets before either
        // object is destroyed.
        panel->views().setCommandParser(nullptr);
        loader()->setTargets(nullptr);
        // Destroyed here and not with the members, so the panel ends while the platform double is
        // still the one in force.
        panel.reset();
        parser.reset();
        uitest::releaseTouchProject();
        PHALKeeper::getInstance()->setPhal(m_previousPhal);
    }
    static XmlFileLoader* loader() { return XmlFileLoader::getInstance(); }

    // Sends one command text through the parser. The port matters for "^IRP", which takes its
    // emitter from it; the rest of the rows use port 1.
    void run(const std::string& text, uint16_t port = 1)
    {
        parser->Command(port, text.c_str(), static_cast<uint16_t>(text.size()));
    }
    void touch(Event::EventType type, int x, int y)
    {
        // The last argument is 0 for a release and 1 otherwise. The event lives on the stack and
        // goes straight to the panel, past the poster, so these touches do not appear in posted.
        MouseEvent event(type, EventPoint { x, y, 0 }, type == Event::TouchRelease ? 0 : 1);
        panel->event(&event);
    }

    TimerManager timers { deviceClock };
    DevicePhal phal;
    ChannelLog channels;
    StringLog master;
    DeviceCalls posted;
    std::unique_ptr<Panel> panel;
    AddressCommandReceiver addresses { AddressDispatcher::getInstance() };
    std::unique_ptr<CommandParser> parser;

private:
    PHAL* m_previousPhal = nullptr;
};

// Commands run in order on a fresh panel, the strings the master must receive from them, and
// whether the display is asleep after the last.
struct PowerRow {
    const char* name;
    Strings commands;
    Strings strings;
    bool asleep;
};

class PanelPowerCommandTest : public PanelDeviceCommandTest, public ::testing::WithParamInterface<PowerRow> { };

TEST_P(PanelPowerCommandTest, PowerStringsGoToTheMaster)
{
    for (const std::string& command : GetParam().commands)
        run(command);
    EXPECT_EQ(master.calls.take(), GetParam().strings);
    EXPECT_EQ(panel->power().isDisplayInactive(), GetParam().asleep);
}

// A wake-up string is sent only for a display that was asleep, so "WAKE" by itself sends nothing.
// "SHUT" sends its string but leaves the display awake.
INSTANTIATE_TEST_SUITE_P(Commands, PanelPowerCommandTest,
    ::testing::Values(PowerRow { "SleepSendsTheSleepString", { "SLEE" }, { "ASLEEP" }, true },
        PowerRow { "WakeAfterSleepSendsTheWakeupString", { "SLEE", "WAKE" }, { "ASLEEP", "AWAKE" }, false },
        PowerRow { "WakeOnAnAwakeDisplaySendsNothing", { "WAKE" }, {}, false },
        PowerRow { "ShutSendsTheShutdownString", { "SHUT" }, { "BYE" }, false },
        PowerRow { "CodesInSmallLettersAreTheSame", { "slee", "wake" }, { "ASLEEP", "AWAKE" }, false }),
    rowName<PowerRow>);

TEST_F(PanelDeviceCommandTest, SleepDuringATouchSleepsAtTheRelease)
{
    touch(Event::TouchPress, c_pushX, c_pushY);
    run("SLEE");
    // With a finger down the sleep is held back, and so is its string to the master. The release
    // carries out both.
    EXPECT_FALSE(panel->power().isDisplayInactive());
    EXPECT_TRUE(master.calls.take().empty());
    touch(Event::TouchRelease, c_pushX, c_pushY);
    EXPECT_TRUE(panel->power().isDisplayInactive());
    EXPECT_EQ(master.calls.take(), (Strings { "ASLEEP" }));
    // The touch itself went to its button.
    EXPECT_EQ(channels.calls.take(), (Strings { "1:7 push", "1:7 release" }));
}

TEST_F(PanelDeviceCommandTest, WakeWaitsForARaisablePanelToBeRaised)
{
    // Read by the panel when it decides whether "WAKE" has to look at the position, so it is set
    // before the first command.
    phal.positionSensor = true;
    run("SLEE");
    // Value 0 reports the panel lowered and 1 reports it raised. Being raised does not wake the
    // display by itself here: the test sends "WAKE" again after the second event.
    PositionEvent lowered(Event::Position, 3, 0);
    panel->event(&lowered);
    run("WAKE");
    EXPECT_TRUE(panel->power().isDisplayInactive());
    PositionEvent raised(Event::Position, 3, 1);
    panel->event(&raised);
    run("WAKE");
    EXPECT_FALSE(panel->power().isDisplayInactive());
}

struct CallRow {
    const char* name;
    std::string command;
    uint16_t port;
    Strings calls;
};

class PanelInputCommandTest : public PanelDeviceCommandTest, public ::testing::WithParamInterface<CallRow> { };

TEST_P(PanelInputCommandTest, ReachesThePlatform)
{
    // The row's name picks the board, so renaming that row changes the test: "^CAL" would then
    // record a calibration where none is expected. The flag must be set before the command runs.
    phal.taveloS = std::string(GetParam().name) != "CalibrationOnlyOnBoardsThatHaveIt";
    run(GetParam().command, GetParam().port);
    EXPECT_EQ(phal.calls.take(), GetParam().calls);
}

const std::string c_ir38 = std::to_string(c_emit38);
const std::string c_ir455 = std::to_string(c_emit455);

// Worked cases: "^IRM-21" uses user slot 2, which is emitter 1, counted from 0. Times of 300, 256
// and 257 keep their low 8 bits and become 44, 0 and 1, and an LED value of 300 likewise becomes
// 44. The colour 0xFFFF0000 is passed as a signed int and so prints as -65536. An empty list means
// that the platform must not be called at all.
INSTANTIATE_TEST_SUITE_P(Commands, PanelInputCommandTest,
    ::testing::Values(
        CallRow { "CalibrationEndsTheRunningOneAndStarts", "^CAL", 1, { "calibration ended", "calibration start" } },
        CallRow { "CalibrationOnlyOnBoardsThatHaveIt", "^CAL", 1, {} },
        CallRow { "SetupEndsACalibrationUnsaved", "SETU", 1, { "calibration ended" } },
        CallRow { "MouseModesFromTheList", "^MPS-0,2", 1, { "mouse 3 2" } },
        CallRow { "MouseModesWithoutAListAreOff", "^MPS-", 1, { "mouse 0 0" } },
        CallRow { "UsbPassThroughFromTheList", "^PPS-5,6", 1, { "usb 12 0" } },
        CallRow { "KeyboardFiveStartsThePassThrough", "^KPS-5", 1, { "keys 4 0" } },
        CallRow { "KeyboardWithoutANumberStops", "^KPS", 1, { "keys 0 0" } },
        CallRow { "KeyboardZeroIsMode1", "^KPS-0", 1, { "keys 1 0" } },
        CallRow { "KeyboardOtherIsMode2WithTheValue", "^KPS-7", 1, { "keys 2 7" } },
        CallRow { "TouchPassThroughZeroIsOff", "^TPS-0", 1, { "touch pass off" } },
        CallRow { "TouchPassThroughWithoutANumberIsOn", "^TPS", 1, { "touch pass on" } },
        CallRow { "CursorShownByAnyCharacterAfterCur", "@CURx", 1, { "cursor on" } },
        CallRow { "CursorHiddenByCurAlone", "@CUR", 1, { "cursor off" } },
        CallRow { "CursorsNumberAtTheSeventhCharacter", "CURSOR0", 1, { "cursor off" } },
        CallRow { "IrMOnThe38kHzEmitter", "^IRM-" + c_ir38 + ",5,2,3", 1, { "ir 9 5 2 3" } },
        CallRow { "IrPTakesTheCommandsPort", "^IRP-5,2,3", c_emit455, { "ir 10 5 2 3" } },
        CallRow { "IrMOnAUserPortUsesItsSlot", "^IRM-21,4,1,1", 1, { "ir 1 4 1 1" } },
        CallRow { "IrTimesNarrowedToEightBits", "^IRM-" + c_ir38 + ",300,256,257", 1, { "ir 9 44 0 1" } },
        CallRow { "IrSOnTheReceivePortOnlyAsksIt", "^IRS-5", 1, { "receive 9" } },
        CallRow { "IrOnAnUnknownPortDoesNothing", "^IRM-77,5,2,3", 1, {} },
        CallRow { "IrOnPortZeroDoesNothing", "^IRS-0", 1, {} },
        CallRow { "TouchOutputWithoutANumberIsOne", "^TPO", 1, { "output 1" } },
        CallRow { "TouchOutputNumber", "^TPO-3", 1, { "output 3" } },
        CallRow { "OresTextToThePlatform", "ORES-abc", 1, { "ores abc" } },
        CallRow { "LedValueKeepsItsLowByte", "^WLD-2,3,300", 1, { "led 2 44 0 3" } },
        CallRow { "LedColourModeReadsAColour", "^WLD-1,7,#FF0000", 1,
            { "led 1 0 " + std::to_string(int(0xFFFF0000u)) + " 7" } },
        CallRow { "ManufacturingTestMode", "^MFG-2", 1, { "mfg 2" } },
        CallRow { "LedStatesOfDldAreIgnored", "^DLD-1", 1, {} }),
    rowName<CallRow>);

// The mode is stored in the input manager and causes no recorded call, so it is read back from
// there.
TEST_F(PanelDeviceCommandTest, TopSetsTheTouchOutputMode)
{
    run("^TOP-3");
    EXPECT_EQ(phal.input.getTopMode(), 3);
    run("^TOP-0");
    EXPECT_EQ(phal.input.getTopMode(), 0);
}

// The flag lives in the shared LocalInfo and not in the panel, so it outlasts the fixture; the
// last command leaves it off for the tests that follow.
TEST_F(PanelDeviceCommandTest, HideScrollBarsIsKeptForTheSubpageViewers)
{
    run("^HSB-1");
    EXPECT_TRUE(LocalInfo::getInstance()->get(&LocalRecord::subpageReserved));
    run("^HSB-0");
    EXPECT_FALSE(LocalInfo::getInstance()->get(&LocalRecord::subpageReserved));
}

struct MaskRow {
    const char* name;
    Strings commands;
    uint32_t mask;
};

class PanelClickReportTest : public PanelDeviceCommandTest, public ::testing::WithParamInterface<MaskRow> { };

TEST_P(PanelClickReportTest, SetsTheClickReportMask)
{
    for (const std::string& command : GetParam().commands)
        run(command);
    EXPECT_EQ(panel->views().mouseClickReportMask(), GetParam().mask);
}

// Buttons 1 and 2 change places in the mask: button 1 is 0x4 and button 2 is 0x2. Any value but 0
// sets the bit, as the 5 shows. The long row goes 0, 1, 5, 1, 1, so a 0 clears the bit and does
// not toggle it.
INSTANTIATE_TEST_SUITE_P(Commands, PanelClickReportTest,
    ::testing::Values(MaskRow { "Button0IsBit1", { "^MCR-0,1" }, 0x1 },
        MaskRow { "Button1IsBit4", { "^MCR-1,1" }, 0x4 }, MaskRow { "Button2IsBit2", { "^MCR-2,5" }, 0x2 },
        MaskRow { "ZeroClearsWhetherSetOrNot", { "^MCR-1,0", "^MCR-0,1", "^MCR-1,1", "^MCR-1,0", "^MCR-1,0" }, 0x1 },
        MaskRow { "AButtonAbove2ChangesNothing", { "^MCR-2,1", "^MCR-3,1" }, 0x2 }),
    rowName<MaskRow>);

struct PostRow {
    const char* name;
    std::string command;
    Strings posted;
};

class PanelPostedPointerTest : public PanelDeviceCommandTest, public ::testing::WithParamInterface<PostRow> { };

TEST_P(PanelPostedPointerTest, PostsPointerEvents)
{
    run(GetParam().command);
    EXPECT_EQ(posted.take(), GetParam().posted);
}

// The button spans 100 to 299 across and 100 to 199 down. Offsets 0,0 mean its centre, 200,150,
// but 0,5 means the left edge and 5 down, 100,105. An x of -1 counts from the right edge and gives
// 299. Action 3 posts the offsets unchanged as 3,4, while action 4 adds the button's corner and
// posts 103,104.
INSTANTIATE_TEST_SUITE_P(Commands, PanelPostedPointerTest,
    ::testing::Values(PostRow { "TouchReleaseOnly", "^VTP-0,10,20", { "release 10,20" } },
        PostRow { "TouchPress", "^VTP-1,10,20", { "press 10,20" } },
        PostRow { "TouchPulseOfAnyOtherAction", "^VTP-2,10,20", { "press 10,20", "release 10,20" } },
        PostRow { "TouchMove", "^VTP-3,5,6", { "move 5,6" } },
        PostRow { "TouchAtTheWidthAndHeightIsTaken", "^VTP-1,800,480", { "press 800,480" } },
        PostRow { "TouchPastTheWidthIsRefused", "^VTP-1,801,479", {} },
        PostRow { "TouchPastTheHeightIsRefused", "^VTP-1,799,481", {} },
        PostRow { "ButtonCentre", "^DOP-0,0,1,Touch:push", { "press 200,150" } },
        PostRow { "ButtonNegativeOffsetFromTheRightEdge", "^DOP--1,5,0,Touch:push", { "release 299,105" } },
        PostRow { "ButtonZeroXOffsetIsTheLeftEdge", "^DOP-0,5,2,Touch:push", { "press 100,105", "release 100,105" } },
        PostRow { "ButtonOnTheCurrentPageWithoutAPageName", "^DOP-0,0,0,push", { "release 200,150" } },
        PostRow { "ButtonMoveToTheOffsetsAsGiven", "^DOP-3,4,3,Touch:push", { "move 3,4" } },
        PostRow { "ButtonMoveToThePoint", "^DOP-3,4,4,Touch:push", { "move 103,104" } },
        PostRow { "ButtonOutOfRangeIsRefused", "^DOP-500,0,1,Touch:push", {} },
        PostRow { "ButtonMissingIsRefused", "^DOP-0,0,1,Touch:nothing", {} },
        PostRow { "ButtonNamedAsItsPageIsRefused", "^DOP-0,0,1,Touch:Touch", {} },
        PostRow { "ButtonInvalidAction", "^DOP-0,0,9,Touch:push", {} }),
    rowName<PostRow>);

struct ChannelRow {
    const char* name;
    std::string command;
    Strings channels;
};

class PanelMouseButtonTest : public PanelDeviceCommandTest, public ::testing::WithParamInterface<ChannelRow> { };

TEST_P(PanelMouseButtonTest, PushesTheMouseRoutersChannel)
{
    run(GetParam().command);
    EXPECT_EQ(channels.calls.take(), GetParam().channels);
}

// The channels do not follow the button numbers: 2 gives 303 and 3 gives 302. A number without a
// channel of its own, such as 9, still pushes channel 0. No release is expected, not even after a
// double click.
INSTANTIATE_TEST_SUITE_P(Commands, PanelMouseButtonTest,
    ::testing::Values(ChannelRow { "Button0", "^MBT-0", { "0:300 push" } },
        ChannelRow { "Button2", "^MBT-2", { "0:303 push" } }, ChannelRow { "Button3", "^MBT-3", { "0:302 push" } },
        ChannelRow { "Button9", "^MBT-9", { "0:0 push" } }, ChannelRow { "DoubleClick", "^MDC", { "0:306 push" } }),
    rowName<ChannelRow>);

TEST_F(PanelDeviceCommandTest, PanelFieldsOfTheCommands)
{
    run("@SWK-wake text");
    run("@SSL-sleep text");
    EXPECT_EQ(panel->device().panelInfoText(2), "wake text");
    EXPECT_EQ(panel->device().panelInfoText(3), "sleep text");
    // The neighbouring text stays empty, so the two commands wrote to their own places and nowhere
    // else.
    EXPECT_EQ(panel->device().panelInfoText(1), "");
    run("RCDC-5,9");
    EXPECT_EQ(panel->setup().rightButtonPort, 5);
    EXPECT_EQ(panel->setup().rightButtonChannel, 9);
    CategoryLogLines lines("command");
    run("^PUN-9");
    // The mode is limited to 2: the 9 that was sent is stored, and logged, as 2.
    EXPECT_EQ(panel->device().popupNotifyMode(), 2u);
    EXPECT_TRUE(lines.contains("Enabling popup notify events mode: 2"));
    run("^PUN-0");
    EXPECT_EQ(panel->device().popupNotifyMode(), 0u);
    EXPECT_TRUE(lines.contains("Disabling popup notify events mode: 0"));
}

TEST_F(PanelDeviceCommandTest, SetupFlipsToTheSetupPage)
{
    // The fixture project has no page of this name, so the test adds one. The page goes to the
    // panel by move, and the setup pointer is empty afterwards.
    auto setup = std::make_unique<Page>(timers);
    setup->setParameterNoScale(Page::PageName, "__setup", nullptr);
    setup->setParameterNoScale(Page::PageWidth, "800", nullptr);
    setup->setParameterNoScale(Page::PageHeight, "480", nullptr);
    setup->addState(std::make_unique<State>(setup.get()), 0);
    ASSERT_TRUE(panel->pageStore().addPage(std::move(setup)));
    run("SETU");
    ASSERT_NE(panel->currentPage(), nullptr);
    EXPECT_EQ(panel->currentPage()->getName(), "__setup");
}

struct BadRow {
    const char* name;
    std::string command;
    std::string logged;
};

class PanelBadDeviceCommandTest : public PanelDeviceCommandTest, public ::testing::WithParamInterface<BadRow> { };

// Checks the log line and also that nothing else came of the command: no platform call, no posted
// pointer event, and a display that is still awake.
TEST_P(PanelBadDeviceCommandTest, IsLoggedAndDropped)
{
    CategoryLogLines lines("command");
    run(GetParam().command);
    EXPECT_TRUE(lines.contains(GetParam().logged));
    EXPECT_TRUE(phal.calls.take().empty());
    EXPECT_TRUE(posted.take().empty());
    EXPECT_FALSE(panel->power().isDisplayInactive());
}

// Without its dash a command is not recognised at all, while "^GCE-on" is recognised and stops
// because the fixture has no recogniser. 99999 does not fit in 16 bits and must be refused as a
// coordinate, not cut down to a smaller one.
INSTANTIATE_TEST_SUITE_P(Commands, PanelBadDeviceCommandTest,
    ::testing::Values(BadRow { "HideSetupButtonNeedsItsDash", "^HSB1", "Command not found" },
        BadRow { "GesturesNeedTheirDash", "^GCEon", "Command not found" },
        BadRow { "GesturesWithoutARecogniser", "^GCE-on", "no gesture recogniser" },
        BadRow { "ButtonOperationWithoutParameters", "^DOP", "Page/button" },
        BadRow { "ButtonOperationWithGarbage", "^DOP-x,y,z", "Page/button" },
        BadRow { "MouseEventReportsAreUnhandled", "^MER-1,2,3,4", "unhandled command 184" },
        BadRow { "TouchWithAnOverflowingNumberIsRefused", "^VTP-1,99999,5", "invalid coordinates" }),
    rowName<BadRow>);

} // namespace

namespace {

// The panel's touches reach the recogniser it was given, and "^GCE" switches
// the recogniser's report to the master (only "on", "ON" and "1" enable it).
TEST_F(PanelDeviceCommandTest, TouchesFeedTheGestureRecogniserAndGceSwitchesItsReport)
{
    // The weights file does not exist, and the recogniser must still be ready. The straight stroke
    // below has to be recognised without it.
    auto made
        = std::make_unique<Gesture>(20, std::make_unique<GestureNet>("/nonexistent/gesture.weights"), 480, timers);
    ASSERT_EQ(made->getState(), Gesture::Ready);
    std::vector<std::pair<uint32_t, uint16_t>> buttons;
    int reports = 0;
    // The poster owns the event it is given, so it is deleted once its type and value are copied.
    // The cast to SensorEvent is unchecked and relies on the recogniser posting nothing else.
    made->setPoster([&](Event* event) {
        buttons.emplace_back(event->getType(), static_cast<SensorEvent*>(event)->getValue());
        delete event;
    });
    made->setReporter([&](uint16_t, uint16_t, uint16_t, uint16_t, int32_t, int32_t, int32_t) { ++reports; });
    // Taken before the move below, which empties made. The pointer stays usable because the panel
    // now keeps the recogniser.
    Gesture* gesture = made.get();
    panel->input().setGesture(std::move(made));

    run("^GCE-On");
    EXPECT_FALSE(gesture->reportsToMaster());
    run("^GCE-ON");
    EXPECT_TRUE(gesture->reportsToMaster());

    // A straight downward stroke at x 10, from y 100 to 400 in steps of 15. It runs to the left of
    // the "push" button, which begins at 100, so no button takes the touch.
    touch(Event::TouchPress, 10, 100);
    for (int y = 115; y < 400; y += 15)
        touch(Event::TouchMove, 10, y);
    touch(Event::TouchRelease, 10, 400);
    // The whole stroke counts as one gesture: one report to the master, then a press and a release
    // of external button 33.
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(buttons,
        (std::vector<std::pair<uint32_t, uint16_t>> {
            { Event::ExtButtonPress, 33 }, { Event::ExtButtonRelease, 33 } }));
}

} // namespace
