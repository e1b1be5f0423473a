// The program's start-up steps over real files: the loader reads what the
// start number and safe mode allow, and safe mode ends itself.
#include "support/CoreTestSupport.h"

#include "audio/PanelPosition.h"
#include "base/TimerManager.h"
#include "command/CommandParser.h"
#include "core/App.h"
#include "core/IntercomInterface.h"
#include "core/SetupInterface.h"
#include "graphics/GfGraphic.h"
#include "imx/C2dFallbackCounter.h"
#include "loader/XmlFileLoader.h"
#include "program/ProgramStartup.h"
#include "settings/LocalInfo.h"
#include "settings/StatManager.h"
#include "sip/SipPanelHost.h"
#include "support/CounterPlatform.h"
#include "support/LineCollector.h"
#include "telnet/TelnetLink.h"
#include "ui/panel/PagePanelInterface.h"
#include "ui/panel/Panel.h"
#include "ui/views/ViewPanelInterface.h"
#include "ui/widgets/ModelPanelInterface.h"
#include "vorp/FileTransferRoom.h"
#include "xml/PanelSetupId.h"
#include "xml/XmlDataPaths.h"

#include <filesystem>

namespace {

constexpr char c_SafeLocal[] = "<?xml version=\"1.0\"?>\n<root><localInfo><safeMode>1</safeMode></localInfo></root>\n";
constexpr char c_Project[] = "<?xml version=\"1.0\"?>\n<root><supportFileList><colorFile>pal.xma</colorFile>"
                             "</supportFileList></root>\n";

uint64_t frozenClock()
{
    return 0;
}

class ProgramStart : public AppTest {
protected:
    void SetUp() override
    {
        Logger::Instance()->Enable("xml");
        Logger::Instance()->Enable("phal");
        sysroot.write("/opt/qel/user/QELPanel/prj.leq", c_Project);
        app->setPlatform(&host);
        app->setTimerManager(&timers);
        app->setStartup(&startup);
    }
    void TearDown() override
    {
        kvLogSetLevel(Logger::Instance()->categoryLogger(LogCat::Xml), 2);
        kvLogSetLevel(Logger::Instance()->categoryLogger(LogCat::Phal), 2);
        loader->setSettings(LocalInfo::getInstance());
    }
    void start() { app->init(GfString(sysroot.path("/opt/qel"))); }
    // What installPanel made the program's goes back to the defaults.
    void uninstallPanel()
    {
        SipPanelHost::set(nullptr);
        PanelPosition::setRaisedQuery({});
        TelnetLink::set(nullptr);
        FileTransferRoom::set(nullptr);
        GfGraphic::getInstance()->setPanel(nullptr);
        ModelPanelInterface::set(nullptr);
        PagePanelInterface::set(nullptr);
        loader->setTargets(nullptr);
    }

