// The master's queries to the panel and the replies it sends: custom events on
// port 1, command strings on the query's port, the camera string.
#include "PageTestSupport.h"

#include "base/EventLogger.h"
#include "core/App.h"
#include "core/SoundManagerInterface.h"
#include "event/ChannelDispatcher.h"
#include "event/CommandData.h"
#include "event/LevelDispatcher.h"
#include "event/PositionEvent.h"
#include "phal/PHALKeeper.h"
#include "phal/PowerManager.h"
#include "settings/LocalInfo.h"
#include "settings/LocalKeys.h"
#include "support/CategoryLogLines.h"
#include "support/FakePhal.h"
#include "ui/panel/Panel.h"
#include "ui/panel/QueryReply.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;
// Different from 1, so a reply sent back on the query's port cannot be mistaken for one on the
// fixed port.
constexpr uint16_t c_queryPort = 3;

// Every reply in the order sent: "E1 1303 @0 50,0,0 -" (port, event, address,
// the three values, the text or "-"), "S1 text", "C3 text".
class ReplyRouter : public Router {
public:
    int stringInput(uint16_t port, const nStringVariant* text) override
    {
        add("S" + std::to_string(port) + " " + std::string(text->view()));
        return 0;
    }
    int commandInput(uint16_t port, const nStringVariant* text) override
    {
        add("C" + std::to_string(port) + " " + std::string(text->view()));
        return 0;
    }
    // The unnamed fourth argument is not written to the line, so no test here checks it. A null
    // text becomes "-", which keeps it apart from a text that was sent.
    int customEvent(uint16_t port, uint16_t address, uint16_t eventId, uint16_t, int32_t value1, int32_t value2,
        int32_t value3, const nStringVariant* text) override
    {
        add("E" + std::to_string(port) + " " + std::to_string(eventId) + " @" + std::to_string(address) + " "
            + std::to_string(value1) + "," + std::to_string(value2) + "," + std::to_string(value3) + " "
            + (text ? std::string(text->view()) : std::string("-")));
        return 0;
    }
    // Moves the list out, so each call returns what arrived since the one before and the next
    // starts from empty. The result is built before the lock is let go.
    Texts taken()
    {
        std::lock_guard lock(m_mutex);
        return std::move(m_sent);
    }

private:
    void add(std::string line)
    {
        std::lock_guard lock(m_mutex);
        m_sent.push_back(std::move(line));
    }
    std::mutex m_mutex;
    Texts m_sent;
};

class ChargingPower : public PowerManager {
public:
    bool isCharging() override { return true; }
    int getChargeLevel() override { return 87; }
};

// The answers come from fields read at the moment of the query, so a test can change the device
// between two questions.
class QueryPhal : public FakePhal {
public:
    bool supportsSip() override { return sip; }
    const char* getModelName() override { return "MT-1002"; }
    bool hasCamera() override { return camera; }
    bool hasPositionSensor() override { return positionSensor; }
    bool usesMasterVolume() override { return masterVolume; }

    bool sip = true;
    bool masterVolume = false;
    bool camera = false;
    bool positionSensor = false;
};

class IntercomSound : public SoundManagerInterface {
public:
    bool isIntercomActive() override { return active; }
    bool isIntercomMicMuted() override { return muted; }

    bool active = false;
    bool muted = false;
};

// What the two words mean depends on the query: 205 and 206 take the device in the second, 292 and
// 293 the code in the first, and 250, 251 and 253 the reply port in the first.
CommandData words(uint32_t id, uint16_t first = 0, uint16_t second = 0)
{
    CommandData data;
    data.clear();
    data.record<CmdWordsRecord>() = { { first, second, 0, 0 } };
    data.id = id;
    return data;
}

CommandData text(uint32_t id, const char* value)
{
    CommandData data;
    data.clear();
    // At most c_textSize - 1 characters are copied, so the last byte stays as clear() left it. The
    // record has to be cleared first, since strncpy adds no end mark to a text that fills the
    // space.
    std::strncpy(data.record<CmdTextRecord>().text, value, CommandData::c_textSize - 1);
    data.id = id;
    return data;
}

