// The panel commands as the master sends them: texts on port 1 through the
// real parser and panel group to the panel, and what comes back on the wire
// (custom events, command strings) or changes in the stores the commands
// reach (settings, image cache, user codes, profiles, the setup pages, the
// platform's sensor setup and reboot).
#include "PageTestSupport.h"

#include "base/EventLogger.h"
#include "command/AddressCommandReceiver.h"
#include "command/CommandPage.h"
#include "command/CommandPanel.h"
#include "command/CommandPanelPlatform.h"
#include "command/CommandParser.h"
#include "core/App.h"
#include "core/AppPlatform.h"
#include "core/SetupInterface.h"
#include "core/SoundManagerInterface.h"
#include "event/AddressDispatcher.h"
#include "event/MouseEvent.h"
#include "event/StringCommandDispatcher.h"
#include "graphics/GfImageCacheManager.h"
#include "graphics/GfImageFactory.h"
#include "input/InputManager.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "settings/LocalKeys.h"
#include "settings/Passcode.h"
#include "settings/ProfileManager.h"
#include "settings/StatManager.h"
#include "support/CategoryLogLines.h"
#include "support/FakePhal.h"
#include "support/MemoryFrameBuffer.h"
#include "ui/panel/Panel.h"
#include "xml/PanelSetupId.h"
#include "xml/XmlDataPaths.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// Every reply in the order sent: "E1 1303 @0 50,0,0 -" (port, event,
// address, the three values, the text or "-"), "C1 text", "S1 text".
class WireRouter : public Router {
public:
    // Dereferences text without a check, so a string must come with every call; customEvent below
    // is the one that accepts a null text.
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
    int customEvent(uint16_t port, uint16_t address, uint16_t eventId, uint16_t, int32_t value1, int32_t value2,
        int32_t value3, const nStringVariant* text) override
    {
        // A null text is written as "-", while an empty one leaves the line ending in a space, so
        // the two can be told apart. The unnamed fourth parameter is not part of the line. Value
        // 64 for event 1303 on port 1 and address 0 gives "E1 1303 @0 64,0,0 -".
        add("E" + std::to_string(port) + " " + std::to_string(eventId) + " @" + std::to_string(address) + " "
            + std::to_string(value1) + "," + std::to_string(value2) + "," + std::to_string(value3) + " "
            + (text ? std::string(text->view()) : std::string("-")));
        return 0;
    }
    // Move-constructing the result leaves m_sent empty, so each call returns what was sent since
    // the previous one. The lock is held until the result is built, so a reply arriving from
    // another thread lands wholly in this list or in the next.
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

// An ordered list of call texts that the platform doubles write to and the tests drain. take()
// empties it, so a second check in the same test sees just the calls made after the first.
class Calls {
public:
    void add(std::string call)
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }
    Texts take()
    {
        std::lock_guard lock(m_mutex);
        return std::move(m_calls);
    }

private:
    std::mutex m_mutex;
    Texts m_calls;
};

class LampInput : public InputManager {
public:
    // One second short of three hours, 10799 in seconds. The "?LMP" row expects 2, so the command
    // has to cut off the incomplete hour; rounding to the nearest would answer 3.
    int64_t getLampHours() override { return 2 * 3600 + 3599; }
};

// A platform that claims the sensors and features these commands ask about, so that a command is
// not turned away for lack of hardware. Calls that change something are written to calls; what it
// answers is fixed.
class TextPhal : public FakePhal {
public:
    InputManager* getInputManager() override { return &input; }
    bool hasLightSensor() override { return true; }
    bool hasMotionSensor() override { return true; }
    bool supportsProfiles() override { return true; }
    bool supportsSip() override { return true; }
    bool hasPositionSensor() override { return true; }
    bool panelTimeoutInSeconds() override { return true; }
    const char* getModelName() override { return "MT-1002"; }
    void updateSensorSetup(int a, int b) override
    {
        calls.add("sensors " + std::to_string(a) + "," + std::to_string(b));
    }
    void restoreDefaultSettings() override { calls.add("restore defaults"); }
    // Makes a small in-memory screen when the graphics layer asks for a frame buffer. The double
    // keeps ownership and returns a bare pointer, so another call or a reset of frameBuffer ends
    // the life of the buffer handed out before.
    GfFrameBuffer* resizeFrameBuffer() override
    {
        frameBuffer = std::make_unique<MemoryFrameBuffer>(64, 32);
        return frameBuffer.get();
    }

    Calls calls;
    LampInput input;
    std::unique_ptr<MemoryFrameBuffer> frameBuffer;
};

