/*
 * Checks what the platform layer gets when it asks the program for something: settings, the
 * application, the setup pages, the panel, calls, profiles and the sensor. The fixture supplies
 * real settings, an App, a Panel and a parser under a temporary system root, and
 * IMXPHALProgramServices is built over them in each test. The first tests follow the longer
 * courses, such as the late making of the application and the life of the setup pages. The rest
 * are table rows: each puts one service into a known state, calls the hook and returns its answer
 * as text for one shared comparison.
 */
#include "program/IMXPHALProgramServices.h"
#include "command/AddressCommandReceiver.h"
#include "event/AddressDispatcher.h"

#include "base/TimerManager.h"
#include "command/CommandParser.h"
#include "core/App.h"
#include "core/IRtpStreamManager.h"
#include "core/IntercomInterface.h"
#include "event/ChannelDispatcher.h"
#include "event/StringCommandDispatcher.h"
#include "kv/kvSysRoot.h"
#include "matrix/MatrixInputManager.h"
#include "settings/LocalInfo.h"
#include "settings/ProfileManager.h"
#include "settings/StatManager.h"
#include "setup/IMXSetup.h"
#include "support/CategoryLogLines.h"
#include "support/TempSysRoot.h"
#include "ui/panel/Page.h"
#include "ui/panel/Panel.h"
#include "ui/panel/Popup.h"
#include "xml/PanelSetupId.h"
#include "xml/XmlDataPaths.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The services keep to the settings and the application held here, so each test makes them as a
// local that ends before TearDown() runs. The members are in order of need: the panel uses the
// timers and the parser uses the address receiver, so each is destroyed before what it refers to.
class ImxProgramServices : public SysRootTest {
protected:
    void SetUp() override
    {
        // XmlDataPaths is shared by the whole process, so its directory is remembered here and put
        // back in TearDown(); otherwise later tests would look inside this test's temporary root.
        m_previousData = XmlDataPaths::getInstance()->getDataDirectory();
        XmlDataPaths::getInstance()->setRootDirectory(GfString(kvSysPath("/opt/qel")));
        sysroot.write("/opt/qel/user/.keep", "");
        // Made only after the paths point into the temporary root, which is why it is a pointer
        // and not a plain member.
        settings = std::make_unique<LocalInfo>();
    }
    void TearDown() override
    {
        settings.reset();
        XmlDataPaths::getInstance()->setDataDirectory(m_previousData);
    }

    std::unique_ptr<LocalInfo> settings;
    App app;
    // Hands out the fixture's own App, so a test can inspect the same object the services act on.
    IMXPHALProgramServices::AppMaker madeApp = [this]() -> App& { return app; };
    TimerManager timers;
    Panel panel { timers };
    // The program's parser without its thread: the hooks that reach it are
    // not asked here.
    AddressCommandReceiver addresses { AddressDispatcher::getInstance() };
    CommandParser parser { &addresses, false };

private:
    GfString m_previousData;
};

TEST_F(ImxProgramServices, TheScreenAndBrightnessComeFromTheLocalSettings)
{
    IMXPHALProgramServices services(*settings, madeApp);
    settings->setBrightness(42);
    settings->setCameraEnable(1);
    settings->setScreen(800, 480, 60, nullptr);
    EXPECT_EQ(services.getBrightnessSetting(), 42);
    EXPECT_TRUE(services.isCameraEnabled());
    int w = 0, h = 0, r = 0;
    services.getStoredScreen(&w, &h, &r);
    // One number carries all three values: 800 * 10000 + 480 * 10 + 60 / 10 = 8004806. A wrong
    // width, height or rate shows up in its own digits.
    EXPECT_EQ(w * 10000 + h * 10 + r / 10, 8004806);

    services.storeScreen(1024, 600, 60);
    services.getStoredScreen(&w, &h, &r);
    EXPECT_EQ(w * 10000 + h * 10 + r / 10, 10246006);
    EXPECT_TRUE(sysroot.exists("/opt/qel/local.leq")) << "stored for the next start";
    // storeScreen() writes the settings out as well as changing them, so nothing is left waiting
    // to be saved, the brightness set earlier included.
    EXPECT_FALSE(settings->isDirty());
}

