// The controller-device session and the session's dialogs and reports over
// the program's real settings record, event log and resolver file, with a
// test platform in the platform keeper.
#include "TelnetFixture.h"

#include "base/Base64.h"
#include "base/EventLogger.h"
#include "core/App.h"
#include "core/SetupInterface.h"
#include "kv/net/IpConfig.h"
#include "kv/net/RedHatNetworkFiles.h"
#include "phal/NetworkInterface.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "support/FakePhal.h"
#include "support/NetNamespace.h"
#include "support/TestDeadline.h"
#include "telnet/HalvernDeviceTelnetSession.h"

#include <string>
#include <vector>

namespace {

constexpr const char* c_ifcfg = "/etc/sysconfig/network-scripts/ifcfg-eth0";

// The panel's platform offers only the Ethernet connection type.
// Its wired interface keeps its settings in the usual network files.
class PanelPhal : public FakePhal {
public:
    bool isDeviceTrelnetValid(int type) override { return type == 2; }
    void addWired()
    {
        addNetworkInterface(std::make_unique<NetworkInterface>("eth0", std::make_unique<RedHatNetworkFiles>(), 0));
    }
};

class DeviceKeeper : public TelnetKeeper {
public:
    using TelnetKeeper::TelnetKeeper;
    int remoteDebug(int) override { return 0; }
    TelnetSession* createSession(int socket, int index, uint32_t peer, TelnetSvrBase* server) override
    {
        return new HalvernDeviceTelnetSession(socket, index, peer, server, services());
    }
};

// Setup pages that record what the console told them.
class RecordingSetup : public SetupInterface {
public:
    void showSetupPage() override { }
    void setNetworkConfig(IpConfig* ip, DnsConfig* dns, NetworkInterface*) override
    {
        if (ip)
            ipAddress = ip->ipAddress;
        if (dns)
            ++dnsChanges;
    }
    void updateNetworkPages(int) override { ++networkRefreshes; }
    std::string ipAddress;
    int dnsChanges = 0;
    int networkRefreshes = 0;
};

class DeviceSession : public TelnetFixture {
protected:
    void SetUp() override
    {
        TelnetFixture::SetUp();
        phal.addWired();
        PHALKeeper::getInstance()->setPhal(&phal);
        // The application owns its services and deletes them when replaced.
        setup = new RecordingSetup;
        App::getInstance()->setSetup(setup);
        keeper = std::make_unique<DeviceKeeper>(&host, appServices());
        keeper->setPort(port);
        keeper->getServer()->start();
        ASSERT_TRUE(keeper->getServer()->isRunning());
    }
    void TearDown() override
    {
        keeper.reset();
        App::getInstance()->setSetup(nullptr);
        PHALKeeper::getInstance()->setPhal(nullptr);
    }
    // Sends each answer after the previous prompt; returns all the output up
    // to the next command prompt.
    std::string dialog(TelnetClient& client, const std::vector<std::string>& lines)
    {
        for (const std::string& line : lines)
            client.send(line + "\r");
        EXPECT_TRUE(client.waitFor("\r\n>")) << client.received();
        return client.take();
    }

