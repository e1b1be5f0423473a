// The control link, the master's connection and the setup screen.
#include "support/ImxPhalFixture.h"

#include "base/nStringVariant.h"
#include "event/Router.h"
#include "event/StringCommandDispatcher.h"
#include "imx/IMXSleepManager.h"

using namespace imxphaltest;

namespace {

// Records the custom events sent to its port.
class EventRouter : public Router {
public:
    explicit EventRouter(uint16_t port)
        : m_port(port)
    {
        StringCommandDispatcher::getInstance()->registerRouter(this, port);
    }
    ~EventRouter() override { StringCommandDispatcher::getInstance()->unregisterRouter(this, m_port); }

    int customEvent(uint16_t port, uint16_t address, uint16_t eventId, uint16_t flag, int32_t value1, int32_t value2,
        int32_t value3, const nStringVariant* text) override
    {
        events.push_back(std::to_string(port) + " " + std::to_string(address) + " " + std::to_string(eventId) + " "
            + std::to_string(flag) + " " + std::to_string(value1) + " " + std::to_string(value2) + " "
            + std::to_string(value3) + " " + (text ? std::string(text->view()) : "null"));
        return 0;
    }
    int stringInput(uint16_t port, const nStringVariant* text) override
    {
        strings.push_back(std::to_string(port) + " " + std::string(text->view()));
        return 0;
    }

