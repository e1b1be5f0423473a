// The DHCP client of an interface, found and renewed for real: udhcpc in one
// namespace takes its lease from dnsmasq in another, the two joined by a
// veth pair that no other namespace sees.
#include "NetNamespace.h"
#include "support/KvTestUtil.h"
#include "support/TempSysRoot.h"

#include "kv/KvChildProcess.h"
#include "kv/net/kvNetDhcp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

class NetDhcp : public SysRootTest {
protected:
    NetNamespace server;
    NetNamespace client;
};

TEST_F(NetDhcp, ClientFoundAndRenewedAgainstDnsmasq)
{
    NETNS_OR_SKIP(server);
    NETNS_OR_SKIP(client);
    if (!std::filesystem::exists("/usr/sbin/dnsmasq") || !std::filesystem::exists("/sbin/udhcpc"))
        GTEST_SKIP() << "dnsmasq or udhcpc is not installed (tools/deps/net.txt)";

    ASSERT_TRUE(server.ip({ "link", "add", "srv0", "type", "veth", "peer", "name", "eth0", "netns", client.name() }));
    ASSERT_TRUE(server.ip({ "addr", "add", "192.168.78.1/24", "dev", "srv0" }));
    ASSERT_TRUE(server.ip({ "link", "set", "srv0", "up" }));
    ASSERT_TRUE(client.ip({ "link", "set", "eth0", "up" }));

    std::string events = sysroot.path("/var/dhcp-events");
    std::string script = sysroot.path("/tmp/udhcpc.script");
    sysroot.write("/tmp/udhcpc.script",
        "#!/bin/sh\necho \"$1\" >> '" + events
            + "'\ncase \"$1\" in bound|renew) /bin/ip addr replace \"$ip/$mask\" dev "
              "\"$interface\" ;; esac\n");
    ::chmod(script.c_str(), 0755);
    sysroot.write("/var/dnsmasq.leases", "");

    std::unique_ptr<KvChildProcess> dnsmasq = KvChildProcess::spawn(server.exec(
        { "/usr/sbin/dnsmasq", "--no-daemon", "--conf-file=/dev/null", "--no-hosts", "--no-resolv", "--port=0",
            "--interface=srv0", "--bind-interfaces", "--dhcp-range=192.168.78.10,192.168.78.20,255.255.255.0,10m",
            "--dhcp-leasefile=" + sysroot.path("/var/dnsmasq.leases"), "--pid-file", "--user=root", "--group=root",
            "--log-dhcp", "--log-facility=" + sysroot.path("/var/dnsmasq.log") }));
    ASSERT_TRUE(dnsmasq);
    std::unique_ptr<KvChildProcess> udhcpc = KvChildProcess::spawn(client.exec({ "/sbin/udhcpc", "-f", "-i", "eth0",
        "-p", sysroot.path("/var/udhcpc-eth0.pid"), "-s", script, "-t", "20", "-T", "1" }));
    ASSERT_TRUE(udhcpc);

    auto eventSeen = [&](const char* what) { return sysroot.read("/var/dhcp-events").find(what) != std::string::npos; };
    ASSERT_TRUE(eventually([&] { return eventSeen("bound"); }, std::chrono::milliseconds(20000)))
        << sysroot.read("/var/dnsmasq.log");

    // The process table under the root shows the real client.
    std::string pid = std::to_string(udhcpc->pid());
    std::filesystem::create_symlink("/proc/" + pid, sysroot.path("/proc/" + pid));
    EXPECT_EQ(kvDhcpGetPid("eth0"), udhcpc->pid());
    EXPECT_EQ(kvDhcpGetPid("eth1"), 0);
    ASSERT_TRUE(eventually(
        [&] { return sysroot.read("/var/udhcpc-eth0.pid").find(pid) == 0; }, std::chrono::milliseconds(5000)));

    ASSERT_TRUE(client.run([&] { EXPECT_EQ(kvDhcpRenew("eth0"), 0); }));
    EXPECT_TRUE(eventually([&] { return eventSeen("renew"); }, std::chrono::milliseconds(15000)))
        << sysroot.read("/var/dnsmasq.log");
    EXPECT_NE(sysroot.read("/var/dnsmasq.leases").find("192.168.78."), std::string::npos);
}

TEST_F(NetDhcp, RenewWithoutAValidPidFileSignalsNobody)
{
    EXPECT_EQ(kvDhcpRenew("eth0"), 0);
    sysroot.write("/var/udhcpc-eth0.pid", "-1\n");
    EXPECT_EQ(kvDhcpRenew("eth0"), 0);
    sysroot.write("/var/udhcpc-eth0.pid", "0\n");
    EXPECT_EQ(kvDhcpRenew("eth0"), 0);
    EXPECT_FALSE(sysroot.exists("/var/log/hostActions.log"));
    EXPECT_FALSE(sysroot.exists("/var/outRR"));
}

} // namespace