// Wires a real Panel to the real dispatchers, with this PHAL and a router that records replies on
// both ports. A test changes settings through the helpers, puts a query in with ask() and compares
// the lines that come back; TearDown undoes the settings and the wiring.
class PanelQueryTest : public pagetest::PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        PagePanelInterface::set(&panel);
        // Kept so that TearDown can put it back: the keeper is process-wide and phal dies with the
        // fixture.
        m_previousPhal = PHALKeeper::getInstance()->phal();
        PHALKeeper::getInstance()->setPhal(&phal);
        // The application owns its sound manager: a test's goes with the test.
        App::getInstance()->setSoundManager(nullptr);
        panel.setServices(panelServicesOf(*App::getInstance()));
        // Port 1 carries the events and the camera string, the other port the command strings, so
        // the router has to listen on both.
        for (uint16_t port : { uint16_t(1), c_queryPort })
            StringCommandDispatcher::getInstance()->registerRouter(&replies, port);
        // The master has opened its side: strings pass.
        nStringVariant on(1);
        on = StringCommandDispatcher::c_receiveOn;
        StringCommandDispatcher::getInstance()->receiveCommand(1, &on);
        // The popup tests need a current page to show on. What the flip sends to the master is
        // thrown away afterwards.
        ASSERT_TRUE(panel.pageStore().addPage(makePage("Home")));
        ASSERT_TRUE(panel.flip("Home", true, false));
        (void)master.taken();
    }
    void TearDown() override
    {
        // Undone last change first, so a setting changed twice gets its first value back. If
        // cameraEnable went from its old value to 1 and then 0, the steps restore 1 and then the
        // old value.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            (*it)();
        // The dispatcher is a singleton holding a pointer to replies, so the router is taken off
        // both ports before the fixture goes.
        for (uint16_t port : { uint16_t(1), c_queryPort })
            StringCommandDispatcher::getInstance()->unregisterRouter(&replies, port);
        App::getInstance()->setSoundManager(nullptr);
        PHALKeeper::getInstance()->setPhal(m_previousPhal);
        PagePanelInterface::set(nullptr);
        PageTest::TearDown();
    }

    // A setting by its name in the settings file, put back after the test.
    void setSetting(const char* name, uint32_t value)
    {
        // Goes through the key table by the name used in the settings file, so tests need neither
        // the id nor the record's field.
        for (const LocalKey& key : LocalKeys::rows()) {
            if (std::strcmp(key.name, name) != 0)
                continue;
            // Works for settings kept in a uint16_t field; for a key of another type std::get
            // throws std::bad_variant_access.
            auto field = std::get<uint16_t LocalRecord::*>(key.field);
            const std::string old = std::to_string(LocalInfo::getInstance()->get(field));
            // The id and the old text are captured by value, because the step runs in TearDown,
            // long after these locals are gone.
            m_saved.push_back([id = key.id, old] { LocalInfo::getInstance()->setParameter(id, old.c_str(), nullptr); });
            LocalInfo::getInstance()->setParameter(key.id, std::to_string(value).c_str(), nullptr);
            return;
        }
        // Reached when no key has the name. FAIL leaves just this helper; the test is marked
        // failed but its body goes on.
        FAIL() << "no setting " << name;
    }
    void setWaveVolume(int device, int volume, uint16_t mute)
    {
        LocalInfo* local = LocalInfo::getInstance();
        // Volume and mute are read before either is changed, and the undo step carries copies of
        // both together with the device.
        const int oldVolume = local->getWaveVolume(device);
        const uint16_t oldMute = local->getWaveVolumeMute(device);
        m_saved.push_back([=] {
            LocalInfo::getInstance()->setWaveVolume(oldVolume, device);
            LocalInfo::getInstance()->setWaveVolumeMute(oldMute, device);
        });
        local->setWaveVolume(volume, device);
        local->setWaveVolumeMute(mute, device);
    }
    void addPopup(const char* name, int left, int top, int width, int height)
    {
        auto made = std::make_unique<Popup>(timers);
        made->setParameterNoScale(Page::PageName, name, nullptr);
        pagetest::setNumber(*made, Page::PageLeft, left);
        pagetest::setNumber(*made, Page::PageTop, top);
        pagetest::setNumber(*made, Page::PageWidth, width);
        pagetest::setNumber(*made, Page::PageHeight, height);
        // The popup gets a state and a view that records before the store takes ownership, as made
        // is empty after the move.
        made->addState(std::make_unique<State>(made.get()), 0);
        made->setPopupView(std::make_unique<pagetest::RecordingPopupView>());
        panel.pageStore().addPopup(std::move(made));
    }
    // Takes the replies right after executeCommand() returns, so it relies on the panel answering
    // on the calling thread. A reply sent later would turn up in the next ask().
    Texts ask(CommandData data)
    {
        panel.executeCommand(data);
        return replies.taken();
    }

    // Declared before phal and replies and therefore destroyed after them, which is one more
    // reason why TearDown has to disconnect both first.
    Panel panel { timers };
    QueryPhal phal;
    ReplyRouter replies;