// Stands in for the setup pages: it notes each request in calls and answers queries from
// motionTest and macs, which a test changes before it sends. It must be allocated with new,
// because the application deletes it.
class RecordingSetup : public SetupInterface {
public:
    void showSetupPage() override { }
    void setupApiUpdatePanelInfo() override { calls.add("panel info"); }
    void setupApiUpdateCache(int what) override { calls.add("cache page " + std::to_string(what)); }
    // The largest flash cache size in megabytes. "^CFSM" takes it as the new size and "^CFS-65" is
    // refused because of it, so changing 64 means changing FlashCacheEnableAndSize too.
    unsigned setupApiGetMaxCacheSize() override { return 64; }
    void setupApiClearUserList() override { calls.add("clear user list"); }
    void setupApiGetMacAddressList(GfString& out) override { out += macs; }
    void setupApiToggleMotion() override { calls.add("toggle motion"); }
    void setupApiStartMotionTest() override { calls.add("start motion test"); }
    // "^IRE-1" arrives here as true and is noted as "ir 855", "^IRE-0" as "ir 854".
    void setupApiSetIrFrequency(bool on) override { calls.add(on ? "ir 855" : "ir 854"); }
    int setupApiGetMotionTestState() override { return motionTest; }

    Calls calls;
    // The number "?MTA" sends back as its first value. While it is not 0, "^MTA-1" must not start
    // another test.
    int motionTest = 0;
    std::string macs = "Wired:0A:1B:2C:3D:4E:5F";
};

// Notes the calls that would darken or restart a real panel, so a reset can run to its end inside
// the test process. The remaining methods give neutral answers.
class RebootRecorder : public AppPlatform {
public:
    const char* getModelName() override { return "MT-1002"; }
    const char* getVersion() override { return "v0"; }
    int64_t getStartCounter() override { return -1; }
    void setStartCounter(uint32_t) override { }
    uint64_t getLowMemoryThreshold() override { return 0; }
    bool supportsProfiles() override { return true; }
    void init() override { }
    void waitForStartup() override { }
    void screenOff(bool) override { calls.add("screen off"); }
    // The save flag becomes part of the text, so a test can tell a restart that saves from one
    // that does not.
    void rebootSystem(bool save) override { calls.add(save ? "prepare reboot, save" : "prepare reboot"); }
    void rebootMachine() override { calls.add("reboot"); }

    Calls calls;
};

// Reports an intercom call in progress with the microphone open, the state in which "^ICD" has
// something to answer. The fixture starts without a sound manager, and then the same command stays
// silent.
class IntercomSound : public SoundManagerInterface {
public:
    bool isIntercomActive() override { return true; }
    bool isIntercomMicMuted() override { return false; }
};

// The host of the panel group: the program's, with the setup pages' network
// texts fixed.
class TextHost : public CommandPanelPlatform {
public:
    std::string networkInformation() override { return "10.0.0.5,255.255.255.0,10.0.0.1,"; }
    std::string wifiInformation() override { return "SSID,ap1,-40"; }
};

// The restart a change of the active profile asks for, waited for with a
// deadline.
class RestartRecorder {
public:
    // Counts under the lock and then wakes the waiter, so it may be called from a thread other
    // than the test's. The reason is not kept.
    void record(const GfString& reason)
    {
        std::lock_guard lock(m_mutex);
        m_count++;
        (void)reason;
        m_changed.notify_all();
    }
    int waitForOne()
    {
        std::unique_lock lock(m_mutex);
        // The condition is checked before waiting, so a restart that came before this call is not
        // missed. After ten seconds without one the wait ends and the count is still 0, which
        // fails the test instead of hanging it.
        m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_count > 0; });
        return m_count;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
};

// Settings these commands change, put back after each test.
constexpr const char* c_touchedSettings[] = { "brightness", "panelTimeout", "shutdown", "waveVolume", "waveVolumeMute",
    "audioSelect", "motionSense", "motionActive", "lightActive", "lightDimMax", "nvCacheEnable", "nvCacheSize",
    "cacheExpire", "safeMode", "codecGain", "voipVolume" };

