// The Wi-Fi readers and writers: iwconfig's output, the kernel's quality
// table, the network name command and the wireless keys of an interface file.
#include "support/KvTestUtil.h"
#include "support/TempSysRoot.h"

#include "kv/kvHostAction.h"
#include "kv/net/QELWirelessNetworkFiles.h"
#include "kv/net/kvNetGuard.h"
#include "kv/net/kvNetWireless.h"
#include "kv/net/kvNetWirelessOpts.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace {

std::string fixture(const std::string& name)
{
    std::ifstream in(std::string(ZEV_TEST_DATA) + "/" + name, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Output of sh -c line.
std::string shellOutput(const std::string& line)
{
    std::string out;
    FILE* p = ::popen(line.c_str(), "r");
    if (!p)
        return out;
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, p))
        out.append(buffer, n);
    ::pclose(p);
    return out;
}

struct StatusRow {
    const char* name;
    const char* file;
    const char* essid;
    const char* accessPoint;
    const char* bitRate;
    const char* channel;
};

class WirelessStatus : public ::testing::TestWithParam<StatusRow> { };

TEST_P(WirelessStatus, ParsesIwconfigOutput)
{
    const StatusRow& row = GetParam();
    WiFiStatus s {};
    kvWirelessStatusParse(fixture(std::string("iwconfig/") + row.file), &s);
    EXPECT_STREQ(s.essid, row.essid);
    EXPECT_STREQ(s.accessPoint, row.accessPoint);
    EXPECT_STREQ(s.bitRate, row.bitRate);
    EXPECT_STREQ(s.channel, row.channel);
}

INSTANTIATE_TEST_SUITE_P(NetWireless, WirelessStatus,
    ::testing::Values(StatusRow { "FrequencyGivesChannel", "managed.txt", "HomeNet", "00:1A:2B:3C:4D:5E", "54", "06" },
        StatusRow { "UnquotedLosesItsFirstCharacter", "unassociated.txt", "ff/any", "Not-Associated", "", "" },
        StatusRow { "TwoQuotesAreAnEmptyName", "empty_essid.txt", "", "00:11:22:33:44:55", "11", "01" },
        StatusRow { "ChannelLabelWins", "channel_label.txt", "Cell", "", "24", "11" },
        StatusRow { "LastBandEdge", "channel14.txt", "Japan", "00:11:22:33:44:66", "", "14" },
        StatusRow { "FiveGigahertzHasNoChannel", "five_ghz.txt", "Fast", "00:11:22:33:44:77", "300", "" },
        StatusRow { "LabelsInsideTheNameAreNotRead", "labels_in_name.txt", "Channel 5 Bit Rate=1", "00:11:22:33:44:88",
            "12", "03" },
        StatusRow {
            "NameCutAt32", "long_essid.txt", "ThisNetworkNameIsLongerThanThirt", "00:11:22:33:44:99", "", "11" }),
    RowName());

TEST(NetWireless, TokenStopsAtBlanksTabsAndHighCharacters)
{
    char out[8];
    EXPECT_EQ(kvWirelessToken("   abc def", out, sizeof out), " def");
    EXPECT_STREQ(out, "abc");
    kvWirelessToken("ab\tc", out, sizeof out);
    EXPECT_STREQ(out, "ab");
    kvWirelessToken("ab{c", out, sizeof out);
    EXPECT_STREQ(out, "ab");
    kvWirelessToken("0123456789", out, sizeof out); // at most size - 2
    EXPECT_STREQ(out, "012345");
    kvWirelessToken("", out, sizeof out);
    EXPECT_STREQ(out, "");
}

class NetWirelessRoot : public SysRootTest { };

TEST_F(NetWirelessRoot, QualityOfTheNamedInterface)
{
    sysroot.write("/proc/net/wireless", fixture("proc_net_wireless.txt"));
    int quality = 0, level = 0;
    EXPECT_EQ(kvWirelessQualityGet("wlan0", &quality, &level), 0);
    EXPECT_EQ(quality, 54);
    EXPECT_EQ(level, -56);
    EXPECT_EQ(kvWirelessQualityGet("wlan10", &quality, &level), 0);
    EXPECT_EQ(quality, 31);
    EXPECT_EQ(level, -79);
    EXPECT_EQ(kvWirelessQualityGet(nullptr, &quality, &level), 0);
    EXPECT_EQ(quality, 54);
    EXPECT_EQ(kvWirelessQualityGet("wlan1", &quality, &level), 1);
}

