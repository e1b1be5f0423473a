// The platform's setup with removable media, the upgrade state, the network
// apply and the expansion box link: what it shows, what it runs.
#include "core/App.h"
#include "setup/IMXSetup.h"

#include "base/TimerManager.h"
#include "kv/KvChildProcess.h"
#include "kv/kvSysRoot.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "setup/RecordingSetupHost.h" // tests/setup
#include "support/FakePhal.h" // tests/phal
#include "support/TempSysRoot.h"

#include "kv/net/IpConfig.h"
#include "kv/net/kvNetDns.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

using Lines = std::vector<std::string>;

// Time stands still for the TimerManager built on this clock, so nothing that waits for its clock
// to advance comes due during a case.
uint64_t stillClock()
{
    return 0;
}

// The network page's setters as lines.
class RecordingNetwork : public RecordingPage {
public:
    // The base takes the same record, but this class keeps its own reference for note(). The
    // record must therefore outlive the page.
    explicit RecordingNetwork(SetupRecord& record)
        : RecordingPage(SetupPageId::Network, record)
        , m_record(record)
    {
    }
    void setDeviceHostName(const char* name) override { note("host " + std::string(name)); }
    // The bool prints as 0 or 1, so the line shows what the setup decided and not the raw mode
    // byte of the IpConfig.
    void setDeviceDhcp(NetworkInterface*, bool dhcp) override { note("dhcp " + std::to_string(dhcp)); }
    // The second string and the flag are dropped from the line; a case can check the address
    // alone.
    void setDeviceIp(const char* address, const char*, bool) override { note("ip " + std::string(address)); }
    void setDeviceSubnet(const char* mask, const char*) override { note("mask " + std::string(mask)); }
    void setDeviceGateway(const char* gateway, const char*) override { note("gateway " + std::string(gateway)); }
    void setDeviceDomain(const char* domain) override { note("domain " + std::string(domain)); }
    void setDeviceDns1(const char* server) override { note("dns1 " + std::string(server)); }
    void setDeviceDns2(const char* server) override { note("dns2 " + std::string(server)); }
    void refreshMasterTransports() override { note("transports"); }
    void notifyAddressChange() override { note("addresses"); }
    void updateNetworkInfo(int reason) override { note("info " + std::to_string(reason)); }

private:
    // The "net " prefix separates these lines from the host's and the actions' lines.
    // record.with("net ") gives them back in call order with the prefix cut off, so the setters
    // can be compared as one list.
    void note(const std::string& text) { m_record.add("net " + text); }
    SetupRecord& m_record;
};

// The notification page's download progress as lines.
class RecordingNotify : public RecordingPage {
public:
    explicit RecordingNotify(SetupRecord& record)
        : RecordingPage(SetupPageId::Notify, record)
        , m_record(record)
    {
    }
    void updateFileProgress(uint32_t done, uint32_t total) override
    {
        m_record.add("progress " + std::to_string(done) + " " + std::to_string(total));
    }

private:
    SetupRecord& m_record;
};

