#include "telnet/IMXTelnetKeeper.h"

#include "AppServices.h"
#include "support/TempSysRoot.h"
#include "telnet/TelnetHost.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string c_telnetOn = std::string(IMXTelnetKeeper::c_telnetLine);
const std::string c_telnetOff = std::string("#") + IMXTelnetKeeper::c_telnetLine;
const std::string c_ftpOn = IMXTelnetKeeper::c_ftpLine;
const std::string c_ftpOff = std::string("#") + IMXTelnetKeeper::c_ftpLine;
const std::string c_sshOn = IMXTelnetKeeper::c_sshLine;
const std::string c_sshOff = std::string("#") + IMXTelnetKeeper::c_sshLine;

class KeeperHost : public TelnetHost {
public:
    bool telnetActive() override { return false; }
    int securityProfile() override { return 0; }
    GfString protectedPasscode() override { return {}; }
    GfString productName() override { return "p"; }
    GfString firmwareVersion() override { return "v"; }
};

class IMXTelnetKeeperTest : public SysRootTest {
protected:
    std::string reloads() const { return sysroot.read("/var/log/hostActions.log"); }
    KeeperHost host;
};

TEST_F(IMXTelnetKeeperTest, RemoteDebugOpensTelnetAndFtp)
{
    sysroot.write("/etc/inetd.conf", c_telnetOff + "\n" + c_sshOff + "\n");
    sysroot.write("/etc/services", "ftp 21/tcp\ntelnet 23/tcp\n");
    sysroot.write("/var/run/inetd.pid", "4242\n");
    IMXTelnetKeeper keeper(&host, appServices());
    EXPECT_EQ(keeper.remoteDebug(2323), 0);
    EXPECT_EQ(sysroot.read("/etc/inetd.conf"), c_telnetOn + "2323\n" + c_sshOff + "\n" + c_ftpOn + "\n");
    EXPECT_EQ(sysroot.read("/etc/services"), "ftp 21/tcp\ntelnet 2323/tcp\n");
    EXPECT_NE(reloads().find("kill -HUP 4242"), std::string::npos);
}

TEST_F(IMXTelnetKeeperTest, RemoteDebugZeroClosesAndNamesTheConsolePort)
{
    sysroot.write("/var/run/inetd.pid", "77");
    IMXTelnetKeeper keeper(&host, appServices());
    EXPECT_EQ(keeper.remoteDebug(0), 0);
    EXPECT_EQ(sysroot.read("/etc/inetd.conf"), c_telnetOff + "\n" + c_ftpOff + "\n");
    EXPECT_EQ(sysroot.read("/etc/services"), "telnet 23/tcp\n");
    // Already closed: the files stay, inetd is told again.
    EXPECT_EQ(keeper.remoteDebug(0), 0);
    EXPECT_EQ(sysroot.read("/etc/inetd.conf"), c_telnetOff + "\n" + c_ftpOff + "\n");
    std::string log = reloads();
    EXPECT_NE(log.find("kill -HUP 77"), log.rfind("kill -HUP 77"));
}

TEST_F(IMXTelnetKeeperTest, NoPidFileMeansNoReload)
{
    IMXTelnetKeeper keeper(&host, appServices());
    EXPECT_EQ(keeper.remoteDebug(2323), -1);
    EXPECT_EQ(sysroot.read("/etc/services"), "telnet 2323/tcp\n");
    EXPECT_EQ(reloads(), "");
}

TEST_F(IMXTelnetKeeperTest, SshSwitchReplacesEveryLineMentioningIt)
{
    sysroot.write("/etc/inetd.conf", "# ssh is here\n" + c_sshOn + "\n");
    sysroot.write("/var/run/inetd.pid", "5");
    IMXTelnetKeeper keeper(&host, appServices());
    keeper.enableSshServer(false);
    EXPECT_EQ(sysroot.read("/etc/inetd.conf"), c_sshOff + "\n" + c_sshOff + "\n");
    keeper.enableSshServer(true);
    EXPECT_EQ(sysroot.read("/etc/inetd.conf"), c_sshOn + "\n" + c_sshOn + "\n");
    EXPECT_NE(reloads().find("kill -HUP 5"), std::string::npos);
}

} // namespace
