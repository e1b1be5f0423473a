// The network snapshots and the PanelStats document, from fixture outputs of
// the tools under a system root; the shell only records its lines.
#include "StatManagerTestSupport.h"
#include "support/NetNamespace.h"

#include <filesystem>
#include <regex>

namespace {

using namespace stattest;
using S = StatManager;

constexpr const char* c_ifconfig = "eth0      Link encap:Ethernet  HWaddr 00:60:35:12:34:56  \n"
                                   "          inet addr:192.168.1.20  Bcast:192.168.1.255  Mask:255.255.255.0\n"
                                   "          UP BROADCAST RUNNING MULTICAST  MTU:1500  Metric:1\n"
                                   "          RX packets:12345 errors:0 dropped:1 overruns:0 frame:0\n"
                                   "          TX packets:2345 errors:2 dropped:0 overruns:0 carrier:3\n"
                                   "          collisions:4 txqueuelen:1000 \n"
                                   "          RX bytes:1234567 (1.1 MiB)  TX bytes:234567 (229.0 KiB)\n"
                                   "          Interrupt:56 Base address:0x8000 \n";

// The same interface with a link-local and a global IPv6 address.
constexpr const char* c_ifconfigInet6 = "eth0      Link encap:Ethernet  HWaddr 00:60:35:12:34:56  \n"
                                        "          inet addr:192.168.1.20  Bcast:192.168.1.255  Mask:255.255.255.0\n"
                                        "          inet6 addr: 2001:db8::260:35ff:fe12:3456/64 Scope:Global\n"
                                        "          inet6 addr: fe80::260:35ff:fe12:3456/64 Scope:Link\n"
                                        "          UP BROADCAST RUNNING MULTICAST  MTU:1500  Metric:1\n"
                                        "          RX packets:12345 errors:0 dropped:1 overruns:0 frame:0\n"
                                        "          TX packets:2345 errors:2 dropped:0 overruns:0 carrier:3\n"
                                        "          collisions:4 txqueuelen:1000 \n"
                                        "          RX bytes:1234567 (1.1 MiB)  TX bytes:234567 (229.0 KiB)\n"
                                        "          Interrupt:56 Base address:0x8000 \n";

constexpr const char* c_iwconfig = "wlan0     IEEE 802.11bgn  ESSID:\"Office\"  \n"
                                   "          Mode:Managed  Frequency:2.437 GHz  Access Point: 00:11:22:33:44:55   \n"
                                   "          Bit Rate=54 Mb/s   Tx-Power=20 dBm   \n"
                                   "          Retry  long limit:7   RTS thr:off   Fragment thr:off\n"
                                   "          Encryption key:off\n"
                                   "          Power Management:off\n"
                                   "          Link Quality:70/70  Signal level:-40 dBm  Noise level:-90 dBm\n"
                                   "          Rx invalid nwid:0  Rx invalid crypt:1  Rx invalid frag:2\n"
                                   "          Tx excessive retries:3  Invalid misc:4   Missed beacon:5\n";

// What c_ifconfig must turn into. The fields follow the order of the counters in the tool's lines,
// and the sizes in brackets behind the byte counts are left out.
constexpr const char* c_ethernet = "<Ethernet><RxPackets>12345</RxPackets><RxErrors>0</RxErrors><RxDrops>1</RxDrops>"
                                   "<RxOverRuns>0</RxOverRuns><RxFrames>0</RxFrames><TxPackets>2345</TxPackets>"
                                   "<TxErrors>2</TxErrors><TxDrops>0</TxDrops><TxOverRuns>0</TxOverRuns>"
                                   "<TxCarriers>3</TxCarriers><Collisions>4</Collisions><TxQueueLen>1000</TxQueueLen>"
                                   "<RxBytes>1234567</RxBytes><TxBytes>234567</TxBytes></Ethernet>";

// Short ways to get the document and single snapshot lines as std::string, for comparison with
// literals.
class PanelStatsDocument : public StatManagerTest {
protected:
    // getPanelStatsXML() takes its snapshots itself, so a test only puts the tool's output in
    // place and need not collect first.
    std::string document()
    {
        GfString out;
        stats->getPanelStatsXML(&out);
        return std::string(out);
    }
    // The getter leaves the string alone when there is no such line. The preset "absent" therefore
    // tells a missing line from an empty one.
    std::string ipLine(int index)
    {
        GfString line = "absent";
        stats->getIpStatLine(&line, index);
        return std::string(line);
    }
    std::string wirelessLine(int index)
    {
        GfString line = "absent";
        stats->getWirelessStatLine(&line, index);
        return std::string(line);
    }
};

// Totals and rolling figures must part: messages counted before the first runTo() are in the
// totals only.
TEST_F(PanelStatsDocument, CountersAndTheWiredInterfaceInOneLine)
{
    sysroot.write(S::c_ipSnapshotFile, c_ifconfig);
    stats->incStat(S::VorpMsgsRecStat, 10);
    stats->incStat(S::VorpMsgsProcStat, 11);
    stats->incStat(S::VorpMsgsDroppedStat);
    stats->incStat(S::BlinkMsgsRecStat, 3);
    stats->incStat(S::BlinkMsgsMissedStat, 2);
    // Moves the clock on, so that what was counted up to here drops out of the rolling figures of
    // the document made at 910.
    runTo(460);
    stats->incStat(S::VorpMsgsRecStat, 2);
    stats->incStat(S::BlinkMsgsRecStat);
    runTo(910);

    // Rx is 10 + 2 = 12 in total but 2 in the rolling part; the 11 processed messages all came
    // early, so their rolling figure is 0. Blink gives 3 + 1 = 4 and 1 in the same way.
    EXPECT_EQ(document(),
        "<?xml version=\"1.0\" ?><PanelStats>"
        "<Vorp><Total><Rx>12</Rx><Proc>11</Proc><Drop>1</Drop></Total>"
        "<Rolling><Rx>2</Rx><Proc>0</Proc><Drop>0</Drop></Rolling></Vorp>"
        "<Blink><Total><Rx>4</Rx><Miss>2</Miss></Total><Rolling><Rx>1</Rx><Miss>0</Miss></Rolling></Blink>"
            + std::string(c_ethernet) + "</PanelStats>");
    // One command only: a wired interface must not cause a call of iwconfig.
    EXPECT_EQ(machine.commands, std::vector<std::string> { "report eth0 > " + sysroot.path("/var/ips") });
}

TEST_F(PanelStatsDocument, IPv6AddressLinesShiftNoCounter)
{
    // The two IPv6 lines stand before the counters. Were they counted like other lines, each
    // counter would be looked for two lines too early.
    sysroot.write(S::c_ipSnapshotFile, c_ifconfigInet6);
    const std::string withInet6 = document();
    sysroot.write(S::c_ipSnapshotFile, c_ifconfig);
    EXPECT_EQ(withInet6, document());
    // Equal documents could both be wrong; this makes sure that the counters are really there.
    EXPECT_NE(withInet6.find(c_ethernet), std::string::npos) << withInet6;
}

// The wireless element comes in addition to the Ethernet one, which carries the IP counters of the
// primary interface whatever its kind.
TEST_F(PanelStatsDocument, AWirelessPlatformAddsItsInterface)
{
    machine.primary = "wlan0";
    machine.wireless = true;
    sysroot.write(S::c_ipSnapshotFile, c_ifconfig);
    sysroot.write(S::c_wirelessSnapshotFile, c_iwconfig);

    std::string text = document();
    // Units are cut off: "2.437 GHz" gives 2.437 and "-40 dBm" gives -40. The access point's
    // address keeps its own colons, although colons otherwise mark the start of a field.
    EXPECT_NE(text.find(std::string(c_ethernet)
                  + "<Wireless><Mode>Managed</Mode><Frequency>2.437</Frequency>"
                    "<WAPMAC>00:11:22:33:44:55</WAPMAC><LinkQual>70/70</LinkQual><SigLvl>-40</SigLvl>"
                    "<NoiseLvl>-90</NoiseLvl><RxInvNWID>0</RxInvNWID><RxInvCryp>1</RxInvCryp>"
                    "<RxInvFrag>2</RxInvFrag><TxExcRetry>3</TxExcRetry><InvMisc>4</InvMisc>"
                    "<MissBeacon>5</MissBeacon></Wireless></PanelStats>"),
        std::string::npos)
        << text;
    // The order matters as well: the IP report runs first, and the two outputs go to separate
    // files.
    EXPECT_EQ(machine.commands,
        (std::vector<std::string> {
            "report wlan0 > " + sysroot.path("/var/ips"), "iwconfig wlan0 > " + sysroot.path("/var/iws") }));
}

// No output file is put in place, so both snapshots fail. The elements stay in the document with
// nothing in them, and a reader finds the same structure as after a good snapshot.
TEST_F(PanelStatsDocument, FailedSnapshotsGiveEmptyFields)
{
    machine.primary = "wlan0";
    machine.wireless = true;
    std::string text = document();
    EXPECT_NE(text.find("<Ethernet><RxPackets></RxPackets><RxErrors></RxErrors>"), std::string::npos) << text;
    EXPECT_NE(text.find("<RxBytes></RxBytes><TxBytes></TxBytes></Ethernet><Wireless><Mode></Mode>"
                        "<Frequency></Frequency><WAPMAC></WAPMAC>"),
        std::string::npos)
        << text;
}

// One counter line and the five receive fields it must give.
struct FieldRow {
    const char* name;
    const char* line; // IP line 0
    const char* fields;
};

class PanelStatsFields : public PanelStatsDocument, public ::testing::WithParamInterface<FieldRow> { };

// A field begins after the next colon, whatever word stands before it, and ends at the blank. The
// last one runs to the end of the line.
TEST_P(PanelStatsFields, AreCutBehindSuccessiveColons)
{
    std::string output = c_ifconfig;
    std::size_t start = output.find("          RX packets");
    // Replaces the text of the RX line but not its line end, so the lines after it keep their
    // numbers.
    output.replace(start, output.find('\n', start) - start, GetParam().line);
    sysroot.write(S::c_ipSnapshotFile, output);
    std::string text = document();
    // The expected text is closed by <TxPackets>, so nothing may come between the receive fields
    // and the next line's fields.
    EXPECT_NE(text.find(std::string("<Ethernet>") + GetParam().fields + "<TxPackets>"), std::string::npos) << text;
}

// A line with too few colons leaves its later fields empty; they are not filled from the next
// line. Values are cut first and escaped afterwards, so "1&2" becomes 1&amp;2 and an inserted
// entity is never cut in two.
INSTANTIATE_TEST_SUITE_P(Fields, PanelStatsFields,
    ::testing::Values(
        FieldRow { "TheLastFieldTakesTheRestOfTheLine", "RX packets:1 errors:2 dropped:3 overruns:4 frame:5",
            "<RxPackets>1</RxPackets><RxErrors>2</RxErrors><RxDrops>3</RxDrops><RxOverRuns>4</RxOverRuns>"
            "<RxFrames>5</RxFrames>" },
        FieldRow { "MarkupIsEscaped", " RX packets:1&2 errors:<3> dropped:'4' overruns:\"5\" frame:0",
            "<RxPackets>1&amp;2</RxPackets><RxErrors>&lt;3&gt;</RxErrors><RxDrops>&apos;4&apos;</RxDrops>"
            "<RxOverRuns>&quot;5&quot;</RxOverRuns><RxFrames>0</RxFrames>" },
        FieldRow { "PastTheLastColonFieldsAreEmpty", "          RX packets:7",
            "<RxPackets>7</RxPackets><RxErrors></RxErrors><RxDrops></RxDrops><RxOverRuns></RxOverRuns>"
            "<RxFrames></RxFrames>" },
        FieldRow { "AColonAtTheEndGivesAnEmptyField", "          RX packets:",
            "<RxPackets></RxPackets><RxErrors></RxErrors><RxDrops></RxDrops><RxOverRuns></RxOverRuns>"
            "<RxFrames></RxFrames>" }),
    [](const auto& info) { return std::string(info.param.name); });

// One output of the report tool, what collectIpStats() returns for it, and the four lines that can
// be read afterwards.
struct SnapshotRow {
    const char* name;
    const char* output; // null: no file
    bool collected;
    std::vector<std::string> lines;
};

class PanelStatsIpSnapshot : public PanelStatsDocument, public ::testing::WithParamInterface<SnapshotRow> { };

TEST_P(PanelStatsIpSnapshot, KeepsLinesTwoToFiveOrThePlaceholder)
{
    // A good snapshot first, so that a failure must also drop its lines.
    sysroot.write(S::c_ipSnapshotFile, c_ifconfig);
    ASSERT_TRUE(stats->collectIpStats());
    // Takes the good output away again, so that a row without output really has no file to read.
    std::filesystem::remove(sysroot.path(S::c_ipSnapshotFile));
    if (GetParam().output)
        sysroot.write(S::c_ipSnapshotFile, GetParam().output);
    EXPECT_EQ(stats->collectIpStats(), GetParam().collected);
    EXPECT_EQ((std::vector<std::string> { ipLine(0), ipLine(1), ipLine(2), ipLine(3) }), GetParam().lines);
}

const std::vector<std::string> c_placeholder { S::c_noIpStats, "absent", "absent", "absent" };

// All seven lines after the marker must be there, although only 2 to 5 are kept: with six the
// wanted lines are present and the snapshot is still refused. The last line needs no line end.
INSTANTIATE_TEST_SUITE_P(IpSnapshot, PanelStatsIpSnapshot,
    ::testing::Values(
        SnapshotRow { "SevenLinesAfterTheMarker", "Link\n0\n1\n2\n3\n4\n5\n6", true, { "2", "3", "4", "5" } },
        SnapshotRow { "OnlySixLinesAfterTheMarker", "Link\n0\n1\n2\n3\n4\n5\n", false, c_placeholder },
        SnapshotRow { "NoMarker", "eth0 encap\n0\n1\n2\n3\n4\n5\n6\n", false, c_placeholder },
        SnapshotRow { "NoOutputFile", nullptr, false, c_placeholder }),
    [](const auto& info) { return std::string(info.param.name); });

// A line that is too long fails the whole snapshot; it is not cut or split into two, which would
// move the lines after it.
TEST_F(PanelStatsDocument, TheReadLimitIsNinetyNineCharacters)
{
    for (std::size_t length : { 99u, 100u }) {
        std::string line(length, 'x');
        sysroot.write(S::c_ipSnapshotFile, "Link\n0\n1\n2\n3\n" + line + "\n5\n6\n");
        EXPECT_EQ(stats->collectIpStats(), length == 99) << length;
        EXPECT_EQ(ipLine(2), length == 99 ? line : std::string("absent")) << length;
    }
}

// The kernel's report of a link the test makes, with no tool run.
TEST_F(PanelStatsDocument, TheKernelsReportGivesTheCounterLines)
{
    NetNamespace ns;
    NETNS_OR_SKIP(ns);
    // A veth pair gives an eth0 without hardware. The queue length of 77 is chosen to be
    // recognisable in the report below.
    ASSERT_TRUE(ns.ip({ "link", "add", "eth0", "txqueuelen", "77", "type", "veth", "peer", "name", "eth0p" }));
    ASSERT_TRUE(ns.ip({ "addr", "add", "192.168.77.20/24", "dev", "eth0" }));
    ASSERT_TRUE(ns.ip({ "link", "set", "eth0", "up" }));
    machine.kernelReport = true;
    bool collected = false;
    // The report has to be made inside the namespace, where eth0 is the link made above and not
    // one of the machine's own.
    ASSERT_TRUE(ns.run([&] { collected = stats->collectIpStats(); }));
    EXPECT_TRUE(collected) << sysroot.read(S::c_ipSnapshotFile);
    // The kernel's packet counts vary from run to run, so only the form of the line is checked.
    // The collisions line has fixed values and is compared whole.
    EXPECT_TRUE(std::regex_match(ipLine(0), std::regex("          RX packets:[0-9]+ errors:.* frame:[0-9]+")))
        << ipLine(0);
    EXPECT_TRUE(std::regex_match(ipLine(1), std::regex("          TX packets:[0-9]+ errors:.* carrier:[0-9]+")))
        << ipLine(1);
    EXPECT_EQ(ipLine(2), "          collisions:0 txqueuelen:77 ");
    EXPECT_EQ(ipLine(3).rfind("          RX bytes:", 0), 0u) << ipLine(3);
    EXPECT_EQ(machine.commands, std::vector<std::string> { "report eth0 > " + sysroot.path("/var/ips") });
}

TEST_F(PanelStatsDocument, TheWiredInterfaceHasNoWirelessSnapshot)
{
    // The output file is there, yet it must not be read: for a wired interface the call fails
    // before any command is run.
    sysroot.write(S::c_wirelessSnapshotFile, c_iwconfig);
    EXPECT_FALSE(stats->collectWirelessStats());
    EXPECT_TRUE(machine.commands.empty());
    EXPECT_EQ(wirelessLine(0), S::c_noWirelessStats);
    EXPECT_EQ(wirelessLine(1), "absent");

    // Only the interface name changes, and the same file is now accepted.
    machine.primary = "wlan0";
    EXPECT_TRUE(stats->collectWirelessStats());
    EXPECT_EQ(wirelessLine(1), "          Link Quality:70/70  Signal level:-40 dBm  Noise level:-90 dBm");
}

TEST_F(PanelStatsDocument, InterfaceNamesReachTheShellAsOneWord)
{
    // Unquoted, the semicolon would end the command and start a second one. A plain name such as
    // wlan0 is passed without quotes, as the other tests show.
    machine.primary = "wlan0;reboot";
    machine.wireless = true;
    stats->collectWirelessStats();
    EXPECT_EQ(machine.commands, std::vector<std::string> { "iwconfig 'wlan0;reboot' > " + sysroot.path("/var/iws") });
}

TEST_F(PanelStatsDocument, DumpsWriteThePresentLines)
{
    sysroot.write(S::c_ipSnapshotFile, c_ifconfig);
    stats->collectIpStats();
    stats->collectWirelessStats();
    // Dumped lines end in "\r\n" and are otherwise unchanged, down to the blank at the end of the
    // collisions line.
    EXPECT_EQ(captured([&](int fd) { stats->dumpIpStats(fd); }),
        "          RX packets:12345 errors:0 dropped:1 overruns:0 frame:0\r\n"
        "          TX packets:2345 errors:2 dropped:0 overruns:0 carrier:3\r\n"
        "          collisions:4 txqueuelen:1000 \r\n"
        "          RX bytes:1234567 (1.1 MiB)  TX bytes:234567 (229.0 KiB)\r\n");
    // The failed wireless snapshot is dumped as its placeholder line.
    EXPECT_EQ(captured([&](int fd) { stats->dumpWirelessStats(fd); }), std::string(S::c_noWirelessStats) + "\r\n");
    // Clearing leaves no line at all, not even the placeholder, so the dump is empty.
    stats->clearExternalStats(S::LineSet::Ip);
    EXPECT_EQ(captured([&](int fd) { stats->dumpIpStats(fd); }), "");
}

// The text and the result of the uptime command, and the wording expected from them.
struct UptimeRow {
    const char* name;
    const char* output;
    int result;
    const char* text;
};

class PanelStatsUptime : public PanelStatsDocument, public ::testing::WithParamInterface<UptimeRow> { };

TEST_P(PanelStatsUptime, SpellsOutHoursAndMinutes)
{
    machine.output = GetParam().output;
    machine.result = GetParam().result;
    GfString text;
    stats->getUptime(&text);
    EXPECT_EQ(text, GetParam().text);
    EXPECT_EQ(machine.commands, std::vector<std::string> { "uptime > " + sysroot.path("/tmp/timestamp") });
}

// The time lies between "up" and the load. "2:05" is spelled out with its minutes as printed,
// "05"; a text without a colon, "5 min", stays as it is. If either mark is missing, or nothing
// lies between them as in "upload", the answer is "Unknown". A failed command gives that too,
// however good its output looks.
INSTANTIATE_TEST_SUITE_P(Uptime, PanelStatsUptime,
    ::testing::Values(
        UptimeRow { "HoursAndMinutes", " 10:15:01 up 2:05, load average: 0.00\n", 0, "2 hours, 05 minutes" },
        UptimeRow { "DaysHoursAndMinutes", " 10:15:01 up 3 days, 2:05, load average: 0.00\n", 0,
            "3 days, 2 hours, 05 minutes" },
        UptimeRow { "MinutesOnly", " 10:15:01 up 5 min, load average: 0.00\n", 0, "5 min" },
        UptimeRow { "NoLoadIsUnknown", " 10:15:01 up 2:05\n", 0, "Unknown" },
        UptimeRow { "NoUpIsUnknown", "garbage\n", 0, "Unknown" },
        UptimeRow { "UpRightBeforeLoadIsUnknown", "upload\n", 0, "Unknown" },
        UptimeRow { "TheHelperFailingIsUnknown", " 10:15:01 up 2:05, load average: 0.00\n", -1, "Unknown" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelStatsDocument, TheUptimeFileIsMadeAfreshNotFollowedThroughALink)
{
    sysroot.write("/etc/victim", "keep me\n");
    // create_symlink() throws when the name is taken; remove() does not mind if there is no file.
    std::filesystem::remove(sysroot.path(S::c_uptimeSnapshotFile));
    std::filesystem::create_symlink(sysroot.path("/etc/victim"), sysroot.path(S::c_uptimeSnapshotFile));
    machine.output = " 10:15:01 up 2:05, load average: 0.00\n";
    GfString text;
    stats->getUptime(&text);
    EXPECT_EQ(text, "2 hours, 05 minutes");
    // Output written through the link would have replaced this text.
    EXPECT_EQ(sysroot.read("/etc/victim"), "keep me\n");
    // The link itself has given way to a regular file, so the old name was removed before the
    // output was written.
    EXPECT_FALSE(std::filesystem::is_symlink(sysroot.path(S::c_uptimeSnapshotFile)));
}

} // namespace
