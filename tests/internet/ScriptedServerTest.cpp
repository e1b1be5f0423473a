// The fetch against a scripted server: redirects across hosts and without
// end, the HTTP/1.1 retry after a 502, bodies without a length, a server
// that never answers, a host that does not resolve, seventeen loads at once,
// the page flip's drop of the queued loads, and a new address while a load
// runs.
#include "FetchTestSupport.h"
#include "support/CategoryLogLines.h"

#include "internet/HttpProto.h"

using namespace fetchtest;
using namespace httptest;

namespace {

class ScriptedFetch : public FetchTest {
protected:
    void SetUp() override
    {
        FetchTest::SetUp();
        directory = temp("scripted");
        ASSERT_TRUE(makeJpeg(directory + "/img.jpg", 30, 20, 0, 128, 255));
        server = std::make_unique<ScriptedServer>(SCRIPTED_HTTP, directory, directory + "/img.jpg");
        ASSERT_TRUE(server->ready());
        host = "127.0.0.1:" + std::to_string(server->port());
    }
    void TearDown() override
    {
        FetchTest::TearDown();
        server.reset();
    }

    // A shared resource of the file, on screen on a one-state button; its
    // load has ended when the call returns.
    std::shared_ptr<URL> load(const std::string& name, const std::string& file)
    {
        std::shared_ptr<URL> url = resource(name, host, "", file);
        url->parseXmlToken(URL::Complete, "on");
        show(button(name, 1));
        EXPECT_TRUE(eventually(
            [&] { return !master.texts().empty() || url->getLoadingCount() == 0; }, std::chrono::milliseconds(20000)));
        EXPECT_TRUE(eventually([&] { return url->getLoadingCount() == 0; }, std::chrono::milliseconds(20000)));
        return url;
    }

    std::vector<std::string> requestLines()
    {
        std::vector<std::string> lines;
        for (const auto& [address, raw] : server->requests())
            lines.push_back(address + " " + raw.substr(0, raw.find("\r\n")));
        return lines;
    }

    std::string directory;
    std::unique_ptr<ScriptedServer> server;
    std::string host;
};

TEST_F(ScriptedFetch, CrossHostRedirectIsFollowedWithoutTheCredentials)
{
    std::shared_ptr<URL> url = resource("cross", host, "", "cross.jpg");
    url->parseXmlToken(URL::User, "cam");
    url->parseXmlToken(URL::Password, "secret");
    show(button("cross", 1));
    ASSERT_TRUE(eventually([&] { return cachedWidth("cross") == 30; }));
    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].first, "127.0.0.1");
    EXPECT_NE(requests[0].second.find("Authorization: Basic Y2FtOnNlY3JldA==\r\n"), std::string::npos);
    EXPECT_EQ(requests[1].first, "127.0.0.2");
    EXPECT_EQ(requests[1].second.rfind("GET /img.jpg HTTP/1.0\r\n", 0), 0u);
    EXPECT_NE(requests[1].second.find("Host: 127.0.0.2:" + std::to_string(server->port()) + "\r\n"), std::string::npos);
    EXPECT_EQ(requests[1].second.find("Authorization"), std::string::npos);
}

TEST_F(ScriptedFetch, EndlessRedirectStopsAfterFive)
{
    load("loop", "loop.jpg");
    EXPECT_EQ(server->requests().size(), 6u);
    EXPECT_EQ(cachedWidth("loop"), 0);
    ASSERT_EQ(master.texts().size(), 0u) << "a load without bytes reports nothing";
}

