// USB keyboards and mice through the scan: nodes under the test's system root
// (pseudo-terminals the test feeds, described by the root's sysfs files, or
// real uinput devices where the kernel has them) are found, classified and
// read; their keys and motion reach the application's queue.
#include "command/KeyCodeMap.h"
#include "core/App.h"
#include "event/KeyboardEvent.h"
#include "event/MouseEvent.h"
#include "event/StringCommandDispatcher.h"
#include "input/CalibratedTouchHandler.h"
#include "input/DeviceWrangler.h"
#include "input/InputManager.h"
#include "input/MouseHandler.h"
#include "input/USBInputManager.h"
#include "input/USBTouchHandler.h"
#include "phal/PHALKeeper.h"
#include "support/Eventually.h"
#include "support/FakePhal.h"
#include "support/LineCollector.h"
#include "support/PtyEventDevice.h"
#include "support/StartedThreadLine.h"
#include "support/TempSysRoot.h"
#include "support/UinputKeyboard.h"

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// The command language's key codes, as the program hands them in.
const KeyCodeMap keyCodes;

using Clock = std::chrono::steady_clock;

// One row of the name table. `name` becomes the suffix of the generated test's name, so it must be
// unique within the table and hold only letters, digits and underscores; `device` is the text that
// gets classified.
struct NameRow {
    const char* name;
    const char* device;
    USBInputManager::Kind kind;
};

class ClassifyByName : public ::testing::TestWithParam<NameRow> { };

TEST_P(ClassifyByName, TheFirstMatchingWordDecides)
{
    EXPECT_EQ(USBInputManager::classifyByName(GetParam().device), GetParam().kind);
}

// The order of the rules decides, not the order of the words in the name: "Combo Keyboard and
// Mouse" says keyboard first and still counts as a mouse. The capitals in "SWIPE READER" and
// "TrackPad" show that case does not matter, and a name without a known word gives None, which
// leaves the choice to the capabilities.
INSTANTIATE_TEST_SUITE_P(Input, ClassifyByName,
    ::testing::Values(NameRow { "Keyboard", "Logitech USB Keyboard", USBInputManager::Kind::Keyboard },
        NameRow { "MouseBeforeKeyboard", "Combo Keyboard and Mouse", USBInputManager::Kind::Mouse },
        NameRow { "SwipeReaderInCapitals", "MAG-TEK USB SWIPE READER", USBInputManager::Kind::Keyboard },
        NameRow { "Trackpad", "Apple TrackPad", USBInputManager::Kind::Mouse },
        NameRow { "NothingSaid", "Power Button", USBInputManager::Kind::None }),
    [](const auto& info) { return info.param.name; });

struct NumberRow {
    const char* name;
    const char* path;
    int number;
};

class EventDeviceNumber : public ::testing::TestWithParam<NumberRow> { };

TEST_P(EventDeviceNumber, IsTheWholeNumberAtTheEnd)
{
    EXPECT_EQ(DeviceWrangler::eventDeviceNumber(GetParam().path), GetParam().number);
}

// The digits at the end are read as one number, so "event12" gives 12 and not 2. Zero is a valid
// device number, which is why a path without a number answers -1.
INSTANTIATE_TEST_SUITE_P(Input, EventDeviceNumber,
    ::testing::Values(NumberRow { "Single", "/dev/input/event0", 0 },
        NumberRow { "TwoDigits", "/dev/input/event12", 12 }, NumberRow { "None", "/dev/input/mice", -1 },
        NumberRow { "Empty", "", -1 }),
    [](const auto& info) { return info.param.name; });

// The parts of a KeyboardEvent that the tests compare, copied out so that the event itself can be
// deleted first. Rows are written as bare brace lists, so the order of the fields matters.
struct Key {
    Event::EventType type;
    uint32_t code;
    uint8_t ascii;
    uint8_t meta;
    bool operator==(const Key&) const = default;
};

// Found by the test framework when a comparison fails. The character is printed as a number
// because a uint8_t would come out as a raw byte: a shifted A press reads "down 30 '65' m2". The
// stream is set back to decimal because the hex setting would otherwise stick.
std::ostream& operator<<(std::ostream& out, const Key& k)
{
    return out << (k.type == Event::KeyDown ? "down " : "up ") << k.code << " '" << int(k.ascii) << "' m" << std::hex
               << int(k.meta) << std::dec;
}