TEST_F(NetWirelessRoot, QualityWithoutAnInterfaceLine)
{
    int quality = 0, level = 0;
    EXPECT_EQ(kvWirelessQualityGet("wlan0", &quality, &level), 1);
    std::string table = fixture("proc_net_wireless.txt");
    sysroot.write("/proc/net/wireless", table.substr(0, table.find(" wlan0")));
    EXPECT_EQ(kvWirelessQualityGet("wlan0", &quality, &level), 1);
}

TEST_F(NetWirelessRoot, StatusOfAnInterfaceThatCannotBeAsked)
{
    EXPECT_EQ(kvGetWirelessStatus("wlan0", nullptr), 1);
    WiFiStatus s;
    std::memset(&s, 'x', sizeof s);
    EXPECT_EQ(kvGetWirelessStatus("wlan0; reboot", &s), 0);
    EXPECT_STREQ(s.essid, "");
    EXPECT_STREQ(s.channel, "");
}

// What the shell would pass to iwconfig, found by running the recorded line
// with a printer in iwconfig's place.
std::string iwconfigArguments(const TempSysRoot& root)
{
    std::string log = root.read(c_kvHostActionLog);
    size_t at = log.find("/sbin/iwconfig ");
    if (at == std::string::npos)
        return "(not recorded)";
    std::string line = log.substr(at, log.find('\n', at) - at);
    return shellOutput("printf '[%s]' " + line.substr(std::strlen("/sbin/iwconfig ")));
}

struct EssidRow {
    const char* name;
    const char* essid;
};

class EssidQuoting : public ::testing::TestWithParam<EssidRow> { };

TEST_P(EssidQuoting, ReachesTheCommandAsOneArgument)
{
    TempSysRoot root;
    std::string essid = GetParam().essid;
    if (essid.find("MARK") != std::string::npos)
        essid.replace(essid.find("MARK"), 4, root.path("/tmp/injected"));
    EXPECT_EQ(kvWirelessEssidSet("wlan0", essid.c_str()), 0);
    EXPECT_EQ(iwconfigArguments(root), "[wlan0][essid][" + essid + "]");
    EXPECT_FALSE(root.exists("/tmp/injected"));
}

INSTANTIATE_TEST_SUITE_P(NetWireless, EssidQuoting,
    ::testing::Values(EssidRow { "Plain", "HomeNet" }, EssidRow { "Blanks", "My Home Net" },
        EssidRow { "SingleQuote", "a'; touch MARK; '" }, EssidRow { "DoubleQuote", "a\"; touch MARK; \"" },
        EssidRow { "Substitution", "$(touch MARK)" }, EssidRow { "Backticks", "`touch MARK`" },
        EssidRow { "Empty", "" }),
    RowName());

TEST(NetWireless, EssidSetRefusesAnInterfaceThatIsNoName)
{
    TempSysRoot root;
    EXPECT_EQ(kvWirelessEssidSet("wlan0;reboot", "x"), 1);
    EXPECT_EQ(kvWirelessEssidSet("wlan0", nullptr), 1);
    EXPECT_FALSE(root.exists(c_kvHostActionLog));
}

// The wireless keys of an interface file.
class WirelessOptsTest : public SysRootTest {
protected:
    static constexpr const char* c_file = "/etc/sysconfig/network-scripts/ifcfg-wlan0";
    static constexpr const char* c_allKeys
        = "DEVICE=wlan0\nESSID=\"\"\nAUTH=\"open\"\nWEP=off\nKEY1=\nKEY2=old2\nKEY3=\n"
          "KEY4=\nSEC=0\nDEFAULTKEY=0\n";

    WirelessOpts options(const char* essid)
    {
        WirelessOpts o {};
        std::snprintf(o.essid, sizeof o.essid, "%s", essid);
        o.wepEnabled = 1;
        o.authRestricted = 1;
        std::strcpy(o.wepKeys[0], "0123456789");
        std::strcpy(o.wepKeys[2], "s:pa ss$`x");
        std::strcpy(o.wepKeys[3], "1234567890");
        o.defaultKey = 2;
        o.securityMode = 3;
        return o;
    }

