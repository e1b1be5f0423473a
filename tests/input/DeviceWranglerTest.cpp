// The board's event devices and their poll loop: recorded event streams in
// FIFOs under the test's system root become the microcontroller packets the
// devices hand on, once per report; an unplugged device is set aside at
// once and never spins the loop; the multi-touch screen's contacts 1 to 3
// reach the application through the loop and the touch path.
#include "input/DeviceWrangler.h"
#include "PostedTouches.h"
#include "core/App.h"
#include "input/EventDeviceTouchHandler.h"
#include "input/ExtButtonDevice.h"
#include "input/InputManager.h"
#include "input/InputPacketSink.h"
#include "input/MtTouchDevice.h"
#include "input/MtTouchHandler.h"
#include "input/StubInputDevice.h"
#include "input/TouchInputDevice.h"
#include "input/USBInputManager.h"
#include "phal/NvData.h"
#include "support/Eventually.h"
#include "support/MemoryNvStore.h"
#include "support/PtyEventDevice.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Packet = std::array<uint8_t, 8>;

class RecordingSink : public InputPacketSink {
public:
    bool parse(const uint8_t* packet) override
    {
        std::lock_guard lock(m_mutex);
        parsed.push_back(copy(packet));
        return true;
    }
    bool processTouchPacket(const uint8_t* packet) override
    {
        std::lock_guard lock(m_mutex);
        touches.push_back(copy(packet));
        if (touch)
            touch->processTouchPacket(packet);
        return true;
    }
    static Packet copy(const uint8_t* p)
    {
        Packet out;
        std::copy(p, p + 8, out.begin());
        return out;
    }
    std::vector<Packet> parsed;
    std::vector<Packet> touches;
    CalibratedTouchHandler* touch = nullptr;

private:
    std::mutex m_mutex;
};

class Devices : public SysRootTest {
protected:
    void SetUp() override
    {
        App::m_pInstance = &app;
        ::mkdir(sysroot.path("/dev/input").c_str(), 0755);
    }
    void TearDown() override { App::m_pInstance = nullptr; }

