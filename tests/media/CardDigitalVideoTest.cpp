// The digital video card against the box stand-in of tests/peers/box: the
// exact GET targets of each operation, the replies read into the status
// values, found and lost, failures and the bounds on a misbehaving box.
#include "media/CardDigitalVideo.h"
#include "base/nStringVariant.h"
#include "event/Router.h"
#include "event/StringCommandDispatcher.h"
#include "media/CardManager.h"
#include "settings/LocalInfo.h"
#include "support/TempSysRoot.h"
#include "support/VideoBoxPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace {

// What the card reaches above the media library.
class RecordingHost : public CardManagerHost {
public:
    void updateCardInfo(int, CardBase* card) override
    {
        std::lock_guard lock(m_mutex);
        ++cardInfos;
        version = card ? card->getStatusValue("version") : "";
    }
    void announceBox() override { ++announcements; }
    void updateVideoWindows() override { ++videoWindows; }
    void restartStream(const GfString& url) override
    {
        std::lock_guard lock(m_mutex);
        restarted.push_back(std::string(url));
    }
    std::mutex m_mutex;
    std::atomic<int> cardInfos { 0 };
    std::atomic<int> announcements { 0 };
    std::atomic<int> videoWindows { 0 };
    GfString version;
    std::vector<std::string> restarted;
};

// The master's side of port 1: the custom events the card sends.
class EventRouter : public Router {
public:
    int customEvent(uint16_t port, uint16_t, uint16_t eventId, uint16_t, int32_t value1, int32_t, int32_t,
        const nStringVariant* text) override
    {
        std::lock_guard lock(m_mutex);
        events.push_back({ port, eventId, value1, text ? std::string(text->view()) : std::string() });
        return 0;
    }
    struct Event {
        uint16_t port;
        uint16_t id;
        int32_t value;
        std::string text;
    };
    std::mutex m_mutex;
    std::vector<Event> events;
};

// 5 March 2024, 14:07:09 local time.
std::tm fixedTime()
{
    std::tm t {};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 14;
    t.tm_min = 7;
    t.tm_sec = 9;
    return t;
}

constexpr int c_waitMs = 30000;

class BoxCardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::mkdir(m_dir.c_str(), 0700);
        m_box = std::make_unique<VideoBoxPeer>(VIDEO_BOX, m_dir);
        ASSERT_TRUE(m_box->ready());
        LocalInfo::getInstance()->setBreakoutBoxEnable(1);
        m_manager.setHost(&m_host);
        auto card = std::make_unique<CardDigitalVideo>(0, &m_manager);
        m_card = card.get();
        m_card->setClock(fixedTime);
        // A loaded machine must not turn a slow answer into a lost box.
        m_card->setTransferTimeoutMs(c_waitMs);
        m_manager.setCard(std::move(card));
        m_card->setServer(m_box->host().c_str());
    }
    void TearDown() override { LocalInfo::getInstance()->setBreakoutBoxEnable(0); }

    std::vector<std::string> requests() const { return m_box->requests(); }

    TempSysRoot m_root;
    std::string m_dir = m_root.path("/tmp") + "/box";
    std::unique_ptr<VideoBoxPeer> m_box;
    RecordingHost m_host;
    CardManager m_manager;
    CardDigitalVideo* m_card = nullptr;
};

struct RequestRow {
    const char* name;
    std::function<void(CardManager&, CardDigitalVideo&)> act;
    std::vector<std::string> targets;
};

class BoxRequests : public BoxCardTest, public ::testing::WithParamInterface<RequestRow> { };

TEST_P(BoxRequests, SendsExactlyTheTabledTargets)
{
    GetParam().act(m_manager, *m_card);
    EXPECT_EQ(requests(), GetParam().targets);
}