    std::vector<std::string> events;
    std::vector<std::string> strings;

private:
    uint16_t m_port;
};

TEST_F(ImxPhalTest, TheLinkIsAskedForItsInterfaceOnlyOnceItRuns)
{
    IMXPHAL& p = make();
    EXPECT_EQ(p.getCurrentInterface(), nullptr);
    EXPECT_EQ(p.getCurrentInterface(), nullptr);
    EXPECT_EQ(lines.with("IMXPHAL::getCurrentInterface No VORP Manager active yet; reeturning NULL").size(), 2u);
    p.stopCommunication(); // nothing to stop yet

    p.startVorpManager(p.getStartupInterface());
    EXPECT_TRUE(services.log.has("startControlLink 2 info"));
    EXPECT_EQ(p.getCurrentInterface(), nullptr) << "unbound transport";
    services.link.m_interface = "eth0";
    EXPECT_STREQ(p.getCurrentInterface(), "eth0");
    EXPECT_TRUE(p.isWiredActive() || std::string(p.getWiredInterfaceName()) != "eth0");

    p.stopCommunication();
    EXPECT_TRUE(services.log.has("link.setTransportsEnabled 4294967295 0"));
    p.restartCommunication();
    EXPECT_LT(services.log.indexOf("hideConnectionPopups"), services.log.indexOf("link.restartTransports"));
}

TEST_F(ImxPhalTest, ALoweredLiftPanelTellsTheMasterOnConnection)
{
    setBoard(14);
    services.raised = false;
    EventRouter router(1);
    make().masterConnected();
    ASSERT_EQ(router.events.size(), 1u);
    EXPECT_EQ(router.events[0], "1 0 1601 1 2 0 0 Lowered");
    services.raised = true;
    phal->masterConnected();
    ASSERT_EQ(router.events.size(), 2u);
    EXPECT_EQ(router.events[1], "1 0 1601 1 1 0 0 Raised");
}

TEST_F(ImxPhalTest, AnOrdinaryPanelSendsNoLiftEvent)
{
    EventRouter router(1);
    make().masterConnected();
    EXPECT_TRUE(router.events.empty());
    EXPECT_EQ(lines.with("MASTER CONNECTED").size(), 1u);
}

TEST_F(ImxPhalTest, TheSipGatewayFollowsTheMaster)
{
    services.sip = true;
    services.sipState = 1;
    IMXPHAL& p = make();
    p.masterConnected();
    EXPECT_FALSE(services.log.has("sipConfigUpdate")) << "already registered";
    services.sipState = 3;
    p.masterConnected();
    EXPECT_TRUE(services.log.has("sipConfigUpdate"));

    p.masterDisconnected();
    EXPECT_FALSE(services.log.has("sipDisconnect")) << "no intercom";
    services.intercom = true;
    p.masterDisconnected();
    EXPECT_LT(services.log.indexOf("endAllCalls"), services.log.indexOf("sipDisconnect"));
}

TEST_F(ImxPhalTest, AWakeUpStringIsSentOnceWhenTheMasterReturns)
{
    services.wakeup = "PANEL-AWAKE";
    EventRouter router(1);
    IMXPHAL& p = make();
    p.masterConnected();
    EXPECT_TRUE(router.strings.empty()) << "the flag is not set";
    static_cast<IMXSleepManager*>(p.getSleepManager())->m_sendWakeupString = 1;
    p.masterConnected();
    p.masterConnected();
    ASSERT_EQ(router.strings.size(), 1u);
    EXPECT_EQ(router.strings[0], "1 PANEL-AWAKE");
}

TEST_F(ImxPhalTest, TheSetupKeyTogglesTheSetupPage)
{
    IMXPHAL& p = make();
    p.showSetupScreen();
    p.showSetupScreen();
    EXPECT_EQ(services.log.calls(),
        (std::vector<std::string> { "createTelnetKeeper", "flipToPage [__setup]", "flipToPage []" }));
    EXPECT_EQ(services.page, "Main");
    services.page = "__calibrate";
    p.showSetupScreen();
    EXPECT_TRUE(services.log.has("cancelCalibration"));
    services.page = "__resolution";
    p.showSetupScreen();
    EXPECT_EQ(services.log.count("flipToPage [__setup]"), 1);
}

struct CalibrationRow {
    const char* name;
    int board;
    std::vector<std::string> commands;
};

class ImxPhalCalibration : public ImxPhalTest, public ::testing::WithParamInterface<CalibrationRow> { };

TEST_P(ImxPhalCalibration, TargetsArePlacedForTheBoardsScreen)
{
    setBoard(GetParam().board);
    make().setCalibrationPoints();
    std::vector<std::string> commands;
    for (const std::string& call : services.log.calls())
        if (call.rfind("command ", 0) == 0)
            commands.push_back(call);
    EXPECT_EQ(commands, GetParam().commands);
}

INSTANTIATE_TEST_SUITE_P(Boards, ImxPhalCalibration,
    ::testing::Values(CalibrationRow { "Board12", 12,
                          { "command 0 ^BMF-592,0,%R0,10,48,58", "command 0 ^BMF-593,0,%R956,545,1004,593" } },
        CalibrationRow {
            "Board10", 10, { "command 0 ^BMF-592,0,%R20,26,68,74", "command 0 ^BMF-593,0,%R1205,735,1253,783" } },
        CalibrationRow { "Board16", 16, {} }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImxPhalTest, WithoutACalibrationPageNoTargetIsPlaced)
{
    services.calibratePage = false;
    make().setCalibrationPoints();
    EXPECT_EQ(services.log.calls().size(), 1u);
}

TEST_F(ImxPhalTest, SetupRefreshesReachThePagesThatExist)
{
    IMXPHAL& p = make();
    p.updateSensorSetup(3, 4);
    p.updatePowerSetup(1, 2);
    services.powerPage = true;
    p.updatePowerSetup(1, 2);
    p.updateSetupButton(5, 6);
    p.updateInfoSetup(0, 0);
    p.startRfbServer();
    EXPECT_TRUE(services.log.has("updateSensorSetup 3 4"));
    EXPECT_EQ(services.log.count("updatePowerSetup 289"), 1);
    EXPECT_TRUE(services.log.has("updateSetupButton 5 6"));
    EXPECT_TRUE(services.log.has("updateInfoSetup"));
    EXPECT_TRUE(services.log.has("startRfbServer"));

    services.setup = false;
    p.updateSetupScreen();
    EXPECT_FALSE(services.log.has("updateSetupScreen"));
}

} // namespace