TEST_F(ImxProgramServices, TheApplicationIsMadeOnceByTheFirstServiceThatNeedsIt)
{
    int made = 0;
    // The maker counts its calls. Building the services must not call it, the first hook that
    // needs the application does, and the next hook reuses what it returned.
    IMXPHALProgramServices services(*settings, [&]() -> App& {
        ++made;
        return app;
    });
    EXPECT_EQ(made, 0) << "not with the services";
    EXPECT_FALSE(services.hasSipUserAgent());
    EXPECT_EQ(made, 1);
    services.exitApplication("Updating Screen Resolution");
    EXPECT_TRUE(app.isExiting());
    EXPECT_EQ(made, 1);
}

TEST_F(ImxProgramServices, TheExitEndsTheApplicationsLoop)
{
    IMXPHALProgramServices services(*settings, madeApp);
    EXPECT_FALSE(app.isExiting());
    services.exitApplication("Updating Screen Resolution");
    EXPECT_TRUE(app.isExiting());
}

TEST_F(ImxProgramServices, TheSetupPagesAreHandedToTheApplicationAndServePort0)
{
    settings->setVolume(60);
    {
        // The inner scope ends the services before the last checks, which look at what their
        // destruction leaves behind.
        IMXPHALProgramServices services(*settings, madeApp);
        services.attach(panel, parser);
        EXPECT_FALSE(services.hasSetup());
        services.createSetup();
        ASSERT_TRUE(services.hasSetup());
        // The application holds the setup by its interface. The cast compares the two as the same
        // base pointer.
        EXPECT_EQ(app.getSetup(), static_cast<SetupInterface*>(services.getSetup()));
        // The program's page managers, made by its factory.
        for (SetupPageId id : { SetupPageId::Password, SetupPageId::Power, SetupPageId::Sensor, SetupPageId::Time,
                 SetupPageId::Passcode, SetupPageId::Web, SetupPageId::Sip, SetupPageId::StreamingVideo,
                 SetupPageId::Nfc, SetupPageId::SmartCard })
            EXPECT_NE(services.getSetup()->getSetupPage(id), nullptr) << setupPageName(id);
        EXPECT_EQ(services.getSetup()->getSetupPage(SetupPageId::Video), nullptr);
        EXPECT_NE(app.getSetup()->getPasswordRules(), nullptr);
        // The volume-down key of the setup pages, as a touch sends it.
        ChannelDispatcher::getInstance()->sendChannel(0, 7, 1, nullptr);
        // A press, 1, followed by its release, 0, makes one full touch of channel 7 on port 0. It
        // takes the volume one step down, from 60 to 50.
        ChannelDispatcher::getInstance()->sendChannel(0, 7, 0, nullptr);
        EXPECT_EQ(settings->get(&LocalRecord::volume), 50);
        services.suspendPeriodicChecks(true);
    }
    // The application outlives the services, so they must take their setup back from it or it
    // would keep a dangling pointer.
    EXPECT_EQ(app.getSetup(), nullptr);
    // Gone from the port with it.
    ChannelDispatcher::getInstance()->sendChannel(0, 7, 1, nullptr);
    ChannelDispatcher::getInstance()->sendChannel(0, 7, 0, nullptr);
    // The same key pressed again changes nothing. Were the setup pages still listening on the
    // port, the volume would now be 40.
    EXPECT_EQ(settings->get(&LocalRecord::volume), 50);
}

// The application's intercom, as far as the platform uses it.
class CountingIntercom : public IntercomInterface {
public:
    void endCallNotify() override { ++ended; }
    int ended = 0;
};

// The call audio's streams, open or not.
class StreamState : public IRtpStreamManager {
public:
    int startStream(uint32_t, int, int, int, int, const char*) override { return 0; }
    bool EndStream(const char*) override { return true; }
    void modifyCommand(const char*, int, int, int, int, int) override { }
    void DtmfSend(int, int, int) override { }
    bool isCallActive() override { return open; }
    bool open = true;
};

// Each hook of the platform answers from the service it stands for; the
// neutral services answer otherwise.
class ImxProgramServiceAnswers : public ImxProgramServices {
public:
    // These accessors are public because the rows' lambdas are not members of the fixture and
    // cannot reach its protected parts.
    App& application() { return app; }
    Panel& ownPanel() { return panel; }
    StreamState& callStreams() { return streams; }
    // The sensor microcontroller's manager, without a line, on a driven
    // clock; the application owns it.
    MatrixInputManager* addSensor()
    {
        // The clock is a lambda over sensorSeconds, so a row moves time on by adding to that field
        // and never has to wait.
        auto* sensor = new MatrixInputManager(
            nullptr, *settings, App::getInstance()->setupRef(), true, timers, [this] { return sensorSeconds; });
        app.setMatrixInterface(sensor);
        return sensor;
    }
    int64_t sensorSeconds = 10000;

protected:
    void TearDown() override
    {
        // streams belongs to this derived class and is destroyed before the base's app, so the
        // application has to let go of it first.
        app.setDspSound(nullptr);
        // Before its timers and settings go.
        app.setMatrixInterface(nullptr);
        // Comes last because it destroys the settings that the sensor manager refers to.
        ImxProgramServices::TearDown();
    }

