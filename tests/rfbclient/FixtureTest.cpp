// Each of the six encodings forced through the fixture server, which serves
// the picture of an X display: the engine's frame equals the display, then
// the server's frame after changes, and equals what libvncclient decodes of
// the same server.
#include "EngineWait.h"
#include "Picture.h"
#include "ServerTools.h"
#include "TestProcess.h"
#include "VncClientOracle.h"
#include "XDisplay.h"
#include "rfbclient/RfbBuffer.h"
#include "rfbclient/RfbProto.h"
#include "support/CategoryLogLines.h"
#include "support/LoopbackPort.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

constexpr const char* c_fixture = ZEV_BIN_DIR "/rfb_fixture_server";

// One row of the table at the end: name becomes the test's suffix and part of its dump file name,
// encoding is the server's argument, and decoder is the log text that proves which decoder ran.
struct Forced {
    const char* name;
    const char* encoding;
    const char* decoder;
    int bytesPerPixel;
};

class FixtureEncoding : public ::testing::TestWithParam<Forced> {
protected:
    static void SetUpTestSuite()
    {
        // Without both tools s_display stays empty, which the test body takes as its sign to skip.
        if (!onPath("Xvfb") || !onPath("xwd"))
            return;
        XDisplay x("Xvfb", { "-screen", "0", "200x150x24" });
        if (x.ready() && x.paint())
            s_display = Picture::fromDisplay(x.name());
        std::string dir = tempTemplate("rfbclient-fixture");
        if (::mkdtemp(dir.data()) != nullptr)
            s_dir = dir;
        if (!s_display.empty())
            s_display.writeFile(s_dir + "/display");
    }
    static void TearDownTestSuite()
    {
        if (!s_dir.empty())
            std::system(("rm -rf '" + s_dir + "'").c_str());
    }

    // Filled once for the whole suite and only read by the tests, so the cases start from the same
    // picture.
    static Picture s_display;
    static std::string s_dir;
};

Picture FixtureEncoding::s_display;
std::string FixtureEncoding::s_dir;

std::string where(long at, int width)
{
    // Turns firstDifference's index back into "x,y": at width 200, index 1003 gives "3,5".
    return at < 0 ? std::string("nowhere") : std::to_string(at % width) + "," + std::to_string(at / width);
}

TEST_P(FixtureEncoding, EngineEqualsTheDisplayTheServerAndLibvncclient)
{
    const Forced& forced = GetParam();
    if (s_display.empty())
        GTEST_SKIP() << "Xvfb or xwd is not installed";
    const uint16_t port = freeLoopbackTcpPort();
    TestProcess server({ c_fixture, forced.encoding, s_dir + "/display", std::to_string(port) }, { true, true, false });
    // Waiting for this line keeps the connect below from racing the server's start.
    ASSERT_EQ(server.readLine(), "READY");

    CategoryLogLines lines("desktop");
    RfbBuffer b("127.0.0.1", port);
    b.proto()->setBytesPerPixel(forced.bytesPerPixel);
    // The client offers ZRLE only with compression on, so the zrle cases need it; the others run
    // without it.
    b.proto()->setCompress(std::string(forced.encoding) == "zrle");
    b.connect();
    ASSERT_TRUE(waitForState(b, RfbBuffer::c_stateConnected)) << "state " << b.state();
    // The lambda rewrites this on each try, so a failure message shows the last difference seen. A
    // frame of the wrong size also gives 0, and so reads as "0,0".
    long at = 0;
    EXPECT_TRUE(eventually([&] { return (at = firstDifference(b, s_display, forced.bytesPerPixel)) < 0; },
        std::chrono::milliseconds(15000)))
        << "the display differs at " << where(at, s_display.width) << ": " << std::hex
        << b.pixel(int(std::max(at, 0L) % s_display.width), int(std::max(at, 0L) / s_display.width)) << " for "
        << s_display.rgb[size_t(std::max(at, 0L))];

    // Changes: a flat block, and for CopyRect an overlapping move down and
    // to the right.
    ASSERT_TRUE(server.write("fill 10 12 70 33 2050a0\n"));
    ASSERT_EQ(server.readLine(), "ok");
    // A prefix test, so it picks both CopyRect32 and CopyRect16.
    if (std::string(forced.name).rfind("CopyRect", 0) == 0) {
        ASSERT_TRUE(server.write("copy 0 0 120 90 17 9\n"));
        ASSERT_EQ(server.readLine(), "ok");
    }
    // Named after the case and not the encoding, since each encoding runs twice and the two dumps
    // would share a file.
    const std::string dumpFile = s_dir + "/dump-" + forced.name;
    ASSERT_TRUE(server.write("dump " + dumpFile + "\n"));
    ASSERT_EQ(server.readLine(), "ok");
    const Picture served = Picture::fromFile(dumpFile);
    // An unreadable dump comes back as an empty picture of width 0 and stops the test here.
    ASSERT_EQ(served.width, s_display.width);
    // The incremental requests of the receive thread bring the changes.
    EXPECT_TRUE(eventually(
        [&] { return (at = firstDifference(b, served, forced.bytesPerPixel)) < 0; }, std::chrono::milliseconds(15000)))
        << "the served frame differs at " << where(at, served.width);
    // Equal pixels alone would not show this, because another encoding could deliver the same
    // picture.
    EXPECT_TRUE(lines.contains(forced.decoder)) << "the forced encoding was decoded";

    // A second client's decoding of the same server. Unlike shows(), the comparison below leaves
    // no rounding step at 16 bits: the mask drops just the top byte and blue bit 0, so 0xFF2050A1
    // equals 0x002050A0.
    const Picture oracle = vncClientFrame(port, forced.bytesPerPixel, served, 15000);
    ASSERT_EQ(oracle.width, served.width);
    long differ = -1;
    for (int y = 0; y < oracle.height && differ < 0; ++y)
        for (int x = 0; x < oracle.width && differ < 0; ++x)
            if ((b.pixel(x, y) & 0xFFFFFE) != (oracle.at(x, y) & 0xFFFFFE))
                differ = long(y) * oracle.width + x;
    EXPECT_EQ(differ, -1) << "libvncclient differs at " << where(differ, oracle.width);
}

// Each encoding runs at 4 and at 2 bytes a pixel. The names must be unique and alphanumeric, as
// GoogleTest builds the test names from them.
INSTANTIATE_TEST_SUITE_P(Encodings, FixtureEncoding,
    ::testing::Values(Forced { "Raw32", "raw", "DecodeRaw::Init", 4 }, Forced { "Raw16", "raw", "DecodeRaw::Init", 2 },
        Forced { "CopyRect32", "copyrect", "DecodeCopy::Init", 4 },
        Forced { "CopyRect16", "copyrect", "DecodeCopy::Init", 2 }, Forced { "Rre32", "rre", "DecodeRre::Init", 4 },
        Forced { "Rre16", "rre", "DecodeRre::Init", 2 }, Forced { "Corre32", "corre", "DecodeCorre::Init", 4 },
        Forced { "Corre16", "corre", "DecodeCorre::Init", 2 },
        Forced { "Hextile32", "hextile", "DecodeHextile::Init", 4 },
        Forced { "Hextile16", "hextile", "DecodeHextile::Init", 2 }, Forced { "Zrle32", "zrle", "DecodeZrle::Init", 4 },
        Forced { "Zrle16", "zrle", "DecodeZrle::Init", 2 }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
