#include "media/IMXMJpegDecoder.h"
#include "MediaTestSupport.h"
#include "support/LogSink.h"
#include "support/SenderProcess.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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
        // An "@" after the host belongs to the path or the query.
        CredentialRow { "AtSignInTheQuery", "http://10.0.0.5/video?notify=ops@site", nullptr, nullptr, "", "" },
        CredentialRow { "CapitalScheme", "HTTP://cam:secret@10.0.0.5/video", "", "", "cam", "secret" }),
    [](const ::testing::TestParamInfo<CredentialRow>& info) { return std::string(info.param.name); });

struct HeaderRow {
    const char* name;
    const char* user;
    const char* password;
    const char* authorization;
    gboolean redirects;
};

class MJpegHeaders : public SysRootTest, public ::testing::WithParamInterface<HeaderRow> { };

// The request headers, in order, with the Authorization header also for
// empty credentials; real ones are not sent on to another host.
TEST_P(MJpegHeaders, AcceptCacheControlAndAuthorization)
{
    mediatest::initGstreamer();
    mediatest::takeMediaCodes();
    const HeaderRow& row = GetParam();
    // Nothing listens on the port: only the request as built matters.
    IMXMJpegDecoder decoder("http://127.0.0.1:9/cam.mjpg", row.user, row.password);
    decoder.start();
    ASSERT_NE(decoder.getPipeline(), nullptr);
    GstElement* source = nullptr;
    GstIterator* elements = gst_bin_iterate_elements(GST_BIN(decoder.getPipeline()));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(elements, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "extra-headers"))
            source = element;
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(elements);
    ASSERT_NE(source, nullptr);
    GstStructure* headers = nullptr;
    gboolean redirects = FALSE;
    g_object_get(source, "extra-headers", &headers, "automatic-redirect", &redirects, nullptr);
    ASSERT_NE(headers, nullptr);
    ASSERT_EQ(gst_structure_n_fields(headers), 3);
    EXPECT_STREQ(gst_structure_nth_field_name(headers, 0), "Accept");
    EXPECT_STREQ(gst_structure_get_string(headers, "Accept"), "image/jpeg");
    EXPECT_STREQ(gst_structure_nth_field_name(headers, 1), "Cache-Control");
    EXPECT_STREQ(gst_structure_get_string(headers, "Cache-Control"), "no-cache");
    EXPECT_STREQ(gst_structure_nth_field_name(headers, 2), "Authorization");
    EXPECT_STREQ(gst_structure_get_string(headers, "Authorization"), row.authorization);
    EXPECT_EQ(redirects, row.redirects);
    gst_structure_free(headers);
    decoder.cleanup();
    mediatest::takeMediaCodes();
}

INSTANTIATE_TEST_SUITE_P(Table, MJpegHeaders,
    ::testing::Values(HeaderRow { "NoCredentials", nullptr, nullptr, "Basic Og==", TRUE },
        HeaderRow { "UserAndPassword", "viewer", "secret", "Basic dmlld2VyOnNlY3JldA==", FALSE },
        HeaderRow { "UserOnly", "viewer", "", "Basic dmlld2VyOg==", FALSE }),
    [](const ::testing::TestParamInfo<HeaderRow>& info) { return std::string(info.param.name); });

// The handler's own words for a latency message, without the prefix of the
// other decoders' handler.
TEST(MJpegBus, LatencyIsRecalculatedInTheHandlersOwnWords)
{
    mediatest::initGstreamer();
    LogSink debug;
    debug.attach(kvLogGetLogger("zev.debug"));
    IMXMJpegDecoder decoder("http://127.0.0.1:9/cam.mjpg", nullptr, nullptr);
    EXPECT_EQ(
        IMXMJpegDecoder::defaultBusHandlerMjpg(nullptr, gst_message_new_latency(nullptr), &decoder), GST_BUS_DROP);
    debug.detach(kvLogGetLogger("zev.debug"));
    EXPECT_EQ(debug.count("Latency message -- recalculating..."), 1) << ::testing::PrintToString(debug.lines());
    EXPECT_EQ(debug.count("defaultBusHandler"), 0);
    EXPECT_TRUE(mediatest::takeMediaCodes().empty());
}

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

// A password written in the camera's URL goes to the camera as credentials,
// never into the log: the HTTP source names its location in the error text
// that the decoder logs.
TEST_F(MJpegDecoder, APasswordInTheUrlStaysOutOfTheErrorLog)
{
    LogSink errors;
    LogSink debug;
    errors.attach(kvLogGetLogger("zev.phal"));
    debug.attach(kvLogGetLogger("zev.debug"));
    const std::string url = "http://viewer:n0tThePassword@" + m_url.substr(std::string("http://").size());
    std::vector<uint32_t> codes;
    {
        IMXMJpegDecoder decoder(url.c_str(), nullptr, nullptr);
        decoder.start();
        EXPECT_TRUE(eventually(
            [&] {
                for (uint32_t code : mediatest::takeMediaCodes())
                    codes.push_back(code);
                return std::find(codes.begin(), codes.end(), MediaEvent::StreamError) != codes.end();
            },
            15s));
    }
    errors.detach(kvLogGetLogger("zev.phal"));
    debug.detach(kvLogGetLogger("zev.debug"));
    EXPECT_NE(sysroot.read("/tmp/camera.log").find("refused"), std::string::npos);
    EXPECT_GE(errors.countWith("Media error", "127.0.0.1"), 1) << ::testing::PrintToString(errors.lines());
    EXPECT_EQ(errors.count("n0tThePassword"), 0) << ::testing::PrintToString(errors.lines());
    EXPECT_EQ(debug.count("n0tThePassword"), 0) << ::testing::PrintToString(debug.lines());
}

} // namespace
