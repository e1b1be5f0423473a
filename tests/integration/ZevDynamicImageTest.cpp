// A button with a dynamic image: zev on the demo, nginx on loopback serving
// the camera picture, the master pointing the demo's resource "camera" at it
// ("^RMF") and flipping to the page "Camera", whose framed button then shows
// the picture; "^RFR" loads it again after it changed on the server, and a
// resource added by "^RAF" is fetched by "^RFRP".
#include "ZevPanelTest.h"
#include "support/HttpPeers.h"

#include <filesystem>
#include <functional>

namespace {

// The picture: four quadrants of 160 x 120, red, green, blue and white.
constexpr unsigned c_quadrants[4] = { 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF };

unsigned quadrantColour(int x, int y)
{
    return c_quadrants[(y >= 120 ? 2 : 0) + (x >= 160 ? 1 : 0)];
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

class ZevDynamicImage : public ZevPanelTest {
protected:
    void TearDown() override
    {
        nginx.reset();
        ZevPanelTest::TearDown();
    }
    // nginx on loopback, serving the picture as /cams/front.jpg.
    void serveTheCamera()
    {
        const std::string root = sysroot.path("/tmp/nginx");
        std::filesystem::create_directories(root);
        nginx = std::make_unique<httptest::Nginx>(root);
        ASSERT_TRUE(nginx->ready()) << httptest::readFile(root + "/error.log");
        std::filesystem::create_directories(nginx->www() + "/cams");
        ASSERT_TRUE(httptest::makeJpeg(nginx->www() + "/cams/front.jpg", 320, 240, quadrantColour));
    }
    // The picture of the camera button (232, 88, 336 x 256, centring the
    // 320 x 240 picture) once shown(picture) holds; empty when it never does.
    std::vector<GfRgb> cameraPicture(const std::function<bool(const std::vector<GfRgb>&)>& shown)
    {
        const Area picture { 240, 96, 320, 240 };
        return steady(
            std::chrono::milliseconds(200), testDeadlineMs(60000), [&] { return shootArea(shotFile(), picture); },
            shown);
    }
    std::string shotFile() { return sysroot.path("/tmp/camera.png"); }
    // A scripted server of a folder of its own, its good answer the picture.
    std::unique_ptr<httptest::ScriptedServer> scriptedServer(const std::string& name)
    {
        const std::string folder = sysroot.path("/tmp/" + name);
        std::filesystem::create_directories(folder);
        return std::make_unique<httptest::ScriptedServer>(SCRIPTED_HTTP, folder, nginx->www() + "/cams/front.jpg");
    }
    // Whether done() came true within 30 s, asked every 50 ms.
    bool soon(const std::function<bool()>& done)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(30000));
        while (!done() && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return done();
    }
    static bool quadrantsShown(const std::vector<GfRgb>& shot)
    {
        return near(shot[60 * 320 + 80], c_quadrants[0]) && near(shot[180 * 320 + 240], c_quadrants[3]);
    }

    std::unique_ptr<httptest::Nginx> nginx;
};

TEST_F(ZevDynamicImage, CameraButtonShowsThePictureFromTheServer)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    ASSERT_NO_FATAL_FAILURE(serveTheCamera());

    ASSERT_NO_FATAL_FAILURE(startOnline(deadline));
    command("^RMF-camera,%H127.0.0.1:" + std::to_string(nginx->port()));
    command("PAGE-Camera");

    const std::vector<GfRgb> pixels = cameraPicture(quadrantsShown);
    ASSERT_FALSE(pixels.empty()) << output();
    for (int q = 0; q < 4; ++q) {
        const int x = (q % 2) * 160 + 80;
        const int y = (q / 2) * 120 + 60;
        EXPECT_TRUE(near(pixels[static_cast<size_t>(y) * 320 + x], c_quadrants[q]))
            << "quadrant " << q << std::hex << " 0x" << pixels[static_cast<size_t>(y) * 320 + x];
    }
    EXPECT_EQ(nginx->hits("/cams/front.jpg"), 1);