    PanelPhal phal;
    RecordingSetup* setup = nullptr;
    std::unique_ptr<DeviceKeeper> keeper;
};

TEST_F(DeviceSession, DeviceNumberTakesTheLowSixteenBitsAndRefusesOutOfRange)
{
    TestDeadline deadline(30);
    LocalInfo* info = LocalInfo::getInstance();
    info->setDeviceNumber(10001, false);
    auto client = connectClient();
    struct Row {
        std::string line;
        std::string answer;
        unsigned stored;
        std::string reply;
    } rows[] = {
        { "SET DEVICE", "65537", 1, "Setting device number to 1" },
        { "set de", "32000", 32000, "Setting device number to 32000" },
        { "set dev", "32001", 32000, "New device number invalid." },
        { "set dev", ".", 32000, "New device number invalid." },
        { "set dev", "", 32000, "The device number has NOT changed." },
    };
    for (const Row& row : rows) {
        std::string out = dialog(*client, { row.line, row.answer });
        EXPECT_NE(out.find(row.reply), std::string::npos) << row.line << " " << row.answer << ": " << out;
        EXPECT_EQ(info->getDeviceNumber(), row.stored) << row.answer;
    }
    EXPECT_NE(command(*client, "GET DEVICE").find("Device number:   32000"), std::string::npos);
    EXPECT_GE(setup->networkRefreshes, 2);
}

TEST_F(DeviceSession, ConnectionDialogStoresBase64AndNeverShowsThePassword)
{
    TestDeadline deadline(30);
    LocalInfo* info = LocalInfo::getInstance();
    info->setMasterMode(4);
    info->setMasterPassword("");
    auto client = connectClient();
    std::string shown = command(*client, "get connection");
    EXPECT_NE(shown.find("Mode:            RQT"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Password:        \r\n"), std::string::npos) << shown;

    // The mode comes first on this platform; x ends the dialog unchanged.
    std::string refused = dialog(*client, { "set connection", "x" });
    EXPECT_NE(refused.find("Error entering Mode"), std::string::npos) << refused;
    EXPECT_EQ(info->get(&LocalRecord::masterMode), 4);

    std::string out
        = dialog(*client, { "set master", "u", "7", "master.example", "1319", "admin", "s3cr3t pass", "y" });
    EXPECT_NE(out.find("Settings written."), std::string::npos) << out;
    EXPECT_EQ(out.find("s3cr3t"), std::string::npos) << out;
    EXPECT_EQ(info->get(&LocalRecord::deviceTrelnet), 2);
    EXPECT_EQ(info->get(&LocalRecord::masterMode), 2);
    EXPECT_EQ(info->get(&LocalRecord::masterSystem), 7);
    EXPECT_EQ(info->get(&LocalRecord::masterPort), 1319);
    EXPECT_EQ(std::string(info->get(&LocalRecord::masterIp).c_str()), "master.example");
    EXPECT_EQ(std::string(info->get(&LocalRecord::masterUser).c_str()), "YWRtaW4=");
    EXPECT_EQ(std::string(info->get(&LocalRecord::masterPassword).c_str()), "czNjcjN0IHBhc3M=");

    std::string port = dialog(*client, { "set conn", "", "", "", "abc" });
    EXPECT_NE(port.find("Error entering Master Port"), std::string::npos) << port;
    EXPECT_EQ(info->get(&LocalRecord::masterPort), 1319);
    EXPECT_NE(command(*client, "get mas").find("Password:        ****"), std::string::npos);
}

TEST_F(DeviceSession, DiagnosticReportHasItsLayoutAndNoSecrets)
{
    TestDeadline deadline(30);
    LocalInfo* info = LocalInfo::getInstance();
    info->setMasterPassword(base64Encode("hunter2"));
    sysroot.write("/opt/qel/local.leq",
        "<localInfo>\n<masterIp>10.0.0.1</masterIp>\n<masterPassword>aHVudGVyMg==</masterPassword>\n"
        "<pagePass index=\"4\">1988</pagePass>\n</localInfo>\n");
    sysroot.write("/proc/uptime", "12345.67 54321.00\n");
    auto client = connectClient();
    std::string out = command(*client, "diaginfo");
    EXPECT_EQ(out.find("\r\n\r\n---- DIAG-INFO BEGIN ----\r\n\r\n"), std::string("diaginfo\r\n").size()) << out;
    EXPECT_NE(out.find("\r\n\r\n---- DIAG-INFO END ----\r\n"), std::string::npos);
    for (const char* text : { "Connection Settings", "DNS", "Serial Num:", "App start:",
             "System uptime: 12345.67 seconds", "System idle:   54321.00 seconds", "\r\n        <masterIp>10.0.0.1" })
        EXPECT_NE(out.find(text), std::string::npos) << text << " in " << out;
    for (const char* secret : { "hunter2", "aHVudGVyMg==", "1988" })
        EXPECT_EQ(out.find(secret), std::string::npos) << secret;
    EXPECT_NE(out.find("<masterPassword>****</masterPassword>"), std::string::npos);
}

TEST_F(DeviceSession, ConnectionLogShowsTheAskedRangeNewestFirst)
{
    TestDeadline deadline(30);
    EventLogger* log = EventLogger::instance();
    log->clearAllLogs();
    for (int i = 0; i < 30; ++i)
        log->log(1, "entry %d", i);
    auto client = connectClient();
    std::string out = command(*client, "show connection log 5 7");
    size_t at24 = out.find(" 24: ");
    size_t at25 = out.find(" 25: ");
    size_t at26 = out.find(" 26: ");
    ASSERT_NE(at24, std::string::npos) << out;
    EXPECT_LT(at24, at25);
    EXPECT_LT(at25, at26);
    EXPECT_NE(out.find("entry 6\r\n"), std::string::npos);
    EXPECT_EQ(out.find(" 23: "), std::string::npos);
    std::string recent = command(*client, "show connection log");
    EXPECT_NE(recent.find("  1: "), std::string::npos);
    EXPECT_NE(recent.find(" 20: "), std::string::npos);
    EXPECT_EQ(recent.find(" 21: "), std::string::npos);
    log->clearAllLogs();
}

TEST_F(DeviceSession, CacheDialogsKeepTheSettingOnBadInput)
{
    TestDeadline deadline(30);
    LocalInfo* info = LocalInfo::getInstance();
    info->setCacheExpire(2);
    auto client = connectClient();
    EXPECT_NE(dialog(*client, { "set cache expire", "6" }).find("New expiration time invalid."), std::string::npos);
    EXPECT_EQ(info->get(&LocalRecord::cacheExpire), 2);
    EXPECT_NE(dialog(*client, { "set cache expire", "4" }).find("Setting cache expiration time to : 2 Days"),
        std::string::npos);
    EXPECT_EQ(info->get(&LocalRecord::cacheExpire), 4);
    EXPECT_NE(command(*client, "cache purge").find("    Cache purged (mask=0x00000003)"), std::string::npos);
}

// Each answer of the dialogs takes as many characters as its field holds,
// and one more is too long. Nothing is written: every dialog ends unchanged.
TEST_F(DeviceSession, DialogAnswersTakeTheWholeField)
{
    TestDeadline deadline(30);
    sysroot.write("/etc/resolv.conf", "nameserver 10.0.0.1\n");
    auto client = connectClient();
    const std::string domain(66, 'd');
    const std::string server = "10.0.0.53" + std::string(117, ' ');
    std::string dns = dialog(*client, { "set dns", domain, server, ".", "n" });
    EXPECT_EQ(dns.find("Line too long"), std::string::npos) << dns;
    EXPECT_NE(dns.find("Domain Name: " + domain + "\r\n"), std::string::npos) << dns;
    EXPECT_NE(dns.find("    Exiting Set DNS. Settings unchanged."), std::string::npos) << dns;
    EXPECT_NE(dialog(*client, { "set dns", domain + "d" }).find("\r\nLine too long\r\n"), std::string::npos);
    EXPECT_NE(dialog(*client, { "set dns", "", server + " " }).find("\r\nLine too long\r\n"), std::string::npos);

    // The type (with DHCP) or the address (without) refuses "x".
    const std::string name(127, 'h');
    std::string ip = dialog(*client, { "set ip", name, "x" });
    EXPECT_EQ(ip.find("Line too long"), std::string::npos) << ip;
    EXPECT_NE(ip.find("\r\n    Error entering IP"), std::string::npos) << ip;
    EXPECT_NE(dialog(*client, { "set ip", name + "h" }).find("\r\nLine too long\r\n"), std::string::npos);
    const std::string no = "n" + std::string(253, 'o');
    std::string kept = dialog(*client, { "set ip", "", "s", "192.168.1.10", "255.255.255.0", "", no });
    EXPECT_EQ(kept.find("Line too long"), std::string::npos) << kept;
    EXPECT_NE(kept.find("    Exiting Set IP. Settings unchanged."), std::string::npos) << kept;
    EXPECT_EQ(sysroot.read("/etc/resolv.conf"), "nameserver 10.0.0.1\n");

    // With a second interface the choice is asked: a long answer is only
    // not a number.
    phal.add("usb0");
    std::string choice = dialog(*client, { "get ip", std::string(254, '1') });
    EXPECT_EQ(choice.find("Line too long"), std::string::npos) << choice;
    EXPECT_NE(choice.find("\r\n    Invalid Interface Number\r\n"), std::string::npos) << choice;
}

// The IP and DNS dialogs in a namespace of the test's own with a dummy
// "eth0" (one end of a veth pair): the interface and resolver files under the system root change only
// after the final yes, and a written "set ip" ends the session.
TEST_F(DeviceSession, SetIpAndSetDnsWriteTheFilesInANamespace)
{
    TestDeadline deadline(60);
    NetNamespace ns;
    NETNS_OR_SKIP(ns);
    ASSERT_TRUE(ns.ip({ "link", "set", "lo", "up" }));
    ASSERT_TRUE(ns.ip({ "link", "add", "eth0", "type", "veth", "peer", "name", "eth0p" }));
    ASSERT_TRUE(ns.ip({ "link", "set", "eth0p", "up" }));
    ASSERT_TRUE(ns.ip({ "link", "set", "eth0", "up" }));
    keeper.reset();
    bool ran = ns.run([&] {
        keeper = std::make_unique<DeviceKeeper>(&host, appServices());
        keeper->setPort(port);
        keeper->getServer()->start();
        ASSERT_TRUE(keeper->getServer()->isRunning());
        auto client = connectClient();

        sysroot.write("/etc/sysconfig/network", "NETWORKING=yes\nHOSTNAME=panel\n");
        sysroot.write(c_ifcfg, "DEVICE=eth0\nBOOTPROTO=dhcp\nIPADDR=\nNETMASK=\nGATEWAY=\nONBOOT=yes\n");
        std::string bad = dialog(*client, { "set ip", "panel1", "s", "256.1.1.1" });
        EXPECT_NE(bad.find("Error entering IP Address"), std::string::npos) << bad;
        std::string no = dialog(*client, { "set ip", "", "s", "192.168.1.10", "255.255.255.0", "", "n" });
        EXPECT_NE(no.find("    Exiting Set IP. Settings unchanged."), std::string::npos) << no;
        EXPECT_EQ(sysroot.read(c_ifcfg).find("192.168"), std::string::npos);

        std::string dns = dialog(*client, { "set dns", "example.com", "10.0.0.53", ".", "y" });
        EXPECT_NE(dns.find("DNS Entry 1: 10.0.0.53"), std::string::npos) << dns;
        EXPECT_NE(dns.find("    Settings written."), std::string::npos) << dns;
        std::string resolver = sysroot.read("/etc/resolv.conf");
        EXPECT_NE(resolver.find("nameserver 10.0.0.53"), std::string::npos) << resolver;
        EXPECT_NE(resolver.find("search example.com"), std::string::npos) << resolver;
        EXPECT_EQ(setup->dnsChanges, 1);

        for (const char* line : { "set ip", "panel1", "s", "192.168.001.010", "255.255.255.0", "192.168.1.1", "y" })
            client->send(std::string(line) + "\r");
        EXPECT_TRUE(client->waitFor("    Settings written.\r\n")) << client->received();
        EXPECT_TRUE(client->waitClosed());
        std::string ifcfg = sysroot.read(c_ifcfg);
        EXPECT_NE(ifcfg.find("192.168.1.10"), std::string::npos) << ifcfg;
        EXPECT_NE(ifcfg.find("255.255.255.0"), std::string::npos) << ifcfg;
        EXPECT_EQ(setup->ipAddress.find("192.168.1.10"), 0u) << setup->ipAddress;
        keeper.reset();
    });
    EXPECT_TRUE(ran);
}

TEST_F(DeviceSession, SensorMonitorWritesRowsUntilEscapeOrCtrlC)
{
    TestDeadline deadline(30);
    auto client = connectClient();
    for (const char* key : { "\x1b", "\x03" }) {
        client->send("show sensors 1\r");
        ASSERT_TRUE(client->waitFor("Sensors Monitor - Interval is 100 milliseconds\r\n")) << client->received();
        // Two rows: the monitor loops until the key.
        ASSERT_TRUE(client->waitFor("    0 \r\n")) << client->received();
        client->take();
        ASSERT_TRUE(client->waitFor("    0 \r\n")) << client->received();
        client->send(key);
        EXPECT_TRUE(client->waitFor("\r\n>")) << client->received();
        client->take();
    }
    EXPECT_NE(command(*client, "get dev").find("Device number:"), std::string::npos);
}

} // namespace
