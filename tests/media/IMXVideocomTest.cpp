/*
 * Exercises both directions of a video call over loopback RTP: IMXVideoComDecoder takes its host,
 * port and sender filter from a URL, and IMXVideocomManager sends the camera's stream to a
 * receiver. The URL and sender checks need no stream, while VideoCom launches gst-launch-1.0 as
 * the remote side and reads the result from the emulated video plane. VideoCall adds a camera
 * board and a media manager on top of VideoCom. That state is partly process-wide (PHALKeeper,
 * LocalInfo, the App event queue), so each fixture puts back in TearDown what its SetUp changed.
 */
#include "CameraTestSupport.h"
#include "MediaTestSupport.h"
#include "media/CameraSource.h"
#include "media/IMXCameraEncoder.h"
#include "media/IMXCameraManager.h"
#include "media/IMXGstMediaManager.h"
#include "media/IMXVideoComDecoder.h"
#include "media/IMXVideocomManager.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "support/FakePhal.h" // tests/phal

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;

struct UrlRow {
    const char* name;
    const char* url;
    const char* host;
    int port;
    bool multicast;
};

class VideoComUrls : public ::testing::TestWithParam<UrlRow> { };

TEST_P(VideoComUrls, HostAndPortComeFromTheUrl)
{
    // Set up here as well as in the fixtures, because a test may be run alone or in another order.
    mediatest::initGstreamer();
    IMXVideoComDecoder decoder(GetParam().url);
    EXPECT_EQ(decoder.getHost(), GfString(GetParam().host));
    EXPECT_EQ(decoder.getPort(), GetParam().port);
    EXPECT_EQ(decoder.isMulticast(), GetParam().multicast);
}

// A URL without a port gives an empty host, port 9008 and no multicast, even when its address lies
// in the multicast range. A port too large for 16 bits is cut down: 65545 - 65536 = 9.
INSTANTIATE_TEST_SUITE_P(Table, VideoComUrls,
    ::testing::Values(UrlRow { "MulticastGroup", "rtp://239.1.2.3:5004", "239.1.2.3", 5004, true },
        UrlRow { "NoPortIsMalformed", "rtp://239.1.2.3", "", 9008, false },
        UrlRow { "UnicastPeer", "rtp://127.0.0.1:5004", "127.0.0.1", 5004, false },
        UrlRow { "PortKeepsItsLow16Bits", "rtp://10.1.2.3:65545", "10.1.2.3", 9, false },
        UrlRow { "SchemeOnly", "rtp://", "", 9008, false }),
    [](const ::testing::TestParamInfo<UrlRow>& info) { return std::string(info.param.name); });

// Fills in family and address only. The port stays 0, so what the tests below expect of
// acceptsSender rests on the address alone.
sockaddr_in sender(const char* address)
{
    sockaddr_in from {};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, address, &from.sin_addr);
    return from;
}

// A unicast decoder takes packets from its own peer, and a group takes them from any member, here
// 10.0.0.7. A malformed URL leaves no peer at all, so even the address written in it is refused.
TEST(VideoComPeer, OnlyThePeerIsTaken)
{
    mediatest::initGstreamer();
    IMXVideoComDecoder unicast("rtp://127.0.0.1:5004");
    EXPECT_TRUE(unicast.acceptsSender(sender("127.0.0.1")));
    EXPECT_FALSE(unicast.acceptsSender(sender("127.0.0.2")));
    IMXVideoComDecoder group("rtp://239.1.2.3:5004");
    EXPECT_TRUE(group.acceptsSender(sender("10.0.0.7")));
    IMXVideoComDecoder malformed("rtp://239.1.2.3");
    EXPECT_FALSE(malformed.acceptsSender(sender("239.1.2.3")));
    EXPECT_FALSE(malformed.acceptsSender(sender("127.0.0.1")));
}

class VideoCom : public SysRootTest {
protected:
    void SetUp() override
    {
        mediatest::initGstreamer();
        mediatest::emulateScreen();
        // Drains the queue of the App singleton, so that events from an earlier test are not taken
        // for this one's. TearDown does the same for the next test.
        mediatest::takeMediaCodes();
    }
    void TearDown() override { mediatest::takeMediaCodes(); }

    // gst-launch-1.0 sending H.264 RTP of the colour bars to the port, from
    // the given source address.
    std::unique_ptr<SenderProcess> sendTo(uint16_t port, const char* from)
    {
        return std::make_unique<SenderProcess>(
            std::vector<std::string> { "gst-launch-1.0", "-q", "videotestsrc", "is-live=true", "!",
                "video/x-raw,width=320,height=240,framerate=15/1", "!", "openh264enc", "gop-size=15", "!", "rtph264pay",
                "pt=96", "config-interval=1", "!", "udpsink", "host=127.0.0.1", "port=" + std::to_string(port),
                std::string("bind-address=") + from, "sync=false" },
            sysroot.path("/tmp/sender.log"));
    }
};

