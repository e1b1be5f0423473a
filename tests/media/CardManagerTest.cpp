// The card manager's command language on a recording card, and the reader of
// the box's replies on the digital video card's status values.
#include "media/CardManager.h"
#include "base/GZIOMemory.h"
#include "media/CardDigitalVideo.h"
#include "media/XmlBreakoutBoxParser.h"
#include "settings/LocalInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RecordingCard : public CardBase {
public:
    explicit RecordingCard(uint8_t slot, CardManager* manager)
        : CardBase(slot, manager)
    {
        setType(4);
        manager->setSlotInput(slot, 7);
    }
    void setVideoRect(int, int, int, int) override { }
    int executeCommand(int id, const char* text) override
    {
        calls.push_back("execute " + std::to_string(id) + " " + text);
        return 1;
    }
    void setInput(int input) override { calls.push_back("setInput " + std::to_string(input)); }
    void inputSelected(int input) override { calls.push_back("inputSelected " + std::to_string(input)); }
    void startStream(const char* text) override { calls.push_back(std::string("start ") + text); }
    void stopStream() override { calls.push_back("stop"); }
    void setVideoMode(const char* format, const char* resolution) override
    {
        calls.push_back(std::string("videomode ") + format + " " + resolution);
    }
    void queryStatus(const GfString& key, long id) override
    {
        calls.push_back("query " + std::string(key) + " " + std::to_string(id));
    }
    void requestTimeSync() override { calls.push_back("timesync"); }
    std::vector<std::string> calls;
};

class CountingHost : public CardManagerHost {
public:
    void updateVideoWindows() override { ++windows; }
    int windows = 0;
};

struct CommandRow {
    const char* name;
    const char* command;
    bool allowQuery;
    std::vector<std::string> calls;
    int windows;
};

class CardCommands : public ::testing::TestWithParam<CommandRow> { };

TEST_P(CardCommands, ReachTheActiveCard)
{
    CardManager manager;
    CountingHost host;
    manager.setHost(&host);
    auto card = std::make_unique<RecordingCard>(0, &manager);
    RecordingCard* recording = card.get();
    manager.setCard(std::move(card));
    manager.sendCommand(0, GetParam().command, GetParam().allowQuery);
    EXPECT_EQ(recording->calls, GetParam().calls);
    EXPECT_EQ(host.windows, GetParam().windows);
}

const CommandRow c_commandRows[] = {
    { "InputRgbSelectsFour", "input=rgb", false, { "setInput 4", "inputSelected 4" }, 1 },
    { "CapitalsAreSmall", "INPUT=RGB", false, { "setInput 4", "inputSelected 4" }, 1 },
    { "InputUnknownSelectsNone", "input=foo", false, { "setInput 8", "inputSelected 8" }, 1 },
    { "VideoModeTakesTheNextField", "videomode=h264,720p", false, { "videomode h264 720p" }, 0 },
    { "StartEmptyThenStop", "start=,stop=", false, { "start ", "stop" }, 0 },
    { "PlayIsStart", "play=both", false, { "start both" }, 0 },
    { "QueryWithQuery", "querystatus=version,12", true, { "query version 12" }, 0 },
    { "QueryWithoutQueryGoesToTheCard", "querystatus=version,12", false, { "execute 19 version" }, 0 },
    { "ServerInSmallLetters", "server=BOX.Local", false, { "execute 14 box.local" }, 0 },
    { "EachCardKeyOnce", "server=a,reboot=b,sharpness=3", false, { "execute 14 a", "execute 13 b", "execute 2 3" }, 0 },
    { "UnknownKeyStops", "bogus=1,start=video", false, {}, 0 },
    { "StopsAtTheUnknownKey", "stop=,bogus=1,start=video", false, { "stop" }, 0 },
};

INSTANTIATE_TEST_SUITE_P(Manager, CardCommands, ::testing::ValuesIn(c_commandRows),
    [](const ::testing::TestParamInfo<CommandRow>& info) { return std::string(info.param.name); });

TEST(CardManager, SlotsBeyondTheActiveOnesTakeNoCard)
{
    CardManager manager;
    manager.setCard(std::make_unique<RecordingCard>(1, &manager));
    EXPECT_EQ(manager.getCard(1), nullptr);
    EXPECT_EQ(manager.getSlotInput(1), 8);
    EXPECT_EQ(manager.activeCard(), nullptr);
    EXPECT_TRUE(manager.sendCommand(0, "start=", false));
}