private:
    PHAL* m_previousPhal = nullptr;
    std::vector<std::function<void()>> m_saved;
};

// One query that answers a stored setting: value is written to the named setting, then the command
// id is sent and the whole list of replies is compared.
struct SettingRow {
    const char* name;
    const char* setting;
    uint32_t value;
    uint32_t id;
    Texts expected;
};

class SettingQueries : public PanelQueryTest, public ::testing::WithParamInterface<SettingRow> { };

TEST_P(SettingQueries, AnswerTheSettingOnPort1)
{
    setSetting(GetParam().setting, GetParam().value);
    EXPECT_EQ(ask(words(GetParam().id)), GetParam().expected);
}

// The reply carries the setting in its first value and zeros in the rest, at address 0. Brightness
// 64, for instance, is asked with 204 and comes back as event 1303 with 64,0,0.
INSTANTIATE_TEST_SUITE_P(Rows, SettingQueries,
    ::testing::Values(SettingRow { "AudioSelect", "audioSelect", 2, 199, { "E1 1325 @0 2,0,0 -" } },
        SettingRow { "Brightness", "brightness", 64, 204, { "E1 1303 @0 64,0,0 -" } },
        SettingRow { "MotionActive", "motionActive", 1, 217, { "E1 1316 @0 1,0,0 -" } },
        SettingRow { "MotionSense", "motionSense", 35, 219, { "E1 1317 @0 35,0,0 -" } },
        SettingRow { "LightActive", "lightActive", 1, 223, { "E1 1319 @0 1,0,0 -" } },
        SettingRow { "LightLevel", "lightDimMax", 70, 225, { "E1 1320 @0 70,0,0 -" } }),
    [](const auto& info) { return std::string(info.param.name); });

struct IrRow {
    const char* name;
    uint32_t ir38k;
    uint32_t ir455k;
    int32_t expected;
};

class IrQuery : public PanelQueryTest, public ::testing::WithParamInterface<IrRow> { };

// The two receiver settings fold into one number: 1 when 455k is on and 38k is off, otherwise 0.
// Both on gives 0 just as neither does.
TEST_P(IrQuery, AnswersOneOnlyFor455kAlone)
{
    setSetting("RcvIr38k", GetParam().ir38k);
    setSetting("RcvIr455k", GetParam().ir455k);
    EXPECT_EQ(ask(words(227)), Texts { "E1 1321 @0 " + std::to_string(GetParam().expected) + ",0,0 -" });
}

