// Applying and reading interface settings, default routes, the DHCP client,
// ping and shell runs: in network namespaces the tests make themselves, and
// in the machine's own namespace, where every change is only recorded.
#include "NetNamespace.h"
#include "support/KvTestUtil.h"
#include "support/TempSysRoot.h"

#include "kv/KvChildProcess.h"
#include "kv/kvHostAction.h"
#include "kv/net/RedHatNetworkFiles.h"
#include "kv/net/kvIpConfig.h"
#include "kv/net/kvIpConfigFile.h"
#include "kv/net/kvNetDhcp.h"
#include "kv/net/kvNetDiag.h"
#include "kv/net/kvNetRoute.h"
#include "kv/net/kvNetSocket.h"
#include "kv/net/kvNetWireless.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <filesystem>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* c_ifcfg = "/etc/sysconfig/network-scripts/ifcfg-eth0";
constexpr const char* c_network = "/etc/sysconfig/network";
constexpr const char* c_dhcpIfcfg = "DEVICE=eth0\nBOOTPROTO=dhcp\nIPADDR=\nNETMASK=\nBROADCAST=\nNETWORK=\nGATEWAY=\n"
                                    "ONBOOT=yes\n";
constexpr const char* c_staticIfcfg = "DEVICE=eth0\nBOOTPROTO=static\nIPADDR=192.168.77.20\nNETMASK=255.255.255.0\n"
                                      "BROADCAST=192.168.77.255\nNETWORK=192.168.77.0\nGATEWAY=192.168.77.1\n"
                                      "ONBOOT=yes\n";

IpConfig settings(const char* host, const char* ip, const char* mask, const char* gateway, uint8_t dhcp)
{
    IpConfig c {};
    std::snprintf(c.hostname, sizeof c.hostname, "%s", host);
    std::snprintf(c.ipAddress, sizeof c.ipAddress, "%s", ip);
    std::snprintf(c.netmask, sizeof c.netmask, "%s", mask);
    std::snprintf(c.gateway, sizeof c.gateway, "%s", gateway);
    c.dhcp = dhcp;
    return c;
}

std::string hostName()
{
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

std::string broadcastOf(const char* interfaceName)
{
    int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq ifr {};
    std::strncpy(ifr.ifr_name, interfaceName, IFNAMSIZ - 1);
    int r = ::ioctl(s, SIOCGIFBRDADDR, &ifr);
    ::close(s);
    if (r != 0)
        return "";
    char text[INET_ADDRSTRLEN];
    return ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&ifr.ifr_broadaddr)->sin_addr, text, sizeof text);
}

// A namespace with a link eth0 that is up: one end of a veth pair whose other
// end, eth0p, stays in the namespace too.
class NetConfigNs : public SysRootTest {
protected:
    void SetUp() override
    {
        if (!ns.ok())
            return;
        ASSERT_TRUE(ns.ip({ "link", "add", "eth0", "type", "veth", "peer", "name", "eth0p" }));
        ASSERT_TRUE(ns.ip({ "link", "set", "eth0p", "up" }));
        ASSERT_TRUE(ns.ip({ "link", "set", "eth0", "up" }));
        ASSERT_TRUE(ns.ip({ "link", "set", "lo", "up" }));
    }
    NetNamespace ns;
};