// Builds a panel with the real parser and command groups and puts doubles in the singletons that
// the commands reach. Those singletons outlive the fixture, so whatever SetUp installs in them has
// to be taken out in TearDown.
class PanelCommandTextTest : public pagetest::PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // The settings and code files are written where the loader names
        // them: inside the system root.
        XmlDataPaths::getInstance()->setDataDirectory(GfString(sysroot.path("/opt/qel/user/").c_str()));
        saveSettings();
        // The cache manager keeps its limit in bytes, apart from the nvCacheSize setting. "^CFS"
        // changes both, so the limit is saved here on its own.
        m_nvCacheMax = GfImageCacheManager::getInstance()->getNvCacheMax();
        PagePanelInterface::set(&panel);
        m_previousPhal = PHALKeeper::getInstance()->phal();
        PHALKeeper::getInstance()->setPhal(&phal);
        App* app = App::getInstance();
        panel.setServices(panelServicesOf(*app));
        // Without a sound manager "^ICD" sends nothing, which one of the reply rows expects. The
        // intercom test installs its own afterwards.
        app->setSoundManager(nullptr);
        // The application owns its setup pages: the test's go with the test.
        setup = new RecordingSetup;
        app->setSetup(setup);
        m_previousPlatform = app->getPlatform();
        app->setPlatform(&platform);
        // Replies are caught on port 1, the port that send() names when it passes a command to the
        // parser.
        StringCommandDispatcher::getInstance()->registerRouter(&wire, 1);
        nStringVariant on(1);
        on = StringCommandDispatcher::c_receiveOn;
        StringCommandDispatcher::getInstance()->receiveCommand(1, &on);

        // The poster receives ownership, so the unique_ptr deletes the event on return whatever
        // its type. Mouse events are noted as the numeric type and the point, such as "<type>
        // 800,480"; others are dropped unrecorded.
        panel.input().setEventPoster([this](Event* event) {
            std::unique_ptr<Event> owned(event);
            if (auto* mouse = dynamic_cast<MouseEvent*>(event))
                posted.add(std::to_string(static_cast<int>(mouse->getType())) + " "
                    + std::to_string(mouse->getPoint().x) + "," + std::to_string(mouse->getPoint().y));
        });
        // The popup that the location and size queries name. Its left 100, top 40, width 200 and
        // height 120 are the very numbers expected in events 1323 and 1324 once it is shown.
        auto dialog = std::make_unique<Popup>(timers);
        dialog->setParameterNoScale(Page::PageName, "Dialog", nullptr);
        pagetest::setNumber(*dialog, Page::PageLeft, 100);
        pagetest::setNumber(*dialog, Page::PageTop, 40);
        pagetest::setNumber(*dialog, Page::PageWidth, 200);
        pagetest::setNumber(*dialog, Page::PageHeight, 120);
        dialog->addState(std::make_unique<State>(dialog.get()), 0);
        dialog->setPopupView(std::make_unique<pagetest::RecordingPopupView>());
        panel.pageStore().addPopup(std::move(dialog));
        ASSERT_TRUE(panel.pageStore().addPage(makePage("Home")));
        // Gives the panel a current page before any command runs. What this flip sends is thrown
        // away at the end of SetUp, so a test's first reply is its own.
        ASSERT_TRUE(panel.flip("Home", true, false));
        parser.setGroup(CommandParser::PageGroup, std::make_unique<CommandPage>(panel));
        parser.setGroup(CommandParser::PanelGroup, std::make_unique<CommandPanel>(panel, std::make_unique<TextHost>()));
        // The panel now holds a bare pointer to the parser. TearDown clears it, because the parser
        // is declared after the panel and is therefore destroyed first.
        panel.views().setCommandParser(&parser);
        (void)master.taken();
        (void)wire.taken();
    }
    // Members are destroyed after this returns, so every singleton pointing at one of them is
    // cleared or given back its earlier value here. The base class comes last, as it was first in
    // SetUp.
    void TearDown() override
    {
        panel.views().setCommandParser(nullptr);
        StringCommandDispatcher::getInstance()->unregisterRouter(&wire, 1);
        App* app = App::getInstance();
        app->setPlatform(m_previousPlatform);
        // Ends the life of the RecordingSetup, so the setup member must not be used from here on.
        app->setSetup(nullptr);
        app->setSoundManager(nullptr);
        PHALKeeper::getInstance()->setPhal(m_previousPhal);
        PagePanelInterface::set(nullptr);
        // Runs while the data directory still points inside the test's system root; the usual
        // directory is named again two steps later.
        restoreSettings();
        GfImageCacheManager::getInstance()->setNvCacheSize(m_nvCacheMax);
        XmlDataPaths::getInstance()->setDataDirectory(GfString("/opt/qel/user/"));
        PageTest::TearDown();
    }

    // The commands in order on port 1, then what went to the master.
    Texts send(const std::vector<std::string>& texts)
    {
        // The replies are taken straight after the last command with no waiting, so this works for
        // commands that answer before Command returns. The length is passed in 16 bits, which
        // limits a text to 65535 characters.
        for (const std::string& text : texts)
            parser.Command(1, text.c_str(), static_cast<uint16_t>(text.size()));
        return wire.taken();
    }
    // Wraps a single command. Callers with several spell out the vector type, because two string
    // literals in plain braces could also be read as the iterator pair of a std::string
    // constructor, and the call would be ambiguous.
    Texts send(const std::string& text) { return send(std::vector<std::string> { text }); }
    static LocalInfo* settings() { return LocalInfo::getInstance(); }

    Panel panel { timers };
    TextPhal phal;
    // A borrowed pointer kept for inspecting calls and setting answers; the application owns the
    // object and deletes it when another setup, or null, is set.
    RecordingSetup* setup = nullptr;
    RebootRecorder platform;
    WireRouter wire;
    Calls posted;
    // Declared before the parser, which keeps its address, and both come after the panel that the
    // command groups refer to. Destruction runs in reverse, so nothing is left pointing at a
    // destroyed member.
    AddressCommandReceiver addresses { AddressDispatcher::getInstance() };
    CommandParser parser { &addresses, false };

