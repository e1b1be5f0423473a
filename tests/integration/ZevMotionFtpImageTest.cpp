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
    // root/front.raw: a motion-JPEG reply whose parts are the pictures named,
    // a.jpg the quadrants and b.jpg the same turned.
    bool writeStream(const std::string& root, std::initializer_list<const char*> names)
    {
        std::filesystem::create_directories(root);
        if (!httptest::makeJpeg(root + "/a.jpg", 320, 240, quadrantColour)
            || !httptest::makeJpeg(root + "/b.jpg", 320, 240, turnedColour))
            return false;
        std::string raw = "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=\"cam\"\r\n\r\n";
        for (const char* name : names) {
            const std::string picture = httptest::readFile(root + "/" + name);
            raw += "--cam\r\nContent-Type: image/jpeg\r\n\r\n" + picture + "\r\n";
        }
        std::ofstream(root + "/front.raw", std::ios::binary) << raw;
        return true;
    }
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
    ASSERT_TRUE(writeStream(root, { "a.jpg", "b.jpg" }));
    httptest::ScriptedServer server(SCRIPTED_HTTP, root, root + "/a.jpg");
    ASSERT_TRUE(server.ready());

    ASSERT_NO_FATAL_FAILURE(startOnline(deadline));
    command("^RMF-camera,%H127.0.0.1:" + std::to_string(server.port()) + "%Arawhold%Ffront%M1");
    command("PAGE-Camera");
    // The stream's last frame is the one shown.
    expectPicture(turnedColour, "camera-mjpeg.png");
    server.release();
}

