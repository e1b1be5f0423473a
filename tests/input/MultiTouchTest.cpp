/*
 * Writes kernel input records into a FIFO that takes the touch device's place and checks what
 * comes out at two levels: the contact events the running input manager posts to the application,
 * and the byte packets an MtInputDevice hands over when read directly. A FIFO has no axis
 * information of its own, so most cases supply the axes through a capability source. Sources have
 * to be set before the device is opened or the touch input started, and a reader must come to the
 * FIFO for a write to go through.
 */
#include "PostedTouches.h"
#include "core/App.h"
#include "input/InputManager.h"
#include "input/MtInputDevice.h"
#include "input/MtTouchHandler.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The kernel's own records, as the host's kernel would write them.
struct Ev {
    uint16_t type;
    uint16_t code;
    int32_t value;
};

// Selects the contact that the records after it belong to. The choice lasts across frames: in the
// two-contact row, x(310) after a syn still moves slot 1.
constexpr Ev slot(int s)
{
    return { EV_ABS, ABS_MT_SLOT, s };
}
// A number of 0 or more starts a contact in the selected slot; -1 ends it.
constexpr Ev id(int t)
{
    return { EV_ABS, ABS_MT_TRACKING_ID, t };
}
constexpr Ev x(int v)
{
    return { EV_ABS, ABS_MT_POSITION_X, v };
}
constexpr Ev y(int v)
{
    return { EV_ABS, ABS_MT_POSITION_Y, v };
}
constexpr Ev major(int v)
{
    return { EV_ABS, ABS_MT_TOUCH_MAJOR, v };
}
constexpr Ev syn { EV_SYN, SYN_REPORT, 0 };
// Closes one contact within a frame for devices without slots, where syn closes the whole frame.
constexpr Ev mtReport { EV_SYN, SYN_MT_REPORT, 0 };

// Each entry is an axis with its lowest and highest value. Without slots, the slot and tracking id
// axes are both left out, which sends the records through mtdev. The 4095 range does not scale
// positions: x(100) is posted as 100.
MtInputDevice::Axes axes(bool slots, bool withY = true)
{
    MtInputDevice::Axes out { { ABS_MT_TOUCH_MAJOR, 0, 255 }, { ABS_MT_POSITION_X, 0, 4095 } };
    if (withY)
        out.push_back({ ABS_MT_POSITION_Y, 0, 4095 });
    if (slots) {
        out.push_back({ ABS_MT_SLOT, 0, 9 });
        out.push_back({ ABS_MT_TRACKING_ID, 0, 65535 });
    }
    return out;
}

class MultiTouch : public SysRootTest {
protected:
    void SetUp() override
    {
        // The handler's events have to land in this fixture's app, where takePosted looks for
        // them.
        App::m_pInstance = &app;
        ::mkdir(sysroot.path("/dev/input").c_str(), 0755);
        ASSERT_EQ(::mkfifo(fifo().c_str(), 0600), 0);
    }
    void TearDown() override
    {
        // The manager goes first, while the application it posts to is still installed.
        manager.reset();
        App::m_pInstance = nullptr;
    }
    std::string fifo() const { return sysroot.path(InputManager::c_touchDevice); }