private:
    void saveSettings()
    {
        // Looks each name up in the key table and keeps its id with the present value as text, the
        // form setParameter takes. A name that is not in the table is passed over silently and
        // would not be restored.
        for (const char* name : c_touchedSettings)
            for (const LocalKey& key : LocalKeys::rows())
                if (std::strcmp(key.name, name) == 0)
                    m_saved.emplace_back(key.id, valueOf(key));
    }
    void restoreSettings()
    {
        for (const auto& [id, value] : m_saved)
            settings()->setParameter(id, value.c_str(), nullptr);
    }
    // The key row holds a pointer to a member of LocalRecord, and its type decides how the value
    // is read. A setting added to c_touchedSettings needs a 16-bit or 32-bit unsigned field to get
    // its own value back, since other types are saved as "0".
    static std::string valueOf(const LocalKey& key)
    {
        if (auto* f16 = std::get_if<uint16_t LocalRecord::*>(&key.field))
            return std::to_string(settings()->get(*f16));
        if (auto* f32 = std::get_if<uint32_t LocalRecord::*>(&key.field))
            return std::to_string(settings()->get(*f32));
        return "0";
    }

    PHAL* m_previousPhal = nullptr;
    AppPlatform* m_previousPlatform = nullptr;
    uint32_t m_nvCacheMax = 0;
    std::vector<std::pair<int, std::string>> m_saved;
};

// Uses the row's name as the test's name. GoogleTest accepts only letters, digits and underscores
// there, and two rows in one suite may not share a name.
template <class Row> std::string rowName(const ::testing::TestParamInfo<Row>& info)
{
    return info.param.name;
}

// Queries, each after the commands that set what it reads.
struct ReplyRow {
    const char* name;
    std::vector<std::string> texts;
    // A function and not a ready list, because some expected values are read from LocalInfo after
    // the commands have run. A list would be filled when the table is built, before the fixture
    // has sent anything.
    std::function<Texts()> replies;
};

class PanelReplies : public PanelCommandTextTest, public ::testing::WithParamInterface<ReplyRow> { };

// The list is the setup pages' own: one they leave empty goes out empty,
// whatever interfaces the platform knows.
TEST_F(PanelCommandTextTest, TheMacListIsTheSetupPagesListEvenWhenEmpty)
{
    // Gives the platform an interface of its own, so a list made from the platform's interfaces
    // would not come out empty and the test would notice.
    phal.add("lo", true);
    setup->macs.clear();
    // The line ends in a space: the event carries an empty text, not a missing one, which would
    // read "-".
    EXPECT_EQ(send("?MAC"), Texts { "E1 1315 @0 0,0,0 " });
}

TEST_P(PanelReplies, GoBackOnTheWire)
{
    // Sent before replies() is called on the next line; the other order would compare with
    // settings from before the commands.
    const Texts sent = send(GetParam().texts);
    EXPECT_EQ(sent, GetParam().replies());
}

// Gives the row lambdas a return type to deduce, which a bare braced list after return does not.
Texts fixed(Texts texts)
{
    return texts;
}

// Builds a line in WireRouter's format. The address is a late parameter because it is mostly 0,
// though it stands before the values in the text: event(1326, 0, 0, 0, 4001) gives "E1 1326 @4001
// 0,0,0 -".
std::string event(int id, int value1, int value2 = 0, int value3 = 0, int address = 0, const std::string& text = "-")
{
    return "E1 " + std::to_string(id) + " @" + std::to_string(address) + " " + std::to_string(value1) + ","
        + std::to_string(value2) + "," + std::to_string(value3) + " " + text;
}

