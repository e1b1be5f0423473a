#include "media/IMXMJpegDecoder.h"
#include "MediaTestSupport.h"
#include "support/SenderProcess.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

using namespace std::chrono_literals;

struct CredentialRow {
    const char* name;
    const char* url;
    const char* user;
    const char* password;
    const char* wantUser;
    const char* wantPassword;
};

class MJpegCredentials : public ::testing::TestWithParam<CredentialRow> { };

TEST_P(MJpegCredentials, FromArgumentsOrTheUrl)
{
    mediatest::initGstreamer();
    const CredentialRow& row = GetParam();
    IMXMJpegDecoder decoder(row.url, row.user, row.password);
    EXPECT_EQ(decoder.getUser(), GfString(row.wantUser));
    EXPECT_EQ(decoder.getPassword(), GfString(row.wantPassword));
    // Logs show the URL without a password.
    EXPECT_EQ(GfString(decoder.shownServer()).find("secret"), GfString::npos);
}

INSTANTIATE_TEST_SUITE_P(Table, MJpegCredentials,
    ::testing::Values(CredentialRow { "FromTheUrl", "http://cam:secret@10.0.0.5/video", "", "", "cam", "secret" },
        CredentialRow {
            "UserGivenPasswordFromUrl", "http://cam:secret@10.0.0.5/video", "admin", "", "admin", "secret" },
        CredentialRow { "PasswordGivenUserFromUrl", "http://cam:x@10.0.0.5/video", nullptr, "secret", "cam", "secret" },
        CredentialRow { "UserOnlyWithPort", "http://cam@10.0.0.5:8080/video", "", "", "cam", "" },
        CredentialRow { "NoneAtAll", "http://10.0.0.5/video", nullptr, nullptr, "", "" },
        CredentialRow { "CapitalScheme", "HTTP://cam:secret@10.0.0.5/video", "", "", "cam", "secret" }),
    [](const ::testing::TestParamInfo<CredentialRow>& info) { return std::string(info.param.name); });

class MJpegDecoder : public SysRootTest {
protected:
    void SetUp() override
    {
        mediatest::initGstreamer();
        mediatest::emulateScreen();
        mediatest::takeMediaCodes();
        const std::string frames = sysroot.path("/tmp/frames");
        std::filesystem::create_directories(frames);
        SenderProcess encoder(
            { "ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=10",
                "-frames:v", "10", "-q:v", "5", "-y", frames + "/%02d.jpg" },
            sysroot.path("/tmp/ffmpeg.log"));
        ASSERT_EQ(encoder.wait(), 0) << sysroot.read("/tmp/ffmpeg.log");
        m_camera = std::make_unique<SenderProcess>(
            std::vector<std::string> { "python3", std::string(ZEV_TEST_DATA) + "/mjpeg_server.py", frames, "viewer",
                "secret", sysroot.path("/tmp/camera.port"), sysroot.path("/tmp/camera.log") },
            sysroot.path("/tmp/camera.out"));
        ASSERT_TRUE(eventually([&] { return sysroot.exists("/tmp/camera.port"); }, 10s))
            << sysroot.read("/tmp/camera.out");
        m_url = "http://127.0.0.1:" + sysroot.read("/tmp/camera.port") + "/cam.mjpg";
    }
    void TearDown() override { mediatest::takeMediaCodes(); }

    std::unique_ptr<SenderProcess> m_camera;
    std::string m_url;
};

TEST_F(MJpegDecoder, PlaysFromACameraThatChecksBasicAuth)
{
    IMXMJpegDecoder decoder(m_url.c_str(), "viewer", "secret");
    decoder.setVideoRect(GfRect { 16, 16, 335, 255 });
    decoder.start();
    ASSERT_TRUE(eventually([&] { return decoder.getFrameCount() >= 5; }, 15s)) << sysroot.read("/tmp/camera.log");
    EXPECT_NE(sysroot.read("/tmp/camera.log").find("ok /cam.mjpg"), std::string::npos);
    gboolean sync = TRUE;
    g_object_get(decoder.getVideoSink(), "sync", &sync, nullptr);
    EXPECT_FALSE(sync);
    const std::vector<uint32_t> codes = mediatest::takeMediaCodes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), MediaEvent::StreamStart), codes.end());
    EXPECT_NE(mediatest::planePixel(100, 100) & 0xFFFFFF, 0u);
}

TEST_F(MJpegDecoder, WrongPasswordGivesOneStreamError)
{
    IMXMJpegDecoder decoder(m_url.c_str(), "viewer", "wrong");
    decoder.start();
    std::vector<uint32_t> codes;
    ASSERT_TRUE(eventually(
        [&] {
            for (uint32_t code : mediatest::takeMediaCodes())
                codes.push_back(code);
            return std::find(codes.begin(), codes.end(), MediaEvent::StreamError) != codes.end();
        },
        15s));
    EXPECT_EQ(std::count(codes.begin(), codes.end(), MediaEvent::StreamError), 1);
    EXPECT_TRUE(decoder.isRestarting());
    EXPECT_NE(sysroot.read("/tmp/camera.log").find("refused"), std::string::npos);
    EXPECT_EQ(decoder.getFrameCount(), 0u);
}

} // namespace
