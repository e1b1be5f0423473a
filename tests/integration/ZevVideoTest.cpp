// A stream in a button: zev on the demo flips to the page "Video", whose
// button (240, 96, 320 x 240) names the test source "remote://0". The media
// manager plays the colour bars into the video plane behind the button, whose
// fill becomes the video's key colour, and fbshot shows the bars inside the
// page; "^SDM" pointing the button at a text that is no stream ends the
// stream.
#include "ZevPanelTest.h"

#include <filesystem>

namespace {

bool near(GfRgb pixel, unsigned colour)
{
    return nearRgb(pixel, colour, 40);
}

class ZevVideo : public ZevPanelTest { };

TEST_F(ZevVideo, TestPatternPlaysInsideTheButton)
{
    ZevLinkDeadline deadline(testDeadlineMs(120000));
    ASSERT_NO_FATAL_FAILURE(startOnline(deadline));
    command("PAGE-Video");

    // The bars of videotestsrc's first pattern, left to right: white, yellow,
    // cyan, green, magenta, red, blue; seven bars across the window's upper
    // part (the lower part holds moving noise).
    const Area window { 240, 96, 320, 150 };
    const std::string file = sysroot.path("/tmp/video.png");
    const unsigned bars[7] = { 0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0x0000FF };
    auto barAt = [](int bar) { return bar * 320 / 7 + 320 / 14; };
    const std::vector<GfRgb> pixels = steady(
        std::chrono::milliseconds(200), testDeadlineMs(60000), [&] { return shootArea(file, window); },
        [&](const std::vector<GfRgb>& shot) {
            return near(shot[40 * 320 + barAt(0)], bars[0]) && near(shot[40 * 320 + barAt(6)], bars[6]);
        });
    if (const char* keep = std::getenv("ZEV_KEEP_SHOTS"))
        std::system((std::string(ZEV_BIN_DIR) + "/fbshot '" + keep + "/video-page.png'").c_str());
    ASSERT_FALSE(pixels.empty()) << output();
    for (int bar = 0; bar < 7; ++bar)
        EXPECT_TRUE(near(pixels[40 * 320 + barAt(bar)], bars[bar]))
            << "bar " << bar << std::hex << " 0x" << pixels[40 * 320 + barAt(bar)];
    EXPECT_NE(output().find("IMXTestDecoder created.  Activating to detect stream"), std::string::npos);

    // A text that is no stream: the button leaves the stream and its decoder
    // goes (the demo keeps snapshots, so the last picture stays in place).
    command("^SDM-60,0,none");
    const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(30000));
    while (output().find("~IMXTestDecoder") == std::string::npos && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(output().find("IMXGstMediaManager::unsubscribe Unsubscribing URL remote://0"), std::string::npos);
    EXPECT_NE(output().find("~IMXTestDecoder"), std::string::npos) << output();
}

} // namespace