// Rows with an empty list require silence, as for "?USB" without a sleep manager. The timeout rows
// read the expected number back from the settings because the panel stores the nearest table
// entry, not the number sent. "?SLV-4001" and "?SCS-4002" carry the queried number in the address
// and 0 for something never set.
INSTANTIATE_TEST_SUITE_P(Queries, PanelReplies,
    ::testing::Values(ReplyRow { "PanelTimeout1302", { "^DTO-22", "?DTO" },
                          [] { return Texts { event(1302, LocalInfo::getInstance()->getPanelTimeoutValue()) }; } },
        ReplyRow { "Brightness1303", { "@BRT-64", "?BRT" }, [] { return fixed({ event(1303, 64) }); } },
        ReplyRow { "NetworkInformation1304", { "?PIF" },
            [] { return fixed({ event(1304, 0, 0, 0, 0, "10.0.0.5,255.255.255.0,10.0.0.1,") }); } },
        ReplyRow { "Mute1305", { "^MUT-0", "?MUT" }, [] { return fixed({ event(1305, 1) }); } },
        ReplyRow { "Volume1306", { "^VOL-40", "?VOL" }, [] { return fixed({ event(1306, 40) }); } },
        ReplyRow { "Shutdown1307", { "^STO-4", "?STO" },
            [] { return Texts { event(1307, LocalInfo::getInstance()->getShutdownValue()) }; } },
        ReplyRow { "ChargingWithoutPowerManager1308", { "?CHR" }, [] { return fixed({ event(1308, 0) }); } },
        ReplyRow {
            "WifiInformation1309", { "?WIF" }, [] { return fixed({ event(1309, 0, 0, 0, 0, "SSID,ap1,-40") }); } },
        ReplyRow { "LampHoursInWholeHours1312", { "?LMP" }, [] { return fixed({ event(1312, 2) }); } },
        ReplyRow {
            "MacList1315", { "?MAC" }, [] { return fixed({ event(1315, 0, 0, 0, 0, "Wired:0A:1B:2C:3D:4E:5F") }); } },
        ReplyRow { "MotionActive1316", { "?MSA" },
            [] { return Texts { event(1316, LocalInfo::getInstance()->get(&LocalRecord::motionActive)) }; } },
        ReplyRow { "MotionSense1317", { "^MST-35", "?MST" }, [] { return fixed({ event(1317, 35) }); } },
        ReplyRow { "MotionTest1318", { "?MTA" }, [] { return fixed({ event(1318, 0) }); } },
        ReplyRow { "LightActive1319", { "^LIA-1", "?LIA" }, [] { return fixed({ event(1319, 1) }); } },
        ReplyRow { "LightLevel1320", { "^LIT-70", "?LIT" }, [] { return fixed({ event(1320, 70) }); } },
        ReplyRow { "IrFrequency1321", { "?IRE" },
            [] {
                LocalInfo* local = LocalInfo::getInstance();
                // The answer is 1 just when 455 kHz reception is on and 38 kHz is off. With both
                // on, or both off, it is 0.
                const bool only455
                    = local->get(&LocalRecord::RcvIr38k) == 0 && local->get(&LocalRecord::RcvIr455k) != 0;
                return Texts { event(1321, only455 ? 1 : 0) };
            } },
        ReplyRow { "UsbStateNeedsASleepManager1322", { "?USB" }, [] { return Texts {}; } },
        ReplyRow {
            "PopupLocation1323", { "?PUL-Dialog" }, [] { return fixed({ event(1323, 0, 0, 0, 0, "Dialog") }); } },
        ReplyRow { "PopupSizeThenLocation1324", { "@PPN-Dialog", "?PUS-Dialog" },
            [] {
                // One "?PUS" is answered by two events, size first and then location. The third
                // value is 1 because "@PPN" showed the popup; the "?PUL" row leaves it hidden and
                // gets zeros.
                return fixed({ event(1324, 200, 120, 1, 0, "Dialog"), event(1323, 100, 40, 1, 0, "Dialog") });
            } },
        ReplyRow { "AudioSelect1325", { "^ADS-2", "?ADS" }, [] { return fixed({ event(1325, 2) }); } },
        ReplyRow { "LevelNeverSet1326", { "?SLV-4001" }, [] { return fixed({ event(1326, 0, 0, 0, 4001) }); } },
        ReplyRow { "ChannelNeverSet1327", { "?SCS-4002" }, [] { return fixed({ event(1327, 0, 0, 0, 4002) }); } },
        ReplyRow { "Position1601", { "?POS-9" }, [] { return fixed({ event(1601, 1, 0, 0, 9, "Raised") }); } },
        ReplyRow { "ModelOnTheQueryPort", { "^MOD" }, [] { return fixed({ "C1 ^MODEL-MT-1002" }); } },
        ReplyRow { "IntercomIdleWithoutSoundManager", { "^ICD" }, [] { return Texts {}; } }),
    rowName<ReplyRow>);

TEST_F(PanelCommandTextTest, PanelAndShutdownTimeoutsTakeTheNearestEntry)
{
    send(std::vector<std::string> { "^DTO-22", "^STO-4" });
    // The setting holds the position in the table and not the time: 22 is stored as entry 4, and
    // the 4 of "^STO-4" as entry 2.
    EXPECT_EQ(settings()->get(&LocalRecord::panelTimeout), 4);
    EXPECT_EQ(settings()->get(&LocalRecord::shutdown), 2);
}

TEST_F(PanelCommandTextTest, IntercomStatusCarriesGainAndVoipVolume)
{
    App::getInstance()->setSoundManager(new IntercomSound);
    settings()->setCodecGain(40, LocalInfo::InUse);
    settings()->setVoipVolume(60, LocalInfo::InUse);
    // The answer leaves as a command string, hence the "C1", and not as a custom event. The gain
    // of 40 and the volume of 60 set above are its last two fields.
    EXPECT_EQ(send("^ICD"), Texts { "C1 ^ICD-1,,0,40,60" });
}

TEST_F(PanelCommandTextTest, MotionTestAnswersTheSensorPage)
{
    setup->motionTest = 3;
    EXPECT_EQ(send("?MTA"), Texts { event(1318, 3) });
}

// The documents go in pieces of 1800 characters that add up to the whole.
struct DocumentRow {
    const char* name;
    const char* query;
    int event;
    // Produces the whole document afresh for comparison with the pieces that were sent.
    std::function<GfString()> document;
};

class PanelDocuments : public PanelCommandTextTest, public ::testing::WithParamInterface<DocumentRow> { };