// Gives each test an application with its own event queue and a USB manager that has opened
// nothing yet. Devices are locals of the test body, so they are gone before TearDown runs; a test
// that ends a reader itself has to wait for it, since readers run beside the test.
class USBInput : public SysRootTest {
protected:
    void SetUp() override { App::m_pInstance = &app; }
    void TearDown() override
    {
        // Stopped while the application instance is still set, because what the readers read goes
        // to its queue. The size sources are static and would carry over into the next test if
        // they were not cleared here.
        usb.stop();
        App::m_pInstance = nullptr;
        MouseHandler::setScreenSizeSource(nullptr);
        MouseHandler::setPanelSize(nullptr);
    }

    // The events queued once count have come (bounded).
    std::vector<Event*> take(size_t count)
    {
        // The result of the wait is ignored: after a timeout the list is simply shorter, and the
        // caller's comparison reports it. The loop below empties the whole queue, so the list can
        // also be longer than count. The caller owns the events and deletes them.
        eventually([&] { return app.queuedEventCount() >= static_cast<int>(count); });
        std::vector<Event*> out;
        while (app.queuedEventCount() > 0)
            out.push_back(app.getNextEvent());
        return out;
    }
    // `count` is the number of queued events of any type, not of keys. Other events are left out
    // of the result but still deleted.
    std::vector<Key> takeKeys(size_t count)
    {
        std::vector<Key> keys;
        for (Event* event : take(count)) {
            if (auto* key = dynamic_cast<KeyboardEvent*>(event))
                keys.push_back({ key->getType(), key->getKeyCode(), key->getCharacter(), key->getModifiers() });
            delete event;
        }
        return keys;
    }

    // Declared before the manager so that it is destroyed after it.
    App app;
    USBInputManager usb;
};

constexpr Event::EventType D = Event::KeyDown, U = Event::KeyUp;

TEST_F(USBInput, AKeyboardIsFoundAndShiftAGives65)
{
    // The node and its sysfs description must exist before the pass that should find them. The 3
    // is the event number, the same one that deviceInUse is asked about.
    PtyEventDevice keyboard(sysroot, 3, "Virtual USB Keyboard");
    ASSERT_TRUE(keyboard.ok());
    usb.scanOnce();
    ASSERT_EQ(usb.keyboardCount(), 1);
    EXPECT_TRUE(usb.deviceInUse(3));
    // Eight records, of which four are key events. The modifiers are updated before an event is
    // posted: the Shift press already carries 0x02 and its release carries 0. Shift has no
    // character of its own and reports 255, while A gives 65 instead of 97 because Shift is held.
    keyboard.write(
        { { EV_MSC, MSC_SCAN, 0x700e1 }, { EV_KEY, KEY_LEFTSHIFT, 1 }, { EV_SYN, SYN_REPORT, 0 }, { EV_KEY, KEY_A, 1 },
            { EV_SYN, SYN_REPORT, 0 }, { EV_KEY, KEY_A, 0 }, { EV_KEY, KEY_LEFTSHIFT, 0 }, { EV_SYN, SYN_REPORT, 0 } });
    // Only key events count: the scan code and the reports post nothing.
    EXPECT_EQ(takeKeys(4),
        (std::vector<Key> { { D, KEY_LEFTSHIFT, 255, 0x02 }, { D, KEY_A, 65, 0x02 }, { U, KEY_A, 65, 0x02 },
            { U, KEY_LEFTSHIFT, 255, 0 } }));
}

// The platform whose input manager the hot keys reach.
class ManagerPhal : public FakePhal {
public:
    InputManager* getInputManager() override { return &manager; }
    InputManager manager;
};

