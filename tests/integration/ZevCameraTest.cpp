// zev on a panel with the camera (the 13" wall panel, camera switched on):
// the demo's Video page button (384, 160, 512 x 400 on its 1280 x 800
// screen) shows the camera when "^SDM" points it at "cam://0", the camera
// kit's colour bars at 75 % previewed through the camera encoder; pointed at an
// "rtp://" address it plays what gst-launch-1.0 sends there as H.264 RTP
// (a green picture). The video-call sender is registered, and the master's
// "^VCS" and "^VCE" start and stop it. The console's "camera set" changes the
// previewed camera's image settings one by one and restores their defaults.
#include "ZevPanelTest.h"
#include "support/LoopbackPort.h"
#include "support/RtpReceiver.h"
#include "support/SenderProcess.h"
#include "support/TelnetClient.h"

#include <string>
#include <utility>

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
    ZevLinkDeadline deadline(std::chrono::milliseconds(240000));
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

// The console on a free port of loopback, logged in with the examples'
// protected passcode.
class ZevCameraConsole : public ZevCamera {
protected:
    void SetUp() override
    {
        ZevCamera::SetUp();
        std::string settings = sysroot.read(c_settingsFile);
        for (const auto& [from, to] : { std::pair<std::string, std::string> {
                                            "<telnetActive>0</telnetActive>", "<telnetActive>1</telnetActive>" },
                 { "<webPort>5900</webPort>", "<webPort>" + std::to_string(freeLoopbackTcpPort()) + "</webPort>" } }) {
            const std::size_t at = settings.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            settings.replace(at, from.size(), to);
        }
        sysroot.write(c_settingsFile, settings);
        m_port = freeLoopbackTcpPort();
        ASSERT_GT(m_port, 0);
        ::setenv("P7_TELNET_PORT", std::to_string(m_port).c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("P7_TELNET_PORT");
        ZevCamera::TearDown();
    }
    void login()
    {
        const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(30000));
        for (;;) {
            client = std::make_unique<TelnetClient>(m_port);
            if (client->connected())
                break;
            ASSERT_LT(Clock::now(), end) << "no console\n" << output();
            ASSERT_EQ(zev->wait(std::chrono::milliseconds(50)), -1) << "ended early:\n" << output();
        }
        ASSERT_TRUE(client->waitFor("\r\n  Enter protected password: ", testDeadlineMs(10000))) << client->received();
        client->send("1988\r");
        ASSERT_TRUE(client->waitFor("****\r\n>", testDeadlineMs(10000))) << client->received();
        client->take();
    }
    // The answer to one line, up to the next prompt.
    std::string console(const std::string& line)
    {
        client->send(line + "\r");
        EXPECT_TRUE(client->waitFor("\r\n>", testDeadlineMs(10000))) << line << ": " << client->received();
        return client->take();
    }

    std::unique_ptr<TelnetClient> client;

private:
    int m_port = 0;
};

TEST_F(ZevCameraConsole, CameraSetChangesThePreviewedCamerasSettingsAndRestoresTheDefaults)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(240000));
    ASSERT_NO_FATAL_FAILURE(startOnline(deadline));
    ASSERT_NO_FATAL_FAILURE(login());
    EXPECT_NE(console("camera set brightness 10").find("Camera not active\r\n"), std::string::npos);

    command("PAGE-Video");
    command("^SDM-60,0,cam://0");
    // The source is active before its pipeline has configured the camera:
    // until then the camera refuses the value.
    const std::string set = "brightness successfully  set to 10\r\n";
    const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(90000));
    std::string answer;
    while ((answer = console("CAMERA SET BRIGHTNESS 10")).find(set) == std::string::npos && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_NE(answer.find(set), std::string::npos) << answer << output();
    EXPECT_TRUE(waitOutput("IMXCameraManager::setBrightness: 10 rc=0", testDeadlineMs(10000))) << output();

    EXPECT_NE(
        console("camera set gamma 0").find("Unsupported command gamma or value out of range\r\n"), std::string::npos);
    EXPECT_NE(console("camera set autowhitebalance 0").find("autowhitebalance successfully  set to 0\r\n"),
        std::string::npos);
    EXPECT_NE(
        console("camera set whitebalance 4000").find("whitebalance successfully  set to 4000\r\n"), std::string::npos);
    EXPECT_TRUE(waitOutput("IMXCameraManager::setWhiteBalanceTemp: 4000 rc=0", testDeadlineMs(10000))) << output();
    const std::string stats = console("camera set stats");
    EXPECT_NE(stats.find("\r\nactiveEncoder:               0x"), std::string::npos) << stats;
    EXPECT_NE(stats.find("\r\nEnd.\r\nstats successfully  set to 0\r\n"), std::string::npos) << stats;

    // The defaults go back to the camera: brightness 0 after the 10.
    const std::size_t ten = output().rfind("IMXCameraManager::setBrightness: 10 rc=0");
    EXPECT_NE(console("camera set defaults").find("defaults successfully  set to 0\r\n"), std::string::npos);
    const auto sent = Clock::now() + std::chrono::milliseconds(testDeadlineMs(10000));
    auto zeroAfterTen = [&] {
        const std::size_t zero = output().rfind("IMXCameraManager::setBrightness: 0 rc=0");
        return zero != std::string::npos && zero > ten;
    };
    while (!zeroAfterTen() && Clock::now() < sent)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(zeroAfterTen()) << output();
    client->send("exit\r");
    EXPECT_TRUE(client->waitClosed(testDeadlineMs(10000)));
}

} // namespace