TEST_F(NetConfigNs, StaticSettingsApplyAndReadBack)
{
    NETNS_OR_SKIP(ns);
    sysroot.write(c_ifcfg, c_dhcpIfcfg);
    sysroot.write(c_network, "NETWORKING=yes\nHOSTNAME=old\n");
    std::string machineName = hostName();
    IpConfig got {};
    ASSERT_TRUE(ns.run([&] {
        IpConfig s = settings("panel-77", "192.168.77.20", "255.255.255.0", "192.168.77.1", 0);
        EXPECT_EQ(kvIpConfigSet(&s, "eth0", nullptr), 0);
        EXPECT_EQ(broadcastOf("eth0"), "192.168.77.255");
        EXPECT_EQ(kvIpConfigGet(&got, "eth0", nullptr), 0);
    }));
    EXPECT_STREQ(got.hostname, "panel-77");
    EXPECT_STREQ(got.ipAddress, "192.168.77.20");
    EXPECT_STREQ(got.netmask, "255.255.255.0");
    EXPECT_EQ(got.dhcp, 0);
    EXPECT_EQ(sysroot.read(c_ifcfg), c_staticIfcfg);
    EXPECT_EQ(sysroot.read(c_network), "NETWORKING=yes\nHOSTNAME=panel-77\n");

    IpConfig stored {};
    EXPECT_EQ(kvIpConfigFileRead(&stored, "eth0", RedHatNetworkFiles::defaultFiles()), 0);
    EXPECT_STREQ(stored.ipAddress, "192.168.77.20");
    EXPECT_STREQ(stored.gateway, "192.168.77.1");
    EXPECT_STREQ(stored.hostname, "panel-77");

    EXPECT_EQ(hostName(), machineName);
    EXPECT_FALSE(sysroot.exists(c_kvHostActionLog));
}

TEST_F(NetConfigNs, MissingNetworkKeyFailsYetEveryOtherStepRuns)
{
    NETNS_OR_SKIP(ns);
    sysroot.write(c_ifcfg, "BOOTPROTO=dhcp\nIPADDR=\nNETMASK=\nBROADCAST=\nGATEWAY=\n");
    sysroot.write(c_network, "HOSTNAME=old\n");
    ASSERT_TRUE(ns.run([&] {
        IpConfig s = settings("panel", "192.168.1.20", "255.255.255.0", "", 0);
        EXPECT_EQ(kvIpConfigSet(&s, "eth0", nullptr), -1);
    }));
    EXPECT_EQ(sysroot.read(c_ifcfg),
        "BOOTPROTO=static\nIPADDR=192.168.1.20\nNETMASK=255.255.255.0\n"
        "BROADCAST=192.168.1.255\nGATEWAY=\n");
}

TEST_F(NetConfigNs, DhcpSettingSwitchesTheFilesOnce)
{
    NETNS_OR_SKIP(ns);
    sysroot.write(c_ifcfg, c_staticIfcfg);
    sysroot.write(c_network, "HOSTNAME=old\n");
    IpConfig got {};
    ASSERT_TRUE(ns.run([&] {
        IpConfig s = settings("(none)", "", "", "", 1);
        EXPECT_EQ(kvIpConfigSet(&s, "eth0", nullptr), 0);
        EXPECT_STREQ(s.hostname, "localhost");
        EXPECT_EQ(sysroot.read(c_ifcfg),
            "DEVICE=eth0\nBOOTPROTO=dhcp\nIPADDR=\nNETMASK=\nBROADCAST=\nNETWORK=\nGATEWAY=\nONBOOT=yes\n");
        // Already DHCP: nothing more changes, not even a missing key counts.
        sysroot.write(c_ifcfg, "BOOTPROTO=dhcp\n");
        EXPECT_EQ(kvIpConfigSet(&s, "eth0", nullptr), 0);
        EXPECT_EQ(sysroot.read(c_ifcfg), "BOOTPROTO=dhcp\n");
        kvIpConfigGet(&got, "eth0", nullptr);
    }));
    EXPECT_EQ(got.dhcp, 1);
    EXPECT_STREQ(got.hostname, "localhost");
    EXPECT_EQ(sysroot.read(c_network), "HOSTNAME=localhost\n");
}

TEST_F(NetConfigNs, InterfaceWithoutAddress)
{
    NETNS_OR_SKIP(ns);
    sysroot.write(c_ifcfg, c_dhcpIfcfg);
    ASSERT_TRUE(ns.run([&] {
        IpConfig got {};
        std::strcpy(got.ipAddress, "kept");
        EXPECT_EQ(kvIpConfigGet(&got, "eth0", nullptr), -1);
        EXPECT_STREQ(got.ipAddress, "kept");
        EXPECT_EQ(got.dhcp, 1);
        EXPECT_NE(got.hostname[0], '\0');
        EXPECT_EQ(kvIfAddrCheck(""), -1);
        EXPECT_EQ(kvIfAddrCheck("lo"), 0);
        EXPECT_EQ(kvIfHasIpAddr("lo"), 0);
    }));
}

