// The network configuration files: line replacement, key look-up, the path
// rule, the stored settings and the resolver file.
#include "support/KvTestUtil.h"
#include "support/LogSink.h"
#include "support/TempSysRoot.h"

#include "kv/KvFileReplacer.h"
#include "kv/net/QELNetworkFiles.h"
#include "kv/net/RedHatNetworkFiles.h"
#include "kv/net/kvIpConfigFile.h"
#include "kv/net/kvNetDns.h"
#include "kv/net/kvNetFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

constexpr const char* c_ifcfg = "/etc/sysconfig/network-scripts/ifcfg-eth0";
constexpr const char* c_network = "/etc/sysconfig/network";

class NetFile : public SysRootTest { };

TEST_F(NetFile, ReplaceLineDropsEmptyLinesAndReplacesTheKeyLine)
{
    sysroot.write(c_ifcfg, "DEVICE=eth0\n\nIPADDR=1.2.3.4\nONBOOT=yes\n");
    EXPECT_TRUE(ReplaceLine(c_ifcfg, "eth0", "IPADDR=", "IPADDR=5.6.7.8", false));
    EXPECT_EQ(sysroot.read(c_ifcfg), "DEVICE=eth0\nIPADDR=5.6.7.8\nONBOOT=yes\n");
}

TEST_F(NetFile, ReplaceLineNeverAddsAKeyNorMatchesInsideALine)
{
    sysroot.write(c_ifcfg, "DEVICE=eth0\n#IPADDR=1.2.3.4\n");
    EXPECT_FALSE(ReplaceLine(c_ifcfg, "eth0", "IPADDR=", "IPADDR=5.6.7.8", false));
    EXPECT_EQ(sysroot.read(c_ifcfg), "DEVICE=eth0\n#IPADDR=1.2.3.4\n");
}

TEST_F(NetFile, ReplaceLineOnlyIfDifferentStillRewrites)
{
    sysroot.write(c_ifcfg, "IPADDR=5.6.7.8\n\nX=1");
    EXPECT_FALSE(ReplaceLine(c_ifcfg, "eth0", "IPADDR=", "IPADDR=5.6.7.8", true));
    EXPECT_EQ(sysroot.read(c_ifcfg), "IPADDR=5.6.7.8\nX=1\n");
    EXPECT_TRUE(ReplaceLine(c_ifcfg, "eth0", "IPADDR=", "IPADDR=9.9.9.9", true));
}

TEST_F(NetFile, ReplaceLineKeyWithoutEqualsMatchesLongerKeys)
{
    sysroot.write(c_ifcfg, "SECURITY=2\nSEC=1\n");
    EXPECT_TRUE(ReplaceLine(c_ifcfg, "eth0", "SEC", "SEC=3", false));
    EXPECT_EQ(sysroot.read(c_ifcfg), "SEC=3\nSEC=3\n");
}

TEST_F(NetFile, ReplaceLineKeepsEveryLineHoweverLong)
{
    std::string comment = "#" + std::string(400, 'x');
    sysroot.write(c_ifcfg, "A=1\n" + comment + "\nIPADDR=1.1.1.1\nB=2\n");
    EXPECT_TRUE(ReplaceLine(c_ifcfg, "eth0", "IPADDR=", "IPADDR=2.2.2.2", false));
    EXPECT_EQ(sysroot.read(c_ifcfg), "A=1\n" + comment + "\nIPADDR=2.2.2.2\nB=2\n");
}