TEST(CardManager, TheDateGoesToTheCardOnlyWithPeriodicUpdates)
{
    CardManager manager;
    auto card = std::make_unique<RecordingCard>(0, &manager);
    RecordingCard* recording = card.get();
    manager.setCard(std::move(card));
    manager.onSetTimeAndDate();
    manager.setPeriodicTimeUpdates(false);
    manager.onSetTimeAndDate();
    EXPECT_EQ(recording->calls, (std::vector<std::string> { "timesync" }));
}

TEST(CardManager, ALongTextIsCut)
{
    CardManager manager;
    auto card = std::make_unique<RecordingCard>(0, &manager);
    RecordingCard* recording = card.get();
    manager.setCard(std::move(card));
    const std::string text = "start=" + std::string(2000, 'a');
    manager.sendCommand(0, text.c_str(), false);
    ASSERT_EQ(recording->calls.size(), 1u);
    EXPECT_EQ(recording->calls[0].size(), std::string("start ").size() + 999 - 6);
}

// The reader against a card whose box is enabled but never asked.
class BoxReplies : public ::testing::Test {
protected:
    void SetUp() override { LocalInfo::getInstance()->setBreakoutBoxEnable(1); }
    void TearDown() override { LocalInfo::getInstance()->setBreakoutBoxEnable(0); }
    void parse(const std::string& text)
    {
        GZIOMemory memory(text.data(), static_cast<int>(text.size()));
        ASSERT_TRUE(memory.open(0));
        XmlBreakoutBoxParser parser(&m_card);
        parser.setDevice(&memory);
        parser.parseFile();
    }
    CardManager m_manager;
    CardDigitalVideo m_card { 0, &m_manager };
};

TEST_F(BoxReplies, ReadTheBoxElementAndItsOtherName)
{
    parse("<?xml version=\"1.0\"?><root><plzavb><status><version>2.1</version><type>AV-1</type>"
          "<uptime>7</uptime><Version>x</Version></status></plzavb></root>");
    EXPECT_EQ(m_card.getStatusValue("version"), "2.1");
    EXPECT_EQ(m_card.getStatusValue("type"), "AV-1");
    EXPECT_EQ(m_card.getStatusValue("uptime"), "7");
    EXPECT_EQ(m_card.getStatusValue("Version"), "x");
}

TEST_F(BoxReplies, SerialNamesAreTwoKeys)
{
    parse("<?xml version=\"1.0\"?><root><breakoutBox><status><serialNumber>9</serialNumber></status>"
          "</breakoutBox></root>");
    EXPECT_EQ(m_card.getStatusValue("serialNumber"), "9");
    EXPECT_EQ(m_card.getStatusValue("serialNo"), "");
}

TEST_F(BoxReplies, NoRootOrAStrayTagChangesNothingAfterIt)
{
    parse("<?xml version=\"1.0\"?><status><version>1</version></status>");
    EXPECT_EQ(m_card.getStatusValue("version"), "");
    parse("<?xml version=\"1.0\"?><root><breakoutBox><status><version>4</version></status></breakoutBox>"
          "<other/><breakoutBox><status><type>T</type></status></breakoutBox></root>");
    EXPECT_EQ(m_card.getStatusValue("version"), "4");
    EXPECT_EQ(m_card.getStatusValue("type"), "");
}

TEST_F(BoxReplies, ATruncatedReplyKeepsWhatCameBefore)
{
    parse("<?xml version=\"1.0\"?><root><breakoutBox><status><version>5</version><type>A");
    EXPECT_EQ(m_card.getStatusValue("version"), "5");
}

TEST(CardAdjustments, WrapAtTheirMaximum)
{
    CardManager manager;
    CardDigitalVideo card(0, &manager);
    card.decrementAdjustment(0);
    EXPECT_EQ(card.getAdjustment(0), 255);
    card.incrementAdjustment(0);
    EXPECT_EQ(card.getAdjustment(0), 0);
    card.setAdjustment(6, 40);
    EXPECT_EQ(card.getAdjustment(6), 31);
    card.incrementAdjustment(6);
    EXPECT_EQ(card.getAdjustment(6), 0);
    card.toggleSwitch(1);
    EXPECT_EQ(card.getSwitch(1), 1);
    EXPECT_EQ(manager.getSlotInput(0), 7);
}

} // namespace