    // A FIFO node "/dev/input/eventN"; the test's end stays open for writing.
    std::string node(int number)
    {
        const std::string path = "/dev/input/event" + std::to_string(number);
        EXPECT_EQ(::mkfifo(sysroot.path(path).c_str(), 0600), 0);
        return path;
    }
    int writer(const std::string& path)
    {
        int fd = ::open(sysroot.path(path).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        return fd;
    }
    static void write(int fd, const std::vector<Ev>& events)
    {
        std::vector<uint8_t> bytes(events.size() * InputEventRecord::c_size);
        for (size_t i = 0; i < events.size(); ++i) {
            InputEventRecord r;
            r.type = events[i].type;
            r.code = events[i].code;
            r.value = events[i].value;
            r.encode(bytes.data() + i * InputEventRecord::c_size);
        }
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    App app;
    RecordingSink sink;
};

constexpr Ev syn { EV_SYN, SYN_REPORT, 0 };
constexpr Ev msc { EV_MSC, MSC_SCAN, 0x90001 };

struct ButtonRow {
    const char* name;
    std::vector<Ev> events;
    std::vector<Packet> parsed;
};

class Buttons : public Devices, public ::testing::WithParamInterface<ButtonRow> { };

TEST_P(Buttons, KeysBecomeOnePacketPerReport)
{
    const std::string path = node(0);
    const int fd = writer(path);
    ExtButtonDevice device(path, &sink);
    device.setPositionSwitchQuery([] { return false; });
    ASSERT_TRUE(device.openDev());
    write(fd, GetParam().events);
    EXPECT_TRUE(device.readInput());
    EXPECT_EQ(sink.parsed, GetParam().parsed);
    ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Input, Buttons,
    ::testing::Values(ButtonRow { "SensorButton", { { EV_KEY, 256, 1 }, syn }, { { 'E', 1, 0, 0, 0, 0, 0, 0 } } },
        ButtonRow { "ScanCodesAddNoDuplicate", { msc, { EV_KEY, 256, 1 }, msc, syn, msc, syn },
            { { 'E', 1, 0, 0, 0, 0, 0, 0 } } },
        ButtonRow { "SwitchReleasedIsFlippedUp", { { EV_KEY, 337, 0 }, syn }, { { 'P', 0, 1, 0, 0, 0, 0, 0 } } },
        ButtonRow { "SwitchPressedIsDown", { { EV_KEY, 337, 1 }, syn }, { { 'P', 0, 0, 0, 0, 0, 0, 0 } } },
        ButtonRow { "UnknownKeySendsNothing", { { EV_KEY, 30, 1 }, syn }, {} },
        ButtonRow { "ReportsAloneSendNothing", { msc, syn, syn }, {} }),
    [](const auto& info) { return info.param.name; });

TEST_F(Devices, AShortReadOfButtonsFailsAndNothingReadSucceeds)
{
    const std::string path = node(0);
    const int fd = writer(path);
    ExtButtonDevice device(path, &sink);
    device.setPositionSwitchQuery([] { return false; });
    ASSERT_TRUE(device.openDev());
    EXPECT_TRUE(device.readInput());
    ASSERT_EQ(::write(fd, "0123456789", 10), 10);
    EXPECT_FALSE(device.readInput());
    EXPECT_TRUE(sink.parsed.empty());
    ::close(fd);
}

struct TouchRow {
    const char* name;
    std::vector<Ev> events;
    std::vector<Packet> touches;
};

class SingleTouch : public Devices, public ::testing::WithParamInterface<TouchRow> { };

TEST_P(SingleTouch, ReportsHandTheTouchPacketOn)
{
    const std::string path = node(1);
    const int fd = writer(path);
    TouchInputDevice device(path, &sink);
    ASSERT_TRUE(device.openDev());
    write(fd, GetParam().events);
    EXPECT_TRUE(device.readInput());
    EXPECT_EQ(sink.touches, GetParam().touches);
    ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Input, SingleTouch,
    ::testing::Values(TouchRow { "PressAtAPoint",
                          { { EV_ABS, ABS_X, 0x1234 }, { EV_ABS, ABS_Y, 0x0456 }, { EV_KEY, BTN_TOUCH, 1 }, syn },
                          { { 'T', 1, 0x12, 0x34, 0x04, 0x56, 0, 0 } } },
        TouchRow { "LightPressureIsHeldBack", { { EV_KEY, BTN_TOUCH, 1 }, { EV_ABS, ABS_PRESSURE, 50 }, syn }, {} },
        TouchRow { "FirmPressurePasses", { { EV_KEY, BTN_TOUCH, 1 }, { EV_ABS, ABS_PRESSURE, 150 }, syn },
            { { 'T', 1, 0, 0, 0, 0, 0, 0 } } },
        TouchRow { "ZeroPressurePasses", { { EV_ABS, ABS_PRESSURE, 0 }, syn }, { { 'T', 0, 0, 0, 0, 0, 0, 0 } } },
        TouchRow {
            "ScanCodesAddNoPacket", { msc, { EV_KEY, BTN_TOUCH, 1 }, msc, syn }, { { 'T', 1, 0, 0, 0, 0, 0, 0 } } }),
    [](const auto& info) { return info.param.name; });

TEST_F(Devices, AMultiTouchContactBecomesItsPacket)
{
    const std::string path = node(1);
    const int fd = writer(path);
    MtTouchDevice device(path, &sink);
    ASSERT_TRUE(device.openDev());
    write(fd,
        { { EV_ABS, ABS_MT_SLOT, 1 }, { EV_ABS, ABS_MT_TRACKING_ID, 7 }, { EV_ABS, ABS_MT_POSITION_X, 300 },
            { EV_ABS, ABS_MT_POSITION_Y, 200 }, { EV_ABS, ABS_MT_TOUCH_MAJOR, 9 }, syn });
    EXPECT_TRUE(device.readInput());
    ASSERT_FALSE(sink.touches.empty());
    EXPECT_EQ(sink.touches.back(), (Packet { 'T', 1, 1, 44, 0, 200, 0, 2 }));
    ::close(fd);
}

TEST_F(Devices, SetupKeepsTheDevicesThatOpen)
{
    const std::string buttons = node(0);
    DeviceWrangler wrangler(&sink);
    wrangler.setup({ { InputDevice::ExtButton, buttons }, { InputDevice::MultiTouch, "/dev/input/event1" },
        { 8, "/dev/input/event2" } });
    EXPECT_EQ(wrangler.deviceCount(), 1);
    EXPECT_EQ(wrangler.getTouchFd(), -1);
}

TEST_F(Devices, TheLaterTouchScreenGivesTheTouchDescriptor)
{
    const std::string first = node(1), second = node(12);
    DeviceWrangler wrangler(&sink);
    wrangler.setup({ { InputDevice::Touch, first }, { InputDevice::Touch, second } });
    ASSERT_EQ(wrangler.deviceCount(), 2);
    EXPECT_NE(wrangler.getTouchFd(), -1);
    // The numbers are whole: "event12" is 12, not 2.
    USBInputManager usb;
    wrangler.registerUsbExceptions(usb);
    EXPECT_TRUE(usb.deviceInUse(1));
    EXPECT_TRUE(usb.deviceInUse(12));
    EXPECT_FALSE(usb.deviceInUse(2));
}

TEST_F(Devices, AnEmptyLoopEndsAtOnce)
{
    DeviceWrangler wrangler(&sink);
    EXPECT_EQ(wrangler.manage(), -1);
    EXPECT_EQ(wrangler.addDevice(nullptr), -1);
}

// The loop on its own thread, stopped and joined at the end.
class Loop {
public:
    explicit Loop(DeviceWrangler& wrangler)
        : m_wrangler(wrangler)
        , m_thread([this] { m_result = m_wrangler.manage(); })
    {
    }
    ~Loop()
    {
        m_wrangler.stop();
        m_thread.join();
    }
    int result() const { return m_result.load(); }

private:
    DeviceWrangler& m_wrangler;
    std::atomic<int> m_result { 1 };
    std::thread m_thread;
};

TEST_F(Devices, AnUnpluggedDeviceIsSetAsideWithinOnePollAndNeverSpins)
{
    PtyEventDevice buttons(sysroot, 0, "");
    ASSERT_TRUE(buttons.ok());
    DeviceWrangler wrangler(&sink);
    wrangler.setup({ { InputDevice::ExtButton, buttons.systemPath() } });
    ASSERT_EQ(wrangler.deviceCount(), 1);
    Loop loop(wrangler);
    buttons.write({ { EV_KEY, 256, 1 }, syn });
    ASSERT_TRUE(eventually([&] { return sink.parsed.size() == 1; }));
    // A stub that has data cannot read it: it is set aside, not polled again.
    const std::string light = node(2);
    const int lightWriter = writer(light);
    auto stub = std::make_unique<StubInputDevice>(InputDevice::Light, "LightInputDevice", light, &sink);
    ASSERT_TRUE(stub->openDev());
    wrangler.addDevice(std::move(stub));
    write(lightWriter, { syn });
    EXPECT_TRUE(eventually([&] { return wrangler.deviceCount() == 1; }));
    ::close(lightWriter);
    // Unplugged: the hang-up sets the buttons aside.
    buttons.unplug();
    EXPECT_TRUE(eventually([&] { return wrangler.deviceCount() == 0; }));
    const long rounds = wrangler.rounds();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LE(wrangler.rounds() - rounds, 2) << "the loop spins";
    EXPECT_EQ(loop.result(), 1);
}

TEST_F(Devices, TheLoopsContactsOneToThreeReachTheApplication)
{
    const std::string screen = node(1);
    const int fd = writer(screen);
    auto* handler = new MtTouchHandler("/dev/input/event9");
    handler->setGeometrySource([] { return TouchGeometry { 800, 480, 0, 0, 0 }; });
    std::unique_ptr<MtTouchHandler> owner(handler);
    sink.touch = handler;
    DeviceWrangler wrangler(&sink);
    wrangler.setup({ { InputDevice::MultiTouch, screen } });
    ASSERT_EQ(wrangler.deviceCount(), 1);
    Loop loop(wrangler);
    std::vector<Ev> down;
    for (int slot = 0; slot < 3; ++slot) {
        down.push_back({ EV_ABS, ABS_MT_SLOT, slot });
        down.push_back({ EV_ABS, ABS_MT_TRACKING_ID, 10 + slot });
        down.push_back({ EV_ABS, ABS_MT_POSITION_X, 100 * (slot + 1) });
        down.push_back({ EV_ABS, ABS_MT_POSITION_Y, 50 });
        down.push_back({ EV_ABS, ABS_MT_TOUCH_MAJOR, 5 });
    }
    down.push_back(syn);
    write(fd, down);
    const std::vector<Posted> posted = takePosted(app, 3);
    EXPECT_EQ(
        posted, (std::vector<Posted> { { P, { 100, 50, 1 }, 1 }, { P, { 200, 50, 2 }, 1 }, { P, { 300, 50, 3 }, 1 } }));
    ::close(fd);
}

// A resistive single-touch screen (a board that needs calibration): moves
// within 8 pixels of the press wait; the first larger move passes, and
// every move after it.
TEST_F(Devices, TheSingleTouchScreensSmallMovesWaitInTheDeadZone)
{
    const std::string screen = node(1);
    const int fd = writer(screen);
    MemoryNvStore store;
    NvData nv { &store };
    std::unique_ptr<CalibratedTouchHandler> handler(InputManager::createTouchHandler(true));
    handler->setGeometrySource([] { return TouchGeometry { 800, 480, 0, 0, 0 }; });
    handler->setNvData(&nv);
    sink.touch = handler.get();
    DeviceWrangler wrangler(&sink);
    wrangler.setup({ { InputDevice::Touch, screen } });
    ASSERT_EQ(wrangler.deviceCount(), 1);
    Loop loop(wrangler);
    auto at = [](int x, int y) { return std::vector<Ev> { { EV_ABS, ABS_X, x }, { EV_ABS, ABS_Y, y }, syn }; };
    std::vector<Ev> stream { { EV_KEY, BTN_TOUCH, 1 } };
    for (auto [x, y] : { std::pair { 100, 100 }, { 104, 103 }, { 106, 105 }, { 120, 100 }, { 122, 101 } })
        for (const Ev& e : at(x, y))
            stream.push_back(e);
    stream.push_back({ EV_KEY, BTN_TOUCH, 0 });
    stream.push_back(syn);
    write(fd, stream);
    EXPECT_EQ(takePosted(app, 4),
        (std::vector<Posted> { { P, { 100, 100, 0 }, 1 }, { M, { 120, 100, 0 }, 1 }, { M, { 122, 101, 0 }, 1 },
            { R, { 122, 101, 0 }, 0 } }));
    ::close(fd);
}

} // namespace