    TimerManager timers { frozenClock };
    coretest::CounterPlatform counter;
    AppPlatform& host = counter.platform;
    XmlFileLoader* loader = XmlFileLoader::getInstance();
    LocalInfo settings;
    ProgramStartup startup { *loader, settings };
    LineCollector lines;
};

TEST_F(ProgramStart, FullStartReadsSystemSetupAndProject)
{
    start();
    EXPECT_EQ(loader->paths()->getDataDirectory(), sysroot.path("/opt/qel/user/"));
    EXPECT_EQ(lines.with("END SystemFiles").size(), 1u);
    EXPECT_EQ(lines.with("END SetupFiles").size(), 1u);
    EXPECT_EQ(lines.with("END ProjectFiles").size(), 1u);
    EXPECT_EQ(lines.with("File=(prj.leq)").size(), 1u);
}

// Made on the main thread before the link starts, not by its first user.
TEST_F(ProgramStart, TheStartMakesTheStatisticsRegistry)
{
    if (StatManager::m_StatManagerInstance.load() != nullptr)
        GTEST_SKIP() << "made by an earlier test of this process";
    start();
    EXPECT_NE(StatManager::m_StatManagerInstance.load(), nullptr);
}

// The screen painter's fallbacks to software, one statistic per reason
// under the name the dump prints, are counted while the start-up lasts.
TEST_F(ProgramStart, TheStartCountsTheScreenPaintersFallbacksInTheStatistics)
{
    start();
    C2dFallbackCounter* counter = C2dFallbackCounter::get();
    ASSERT_NE(counter, nullptr);
    struct Row {
        C2dDecline reason;
        StatManager::stats id;
        const char* name;
    };
    const Row rows[] = {
        { C2dDecline::Marks, StatManager::C2dFallbackMarksStat, "C2dFallbackMarksStat" },
        { C2dDecline::ImageClass, StatManager::C2dFallbackImageClassStat, "C2dFallbackImageClassStat" },
        { C2dDecline::Grey, StatManager::C2dFallbackGreyStat, "C2dFallbackGreyStat" },
        { C2dDecline::NotPrepared, StatManager::C2dFallbackNotPreparedStat, "C2dFallbackNotPreparedStat" },
        { C2dDecline::Surface, StatManager::C2dFallbackSurfaceStat, "C2dFallbackSurfaceStat" },
        { C2dDecline::Scale, StatManager::C2dFallbackScaleStat, "C2dFallbackScaleStat" },
        { C2dDecline::BlitterError, StatManager::C2dFallbackErrorStat, "C2dFallbackErrorStat" },
    };
    StatManager* stats = StatManager::getInstance();
    for (const Row& row : rows) {
        // An unregistered statistic would stay at 0.
        const uint32_t before = stats->getStatValue(row.id);
        counter->count(row.reason);
        EXPECT_EQ(stats->getStatValue(row.id), before + 1) << row.name;
        EXPECT_STREQ(StatManager::statName(row.id), row.name);
    }

    // A start-up takes its counter back when it goes.
    {
        ProgramStartup second { *loader, settings };
        second.createStatManager();
        EXPECT_NE(C2dFallbackCounter::get(), counter);
    }
    EXPECT_EQ(C2dFallbackCounter::get(), nullptr);
    C2dFallbackCounter::set(counter);
}

TEST_F(ProgramStart, SafeModeSkipsTheProjectAndEndsItself)
{
    sysroot.write("/opt/qel/user/../local.leq", c_SafeLocal);
    start();
    EXPECT_EQ(lines.with("-- IN SAFE MODE, BYPASSING GRAPHICS FILES... --").size(), 1u);
    EXPECT_TRUE(lines.with("END ProjectFiles").empty());
    EXPECT_EQ(lines.with("In Safe Mode; Ignoring user files and turning off safe mode for next boot").size(), 1u);
    EXPECT_EQ(settings.get(&LocalRecord::safeMode), 0);

    // Saved at once: the next start reads it off.
    LocalInfo next;
    loader->setSettings(&next);
    loader->loadSystemFiles();
    EXPECT_EQ(next.get(&LocalRecord::safeMode), 0);
    EXPECT_TRUE(lines.with("-- IN SAFE MODE, BYPASSING GRAPHICS FILES... --").size() == 1u);
}

TEST_F(ProgramStart, SettingsBesideAMissingDataDirectoryAreReadAndSaved)
{
    std::filesystem::remove_all(sysroot.path("/opt/qel/user"));
    sysroot.write("/opt/qel/local.leq", c_SafeLocal);
    start();
    EXPECT_EQ(lines.with("-- IN SAFE MODE, BYPASSING GRAPHICS FILES... --").size(), 1u);
    EXPECT_EQ(settings.get(&LocalRecord::safeMode), 0);
    EXPECT_EQ(sysroot.read("/opt/qel/local.leq").find("<safeMode>1</safeMode>"), std::string::npos);
}

TEST_F(ProgramStart, FifthStartReadsOnlyTheSystemFiles)
{
    host.setStartCounter(4);
    start();
    EXPECT_EQ(lines.with("END SystemFiles").size(), 1u);
    EXPECT_TRUE(lines.with("END SetupFiles").empty());
    EXPECT_TRUE(lines.with("END ProjectFiles").empty());
}

TEST_F(ProgramStart, ThePanelIsWhatPagesModelsViewsAndTheLoaderAsk)
{
    Panel panel(timers);
    TelnetLink* noLink = TelnetLink::get();
    FileTransferRoom* noRoom = FileTransferRoom::get();
    startup.installPanel(&panel);
    // The console's mesh settings reach the platform's link; the image
    // cache gives its room to the files of a transfer.
    EXPECT_NE(TelnetLink::get(), noLink);
    EXPECT_NE(FileTransferRoom::get(), noRoom);
    EXPECT_EQ(ViewPanelInterface::get(), &panel.views());
    // The panel's own commands go to the program's parser.
    EXPECT_EQ(panel.views().commandParser(), CommandParser::getInstance());
    EXPECT_EQ(PagePanelInterface::get(), &panel);
    EXPECT_EQ(ModelPanelInterface::get(), &panel);
    // No platform: nothing says the screen is uncalibrated.
    EXPECT_TRUE(panel.touchCalibrated());
    // An intercom session keeps the display awake (the application owns
    // the service).
    struct Session : IntercomInterface {
        bool isCallActive() override { return active; }
        bool active = false;
    };
    EXPECT_FALSE(panel.platformPower().callActive());
    auto* session = new Session;
    App::getInstance()->setIntercom(session);
    EXPECT_FALSE(panel.platformPower().callActive());
    session->active = true;
    EXPECT_TRUE(panel.platformPower().callActive());
    App::getInstance()->setIntercom(nullptr);
    // The user agent reports on the project's telephone port.
    panel.loadTargets().setParameter(PanelSetupId::VoipCommandPort, "7", nullptr);
    EXPECT_EQ(SipPanelHost::get()->voipCommandPort(), 7u);
    uninstallPanel();
}

// The installed panel's parts, its pages, models and views reach the
// application's services, also one registered after the panel was installed.
TEST_F(ProgramStart, TheInstalledPanelIsHandedTheApplicationsServices)
{
    struct Pages : SetupInterface {
        void showSetupPage() override { }
    };
    // The program's application, the one its start hands out.
    App* program = App::getInstance();
    auto* pages = new Pages;
    program->setSetup(pages);
    Panel panel(timers);
    EXPECT_EQ(panel.services().setup.get(), nullptr);
    startup.installPanel(&panel);
    auto* intercom = new IntercomInterface;
    program->setIntercom(intercom);
    for (const PanelServices* services : { &panel.services(), &PagePanelInterface::get()->services(),
             &ModelPanelInterface::get()->services(), &ViewPanelInterface::get()->services() }) {
        EXPECT_EQ(services->setup.get(), pages);
        EXPECT_EQ(services->intercom.get(), intercom);
    }
    program->setIntercom(nullptr);
    program->setSetup(nullptr);
    EXPECT_EQ(panel.services().setup.get(), nullptr);
    uninstallPanel();
}

} // namespace
