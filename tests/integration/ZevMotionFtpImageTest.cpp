// The demo's camera button fed by a motion-JPEG stream and by an FTP server:
// zev on the demo, the master pointing the resource "camera" at a stream of
// the scripted HTTP server (two pictures, the second one last) or at the
// pyftpdlib server of tests/peers/ftp, and the page "Camera" then showing
// the picture.
#include "ZevPanelTest.h"
#include "support/HttpPeers.h"

#include <filesystem>
#include <fstream>

namespace {

constexpr unsigned c_quadrants[4] = { 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF };

unsigned quadrantColour(int x, int y)
{
    return c_quadrants[(y >= 120 ? 2 : 0) + (x >= 160 ? 1 : 0)];
}

// The same picture turned half a turn.
unsigned turnedColour(int x, int y)
{
    return quadrantColour(319 - x, 239 - y);
}

bool near(GfRgb pixel, unsigned colour)
{
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = static_cast<int>((pixel >> shift) & 0xFF);
        const int b = static_cast<int>((colour >> shift) & 0xFF);
        if (std::abs(a - b) > 24)
            return false;
    }
    return true;
}

class ZevMotionFtpImage : public ZevPanelTest {
protected:
    // The button (232, 88, 336 x 256) centres the 320 x 240 picture: waits
    // until its quadrants are those of colour, and checks all four.
    template <class Colour> void expectPicture(Colour colour, const std::string& shotName)
    {
        const Area picture { 240, 96, 320, 240 };
        const std::string file = sysroot.path("/tmp/camera.png");
        const auto at = [&](const std::vector<GfRgb>& shot, int q) {
            const int x = (q % 2) * 160 + 80;
            const int y = (q / 2) * 120 + 60;
            return near(shot[static_cast<size_t>(y) * 320 + x], colour(x, y));
        };
        const std::vector<GfRgb> pixels = steady(
            std::chrono::milliseconds(200), testDeadlineMs(60000), [&] { return shootArea(file, picture); },
            [&](const std::vector<GfRgb>& shot) { return at(shot, 0) && at(shot, 3); });
        ASSERT_FALSE(pixels.empty()) << output();
        for (int q = 0; q < 4; ++q)
            EXPECT_TRUE(at(pixels, q)) << "quadrant " << q;
        if (const char* keep = std::getenv("ZEV_KEEP_SHOTS"))
            std::filesystem::copy_file(
                file, std::string(keep) + "/" + shotName, std::filesystem::copy_options::overwrite_existing);
    }
};

TEST_F(ZevMotionFtpImage, CameraButtonPlaysAMotionJpegStream)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    const std::string root = sysroot.path("/tmp/mjpeg");
    std::filesystem::create_directories(root);
    ASSERT_TRUE(httptest::makeJpeg(root + "/a.jpg", 320, 240, quadrantColour));
    ASSERT_TRUE(httptest::makeJpeg(root + "/b.jpg", 320, 240, turnedColour));
    std::string raw = "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=\"cam\"\r\n\r\n";
    for (const char* name : { "a.jpg", "b.jpg" }) {
        const std::string picture = httptest::readFile(root + "/" + name);
        raw += "--cam\r\nContent-Type: image/jpeg\r\n\r\n" + picture + "\r\n";
    }
    std::ofstream(root + "/front.raw", std::ios::binary) << raw;
    httptest::ScriptedServer server(SCRIPTED_HTTP, root, root + "/a.jpg");
    ASSERT_TRUE(server.ready());

    ASSERT_NO_FATAL_FAILURE(startOnline(deadline));
    command("^RMF-camera,%H127.0.0.1:" + std::to_string(server.port()) + "%Arawhold%Ffront%M1");
    command("PAGE-Camera");
    // The stream's last frame is the one shown.
    expectPicture(turnedColour, "camera-mjpeg.png");
    server.release();
}

// SIGTERM while the frames of an endless stream go into the image cache: the
// program ends cleanly (the test build's address checker turns any touch of
// freed memory into a report and a failing exit status).
TEST_F(ZevMotionFtpImage, SigtermWhileAStreamPlaysEndsCleanly)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    const std::string root = sysroot.path("/tmp/mjpeg");
    std::filesystem::create_directories(root);
    ASSERT_TRUE(httptest::makeJpeg(root + "/a.jpg", 320, 240, quadrantColour));
    httptest::ScriptedServer server(SCRIPTED_HTTP, root, root + "/a.jpg");
    ASSERT_TRUE(server.ready());

    ASSERT_NO_FATAL_FAILURE(startOnline(deadline));
    command("^RMF-camera,%H127.0.0.1:" + std::to_string(server.port()) + "%Aforever%Fcam%M1");
    command("PAGE-Camera");
    const std::string inserted = "ImageBroker::response inserting image into CacheManager";
    ASSERT_TRUE(waitOutputCount(inserted, 20, testDeadlineMs(60000))) << output();
    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(30000))), 0) << output();
    EXPECT_EQ(output().find("AddressSanitizer"), std::string::npos) << output();
}

TEST_F(ZevMotionFtpImage, CameraButtonShowsThePictureOfAnFtpServer)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    const std::string root = sysroot.path("/tmp/ftp");
    std::filesystem::create_directories(root + "/cams");
    ASSERT_TRUE(httptest::makeJpeg(root + "/cams/front.jpg", 320, 240, quadrantColour));
    httptest::Child peer({ "/usr/bin/python3", FTP_PEER, root, sysroot.path("/tmp/ftp-commands.log") }, true);
    const int port = std::atoi(peer.readLine(10000).c_str());
    ASSERT_NE(port, 0);

    ASSERT_NO_FATAL_FAILURE(startOnline(deadline));
    command("^RMF-camera,%H127.0.0.1:" + std::to_string(port) + "%Ucam%Ssecret%P1");
    command("PAGE-Camera");
    expectPicture(quadrantColour, "camera-ftp.png");
    const std::string sent = httptest::readFile(sysroot.path("/tmp/ftp-commands.log"));
    EXPECT_NE(sent.find("USER cam\n"), std::string::npos) << sent;
    EXPECT_NE(sent.find("RETR front.jpg\n"), std::string::npos) << sent;
}

} // namespace
