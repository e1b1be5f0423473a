// Motion-JPEG streams from real encoders on loopback: ffmpeg's mpjpeg muxer
// and GStreamer's multipartmux behind the scripted server, and byte fixtures the scripted server sends as they stand.
// Every frame reaches the broker as it comes, cut exactly at its end marker; the frame rate goes to address 1051; a
// stream that breaks off is reopened 250 ms later without the broker.
#include "FetchTestSupport.h"

#include "command/CommandParser.h"
#include "internet/Proto.h"
#include "support/CategoryLogLines.h"
#include "support/CommandRecorder.h"
#include "support/FakePhal.h"

#include "core/MediaManagerInterface.h"
#include "phal/PHALKeeper.h"

#include <fstream>

using namespace fetchtest;
using namespace httptest;

namespace {

using Bytes = std::string;

// A broker that keeps the bytes of every motion frame it is given.
class RecordingBroker : public ImageBroker {
public:
    bool response(TcpRequest* request, bool ok, bool motion) override
    {
        if (motion && request->proto()) {
            const Proto* proto = request->proto();
            std::lock_guard lock(m_mutex);
            m_frames.emplace_back(reinterpret_cast<const char*>(proto->getData()), proto->getLength());
        }
        return ImageBroker::response(request, ok, motion);
    }
    std::vector<Bytes> frames()
    {
        std::lock_guard lock(m_mutex);
        return m_frames;
    }

private:
    std::mutex m_mutex;
    std::vector<Bytes> m_frames;
};

class RecordingFactory : public ImageBrokerClassFactory {
public:
    ImageBroker* createInstance() override
    {
        std::lock_guard lock(m_mutex);
        if (!m_broker)
            m_broker = std::make_unique<RecordingBroker>();
        return m_broker.get();
    }
    RecordingBroker* broker() { return m_broker.get(); }

private:
    std::mutex m_mutex;
    std::unique_ptr<RecordingBroker> m_broker;
};

class MotionStream : public FetchTest {
protected:
    void SetUp() override
    {
        FetchTest::SetUp();
        factory = new RecordingFactory;
        ImageBroker::setClassFactory(factory);
        previousParser = CommandParser::m_pInstance;
        parser = std::make_unique<CommandParser>(&recorder, true);
        CommandParser::m_pInstance = parser.get();
        directory = temp("motion");
        ASSERT_TRUE(makeJpeg(directory + "/img.jpg", 30, 20, 0, 128, 255));
        server = std::make_unique<ScriptedServer>(SCRIPTED_HTTP, directory, directory + "/img.jpg");
        ASSERT_TRUE(server->ready());
        host = "127.0.0.1:" + std::to_string(server->port());
        first = jpeg("first.jpg", 0xFF0000);
        second = jpeg("second.jpg", 0x00FF00);
    }
    void TearDown() override
    {
        FetchTest::TearDown();
        server.reset();
        CommandParser::m_pInstance = previousParser;
        parser.reset();
    }

    Bytes jpeg(const std::string& name, unsigned colour)
    {
        EXPECT_TRUE(makeJpeg(directory + "/" + name, 40, 30, [colour](int x, int) { return x < 20 ? colour : 0u; }));
        return readFile(directory + "/" + name);
    }

    // A stream fixture: the reply as the scripted server sends it.
    void fixture(const std::string& name, const Bytes& raw)
    {
        std::ofstream(directory + "/" + name + ".raw", std::ios::binary) << raw;
    }

    static Bytes part(const Bytes& boundary, const Bytes& picture, const Bytes& lengthHeader, const Bytes& behind)
    {
        return "--" + boundary + "\r\nContent-Type: image/jpeg\r\n" + lengthHeader + "\r\n" + picture + behind;
    }

    static Bytes length(std::size_t n) { return "Content-Length: " + std::to_string(n) + "\r\n"; }