INSTANTIATE_TEST_SUITE_P(Rows, IrQuery,
    ::testing::Values(IrRow { "Only455k", 0, 1, 1 }, IrRow { "Only38k", 1, 0, 0 }, IrRow { "Both", 1, 1, 0 },
        IrRow { "Neither", 0, 0, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

// The device is the second word of the query. The two devices hold different volumes and mutes, so
// an answer taken from the wrong one would not match.
TEST_F(PanelQueryTest, VolumeAndMuteAnswerTheNamedDevice)
{
    setWaveVolume(LocalInfo::Internal, 30, 0);
    setWaveVolume(LocalInfo::UsbHeadset, 75, 1);
    EXPECT_EQ(ask(words(205, 0, LocalInfo::Internal)), Texts { "E1 1306 @0 30,0,0 -" });
    EXPECT_EQ(ask(words(205, 0, LocalInfo::UsbHeadset)), Texts { "E1 1306 @0 75,0,0 -" });
    EXPECT_EQ(ask(words(206, 0, LocalInfo::Internal)), Texts { "E1 1305 @0 0,0,0 -" });
    EXPECT_EQ(ask(words(206, 0, LocalInfo::UsbHeadset)), Texts { "E1 1305 @0 1,0,0 -" });
}

TEST_F(PanelQueryTest, VolumeAndMuteAnswerTheMasterVolumeWhereThereIsOne)
{
    // From here the device word no longer counts: the internal device holds 30 and is not muted,
    // yet the replies are the master's 65 and 1.
    phal.masterVolume = true;
    setWaveVolume(LocalInfo::Internal, 30, 0);
    setSetting("volume", 65);
    setSetting("volumeMute", 1);
    EXPECT_EQ(ask(words(205, 0, LocalInfo::Internal)), Texts { "E1 1306 @0 65,0,0 -" });
    EXPECT_EQ(ask(words(206, 0, LocalInfo::Internal)), Texts { "E1 1305 @0 1,0,0 -" });
}

TEST_F(PanelQueryTest, TimeoutsAnswerTheirValues)
{
    LocalInfo* local = LocalInfo::getInstance();
    // Compared with what LocalInfo holds at the moment instead of a fixed number, so the test does
    // not depend on the default timeouts.
    EXPECT_EQ(ask(words(207)), Texts { "E1 1302 @0 " + std::to_string(local->getPanelTimeoutValue()) + ",0,0 -" });
    EXPECT_EQ(ask(words(208)), Texts { "E1 1307 @0 " + std::to_string(local->getShutdownValue()) + ",0,0 -" });
}

TEST_F(PanelQueryTest, InformationTextsGoAsTheGroupMadeThem)
{
    // The text is passed on untouched, commas included, while the three values stay 0.
    EXPECT_EQ(ask(text(209, "SSID,ap1,-40")), Texts { "E1 1309 @0 0,0,0 SSID,ap1,-40" });
    EXPECT_EQ(ask(text(210, "10.0.0.5,255.0.0.0,")), Texts { "E1 1304 @0 0,0,0 10.0.0.5,255.0.0.0," });
}

TEST_F(PanelQueryTest, TheScreenCrcEchoesTheTwoNumbers)
{
    CategoryLogLines lines("command");
    CommandData data;
    data.clear();
    // The two numbers are sent as a pair of longs: 0x11223344 is 287454020 in the reply and the
    // second is 7.
    data.record<CmdLongPairRecord>() = { 0x11223344u, 7u };
    data.id = 162;
    const Texts sent = ask(data);
    ASSERT_EQ(sent.size(), 1u);
    const std::string& line = sent[0];
    // Checks just the start and, below, the end of the line; the first of the three values is left
    // open. rfind with position 0 is a test for the beginning of the string.
    EXPECT_EQ(line.rfind("E1 1301 @0 ", 0), 0u) << line;
    EXPECT_NE(line.find("," + std::to_string(0x11223344) + ",7 -"), std::string::npos) << line;
    EXPECT_TRUE(lines.contains("id1=0x11223344, id2=0x00000007"));
    // A query whose numbers are all 0 still gets its one reply.
    EXPECT_EQ(ask(words(162)).size(), 1u);
}

TEST_F(PanelQueryTest, ChargingAnswersThePowerManager)
{
    // Without a power manager the query is still answered, with 0 for charging and 0 for the
    // level. With one, the values are the charging flag and its level, here 1 and 87.
    EXPECT_EQ(ask(words(279)), Texts { "E1 1308 @0 0,0,0 -" });
    ChargingPower power;
    phal.m_power = &power;
    EXPECT_EQ(ask(words(279)), Texts { "E1 1308 @0 1,87,0 -" });
    // The power manager is a local of this test while phal lives on until the fixture ends, so the
    // pointer is taken out before it dangles.
    phal.m_power = nullptr;
}

TEST_F(PanelQueryTest, UsbStateNeedsASleepManager)
{
    // Here the missing manager means no reply at all, unlike the charging query, which answers
    // zeros.
    EXPECT_TRUE(ask(words(228)).empty());
}

TEST_F(PanelQueryTest, LevelsAndChannelsOfPort0AnswerAtTheirAddress)
{
    CategoryLogLines lines("command");
    // Registered under level 12 and channel 15 of port 0, so the dispatchers have entries to keep
    // the values in.
    VORPNotification element;
    ASSERT_EQ(LevelDispatcher::getInstance()->registerLevel(&element, 0, 12, 0, nullptr), 0);
    ASSERT_EQ(ChannelDispatcher::getInstance()->registerElement(&element, 0, 15), 0);
    nVariant value(eVariantUInt);
    // Wider than a byte on purpose: 0x1234 is cut to 0x34, so the reply reads 52 and not 4660.
    value.setUInt(0x1234);
    LevelDispatcher::getInstance()->setLevelValue(0, 12, &value, false);
    ChannelDispatcher::getInstance()->setChannelState(0, 15, 1);
    // Both answers are collected first and compared after the element is unregistered, since the
    // dispatchers outlive this local object.
    const Texts level = ask(words(292, 12));
    const Texts channel = ask(words(293, 15));
    LevelDispatcher::getInstance()->unregisterElement(&element, 0, 12);
    ChannelDispatcher::getInstance()->unregisterElement(&element, 0, 15);
    // The low eight bits.
    EXPECT_EQ(level, Texts { "E1 1326 @12 52,0,0 -" });
    EXPECT_EQ(channel, Texts { "E1 1327 @15 1,0,0 -" });
    EXPECT_TRUE(lines.contains("Panel::executeCommand ePanelGetLevel, levelCode: 12 level: 52"));
    // Never set: 0.
    EXPECT_EQ(ask(words(292, 4001)), Texts { "E1 1326 @4001 0,0,0 -" });
    EXPECT_EQ(ask(words(293, 4002)), Texts { "E1 1327 @4002 0,0,0 -" });
    EXPECT_TRUE(lines.contains("Panel::executeCommand ePanelGetChanStatus, chan: 4002 chanVal: 0 <<<<"));
}

TEST_F(PanelQueryTest, PopupSizeAndLocation)
{
    CategoryLogLines lines("command");
    addPopup("Dialog", 100, 40, 200, 120);
    // The third value tells whether the popup is shown. Its size is known without showing it, so
    // 200,120 is answered with a 0 behind it.
    EXPECT_EQ(ask(text(284, "Dialog")), Texts { "E1 1324 @0 200,120,0 Dialog" });
    // Not shown on the current page: no position.
    EXPECT_EQ(ask(text(285, "Dialog")), Texts { "E1 1323 @0 0,0,0 Dialog" });
    ASSERT_TRUE(panel.showPopup("Dialog", "", false));
    EXPECT_EQ(ask(text(284, "Dialog")), Texts { "E1 1324 @0 200,120,1 Dialog" });
    EXPECT_EQ(ask(text(285, "Dialog")), Texts { "E1 1323 @0 100,40,1 Dialog" });
    // Dragged: where it was left.
    panel.currentPage()->storePopupPosition(panel.pageStore().getPopup("Dialog"), GfPoint { 300, 200 });
    // The position stored by the page wins over the 100,40 the popup was made with.
    EXPECT_EQ(ask(text(285, "Dialog")), Texts { "E1 1323 @0 300,200,1 Dialog" });
    EXPECT_TRUE(lines.contains("Querying size for page Dialog"));
    EXPECT_TRUE(lines.contains("Querying location for page Dialog"));

    // An unknown name gets no reply, just a line in the log, so the asker cannot take zeros for a
    // real size.
    EXPECT_TRUE(ask(text(284, "Nope")).empty());
    EXPECT_TRUE(ask(text(285, "Nope")).empty());
    EXPECT_TRUE(lines.contains("Popup Nope not found"));
}

TEST_F(PanelQueryTest, CommandRepliesGoOnTheQueryPortOnlyWithTelephony)
{
    CategoryLogLines lines("command");
    LocalInfo* local = LocalInfo::getInstance();
    const GfString name = local->getDeviceUnifiedName();
    // These go out as command strings on the port named in the query's first word, hence C3 and
    // not an event on port 1.
    EXPECT_EQ(ask(words(250, c_queryPort)), Texts { "C3 ^MODEL-MT-1002" });
    EXPECT_EQ(ask(words(251, c_queryPort)), Texts { "C3 ^WCN-" + std::string(name) });
    EXPECT_TRUE(lines.contains("Panel::executeCommand eModelName sending ^MODEL-MT-1002 on port 3"));
    // No sound manager: no intercom answer.
    EXPECT_TRUE(ask(words(253, c_queryPort)).empty());
    // Without SIP support both queries are met with silence, on the same panel that answered a
    // moment ago.
    phal.sip = false;
    EXPECT_TRUE(ask(words(250, c_queryPort)).empty());
    EXPECT_TRUE(ask(words(251, c_queryPort)).empty());
}

struct IntercomRow {
    const char* name;
    bool active;
    bool muted;
    std::string expected;
};

class IntercomQuery : public PanelQueryTest, public ::testing::WithParamInterface<IntercomRow> { };

TEST_P(IntercomQuery, AnswersTheIntercomState)
{
    // Handed to the App, which owns it from then on, so the test must not delete it; TearDown
    // clears it through setSoundManager(nullptr).
    auto* sound = new IntercomSound;
    sound->active = GetParam().active;
    sound->muted = GetParam().muted;
    App::getInstance()->setSoundManager(sound);
    LocalInfo* local = LocalInfo::getInstance();
    // Read from the settings so that the expected text fits whatever gain and volume are in use.
    const int gain = local->getCodecGain(LocalInfo::InUse);
    const int volume = local->getVoipVolume(LocalInfo::InUse);
    std::string expected = GetParam().expected;
    // The rows for an active call end in a comma to take these two: a gain of 5 and a volume of 40
    // would give "^ICD-1,,0,5,40". An idle intercom sends just "^ICD-0".
    if (GetParam().active)
        expected += std::to_string(gain) + "," + std::to_string(volume);
    EXPECT_EQ(ask(words(253, c_queryPort)), Texts { "C3 " + expected });
}

INSTANTIATE_TEST_SUITE_P(Rows, IntercomQuery,
    ::testing::Values(IntercomRow { "Idle", false, false, "^ICD-0" },
        IntercomRow { "Active", true, false, "^ICD-1,,0," }, IntercomRow { "ActiveMuted", true, true, "^ICD-1,,1," }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelQueryTest, CameraStateGoesAsAString)
{
    setSetting("cameraEnable", 1);
    // First whether the device has a camera, then whether the setting enables it. The two
    // questions use opposite values, so swapped fields would fail.
    EXPECT_EQ(ask(words(295)), Texts { "S1 CAM-0,1" });
    phal.camera = true;
    setSetting("cameraEnable", 0);
    EXPECT_EQ(ask(words(295)), Texts { "S1 CAM-1,0" });
}

TEST_F(PanelQueryTest, PositionOnlyWithASensor)
{
    EXPECT_TRUE(ask(words(296, 9)).empty());
    phal.positionSensor = true;
    // The address in the reply is the query's first word. Before any position event the panel
    // reports Raised, as value 1.
    EXPECT_EQ(ask(words(296, 9)), Texts { "E1 1601 @9 1,0,0 Raised" });
    PositionEvent lowered(Event::Position, 3, 0);
    // The event may send something by itself, so the replies are emptied before the query; the
    // answer is then value 2 with Lowered.
    panel.event(&lowered);
    (void)replies.taken();
    EXPECT_EQ(ask(words(296)), Texts { "E1 1601 @0 2,0,0 Lowered" });
}

TEST_F(PanelQueryTest, TheEventLogGoesInPieces)
{
    GfString document;
    // Taken straight from the logger before asking, as the reference the joined pieces must equal.
    // It holds as long as nothing is logged in between.
    EventLogger::instance()->writeXml(document);
    const Texts sent = ask(words(212));
    ASSERT_FALSE(sent.empty());
    std::string joined;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        // The three values in front of each piece are its number from 1, the number of pieces and
        // the length of the whole document, so a receiver knows when it has everything.
        const std::string head = "E1 1311 @0 " + std::to_string(i + 1) + "," + std::to_string(sent.size()) + ","
            + std::to_string(document.size()) + " ";
        ASSERT_EQ(sent[i].rfind(head, 0), 0u) << sent[i];
        joined += sent[i].substr(head.size());
    }
    EXPECT_EQ(joined, std::string(document));
}

// heads lists the three values expected in front of each piece, and lastPiece is the number of
// characters in the final one.
struct PieceRow {
    const char* name;
    std::size_t length;
    Texts heads;
    std::size_t lastPiece;
};

class DocumentPieces : public PanelQueryTest, public ::testing::WithParamInterface<PieceRow> { };

TEST_P(DocumentPieces, SplitAt1800Characters)
{
    std::string document;
    // The letters repeat every 26 characters, which does not divide 1800: the second piece starts
    // at 'g' (1800 % 26 is 6), so swapped or repeated pieces change the joined text.
    for (std::size_t i = 0; i < GetParam().length; ++i)
        document += static_cast<char>('a' + i % 26);
    QueryReply::sendPieces(1310, GfString(document));
    const Texts sent = replies.taken();
    // Fatal on purpose: the loop below uses the same index for heads, so the two lists must be
    // equally long.
    ASSERT_EQ(sent.size(), GetParam().heads.size());
    std::string joined;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const std::string head = "E1 1310 @0 " + GetParam().heads[i] + " ";
        ASSERT_EQ(sent[i].rfind(head, 0), 0u) << sent[i];
        joined += sent[i].substr(head.size());
    }
    EXPECT_EQ(joined, document);
    // The empty document has no pieces, and back() on an empty list is undefined.
    if (!sent.empty()) {
        EXPECT_EQ(sent.back().size() - ("E1 1310 @0 " + GetParam().heads.back() + " ").size(), GetParam().lastPiece);
    }
}

// Covers both sides of the limit: 1800 characters fit one piece, 1801 leave 1 for a second, and
// 4000 split into 1800, 1800 and 400.
INSTANTIATE_TEST_SUITE_P(Rows, DocumentPieces,
    ::testing::Values(PieceRow { "EmptySendsNothing", 0, {}, 0 }, PieceRow { "Short", 5, { "1,1,5" }, 5 },
        PieceRow { "Exactly1800IsOnePiece", 1800, { "1,1,1800" }, 1800 },
        PieceRow { "OneMoreIsASecondPiece", 1801, { "1,2,1801", "2,2,1801" }, 1 },
        PieceRow { "ThreePieces", 4000, { "1,3,4000", "2,3,4000", "3,3,4000" }, 400 }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