TEST_F(USBInput, CtrlAltTwoOnAUsbKeyboardSwitchesTheModesOnceAllKeysAreUp)
{
    ManagerPhal phal;
    // The manager is set up and the platform installed before the scan, so both are in place when
    // the first key is read.
    phal.manager.setupPassThrough(&keyCodes, StringCommandDispatcher::getInstance());
    PHALKeeper::getInstance()->setPhal(&phal);
    PtyEventDevice keyboard(sysroot, 3, "Virtual USB Keyboard");
    ASSERT_TRUE(keyboard.ok());
    usb.scanOnce();
    ASSERT_EQ(usb.keyboardCount(), 1);
    // Five of these seven records are key events, which is what take(5) waits for. Ctrl is left
    // down on purpose, so that its release alone, written further down, makes the switch.
    keyboard.write({ { EV_KEY, KEY_LEFTCTRL, 1 }, { EV_KEY, KEY_LEFTALT, 1 }, { EV_KEY, KEY_2, 1 },
        { EV_SYN, SYN_REPORT, 0 }, { EV_KEY, KEY_2, 0 }, { EV_KEY, KEY_LEFTALT, 0 }, { EV_SYN, SYN_REPORT, 0 } });
    // Ctrl still held: nothing yet.
    for (Event* e : take(5))
        delete e;
    int value = -1;
    EXPECT_EQ(phal.manager.getMouseMode(&value), 1);
    keyboard.write({ { EV_KEY, KEY_LEFTCTRL, 0 }, { EV_SYN, SYN_REPORT, 0 } });
    for (Event* e : take(1))
        delete e;
    EXPECT_EQ(phal.manager.getMouseMode(&value), 2);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(phal.manager.getKeyboardMode(&value), 2);
    EXPECT_EQ(value, 2);
    // The platform is a local and dies with this body, before TearDown runs, so the reader is
    // stopped here and the pointer to the platform cleared afterwards. TearDown then calls stop a
    // second time.
    usb.stop();
    PHALKeeper::getInstance()->setPhal(nullptr);
}

TEST_F(USBInput, EveryKeyRewritesTheLedsAndCapsLockLightsItsOwn)
{
    PtyEventDevice keyboard(sysroot, 4, "Virtual USB Keyboard");
    ASSERT_TRUE(keyboard.ok());
    usb.scanOnce();
    ASSERT_EQ(usb.keyboardCount(), 1);
    keyboard.write({ { EV_KEY, KEY_CAPSLOCK, 1 }, { EV_SYN, SYN_REPORT, 0 } });
    // The pseudo-terminal works both ways: what the reader writes to its device comes back here.
    // One key press yields three LED records, in the order caps, scroll, num, including those that
    // did not change.
    auto leds = keyboard.readBack(3, std::chrono::seconds(10));
    ASSERT_EQ(leds.size(), 3u);
    EXPECT_EQ(leds[0].type, EV_LED);
    EXPECT_EQ(leds[0].code, LED_CAPSL);
    EXPECT_EQ(leds[0].value, 1);
    EXPECT_EQ(leds[1].code, LED_SCROLLL);
    EXPECT_EQ(leds[1].value, 0);
    EXPECT_EQ(leds[2].code, LED_NUML);
    EXPECT_EQ(leds[2].value, 0);
    keyboard.write({ { EV_KEY, KEY_NUMLOCK, 1 }, { EV_SYN, SYN_REPORT, 0 } });
    leds = keyboard.readBack(3, std::chrono::seconds(10));
    ASSERT_EQ(leds.size(), 3u);
    // Caps lock is still lit although this press was num lock: the state is kept between keys and
    // written out in full each time.
    EXPECT_EQ(leds[0].value, 1);
    EXPECT_EQ(leds[2].value, 1);
    for (Event* e : take(2))
        delete e;
}

TEST_F(USBInput, AnUnplugEndsTheReaderAndFreesItsNumber)
{
    auto keyboard = std::make_unique<PtyEventDevice>(sysroot, 5, "Virtual USB Keyboard");
    ASSERT_TRUE(keyboard->ok());
    usb.scanOnce();
    ASSERT_EQ(usb.keyboardCount(), 1);
    keyboard->unplug();
    // The reader ends on its own thread, so both effects are polled for. The number has to be free
    // as well, since a pass skips numbers in use and would not find the keyboard plugged in again.
    EXPECT_TRUE(eventually([&] { return usb.keyboardCount() == 0 && !usb.deviceInUse(5); }));
    // Plugged in again on the same number: a new reader on the next pass.
    PtyEventDevice again(sysroot, 5, "");
    ASSERT_TRUE(again.ok());
    usb.scanOnce();
    EXPECT_EQ(usb.keyboardCount(), 1);
}

TEST_F(USBInput, NumbersInUseAreNeverOpened)
{
    PtyEventDevice keyboard(sysroot, 0, "Virtual USB Keyboard");
    ASSERT_TRUE(keyboard.ok());
    // Marked by hand before the pass, as if something else held the device: the keyboard is there
    // and has a telling name, yet it gets no reader.
    usb.setDeviceInUse(0, true);
    usb.scanOnce();
    EXPECT_EQ(usb.keyboardCount(), 0);
    EXPECT_FALSE(usb.deviceInUse(40));
    // Number 40 lies outside the range that is tracked: setting it changes nothing, and asking for
    // it answers false.
    usb.setDeviceInUse(40, true);
    EXPECT_FALSE(usb.deviceInUse(40));
}

