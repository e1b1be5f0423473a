/*
 * Bytes put on a pseudo-terminal that plays the host's serial line must come out on a second one
 * that plays the touch controller's, and the other way round. The fixture links both slave ends
 * into a temporary system root and starts a handler there; the tests attach and detach the
 * pass-through on the manager and work the master ends. The remaining tests need no device: they
 * check how modem lines are named and crossed, and when the manager switches the mouse cursor.
 */
#include "PostedTouches.h"
#include "core/App.h"
#include "input/CalibratedTouchHandler.h"
#include "input/InputManager.h"
#include "input/TouchPassThrough.h"
#include "support/CategoryLogLines.h"
#include "support/Eventually.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A serial touch controller's reports: byte 1 touched, 2-3 x, 4-5 y.
class SerialTouch : public CalibratedTouchHandler {
public:
    explicit SerialTouch(const char* path)
        : CalibratedTouchHandler(path, B115200 | CS8 | CREAD | CLOCAL, 0, 6, 1)
    {
        setGeometrySource([] { return TouchGeometry { 800, 480, 0, 0, 0 }; });
    }
    bool isTouchDown() override { return buffer()[1] == 1; }
    bool isWakeOnly() override { return false; }
    EventPoint extractPosition() override
    {
        // High byte first: 0x00 0x64 reads as 0 << 8 | 100 = 100, and 0x00 0x32 as 50.
        const uint8_t* b = buffer();
        return { (b[2] << 8) | b[3], (b[4] << 8) | b[5], 0 };
    }
    // The host's "!" commands are for the panel, not for the controller.
    size_t filterPassThroughData(uint8_t* bytes, size_t count) override { return bytes[0] == '!' ? 0 : count; }
    bool passThroughDataSent() override
    {
        ++sent;
        return true;
    }
    // Atomic because a test polls it while forwarding is under way. Input swallowed by the "!"
    // filter must not raise it.
    std::atomic<int> sent { 0 };
};

struct Pty {
    int master = -1;
    std::string slave;
    Pty()
    {
        int s = -1;
        char name[64];
        // No termios is passed, so the line starts in the system's default mode, which holds back
        // input without a newline until the slave's opener leaves canonical mode. On failure slave
        // stays empty, which SetUp checks.
        if (::openpty(&master, &s, name, nullptr, nullptr) == 0) {
            slave = name;
            ::close(s);
        }
    }
    ~Pty() { ::close(master); }
    void send(const std::string& bytes) const
    {
        // A failed ASSERT returns from send only; the calling test goes on.
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // What arrives within the wait, up to want bytes.
    std::string receive(size_t want, int waitMs = 5000) const
    {
        std::string out;
        // One end time for the whole call, so bytes that trickle in can't stretch the wait.
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (out.size() < want) {
            int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
            pollfd fd { master, POLLIN, 0 };
            if (left <= 0 || ::poll(&fd, 1, left) <= 0)
                break;
            // A read can bring more than want; the surplus is kept, so comparing with the expected
            // text also catches extra bytes.
            char chunk[64];
            ssize_t n = ::read(master, chunk, sizeof chunk);
            if (n <= 0)
                break;
            out.append(chunk, static_cast<size_t>(n));
        }
        return out;
    }
};

class PassThrough : public SysRootTest {
protected:
    void SetUp() override
    {
        App::m_pInstance = &app;
        ASSERT_FALSE(touch.slave.empty());
        ASSERT_FALSE(host.slave.empty());
        ASSERT_EQ(::symlink(touch.slave.c_str(), sysroot.path("/dev/ttyTouch").c_str()), 0);
        ASSERT_EQ(::symlink(host.slave.c_str(), sysroot.path("/dev/ttyHost").c_str()), 0);
        handler = new SerialTouch("/dev/ttyTouch");
        manager.setTouchHandler(handler);
        manager.startTouch();
    }
    void TearDown() override
    {
        // Detach and stop come before the instance is cleared, because a running handler posts to
        // it.
        manager.detachPassThrough();
        manager.stopTouch();
        App::m_pInstance = nullptr;
    }