    void start(bool slots, int rotation = 0)
    {
        // The cast gives access to the device and the geometry source, which only the multi-touch
        // handler has; both are set before startTouch, so the first frame already sees them.
        auto* handler = static_cast<MtTouchHandler*>(InputManager::createTouchHandler(false));
        handler->device().setCapabilitySource([slots](int) { return axes(slots); });
        handler->setGeometrySource([rotation] { return TouchGeometry { 800, 480, 0, 0, rotation }; });
        manager = std::make_unique<InputManager>();
        manager->setTouchHandler(handler);
        manager->startTouch();
    }
    void write(const std::vector<Ev>& events)
    {
        std::vector<input_event> records;
        for (const Ev& e : events) {
            input_event r {};
            r.input_event_sec = 1;
            r.input_event_usec = 2;
            r.type = e.type;
            r.code = e.code;
            r.value = e.value;
            records.push_back(r);
        }
        // Opening a FIFO for writing blocks until some reader has it open, so start() or openDev()
        // must have come first.
        int fd = ::open(fifo().c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        size_t bytes = records.size() * sizeof(input_event);
        // The longest table has 16 records, far below PIPE_BUF, so one write puts them into the
        // FIFO undivided.
        ASSERT_EQ(::write(fd, records.data(), bytes), static_cast<ssize_t>(bytes));
        ::close(fd);
    }

    App app;
    std::unique_ptr<InputManager> manager;
};

// A stream of records and the events it must give, in order: kind, then x, y and contact number,
// then whether the finger is still down.
struct ContactRow {
    const char* name;
    bool slots; // the device reports slots; otherwise mtdev tracks anonymous contacts
    int rotation;
    std::vector<Ev> events;
    std::vector<Posted> posted;
};

class MultiTouchStream : public MultiTouch, public ::testing::WithParamInterface<ContactRow> { };

TEST_P(MultiTouchStream, RecordsInTheDeviceComeOutAsContactEvents)
{
    const ContactRow& row = GetParam();
    start(row.slots, row.rotation);
    write(row.events);
    EXPECT_EQ(takePosted(app, row.posted.size()), row.posted);
}

// Contact numbers are the slot plus 1, and only slots 0 to 2 count. In the edge row, 797 posts
// nothing, while 798 releases at the old point 790 and presses at 798; that release carries 1
// because the finger never lifted. 900 lies beyond the 800 wide screen, so the press is dropped
// and the next position counts as the press, not as a move. Turned by 180 degrees, (10, 20)
// becomes (800 - 10, 480 - 20), that is (790, 460).
INSTANTIATE_TEST_SUITE_P(Input, MultiTouchStream,
    ::testing::Values(
        ContactRow { "OneContactPressMoveRelease", true, 0, { id(5), x(100), y(200), syn, x(110), syn, id(-1), syn },
            { { P, { 100, 200, 1 }, 1 }, { M, { 110, 200, 1 }, 1 }, { R, { 110, 200, 1 }, 0 } } },
        ContactRow { "TwoContactsEachWithItsNumber", true, 0,
            { id(1), x(10), y(10), slot(1), id(2), x(300), y(200), syn, x(310), syn, slot(0), id(-1), syn, slot(1),
                id(-1), syn },
            { { P, { 10, 10, 1 }, 1 }, { P, { 300, 200, 2 }, 1 }, { M, { 310, 200, 2 }, 1 }, { R, { 10, 10, 1 }, 0 },
                { R, { 310, 200, 2 }, 0 } } },
        // One finger's move to where the other was last seen is still a move.
        ContactRow { "MoveToAnotherContactsPointIsPosted", true, 0,
            { id(1), x(10), y(10), slot(1), id(2), x(50), y(50), syn, x(10), y(10), syn },
            { { P, { 10, 10, 1 }, 1 }, { P, { 50, 50, 2 }, 1 }, { M, { 10, 10, 2 }, 1 } } },
        ContactRow { "SlotBeyondTheThirdIsIgnored", true, 0,
            { slot(3), id(9), x(50), y(50), syn, slot(0), id(4), x(60), y(70), syn }, { { P, { 60, 70, 1 }, 1 } } },
        ContactRow { "TouchMajorAloneMovesNothing", true, 0,
            { id(3), x(20), y(30), major(4), syn, major(9), syn, id(-1), syn },
            { { P, { 20, 30, 1 }, 1 }, { R, { 20, 30, 1 }, 0 } } },
        ContactRow { "SlideIntoTheEdgeStripReleasesAndPressesAnew", true, 0,
            { id(1), x(790), y(100), syn, x(797), syn, x(798), syn },
            { { P, { 790, 100, 1 }, 1 }, { R, { 790, 100, 1 }, 1 }, { P, { 798, 100, 1 }, 1 } } },
        ContactRow { "OutOfRangePressIsDroppedAndTheNextCounts", true, 0, { id(1), x(900), y(100), syn, x(100), syn },
            { { P, { 100, 100, 1 }, 1 } } },
        ContactRow { "Rotation180KeepsTheContactNumber", true, 180, { slot(1), id(1), x(10), y(20), syn },
            { { P, { 790, 460, 2 }, 1 } } },
        // Anonymous contacts: mtdev gives them slots and tracking ids; a
        // contact missing from a frame has ended, and a lone contact report
        // is the frame without contacts.
        ContactRow { "AnonymousContactsGetSlots", false, 0,
            { x(300), y(200), major(5), mtReport, x(100), y(50), major(5), mtReport, syn, x(100), y(50), major(5),
                mtReport, syn, mtReport, syn },
            { { P, { 300, 200, 1 }, 1 }, { P, { 100, 50, 2 }, 1 }, { R, { 300, 200, 1 }, 0 },
                { R, { 100, 50, 2 }, 0 } } }),
    [](const auto& info) { return info.param.name; });

using Packet = std::vector<uint8_t>;

// Reads what is waiting in the device and copies each packet out, since the callback gets only a
// bare pointer of c_packetLength bytes.
std::vector<Packet> packetsOf(MtInputDevice& device)
{
    std::vector<Packet> out;
    device.readInput([&](const uint8_t* p) { out.emplace_back(p, p + MtInputDevice::c_packetLength); });
    return out;
}

TEST_F(MultiTouch, ContactsBecomeTouchPackets)
{
    MtInputDevice device(InputManager::c_touchDevice);
    device.setCapabilitySource([](int) { return axes(true); });
    ASSERT_TRUE(device.openDev());
    write({ slot(1), id(7), x(300), y(200), syn });
    // A packet is 'T', the down flag, x and y with the high byte first, a 0, and the contact
    // number. Here x 300 is 1 * 256 + 44, y is 200, and slot 1 gives contact 2.
    EXPECT_EQ(packetsOf(device), (std::vector<Packet> { { 'T', 1, 1, 44, 0, 200, 0, 2 } }));
    // 0x1234 makes the byte order plain and, being above 4095, shows that positions pass
    // unclipped. The release repeats the last position.
    write({ slot(0), id(2), x(0x1234), y(5), syn, id(-1), syn });
    EXPECT_EQ(packetsOf(device),
        (std::vector<Packet> { { 'T', 1, 0x12, 0x34, 0, 5, 0, 1 }, { 'T', 0, 0x12, 0x34, 0, 5, 0, 1 } }));
    EXPECT_EQ(device.contact(0).trackingId, -1);
    // Slot 1 was not named in the second batch and keeps its contact from the first read.
    EXPECT_EQ(device.contact(1).trackingId, 7);
}

TEST_F(MultiTouch, DeviceWithoutBothPositionsIsRefused)
{
    MtInputDevice device(InputManager::c_touchDevice);
    // Axes with slots but without the Y position; the device must then be refused and keep no open
    // descriptor.
    device.setCapabilitySource([](int) { return axes(true, false); });
    EXPECT_FALSE(device.openDev());
    EXPECT_LT(device.getFd(), 0);
}

TEST_F(MultiTouch, AMissingDeviceIsNamedOnStandardOutput)
{
    // No such node is made under the system root, so the open fails. The message names the path as
    // it was asked for, without the root in front.
    MtInputDevice device("/dev/input/event42");
    testing::internal::CaptureStdout();
    const bool opened = device.openDev();
    // Text still held in the C library's buffer has to reach the captured descriptor before it is
    // read back.
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(opened);
    EXPECT_NE(out.find("ERROR::Unable to open dev: /dev/input/event42\n"), std::string::npos) << out;
}

// A FIFO under the system root answers no capability request: it stands for
// a screen with three slots that reports pixels, as the demo and the
// program's own tests feed it.
TEST_F(MultiTouch, FifoStandsForAScreenWithSlots)
{
    // No capability source is set here, so the device falls back to its own assumption about a
    // FIFO. Slot 2, the third, gives contact 3; x 640 is 2 * 256 + 128 and y 400 is 256 + 144.
    MtInputDevice plain(InputManager::c_touchDevice);
    ASSERT_TRUE(plain.openDev());
    write({ slot(2), id(3), x(640), y(400), major(8), syn, id(-1), syn });
    EXPECT_EQ(
        packetsOf(plain), (std::vector<Packet> { { 'T', 1, 2, 128, 1, 144, 0, 3 }, { 'T', 0, 2, 128, 1, 144, 0, 3 } }));
}

TEST_F(MultiTouch, StopEndsTheWaitAtOnce)
{
    start(true);
    // Gives the reader time to settle into its wait, with nothing written to wake it. The bound of
    // two seconds is wide, so a slow machine does not fail the test.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto begin = std::chrono::steady_clock::now();
    manager->stopTouch();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
}

} // namespace