    StreamState streams;
};

// Answers are strings so that yes or no, counts, paths and page names all fit one table. A row
// that needs two answers joins them with a comma.
struct AnswerRow {
    const char* name;
    // Puts the service in the state the row needs; returns the hook's answer.
    std::function<std::string(ImxProgramServiceAnswers&, IMXPHALProgramServices&)> ask;
    std::string expected;
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class ImxProgramServiceRows : public ImxProgramServiceAnswers, public ::testing::WithParamInterface<AnswerRow> { };

std::string yesNo(bool answer)
{
    return answer ? "yes" : "no";
}

TEST_P(ImxProgramServiceRows, AnswersFromItsService)
{
    // Built anew for each row and attached to the panel and parser, but without a setup; rows that
    // need the setup pages call createSetup() themselves.
    IMXPHALProgramServices services(*settings, madeApp);
    services.attach(panel, parser);
    EXPECT_EQ(GetParam().ask(*this, services), GetParam().expected);
}

// The row's name becomes the end of the test's name, so it has to be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Hooks, ImxProgramServiceRows,
    ::testing::Values(AnswerRow { "TheKitOfferedOnTheMediumIsTheSelectedFirmware",
                          [](auto&, IMXPHALProgramServices& services) {
                              services.createSetup();
                              services.getSetup()->userKitFileReady("/mnt/user_sda1/firmware.kit");
                              return std::string(services.getSelectedFirmwarePath().c_str());
                          },
                          "/mnt/user_sda1/firmware.kit" },
        AnswerRow { "TheSetupPagesHaveAPowerPage",
            [](auto&, IMXPHALProgramServices& services) {
                services.createSetup();
                return yesNo(services.hasPowerPage());
            },
            "yes" },
        AnswerRow { "TheApplicationsIntercomIsThere",
            [](auto& test, IMXPHALProgramServices& services) {
                test.application().setIntercom(new CountingIntercom());
                return yesNo(services.hasIntercom());
            },
            "yes" },
        AnswerRow { "EndingAllCallsEndsTheIntercomsCall",
            [](auto& test, IMXPHALProgramServices& services) {
                auto* intercom = new CountingIntercom();
                test.application().setIntercom(intercom);
                // The pointer kept above reads the count afterwards, and 1 means the call was
                // ended once and not twice.
                services.endAllCalls();
                return std::to_string(intercom->ended);
            },
            "1" },
        AnswerRow { "TheCallAudioIsActiveWhileItsStreamsAreOpen",
            [](auto& test, IMXPHALProgramServices& services) {
                auto& rows = test;
                rows.application().setDspSound(&rows.callStreams());
                const std::string open = yesNo(services.isCallAudioActive());
                // The state is changed between two questions, so the answer must be read from the
                // streams each time and not remembered.
                rows.callStreams().open = false;
                return open + "," + yesNo(services.isCallAudioActive());
            },
            "yes,no" },
        AnswerRow { "TheManufacturingTestProfileGivesWayToTheDefault",
            [](auto& test, IMXPHALProgramServices& services) {
                auto* profiles = new ProfileManager(XmlDataPaths::getInstance());
                test.application().setProfileManager(profiles);
                profiles->setActiveProfile(ProfileManager::c_MfgTestProfileName, false, false);
                // Asked before and after the change, with the active name in between: the result
                // shows that the test profile really was active first and that the one replacing
                // it is the default.
                const std::string before = yesNo(services.isMfgTestProfileActive());
                services.activateDefaultProfile();
                return before + "," + profiles->getActiveProfileName().c_str() + ","
                    + yesNo(services.isMfgTestProfileActive());
            },
            "yes,default,no" },
        AnswerRow { "TheProjectsPagesAreKnown",
            [](auto& test, IMXPHALProgramServices& services) {
                auto page = std::make_unique<Page>();
                page->setParameterNoScale(Page::PageName, "__calibrate", nullptr);
                test.ownPanel().pageStore().addPage(std::move(page));
                // A page that was never added is asked for too, so a hook that always says yes
                // would fail.
                return yesNo(services.projectHasPage("__calibrate")) + "," + yesNo(services.projectHasPage("Home"));
            },
            "yes,no" },
        AnswerRow { "TheSetupScreenFlipsToTheSetupPageAndBack",
            [](auto& test, IMXPHALProgramServices& services) {
                for (const char* name : { "Home", "__setup" }) {
                    auto page = std::make_unique<Page>();
                    page->setParameterNoScale(Page::PageName, name, nullptr);
                    test.ownPanel().pageStore().addPage(std::move(page));
                }
                // Gives the panel a page to come back to; without it the return flip below would
                // have nowhere to go.
                test.ownPanel().flip("Home", true, false);
                services.flipToPage("__setup");
                const std::string there = services.getCurrentPageName().c_str();
                // A default-constructed name asks for the way back: the panel returns to Home, the
                // page shown before the setup page.
                services.flipToPage(GfString());
                return there + "," + services.getCurrentPageName().c_str();
            },
            "__setup,Home" },
        AnswerRow { "TheConnectionPopupCloses",
            [](auto& test, IMXPHALProgramServices& services) {
                auto page = std::make_unique<Page>();
                page->setParameterNoScale(Page::PageName, "Home", nullptr);
                test.ownPanel().pageStore().addPage(std::move(page));
                auto popup = std::make_unique<Popup>();
                popup->setParameterNoScale(Page::PageName, "__connectionStatus", nullptr);
                test.ownPanel().pageStore().addPopup(std::move(popup));
                test.ownPanel().flip("Home", true, false);
                test.ownPanel().showPopup("__connectionStatus", GfString(), false);
                // Noted before the popup is hidden, so the final no cannot come from a popup that
                // was never up.
                const std::string shown = yesNo(test.ownPanel().hasPopup("__connectionStatus", GfString()));
                services.createSetup();
                services.hideConnectionPopups();
                return shown + "," + yesNo(test.ownPanel().hasPopup("__connectionStatus", GfString()));
            },
            "yes,no" },
        AnswerRow { "TheWakeupStringIsTheProjects",
            [](auto& test, IMXPHALProgramServices& services) {
                test.ownPanel().loadTargets().setParameter(PanelSetupId::WakeupString, "PANEL-AWAKE", nullptr);
                return std::string(services.getWakeupString().c_str());
            },
            "PANEL-AWAKE" },
        AnswerRow { "TheSensorSleepsWithTheScreen",
            [](auto& test, IMXPHALProgramServices& services) {
                MatrixInputManager* sensor = test.addSensor();
                // The clock starts at 10000. The sensor is awake until 10600, sleeps until 12400
                // and is awake again until 12700, so the gathered time is 600 + 300 = 900 and the
                // 1800 s of sleep must not count.
                test.sensorSeconds += 600;
                services.setSensorLowPower(true);
                test.sensorSeconds += 1800;
                services.setSensorLowPower(false);
                test.sensorSeconds += 300;
                services.setSensorLowPower(true);
                // The awake time gathered: only the 900 s between the sleeps.
                return std::to_string(sensor->gatheredTime());
            },
            "900" },
        AnswerRow { "TheShutdownStringIsTheProjects",
            [](auto& test, IMXPHALProgramServices& services) {
                test.ownPanel().loadTargets().setParameter(PanelSetupId::ShutdownString, "PANEL-OFF", nullptr);
                // Has to exist before the call, as it gathers the lines logged while it lives. The
                // parser runs no thread here, so the log line is what shows that the string was
                // sent.
                CategoryLogLines power("power");
                services.sendShutdownString();
                return yesNo(power.contains("'PANEL-OFF' being sent"));
            },
            "yes" },
        AnswerRow { "TheStatisticsGoToTheOutput",
            [](auto&, IMXPHALProgramServices& services) {
                // Asks for the singleton first, so that it exists when the dump is made and
                // whatever making it prints stays out of the captured text.
                StatManager::getInstance();
                ::testing::internal::CaptureStdout();
                services.dumpAllStats();
                // Ends the capture as well as returning the text, so it must run before the row
                // returns or later output would be swallowed.
                const std::string out = ::testing::internal::GetCapturedStdout();
                return yesNo(out.find("Stats dump") != std::string::npos);
            },
            "yes" }),
    [](const ::testing::TestParamInfo<AnswerRow>& info) { return std::string(info.param.name); });

} // namespace
