// The engine against real servers: x11vnc on Xvfb and TigerVNC's Xvnc, on
// loopback ports and displays of their own.
#include "EngineWait.h"
#include "Picture.h"
#include "ServerTools.h"
#include "XDisplay.h"
#include "rfbclient/RfbBuffer.h"
#include "rfbclient/RfbProto.h"
#include "rfbclient/RfbTcp.h"
#include "support/CategoryLogLines.h"
#include "support/LoopbackPort.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Engine {
    Engine(uint16_t port, int bytesPerPixel, bool compress, const std::string& password = "")
        : buffer("127.0.0.1", port)
    {
        buffer.proto()->setPassword(password.c_str());
        buffer.proto()->setBytesPerPixel(bytesPerPixel);
        buffer.proto()->setCompress(compress);
    }
    RfbBuffer buffer;
};

// Waits until the frame shows the display, keeping updates coming as the
// manager's periodic poll would.
bool showsDisplay(RfbBuffer& buffer, const Picture& display, int bytesPerPixel, long* where)
{
    const bool ok = eventually(
        [&] {
            *where = firstDifference(buffer, display, bytesPerPixel);
            return *where < 0;
        },
        std::chrono::milliseconds(15000));
    return ok;
}

struct Case {
    const char* name;
    int bytesPerPixel;
    bool compress;
    const char* extra;
};

class X11vncOnXvfb : public ::testing::TestWithParam<Case> { };

// The frame buffer equals the X display that x11vnc serves: ZRLE with
// compression, Hextile without, at both pixel formats.
TEST_P(X11vncOnXvfb, FrameBufferEqualsTheDisplay)
{
    if (!onPath("Xvfb") || !onPath("x11vnc") || !onPath("xwd"))
        GTEST_SKIP() << "Xvfb, x11vnc or xwd is not installed";
    XDisplay x("Xvfb", { "-screen", "0", "320x240x24" });
    ASSERT_TRUE(x.ready());
    ASSERT_TRUE(x.paint());
    const Picture display = Picture::fromDisplay(x.name());
    ASSERT_EQ(display.width, 320);
    const uint16_t port = freeLoopbackTcpPort();
    std::vector<std::string> args { "x11vnc", "-display", x.name(), "-rfbport", std::to_string(port), "-localhost",
        "-forever", "-shared", "-nopw", "-quiet", "-nocursor", "-noxdamage", "-nowf", "-noscr", "-norc" };
    if (*GetParam().extra)
        args.insert(args.end(), { "-rfbversion", GetParam().extra });
    TestProcess vnc(args, {});
    ASSERT_TRUE(waitForListener(port));

    Engine e(port, GetParam().bytesPerPixel, GetParam().compress);
    e.buffer.connect();
    ASSERT_TRUE(waitForState(e.buffer, RfbBuffer::c_stateConnected)) << "state " << e.buffer.state();
    long where = 0;
    EXPECT_TRUE(showsDisplay(e.buffer, display, GetParam().bytesPerPixel, &where))
        << "first difference at " << where % 320 << "," << where / 320 << ": " << std::hex
        << e.buffer.pixel(int(where % 320), int(where / 320)) << " for " << display.rgb[size_t(where)];
    EXPECT_EQ(e.buffer.proto()->bytesPerPixel(), GetParam().bytesPerPixel);
}

INSTANTIATE_TEST_SUITE_P(Formats, X11vncOnXvfb,
    ::testing::Values(Case { "Zrle32", 4, true, "" }, Case { "Hextile32", 4, false, "" },
        Case { "Zrle16", 2, true, "" }, Case { "Hextile16", 2, false, "" },
        Case { "ServerOfVersion33", 4, true, "3.3" }),
    [](const auto& info) { return std::string(info.param.name); });

struct XvncCase {
    const char* name;
    int bytesPerPixel;
    bool compress;
    const char* password;
};

class Xvnc : public ::testing::TestWithParam<XvncCase> { };

// Xvnc offers 3.8 and gets 3.3; with VncAuth a password longer than 8
// characters works by its first 8, as the server's own password file keeps.
TEST_P(Xvnc, FrameBufferEqualsTheDisplay)
{
    if (!onPath("Xvnc") || !onPath("xwd") || !onPath("x11vnc"))
        GTEST_SKIP() << "Xvnc, xwd or x11vnc is not installed";
    const std::string password = GetParam().password;
    const uint16_t port = freeLoopbackTcpPort();
    std::vector<std::string> options { "-geometry", "320x240", "-depth", "24", "-rfbport", std::to_string(port),
        "-localhost", "-interface", "127.0.0.1", "-AlwaysShared" };
    std::string file;
    if (password.empty()) {
        options.insert(options.end(), { "-SecurityTypes", "None" });
    } else {
        file = passwordFile(password);
        ASSERT_FALSE(file.empty());
        options.insert(options.end(), { "-SecurityTypes", "VncAuth", "-PasswordFile", file });
    }
    XDisplay x("Xvnc", options);
    ASSERT_TRUE(x.ready());
    ASSERT_TRUE(x.paint());
    const Picture display = Picture::fromDisplay(x.name());
    ASSERT_EQ(display.width, 320);

    CategoryLogLines lines("desktop");
    Engine e(port, GetParam().bytesPerPixel, GetParam().compress, password);
    e.buffer.connect();
    ASSERT_TRUE(waitForState(e.buffer, RfbBuffer::c_stateConnected)) << "state " << e.buffer.state();
    long where = 0;
    EXPECT_TRUE(showsDisplay(e.buffer, display, GetParam().bytesPerPixel, &where))
        << "first difference at " << where % 320 << "," << where / 320;
    EXPECT_TRUE(lines.contains("RfbProto Version [RFB 003.008]"));
    if (!password.empty()) {
        EXPECT_FALSE(lines.contains(password.substr(0, 8))) << "the password is never logged";
    }
    if (!file.empty())
        ::unlink(file.c_str());
}

INSTANTIATE_TEST_SUITE_P(Security, Xvnc,
    ::testing::Values(XvncCase { "NoneZrle32", 4, true, "" }, XvncCase { "NoneHextile16", 2, false, "" },
        XvncCase { "VncAuthLongPassword", 4, true, "Tr0ub4dor&3x" },
        XvncCase { "VncAuthShortPassword", 2, true, "pw1" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