    App app;
    Pty touch;
    Pty host;
    InputManager manager;
    SerialTouch* handler = nullptr;
};

TEST_F(PassThrough, HostAndControllerTalkThroughThePanel)
{
    ASSERT_TRUE(manager.attachPassThrough("/dev/ttyHost"));
    EXPECT_FALSE(manager.attachPassThrough("/dev/ttyHost"));

    host.send("hello");
    EXPECT_EQ(touch.receive(5), "hello");
    host.send("!panel");
    EXPECT_EQ(touch.receive(1, 200), "");
    host.send("ok");
    EXPECT_EQ(touch.receive(2), "ok");
    // The bytes can be readable on the line before the callback has counted them, hence the wait.
    // The exact check after it shows that the "!" block was not counted.
    eventually([&] { return handler->sent.load() >= 2; });
    EXPECT_EQ(handler->sent.load(), 2);

    // A report from the controller reaches the host and still becomes a touch.
    std::string report { '\0', '\1', '\0', '\x64', '\0', '\x32' };
    touch.send(report);
    EXPECT_EQ(host.receive(report.size()), report);
    EXPECT_EQ(takePosted(app, 1), (std::vector<Posted> { { P, { 100, 50, 0 }, 1 } }));

    manager.detachPassThrough();
    EXPECT_FALSE(handler->passThroughAttached());
    host.send("late");
    EXPECT_EQ(touch.receive(4, 200), "");
    // Attaching again works only if the detach has cleared the earlier attachment.
    ASSERT_TRUE(manager.attachPassThrough("/dev/ttyHost"));
}

TEST_F(PassThrough, CopiedBytesAreLoggedOneByOne)
{
    CategoryLogLines lines("input");
    ASSERT_TRUE(manager.attachPassThrough("/dev/ttyHost"));
    host.send("hi");
    EXPECT_EQ(touch.receive(2), "hi");
    eventually([&] { return handler->sent.load() >= 1; });
    EXPECT_TRUE(lines.contains("bytes from pass through"));
    EXPECT_TRUE(lines.contains("bytes to touch panel"));
    // 'h' is 0x68 and 'i' is 0x69; the newline in the needle makes sure the byte ends its line.
    EXPECT_TRUE(lines.contains("hex 68\n"));
    EXPECT_TRUE(lines.contains("hex 69\n"));
}

TEST_F(PassThrough, MissingHostLineAttachesNothing)
{
    EXPECT_FALSE(manager.attachPassThrough("/dev/ttyNone"));
    EXPECT_FALSE(manager.isPassThroughAttached());
    // The failed attempt must leave no half-attached state behind that would refuse this one.
    EXPECT_TRUE(manager.attachPassThrough("/dev/ttyHost"));
}

struct LinesRow {
    const char* name;
    uint32_t word;
    bool touchSide;
    const char* text;
    uint32_t crossed;
};

class ModemLines : public ::testing::TestWithParam<LinesRow> { };

// Crossing swaps RTS with CTS and DTR with DSR and drops carrier and ring: carrier plus RTS gives
// CTS alone.
TEST_P(ModemLines, NamedAndCrossedAsANullModem)
{
    const LinesRow& row = GetParam();
    EXPECT_EQ(TouchPassThrough::modemLinesText(row.word, row.touchSide), row.text);
    EXPECT_EQ(TouchPassThrough::crossed(row.word), row.crossed);
}

// A raised line is printed in capitals. The host side keeps the order of the bits but prints the
// opposite name, so a word with CTS and DTR set shows RTS and DSR raised.
INSTANTIATE_TEST_SUITE_P(Input, ModemLines,
    ::testing::Values(LinesRow { "NoneSet", 0, true, "touchpanel:\tcd ri cts rts dsr dtr ", 0 },
        LinesRow {
            "CarrierAndRtsOnTouchSide", TIOCM_CAR | TIOCM_RTS, true, "touchpanel:\tCD ri cts RTS dsr dtr ", TIOCM_CTS },
        LinesRow { "HostSideNamedFromTheController", TIOCM_CTS | TIOCM_DTR, false,
            "passthrough:\tcd ri RTS cts dtr DSR ", TIOCM_RTS | TIOCM_DSR },
        LinesRow { "DsrRaisesDtr", TIOCM_DSR | TIOCM_RNG, false, "passthrough:\tcd RI rts cts DTR dsr ", TIOCM_DTR }),
    [](const auto& info) { return info.param.name; });

class Cursor : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager.setCursorControl([this](bool show) { calls.push_back(show); });
    }
    InputManager manager;
    std::vector<bool> calls;
};

TEST_F(Cursor, ShownWhileAMouseIsAttached)
{
    manager.showCursor(false); // no mouse: ignored
    EXPECT_TRUE(manager.cursorEnabled());
    manager.removeMouse(); // none to remove
    EXPECT_EQ(manager.mouseCount(), 0);
    manager.addMouse();
    manager.addMouse();
    // Two mice, one call: the second arrival changes nothing, and below only the last departure
    // hides the cursor.
    EXPECT_EQ(calls, (std::vector<bool> { true }));
    manager.removeMouse();
    manager.removeMouse();
    EXPECT_EQ(calls, (std::vector<bool> { true, false }));
}

TEST_F(Cursor, DisabledCursorStaysHiddenForTheNextMouse)
{
    manager.addMouse();
    manager.showCursor(false);
    EXPECT_FALSE(manager.cursorEnabled());
    manager.removeMouse();
    manager.addMouse();
    // The first false comes from showCursor. Unplugging and plugging in again add just one more
    // call, and it is false, so the setting outlives the mouse.
    EXPECT_EQ(calls, (std::vector<bool> { true, false, false }));
    manager.showCursor(true);
    EXPECT_EQ(calls, (std::vector<bool> { true, false, false, true }));
}

} // namespace