    std::shared_ptr<URL> play(const std::string& name, const std::string& at, const std::string& file)
    {
        std::shared_ptr<URL> url = resource(name, at, "", file);
        url->parseXmlToken(URL::Motion, "1");
        show(button(name, 1));
        return url;
    }

    std::vector<Bytes> framesAfter(std::size_t count, int ms = 20000)
    {
        eventually([&] { return factory->broker() && factory->broker()->frames().size() >= count; },
            std::chrono::milliseconds(ms));
        return factory->broker() ? factory->broker()->frames() : std::vector<Bytes>();
    }

    // Seconds of the scripted server's clock at its n-th "what" of name.
    std::vector<double> streamTimes(const std::string& what, const std::string& name)
    {
        std::vector<double> times;
        std::ifstream in(directory + "/streams.log");
        std::string w, n;
        double t;
        while (in >> w >> n >> t)
            if (w == what && n == name)
                times.push_back(t);
        return times;
    }

    std::vector<std::string> rateTexts()
    {
        std::vector<std::string> texts;
        for (const std::string& line : recorder.lines())
            if (line.rfind("S 0 1051 ", 0) == 0)
                texts.push_back(line);
        return texts;
    }

    RecordingFactory* factory = nullptr;
    cmdtest::Recorder recorder;
    std::unique_ptr<CommandParser> parser;
    CommandParser* previousParser = nullptr;
    std::string directory;
    std::unique_ptr<ScriptedServer> server;
    std::string host;
    Bytes first;
    Bytes second;
};

struct StreamFixture {
    const char* name;
    // The Content-Type's boundary parameter as written.
    const char* parameter;
    bool lengths;
    // Bytes behind each picture, inside the part.
    const char* behind;
};

class MotionFixture : public MotionStream, public ::testing::WithParamInterface<StreamFixture> { };

TEST_P(MotionFixture, GivesExactFrames)
{
    const StreamFixture& row = GetParam();
    const Bytes behind = row.behind;
    Bytes raw
        = "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=" + Bytes(row.parameter) + "\r\n\r\n";
    for (const Bytes* picture : { &first, &second, &first })
        raw += part("frame", *picture, row.lengths ? length(picture->size() + behind.size()) : "", behind + "\r\n");
    fixture(row.name, raw);
    play("cam", host, std::string("raw/") + row.name);
    const std::vector<Bytes> frames = framesAfter(3);
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(frames[0], first);
    EXPECT_EQ(frames[1], second);
    EXPECT_EQ(frames[2], first);
    EXPECT_EQ(cachedWidth("cam"), 40);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MotionFixture,
    ::testing::Values(StreamFixture { "LengthWithTrailingCrLf", "frame", true, "\r\n" },
        StreamFixture { "NoLength", "frame", false, "" }, StreamFixture { "QuotedBoundary", "\"frame\"", true, "" },
        StreamFixture { "BoundaryWithHyphens", "--frame", false, "\r\n" },
        StreamFixture { "TwentyEightBytesBehind", "frame", true, "0123456789012345678901234567" }),
    [](const ::testing::TestParamInfo<StreamFixture>& info) { return std::string(info.param.name); });

// A camera that restarted: a picture broken off inside its scan, then a
// whole one in the same part.
TEST_F(MotionStream, StartOfImageInsideAPartGivesTheNewPicture)
{
    const Bytes cut = first.substr(0, first.size() - 50);
    Bytes raw = "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=b\r\n\r\n";
    raw += part("b", cut + second, "", "\r\n") + part("b", first, length(first.size()), "\r\n");
    fixture("restart", raw);
    play("cam", host, "raw/restart");
    const std::vector<Bytes> frames = framesAfter(2);
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[0], second);
    EXPECT_EQ(frames[1], first);
}

