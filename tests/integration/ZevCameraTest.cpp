// zev on a panel with the camera (the 13" wall panel, camera switched on):
// the demo's Video page button (384, 160, 512 x 400 on its 1280 x 800
// screen) shows the camera when "^SDM" points it at "cam://0", the camera
// kit's colour bars at 75 % previewed through the camera encoder; pointed at an
// "rtp://" address it plays what gst-launch-1.0 sends there as H.264 RTP
// (a green picture). The video-call sender is registered, and the master's
// "^VCS" and "^VCE" start and stop it.
#include "../media/RtpReceiver.h"
#include "../media/SenderProcess.h"
#include "ZevPanelTest.h"
#include "support/LoopbackPort.h"

#include <string>

namespace {

constexpr const char* c_cameraBoard = "ZP-W13";
constexpr const char* c_screen = "1280x800";

class ZevCamera : public ZevPanelTest {
protected:
    void SetUp() override
    {
        ZevPanelTest::SetUp();
        ASSERT_EQ(installExamples(sysroot, c_screen), "");
        sysroot.write("/proc/qel_board_id/name", std::string(c_cameraBoard) + "\n");
        sysroot.write("/dev/video0", "");
        sysroot.write("/dev/video1", "");
        sysroot.write("/sys/class/gpio/gpio199/value", "");
        std::string settings = sysroot.read(c_settingsFile);
        const std::size_t at = settings.find("<localInfo>");
        ASSERT_NE(at, std::string::npos);
        settings.insert(at + std::string("<localInfo>").size(), "\n    <cameraEnable>1</cameraEnable>");
        sysroot.write(c_settingsFile, settings);
        const char* size = std::getenv("P7_FB_SIZE");
        m_previousSize = size ? size : "";
        ::setenv("P7_FB_SIZE", c_screen, 1);
    }
    void TearDown() override
    {
        if (m_previousSize.empty())
            ::unsetenv("P7_FB_SIZE");
        else
            ::setenv("P7_FB_SIZE", m_previousSize.c_str(), 1);
        ZevPanelTest::TearDown();
    }
    void keep(const char* name)
    {
        if (const char* dir = std::getenv("ZEV_KEEP_SHOTS"))
            std::system((std::string(ZEV_BIN_DIR) + "/fbshot '" + dir + "/" + name + "'").c_str());
    }

    bool waitOutput(const std::string& line, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (output().find(line) == std::string::npos)
            if (Clock::now() > end)
                return false;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return true;
    }

    // The button's video window.
    const Area m_window { 384, 160, 512, 400 };

private:
    std::string m_previousSize;
};

TEST_F(ZevCamera, CamButtonPreviewsTheCameraAndRtpButtonPlaysTheSender)
{
    ZevLinkDeadline deadline(testDeadlineMs(240000));
    ASSERT_NO_FATAL_FAILURE(startOnline(deadline));
    EXPECT_TRUE(waitOutput("video calls=installed", testDeadlineMs(30000))) << output();
    EXPECT_EQ(sysroot.read("/sys/class/gpio/gpio199/value"), "0");
    command("PAGE-Video");
    command("^SDM-60,0,cam://0");

    // The kit's bars at 75 % scaled into the window, over the whole height
    // (the demo's own test source has full bars over a lower part): light
    // grey at the left, blue at the right.
    const std::string file = sysroot.path("/tmp/camera.png");
    auto at = [&](const std::vector<GfRgb>& shot, int x, int y) { return shot[y * m_window.width + x]; };
    const std::vector<GfRgb> camera = steady(
        std::chrono::milliseconds(200), testDeadlineMs(90000), [&] { return shootArea(file, m_window); },
        [&](const std::vector<GfRgb>& shot) {
            return nearRgb(at(shot, 20, 60), 0xC0C0C0, 40) && nearRgb(at(shot, 495, 60), 0x0000C0, 50)
                && nearRgb(at(shot, 20, 360), 0xC0C0C0, 40);
        });
    keep("camera-preview.png");
    ASSERT_FALSE(camera.empty()) << output();
    EXPECT_NE(output().find("Creating IMXCameraEncoder: cam://0"), std::string::npos);
    EXPECT_EQ(sysroot.read("/sys/class/gpio/gpio199/value"), "1");

    // The master's "^VCS" sends the previewed camera to the call's peer as
    // H.264 RTP, which a gst-launch-1.0 receiver decodes; "^VCE" stops it:
    // the receiver's count then stands still.
    {
        const uint16_t peer = freeLoopbackPort(SOCK_DGRAM);
        ASSERT_NE(peer, 0);
        cameratest::RtpReceiver receiver(peer, sysroot.path("/tmp/receiver.log"));
        ASSERT_TRUE(receiver.started());
        command("^VCS-127.0.0.1," + std::to_string(peer));
        const auto sendEnd = Clock::now() + std::chrono::milliseconds(testDeadlineMs(90000));
        while (receiver.frames() < 5 && Clock::now() < sendEnd)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_GE(receiver.frames(), 5) << receiver.log() << output();
        command("^VCE");
        const auto stopEnd = Clock::now() + std::chrono::milliseconds(testDeadlineMs(60000));
        int last = receiver.frames();
        auto stillSince = Clock::now();
        while (Clock::now() - stillSince < std::chrono::seconds(3) && Clock::now() < stopEnd) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            if (const int now = receiver.frames(); now != last) {
                last = now;
                stillSince = Clock::now();
            }
        }
        EXPECT_GE(Clock::now() - stillSince, std::chrono::seconds(3)) << "frames still arrive after ^VCE";
    }

    const uint16_t port = freeLoopbackPort(SOCK_DGRAM, 5004);
    ASSERT_NE(port, 0);
    SenderProcess sender({ "gst-launch-1.0", "-q", "videotestsrc", "is-live=true", "pattern=green", "!",
                             "video/x-raw,width=320,height=240,framerate=15/1", "!", "openh264enc", "gop-size=15", "!",
                             "rtph264pay", "pt=96", "config-interval=1", "!", "udpsink", "host=127.0.0.1",
                             "port=" + std::to_string(port), "sync=false" },
        sysroot.path("/tmp/sender.log"));
    ASSERT_TRUE(sender.started());
    command("^SDM-60,0,rtp://127.0.0.1:" + std::to_string(port));
    const std::vector<GfRgb> rtp = steady(
        std::chrono::milliseconds(200), testDeadlineMs(90000), [&] { return shootArea(file, m_window); },
        [&](const std::vector<GfRgb>& shot) {
            return nearRgb(at(shot, 20, 60), 0x00FF00, 60) && nearRgb(at(shot, 495, 200), 0x00FF00, 60);
        });
    keep("rtp-video.png");
    ASSERT_FALSE(rtp.empty()) << output() << sysroot.read("/tmp/sender.log");
    EXPECT_NE(output().find("IMXVideoComDecoder::IMXVideoComDecoder server[127.0.0.1]"), std::string::npos);
    // The camera's source was the button's: it went, and with it the camera.
    EXPECT_NE(output().find("IMXCameraManager::releaseCamera"), std::string::npos);
}

} // namespace