TEST_F(NetConfigNs, RefusesTextsThatWouldReachScripts)
{
    NETNS_OR_SKIP(ns);
    sysroot.write(c_ifcfg, c_dhcpIfcfg);
    sysroot.write(c_network, "HOSTNAME=old\n");
    ASSERT_TRUE(ns.run([&] {
        IpConfig s = settings("x;reboot", "1.2.3.4; reboot", "255.255.255.0", "", 0);
        EXPECT_EQ(kvIpConfigSet(&s, "eth0", nullptr), -1);
        EXPECT_EQ(kvIpConfigSet(&s, "eth0;x", nullptr), -1);
    }));
    EXPECT_EQ(sysroot.read(c_network), "HOSTNAME=old\n");
    EXPECT_EQ(sysroot.read(c_ifcfg).find("reboot"), std::string::npos);
}

TEST_F(NetConfigNs, DefaultRouteParsedReMetricedAndDeleted)
{
    NETNS_OR_SKIP(ns);
    ASSERT_TRUE(ns.ip({ "addr", "add", "192.168.77.20/24", "dev", "eth0" }));
    ASSERT_TRUE(ns.ip({ "route", "add", "default", "via", "192.168.77.1", "dev", "eth0", "metric", "5" }));
    ASSERT_TRUE(ns.run([&] {
        sysroot.write("/proc/net/route", threadRouteTable());
        char gateway[16] = {};
        int metric = 0;
        EXPECT_EQ(kvDefaultRouteGet("eth0", gateway, &metric), 0);
        EXPECT_STREQ(gateway, "192.168.77.1");
        EXPECT_EQ(metric, 5);

        EXPECT_EQ(changeRoutingMetric("eth0", -1, 9), 0);
        sysroot.write("/proc/net/route", threadRouteTable());
        EXPECT_EQ(kvDefaultRouteGet("eth0", gateway, &metric), 0);
        EXPECT_EQ(metric, 9);

        EXPECT_EQ(DeleteDefaultRoute("eth0", gateway, -1), 0);
        sysroot.write("/proc/net/route", threadRouteTable());
        EXPECT_EQ(kvDefaultRouteGet("eth0", gateway, &metric), -1);
        IpConfig got {};
        std::strcpy(got.gateway, "none");
        kvIpConfigGet(&got, "eth0", nullptr);
        EXPECT_STREQ(got.gateway, "none");
    }));
}

TEST_F(NetConfigNs, PingReachesLoopbackWithTheFirstWordOnly)
{
    NETNS_OR_SKIP(ns);
    std::string out;
    ASSERT_TRUE(ns.run([&] {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        char destination[] = "127.0.0.1 -f -c 100000";
        kvPing(fds[1], destination);
        char option[] = "-f";
        kvPing(fds[1], option);
        ::close(fds[1]);
        char buffer[4096];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
            out.append(buffer, static_cast<size_t>(n));
        ::close(fds[0]);
    }));
    EXPECT_NE(out.find("1 packets transmitted, 1 received"), std::string::npos) << out;
    EXPECT_EQ(out.find("100000"), std::string::npos) << out;
}

TEST_F(NetConfigNs, ShellLinesRunHereWithoutInjection)
{
    NETNS_OR_SKIP(ns);
    std::string mark = sysroot.path("/tmp/injected");
    ASSERT_TRUE(ns.run([&] {
        EXPECT_EQ(kvWirelessEssidSet("lo", ("x'; touch " + mark + "; '").c_str()), 0);
        EXPECT_EQ(kvWirelessEssidSet("lo", ("x\"; touch " + mark + "; \"").c_str()), 0);
        EXPECT_EQ(kvWirelessEssidSet("lo", ("$(touch " + mark + ")").c_str()), 0);
        int status = kvShellRun("exit 3");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
        EXPECT_EQ(kvShellRun(nullptr), 1);
        EXPECT_EQ(kvShellRun(("touch " + sysroot.path("/tmp/ran")).c_str()), 0);
    }));
    EXPECT_FALSE(sysroot.exists("/tmp/injected"));
    EXPECT_TRUE(sysroot.exists("/tmp/ran"));
    EXPECT_FALSE(sysroot.exists(c_kvHostActionLog));
}