// A part shorter than its length, then the end of the connection: the read
// of the picture's bytes ends on a zero read, logged as an error with what
// was read of what was missing.
TEST_F(MotionStream, PartCutShortOfItsLengthLogsTheZeroRead)
{
    CategoryLogLines log("graphic");
    Bytes raw = "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=b\r\n\r\n";
    raw += part("b", first, length(first.size() + 500), "\r\n");
    fixture("short", raw);
    play("cam", host, "raw/short");
    const std::string missing = std::to_string(first.size() + 500 - 2);
    EXPECT_TRUE(eventually([&] {
        return log.contains("(zev.graphic/ERROR) TcpRequest::readBytesToBuffer READ ZERO BYTES; read [")
            && log.contains("(requested=" + missing + ")\n");
    })) << log.text().substr(0, 4000);
    EXPECT_TRUE(framesAfter(1, 300).empty());
}

// The server closes after two frames: the stream is reopened 250 ms after
// it ended, for the same load, and plays on.
TEST_F(MotionStream, DroppedStreamReconnectsAfter250Ms)
{
    Bytes raw = "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=b\r\n\r\n";
    raw += part("b", first, length(first.size()), "\r\n") + part("b", second, length(second.size()), "\r\n");
    fixture("drop", raw);
    std::shared_ptr<URL> url = play("cam", host, "raw/drop");
    const std::vector<Bytes> frames = framesAfter(6);
    ASSERT_GE(frames.size(), 6u);
    EXPECT_EQ(frames[2], first);
    EXPECT_EQ(frames[3], second);
    const std::vector<double> opened = streamTimes("open", "drop");
    const std::vector<double> closed = streamTimes("closed", "drop");
    ASSERT_GE(opened.size(), 3u);
    ASSERT_GE(closed.size(), 2u);
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_GE(opened[i] - closed[i - 1], 0.25) << "reconnect " << i;
        EXPECT_LT(opened[i] - closed[i - 1], 10.0) << "reconnect " << i;
    }
    // One load of the broker's; the reconnects are the request's own.
    EXPECT_LE(url->getLoadingCount(), 1);
}

// A stream that stops on its own is reopened; one the panel stops is not.
TEST_F(MotionStream, StoppedStreamIsNotReopened)
{
    Bytes raw = "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=b\r\n\r\n";
    raw += part("b", first, length(first.size()), "\r\n");
    fixture("hold", raw);
    play("cam", host, "raw/hold");
    ASSERT_GE(framesAfter(1).size(), 1u);
    buttons.clear();
    panel.clear();
    ImageBroker::setClassFactory(nullptr);
    factory = nullptr;
    const std::size_t count = streamTimes("open", "hold").size();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(streamTimes("open", "hold").size(), count);
}

// The program stops the fetches before its platform goes: a stream that
// plays ends, no request is left to decode a frame, and later loads are
// refused.
TEST_F(MotionStream, StoppedBrokerEndsItsStreamsAndRefusesLoads)
{
    std::shared_ptr<URL> url = play("cam", host, "forever/cam");
    ASSERT_GE(framesAfter(3).size(), 3u);
    RecordingBroker* broker = factory->broker();
    broker->stop();
    EXPECT_TRUE(broker->isStopped());
    EXPECT_EQ(broker->poolSize(), 0);
    broker->loadResource(url, nullptr);
    EXPECT_EQ(broker->queueLength(), 0);
    EXPECT_EQ(broker->poolSize(), 0);
}

// A broker first asked for once the fetches stopped is a stopped one.
TEST_F(MotionStream, BrokerMadeAfterTheStopIsStopped)
{
    ImageBroker::setClassFactory(new ImageBrokerClassFactory);
    factory = nullptr;
    ImageBroker::stopFetches();
    ImageBroker* broker = ImageBroker::getInstance();
    EXPECT_TRUE(broker->isStopped());
    broker->loadResource(resource("cam", host, "", "img.jpg"), nullptr);
    EXPECT_EQ(broker->queueLength(), 0);
}

struct Encoder {
    const char* name;
    const char* path;
};

class MotionEncoder : public MotionStream, public ::testing::WithParamInterface<Encoder> { };