// Shared fixture: one SetupRecord collects what the host, the pages and the replaced actions are
// told, and the cases compare its lines. Files live under the temporary sysroot. A case prepares
// its settings, files and runLine, calls make(), then drives the setup through press() or direct
// calls.
class ImxSetupMedia : public SysRootTest {
protected:
    void SetUp() override
    {
        PHALKeeper::getInstance()->setPhal(&phal);
        settings.setScreen(800, 480, 60, nullptr);
    }
    void TearDown() override
    {
        // The setup goes first, while the phal, the record and runLine still exist, because its
        // destructor can still run commands. Left to member destruction, runLine, declared after
        // setup, would be gone before the systemCall action that reads it.
        setup.reset();
        PHALKeeper::getInstance()->setPhal(nullptr);
    }
    // Kept apart from SetUp() so that a case can change settings or create files before the setup
    // is constructed.
    void make()
    {
        // Two pages get recorders with extra lines; any other id yields nullptr. The lambda
        // captures the fixture, which outlives the setup.
        IMXSetup::PageFactory factory = [this](SetupPageId id, ::Setup&) -> std::unique_ptr<SetupPageManager> {
            if (id == SetupPageId::Network)
                return std::make_unique<RecordingNetwork>(record);
            if (id == SetupPageId::Notify)
                return std::make_unique<RecordingNotify>(record);
            return nullptr;
        };
        setup = std::make_unique<IMXSetup>(host, factory, settings, timers, SetupServices::of(*App::getInstance()));
        IMXSetup::Actions actions;
        // Each command line is recorded before it is run, together with whether the caller waits
        // and the seconds it passes. A line thus shows up even when runLine reports a failure.
        actions.systemCall = [this](const std::string& line, bool wait, long seconds) {
            record.add("run " + line + (wait ? " [wait " : " [nowait ") + std::to_string(seconds) + "]");
            // runLine is looked up at call time. Left empty, each command counts as successful
            // with result 0.
            return runLine ? runLine(line) : 0;
        };
        actions.pause = [this](long ms) { record.add("pause " + std::to_string(ms)); };
        actions.exitProgram = [this](const GfString& reason) { record.add("exit " + std::string(reason.c_str())); };
        actions.reboot = [this] { record.add("reboot"); };
        // This only leaves a line and removes nothing, so changes to the pages directory in these
        // cases come from elsewhere.
        actions.deleteUserPages = [this] { record.add("deleteUserPages"); };
        setup->setActions(std::move(actions));
        // Drops whatever construction recorded, so that counts and exact lists start from nothing.
        record.clear();
    }
    // A media folder with these package names.
    void media(const std::vector<std::string>& names)
    {
        // The folder for the media name "sdb1", which the cases pass to userPageDownloadReady().
        const std::string dir = sysroot.path("/mnt/user_sdb1/");
        std::filesystem::create_directories(dir);
        for (const std::string& name : names)
            std::ofstream(dir + name) << "package";
    }
    // A full push and release on port 0, since the setup receives both edges of a button.
    void press(uint16_t channel)
    {
        setup->channelInput(0, channel, 1, nullptr);
        setup->channelInput(0, channel, 0, nullptr);
    }
    bool has(const std::string& line) const { return record.count(line) != 0; }
    // The recorded commands in order, one per line, without their "run " prefix. Comparing the
    // whole string also catches an extra command or a wrong order.
    std::string runs() const
    {
        std::string all;
        for (const std::string& line : record.with("run "))
            all += line + "\n";
        return all;
    }

    // Declared first and so destroyed last: the host, the pages and the action lambdas all write
    // into it.
    SetupRecord record;
    RecordingSetupHost host { record };
    LocalInfo settings;
    FakePhal phal;
    TimerManager timers { stillClock };
    std::unique_ptr<IMXSetup> setup;
    // Stands in for the shell. It receives the command line and its return value becomes the
    // result the setup sees; zero is success.
    std::function<int(const std::string&)> runLine;
};

// The sensor microcontroller's firmware download shows on the progress level
// of the master's downloads.
TEST_F(ImxSetupMedia, TheSensorFirmwareDownloadShowsItsProgress)
{
    make();
    setup->showDownloadProgress(64, 256);
    EXPECT_TRUE(has("progress 64 256"));
}

TEST_F(ImxSetupMedia, AtMostNinePackagesAreListedInAnyLetterCase)
{
    std::vector<std::string> names;
    for (int i = 0; i < 11; ++i)
        names.push_back("pages" + std::to_string(i) + ".vw9");
    // With the eleven names above, this makes 12 names with the extension, the same number as the
    // ^ENA-1090,1 commands expected below, while the list stops at 9. Directory order is not
    // fixed, so the case does not ask which nine are listed.
    names.push_back("CAPITALS.VW9");
    names.push_back("readme.txt");
    media(names);
    make();
    setup->userPageDownloadReady("sdb1");
    EXPECT_EQ(setup->userPages().size(), 9u);
    EXPECT_EQ(record.count("cmd ^ENA-1090,1"), 12u);
    for (const GfString& name : setup->userPages())
        EXPECT_NE(name, "readme.txt");
}

