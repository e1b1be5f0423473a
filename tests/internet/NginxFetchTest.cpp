// Dynamic images from nginx on loopback: per-state files, the cache names and
// expiry, the redraws, the refresh period and the completion events.
#include "FetchTestSupport.h"

#include "kv/kvClock.h"
#include "support/CategoryLogLines.h"

#include <regex>

using namespace fetchtest;
using namespace httptest;

namespace {

// Gives each test an nginx of its own on loopback, with small pictures to fetch. The tests show
// buttons, then compare what nginx counted as hits with what the image cache and the states hold.
class NginxFetch : public FetchTest {
protected:
    void SetUp() override
    {
        FetchTest::SetUp();
        nginx = std::make_unique<Nginx>(temp("nginx"));
        ASSERT_TRUE(nginx->ready()) << readFile(temp("nginx") + "/error.log");
        host = "127.0.0.1:" + std::to_string(nginx->port());
        std::filesystem::create_directories(nginx->www() + "/dir");
        // Each picture has a width of its own (40, 60, 24 and 32), so cachedWidth tells which one
        // was decoded under a name.
        ASSERT_TRUE(makeJpeg(nginx->www() + "/dir/cam1.jpg", 40, 30, 255, 0, 0));
        ASSERT_TRUE(makeJpeg(nginx->www() + "/dir/cam2.jpg", 60, 20, 0, 0, 255));
        ASSERT_TRUE(makeJpeg(nginx->www() + "/dir/still.jpg", 24, 24, 0, 255, 0));
        ASSERT_TRUE(makeJpeg(nginx->www() + "/secure/cam.jpg", 32, 16, 255, 255, 0));
    }
    void TearDown() override
    {
        // The base fixture is torn down first, while nginx is still there.
        FetchTest::TearDown();
        nginx.reset();
    }