TEST_P(PanelDocuments, GoInPiecesOf1800)
{
    const Texts sent = send(GetParam().query);
    // Made after the query, so the two agree only while nothing in between changes the statistics
    // or the log. Work added between these lines could alter the document.
    const GfString document = GetParam().document();
    ASSERT_FALSE(document.empty());
    // Division rounded up: 3600 characters make 2 pieces and 3601 make 3. The assertion above
    // rules out an empty document, for which the count would be 0.
    const std::size_t count = (document.size() + 1799) / 1800;
    ASSERT_EQ(sent.size(), count);
    std::string joined;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        // Each piece carries its number counted from 1, the number of pieces and the length of the
        // whole document, so a receiver can tell when it has everything.
        const std::string head = "E1 " + std::to_string(GetParam().event) + " @0 " + std::to_string(i + 1) + ","
            + std::to_string(count) + "," + std::to_string(document.size()) + " ";
        // Searching backwards from position 0 can match at the very start or nowhere, which makes
        // this a test for the prefix.
        ASSERT_EQ(sent[i].rfind(head, 0), 0u) << sent[i];
        EXPECT_LE(sent[i].size() - head.size(), 1800u);
        joined += sent[i].substr(head.size());
    }
    EXPECT_EQ(joined, std::string(document));
}

INSTANTIATE_TEST_SUITE_P(Queries, PanelDocuments,
    ::testing::Values(DocumentRow { "Statistics1310", "?STA", 1310,
                          [] {
                              GfString text;
                              StatManager::getInstance()->getPanelStatsXML(&text);
                              return text;
                          } },
        DocumentRow { "EventLog1311", "?LOG", 1311,
            [] {
                GfString text;
                EventLogger::instance()->writeXml(text);
                return text;
            } }),
    rowName<DocumentRow>);

TEST_F(PanelCommandTextTest, ScreenCrcIsZlibsCrc32OfTheScreenBuffer)
{
    CategoryLogLines lines("command");
    // Initialising the graphics is what makes the platform double create its frame buffer, as the
    // next assertion confirms.
    GfGraphic::getInstance()->init();
    ASSERT_NE(phal.frameBuffer, nullptr);
    GfBuffer* screen = GfGraphic::getInstance()->getScreenBuffer();
    ASSERT_NE(screen, nullptr);
    GfRgb* pixels = screen->lockMemBuf();
    const std::size_t bytes = screen->byteCount();
    // Fills the buffer with 3, 10, 17 and so on, modulo 256. Since 7 is odd, all 256 byte values
    // occur before the pattern repeats, so skipped or reordered bytes are likely to change the
    // checksum.
    for (std::size_t i = 0; i < bytes; ++i)
        reinterpret_cast<unsigned char*>(pixels)[i] = static_cast<unsigned char>(i * 7 + 3);
    // The starting value is all ones, not the 0 usually passed to zlib's crc32. The panel's reply
    // must be computed from the same start to match.
    const uLong expected = crc32(0xFFFFFFFFUL, reinterpret_cast<const Bytef*>(pixels), static_cast<uInt>(bytes));
    screen->unlockMemBuf();

    const Texts sent = send("?FBC-5,6");
    phal.frameBuffer.reset();
    // The checksum is unsigned but travels as a signed value, so one with its top bit set appears
    // as a negative number. The 5 and 6 of the query come back as the second and third values.
    EXPECT_EQ(sent, Texts { event(1301, static_cast<int32_t>(expected), 5, 6) });
    EXPECT_TRUE(lines.contains("id1=0x00000005, id2=0x00000006"));
}

TEST_F(PanelCommandTextTest, SimulatedTouchesArePostedUpToTheScreensWidthAndHeight)
{
    CategoryLogLines lines("command");
    panel.loadTargets().setParameter(PanelSetupId::ScreenWidth, "800", nullptr);
    panel.loadTargets().setParameter(PanelSetupId::ScreenHeight, "480", nullptr);
    ASSERT_EQ(panel.screenWidth(), 800);
    ASSERT_EQ(panel.screenHeight(), 480);
    // Six commands yield five events: action 2 posts both a press and a release, and the last two
    // are refused. A point exactly at 800,480 still passes; 801 and 481 are the first values
    // beyond the limits.
    send(std::vector<std::string> {
        "^VTP-1,800,480", "^VTP-2,400,240", "^VTP-0,400,240", "^VTP-3,1,2", "^VTP-1,801,0", "^VTP-1,0,481" });
    const std::string press = std::to_string(Event::MousePress) + " ";
    const std::string release = std::to_string(Event::MouseRelease) + " ";
    const std::string move = std::to_string(Event::MouseMove) + " ";
    EXPECT_EQ(posted.take(),
        (Texts { press + "800,480", press + "400,240", release + "400,240", release + "400,240", move + "1,2" }));
    EXPECT_TRUE(
        lines.contains("Panel::executeCommand ^VTP with invalid coordinates [801 x 0] received; max is [800 x 480]"));
    EXPECT_TRUE(
        lines.contains("Panel::executeCommand ^VTP with invalid coordinates [0 x 481] received; max is [800 x 480]"));
}