const RequestRow c_requestRows[] = {
    { "DateOfTheLocalTime", [](CardManager&, CardDigitalVideo& c) { c.setTimeDate(); },
        { "util?date=030514072024.09" } },
    { "StartWithEmptyTextTakesTheSelection",
        [](CardManager& m, CardDigitalVideo&) { m.sendCommand(0, "audiovideoenable=both,start=", false); },
        { "stream?start=both" } },
    { "StartWithText", [](CardManager& m, CardDigitalVideo&) { m.sendCommand(0, "start=audio", false); },
        { "stream?start=audio" } },
    { "Stop", [](CardManager& m, CardDigitalVideo&) { m.sendCommand(0, "stop=", false); }, { "stream?stop=1" } },
    { "StartThenStop", [](CardManager& m, CardDigitalVideo&) { m.sendCommand(0, "start=,stop=", false); },
        { "stream?start=video", "stream?stop=1" } },
    { "InputSvideo", [](CardManager&, CardDigitalVideo& c) { c.setInput(3); }, { "setvideomode?mode=SVIDEO" } },
    { "InputNoneHasNoQuery", [](CardManager&, CardDigitalVideo& c) { c.setInput(8); }, { "setvideomode" } },
    { "CommandInputRgb", [](CardManager& m, CardDigitalVideo&) { m.sendCommand(0, "INPUT=RGB", false); },
        { "setvideomode?mode=RGB" } },
    { "CommandInputUnknown", [](CardManager& m, CardDigitalVideo&) { m.sendCommand(0, "input=foo", false); },
        { "setvideomode" } },
    { "VideoMode", [](CardManager& m, CardDigitalVideo&) { m.sendCommand(0, "videomode=h264,720p", false); },
        { "video?format=h264&resolution=720p" } },
    { "ValueIsPercentEncoded", [](CardManager&, CardDigitalVideo& c) { c.setVideoInputOnOff("on air&1"); },
        { "util?input=on%20air%261" } },
    { "Reboot", [](CardManager& m, CardDigitalVideo&) { m.sendCommand(0, "reboot=img2", false); },
        { "reboot?image=img2" } },
    { "RebootWithoutImage", [](CardManager& m, CardDigitalVideo&) { m.sendCommand(0, "reboot=", false); },
        { "reboot" } },
    { "UrlIsThePath", [](CardManager& m, CardDigitalVideo&) { m.sendCommand(0, "url=diag/info", false); },
        { "diag/info" } },
    { "ResolutionSendsNoValues",
        [](CardManager& m, CardDigitalVideo&) { m.sendCommand(0, "resolution=1280x720@60 p", false); },
        { "setvideomode" } },
    // Each key of a text runs once, not once per key of the text.
    { "SeveralCardKeysRunOnceEach",
        [](CardManager& m, CardDigitalVideo&) { m.sendCommand(0, "reboot=a,url=diag", false); },
        { "reboot?image=a", "diag" } },
    { "UnknownFirstKeyEndsTheText",
        [](CardManager& m, CardDigitalVideo&) { m.sendCommand(0, "bogus=1,start=video", false); }, {} },
    { "QueryStatusWithoutQueryIsNoRequest",
        [](CardManager& m, CardDigitalVideo&) { m.sendCommand(0, "querystatus=version,12", false); }, {} },
    { "StatusPoll", [](CardManager&, CardDigitalVideo& c) { c.checkStatus(true); }, { "status" } },
    { "PollRightAfterACommandIsSkipped",
        [](CardManager& m, CardDigitalVideo& c) {
            m.sendCommand(0, "stop=", false);
            c.checkStatus(false);
        },
        { "stream?stop=1" } },
    { "TimeSyncGoesBeforeThePoll",
        [](CardManager&, CardDigitalVideo& c) {
            c.requestTimeSync();
            c.checkStatus(true);
        },
        { "util?date=030514072024.09", "status" } },
};

INSTANTIATE_TEST_SUITE_P(Card, BoxRequests, ::testing::ValuesIn(c_requestRows),
    [](const ::testing::TestParamInfo<RequestRow>& info) { return std::string(info.param.name); });

TEST_F(BoxCardTest, RepliesFillTheStatusValuesAndTheSetupPage)
{
    const int before = m_host.cardInfos.load();
    ASSERT_TRUE(m_card->checkStatus(true));
    EXPECT_EQ(m_card->getStatusValue("version"), "2.1");
    EXPECT_EQ(m_card->getStatusValue("serialNo"), "BX-20417");
    EXPECT_EQ(m_card->getStatusValue("type"), "AV-1");
    EXPECT_EQ(m_host.cardInfos.load(), before + 1);
    EXPECT_EQ(m_host.version, "2.1");
    m_manager.sendCommand(0, "input=svideo", false);
    EXPECT_EQ(m_card->getStatusValue("inputInfo"), "SVIDEO");
    EXPECT_EQ(m_host.videoWindows.load(), 1);
}

