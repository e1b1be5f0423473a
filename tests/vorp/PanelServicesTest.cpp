// The program's own panel services where they reach the machine: under a
// system root the clock is recorded, not set, and the watchdog client
// talks to the root's FIFO only; the login log rotates on the console they
// were handed.
#include "support/ServiceSlot.h"
#include "support/TempSysRoot.h"

#include "core/TelnetInterface.h"
#include "kv/WdMonitorClient.h"
#include "kv/kvHost.h"
#include "kv/kvHostAction.h"
#include "vorp/VorpPanelServices.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>

namespace {

// A console that counts the rotations of its login log.
class RotatingConsole : public TelnetInterface {
public:
    void rotateLoginLog() override { ++rotations; }
    int rotations = 0;
};

class PanelServices : public SysRootTest {
protected:
    // The services' own: the application's registry holds no console.
    ServiceSlot<TelnetInterface> console;
    VorpPanelServices services { console.ref() };
};

TEST_F(PanelServices, TheLoginLogRotatesOnTheConsoleTheyWereHanded)
{
    services.rotateLoginLog();
    RotatingConsole rotating;
    console.held = &rotating;
    services.rotateLoginLog();
    EXPECT_EQ(rotating.rotations, 1);
}

TEST_F(PanelServices, TheMastersClockIsRecordedNotSet)
{
    std::tm t {};
    t.tm_year = 99;
    t.tm_mon = 0;
    t.tm_mday = 2;
    t.tm_hour = 3;
    t.tm_isdst = -1;
    const std::time_t before = std::time(nullptr);
    EXPECT_EQ(services.setClock(t), 0);
    EXPECT_GE(std::time(nullptr), before) << "the machine's clock moved";
    EXPECT_NE(sysroot.read(c_kvHostActionLog).find("1999"), std::string::npos) << sysroot.read(c_kvHostActionLog);
}

TEST_F(PanelServices, TheWatchdogClientWritesToTheRootsFifo)
{
    const std::string fifo = sysroot.path(WdMonitorClient::c_pipePath);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    {
        auto client = services.createWatchdog("VORP", 300);
        ASSERT_TRUE(client);
        EXPECT_TRUE(client->connected());
    }
    char buffer[256] = {};
    const ssize_t got = ::read(reader, buffer, sizeof buffer - 1);
    ::close(reader);
    ASSERT_GT(got, 0);
    EXPECT_NE(std::string(buffer).find("VORP 300"), std::string::npos) << buffer;
}

TEST_F(PanelServices, WithoutAPlatformTheNeutralAnswers)
{
    EXPECT_LT(services.storeSerialNumber("SN1"), 0);
    EXPECT_EQ(services.recordCount(), 0);
    EXPECT_EQ(services.dockState(), VorpPanelServices::c_noDockingStation);
    EXPECT_EQ(services.wiredInterfaceName(), "eth0");
    EXPECT_EQ(services.interfaceAddress("lo"), "127.0.0.1");
    EXPECT_EQ(services.interfaceAddress("nosuch0"), "");
    EXPECT_EQ(services.resolveHost("127.0.0.1"), kvInetAddr("127.0.0.1"));
}

} // namespace