// The image cache, the user codes, the sensor and safe-mode settings and the
// factory reset.
TEST_F(PanelCommandTextTest, PurgeEmptiesTheNamedCache)
{
    GfImage* image = GfImage::getFactory()->create(8, 8, 32, true, GfString("img"), 0, 0, 0, 0);
    ASSERT_TRUE(GfImageCacheManager::getInstance()->insertStateImage(77001, image));
    send("^CPR-1");
    EXPECT_NE(GfImageCacheManager::getInstance()->getStateImage(77001), nullptr) << "1 is the flash cache only";
    send("^CPR-4");
    EXPECT_EQ(GfImageCacheManager::getInstance()->getStateImage(77001), nullptr);
    // Both purges refresh the cache page, even the first, which left the memory image in place.
    EXPECT_EQ(setup->calls.take(), (Texts { "cache page 0", "cache page 0" }));
}

TEST_F(PanelCommandTextTest, FlashCacheEnableAndSize)
{
    CategoryLogLines lines("command");
    send("^CFE-0");
    EXPECT_EQ(settings()->get(&LocalRecord::nvCacheEnable), 0);
    send("^CFE-1");
    EXPECT_EQ(settings()->get(&LocalRecord::nvCacheEnable), 1);
    // Switching the cache on or off refreshes with 901, while a change of size refreshes with 0,
    // as checked at the end of this test.
    EXPECT_EQ(setup->calls.take(), (Texts { "cache page 901", "cache page 901" }));

    send("^CFS-20");
    EXPECT_EQ(settings()->get(&LocalRecord::nvCacheSize), 20u);
    EXPECT_EQ(GfImageCacheManager::getInstance()->getNvCacheMax(), 20u * 1024 * 1024) << "megabytes to bytes";
    send("^CFS-65");
    EXPECT_EQ(settings()->get(&LocalRecord::nvCacheSize), 20u) << "above the largest the page offers";
    // Tells a refusal from a repetition: 65 leaves the setting alone because it is too large, and
    // must not be logged as the size already in use.
    EXPECT_FALSE(lines.contains("[65 MB] unchanged"));
    send("^CFS-20");
    EXPECT_TRUE(lines.contains("Panel::executeCommand Flash Cache size [20 MB] unchanged"));
    send("^CFSM");
    EXPECT_EQ(settings()->get(&LocalRecord::nvCacheSize), 64u);
    send("^CFSM");
    EXPECT_TRUE(lines.contains("Panel::executeCommand Flash Cache size [64 MB] unchanged"));
    // Five size commands but two refreshes, for the changes to 20 and to 64. The refused size and
    // the two repeated ones do not touch the page.
    EXPECT_EQ(setup->calls.take(), (Texts { "cache page 0", "cache page 0" }));
}

TEST_F(PanelCommandTextTest, CacheExpireTakesTheSixNames)
{
    CategoryLogLines lines("command");
    send("^CEX-3");
    EXPECT_EQ(settings()->get(&LocalRecord::cacheExpire), 3);
    // The valid numbers run from 0 to 5, so 6 is the first one refused and the setting stays at 3.
    send("^CEX-6");
    EXPECT_EQ(settings()->get(&LocalRecord::cacheExpire), 3);
    send("^CEX-3");
    EXPECT_TRUE(lines.contains(
        std::string("Panel::executeCommand Cache expire time [") + LocalInfo::c_CacheExpireLabels[3] + "] unchanged"));
    EXPECT_EQ(setup->calls.take(), Texts { "cache page 0" });
}

TEST_F(PanelCommandTextTest, UserCodesAddReplaceRemoveAndClear)
{
    Passcode* codes = panel.passcode();
    codes->clear();
    send(std::vector<std::string> { "^LPS-1234,Ann", "^LPS-777,Bob" });
    ASSERT_EQ(codes->getCount(), 2);
    GfString user;
    EXPECT_TRUE(codes->getUserForCode(GfString("1234"), user));
    // The name was sent as "Ann" and is kept in small letters, which is why "ANN" below means the
    // same user.
    EXPECT_EQ(user, "ann");
    send("^LPS-4321,ANN");
    EXPECT_FALSE(codes->hasCode(GfString("1234"))) << "a second code replaces the user's first";
    EXPECT_TRUE(codes->hasCode(GfString("4321")));
    send("^LPR-ann");
    EXPECT_EQ(codes->getCount(), 1);
    // Bob alone is left, at index 0. For the removed name the lookup gives 1, equal to the count
    // and so one past the last user.
    EXPECT_EQ(codes->getUserIndex(GfString("ann")), 1);
    send("^LPC");
    EXPECT_EQ(codes->getCount(), 0);
    EXPECT_FALSE(codes->isDirty()) << "each change is written";
    EXPECT_EQ(sysroot.read("/opt/qel/passcode.leq").find("ann"), std::string::npos);
}