TEST_F(BoxCardTest, FoundAndLostAreAnnouncedOnceEach)
{
    m_manager.start();
    m_manager.checkBreakoutBox();
    EXPECT_TRUE(m_manager.boxFound());
    EXPECT_EQ(m_host.announcements.load(), 1);
    EXPECT_EQ(requests(), (std::vector<std::string> { "status", "util?date=030514072024.09", "status" }));
    m_manager.checkBreakoutBox();
    EXPECT_EQ(m_host.announcements.load(), 1);
    EXPECT_EQ(m_card->getStatusValue("version"), "2.1");

    m_box->set("down", "1");
    const int infos = m_host.cardInfos.load();
    m_manager.checkBreakoutBox();
    EXPECT_FALSE(m_manager.boxFound());
    EXPECT_EQ(m_host.announcements.load(), 2);
    EXPECT_EQ(m_card->getStatusValue("version"), "");
    EXPECT_EQ(m_host.cardInfos.load(), infos + 1);
    m_manager.checkBreakoutBox();
    EXPECT_EQ(m_host.announcements.load(), 2);

    m_box->clear("down");
    m_manager.checkBreakoutBox();
    EXPECT_EQ(m_host.announcements.load(), 3);
}

// The date request of a box found anew runs while the master may query: the
// found poll's values stay readable until the date's reply replaces them,
// names of an earlier box included.
TEST_F(BoxCardTest, AFoundBoxsValuesStayReadableUntilTheDatesReplyReplacesThem)
{
    m_card->setStatusValue("stale", "of the box before");
    GfString duringTheDate = "date not sent";
    m_card->setClock([this, &duringTheDate] {
        duringTheDate = m_card->getStatusValue("version");
        return fixedTime();
    });
    m_manager.start();
    m_manager.checkBreakoutBox();
    ASSERT_TRUE(m_manager.boxFound());
    EXPECT_EQ(duringTheDate, "2.1");
    EXPECT_EQ(m_card->getStatusValue("version"), "2.1");
    EXPECT_EQ(m_card->getStatusValue("stale"), "");
}

TEST_F(BoxCardTest, ANewHostAnnouncesTheBoxAgain)
{
    m_manager.start();
    m_manager.checkBreakoutBox();
    ASSERT_EQ(m_host.announcements.load(), 1);
    const std::string command = "SERVER=" + m_box->host();
    m_manager.sendCommand(0, command.c_str(), false);
    EXPECT_FALSE(m_manager.boxFound());
    m_manager.checkBreakoutBox();
    EXPECT_EQ(m_host.announcements.load(), 2);
}

struct FailureRow {
    const char* name;
    const char* file;
    const char* text;
};

class BoxFailures : public BoxCardTest, public ::testing::WithParamInterface<FailureRow> { };

TEST_P(BoxFailures, CountAsAbsentAndKeepTheValues)
{
    ASSERT_TRUE(m_card->checkStatus(true));
    m_box->set(GetParam().file, GetParam().text);
    EXPECT_FALSE(m_card->checkStatus(true));
    EXPECT_EQ(m_card->getStatusValue("version"), "2.1");
}

const FailureRow c_failureRows[] = {
    { "ServerError", "code", "500" },
    { "NotFound", "code", "404" },
    { "Redirect", "code", "302" },
    { "ClosedWithoutAnswer", "down", "1" },
};

INSTANTIATE_TEST_SUITE_P(Card, BoxFailures, ::testing::ValuesIn(c_failureRows),
    [](const ::testing::TestParamInfo<FailureRow>& info) { return std::string(info.param.name); });

TEST_F(BoxCardTest, AFailedDateKeepsTheSyncPending)
{
    m_box->set("down", "1");
    m_card->requestTimeSync();
    EXPECT_FALSE(m_card->checkStatus(true));
    EXPECT_TRUE(m_card->timeSyncPending());
    m_box->clear("down");
    m_box->clearRequests();
    EXPECT_TRUE(m_card->checkStatus(true));
    EXPECT_FALSE(m_card->timeSyncPending());
    EXPECT_EQ(requests(), (std::vector<std::string> { "util?date=030514072024.09", "status" }));
}