TEST_P(MotionEncoder, PlaysFrameByFrame)
{
    play("cam", host, GetParam().path);
    const std::vector<Bytes> frames = framesAfter(48, 30000);
    ASSERT_GE(frames.size(), 48u);
    for (std::size_t i = 0; i < 48; ++i) {
        ASSERT_GE(frames[i].size(), 4u);
        EXPECT_EQ(frames[i].substr(0, 2), "\xFF\xD8") << i;
        EXPECT_EQ(frames[i].substr(frames[i].size() - 2), "\xFF\xD9") << i;
    }
    EXPECT_EQ(cachedWidth("cam"), 160);
}

INSTANTIATE_TEST_SUITE_P(Encoders, MotionEncoder,
    ::testing::Values(Encoder { "GstreamerMultipartmux", "gst/48" }, Encoder { "FfmpegMpjpeg", "ffmpeg/48" }),
    [](const ::testing::TestParamInfo<Encoder>& info) { return std::string(info.param.name); });

// 48 frames at once, then silence: the first frame announces the
// statistics, the report 4 s later gives 12 frames a second, the next 0.
TEST_F(MotionStream, FrameRateGoesToAddress1051)
{
    Bytes raw = "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=b\r\n\r\n";
    for (int i = 0; i < 48; ++i) {
        const Bytes& picture = i % 2 ? first : second;
        raw += part("b", picture, length(picture.size()), "\r\n");
    }
    fixture("rate", raw);
    play("cam", host, "rawhold/rate");
    ASSERT_GE(framesAfter(48).size(), 48u);
    ASSERT_TRUE(eventually([&] { return rateTexts().size() >= 3; }, std::chrono::milliseconds(20000)))
        << ::testing::PrintToString(recorder.lines());
    server->release();
    const std::vector<std::string> texts = rateTexts();
    // The "|" of the command separates the text's two lines.
    EXPECT_NE(texts[0].find("text=0fps\n0:00:00:00"), std::string::npos) << texts[0];
    EXPECT_NE(texts[1].find("text=12fps\n0:00:00:0"), std::string::npos) << texts[1];
    EXPECT_NE(texts[2].find("text=0fps\n0:00:00:"), std::string::npos) << texts[2];
}

} // namespace