TEST_F(NetFile, ReplaceLineKeepsTheFileModeAndReportsAMissingFile)
{
    sysroot.write(c_ifcfg, "IPADDR=1\n");
    ::chmod(sysroot.path(c_ifcfg).c_str(), 0640);
    EXPECT_TRUE(ReplaceLine(c_ifcfg, "eth0", "IPADDR=", "IPADDR=2", false));
    struct stat st { };
    ASSERT_EQ(::stat(sysroot.path(c_ifcfg).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_FALSE(ReplaceLine(c_ifcfg, "wlan0", "IPADDR=", "IPADDR=2", false));
    EXPECT_FALSE(sysroot.exists("/etc/sysconfig/network-scripts/ifcfg-wlan0"));
}

// The factory files link /etc settings into the user area (links written
// relative to their folder): a rewrite goes where the link leads and the link
// stays. An absolute link names a path of the panel, so under a system root
// it leads inside the root, never to the machine's own file.
TEST_F(NetFile, RewritesGoThroughLinksAndKeepThem)
{
    sysroot.write("/opt/qel/ifcfg-eth0", "DEVICE=eth0\nIPADDR=1.2.3.4\n");
    std::filesystem::create_directories(sysroot.path("/etc/sysconfig/network-scripts"));
    std::filesystem::create_symlink("../../../opt/qel/ifcfg-eth0", sysroot.path(c_ifcfg));
    EXPECT_TRUE(ReplaceLine(c_ifcfg, "eth0", "IPADDR=", "IPADDR=5.6.7.8", false));
    EXPECT_TRUE(std::filesystem::is_symlink(sysroot.path(c_ifcfg)));
    EXPECT_EQ(sysroot.read("/opt/qel/ifcfg-eth0"), "DEVICE=eth0\nIPADDR=5.6.7.8\n");

    std::filesystem::create_symlink("/etc/hosts", sysroot.path("/opt/qel/hosts"));
    EXPECT_EQ(KvFileReplacer::linkTarget(sysroot.path("/opt/qel/hosts")), sysroot.path("/etc/hosts"));
}

TEST_F(NetFile, KeyLookUpTakesTheLastMatchWithItsQuotes)
{
    sysroot.write(c_ifcfg, "ESSID=\"first\"\nOTHER=1\nESSID=\"a=b\"\n");
    std::string value = "untouched";
    EXPECT_EQ(kvIfcfgKeyGet(c_ifcfg, "eth0", "ESSID", &value), 0);
    EXPECT_EQ(value, "\"a=b\"");
    value = "untouched";
    EXPECT_EQ(kvIfcfgKeyGet(c_ifcfg, "eth0", "MISSING=", &value), -1);
    EXPECT_EQ(value, "untouched");
    EXPECT_EQ(kvIfcfgKeyGet(c_ifcfg, "eth9", "ESSID", &value), -1);
}

struct PathRow {
    const char* name;
    const char* path;
    const char* interfaceName;
    const char* expected; // empty: refused
};

class PathRule : public ::testing::TestWithParam<PathRow> { };

TEST_P(PathRule, PutsTheInterfaceInPlaceOfEth0)
{
    std::string path = GetParam().path;
    kvNetPathForInterface(path, GetParam().interfaceName);
    EXPECT_EQ(path, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(NetFile, PathRule,
    ::testing::Values(PathRow { "Wireless", c_ifcfg, "wlan0", "/etc/sysconfig/network-scripts/ifcfg-wlan0" },
        PathRow { "OnlyTheFirst", "/x/eth0/ifcfg-eth0", "eth1", "/x/eth1/ifcfg-eth0" },
        PathRow { "NoEth0", "/etc/resolv.conf", "wlan0", "/etc/resolv.conf" },
        PathRow { "NullName", c_ifcfg, nullptr, c_ifcfg }, PathRow { "SlashRefused", c_ifcfg, "../../shadow", "" },
        PathRow { "DotDotRefused", c_ifcfg, "..", "" }, PathRow { "OptionRefused", c_ifcfg, "-x", "" },
        PathRow { "TooLongRefused", c_ifcfg, "abcdefghijklmnop", "" },
        PathRow { "BlankRefused", c_ifcfg, "eth 0", "" }),
    RowName());

TEST_F(NetFile, InterfaceFileObjectsRefuseNamesThatAreNotInterfaces)
{
    QELNetworkFiles wired("eth1");
    EXPECT_STREQ(wired.getInterfaceFile(), "/etc/sysconfig/network-scripts/ifcfg-eth1");
    EXPECT_STREQ(wired.getHostnameKey(), "HOSTNAME=");
    QELNetworkFiles bad("eth1; reboot");
    EXPECT_EQ(bad.getInterfaceFile(), nullptr);
    NetworkFiles none;
    EXPECT_EQ(none.getInterfaceFile(), nullptr);
    EXPECT_EQ(none.getGatewayDevKey(), nullptr);
}

TEST_F(NetFile, FileOpenAndExists)
{
    std::fstream f;
    EXPECT_FALSE(kvNetFileOpen(f, c_ifcfg, "eth0", false));
    sysroot.write("/etc/sysconfig/network-scripts/ifcfg-eth1", "A=1\n");
    EXPECT_TRUE(kvNetFileOpen(f, c_ifcfg, "eth1", true));
    f << "B=2\n";
    f.close();
    EXPECT_EQ(sysroot.read("/etc/sysconfig/network-scripts/ifcfg-eth1"), "B=2\n");
    EXPECT_EQ(kvIfcfgExists("eth1", nullptr), 1);
    EXPECT_EQ(kvIfcfgExists("eth2", nullptr), 0);
}

TEST_F(NetFile, StoredSettingsReadBack)
{
    sysroot.write(c_ifcfg, "BOOTPROTO=static\nIPADDR=10.0.0.5\nNETMASK=255.0.0.0\n");
    sysroot.write(c_network, "HOSTNAME=panel\nGATEWAY=10.0.0.1\n");
    IpConfig c {};
    std::strcpy(c.gateway, "stale");
    c.dhcp = 7;
    EXPECT_EQ(kvIpConfigFileRead(&c, "eth0", RedHatNetworkFiles::defaultFiles()), 0);
    EXPECT_STREQ(c.ipAddress, "10.0.0.5");
    EXPECT_STREQ(c.netmask, "255.0.0.0");
    EXPECT_STREQ(c.gateway, "10.0.0.1");
    EXPECT_STREQ(c.hostname, "panel");
    EXPECT_EQ(c.dhcp, 7);

    // A missing key gives an empty field, not the previous key's value.
    sysroot.write(c_ifcfg, "BOOTPROTO=dhcp\nIPADDR=10.0.0.5\n");
    EXPECT_EQ(kvIpConfigFileRead(&c, "eth0", RedHatNetworkFiles::defaultFiles()), 0);
    EXPECT_STREQ(c.netmask, "");

    sysroot.write(c_ifcfg, "BOOTPROTO=STATIC\n");
    EXPECT_EQ(kvIpConfigFileRead(&c, "eth0", RedHatNetworkFiles::defaultFiles()), -1);
    EXPECT_EQ(kvIpConfigFileRead(&c, "eth0", nullptr), -1);
}

TEST_F(NetFile, StoredValueTooLongForItsFieldIsRefused)
{
    sysroot.write(c_ifcfg, "IPADDR=" + std::string(200, '1') + "\n");
    sysroot.write(c_network, "HOSTNAME=panel\n");
    IpConfig c {};
    EXPECT_EQ(kvIpConfigFileRead(&c, "eth0", RedHatNetworkFiles::defaultFiles()), -1);
    EXPECT_STREQ(c.ipAddress, "");
}

TEST_F(NetFile, ResolverWritesExactlyItsLines)
{
    sysroot.write("/etc/resolv.conf", "options rotate\nnameserver 9.9.9.9\n");
    DnsConfig d {};
    std::strcpy(d.domain, "example.org");
    std::strcpy(d.dns1, "10.0.0.1");
    std::strcpy(d.dns2, "10.0.0.2");
    d.count = 2;
    EXPECT_EQ(kvDnsConfigSet(&d), 0);
    EXPECT_EQ(sysroot.read("/etc/resolv.conf"), "nameserver 10.0.0.1\nnameserver 10.0.0.2\nsearch example.org\n");
    d.count = 0;
    EXPECT_EQ(kvDnsConfigSet(&d), 0);
    EXPECT_EQ(sysroot.read("/etc/resolv.conf"), "search example.org\n");
}

TEST_F(NetFile, ResolverRefusesValuesThatWouldBecomeLines)
{
    sysroot.write("/etc/resolv.conf", "nameserver 10.0.0.1\n");
    DnsConfig d {};
    std::strcpy(d.dns1, "10.0.0.9\nnameserver 6.6.6.6");
    d.count = 1;
    EXPECT_EQ(kvDnsConfigSet(&d), -1);
    EXPECT_EQ(sysroot.read("/etc/resolv.conf"), "nameserver 10.0.0.1\n");
}

TEST_F(NetFile, ResolverReadsCountsAllAndStoresThree)
{
    sysroot.write("/etc/resolv.conf",
        "domain a.org\nnameserver 1.1.1.1\nsearch b.org\nnameserver 2.2.2.2\n"
        "# nameserver 7.7.7.7\nnameserver 3.3.3.3\nnameserver 4.4.4.4\n");
    DnsConfig d {};
    EXPECT_EQ(kvDnsConfigGet(&d), 0);
    EXPECT_EQ(d.count, 4);
    EXPECT_STREQ(d.dns1, "1.1.1.1");
    EXPECT_STREQ(d.dns2, "2.2.2.2");
    EXPECT_STREQ(d.dns3, "3.3.3.3");
    EXPECT_STREQ(d.domain, "b.org");

    sysroot.write("/etc/resolv.conf", "search " + std::string(100, 'd') + "\n");
    EXPECT_EQ(kvDnsConfigGet(&d), 0);
    EXPECT_EQ(std::strlen(d.domain), 67u);
    EXPECT_EQ(d.count, 0);
}

} // namespace