TEST_F(BoxCardTest, UnknownNamesAreBounded)
{
    std::string body = "<?xml version=\"1.0\"?>\n<root><breakoutBox><status><version>3.0</version>";
    for (int i = 0; i < 500; ++i)
        body += "<u" + std::to_string(i) + ">x</u" + std::to_string(i) + ">";
    body += "<type>AV-2</type></status></breakoutBox></root>\n";
    m_box->set("status.xml", body);
    ASSERT_TRUE(m_card->checkStatus(true));
    EXPECT_EQ(m_card->getStatusValue("version"), "3.0");
    EXPECT_EQ(m_card->getStatusValue("type"), "AV-2");
    EXPECT_EQ(m_card->getStatusValue("u0"), "x");
    EXPECT_EQ(m_card->getStatusValue("u63"), "x");
    EXPECT_EQ(m_card->getStatusValue("u64"), "");
    // A known name of a later reply still gets in.
    ASSERT_TRUE(m_card->checkStatus(true));
    EXPECT_EQ(m_card->getStatusValue("version"), "3.0");
}

TEST_F(BoxCardTest, QueryStatusAnswersTheMasterWithEvent770)
{
    EventRouter master;
    StringCommandDispatcher::getInstance()->registerRouter(&master, 1);
    ASSERT_TRUE(m_card->checkStatus(true));
    m_manager.sendCommand(0, "querystatus=version,12", true);
    m_manager.sendCommand(0, "querystatus=nothing,13", true);
    StringCommandDispatcher::getInstance()->unregisterRouter(&master, 1);
    std::lock_guard lock(master.m_mutex);
    ASSERT_EQ(master.events.size(), 2u);
    EXPECT_EQ(master.events[0].port, 1);
    EXPECT_EQ(master.events[0].id, 770);
    EXPECT_EQ(master.events[0].value, 12);
    EXPECT_EQ(master.events[0].text, "2.1");
    EXPECT_EQ(master.events[1].value, 13);
    EXPECT_EQ(master.events[1].text, "");
}

TEST_F(BoxCardTest, DisabledBoxSendsNothing)
{
    LocalInfo::getInstance()->setBreakoutBoxEnable(0);
    EXPECT_FALSE(m_card->checkStatus(true));
    m_manager.sendCommand(0, "start=,stop=,reboot=", false);
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(m_card->getStatusValue("version"), "");
    LocalInfo::getInstance()->setBreakoutBoxEnable(1);
    EXPECT_TRUE(m_card->checkStatus(true));
}

// The presence check never waits for a command in progress: it sends
// nothing then. Every command is sent, and nothing hangs.
TEST_F(BoxCardTest, PollsAndCommandsFromTwoThreadsShareTheOneHandle)
{
    m_manager.start();
    std::atomic<int> polls { 0 };
    std::thread checker([&] {
        for (int i = 0; i < 20; ++i, ++polls)
            m_manager.checkBreakoutBox();
    });
    for (int i = 0; i < 20; ++i)
        m_manager.sendCommand(0, "stop=", false);
    checker.join();
    // Every poll may have met a command in progress; one after them all
    // finds the box.
    m_manager.checkBreakoutBox();
    const std::vector<std::string> sent = requests();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "stream?stop=1"), 20);
    EXPECT_EQ(polls.load(), 20);
    EXPECT_TRUE(m_manager.boxFound());
    EXPECT_EQ(m_host.announcements.load(), 1);
}

TEST_F(BoxCardTest, VideoModeRestartsTheBoxStream)
{
    m_manager.sendCommand(0, "videomode=mjpeg,1080p", false);
    std::lock_guard lock(m_host.m_mutex);
    EXPECT_EQ(m_host.restarted, (std::vector<std::string> { "udp://169.254.11.12:5700" }));
}

TEST_F(BoxCardTest, AudioVideoSelection)
{
    EXPECT_TRUE(m_card->isVideoOnly());
    m_card->setAudioVideoEnable("Video");
    EXPECT_EQ(m_card->getAudioVideoMode(), "video");
    m_card->setAudioVideoEnable("audio");
    EXPECT_FALSE(m_card->isVideoOnly());
    EXPECT_TRUE(requests().empty());
}

} // namespace