// A resource loaded once per state ("%D1") is the button's only picture: on
// this board its stream goes to the media manager after the first frame. The
// panel's own request ends there (one frame through the image cache), the
// manager asks the server itself and plays every picture into the button's
// video window, and leaving the page ends the manager's stream.
TEST_F(ZevMotionFtpImage, StreamOfADynamicOnlyButtonPlaysInTheMediaManager)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    const std::string root = sysroot.path("/tmp/mjpeg");
    // The turned picture twice: a demultiplexer gives a part once the next
    // one begins.
    ASSERT_TRUE(writeStream(root, { "a.jpg", "b.jpg", "b.jpg" }));
    httptest::ScriptedServer server(SCRIPTED_HTTP, root, root + "/a.jpg");
    ASSERT_TRUE(server.ready());

    ASSERT_NO_FATAL_FAILURE(startOnline(deadline));
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/rawhold/front";
    command("^RMF-camera,%H127.0.0.1:" + std::to_string(server.port()) + "%Arawhold%Ffront%M1%D1");
    command("PAGE-Camera");
    ASSERT_TRUE(waitOutputCount(
        "HttpProto::parseResponse Attempting to accelerate URL [" + url + "]", 1, testDeadlineMs(60000)))
        << output();
    // Only the manager has the turned picture.
    expectPicture(turnedColour, "camera-mjpeg-media-manager.png");
    EXPECT_EQ(outputCount("motion[1]"), 1u) << output();
    EXPECT_NE(output().find("IMXMJpegDecoder("), std::string::npos) << output();
    EXPECT_NE(output().find("MJpeg decoder created.  Activating to detect stream"), std::string::npos) << output();
    size_t asked = 0;
    for (const auto& [address, request] : server.requests())
        asked += request.rfind("GET /rawhold/front ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(asked, 2u);

    command("PAGE-Home");
    EXPECT_TRUE(waitOutputCount(
        "URL::unsubscribe Unsubscribing URL playing as video. URL=[" + url + "]", 1, testDeadlineMs(30000)))
        << output();
    EXPECT_TRUE(waitOutputCount("IMXMJpegDecoder::~IMXMJpegDecoder!", 1, testDeadlineMs(30000))) << output();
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

// A new place for a resource whose motion-JPEG stream plays: the master's
// "^RMF" (emptying user and password) and "^RFR" end the old stream at once,
// whatever the new place's scheme, also when the stream has gone quiet (it
// sent one picture and holds its connection), and the new place is asked
// without credentials.
struct NewPlace {
    const char* name;
    bool ftp;
};

class ZevStreamMoved : public ZevMotionFtpImage, public ::testing::WithParamInterface<NewPlace> {
protected:
    // Until the file holds text; false at the deadline.
    bool waitFile(const std::string& file, const std::string& text, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (httptest::readFile(file).find(text) == std::string::npos) {
            if (Clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }
    static std::vector<std::string> requestsFor(const httptest::ScriptedServer& server, const std::string& path)
    {
        std::vector<std::string> found;
        for (const auto& [address, raw] : server.requests())
            if (raw.rfind("GET " + path + " ", 0) == 0)
                found.push_back(raw);
        return found;
    }
};

TEST_P(ZevStreamMoved, TheOldStreamEndsAndTheNewPlaceIsAskedWithoutCredentials)
{
    const NewPlace place = GetParam();
    ZevLinkDeadline deadline(std::chrono::milliseconds(150000));
    const std::string root = sysroot.path("/tmp/stream");
    const std::string placeRoot = sysroot.path("/tmp/place");
    std::filesystem::create_directories(root);
    std::filesystem::create_directories(placeRoot + "/cams");
    ASSERT_TRUE(httptest::makeJpeg(root + "/a.jpg", 320, 240, quadrantColour));
    ASSERT_TRUE(httptest::makeJpeg(placeRoot + "/cams/front.jpg", 320, 240, turnedColour));
    httptest::ScriptedServer stream(SCRIPTED_HTTP, root, root + "/a.jpg");
    ASSERT_TRUE(stream.ready());
    // The new place: the FTP server, or a web server whose picture is the turned one.
    httptest::ScriptedServer web(SCRIPTED_HTTP, placeRoot, placeRoot + "/cams/front.jpg");
    ASSERT_TRUE(web.ready());
    const std::string ftpLog = sysroot.path("/tmp/ftp-commands.log");
    httptest::Child ftp({ "/usr/bin/python3", FTP_PEER, placeRoot, ftpLog }, true);
    const int ftpPort = std::atoi(ftp.readLine(10000).c_str());
    ASSERT_NE(ftpPort, 0);
    // How often the new place was asked for its picture.
    const auto newPlaceAsked = [&] {
        if (!place.ftp)
            return requestsFor(web, "/img.jpg").size();
        const std::string sent = httptest::readFile(ftpLog);
        size_t n = 0;
        for (size_t at = sent.find("RETR front.jpg\n"); at != std::string::npos; at = sent.find("RETR front", at + 1))
            ++n;
        return n;
    };

    ASSERT_NO_FATAL_FAILURE(startOnline(deadline));
    command("^RMF-camera,%H127.0.0.1:" + std::to_string(stream.port()) + "%Astallstream%Fcam%M1%Ucam%Ssecret");
    command("PAGE-Camera");
    const std::string frame = "motion[1]";
    ASSERT_TRUE(waitOutputCount(frame, 1, testDeadlineMs(60000))) << output();
    ASSERT_NE(requestsFor(stream, "/stallstream/cam").at(0).find("Authorization: Basic"), std::string::npos);

    if (place.ftp)
        command("^RMF-camera,%H127.0.0.1:" + std::to_string(ftpPort) + "%Acams%Ffront.jpg%M0%U%S%P1");
    else
        command("^RMF-camera,%H127.0.0.1:" + std::to_string(web.port()) + "%A%Fimg.jpg%M0%U%S%P0");
    command("^RFR-camera");
    // The old stream's connection ends, and the new place's picture shows.
    ASSERT_TRUE(waitFile(root + "/streams.log", "closed cam", testDeadlineMs(60000))) << output();
    expectPicture(turnedColour, std::string("camera-moved-") + place.name + ".png");
    const size_t frames = outputCount(frame);
    const size_t asked = newPlaceAsked();
    ASSERT_GE(asked, 1u) << output();

    // One more "^RFR": once its load of the new place is in, no frame of the
    // old stream came meanwhile and the stream was not opened again.
    command("^RFR-camera");
    const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(30000));
    while (newPlaceAsked() < asked + 1 && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(newPlaceAsked(), asked + 1) << output();
    EXPECT_EQ(outputCount(frame), frames) << output();
    EXPECT_EQ(requestsFor(stream, "/stallstream/cam").size(), 1u);

    // The emptied user and password are sent nowhere.
    std::vector<std::pair<std::string, std::string>> later = stream.requests();
    later.erase(later.begin());
    for (const auto& requests : { later, web.requests() })
        for (const auto& [address, raw] : requests)
            EXPECT_EQ(raw.find("Authorization"), std::string::npos) << raw;
    if (place.ftp) {
        const std::string sent = httptest::readFile(ftpLog);
        EXPECT_EQ(sent.find("USER cam"), std::string::npos) << sent;
        EXPECT_NE(sent.find("USER anonymous\n"), std::string::npos) << sent;
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, ZevStreamMoved,
    ::testing::Values(NewPlace { "Ftp", true }, NewPlace { "Http", false }),
    [](const ::testing::TestParamInfo<NewPlace>& info) { return std::string(info.param.name); });

} // namespace