    QELWirelessNetworkFiles files { "wlan0" };
};

TEST_F(WirelessOptsTest, WritesEveryKeyAndLeavesAnEmptyKeyAlone)
{
    sysroot.write(c_file, c_allKeys);
    WirelessOpts o = options("HomeNet");
    EXPECT_EQ(kvSetWirelessOpts(&o, "wlan0", &files), 0);
    EXPECT_EQ(sysroot.read(c_file),
        "DEVICE=wlan0\nESSID=\"HomeNet\"\nAUTH=\"restricted\"\nWEP=on\nKEY1=0123456789\n"
        "KEY2=old2\nKEY3='s:pa ss$`x'\nKEY4=1234567890\nSEC=3\nDEFAULTKEY=2\n");
    struct stat st { };
    ASSERT_EQ(::stat(sysroot.path(c_file).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(WirelessOptsTest, MissingKeyFailsYetTheOthersAreWritten)
{
    sysroot.write(c_file, "ESSID=\"\"\nAUTH=\"open\"\nSEC=0\n");
    WirelessOpts o = options("Net");
    EXPECT_EQ(kvSetWirelessOpts(&o, "wlan0", &files), -1);
    EXPECT_EQ(sysroot.read(c_file), "ESSID=\"Net\"\nAUTH=\"restricted\"\nSEC=3\n");
    EXPECT_EQ(kvSetWirelessOpts(&o, "wlan0", nullptr), -1);
    EXPECT_EQ(kvSetWirelessOpts(nullptr, "wlan0", &files), -1);
}

struct SourcedRow {
    const char* name;
    const char* essid;
};

class WirelessSourced : public WirelessOptsTest, public ::testing::WithParamInterface<SourcedRow> { };

// The network scripts source the file: what they see must be the name itself,
// and nothing in it may run.
TEST_P(WirelessSourced, ScriptsReadTheNameAndRunNothing)
{
    sysroot.write(c_file, c_allKeys);
    std::string essid = GetParam().essid;
    WirelessOpts o = options(essid.c_str());
    ASSERT_EQ(kvSetWirelessOpts(&o, "wlan0", &files), 0);
    // Run in the root, where the injected "touch x" would leave its mark.
    std::string seen = shellOutput(
        "cd '" + sysroot.root() + "' && . '" + sysroot.path(c_file) + "' && printf '%s|%s' \"$ESSID\" \"$KEY3\"");
    EXPECT_EQ(seen, essid + "|s:pa ss$`x");
    EXPECT_FALSE(sysroot.exists("/x"));
    std::string back;
    EXPECT_TRUE(GetWirelessOpt("ESSID", back, "wlan0", &files));
    EXPECT_EQ(back, essid);
    EXPECT_TRUE(GetWirelessOpt("KEY3", back, "wlan0", &files));
    EXPECT_EQ(back, "s:pa ss$`x");
}

INSTANTIATE_TEST_SUITE_P(NetWireless, WirelessSourced,
    ::testing::Values(SourcedRow { "Plain", "Home" }, SourcedRow { "Quote", "a\";touch x;\"" },
        SourcedRow { "Dollar", "$(touch x)" }, SourcedRow { "Backtick", "`touch x`" },
        SourcedRow { "Backslash", "a\\\"b" }),
    RowName());

TEST_F(WirelessOptsTest, LineEndInANameIsRefused)
{
    sysroot.write(c_file, c_allKeys);
    WirelessOpts o = options("a\nBOOTPROTO=x");
    EXPECT_EQ(kvSetWirelessOpts(&o, "wlan0", &files), -1);
    EXPECT_EQ(sysroot.read(c_file).find("BOOTPROTO"), std::string::npos);
}

TEST_F(WirelessOptsTest, StoredOptionsReadBack)
{
    sysroot.write(c_file, "ESSID=\"MyKEY1net\"\nAUTH=\"restricted\"\nKEY1=abc\nSEC=5\nX=\"\"\n");
    std::string v;
    EXPECT_TRUE(GetWirelessOpt("ESSID", v, "wlan0", &files));
    EXPECT_EQ(v, "MyKEY1net");
    EXPECT_TRUE(GetWirelessOpt("KEY1", v, "wlan0", &files));
    EXPECT_EQ(v, "abc");
    EXPECT_TRUE(GetWirelessOpt("SEC", v, "wlan0", &files));
    EXPECT_EQ(v, "5");
    EXPECT_FALSE(GetWirelessOpt("OTHER", v, "wlan0", &files));
    sysroot.write(c_file, "ESSID=\"\"\n");
    EXPECT_TRUE(GetWirelessOpt("ESSID", v, "wlan0", &files));
    EXPECT_EQ(v, "");
}

// iwlist stands in through PATH: the key report of a card with key 2 in use.
TEST_F(WirelessOptsTest, WepStateAndTransmitKeyFromIwlist)
{
    std::string bin = sysroot.path("/tmp/bin");
    sysroot.write("/tmp/bin/iwlist",
        "#!/bin/sh\n[ \"$1\" = wlan0 ] || exit 1\n"
        "printf 'wlan0     4 key(s) available :\\n"
        "\\t[1]: off\\n\\t[2]: 1234-5678-90\\n\\t[3]: off\\n\\t[4]: off\\n"
        "          Current Transmit Key: [2]\\n'\n");
    ::chmod((bin + "/iwlist").c_str(), 0755);
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    ::setenv("PATH", (bin + ":" + path).c_str(), 1);
    std::string v;
    bool wep = GetWirelessOpt("WEP", v, "wlan0", &files);
    std::string wepValue = v;
    bool key = GetWirelessOpt("DEFAULTKEY", v, "wlan0", &files);
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_TRUE(wep);
    EXPECT_EQ(wepValue, "on"); // three keys off, not four
    EXPECT_TRUE(key);
    EXPECT_EQ(v, "2");
    EXPECT_FALSE(GetWirelessOpt("DEFAULTKEY", v, "wlan0;x", &files));
}

TEST_F(WirelessOptsTest, BackupNameEndsInABlankAndKeepsKeysPrivate)
{
    sysroot.write(c_file, c_allKeys);
    std::filesystem::create_directories(sysroot.path("/opt/etc/sysconfig/network-scripts"));
    EXPECT_EQ(kvNetworkFileBackup(&files), 0);
    std::string backup = "/opt/etc/sysconfig/network-scripts/ifcfg-wlan0.bak ";
    EXPECT_EQ(sysroot.read(backup), c_allKeys);
    struct stat st { };
    ASSERT_EQ(::stat(sysroot.path(backup).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // An earlier backup readable by others is replaced, never written into:
    // a second name of its file (a hard link) keeps the old content.
    ::chmod(sysroot.path(backup).c_str(), 0644);
    sysroot.write(backup, "old\n");
    std::filesystem::create_hard_link(sysroot.path(backup), sysroot.path("/opt/peek"));
    EXPECT_EQ(kvNetworkFileBackup(&files), 0);
    EXPECT_EQ(sysroot.read("/opt/peek"), "old\n");
    ASSERT_EQ(::stat(sysroot.path(backup).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    sysroot.write(c_file, "changed\n");
    EXPECT_EQ(kvNetworkFileRestore(&files), 0);
    EXPECT_EQ(sysroot.read(c_file), c_allKeys);
    sysroot.write(c_file, "");
    EXPECT_EQ(kvNetworkFileBackup(&files), -1);
    EXPECT_EQ(kvNetworkFileBackup(nullptr), -1);
}

} // namespace

namespace {

TEST_F(WirelessOptsTest, AllOptionsReadBackIntoTheRecord)
{
    sysroot.write(c_file, c_allKeys);
    WirelessOpts o = options("HomeNet");
    ASSERT_EQ(kvSetWirelessOpts(&o, "wlan0", &files), 0);
    WirelessOpts back {};
    // Without iwlist the WEP state and the transmit key cannot be read.
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    ::setenv("PATH", sysroot.path("/nothing").c_str(), 1);
    int r = kvGetWirelessOpts(&back, "wlan0", &files);
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(r, -1);
    EXPECT_STREQ(back.essid, "HomeNet");
    EXPECT_EQ(back.authRestricted, 1);
    EXPECT_STREQ(back.wepKeys[0], "0123456789");
    EXPECT_STREQ(back.wepKeys[1], "old2");
    EXPECT_STREQ(back.wepKeys[2], "s:pa ss$`x");
    EXPECT_EQ(back.securityMode, 3);
}

} // namespace