TEST_F(ImxSetupMedia, AMediaNameThatClimbsOutOfMntListsNothing)
{
    make();
    setup->userPageDownloadReady("../../etc");
    EXPECT_TRUE(setup->userPages().empty());
    // The prefix leaves off the state, so a command with either 0 or 1 would fail the case.
    EXPECT_TRUE(record.with("cmd ^ENA-1090").empty());
}

struct HostileRow {
    // Becomes the suffix of the generated case name, where gtest does not accept punctuation or
    // spaces; the file name itself cannot serve.
    const char* name;
    // Created as it stands in the media folder, so it must hold no slash, and it needs the .vw9
    // ending to be listed.
    const char* file;
};

class ImxSetupHostileNames : public ImxSetupMedia, public ::testing::WithParamInterface<HostileRow> { };

// The extractor is a script that writes each argument it gets, NUL-ended;
// the line runs through a real shell as the helper runs it.
TEST_P(ImxSetupHostileNames, ThePackageReachesTheExtractorAsOneIntactArgument)
{
    const std::string file = GetParam().file;
    media({ file });
    const std::string args = sysroot.path("/tmp/extractor.args");
    const std::string script = sysroot.path("/bin/extractor");
    std::filesystem::create_directories(sysroot.path("/bin"));
    std::filesystem::create_directories(sysroot.path("/var/log"));
    // A file name may contain a newline but never a NUL, so ending each argument with NUL lets the
    // loop below restore the arguments exactly.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" << args << "'\n";
    ::chmod(script.c_str(), 0755);
    // The line is parsed by a real shell, so a quoting mistake would really split or expand the
    // name. A child that cannot be started or does not finish in time gives -1, which the setup
    // sees as a failed extraction.
    runLine = [](const std::string& line) {
        auto child = KvChildProcess::spawn({ "/bin/sh", "-c", line });
        return child && child->wait(10000) ? child->status() : -1;
    };
    make();
    setup->userPageDownloadReady("sdb1");
    ASSERT_EQ(setup->userPages().size(), 1u);
    press(1090);
    // Selects the first row, which holds the sole package; 1101 then starts the extraction of the
    // selected row.
    press(1091);
    press(1101);

    std::ifstream in(args, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    std::vector<std::string> argv;
    std::string word;
    // A word is stored when its NUL arrives. An empty argument would be kept as an empty word, so
    // a stray one shows in the comparison.
    for (char c : content.str()) {
        if (c == '\0') {
            argv.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    // Exactly four arguments must arrive. For "two  spaces .vw9" the last keeps both blanks;
    // unquoted, the shell would split it into more words. The comparison is textual, so the double
    // slash before the file name counts too. On a mismatch the recorded command is printed.
    EXPECT_EQ(argv, (Lines { "-d", kvSysPath("/opt/qel/user/QELPanel/"), "-t", kvSysPath("/mnt/user_sdb1//" + file) }))
        << runs();
    EXPECT_FALSE(std::filesystem::exists(sysroot.path("/tmp/pwned")));
    EXPECT_TRUE(has("exit User pages downloaded"));
    EXPECT_TRUE(has("pause 2000"));
}

// Each row puts a different shell construct in the name: a separator, two kinds of expansion, both
// quote characters, repeated blanks, a line break and an option-like start.
INSTANTIATE_TEST_SUITE_P(Names, ImxSetupHostileNames,
    ::testing::Values(HostileRow { "Semicolon", "a;touch pwned;.vw9" },
        HostileRow { "Substitution", "$(touch pwned).vw9" }, HostileRow { "Backquotes", "`touch pwned`.vw9" },
        HostileRow { "Quotes", "it's \"quoted\".vw9" }, HostileRow { "Spaces", "two  spaces .vw9" },
        HostileRow { "Newline", "line\ntouch pwned.vw9" }, HostileRow { "LeadingDash", "-rf.vw9" }),
    [](const ::testing::TestParamInfo<HostileRow>& row) { return std::string(row.param.name); });

TEST_F(ImxSetupMedia, AFailedExtractionSaysSoAndTheProgramGoesOn)
{
    media({ "one.vw9" });
    // Nonzero, yet its low byte is zero: a result cut to eight bits would pass for success.
    runLine = [](const std::string&) { return 256; };
    make();
    setup->userPageDownloadReady("sdb1");
    press(1091);
    press(1101);
    // One command in total, so the failure is not followed by another attempt.
    EXPECT_EQ(record.with("run ").size(), 1u);
    // The extraction has to be waited for, because its result decides between leaving the program
    // and going on.
    EXPECT_NE(runs().find("[wait 60]"), std::string::npos);
    EXPECT_TRUE(has("lvl 70=16"));
    EXPECT_TRUE(record.with("exit ").empty());
}

struct ExtractionRow {
    const char* name;
    int result;
    // What the extractor leaves in the pages directory.
    const char* written;
    // True expects prj.leq back and the written file gone; false expects the reverse.
    bool oldKept;
};

class ImxSetupExtraction : public ImxSetupMedia, public ::testing::WithParamInterface<ExtractionRow> { };

// The installed pages stay aside while the extractor runs: back when it
// fails (its partial output gone), dropped when it succeeds.
TEST_P(ImxSetupExtraction, TheInstalledPagesComeBackOnlyWhenTheExtractionFails)
{
    const std::string installed = sysroot.path("/opt/qel/user/QELPanel");
    std::filesystem::create_directories(installed);
    std::ofstream(installed + "/prj.leq") << "old project";
    media({ "one.vw9" });
    runLine = [&](const std::string&) {
        std::filesystem::create_directories(installed);
        std::ofstream(installed + "/" + GetParam().written) << "extracted";
        return GetParam().result;
    };
    make();
    setup->userPageDownloadReady("sdb1");
    press(1091);
    press(1101);
    EXPECT_TRUE(has("deleteUserPages"));
    EXPECT_EQ(std::filesystem::exists(installed + "/prj.leq"), GetParam().oldKept);
    EXPECT_EQ(std::filesystem::exists(installed + "/" + GetParam().written), !GetParam().oldKept);
    // The copy set aside must be gone after either result: moved back on failure, deleted on
    // success.
    EXPECT_FALSE(std::filesystem::exists(installed + ".previous"));
    EXPECT_EQ(has("exit User pages downloaded"), GetParam().result == 0);
}

// In the first row 256 leaves prj.leq in place and half.xml gone, with no exit. In the second, 0
// leaves new.leq alone and the program exits.
INSTANTIATE_TEST_SUITE_P(Results, ImxSetupExtraction,
    ::testing::Values(ExtractionRow { "FailedPutsThemBack", 256, "half.xml", true },
        ExtractionRow { "SucceededDropsThem", 0, "new.leq", false }),
    [](const ::testing::TestParamInfo<ExtractionRow>& row) { return std::string(row.param.name); });

TEST_F(ImxSetupMedia, RowsSelectMoveAndAnEmptyRowClears)
{
    media({ "a.vw9", "b.vw9", "c.vw9" });
    make();
    setup->userPageDownloadReady("sdb1");
    press(1091);
    // Moves the selection from the first row to the second, so 1091 goes off as 1092 comes on.
    press(1092);
    EXPECT_TRUE(has("ch 1091=0"));
    EXPECT_TRUE(has("ch 1092=1"));
    record.clear();
    // The fifth row, while three packages are listed. It drops the selection and turns 1101 off
    // instead of keeping the earlier choice.
    press(1095);
    EXPECT_TRUE(has("cmd ^ENA-1101,0"));
    EXPECT_TRUE(has("ch 1092=0"));
    // The press is still delivered although 1101 was turned off; with no row selected it must not
    // run a command.
    press(1101);
    EXPECT_TRUE(record.with("run ").empty());
}

TEST_F(ImxSetupMedia, PullingTheMediaAfterAFirmwareTransferRebootsOnce)
{
    make();
    setup->userKitFileReady("/mnt/user_sdb1/kit/userkit.ukf");
    EXPECT_TRUE(has("cmd ^ENA-1089,1"));
    EXPECT_TRUE(has("cmd ^ENA-411,0"));
    // Set before the media goes away. The first removal uses the request up, so the second one
    // below leaves the reboot count at 1.
    setup->setRebootOnMediaRemoval(true);
    setup->userPageMediaRemoved();
    EXPECT_EQ(record.count("reboot"), 1u);
    setup->userPageMediaRemoved();
    EXPECT_EQ(record.count("reboot"), 1u);
    EXPECT_TRUE(has("cmd ^ENA-411,1"));
    EXPECT_TRUE(has("detach __userPageSelect"));
}

TEST_F(ImxSetupMedia, ThePreviousVersionComesFromTheFirstKeyedLine)
{
    std::filesystem::create_directories(sysroot.path("/opt/upgrade/.previous.d"));
    // The first two lines have no "=" and are skipped, the second being empty. "version=2.1"
    // supplies the 2.1 shown below, and "later=3" must not replace it.
    std::ofstream(sysroot.path("/opt/upgrade/.previous.d/upgrade_type")) << "no equals here\n\nversion=2.1\nlater=3\n";
    make();
    setup->readUpgradeType();
    press(1138);
    EXPECT_TRUE(has("cmd ^TXT-1100,0,Previous Firmware v2.1"));
    EXPECT_TRUE(record.with("cmd ^ENA-1138").empty());
}

TEST_F(ImxSetupMedia, WithoutAnUpgradeTypeThePreviousFirmwareIsOffered)
{
    make();
    setup->readUpgradeType();
    // No file was created here, and ^ENA-1138,0 goes out; in the case above, where the file
    // exists, no ^ENA-1138 command is sent.
    EXPECT_TRUE(has("cmd ^ENA-1138,0"));
}

TEST_F(ImxSetupMedia, AnUpgradeErrorIsShownOnceAndCutAt512Bytes)
{
    std::filesystem::create_directories(sysroot.path("/opt/upgrade"));
    // Its lines are shown as the upgrade wrote them.
    const std::string head = "rootfs: bad\nkernel: kept\n";
    // The head is 25 bytes long, so a cut at 512 leaves 487 of the 600 E characters. An F in the
    // text would mean that reading went on past the limit.
    std::ofstream(sysroot.path("/opt/upgrade/error")) << head << std::string(600, 'E') << std::string(1400, 'F');
    make();
    setup->checkUpgradeError();
    const Lines texts = record.with("cmd ^TXT-1102,16,");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "Firmware Upgrade Error.\n\n" + head + std::string(512 - head.size(), 'E') + "\n");
    EXPECT_TRUE(has("lvl 70=15"));
    // Removing the file is what makes the message appear once: the second check finds nothing to
    // show.
    EXPECT_FALSE(std::filesystem::exists(sysroot.path("/opt/upgrade/error")));
    setup->checkUpgradeError();
    EXPECT_EQ(record.with("cmd ^TXT-1102,16,").size(), 1u);
}

TEST_F(ImxSetupMedia, TheExpansionBoxLinkIsBroughtUpAndRemoved)
{
    // Set before make(), so the first press turns the box on and the second turns it off.
    settings.setBreakoutBoxEnable(0);
    make();
    press(1220);
    EXPECT_EQ(settings.get(&LocalRecord::breakoutBoxEnable), 1);
    press(1220);
    EXPECT_EQ(settings.get(&LocalRecord::breakoutBoxEnable), 0);
    // Both commands are started without waiting, and the link comes up before it is removed.
    EXPECT_EQ(runs(), "ifup eth0.269 [nowait 30]\nvconfig rem eth0.269 [nowait 30]\n");
    EXPECT_TRUE(has("ch 1220=1"));
    EXPECT_TRUE(has("ch 1220=0"));
}

TEST_F(ImxSetupMedia, AnEnabledBoxIsLinkedAtStartAndUnlinkedAtTheEnd)
{
    settings.setBreakoutBoxEnable(1);
    make();
    // The link is brought up here, not by the constructor's recorded output, which make() has
    // already cleared.
    setup->realize();
    EXPECT_EQ(runs(), "ifup eth0.269 [nowait 30]\n");
    // Destroying the setup runs the removal through the same actions. TearDown() resets the
    // pointer again, which does nothing on an empty one.
    setup.reset();
    EXPECT_EQ(runs(), "ifup eth0.269 [nowait 30]\nvconfig rem eth0.269 [nowait 30]\n");
}

TEST_F(ImxSetupMedia, DhcpSettingsChangeNeitherAddressNorMask)
{
    make();
    // Zeroed, so a text field that is not filled in reads as an empty string.
    IpConfig ip {};
    std::snprintf(ip.hostname, sizeof ip.hostname, "panel");
    std::snprintf(ip.ipAddress, sizeof ip.ipAddress, "10.0.0.9");
    std::snprintf(ip.netmask, sizeof ip.netmask, "255.0.0.0");
    std::snprintf(ip.gateway, sizeof ip.gateway, "10.0.0.1");
    ip.dhcp = 1;
    setup->setNetworkConfig(&ip, nullptr, nullptr);
    // Address and mask are filled in above but must not reach the page under DHCP, while the
    // gateway still does. The null DNS record leaves out the domain and server lines.
    EXPECT_EQ(record.with("net "),
        (Lines { "host panel", "dhcp 1", "gateway 10.0.0.1", "transports", "addresses", "info 0" }));
    EXPECT_TRUE(has("RecordingPage.loadNetworkSettings") || has("SetupNetwork.loadNetworkSettings"));
    EXPECT_TRUE(has("pause 5000"));
    record.clear();
    ip.dhcp = 0;
    DnsConfig dns {};
    std::snprintf(dns.domain, sizeof dns.domain, "example.org");
    std::snprintf(dns.dns1, sizeof dns.dns1, "10.0.0.2");
    // Now the address and mask are passed on. The second server was left empty in the record, yet
    // its setter is still called, giving "dns2 " with nothing after it.
    setup->setNetworkConfig(&ip, &dns, nullptr);
    EXPECT_EQ(record.with("net "),
        (Lines { "host panel", "dhcp 0", "ip 10.0.0.9", "mask 255.0.0.0", "gateway 10.0.0.1", "domain example.org",
            "dns1 10.0.0.2", "dns2 ", "transports", "addresses", "info 0" }));
}

TEST_F(ImxSetupMedia, OnlyAddressingMode1IsDhcp)
{
    make();
    IpConfig ip {};
    // Mode 2 is the telling value: a plain conversion to bool would make it 1, but the expected
    // line is 0.
    for (uint8_t mode : { 0, 1, 2 }) {
        ip.dhcp = mode;
        setup->setNetworkConfig(&ip, nullptr, nullptr);
    }
    EXPECT_EQ(record.with("net dhcp "), (Lines { "0", "1", "0" }));
}

TEST_F(ImxSetupMedia, BothRecordsNullStillApplyAndRefresh)
{
    make();
    // Null records skip the host, address and DNS setters, but the refresh calls and the pause
    // still happen.
    setup->setNetworkConfig(nullptr, nullptr, nullptr);
    EXPECT_EQ(record.with("net "), (Lines { "transports", "addresses", "info 0" }));
    EXPECT_TRUE(has("pause 5000"));
}

} // namespace