// `rel`, `key` and `abs` are the texts of the sysfs capability files: bitmaps in hexadecimal
// words, the highest word first. The three numbers are the readers expected, at most one of them
// being 1.
struct CapabilityRow {
    const char* name;
    const char* rel;
    const char* key;
    const char* abs;
    int keyboards;
    int mice;
    int touches;
};

// The fixture is already a test class, so only the parameter interface is added; TestWithParam
// would bring in a second test base.
class USBCapabilities : public USBInput, public ::testing::WithParamInterface<CapabilityRow> { };

TEST_P(USBCapabilities, DecideWhenTheNameSaysNothing)
{
    const CapabilityRow& row = GetParam();
    PtyEventDevice device(sysroot, 6, "Generic HID");
    ASSERT_TRUE(device.ok());
    const std::string caps = "/sys/class/input/event6/device/capabilities/";
    // Written after the device has been created and before the scan reads them, each with the
    // newline that sysfs puts at the end.
    sysroot.write(caps + "rel", std::string(row.rel) + "\n");
    sysroot.write(caps + "key", std::string(row.key) + "\n");
    sysroot.write(caps + "abs", std::string(row.abs) + "\n");
    usb.scanOnce();
    EXPECT_EQ(usb.keyboardCount(), row.keyboards);
    EXPECT_EQ(usb.mouseReaderCount(), row.mice);
    EXPECT_EQ(dynamic_cast<USBTouchHandler*>(usb.getTouchHandler()) != nullptr, row.touches == 1);
    // The number stays taken only when something reads the device. One that is neither keyboard,
    // mouse nor touch screen must leave it free.
    EXPECT_EQ(usb.deviceInUse(6), row.keyboards + row.mice + row.touches > 0);
}

// Relative axes are looked at before keys: the pointing stick row has bit 3 set in its lowest key
// word (...fffe) and is still a mouse because `rel` is not 0. Without relative axes that same bit
// makes a keyboard. The buttons-only row has a lowest key word of 0, so bit 3 is clear and nothing
// is opened for good.
INSTANTIATE_TEST_SUITE_P(Input, USBCapabilities,
    ::testing::Values(CapabilityRow { "RelativeAxesAreAMouse", "103", "70000 0 0 0 0", "0", 0, 1, 0 },
        CapabilityRow { "KeyThreeIsAKeyboard", "0", "1 fffffffffffffff0 ffffffffffffffff", "0", 1, 0, 0 },
        CapabilityRow { "PointingStickKeyboardIsAMouse", "3", "fffffffffffffffe", "0", 0, 1, 0 },
        CapabilityRow { "ButtonsOnlyAreFreedAgain", "0", "10000000000000 0", "0", 0, 0, 0 },
        CapabilityRow { "AbsoluteAxesAreATouchScreen", "0", "400 0 0 0 0 0", "3", 0, 0, 1 }),
    [](const auto& info) { return info.param.name; });

// Without screen size settings the pointer stays on the loaded project's
// screen, not the platform's.
TEST_F(USBInput, AnUnsetScreenSizeClampsToTheLoadedProject)
{
    // Only the panel size is given and no screen size source, so the clamp has to fall back on it.
    // A move of 5000 each way then ends at 1023 and 599, the last pixel of 1024 by 600.
    MouseHandler::setPanelSize([](int* w, int* h) { *w = 1024, *h = 600; });
    PtyEventDevice mouse(sysroot, 7, "Virtual USB Mouse");
    ASSERT_TRUE(mouse.ok());
    usb.scanOnce();
    ASSERT_EQ(usb.mouseReaderCount(), 1);
    for (Event* e : take(1))
        delete e;
    mouse.write({ { EV_REL, REL_X, 5000 }, { EV_REL, REL_Y, 5000 }, { EV_SYN, SYN_REPORT, 0 } });
    std::vector<EventPoint> points;
    // X and Y each post a move of their own, so only the second point has both axes clamped.
    for (Event* e : take(2)) {
        if (auto* m = dynamic_cast<MouseEvent*>(e))
            points.push_back(m->getPoint());
        delete e;
    }
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].x, 1023);
    EXPECT_EQ(points[1].y, 599);
    // The reader posts a last event as it ends. Waiting for the end and taking that event here
    // keeps it from being left in the queue undeleted.
    mouse.unplug();
    ASSERT_TRUE(eventually([&] { return usb.mouseReaderCount() == 0; }));
    for (Event* e : take(1))
        delete e;
}