    std::unique_ptr<Nginx> nginx;
    // Address and port together. Cache names that are built from the host contain the port too.
    std::string host;
};

TEST_F(NginxFetch, TwoStatesFetchTwoImagesUnderTheirNamesAndBothRedraw)
{
    CategoryLogLines log("debug");
    LocalInfo::getInstance()->setCacheExpire(3);
    // "$ST" becomes the state's number counted from 1: getState(0) fetches cam1.jpg and
    // getState(1) cam2.jpg. Such images are cached under host, path and expanded file, not under
    // the resource's name.
    std::shared_ptr<URL> url = resource("cam", host, "dir", "cam$ST.jpg");
    Button& b = button("cam", 2);
    {
        // The flags are cleared before the button is shown, so a flag found set later was set
        // after this point. The lock is released at the end of the block, before show().
        ModelLock lock(b);
        b.getState(0)->setRedrawNeeded(false);
        b.getState(1)->setRedrawNeeded(false);
    }
    // Taken before the load starts, as the lower bound for the time of decoding.
    const long long before = kvCurrentTimeGet();
    show(b);
    const GfString first = GfString(host.c_str()) + "/dir/cam1.jpg";
    const GfString second = GfString(host.c_str()) + "/dir/cam2.jpg";
    ASSERT_TRUE(eventually([&] { return cachedWidth(first) == 40 && cachedWidth(second) == 60; }));
    EXPECT_TRUE(eventually([&] { return redrawNeeded(*b.getState(0)) && redrawNeeded(*b.getState(1)); }));
    EXPECT_EQ(nginx->hits("/dir/cam1.jpg"), 1);
    EXPECT_EQ(nginx->hits("/dir/cam2.jpg"), 1);
    // Each subscriber is told on the debug category as it joins.
    for (const char* size : { "1", "2" })
        EXPECT_TRUE(std::regex_search(log.text(),
            std::regex(std::string("\\(zev\\.debug/debug\\) URL::subscribe Added state\\[0x[0-9a-f]+\\] name\\[cam\\] "
                                   "to m_subscribersList, new size=\\[")
                + size + "\\]\n")))
            << log.text();
    // Each state's bitmap layer shows its own image.
    GfImageCacheManager* cache = GfImageCacheManager::getInstance();
    EXPECT_EQ(b.getState(0)->getLayerKey(State::BitmapLayer), cache->getMemoryImageKey(first));
    EXPECT_EQ(b.getState(1)->getLayerKey(State::BitmapLayer), cache->getMemoryImageKey(second));
    // cacheExpire 3: a day from the decoding.
    GfImage* image = cache->getImage(cache->getMemoryImageKey(first));
    ASSERT_NE(image, nullptr);
    const long long expiry = image->m_expireTime;
    // Releases what getImage took. The expiry is copied out before, so the image is not touched
    // after the release.
    cache->releaseImageMutex(image);
    // The decoding time itself is unknown, but it lies between "before" and now. A day is 86400000
    // ms, so with before = 1000 the expiry is at least 86401000.
    EXPECT_GE(expiry, before + 24LL * 3600000);
    EXPECT_LE(expiry, kvCurrentTimeGet() + 24LL * 3600000);
    EXPECT_TRUE(eventually([&] { return url->getLoadingCount() == 0; }));
}

TEST_F(NginxFetch, NeverExpiringWithCacheExpireZero)
{
    LocalInfo::getInstance()->setCacheExpire(0);
    resource("still", host, "dir", "still.jpg");
    Button& b = button("still", 1);
    show(b);
    // A file name without a placeholder is cached under the resource's name, here "still".
    ASSERT_TRUE(eventually([&] { return cachedWidth("still") == 24; }));
    GfImageCacheManager* cache = GfImageCacheManager::getInstance();
    GfImage* image = cache->getImage(cache->getMemoryImageKey("still"));
    ASSERT_NE(image, nullptr);
    // Zero stands for no expiry; it is not a time that has long passed.
    EXPECT_EQ(image->m_expireTime, 0);
    cache->releaseImageMutex(image);
}

TEST_F(NginxFetch, DecodedImageIsReportedAsAWarningAndEveryBrokerLockIsLogged)
{
    CategoryLogLines log("cache");
    std::shared_ptr<URL> url = resource("still", host, "dir", "still.jpg");
    show(button("still", 1));
    ASSERT_TRUE(eventually([&] { return cachedWidth("still") == 24; }));
    // The image can be in the cache before its load is over, so the log is read after both waits.
    ASSERT_TRUE(eventually([&] { return url->getLoadingCount() == 0; }));
    EXPECT_TRUE(log.contains("(zev.cache/WARN) ImageBroker::response()\n")) << log.text();
    EXPECT_TRUE(log.contains("(zev.cache/WARN) ImageBroker::response inserting image into CacheManager ["))
        << log.text();
    const std::string text = log.text();
    for (const char* operation : { "loadResource", "initiateRequest", "getRequest" })
        for (const char* step : { "TakeMutex", "GiveMutex" }) {
            // The numbers in parentheses and brackets differ from run to run, so they are matched
            // by form: decimal, then hexadecimal.
            const std::regex line(std::string("\\(zev\\.cache/debug\\) ImageBroker::") + operation
                + "\\([0-9]+\\): " + step + " \\[[0-9a-f]+\\]\n");
            EXPECT_TRUE(std::regex_search(text, line)) << operation << " " << step;
        }
}

TEST_F(NginxFetch, RefreshGivesOneLoadAndOneEventPerPeriod)
{
    // These timers run on the test's own clock, g_now, so a refresh period passes when the test
    // advances it and not by waiting.
    TimerManager timers(manualClock);
    timers.startThreads();
    std::shared_ptr<URL> url = resource("still", host, "dir", "still.jpg", timers);
    url->parseXmlToken(URL::Refresh, "10");
    url->parseXmlToken(URL::Complete, "on");
    // Two states share the resource, yet one hit and one event are expected per period: the load
    // belongs to the resource, not to the state.
    Button& b = button("still", 2);
    show(b);
    ASSERT_TRUE(eventually([&] { return master.texts().size() == 1; }));
    EXPECT_EQ(master.texts()[0], "still");
    EXPECT_EQ(nginx->hits("/dir/still.jpg"), 1);
    for (int period = 2; period <= 3; ++period) {
        // The clock moves on once the previous load is over, so that a period's refresh does not
        // meet a load still running.
        ASSERT_TRUE(eventually([&] { return url->getLoadingCount() == 0; }));
        // 10000 ms is the refresh of 10 s: the second period brings the hit and event counts to 2,
        // the third to 3.
        g_now += 10000;
        ASSERT_TRUE(eventually([&] { return static_cast<int>(master.texts().size()) == period; })) << period;
        EXPECT_TRUE(eventually([&] { return nginx->hits("/dir/still.jpg") == period; }));
    }
    // Half a period brings nothing.
    ASSERT_TRUE(eventually([&] { return url->getLoadingCount() == 0; }));
    g_now += 5000;
    // Real time, for the timer threads to run. That nothing happens cannot be polled for, so the
    // test waits and then looks.
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    EXPECT_EQ(master.texts().size(), 3u);
    EXPECT_EQ(nginx->hits("/dir/still.jpg"), 3);
    // The buttons, the resource and the panel go before the local timers do, because the resource
    // was created with them.
    buttons.clear();
    url.reset();
    panel.clear();
}

TEST_F(NginxFetch, CompleteOnceGivesOneEvent)
{
    TimerManager timers(manualClock);
    timers.startThreads();
    std::shared_ptr<URL> url = resource("still", host, "dir", "still.jpg", timers);
    url->parseXmlToken(URL::Refresh, "10");
    url->parseXmlToken(URL::Complete, "once");
    Button& b = button("still", 1);
    show(b);
    ASSERT_TRUE(eventually([&] { return master.texts().size() == 1; }));
    ASSERT_TRUE(eventually([&] { return url->getLoadingCount() == 0; }));
    g_now += 10000;
    // The refresh goes on after the event has been sent: the second hit shows that a load took
    // place which could have sent another.
    ASSERT_TRUE(eventually([&] { return nginx->hits("/dir/still.jpg") == 2; }));
    ASSERT_TRUE(eventually([&] { return url->getLoadingCount() == 0; }));
    EXPECT_EQ(master.texts().size(), 1u);
    // "once" uses itself up: after its event the mode is back at 0.
    EXPECT_EQ(url->getCompleteMode(), 0);
    buttons.clear();
    url.reset();
    panel.clear();
}

TEST_F(NginxFetch, BasicAuthorizationWithAnEmptyPasswordIsAccepted)
{
    std::shared_ptr<URL> url = resource("secure", host, "secure", "cam.jpg");
    Button& b = button("secure", 1);
    show(b);
    ASSERT_TRUE(eventually([&] { return url->getLoadingCount() == 0; }));
    EXPECT_EQ(cachedWidth("secure"), 0) << "without a user nginx refuses";
    // Taking the state off the screen and showing it again starts a new load, this time with the
    // user. No password is ever set, so the name goes out with an empty one.
    b.getState(0)->setOnScreen(false, true);
    url->parseXmlToken(URL::User, "cam");
    b.getState(0)->setOnScreen(true, true);
    EXPECT_TRUE(eventually([&] { return cachedWidth("secure") == 32; }));
}

TEST_F(NginxFetch, LeavingTheScreenStopsTheRefresh)
{
    TimerManager timers(manualClock);
    timers.startThreads();
    std::shared_ptr<URL> url = resource("still", host, "dir", "still.jpg", timers);
    url->parseXmlToken(URL::Refresh, "10");
    Button& b = button("still", 1);
    show(b);
    ASSERT_TRUE(eventually([&] { return nginx->hits("/dir/still.jpg") == 1 && url->getLoadingCount() == 0; }));
    b.getState(0)->setOnScreen(false, true);
    // The state was the one subscriber; with it gone the timer must stop as well.
    EXPECT_EQ(url->subscriberCount(), 0);
    EXPECT_FALSE(url->isTimerRunning(0));
    // Two full periods, so a timer left running would have caused another hit.
    g_now += 20000;
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    EXPECT_EQ(nginx->hits("/dir/still.jpg"), 1);
    buttons.clear();
    url.reset();
    panel.clear();
}

TEST_F(NginxFetch, DynamoReloadsOncePerState)
{
    std::shared_ptr<URL> url = resource("still", host, "dir", "still.jpg");
    url->parseXmlToken(URL::Dynamo, "1");
    Button& b = button("still", 2);
    show(b);
    ASSERT_TRUE(eventually([&] { return cachedWidth("still") == 24 && url->getLoadingCount() == 0; }));
    // Read after the first loads are over, because the test does not fix how many the first
    // showing takes. It counts from here: with 2 hits so far, the update must bring 4.
    const int first = nginx->hits("/dir/still.jpg");
    url->update(false);
    EXPECT_TRUE(eventually([&] { return nginx->hits("/dir/still.jpg") == first + 2 && url->getLoadingCount() == 0; }));
}

TEST_F(NginxFetch, PreservedImageComesBackWithoutALoad)
{
    std::shared_ptr<URL> url = resource("still", host, "dir", "still.jpg");
    url->parseXmlToken(URL::Preserve, "1");
    Button& b = button("still", 1);
    show(b);
    ASSERT_TRUE(eventually([&] { return cachedWidth("still") == 24 && url->getLoadingCount() == 0; }));
    b.getState(0)->setOnScreen(false, true);
    b.getState(0)->setOnScreen(true, true);
    // Time for an unwanted load to reach nginx before the hits are counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(nginx->hits("/dir/still.jpg"), 1);
}

TEST_F(NginxFetch, ChangeDuringALoadIsLoadedWhenItEnds)
{
    std::shared_ptr<URL> url = resource("still", host, "dir", "still.jpg");
    Button& b = button("still", 1);
    show(b);
    // Asked while the first load may still run: a second load follows it.
    url->setField(URLInterface::Field::File, "cam1.jpg");
    url->update(false);
    ASSERT_TRUE(eventually([&] { return nginx->hits("/dir/cam1.jpg") == 1 && url->getLoadingCount() == 0; }));
    // The file changed but the cache name did not: the picture 40 wide replaces the one 24 wide
    // under "still".
    EXPECT_TRUE(eventually([&] { return cachedWidth("still") == 40; }));
}

TEST_F(NginxFetch, ANewFileMovesTheStatesToItsImages)
{
    std::shared_ptr<URL> url = resource("cam", host, "dir", "cam$ST.jpg");
    Button& b = button("cam", 2);
    show(b);
    const GfString first = GfString(host.c_str()) + "/dir/cam1.jpg";
    ASSERT_TRUE(eventually([&] { return cachedWidth(first) == 40 && url->getLoadingCount() == 0; }));
    // "$ID" expands to nothing: both states now show still.jpg.
    url->setField(URLInterface::Field::File, "still$ID.jpg");
    url->update(false);
    const GfString still = GfString(host.c_str()) + "/dir/still.jpg";
    ASSERT_TRUE(eventually([&] { return cachedWidth(still) == 24 && url->getLoadingCount() == 0; }));
    GfImageCacheManager* cache = GfImageCacheManager::getInstance();
    // Looked up once the image is cached. The states may move to it a little later, hence the wait
    // for both layer keys.
    const int32_t key = cache->getMemoryImageKey(still);
    EXPECT_TRUE(eventually([&] {
        return b.getState(0)->getLayerKey(State::BitmapLayer) == key
            && b.getState(1)->getLayerKey(State::BitmapLayer) == key;
    }));
}

} // namespace