TEST_F(ScriptedFetch, One502IsRetriedOnceWithHttp11)
{
    load("retry", "retry502.jpg");
    EXPECT_EQ(cachedWidth("retry"), 30);
    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].second.rfind("GET /retry502.jpg HTTP/1.0\r\n", 0), 0u);
    EXPECT_EQ(requests[1].second.rfind("GET /retry502.jpg HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(requests[1].second.find("Connection: close\r\n"), std::string::npos);
    // The end of the load is reported to the master after the image is kept.
    ASSERT_TRUE(eventually([&] { return !master.texts().empty(); }, std::chrono::milliseconds(20000)));
    EXPECT_EQ(master.texts(), std::vector<std::string> { "retry" });
}

// A request retries with HTTP/1.1 once in its life; a later 502 is told on
// the debug category.
TEST_F(ScriptedFetch, Two502sGiveOneRetryAndNoImage)
{
    CategoryLogLines log("debug");
    load("bad", "always502.jpg");
    EXPECT_EQ(server->requests().size(), 2u);
    EXPECT_EQ(cachedWidth("bad"), 0);
    EXPECT_TRUE(log.contains("(zev.debug/debug) Not retrying with http 1.1 any more\n")) << log.text();
}

TEST_F(ScriptedFetch, BodyWithoutLengthIsReadToTheEnd)
{
    load("nolength", "nolength.jpg");
    EXPECT_EQ(cachedWidth("nolength"), 30);
}

TEST_F(ScriptedFetch, FourBytesWithoutLengthAreIncomplete)
{
    std::shared_ptr<URL> url = load("tiny", "tiny.jpg");
    EXPECT_EQ(cachedWidth("tiny"), 0);
    // Bytes came, so the load counts a retry and reports its end.
    EXPECT_EQ(url->getRetryCount(), 1);
    ASSERT_TRUE(eventually([&] { return !master.texts().empty(); }, std::chrono::milliseconds(20000)));
    EXPECT_EQ(master.texts(), std::vector<std::string> { "tiny" });
}

TEST_F(ScriptedFetch, SilentServerIsCutByTheWatchdog)
{
    kvTimeScaleSet(0.05);
    load("stall", "stall.jpg");
    TcpRequest* request = ImageBroker::getInstance()->poolRequest(0);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->getStatus(), TcpRequest::TimedOut);
    EXPECT_EQ(cachedWidth("stall"), 0);
}

TEST_F(ScriptedFetch, UnresolvableHostIsTriedFourTimes)
{
    kvTimeScaleSet(0.02);
    host = "no-such-camera.invalid";
    std::shared_ptr<URL> url = load("lost", "img.jpg");
    TcpRequest* request = ImageBroker::getInstance()->poolRequest(0);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->getStatus(), TcpRequest::OpenFailed);
    EXPECT_TRUE(eventLogHas("TcpRequest [lost] Error masterAddr"));
    int failures = 0;
    EventLogger* log = EventLogger::instance();
    for (int i = 0; i < log->getLogCount(); ++i)
        if (log->getLog(i)->getMessage().find("Failed to open socket (no-such-camera.invalid:80)") != GfString::npos)
            ++failures;
    EXPECT_EQ(failures, 4);
}