    // A new picture on the server, and the master's "^RFR": the shown
    // resource loads again and the button shows the new one.
    ASSERT_TRUE(httptest::makeJpeg(
        nginx->www() + "/cams/front.jpg", 320, 240, [](int x, int y) { return quadrantColour(319 - x, 239 - y); }));
    command("^RFR-camera,on");
    const std::vector<GfRgb> reloaded
        = cameraPicture([](const std::vector<GfRgb>& picture) { return near(picture[60 * 320 + 80], c_quadrants[3]); });
    ASSERT_FALSE(reloaded.empty()) << output();
    EXPECT_TRUE(near(reloaded[180 * 320 + 240], c_quadrants[0]));
    EXPECT_EQ(nginx->hits("/cams/front.jpg"), 2);

    // A resource the master adds ("^RAF") is fetched when forced ("^RFRP"),
    // though no button shows it.
    ASSERT_TRUE(httptest::makeJpeg(nginx->www() + "/cams/extra.jpg", 16, 16, 0, 0, 0));
    command("^RAF-extra,%P0%H127.0.0.1:" + std::to_string(nginx->port()) + "%Acams%Fextra.jpg");
    command("^RFRP-extra");
    const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(30000));
    while (nginx->hits("/cams/extra.jpg") == 0 && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(nginx->hits("/cams/extra.jpg"), 1) << output();
    EXPECT_NE(output().find("dynamic images=installed"), std::string::npos);
    if (const char* keep = std::getenv("ZEV_KEEP_SHOTS"))
        std::filesystem::copy_file(
            shotFile(), std::string(keep) + "/camera.png", std::filesystem::copy_options::overwrite_existing);
}

// The master moves the camera ("^RMF") while its load from a failing server
// still runs: the new address loads as soon as the failure is in.
TEST_F(ZevDynamicImage, ANewAddressDuringAFailingLoadLoadsWhenItEnds)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    ASSERT_NO_FATAL_FAILURE(serveTheCamera());
    const std::unique_ptr<httptest::ScriptedServer> server = scriptedServer("failing");
    ASSERT_TRUE(server->ready());

    ASSERT_NO_FATAL_FAILURE(startOnline(deadline));
    command("^RMF-camera,%H127.0.0.1:" + std::to_string(server->port()) + "%Aholdfail%Ffirst.jpg");
    command("PAGE-Camera");
    ASSERT_TRUE(soon([&] { return !server->requests().empty(); })) << output();

    command("^RMF-camera,%H127.0.0.1:" + std::to_string(nginx->port()) + "%Acams%Ffront.jpg");
    // The command has found the load running.
    ASSERT_TRUE(soon([&] { return output().find("already downloading") != std::string::npos; })) << output();
    EXPECT_EQ(nginx->hits("/cams/front.jpg"), 0) << "nothing beside the running load";
    server->release();
    ASSERT_FALSE(cameraPicture(quadrantsShown).empty()) << output();
    EXPECT_EQ(nginx->hits("/cams/front.jpg"), 1);
}

// A server that trickles its reply, one byte every 3 s, holds up no image of
// another server: the camera's picture shows while it still trickles.
TEST_F(ZevDynamicImage, ATricklingServerHoldsUpNoOtherServersPicture)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(150000));
    ASSERT_NO_FATAL_FAILURE(serveTheCamera());
    const std::unique_ptr<httptest::ScriptedServer> trickler = scriptedServer("trickler");
    ASSERT_TRUE(trickler->ready());

    ASSERT_NO_FATAL_FAILURE(startOnline(deadline));
    command("^RAF-slow,%P0%H127.0.0.1:" + std::to_string(trickler->port()) + "%Atrickle%Fslow.jpg");
    command("^RFRP-slow");
    ASSERT_TRUE(soon([&] { return !trickler->requests().empty(); })) << output();

    command("^RMF-camera,%H127.0.0.1:" + std::to_string(nginx->port()));
    command("PAGE-Camera");
    // Generous (60 s): the trickler's reply alone takes more than three minutes.
    ASSERT_FALSE(cameraPicture(quadrantsShown).empty()) << output();
    EXPECT_EQ(httptest::readFile(sysroot.path("/tmp/trickler/streams.log")).find("closed"), std::string::npos)
        << "the trickler still trickles";
}

} // namespace