TEST_F(USBInput, AMouseMovesTheSharedPointerOncePerValue)
{
    MouseHandler::setScreenSizeSource([](int* w, int* h) { *w = 800, *h = 480; });
    PtyEventDevice mouse(sysroot, 7, "Virtual USB Mouse");
    ASSERT_TRUE(mouse.ok());
    usb.scanOnce();
    ASSERT_EQ(usb.mouseReaderCount(), 1);
    // The reader homes the pointer first.
    std::vector<Event*> homed = take(1);
    ASSERT_EQ(homed.size(), 1u);
    for (Event* e : homed)
        delete e;
    // Eight records make four events: each relative value posts at once instead of being gathered
    // up to the report, the repeated press is dropped, and the reports post nothing.
    mouse.write({ { EV_REL, REL_X, 5 }, { EV_REL, REL_Y, 3 }, { EV_SYN, SYN_REPORT, 0 }, { EV_KEY, BTN_LEFT, 1 },
        { EV_KEY, BTN_LEFT, 1 }, { EV_SYN, SYN_REPORT, 0 }, { EV_REL, REL_X, -5000 }, { EV_SYN, SYN_REPORT, 0 } });
    // A mouse event reduced to what is compared: `point` is the pointer after the move, `step` the
    // motion as the device sent it.
    struct Move {
        Event::EventType type;
        EventPoint point;
        EventPoint step;
        uint32_t buttons;
        bool operator==(const Move&) const = default;
    };
    std::vector<Move> moves;
    for (Event* e : take(4)) {
        if (auto* m = dynamic_cast<MouseEvent*>(e))
            moves.push_back({ m->getType(), m->getPoint(), m->getSecondPoint(), m->getButtons() });
        delete e;
    }
    ASSERT_EQ(moves.size(), 4u);
    // The extra parentheses keep the commas inside the braces from splitting the macro's argument.
    EXPECT_TRUE((moves[0] == Move { Event::MouseMove, { 5, 0, 0 }, { 5, 0, 0 }, 0 }));
    EXPECT_TRUE((moves[1] == Move { Event::MouseMove, { 5, 3, 0 }, { 0, 3, 0 }, 0 }));
    // The second press of a held button posts nothing.
    EXPECT_TRUE((moves[2] == Move { Event::MousePress, { 5, 3, 0 }, { 0, 0, 0 }, 1 }));
    // The position is clamped but the step is not: from x 5, a motion of -5000 stops at 0 and
    // still reports -5000. The held button shows in the move as well.
    EXPECT_TRUE((moves[3] == Move { Event::MouseMove, { 0, 3, 0 }, { -5000, 0, 0 }, 1 }));
    // Unplugged with the button held: a last release that still holds it.
    mouse.unplug();
    ASSERT_TRUE(eventually([&] { return usb.mouseReaderCount() == 0; }));
    std::vector<Event*> last = take(1);
    ASSERT_EQ(last.size(), 1u);
    auto* release = dynamic_cast<MouseEvent*>(last[0]);
    ASSERT_NE(release, nullptr);
    EXPECT_EQ(release->getType(), Event::MouseRelease);
    EXPECT_EQ(release->getButtons(), 1u);
    delete last[0];
}