TEST_F(ScriptedFetch, SeventeenLoadsStartSixteenAndTheLastFollowsTheFirst)
{
    std::vector<std::shared_ptr<URL>> urls;
    for (int i = 0; i < 17; ++i) {
        const std::string name = "hold" + std::to_string(i);
        urls.push_back(resource(name, host, "hold", name + ".jpg"));
        show(button(name, 1));
    }
    ASSERT_TRUE(eventually([&] { return server->requests().size() == 16; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(server->requests().size(), 16u);
    ImageBroker* broker = ImageBroker::getInstance();
    EXPECT_EQ(broker->poolSize(), 16);
    EXPECT_EQ(broker->queueLength(), 1);
    server->release();
    ASSERT_TRUE(eventually([&] { return server->requests().size() == 17; }));
    EXPECT_EQ(requestLines().back(), "127.0.0.1 GET /hold/hold16.jpg HTTP/1.0");
    EXPECT_TRUE(eventually([&] { return cachedWidth("hold16") == 30; }));
    EXPECT_EQ(broker->poolSize(), 16);
}

TEST_F(ScriptedFetch, PageFlipDropsTheQueuedLoads)
{
    std::vector<std::shared_ptr<URL>> urls;
    for (int i = 0; i < 18; ++i) {
        const std::string name = "hold" + std::to_string(i);
        urls.push_back(resource(name, host, "hold", name + ".jpg"));
        urls.back()->parseXmlToken(URL::Complete, "on");
        show(button(name, 1));
    }
    ASSERT_TRUE(eventually([&] { return server->requests().size() == 16; }));
    ImageBroker* broker = ImageBroker::getInstance();
    ASSERT_TRUE(eventually([&] { return broker->queueLength() == 2; }));
    broker->clearResourceQueue();
    EXPECT_EQ(broker->queueLength(), 0);
    // Each dropped load is reported: its count falls and its event goes.
    EXPECT_EQ(master.texts(), (std::vector<std::string> { "hold16", "hold17" }));
    EXPECT_EQ(urls[16]->getLoadingCount(), 0);
    server->release();
    ASSERT_TRUE(eventually([&] { return master.texts().size() == 18; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(server->requests().size(), 16u);
}

TEST_F(ScriptedFetch, StopResourceDropsQueuedAndClosesRunning)
{
    std::vector<std::shared_ptr<URL>> urls;
    for (int i = 0; i < 17; ++i) {
        const std::string name = "hold" + std::to_string(i);
        urls.push_back(resource(name, host, "hold", name + ".jpg"));
        show(button(name, 1));
    }
    ASSERT_TRUE(eventually([&] { return server->requests().size() == 16; }));
    ImageBroker* broker = ImageBroker::getInstance();
    broker->stopResource(urls[16].get());
    broker->stopResource(urls[0].get());
    EXPECT_EQ(broker->queueLength(), 0);
    EXPECT_FALSE(broker->testUrlActive(urls[16].get()));
    EXPECT_TRUE(eventually([&] { return broker->requestCount() == 15; }));
    server->release();
}

// A server that trickles its reply, one byte every 3 s (minutes for a
// whole header), on a port of its own, beside the test's good server.
class ScriptedTrickle : public ScriptedFetch {
protected:
    void SetUp() override
    {
        ScriptedFetch::SetUp();
        slowDirectory = temp("trickler");
        trickler = std::make_unique<ScriptedServer>(SCRIPTED_HTTP, slowDirectory, directory + "/img.jpg");
        ASSERT_TRUE(trickler->ready());
    }
    void TearDown() override
    {
        trickler.reset();
        ScriptedFetch::TearDown();
    }
    // Loads of the trickler, each of its own resource on screen; their
    // requests have reached it when the call returns.
    void trickle(int loads)
    {
        const std::string slowHost = "127.0.0.1:" + std::to_string(trickler->port());
        for (int i = 0; i < loads; ++i) {
            const std::string name = "slow" + std::to_string(i);
            resource(name, slowHost, "trickle", name + ".jpg");
            show(button(name, 1, name));
        }
        ASSERT_TRUE(eventually([&] { return trickler->requests().size() == static_cast<std::size_t>(loads); }));
    }
    // The good server's image, shown now: it arrives (its completion event).
    void expectTheGoodImage()
    {
        std::shared_ptr<URL> good = resource("good", host, "", "img.jpg");
        good->parseXmlToken(URL::Complete, "on");
        show(button("good", 1, "good"));
        // Generous: a trickled reply alone takes more than three minutes.
        ASSERT_TRUE(eventually([&] { return !master.texts().empty(); }, std::chrono::milliseconds(60000)))
            << "the other server's image never came";
        EXPECT_EQ(master.texts(), std::vector<std::string> { "good" });
        EXPECT_EQ(cachedWidth("good"), 30);
    }

    std::string slowDirectory;
    std::unique_ptr<ScriptedServer> trickler;
};

// The trickler keeps its own load, not the loads of other servers.
TEST_F(ScriptedTrickle, HoldsUpNoImageOfAnotherServer)
{
    ASSERT_NO_FATAL_FAILURE(trickle(1));
    ASSERT_NO_FATAL_FAILURE(expectTheGoodImage());
    EXPECT_EQ(readFile(slowDirectory + "/streams.log").find("closed"), std::string::npos)
        << "the trickler still trickles";
}

// With a load on every request of the pool, the other server's image waits
// for a free request, which the watchdog gives within its 30 s: bytes of a
// header that does not end do not hold it off.
TEST_F(ScriptedTrickle, LoadsOnEveryRequestGiveWayWithinTheWatchdog)
{
    // The watchdog's 30 s in 6; the refill still waits beyond the trickle's
    // 3 s between two bytes.
    kvTimeScaleSet(0.2);
    ASSERT_NO_FATAL_FAILURE(trickle(16));
    ASSERT_NO_FATAL_FAILURE(expectTheGoodImage());
    // A cut request may already carry the good load (its status then is that
    // load's): the trickler tells of the cut, at its next byte.
    EXPECT_TRUE(eventually([&] {
        return readFile(slowDirectory + "/streams.log").find("closed") != std::string::npos;
    })) << "the watchdog cut none of the trickled replies";
}

// A new address while a load runs ("^RMF" sets the field and asks for an
// update): nothing starts beside the running load, and the new address loads
// as soon as that one ends, however it ends.
struct MoveRow {
    const char* name;
    const char* running;
    // The reply the running load gets, for a "rawhold/" path.
    const char* raw;
};

class ScriptedMove : public ScriptedFetch, public ::testing::WithParamInterface<MoveRow> { };

TEST_P(ScriptedMove, TheNewAddressLoadsOnceTheRunningLoadEnds)
{
    if (GetParam().raw != nullptr)
        std::ofstream(directory + "/broken.raw", std::ios::binary) << GetParam().raw;
    std::shared_ptr<URL> url = resource("moved", host, "", GetParam().running);
    show(button("moved", 1));
    ASSERT_TRUE(eventually([&] { return server->requests().size() == 1; }));
    url->setField(URLInterface::Field::File, "img.jpg");
    url->update(false);
    EXPECT_EQ(url->getLoadingCount(), 1) << "no second load beside the running one";
    EXPECT_EQ(server->requests().size(), 1u);
    server->release();
    ASSERT_TRUE(eventually([&] { return server->requests().size() == 2; }, std::chrono::milliseconds(20000)))
        << "the new address never loaded";
    EXPECT_EQ(requestLines().back(), "127.0.0.1 GET /img.jpg HTTP/1.0");
    EXPECT_TRUE(eventually(
        [&] { return cachedWidth("moved") == 30 && url->getLoadingCount() == 0; }, std::chrono::milliseconds(20000)));
}

INSTANTIATE_TEST_SUITE_P(Rows, ScriptedMove,
    ::testing::Values(MoveRow { "AfterAServerError", "holdfail/first.jpg", nullptr },
        MoveRow { "AfterAGoodImage", "hold/first.jpg", nullptr },
        MoveRow { "AfterAReplyThatIsNoHttp", "rawhold/broken", "garbage\r\n\r\n" }),
    [](const auto& info) { return std::string(info.param.name); });

// What a hostile server sends is bounded: no image, no growth without end.
struct BoundRow {
    const char* name;
    const char* file;
};

class ScriptedBounds : public ScriptedFetch, public ::testing::WithParamInterface<BoundRow> { };

TEST_P(ScriptedBounds, RefusedWithoutAnImage)
{
    const std::string name = GetParam().name;
    load(name, GetParam().file);
    EXPECT_EQ(cachedWidth(GfString(name.c_str())), 0);
    EXPECT_EQ(server->requests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Rows, ScriptedBounds,
    ::testing::Values(BoundRow { "OverlongHeaderLine", "longline.jpg" },
        BoundRow { "TooManyHeaderLines", "manyheaders.jpg" }, BoundRow { "HugeContentLength", "huge.jpg" },
        BoundRow { "EndlessBodyWithoutLength", "endless.jpg" }),
    [](const auto& info) { return std::string(info.param.name); });

// Status lines: informational replies are skipped, but an empty line after
// one is read as a status line and fails; a body shorter than its length is
// the image it holds.
struct StatusRow {
    const char* name;
    const char* file;
    bool image;
};

class ScriptedStatus : public ScriptedFetch, public ::testing::WithParamInterface<StatusRow> { };

TEST_P(ScriptedStatus, ImageOrNot)
{
    const std::string name = GetParam().name;
    load(name, GetParam().file);
    EXPECT_EQ(cachedWidth(GfString(name.c_str())), GetParam().image ? 30 : 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, ScriptedStatus,
    ::testing::Values(StatusRow { "ContinueThenOk", "continue.jpg", true },
        StatusRow { "ContinueThenEmptyLineFails", "continueblank.jpg", false },
        StatusRow { "BodyShorterThanItsLength", "short.jpg", true }, StatusRow { "NotFound", "missing.jpg", false }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