TEST_F(PanelCommandTextTest, SensorCommands)
{
    // Starting from active, "^MSA-1" asks for the state already in force and does nothing;
    // "^MSA-0" alone causes the toggle. In the same way "^MTA-0" starts nothing.
    settings()->setMotionActive(1);
    send(std::vector<std::string> { "^MSA-1", "^MSA-0", "^MTA-0", "^MTA-1", "^IRE-1", "^IRE-0" });
    setup->motionTest = 1;
    send("^MTA-1");
    EXPECT_EQ(setup->calls.take(), (Texts { "toggle motion", "start motion test", "ir 855", "ir 854" }));

    send(std::vector<std::string> { "^MST-35", "^LIA-1", "^LIT-70" });
    EXPECT_EQ(settings()->get(&LocalRecord::motionSense), 35);
    EXPECT_EQ(settings()->get(&LocalRecord::lightActive), 1);
    EXPECT_EQ(settings()->get(&LocalRecord::lightDimMax), 70);
    // The sensors are set up anew after each of the three settings, so three equal entries are
    // expected and not one for the batch.
    EXPECT_EQ(phal.calls.take(), (Texts { "sensors 0,1", "sensors 0,1", "sensors 0,1" }));
}

TEST_F(PanelCommandTextTest, SensorPageCommandsWithoutThePagesAreNamedAndDropped)
{
    CategoryLogLines lines("command");
    // This deletes the recording pages, so the rest of the test checks the log and the wire and
    // leaves the setup member alone.
    App::getInstance()->setSetup(nullptr);
    // With motion off, "^MSA-1" is a real change and gets as far as needing the page. Had it been
    // on already, the command could end early without the log line.
    settings()->setMotionActive(0);
    send(std::vector<std::string> { "^MSA-1", "^IRE-1" });
    EXPECT_TRUE(lines.contains("Panel::executeCommand ^MSA: no sensor setup page on this panel; dropped"));
    EXPECT_TRUE(lines.contains("Panel::executeCommand ^IRE: no sensor setup page on this panel; dropped"));
    EXPECT_TRUE(send("?MTA").empty());
}

TEST_F(PanelCommandTextTest, SafeModeToggles)
{
    // Taken from the settings and not assumed to be 0, so the test holds whichever state it starts
    // in.
    const uint16_t before = settings()->get(&LocalRecord::safeMode);
    send("SAFE");
    EXPECT_EQ(settings()->get(&LocalRecord::safeMode), before == 0 ? 1 : 0);
    send("SAFE");
    EXPECT_EQ(settings()->get(&LocalRecord::safeMode), before);
}

TEST_F(PanelCommandTextTest, ResetClearsTheUserCodesRestoresTheDefaultsAndReboots)
{
    panel.passcode()->addCode(GfString("ann"), GfString("1234"), true);
    send("^RSS");
    EXPECT_EQ(panel.passcode()->getCount(), 0);
    EXPECT_EQ(setup->calls.take(), Texts { "clear user list" });
    EXPECT_EQ(phal.calls.take(), Texts { "restore defaults" });
    // The order matters within this list: the screen goes dark, the reboot is prepared without
    // saving, and then the machine restarts. The setup, platform and reboot calls are kept in
    // separate lists, so their order among each other is not checked.
    EXPECT_EQ(platform.calls.take(), (Texts { "screen off", "prepare reboot", "reboot" }));
}

TEST_F(PanelCommandTextTest, ProfilesReachTheProfileRegistry)
{
    // The recorder outlives the manager, which waits for its restarts when
    // it goes: "active default" asks for a second one.
    RestartRecorder restarts;
    ProfileManager profiles(XmlDataPaths::getInstance());
    profiles.setRestartAction([&restarts](const GfString& reason) { restarts.record(reason); });
    profiles.realize();
    App::getInstance()->setProfileManager(&profiles);

    send("PROF-add Living Room");
    // The profile was added as "Living Room" and is found as "living_room", so the lookup treats
    // the two spellings as one profile.
    ASSERT_TRUE(profiles.getProfile(GfString("living_room")).has_value());
    send("PROF-Active Living Room");
    EXPECT_EQ(profiles.getActiveProfileName(), "Living Room");
    // Waiting here keeps the count exact: the later "active default" asks for another restart, and
    // reading the count after it could give 2.
    EXPECT_EQ(restarts.waitForOne(), 1);
    send("PROF-rename Living Room");
    EXPECT_TRUE(profiles.getProfile(GfString("Living Room")).has_value());
    // Moves the active profile away from "Living Room" before that one is deleted.
    send("PROF-active default");
    send("PROF-del Living Room");
    // The manager is a local object, so the application has to drop its pointer before the scope
    // ends.
    App::getInstance()->setProfileManager(nullptr);
    EXPECT_FALSE(profiles.getProfile(GfString("Living Room")).has_value());
}

TEST_F(PanelCommandTextTest, WakeAndSleepStringsRefreshTheInformationPage)
{
    send(std::vector<std::string> { "@SWK-Good morning", "@SSL-Good night" });
    EXPECT_EQ(panel.device().panelInfoText(2), "Good morning");
    EXPECT_EQ(panel.device().panelInfoText(3), "Good night");
    EXPECT_EQ(setup->calls.take(), (Texts { "panel info", "panel info" }));
}

TEST_F(PanelCommandTextTest, UnhandledIdsAreLoggedAndDropped)
{
    CategoryLogLines lines("command");
    EXPECT_TRUE(send("^MER-1,2,3,4").empty());
    EXPECT_TRUE(lines.contains("Panel::executeCommand unhandled command 184"));
}

} // namespace