// A touch screen becomes the manager's own touch handler, read on its touch
// thread: its touches post, the manager's calibration starts on it, its end
// (unplugged) flags the touch driver as failed, and the next device the scan
// opens clears the flag; the screen plugged back in takes over again.
TEST_F(USBInput, ATouchScreenIsTheManagersTouchHandlerUntilUnpluggedAndAgainWhenReplugged)
{
    auto screen = std::make_unique<PtyEventDevice>(sysroot, 8, "Generic HID");
    ASSERT_TRUE(screen->ok());
    sysroot.write("/sys/class/input/event8/device/capabilities/abs", "3\n");
    usb.scanOnce();
    // The manager owns this handler and drops it in a pass after the unplug, so the pointer is not
    // used from there on.
    auto* touch = dynamic_cast<USBTouchHandler*>(usb.getTouchHandler());
    ASSERT_NE(touch, nullptr);
    EXPECT_EQ(touch->deviceNumber(), 8);
    EXPECT_NE(touch->touchThreadId(), 0u) << "read on the manager's touch thread";
    // The screen's size, which the settings would give (set before the
    // first touch, which is when the thread looks).
    touch->setGeometrySource([] { return TouchGeometry { 800, 480, 0, 0, 0 }; });
    // Must exist before the touch is written, or the trace line could pass before anyone collects
    // it.
    LineCollector lines;
    screen->write({ { EV_ABS, ABS_X, 40 }, { EV_ABS, ABS_Y, 30 }, { EV_KEY, BTN_TOUCH, 1 }, { EV_SYN, SYN_REPORT, 0 },
        { EV_KEY, BTN_TOUCH, 0 }, { EV_SYN, SYN_REPORT, 0 } });
    std::vector<Event::EventType> types;
    for (Event* e : take(2)) {
        if (dynamic_cast<MouseEvent*>(e))
            types.push_back(e->getType());
        delete e;
    }
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.front(), Event::TouchPress);
    // Each position read is traced on the debug log with the handler's address.
    char traced[64];
    // The text needs at most 51 bytes: 33 up to the bracket, 16 hexadecimal digits, the closing
    // bracket and the terminator.
    std::snprintf(
        traced, sizeof traced, "USBTouchHandler::extractPosition[%lx]", reinterpret_cast<unsigned long>(touch));
    EXPECT_FALSE(lines.with(traced).empty());
    // Started on the manager and observed on the handler, which shows that the manager passes the
    // call on. It is cancelled again before the screen is unplugged.
    usb.startCalibration();
    EXPECT_TRUE(touch->calibrationProcedure().running());
    usb.cancelCalibration();

    // Unplugged: the thread ends as a failed driver; the next pass frees the
    // number and the screen plugged in again is found anew.
    screen->unplug();
    ASSERT_TRUE(eventually([&] { return usb.touchDriverFailed(); }));
    // The scan is repeated inside the wait because the failure flag alone does not mean the
    // handler is gone and its number free; it takes a pass to clear them away.
    ASSERT_TRUE(eventually([&] {
        usb.scanOnce();
        return usb.getTouchHandler() == nullptr && !usb.deviceInUse(8);
    }));
    screen = std::make_unique<PtyEventDevice>(sysroot, 8, "");
    ASSERT_TRUE(screen->ok());
    usb.scanOnce();
    EXPECT_NE(dynamic_cast<USBTouchHandler*>(usb.getTouchHandler()), nullptr);
    EXPECT_FALSE(usb.touchDriverFailed()) << "opening a device clears the flag";
}

TEST_F(USBInput, TheScanThreadFindsAKeyboardPluggedInLaterWithinOnePass)
{
    Logger::Instance()->Enable("input");
    LineCollector lines;
    usb.startScanDevicesThread();
    // Linux keeps at most 15 characters of a thread's name, so "startScanDevicesThread" is cut to
    // "startScanDevice".
    EXPECT_EQ(startedThreadsName(lines.lines(), "startScanDevicesThread"), "startScanDevice");
    // Gives the thread time for a pass without any device, so that the keyboard has to be found by
    // a later one.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    PtyEventDevice keyboard(sysroot, 9, "Virtual USB Keyboard");
    ASSERT_TRUE(keyboard.ok());
    const auto plugged = Clock::now();
    ASSERT_TRUE(eventually([&] { return usb.keyboardCount() == 1; }));
    // One pause and one pass; the margin covers a loaded machine.
    EXPECT_LT(Clock::now() - plugged, std::chrono::milliseconds(USBInputManager::c_scanPauseMs + 2000));
}

TEST_F(USBInput, AUinputKeyboardTypesThroughTheScan)
{
    UinputKeyboard keyboard(sysroot, 2);
    if (!keyboard.ok())
        GTEST_SKIP() << "/dev/uinput is not usable here; the pseudo-terminal devices cover the same path";
    usb.scanOnce();
    ASSERT_EQ(usb.keyboardCount(), 1);
    // Neither key is released, so exactly two events are expected. Shift is still down when A
    // arrives, which gives 65 with modifier 0x02, as on the pseudo-terminal.
    keyboard.key(KEY_LEFTSHIFT, 1);
    keyboard.key(KEY_A, 1);
    std::vector<Key> keys = takeKeys(2);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1], (Key { D, KEY_A, 65, 0x02 }));
}

} // namespace