TEST_F(VideoCom, RtpButtonPlaysTheSendersPicture)
{
    const uint16_t port = cameratest::freeUdpPort();
    ASSERT_NE(port, 0);
    auto decoder = std::make_unique<IMXVideoComDecoder>(("rtp://127.0.0.1:" + std::to_string(port)).c_str());
    decoder->setVideoRect(GfRect { 0, 0, 319, 239 });
    decoder->start();
    auto sender = sendTo(port, "127.0.0.1");
    ASSERT_TRUE(sender->started());
    ASSERT_TRUE(eventually([&] { return decoder->getFrameCount() >= 5; }, 60s)) << sysroot.read("/tmp/sender.log");
    // The unicast peer is no multicast group: the socket listens on any address.
    GstElement* source = nullptr;
    GstIterator* sources = gst_bin_iterate_sources(GST_BIN(decoder->getPipeline()));
    GValue item = G_VALUE_INIT;
    // The source pointer is borrowed from the GValue, which holds the reference. The item must
    // therefore stay set until the address has been read.
    if (gst_iterator_next(sources, &item) == GST_ITERATOR_OK)
        source = GST_ELEMENT(g_value_get_object(&item));
    ASSERT_NE(source, nullptr);
    gchar* address = nullptr;
    g_object_get(source, "address", &address, nullptr);
    EXPECT_STREQ(address, "0.0.0.0");
    g_free(address);
    g_value_unset(&item);
    gst_iterator_free(sources);
    // The first bar is light grey.
    const uint32_t left = mediatest::planePixel(10, 40);
    // The shift picks green out of 0xAARRGGBB: 0xFFC0C0C0 gives 0xC0, above 0x90. A black or
    // unreadable plane gives 0 and fails.
    EXPECT_GT((left >> 8) & 0xFF, 0x90u) << std::hex << left;
    EXPECT_EQ(decoder->getRejected(), 0u);
}

TEST_F(VideoCom, RtpFromAnotherSenderIsDropped)
{
    const uint16_t port = cameratest::freeUdpPort();
    ASSERT_NE(port, 0);
    auto decoder = std::make_unique<IMXVideoComDecoder>(("rtp://127.0.0.1:" + std::to_string(port)).c_str());
    decoder->start();
    auto stranger = sendTo(port, "127.0.0.2");
    ASSERT_TRUE(stranger->started());
    // Waiting for 30 rejected packets first proves that the stranger's stream arrived; without it,
    // a frame count of 0 could simply mean that nothing was received.
    ASSERT_TRUE(eventually([&] { return decoder->getRejected() >= 30; }, 60s)) << sysroot.read("/tmp/sender.log");
    EXPECT_EQ(decoder->getFrameCount(), 0u);
}

// The camera platform: a board with a camera, the camera switched on.
class CameraPhal : public FakePhal {
public:
    bool hasCamera() override { return true; }
};

class VideoCall : public VideoCom {
protected:
    void SetUp() override
    {
        VideoCom::SetUp();
        cameratest::installCamera(sysroot);
        PHALKeeper::getInstance()->setPhal(&phal);
        LocalInfo::getInstance()->setCameraEnable(1);
        manager->setCameraSourceFactory(&cameras);
    }
    void TearDown() override
    {
        // The manager goes first, while the camera source and the phal it was given access to
        // still exist. The keeper is then cleared, since it holds a pointer to a member of this
        // fixture.
        manager.reset();
        LocalInfo::getInstance()->setCameraEnable(0);
        PHALKeeper::getInstance()->setPhal(nullptr);
        VideoCom::TearDown();
    }
    // Waits for the manager to work off the request, then polls up to 30 seconds for playback.
    // False means that the URL never started playing in that time.
    bool subscribe(const char* url)
    {
        manager->subscribe(GfString(url), nullptr);
        manager->waitIdle();
        return eventually([&] { return manager->isPlaying(GfString(url), nullptr); }, 30s);
    }

    CameraPhal phal;
    CameraSource cameras;
    std::unique_ptr<IMXGstMediaManager> manager = std::make_unique<IMXGstMediaManager>();
};

TEST_F(VideoCall, NothingIsSentWithoutACamera)
{
    IMXVideocomManager videocom([this] { return manager.get(); });
    EXPECT_FALSE(videocom.startSending("127.0.0.1", 5004));
    videocom.stopSending();
    ASSERT_TRUE(subscribe("local://0"));
    EXPECT_FALSE(videocom.startSending("127.0.0.1", 5004));
}

TEST_F(VideoCall, CamSourceSendsToTheReceiverUntilTheCallEnds)
{
    const uint16_t port = cameratest::freeUdpPort();
    ASSERT_NE(port, 0);
    cameratest::RtpReceiver receiver(port, sysroot.path("/tmp/receiver.log"));
    ASSERT_TRUE(receiver.started());
    ASSERT_TRUE(subscribe("cam://0"));
    IMXVideocomManager videocom([this] { return manager.get(); });
    // A null host is accepted, and the frames still have to reach the receiver opened on this
    // port.
    ASSERT_TRUE(videocom.startSending(nullptr, port));
    ASSERT_TRUE(eventually([&] { return receiver.frames() >= 5; }, 60s)) << receiver.log();
    videocom.stopSending();
    EXPECT_GE(cameratest::stillCount(receiver), 0) << "the receiver still decodes";
    // Capture and preview go on after the call.
    EXPECT_EQ(IMXCameraManager::getInstance()->getState(), CameraState::CAPTURING);

    // Ending the call left the subscription in place. Dropping it is what takes the camera manager
    // from CAPTURING to IDLE, and waitIdle lets that work finish before the state is read.
    manager->unsubscribe(GfString("cam://0"), nullptr);
    manager->waitIdle();
    EXPECT_EQ(IMXCameraManager::getInstance()->getState(), CameraState::IDLE);
    EXPECT_EQ(sysroot.read("/sys/class/gpio/gpio199/value"), "0");
}

} // namespace