TEST_F(NetConfigNs, DhcpcdStopSignalsOnlyAValidProcessId)
{
    NETNS_OR_SKIP(ns);
    std::unique_ptr<KvChildProcess> client = KvChildProcess::spawn({ "/bin/sleep", "30" });
    ASSERT_TRUE(client);
    sysroot.write("/var/run/dhcpcd-eth0.pid", std::to_string(client->pid()) + "\n");
    ASSERT_TRUE(ns.run([&] {
        EXPECT_EQ(kvDhcpcdStop("/var/run/dhcpcd-eth0.pid", "eth0"), 0);
        sysroot.write("/var/run/dhcpcd-eth0.pid", "-1\n");
        EXPECT_EQ(kvDhcpcdStop("/var/run/dhcpcd-eth0.pid", "eth0"), -1);
    }));
    ASSERT_TRUE(client->wait(5000));
    EXPECT_TRUE(WIFSIGNALED(client->status()) && WTERMSIG(client->status()) == SIGTERM);
    EXPECT_FALSE(sysroot.exists("/var/run/dhcpcd-eth0.pid"));
}

TEST_F(NetConfigNs, SocketOptions)
{
    NETNS_OR_SKIP(ns);
    ASSERT_TRUE(ns.ip({ "addr", "add", "192.168.79.1/24", "dev", "eth0" }));
    ASSERT_TRUE(ns.ip({ "route", "add", "default", "dev", "eth0" }));
    ASSERT_TRUE(ns.run([&] {
        int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(s, 0);
        EXPECT_EQ(kvSocketBindToDevice(s, "eth0"), 0);
        char bound[IFNAMSIZ] = {};
        socklen_t n = sizeof bound;
        EXPECT_EQ(::getsockopt(s, SOL_SOCKET, SO_BINDTODEVICE, bound, &n), 0);
        EXPECT_STREQ(bound, "eth0");
        errno = 0;
        EXPECT_EQ(kvSocketBindToDevice(s, "eth0-but-longer-than-16"), -1);
        EXPECT_EQ(errno, EINVAL);
        EXPECT_EQ(kvSocketSetReuseAddr(s, 1), 0);
        EXPECT_EQ(kvSocketSetBroadcast(s, 1), 0);
        int on = 0;
        n = sizeof on;
        ::getsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, &n);
        EXPECT_EQ(on, 1);
        EXPECT_EQ(kvSocketSetMulticastTtl(s, 4), 0);
        EXPECT_EQ(kvSocketJoinMulticast(s, "239.1.2.3"), 0);
        EXPECT_EQ(kvSocketSetNonBlocking(s, 1), 0);
        char b;
        EXPECT_EQ(::recv(s, &b, 1, 0), -1);
        EXPECT_EQ(errno, EAGAIN);
        ::close(s);
    }));
}

// In the machine's own namespace under a system root, changes are recorded
// and the files still rewritten.
class NetConfigHeld : public SysRootTest { };