namespace {

// The media manager's side of a hand-over: what it was asked, and how many
// decoders it has.
class RecordingMedia : public MediaManagerInterface {
public:
    RecordingMedia(int active, int max, bool known)
        : m_active(active)
        , m_max(max)
        , m_known(known)
    {
    }
    bool subscribed(const GfString&, MediaTarget*) override { return m_known; }
    bool isPlaying(const GfString&, MediaTarget*) override { return false; }
    int getNumActiveDecoders() override { return m_active; }
    int getMaxDecoders() override { return m_max; }
    void subscribe(const GfString& address, MediaTarget* target, const char* user, const char* password) override
    {
        note("subscribe " + std::string(address) + " " + (user ? user : "-") + " " + (password ? password : "-"),
            State::of(target));
    }
    void start(const GfString& address, MediaTarget* target) override
    {
        note("start " + std::string(address), State::of(target));
    }
    void unsubscribe(const GfString& address, MediaTarget* target) override
    {
        note("unsubscribe " + std::string(address), State::of(target));
    }
    std::vector<std::pair<std::string, State*>> calls()
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    void note(const std::string& call, State* state)
    {
        std::lock_guard lock(m_mutex);
        m_calls.emplace_back(call, state);
    }
    std::mutex m_mutex;
    std::vector<std::pair<std::string, State*>> m_calls;
    int m_active;
    int m_max;
    bool m_known;
};

class MotionPlatform : public FakePhal {
public:
    explicit MotionPlatform(bool accelerates)
        : m_accelerates(accelerates)
    {
    }
    bool canAccelerateMotionJpeg() override { return m_accelerates; }

private:
    bool m_accelerates;
};

struct HandOverCase {
    const char* name;
    bool accelerates;
    bool dynamo;
    // The state plays a stream address of its own.
    bool ownStream;
    int active;
    int max;
    // The manager knows the stream for the state already.
    bool known;
    // What the manager is asked, "@" for the stream's URL; empty: the
    // stream stays frame by frame in the image cache.
    std::vector<std::string> asked;
};

class MotionHandOver : public MotionStream, public ::testing::WithParamInterface<HandOverCase> {
protected:
    void SetUp() override
    {
        MotionStream::SetUp();
        const HandOverCase& row = GetParam();
        platform = std::make_unique<MotionPlatform>(row.accelerates);
        // The resources' own: the application's registry holds none.
        media = std::make_unique<RecordingMedia>(row.active, row.max, row.known);
        PHALKeeper::getInstance()->setPhal(platform.get());
        g_media.held = media.get();
    }
    // The requests are joined before the platform and the manager go.
    void TearDown() override
    {
        MotionStream::TearDown();
        media.reset();
        PHALKeeper::getInstance()->setPhal(nullptr);
        platform.reset();
    }
    std::unique_ptr<MotionPlatform> platform;
    std::unique_ptr<RecordingMedia> media;
};

TEST_P(MotionHandOver, GoesToTheMediaManagerOnlyWhereItCan)
{
    const HandOverCase& row = GetParam();
    std::shared_ptr<URL> url = resource("cam", host, "forever", "cam");
    url->parseXmlToken(URL::Motion, "1");
    url->parseXmlToken(URL::User, "viewer");
    url->parseXmlToken(URL::Password, "pw");
    url->setDynamo(row.dynamo);
    Button& shown = button("cam", 1);
    State* state = shown.getState(0);
    if (row.ownStream)
        state->setStreamAddress("udp://239.1.1.1:5000");
    show(shown);
    const std::string full = "http://" + host + "/forever/cam";
    if (row.asked.empty()) {
        ASSERT_GE(framesAfter(4).size(), 4u);
        EXPECT_TRUE(media->calls().empty());
        return;
    }
    // The request ends after its first frame, and the manager plays on.
    ASSERT_TRUE(eventually([&] { return !streamTimes("closed", "cam").empty(); }, std::chrono::milliseconds(20000)));
    EXPECT_EQ(framesAfter(1).size(), 1u);
    std::vector<std::string> calls;
    for (const auto& [call, to] : media->calls()) {
        EXPECT_EQ(to, state) << call;
        calls.push_back(call);
    }
    std::vector<std::string> expected;
    for (std::string call : row.asked)
        expected.push_back(call.replace(call.find('@'), 1, full));
    EXPECT_EQ(calls, expected);

    // Leaving the screen ends the manager's stream of a state it took over.
    state->setOnScreen(false, true);
    const std::vector<std::pair<std::string, State*>> after = media->calls();
    const bool tookOver = row.asked.front().rfind("subscribe", 0) == 0;
    ASSERT_EQ(after.size(), calls.size() + (tookOver ? 1 : 0));
    if (tookOver) {
        EXPECT_EQ(after.back(), std::make_pair("unsubscribe " + full, state));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MotionHandOver,
    ::testing::Values(
        HandOverCase { "DecoderFree", true, true, false, 0, 1, false, { "subscribe @ viewer pw", "start @" } },
        HandOverCase { "AlreadySubscribedNotPlaying", true, true, false, 0, 1, true, { "start @" } },
        HandOverCase { "PlatformWithoutAcceleration", false, true, false, 0, 1, false, {} },
        HandOverCase { "SharedResource", true, false, false, 0, 1, false, {} },
        HandOverCase { "StateWithItsOwnStream", true, true, true, 0, 1, false, {} },
        HandOverCase { "NoDecoderFree", true, true, false, 1, 1, false, {} }),
    [](const ::testing::TestParamInfo<HandOverCase>& info) { return std::string(info.param.name); });

} // namespace