TEST_F(NetConfigHeld, ChangesAreRecordedNotMade)
{
    sysroot.write("/etc/sysconfig/network-scripts/ifcfg-zevnone0", c_dhcpIfcfg);
    sysroot.write(c_network, "HOSTNAME=old\n");
    sysroot.write("/proc/net/route",
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "zevnone0\t00000000\t014DA8C0\t0003\t0\t0\t5\t00000000\t0\t0\t0\n");
    std::string machineName = hostName();
    IpConfig s = settings("recorded-name", "192.168.77.20", "255.255.255.0", "", 0);
    EXPECT_EQ(kvIpConfigSet(&s, "zevnone0", nullptr), 0);
    char gateway[16];
    EXPECT_EQ(DeleteDefaultRoute("zevnone0", gateway, -1), 0);
    EXPECT_EQ(kvDhcpcdKill(), 0);
    EXPECT_EQ(kvShellRun(("touch " + sysroot.path("/tmp/ran")).c_str()), 0);
    EXPECT_EQ(kvIfRestart("zevnone0"), 0);

    EXPECT_EQ(hostName(), machineName);
    EXPECT_FALSE(sysroot.exists("/tmp/ran"));
    std::string log = sysroot.read(c_kvHostActionLog);
    for (const char* what : { "sethostname recorded-name", "ioctl SIOCSIFADDR zevnone0 192.168.77.20",
             "ioctl SIOCSIFNETMASK zevnone0 255.255.255.0", "ioctl SIOCSIFBRDADDR zevnone0 192.168.77.255",
             "route del default gw 192.168.77.1 dev zevnone0", "/sbin/dhcpcd -k", "touch ",
             "ifdown zevnone0; ifup zevnone0" })
        EXPECT_NE(log.find(what), std::string::npos) << what << " not in\n" << log;
    EXPECT_EQ(sysroot.read("/etc/sysconfig/network-scripts/ifcfg-zevnone0"),
        "DEVICE=eth0\nBOOTPROTO=static\nIPADDR=192.168.77.20\nNETMASK=255.255.255.0\nBROADCAST=192.168.77.255\n"
        "NETWORK=192.168.77.0\nGATEWAY=\nONBOOT=yes\n");
}

TEST_F(NetConfigHeld, RouteTableRows)
{
    char gateway[16] = "untouched";
    int metric = -7;
    errno = 0;
    EXPECT_EQ(kvDefaultRouteGet("eth0", gateway, &metric), -1);
    EXPECT_EQ(errno, ENOENT);
    sysroot.write("/proc/net/route",
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "eth0\t0001A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
        "wlan0\t00000000\t0102A8C0\t0003\t0\t0\t2\t00000000\t0\t0\t0\n"
        "eth0\t00000000\t0101A8C0\t0003\t0\t0\t3\t00000000\t0\t0\t0\n");
    EXPECT_EQ(kvDefaultRouteGet("eth1", gateway, &metric), -1);
    EXPECT_STREQ(gateway, "untouched");
    EXPECT_EQ(kvDefaultRouteGet("eth0", gateway, &metric), 0);
    EXPECT_STREQ(gateway, "192.168.1.1");
    EXPECT_EQ(metric, 3);
    EXPECT_EQ(kvDefaultRouteGet("wlan0", gateway, &metric), 0);
    EXPECT_STREQ(gateway, "192.168.2.1");
}

struct ClientRow {
    const char* name;
    const char* interfaceName;
    int pid;
};

class DhcpClientSearch : public ::testing::TestWithParam<ClientRow> { };

// A process table under the root: udhcpc for eth0 (twice: the lower id wins),
// dhcpcd for wlan0, an editor naming eth1, and the other argument forms.
TEST_P(DhcpClientSearch, FindsTheClientOfTheInterface)
{
    TempSysRoot root;
    auto process = [&](int pid, const std::string& cmdline) {
        root.write("/proc/" + std::to_string(pid) + "/cmdline", cmdline);
    };
    process(4321, std::string("/sbin/udhcpc\0-i\0eth0\0-p\0/var/udhcpc-eth0.pid\0", 39));
    process(4400, std::string("udhcpc\0eth0\0", 12));
    process(999, std::string("dhcpcd\0wlan0\0", 13));
    process(777, std::string("/usr/bin/vi\0eth1\0", 17));
    process(555, std::string("udhcpc\0-ieth10\0", 15));
    process(556, std::string("udhcpc\0--interface=eth2\0", 24));
    root.write("/proc/self/cmdline", std::string("udhcpc\0eth3\0", 12));
    EXPECT_EQ(kvDhcpGetPid(GetParam().interfaceName), GetParam().pid);
}

INSTANTIATE_TEST_SUITE_P(NetConfig, DhcpClientSearch,
    ::testing::Values(ClientRow { "OptionAndValue", "eth0", 4321 }, ClientRow { "BareName", "wlan0", 999 },
        ClientRow { "NotAClient", "eth1", 0 }, ClientRow { "JoinedOption", "eth10", 555 },
        ClientRow { "LongOption", "eth2", 556 }, ClientRow { "NoPartialName", "eth", 0 },
        ClientRow { "OnlyNumberedEntries", "eth3", 0 }, ClientRow { "BadName", "eth0;x", 0 }),
    RowName());

TEST(NetConfig, AddressHelpers)
{
    EXPECT_STREQ(CalculateBroadcast("192.168.1.20", "255.255.255.0"), "192.168.1.255");
    EXPECT_STREQ(CalculateBroadcast("10.1.2.3", "255.0.0.0"), "10.255.255.255");
    EXPECT_STREQ(CalculateBroadcast("", "255.255.255.0"), "0.0.0.255");
    EXPECT_STREQ(CalculateBroadcast("10.1.2.3", "bad"), "255.255.255.255");
    sockaddr_in sin;
    std::memset(&sin, 0xff, sizeof sin);
    in_addr ip {};
    ip.s_addr = htonl(0x7f000001);
    SetSockAddr(&sin, ip, 0x1234);
    EXPECT_EQ(sin.sin_family, AF_INET);
    EXPECT_EQ(sin.sin_addr.s_addr, ip.s_addr);
    EXPECT_EQ(sin.sin_port, 0x1234);
    EXPECT_EQ(sin.sin_zero[0], 0);
}

} // namespace

namespace {

TEST_F(NetConfigHeld, PipeRecordsAreSevenBytesAndNeverWaitForAReader)
{
    EXPECT_EQ(kvPipeWriteRecord("/tmp/status", 'x', "abc"), 1); // no FIFO
    ::mkfifo(sysroot.path("/tmp/status").c_str(), 0600);
    EXPECT_EQ(kvPipeWriteRecord("/tmp/status", 'x', "abc"), 1); // no reader
    {
        FifoReader reader(sysroot.path("/tmp/status"));
        ASSERT_TRUE(reader.open());
        EXPECT_EQ(kvPipeWriteDown("/tmp/status", "eth0"), 0);
        EXPECT_EQ(kvPipeWriteUp("/tmp/status", "wlan0-long-name"), 0);
        EXPECT_EQ(kvPipeWriteRecord("/tmp/status", 'z', nullptr), 0);
        ASSERT_TRUE(eventually([&] { return reader.data().size() == 21; }));
        EXPECT_EQ(reader.data(), std::string("deth0\0\0uwlan0-z\0\0\0\0\0\0", 21));
    }
}

TEST_F(NetConfigHeld, PcmciaStartAndRestartAreRecorded)
{
    kvPcmciaNetworkStart("eth1");
    kvPcmciaNetworkStart("eth1 && reboot");
    std::string log = sysroot.read(c_kvHostActionLog);
    EXPECT_NE(log.find("/etc/pcmcia/network start eth1 &"), std::string::npos) << log;
    EXPECT_EQ(log.find("reboot"), std::string::npos) << log;
    EXPECT_EQ(kvIfRestart("eth1;reboot"), -1);
}

TEST(NetConfig, ReaperCollectsOnlyAdoptedChildren)
{
    std::unique_ptr<KvChildProcess> kept = KvChildProcess::spawn({ "/bin/true" });
    std::unique_ptr<KvChildProcess> adopted = KvChildProcess::spawn({ "/bin/true" });
    ASSERT_TRUE(kept && adopted);
    pid_t orphan = adopted->release();
    ASSERT_TRUE(kvChildReaperAdopt(orphan));
    ASSERT_TRUE(eventually([&] {
        kvChildReaper(SIGCHLD);
        return ::kill(orphan, 0) != 0;
    }));
    ASSERT_TRUE(kept->wait(5000));
    EXPECT_TRUE(kept->collected());
    EXPECT_FALSE(kept->lost());
}

} // namespace
