// The network page: typed values checked and stored in their plain form, the
// apply that writes the interface and resolver files and restarts the
// interface (in a namespace the test makes, under the system root), the
// wired transport down for exactly one network check, the DHCP audit against
// a real lease from dnsmasq, and the master connection fields.
#include "setup/SetupNetwork.h"

#include "base/Base64.h"
#include "base/TimerManager.h"
#include "core/App.h"
#include "core/ISipUserAgent.h"
#include "kv/KvChildProcess.h"
#include "kv/kvSysRoot.h"
#include "kv/net/QELNetworkFiles.h"
#include "kv/net/RedHatNetworkFiles.h"
#include "phal/NetworkInterface.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "setup/NetworkTestHost.h"
#include "setup/Setup.h"
#include "setup/SiteSurvey.h"
#include "setup/WirelessSecurity.h"
#include "setup/WpaCli.h"
#include "setup/mesh/VorpMeshRadio.h"
#include "support/FakePhal.h" // tests/phal
#include "support/NetNamespace.h"
#include "support/TempSysRoot.h"
#include "vorp/MasterScan.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/md5.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace {

using Lines = std::vector<std::string>;

constexpr const char* c_ifcfg = "/etc/sysconfig/network-scripts/ifcfg-eth0";
constexpr const char* c_network = "/etc/sysconfig/network";
constexpr const char* c_resolv = "/etc/resolv.conf";
// The address keys are present but empty, as on an interface that takes its address by DHCP; the
// apply test expects to find them filled.
constexpr const char* c_dhcpIfcfg = "DEVICE=eth0\nBOOTPROTO=dhcp\nIPADDR=\nNETMASK=\nBROADCAST=\nNETWORK=\nGATEWAY=\n"
                                    "ONBOOT=yes\n";

// The platform's list with the wired interface and its file layout.
class NetworkPhal : public FakePhal {
public:
    // The interface is given its file layout and its presence first and then handed over to the
    // platform's list, which owns it from there; tests reach it again by name.
    void addInterface(const char* name, bool present)
    {
        auto item = std::make_unique<NetworkInterface>(name, std::make_unique<RedHatNetworkFiles>(), 0);
        item->setPresent(present);
        addNetworkInterface(std::move(item));
    }
    bool supportDhcp(const char*) override { return true; }
};

// The control link's mesh radio, as the program's; made only on a platform
// with one.
std::unique_ptr<MeshRadio> meshRadio()
{
    return std::make_unique<VorpMeshRadio>();
}

// Setup object whose only page is the network page, so calls that the setup object hands on to its
// pages can be tested end to end.
class NetworkSetup : public Setup {
public:
    NetworkSetup(SetupHost& host, LocalInfo& settings, TimerManager& timers)
        : Setup(host, settings, timers, SetupServices::of(*App::getInstance()))
    {
    }
    // Other page ids give null. The pointer is also null until the fixture fills it in, because
    // the page needs the setup object for its own construction.
    SetupPageManager* getSetupPage(SetupPageId id) override { return id == SetupPageId::Network ? network : nullptr; }
    SetupPageManager* network = nullptr;
};

// Fixture for the page on a platform without Wi-Fi security. Tests act through channel presses and
// typed text, and look at the record, the settings and the files under the temporary system root.
class SetupNetworkPage : public SysRootTest {
protected:
    void SetUp() override
    {
        // Installed before the setup object and the page are made, so that a lookup of the
        // platform during their construction finds this one.
        PHALKeeper::getInstance()->setPhal(&phal);
        setup = std::make_unique<NetworkSetup>(host, settings, timers);
        auto fake = std::make_unique<FakeMasterLink>(record);
        // The page owns the link; this plain pointer lets a test set what the link reports and
        // ends with the page.
        link = fake.get();
        // The null in third place is the Wi-Fi security, so the security channels have nothing to
        // work on in this fixture.
        page = std::make_unique<SetupNetwork>(
            *setup, std::move(fake), nullptr, meshRadio, timers, App::getInstance()->sipUserAgentRef());
        setup->network = page.get();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the page goes before the setup object it refers to, and the keeper
        // forgets the platform last, since it outlives the fixture's phal.
        page.reset();
        setup.reset();
        PHALKeeper::getInstance()->setPhal(nullptr);
    }
    // The wired interface eth0 with the platform's file layout.
    void addWired(bool present = true) { phal.addInterface("eth0", present); }
    NetworkInterface& wired() { return *phal.getNetworkInterface("eth0"); }
    void press(uint16_t channel)
    {
        // Both halves are sent because some entries open on the press and others on the release; a
        // test that cares which one calls checkChannelInput() itself.
        page->checkChannelInput(0, channel, 1, nullptr);
        page->checkChannelInput(0, channel, 0, nullptr);
    }
    // Opens the entry of the channel and types text into it.
    void enter(uint16_t channel, const char* text)
    {
        // The description of a keyboard stays in the host after typing, so it is cleared first;
        // otherwise a channel that opens nothing would seem to have opened the previous one.
        host.keyboard.clear();
        press(channel);
        // A failed assertion here leaves just this helper; the calling test goes on, with the
        // failure recorded.
        ASSERT_TRUE(host.type(text)) << "no keyboard for " << channel;
    }
    // The texts sent to a button, in order.
    Lines texts(uint32_t address) { return record.with("cmd ^TXT-" + std::to_string(address) + ",0,"); }

    SetupRecord record;
    // Takes record in its constructor and is therefore declared after it.
    NetworkTestHost host { record };
    LocalInfo settings;
    NetworkPhal phal;
    TimerManager timers;
    std::unique_ptr<NetworkSetup> setup;
    FakeMasterLink* link = nullptr;
    std::unique_ptr<SetupNetwork> page;
};

// The two results of one typed text: stripped takes leading zeros away and leaves the rest as
// typed, canonical is empty unless the text is a full dotted address.
struct AddressRow {
    const char* name;
    const char* typed;
    const char* stripped;
    const char* canonical;
};

class SetupNetworkAddress : public testing::TestWithParam<AddressRow> { };

TEST_P(SetupNetworkAddress, IsStrippedAndCheckedStrictly)
{
    EXPECT_EQ(std::string(WiredNetworkSetup::stripIp(GetParam().typed).c_str()), GetParam().stripped);
    // Zeros in front are dropped and the number is read as decimal: "010" becomes 10, not the
    // octal 8.
    EXPECT_EQ(std::string(WiredNetworkSetup::canonicalIp(GetParam().typed).c_str()), GetParam().canonical);
}

INSTANTIATE_TEST_SUITE_P(Rows, SetupNetworkAddress,
    testing::Values(AddressRow { "LeadingZeros", "192.168.001.010", "192.168.1.10", "192.168.1.10" },
        AddressRow { "Plain", "10.0.0.1", "10.0.0.1", "10.0.0.1" },
        AddressRow { "NumberAbove255", "300.1.1.1", "300.1.1.1", "" },
        AddressRow { "Hexadecimal", "0x0a.1.2.3", "0x0a.1.2.3", "" },
        AddressRow { "TrailingWord", "1.2.3.4 x", "1.2.3.4 x", "" }, AddressRow { "ShortForm", "10.1", "10.1", "" },
        AddressRow { "Shell", "a;reboot", "a;reboot", "" },
        AddressRow { "LineBreak", "1.2.3.4\nreboot", "1.2.3.4\nreboot", "" },
        AddressRow { "Negative", "-1.2.3.4", "-1.2.3.4", "" }, AddressRow { "Empty", "", "", "" }),
    [](const testing::TestParamInfo<AddressRow>& info) { return info.param.name; });

struct NameRow {
    const char* name;
    const char* text;
    bool valid;
};

class SetupNetworkHostName : public testing::TestWithParam<NameRow> { };

// The check works on whole names, so one bad character or one bad label is enough to refuse the
// text.
TEST_P(SetupNetworkHostName, AcceptsOnlyHostNames)
{
    EXPECT_EQ(WiredNetworkSetup::isHostName(GetParam().text), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Rows, SetupNetworkHostName,
    testing::Values(NameRow { "Simple", "master", true }, NameRow { "Dotted", "master.example.com", true },
        NameRow { "Hyphen", "my-master", true }, NameRow { "Semicolon", "a;reboot", false },
        NameRow { "LineBreak", "a\nreboot", false }, NameRow { "Blank", "a b", false },
        NameRow { "LeadingHyphen", "-master", false }, NameRow { "TrailingHyphen", "master-", false },
        NameRow { "EmptyLabel", "a..b", false }, NameRow { "Empty", "", false },
        NameRow { "Dollar", "$(reboot)", false }, NameRow { "NumericTop", "300.1.1.1", false },
        NameRow { "LabelTooLong", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false }),
    [](const testing::TestParamInfo<NameRow>& info) { return info.param.name; });

TEST_F(SetupNetworkPage, TypedWiredAddressGetsDefaultMaskAndGateway)
{
    addWired();
    enter(44, "192.168.001.010");
    EXPECT_EQ(host.keyboard, "__keypadExtend||Wired IP Address");
    EXPECT_STREQ(wired().getIpConfig().ipAddress, "192.168.1.10");
    EXPECT_STREQ(wired().getIpConfig().netmask, "255.255.255.0");
    EXPECT_STREQ(wired().getIpConfig().gateway, "192.168.1.1");
    // The change is only marked here; files and interface are touched by the apply.
    EXPECT_TRUE(page->wired().interfacesDirty());
    // The lists are compared whole: each of the three fields is sent once, in its plain form.
    EXPECT_EQ(texts(114), (Lines { "192.168.1.10" }));
    EXPECT_EQ(texts(116), (Lines { "255.255.255.0" }));
    EXPECT_EQ(texts(115), (Lines { "192.168.1.1" }));
}

TEST_F(SetupNetworkPage, InvalidValuesChangeNothing)
{
    addWired();
    // A good address comes first, so mask and gateway have values that a wrongly accepted text
    // would be seen to replace.
    enter(44, "192.168.1.20");
    // The last text carries a line break followed by a key; written as it is into a file of
    // key=value lines, it would add a line of its own.
    for (const char* bad : { "300.1.1.1", "0x0a.1.2.3", "1.2.3.4 x", "1.2.3.4\nGATEWAY=9.9.9.9" }) {
        SCOPED_TRACE(bad);
        enter(44, bad);
        enter(45, bad);
        enter(46, bad);
        enter(48, bad);
        EXPECT_STREQ(wired().getIpConfig().ipAddress, "192.168.1.20");
        EXPECT_STREQ(wired().getIpConfig().gateway, "192.168.1.1");
        EXPECT_STREQ(wired().getIpConfig().netmask, "255.255.255.0");
        EXPECT_STREQ(page->wired().dnsConfig().dns1, "");
    }
}

TEST_F(SetupNetworkPage, MasterAddressMustBeAnAddressOrAHostName)
{
    settings.setMasterIp("10.0.0.9");
    // Each text has to fail twice to be refused, once as an address and once as a host name. The
    // stored value from before must survive.
    for (const char* bad : { "a;reboot", "master\nreboot", "$(reboot)", "300.1.1.1" }) {
        SCOPED_TRACE(bad);
        enter(142, bad);
        EXPECT_EQ(std::string(settings.snapshot().masterIp.c_str()), "10.0.0.9");
    }
    // Addresses are stored in their plain form, names just as typed.
    enter(142, "192.168.001.005");
    EXPECT_EQ(std::string(settings.snapshot().masterIp.c_str()), "192.168.1.5");
    enter(142, "master.example.com");
    EXPECT_EQ(std::string(settings.snapshot().masterIp.c_str()), "master.example.com");
}

TEST_F(SetupNetworkPage, HostileHostNamesAreCleaned)
{
    addWired();
    page->setDeviceHostName("a;reboot\nx");
    // The semicolon and the line break each become a hyphen, so the name keeps its length and its
    // readable parts.
    EXPECT_STREQ(wired().getIpConfig().hostname, "a-reboot-x");
    // "(none)" is what Linux reports while no host name is set; it is treated like an empty name
    // and becomes "localhost".
    page->setDeviceHostName("(none)");
    EXPECT_STREQ(wired().getIpConfig().hostname, "localhost");
    page->setDeviceHostName("");
    EXPECT_STREQ(wired().getIpConfig().hostname, "localhost");
}

TEST_F(SetupNetworkPage, HostileDnsFromTheMasterNeverReachesTheResolverFile)
{
    const std::string before = "nameserver 1.1.1.1\nsearch good.example\n";
    sysroot.write(c_resolv, before);
    addWired(false);
    // Drawing the page reads the resolver file, which gives the configuration that the apply
    // further down writes back.
    page->updateScreen(0);
    DnsConfig dns {};
    // Each of the three values hides something behind or in place of a plain value: a second line,
    // a second address and no address at all.
    std::snprintf(dns.domain, sizeof dns.domain, "%s", "example.com\nnameserver 6.6.6.6");
    std::snprintf(dns.dns1, sizeof dns.dns1, "%s", "8.8.8.8 9.9.9.9");
    std::snprintf(dns.dns2, sizeof dns.dns2, "%s", "a;reboot");
    // The outer two arguments are null, so the master sends DNS values and nothing else.
    setup->setNetworkConfig(nullptr, &dns, nullptr);
    // With none of the values taken, nothing is marked as changed, so a later apply has no reason
    // to write them.
    EXPECT_FALSE(page->wired().interfacesDirty());
    EXPECT_EQ(sysroot.read(c_resolv), before);
    // An apply writes back what was read, with nothing lost.
    page->setDeviceDns2("192.168.001.002");
    page->loadNetworkSettings();
    EXPECT_EQ(sysroot.read(c_resolv), "nameserver 1.1.1.1\nnameserver 192.168.1.2\nsearch good.example\n");
}

TEST_F(SetupNetworkPage, TheDhcpSwitchReachesThePageThroughTheSetupObject)
{
    addWired();
    // Called through the base type on purpose: the call reaches the page only if it overrides the
    // common operation with the same signature.
    SetupPageManager& asHandedOn = *page;
    asHandedOn.setDeviceDhcp(&wired(), false);
    EXPECT_EQ(wired().getIpConfig().dhcp, 0);
    asHandedOn.setDeviceDhcp(&wired(), true);
    EXPECT_EQ(wired().getIpConfig().dhcp, 1);
}

TEST_F(SetupNetworkPage, TheRedrawsOfTheSetupObjectReachThePage)
{
    addWired();
    SetupPageManager& asHandedOn = *page;
    // Member pointers of the base class still dispatch virtually, so each round calls the page's
    // own version. A redraw counts as done when the survey button is hidden once, there being no
    // Wi-Fi.
    for (auto redraw : { &SetupPageManager::updateConnections, &SetupPageManager::updateNetworkInfo }) {
        record.clear();
        (asHandedOn.*redraw)(0);
        EXPECT_EQ(record.count("cmd ^SHO-739,0"), 1u) << ::testing::PrintToString(record.lines());
    }
}

TEST_F(SetupNetworkPage, DeviceNumberUpTo32000)
{
    enter(41, "32000");
    EXPECT_EQ(host.keyboard, "__keypad|0|Device Number");
    // 32000 is the highest number taken. 32001 is refused as a whole, not cut down, and the stored
    // number stays.
    EXPECT_EQ(settings.get(&LocalRecord::deviceNumber), 32000);
    EXPECT_EQ(record.count("link device 32000"), 1u);
    enter(41, "32001");
    EXPECT_EQ(settings.get(&LocalRecord::deviceNumber), 32000);
}

TEST_F(SetupNetworkPage, MasterCredentialsAreStoredInBase64AndThePasswordNeverShown)
{
    enter(145, "admin");
    enter(146, "secret");
    EXPECT_EQ(host.keyboard, "__keyboardPrivate||Master Password");
    EXPECT_EQ(std::string(settings.snapshot().masterUser.c_str()), "YWRtaW4=");
    EXPECT_EQ(std::string(settings.snapshot().masterPassword.c_str()), "c2VjcmV0");
    // The field shows five stars for a password of six letters, so the display does not give its
    // length away.
    EXPECT_EQ(texts(126).back(), "*****");
    // The whole record is searched, not just the password field, so a text sent anywhere else
    // would be found too.
    for (const std::string& line : record.lines())
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    press(71);
    // The settings hold Base64, but the link gets the user name in plain form, decoded at the
    // apply.
    EXPECT_EQ(record.count("link user admin (password)"), 1u);
    EXPECT_EQ(record.count("link settings 6"), 1u);
}

// The link takes the master connection again only when it changed since
// the link last took it: its own apply sets the address before the port, so
// a master on another port than 1319 would lose the link to an unchanged
// apply or to leaving the setup pages.
TEST_F(SetupNetworkPage, TheLinkTakesTheMasterConnectionOnlyWhenItChanged)
{
    settings.setMasterMode(2);
    settings.setMasterIp("10.0.0.5");
    settings.setMasterPort(1320);
    // The settings are filled before realize(), so the page takes them as what the link already
    // has.
    page->realize();
    press(71);
    press(1071);
    EXPECT_EQ(record.count("link settings 6"), 0u);
    // A new port is a change of the connection: leaving by 1071 hands it over once, and the apply
    // after that finds nothing new.
    enter(144, "1321");
    press(1071);
    EXPECT_EQ(record.count("link settings 6"), 1u);
    press(71);
    EXPECT_EQ(record.count("link settings 6"), 1u);
}

// A row gives connection type and mode, then which fields can be edited and what the mode and
// system fields show.
struct MasterRow {
    const char* name;
    uint16_t type;
    uint16_t mode;
    const char* modeText;
    bool modeEnabled, addressEnabled, systemEnabled, portEnabled;
    const char* systemText;
};

class SetupNetworkMaster : public SetupNetworkPage, public testing::WithParamInterface<MasterRow> { };

TEST_P(SetupNetworkMaster, FieldsFollowTypeAndMode)
{
    const MasterRow& row = GetParam();
    settings.setDeviceTrelnet(row.type);
    settings.setMasterMode(row.mode);
    settings.setMasterIp("192.168.1.10");
    settings.setMasterPort(1319);
    settings.setMasterSystem(7);
    link->ip = "10.9.9.9";
    page->master().updateMasterConnection(0);
    // Takes the last enable command for the address; a field that got none counts as locked.
    auto enabled = [&](uint32_t address) {
        const Lines got = record.with("cmd ^ENA-" + std::to_string(address) + ",");
        return !got.empty() && got.back() == "1";
    };
    EXPECT_EQ(texts(121), (Lines { row.modeText }));
    EXPECT_EQ(enabled(121), row.modeEnabled);
    EXPECT_EQ(enabled(122), row.addressEnabled);
    // In modes 2 and 4 the address is typed by the user and comes from the settings; in the others
    // the field shows the address the link reports.
    EXPECT_EQ(texts(122), (Lines { row.mode == 2 || row.mode == 4 ? "192.168.1.10" : "10.9.9.9" }));
    EXPECT_EQ(enabled(123), row.systemEnabled);
    EXPECT_EQ(texts(123), (Lines { row.systemText }));
    EXPECT_EQ(enabled(124), row.portEnabled);
    EXPECT_EQ(texts(124), (Lines { "1319" }));
    // Text and level follow the transport the link is using, not the type in the settings: the Usb
    // row expects Ethernet and level 1 as well.
    EXPECT_EQ(texts(27), (Lines { "Attempting via Ethernet" }));
    EXPECT_EQ(record.count("lvl 358=1"), 1u);
}

// The system number can be edited in Auto mode alone; elsewhere it shows 0 although the settings
// hold 7. Mode 4 has no name and shows an empty text. With type 3 the four fields are locked.
INSTANTIATE_TEST_SUITE_P(Rows, SetupNetworkMaster,
    testing::Values(MasterRow { "EthernetUrl", 2, 2, "URL", true, true, false, true, "0" },
        MasterRow { "EthernetAuto", 2, 1, "Auto", true, false, true, false, "7" },
        MasterRow { "EthernetUrlUdp", 2, 4, "", true, true, false, true, "0" },
        MasterRow { "Usb", 3, 2, "URL", false, false, false, false, "0" }),
    [](const testing::TestParamInfo<MasterRow>& info) { return info.param.name; });

TEST_F(SetupNetworkPage, DeviceNameLosesItsForbiddenCharacters)
{
    settings.setDeviceUnifiedName("a/b#c");
    page->master().updateMasterConnection(147);
    // Slash and hash are dropped, and the cleaned name is found in the settings too, so panel and
    // store agree.
    EXPECT_EQ(texts(128), (Lines { "abc" }));
    EXPECT_EQ(std::string(settings.getDeviceUnifiedName().c_str()), "abc");
}

// The names page shows the discovery name beside the device name: as typed
// (cleaned by the settings) and as the device name makes it while the names
// follow.
TEST_F(SetupNetworkPage, TheDiscoveryNameShowsWhereItIsEntered)
{
    page->master().callbackRqtName("Hall #2");
    // In this name the hash becomes a hyphen, unlike the device name, which simply loses it.
    EXPECT_EQ(texts(199).back(), "Hall -2");
    record.clear();
    // From here the discovery name follows the device name, so changing the device name alone
    // changes what field 199 shows.
    settings.setDeviceNameSync(1);
    settings.setDeviceUnifiedName("Lobby");
    page->master().updateMasterConnection(147);
    EXPECT_EQ(texts(199), (Lines { "Lobby" }));
}

TEST_F(SetupNetworkPage, TransportNamesGiveTheTypeLevel)
{
    for (const char* name : { "Any", "Ethernet", "Wireless", "Mesh", "USB", "Other" })
        page->master().sendConnectionTypeLevel(name);
    // Wireless and Mesh share level 2; "Any" and an unknown name both give 0.
    EXPECT_EQ(record.with("lvl 358="), (Lines { "0", "1", "2", "2", "3", "0" }));
}

// The setup pages reach the page through the page managers' common
// operations when the master sends a configuration.
TEST_F(SetupNetworkPage, TheSetupPagesCommonOperationsReachThePage)
{
    addWired();
    SetupPageManager& asSetupPage = *page;
    asSetupPage.setDeviceDhcp(&wired(), true);
    EXPECT_EQ(wired().getIpConfig().dhcp, 1);
    EXPECT_TRUE(page->wired().interfacesDirty());
    asSetupPage.setDeviceDhcp(&wired(), false);
    EXPECT_EQ(wired().getIpConfig().dhcp, 0);

    // Stored in Base64 as the settings keep it; the link is expected to get it decoded.
    settings.setMasterUser(base64Encode("installer"));
    asSetupPage.notifyAddressChange();
    EXPECT_EQ(record.with("link user "), (Lines { "installer" }));

    for (int pass = 1; pass <= 2; ++pass) {
        if (pass == 1)
            asSetupPage.updateNetworkInfo(0);
        else
            asSetupPage.updateConnections(0);
        // The record is not cleared between the passes, so the count grows by exactly one with
        // each redraw.
        EXPECT_EQ(texts(210).size(), static_cast<size_t>(pass));
    }
}

// What is typed as the last number and the address that comes out, starting from 172.16.5.9.
struct HostNumberRow {
    const char* name;
    const char* typed;
    const char* address;
};

class UsbHostNumber : public SetupNetworkPage, public testing::WithParamInterface<HostNumberRow> { };

TEST_P(UsbHostNumber, KeepsTheFirstThreeNumbersOfTheUsbAddress)
{
    phal.addInterface("usb0", true);
    NetworkInterface& usb = *phal.getNetworkInterface("usb0");
    std::snprintf(usb.getIpConfig().ipAddress, sizeof usb.getIpConfig().ipAddress, "172.16.5.9");
    page->wired().callbackUSBIpByte(GetParam().typed);
    // The first three numbers must be unchanged in every row, whatever was typed.
    EXPECT_STREQ(usb.getIpConfig().ipAddress, GetParam().address);
}

// 1 and 255 are not taken as host numbers and become 2, as does -254. 258 does not fit into a byte
// and leaves the address at its old 9.
INSTANTIATE_TEST_SUITE_P(Typed, UsbHostNumber,
    testing::Values(HostNumberRow { "InRange", "7", "172.16.5.7" }, HostNumberRow { "One", "1", "172.16.5.2" },
        HostNumberRow { "Top", "255", "172.16.5.2" }, HostNumberRow { "AboveAByte", "258", "172.16.5.9" },
        HostNumberRow { "Negative", "-254", "172.16.5.2" }),
    [](const testing::TestParamInfo<HostNumberRow>& info) { return std::string(info.param.name); });

// The registration state the user agent reports and how many disconnects the apply should cause.
struct SipRow {
    const char* name;
    int registration;
    size_t disconnects;
};

class WiredApplySip : public SetupNetworkPage, public testing::WithParamInterface<SipRow> { };

// A user agent that reports a registration state and counts its disconnects.
class RegisteredAgent : public ISipUserAgent {
public:
    RegisteredAgent(int state, SetupRecord& record)
        : m_state(state)
        , m_record(record)
    {
    }
    int GetRegistrationState() override { return m_state; }
    void Disconnect() override { m_record.add("sip disconnect"); }

private:
    int m_state;
    SetupRecord& m_record;
};

TEST_P(WiredApplySip, AWiredChangeDisconnectsARegisteredUserAgent)
{
    addWired();
    // Set after the page was built: the page holds App's agent by reference, so the apply finds
    // this one.
    App::getInstance()->setSipUserAgent(new RegisteredAgent(GetParam().registration, record));
    page->setDeviceIp("10.0.0.5", "eth0", true);
    page->loadNetworkSettings();
    // Taken out again before the test ends, because App outlives the record the agent writes to.
    App::getInstance()->setSipUserAgent(nullptr);
    EXPECT_FALSE(page->wired().interfacesDirty());
    EXPECT_EQ(record.count("sip disconnect"), GetParam().disconnects);
}

// State 1 is the only one of the three that leads to a disconnect; an agent still registering (2)
// is left alone.
INSTANTIATE_TEST_SUITE_P(Registration, WiredApplySip,
    testing::Values(SipRow { "Registered", 1, 1 }, SipRow { "Unregistered", 0, 0 }, SipRow { "Registering", 2, 0 }),
    [](const testing::TestParamInfo<SipRow>& info) { return std::string(info.param.name); });

// The Wi-Fi security popups, on a page manager that has security settings.
class SetupNetworkSecurity : public SetupNetworkPage {
protected:
    void SetUp() override
    {
        SetupNetworkPage::SetUp();
        // The base fixture made a page without security settings. It is dropped before the new one
        // is built, so there are not two pages on the same setup object and timers at once.
        page.reset();
        page = std::make_unique<SetupNetwork>(*setup, std::make_unique<FakeMasterLink>(record),
            std::make_unique<WirelessSecurity>(&host, settings), meshRadio, timers,
            App::getInstance()->sipUserAgentRef());
        // The setup object has to be pointed at the new page. The base's link pointer is not
        // renewed, so tests on this fixture look at the record instead.
        setup->network = page.get();
        security = page->wireless().wirelessSecurity();
    }
    WirelessSecurity* security = nullptr;
};

// The entries of the security popups: their keyboard and prompt on a press,
// nothing on a release.
struct SecurityEntryRow {
    const char* name;
    uint16_t channel;
    const char* popup;
    const char* prompt;
};

class SetupNetworkSecurityEntries : public SetupNetworkSecurity,
                                    public testing::WithParamInterface<SecurityEntryRow> { };

TEST_P(SetupNetworkSecurityEntries, OpenOnPress)
{
    // The release comes first: on an untouched host an empty description proves that it opened
    // nothing.
    page->checkChannelInput(0, GetParam().channel, 0, nullptr);
    EXPECT_EQ(host.keyboard, "");
    page->checkChannelInput(0, GetParam().channel, 1, nullptr);
    const std::string keyboard = host.keyboard;
    // The description reads popup|initial text|prompt. Cutting at the first and the last bar
    // leaves the initial text out, which these rows do not fix.
    EXPECT_EQ(keyboard.substr(0, keyboard.find('|')), GetParam().popup);
    EXPECT_EQ(keyboard.substr(keyboard.rfind('|') + 1), GetParam().prompt);
}

INSTANTIATE_TEST_SUITE_P(Channels, SetupNetworkSecurityEntries,
    testing::Values(SecurityEntryRow { "Identity", 633, "__keyboard", "Identity (Username)" },
        SecurityEntryRow { "AnonymousIdentity", 634, "__keyboard", "Anonymous Identity" },
        SecurityEntryRow { "CaCertificate", 636, "__keyboard", "Certificate Authority(CA) File Location" },
        SecurityEntryRow { "PassPhraseAgain", 681, "__keyboardPrivate", "Password/Pass Phrase" },
        SecurityEntryRow { "ClientCertificate", 713, "__keyboard", "Client Certificate File Location" },
        SecurityEntryRow { "PrivateKey", 714, "__keyboard", "Client Private Key File Location" },
        SecurityEntryRow { "PrivateKeyPassword", 715, "__keyboardPrivate", "Private Key Password" },
        SecurityEntryRow { "PacFile", 735, "__keyboard", "PAC File Location" },
        SecurityEntryRow { "WepKey4", 677, "__keyboard", "WEP Key #4" }),
    [](const testing::TestParamInfo<SecurityEntryRow>& row) { return std::string(row.param.name); });

TEST_F(SetupNetworkSecurity, ThePeapVersionAndThePacSwitchesStepOnPress)
{
    // The starting values are read, not assumed, and the expectations below are made from them.
    const int version = security->getPeapVersion();
    const bool provisioning = security->isPacProvisioning();
    page->checkChannelInput(0, 694, 0, nullptr);
    page->checkChannelInput(0, 734, 0, nullptr);
    EXPECT_EQ(security->getPeapVersion(), version);
    EXPECT_EQ(security->isPacProvisioning(), provisioning);
    page->checkChannelInput(0, 694, 1, nullptr);
    page->checkChannelInput(0, 734, 1, nullptr);
    // The version steps 0, 1, 2 and then back to 0.
    EXPECT_EQ(security->getPeapVersion(), version >= 2 ? 0 : version + 1);
    EXPECT_NE(security->isPacProvisioning(), provisioning);
}

TEST_F(SetupNetworkSecurity, SecretsOpenMaskedOnThePrivateKeyboardAndTheMaskKeepsThem)
{
    enter(631, "my pass phrase");
    // The eight stars are there when the keyboard opens and stand for a phrase already held; the
    // enterprise password further down has none yet and opens empty.
    EXPECT_EQ(host.keyboard, "__keyboardPrivate|********|Password/Pass Phrase");
    EXPECT_EQ(std::string(security->getPsk().c_str()), "my pass phrase");
    // Confirming the stars unchanged must mean "keep the secret"; taken literally, the mask itself
    // would become the new phrase.
    enter(631, "********");
    EXPECT_EQ(std::string(security->getPsk().c_str()), "my pass phrase");
    security->setMode(3);
    enter(635, "eap secret");
    EXPECT_EQ(host.keyboard, "__keyboardPrivate||Password");
    enter(635, "********");
    EXPECT_EQ(std::string(security->getPassword().c_str()), "eap secret");
    for (const std::string& line : record.lines()) {
        EXPECT_EQ(line.find("my pass phrase"), std::string::npos) << line;
        EXPECT_EQ(line.find("eap secret"), std::string::npos) << line;
    }
}

TEST_F(SetupNetworkSecurity, WepKeysKeepTheirDigitsPaddedOrCutToTheLength)
{
    enter(674, "01:23:45:67:89:AB:CD:EF:01:23:45:67:89");
    // The colons are dropped: 13 pairs give the 26 digits of a 128-bit key. The same key fits the
    // input mask of 13 pairs that was sent for the entry.
    EXPECT_EQ(std::string(security->getWepKey(0).c_str()), "0123456789ABCDEF0123456789");
    EXPECT_EQ(record.with("cmd ^BIM-5,").back(), "HH:HH:HH:HH:HH:HH:HH:HH:HH:HH:HH:HH:HH");
    EXPECT_TRUE(page->wireless().wirelessDirty());
    enter(675, "abc");
    // Three digits are filled up with zeros to 26.
    EXPECT_EQ(std::string(security->getWepKey(1).c_str()), "abc00000000000000000000000");
    // Switches to the short length of 10 digits, so the 16 digits typed next are cut to their
    // first 10.
    press(671);
    enter(676, "0123456789abcdef");
    EXPECT_EQ(std::string(security->getWepKey(2).c_str()), "0123456789");
    // A text with other characters than hex digits and colons is refused whole; its leading "12"
    // is not used and the old key stays.
    enter(676, "12;reboot");
    EXPECT_EQ(std::string(security->getWepKey(2).c_str()), "0123456789");
}

// A stored key opens in the colon pairs of the entry's mask, and confirming it
// as shown keeps the stored digits.
TEST_F(SetupNetworkSecurity, WepKeysOpenInTheFormOfTheirMask)
{
    // Opens the entry again and confirms the key as it is shown.
    auto reopen = [&](uint16_t entry, int index, const std::string& shown, const char* mask) {
        // Read before the entry is confirmed, so the last line compares the key after the round
        // trip with the key before it.
        const std::string stored = security->getWepKey(index).c_str();
        enter(entry, shown.c_str());
        EXPECT_EQ(host.keyboard, "__keyboard|" + shown + "|WEP Key #" + std::to_string(index + 1));
        EXPECT_EQ(record.with("cmd ^BIM-5,").back(), mask);
        EXPECT_EQ(std::string(security->getWepKey(index).c_str()), stored);
    };
    enter(674, "0123456789ABCDEF0123456789");
    reopen(674, 0, "01:23:45:67:89:AB:CD:EF:01:23:45:67:89", "HH:HH:HH:HH:HH:HH:HH:HH:HH:HH:HH:HH:HH");
    // With the short length the mask has five pairs instead of 13, and the shown key must fit it.
    press(671);
    enter(675, "0123456789");
    reopen(675, 1, "01:23:45:67:89", "HH:HH:HH:HH:HH");
}

TEST_F(SetupNetworkSecurity, OnlyTheFirst48CharactersOfATypedKeyAreLookedAt)
{
    const std::string digits = "0123456789abcdef0123456789";
    // 26 digits and 22 colons make exactly 48 characters, the part that is looked at.
    const std::string filled = digits + std::string(48 - digits.size(), ':');
    // The two letters stand at places 49 and 50 and are not seen, so the key is taken.
    page->wireless().setWiFiWEP(0, (filled + "zz").c_str());
    EXPECT_EQ(std::string(security->getWepKey(0).c_str()), digits);
    // Here the bad letter is at place 48, the last one checked, so the key is refused and the slot
    // stays empty.
    page->wireless().setWiFiWEP(1, (filled.substr(0, 47) + "z").c_str());
    EXPECT_EQ(std::string(security->getWepKey(1).c_str()), "");
}

// The key generator's stand-in: 128-bit keys are the MD5 of the pass phrase
// repeated to 64 bytes, cut to 13 bytes; 64-bit keys come from the pass
// phrase's 32-bit seed stepped by the usual linear congruence.
constexpr const char* c_generator = R"(#!/usr/bin/python3
import hashlib, sys
phrase, length = sys.argv[1].encode(), int(sys.argv[2])
if length == 13:
    key = hashlib.md5((phrase * 64)[:64]).hexdigest()[:26]
    print("\n".join([key] * 4))
else:
    x = 0
    for i, c in enumerate(phrase):
        x ^= c << (8 * (i % 4))
    out = []
    for _ in range(20):
        x = (x * 0x343fd + 0x269ec3) & 0xffffffff
        out.append((x >> 16) & 0xff)
    for k in range(4):
        print("".join("%02x" % b for b in out[5 * k:5 * k + 5]))
)";

// The expected 128-bit key, worked out with OpenSSL independently of the script above. "secret
// phrase" has 13 characters, so five copies give 65 and the last one is cut off. The phrase must
// not be empty, or the loop would not end.
std::string md5Key(const std::string& phrase)
{
    std::string repeated;
    while (repeated.size() < 64)
        repeated += phrase;
    repeated.resize(64);
    unsigned char digest[MD5_DIGEST_LENGTH];
    EVP_Digest(repeated.data(), repeated.size(), digest, nullptr, EVP_md5(), nullptr);
    std::string hex;
    char pair[3];
    // 13 of the 16 digest bytes are used, which gives 26 hex digits.
    for (int i = 0; i < 13; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

// The generator's line runs as the system-call helper runs it, through a
// shell; its keys then go through the page's key check.
TEST_F(SetupNetworkSecurity, PassPhraseKeysComeFromTheGeneratorAndMatchOpenSsl)
{
    // The script is put where the page expects the generator and made executable, since the built
    // line starts it by its path.
    sysroot.write(WirelessNetworkSetup::c_wepGenerator, c_generator);
    std::filesystem::permissions(sysroot.path(WirelessNetworkSetup::c_wepGenerator), std::filesystem::perms::owner_all);
    const std::string output = sysroot.path("/tmp/keys");
    // The line passes through a shell, so the phrases hold a quote, a command substitution and a
    // line break. Each must arrive as one unchanged argument, which the comparison with the digest
    // of the exact phrase shows.
    for (const char* phrase : { "secret phrase", "a'; touch /tmp/pwned; '", "$(touch /tmp/pwned)\n" }) {
        SCOPED_TRACE(phrase);
        const std::string line = WirelessNetworkSetup::wepGeneratorLine(phrase, 13, output);
        ASSERT_EQ(std::system(line.c_str()), 0) << line;
        page->wireless().readGeneratedKeys(output);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(std::string(security->getWepKey(i).c_str()), md5Key(phrase));
    }
    // This is the real /tmp, not the one under the system root: the file would exist if part of a
    // phrase had run as a command.
    EXPECT_FALSE(std::filesystem::exists("/tmp/pwned"));
    press(671);
    ASSERT_EQ(std::system(WirelessNetworkSetup::wepGeneratorLine("abc", 5, output).c_str()), 0);
    page->wireless().readGeneratedKeys(output);
    EXPECT_EQ(std::string(security->getWepKey(0).c_str()).size(), 10u);
    // The short form yields four different keys from one phrase, unlike the long form above, where
    // the same key is repeated four times.
    EXPECT_NE(security->getWepKey(0), security->getWepKey(1));
}

TEST_F(SetupNetworkSecurity, ThePassPhraseEntryAsksTheHelperAndLeavesNoKeyFile)
{
    enter(672, "secret phrase");
    EXPECT_EQ(host.keyboard, "__keyboardPrivate||WEP Passphrase");
    // Under the system root the generator (a program of the panel's own) is
    // recorded, not run: no key file is left behind either way.
    for (const auto& entry : std::filesystem::directory_iterator(sysroot.path("/tmp")))
        EXPECT_EQ(entry.path().filename().string().rfind("nwgenwep", 0), std::string::npos) << entry.path();
}

TEST_F(SetupNetworkSecurity, CycleButtonsStepAsTabled)
{
    press(355);
    // The enterprise popup opens in mode 3, the starting point of the cycle checked below.
    EXPECT_EQ(security->getEnterpriseMode(), 3);
    EXPECT_EQ(record.count("attach __wirelessSecurityEnterprise@"), 1u);
    security->setInnerAuth(2);
    press(637);
    // Goes from 2 straight to 4 and from there to 0; the value 3 is passed over.
    EXPECT_EQ(security->getInnerAuth(), 4);
    press(637);
    EXPECT_EQ(security->getInnerAuth(), 0);
    press(1139);
    EXPECT_EQ(security->getKeyMgmt(), 1);
    press(1139);
    EXPECT_EQ(security->getKeyMgmt(), 0);
    // Four presses lead from 3 to 7, and the fifth wraps to 3 rather than to 0.
    for (int i = 0; i < 4; ++i)
        press(357);
    EXPECT_EQ(security->getEnterpriseMode(), 7);
    press(357);
    EXPECT_EQ(security->getEnterpriseMode(), 3);
    // Opens the simple popup, whose own cycle then takes 0 to 2 in two presses and back to 0 with
    // the third.
    press(354);
    press(356);
    press(356);
    EXPECT_EQ(security->getSimpleMode(), 2);
    press(356);
    EXPECT_EQ(security->getSimpleMode(), 0);
}

// The simple popup in WEP mode shows the transmit key with its length; a
// mode without WEP leaves none of the WEP texts on the popup.
TEST_F(SetupNetworkSecurity, TheSimplePopupShowsTheWepKeyOnlyInWepMode)
{
    security->setWepKey(0, "0102030405");
    security->setWepKeyIndex(0);
    // Length 1 does not match the key of ten digits on purpose: opening the popup must show 64 and
    // set the length to 0, as the key demands.
    security->setWepKeyLength(1);
    security->setSimpleMode(1);
    record.clear();
    press(354);
    EXPECT_EQ(texts(678), (Lines { "01:02:03:04:05" }));
    ASSERT_FALSE(texts(671).empty());
    EXPECT_EQ(texts(671).back(), "64");
    EXPECT_EQ(security->getWepKeyLength(), 0);
    EXPECT_EQ(page->wireless().wirelessConfig().wepEnabled, 1);
    record.clear();
    press(356);
    EXPECT_EQ(security->getSimpleMode(), 2);
    // The last text of each field has to be empty; a field that was merely not sent again would
    // keep its WEP text on the panel, so the assertion demands that something was sent.
    for (uint32_t address : { 673u, 678u, 679u, 671u }) {
        ASSERT_FALSE(texts(address).empty()) << address;
        EXPECT_EQ(texts(address).back(), "") << address;
    }
    EXPECT_EQ(page->wireless().wirelessConfig().wepEnabled, 0);
}

TEST_F(SetupNetworkSecurity, SaveWritesTheFileAndMarksTheWifiTransportCancelRestores)
{
    // Opens the simple popup and steps its mode twice, from open over WEP to WPA-PSK.
    press(354);
    press(356);
    press(356);
    enter(631, "new phrase 1");
    GfString ssid = "Office";
    security->setSsid(ssid);
    press(736);
    EXPECT_TRUE(page->wireless().wirelessDirty());
    // Bit 4 stands for the Wi-Fi transport. Saving marks it for a restart already, before the
    // apply.
    EXPECT_EQ(page->context().transportRestartMask() & 4u, 4u);
    // The supplicant file is written by the save itself, with the mode as a comment line in front
    // of the network block.
    const std::string file = sysroot.read(WirelessSecurity::c_configFile);
    EXPECT_NE(file.find("# Mode:WPA-PSK\nnetwork={\n\tdisabled=0\n\tssid=\"Office\"\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\tpsk=\"new phrase 1\"\n"), std::string::npos) << file;

    press(354);
    enter(631, "changed phrase");
    // Cancel goes back to the last saved phrase, not to the one from the start of the test, and
    // takes the dirty mark away.
    press(738);
    EXPECT_FALSE(page->wireless().wirelessDirty());
    EXPECT_EQ(std::string(security->getPsk().c_str()), "new phrase 1");
}

// The keyboard one event of a channel opens ("popup|initial|prompt"), or ""
// when it opens none.
struct EntryRow {
    const char* name;
    uint16_t channel;
    int state;
    const char* keyboard;
};

class SetupNetworkEntries : public SetupNetworkPage, public testing::WithParamInterface<EntryRow> { };

TEST_P(SetupNetworkEntries, OpenOnTheirHalfOfTheEvent)
{
    // Just the wired interface exists, so the wireless and USB rows show what happens without
    // theirs.
    addWired();
    settings.setDeviceUnifiedName("Lobby");
    page->checkChannelInput(0, GetParam().channel, GetParam().state, nullptr);
    EXPECT_EQ(host.keyboard, GetParam().keyboard);
}

// The address entries answer to the press, and device number, master system, port and the names to
// the release. Without its interface the wireless address or mask entry still opens, while the
// gateway and USB entries stay closed.
INSTANTIATE_TEST_SUITE_P(Channels, SetupNetworkEntries,
    testing::Values(EntryRow { "WirelessPageDomain", 250, 1, "__keyboard||Domain" },
        EntryRow { "WirelessPageHostName", 257, 1, "__keyboard||Host Name" },
        EntryRow { "WirelessPagePrimaryDns", 258, 1, "__keypadExtend||Primary DNS" },
        EntryRow { "WirelessPageSecondaryDns", 259, 1, "__keypadExtend||Secondary DNS" },
        EntryRow { "SecondaryDns", 49, 1, "__keypadExtend||Secondary DNS" },
        EntryRow { "DomainNotOnRelease", 40, 0, "" }, EntryRow { "MasterIpNotOnRelease", 142, 0, "" },
        EntryRow { "DeviceNumberNotOnPress", 41, 1, "" },
        EntryRow { "MasterSystemOnRelease", 143, 0, "__keypad|0|Master System Number" },
        EntryRow { "MasterSystemNotOnPress", 143, 1, "" },
        EntryRow { "MasterPortOnRelease", 144, 0, "__keypad|0|Master Port Number" },
        EntryRow { "DeviceNameOnRelease", 147, 0, "__keyboard|Lobby|Device Name" },
        EntryRow { "RqtNameOnRelease", 199, 0, "__keyboard||RQT Name" },
        EntryRow { "WirelessAddressWithoutTheInterface", 254, 1, "__keypadExtend||IP Address" },
        EntryRow { "WirelessGatewayWithoutTheInterface", 255, 1, "" },
        EntryRow { "WirelessMaskWithoutTheInterface", 256, 1, "__keypadExtend||Subnet Mask" },
        EntryRow { "UsbAddressWithoutTheInterface", 1044, 1, "" },
        EntryRow { "UsbHostNumberWithoutTheInterface", 1047, 1, "" }),
    [](const testing::TestParamInfo<EntryRow>& row) { return std::string(row.param.name); });

TEST_F(SetupNetworkPage, TheCycleButtonsStepTheirSettingOnPress)
{
    addWired();
    const LocalRecord before = settings.snapshot();
    // The releases are sent first and must leave the settings as they are. For the presses it is
    // checked that the value changed, not to what.
    page->checkChannelInput(0, 39, 0, nullptr);
    page->checkChannelInput(0, 42, 0, nullptr);
    page->checkChannelInput(0, 141, 0, nullptr);
    EXPECT_EQ(settings.get(&LocalRecord::ethernetMode), before.ethernetMode);
    EXPECT_EQ(settings.get(&LocalRecord::deviceTrelnet), before.deviceTrelnet);
    EXPECT_EQ(settings.get(&LocalRecord::masterMode), before.masterMode);
    page->checkChannelInput(0, 39, 1, nullptr);
    page->checkChannelInput(0, 42, 1, nullptr);
    page->checkChannelInput(0, 141, 1, nullptr);
    EXPECT_NE(settings.get(&LocalRecord::ethernetMode), before.ethernetMode);
    EXPECT_NE(settings.get(&LocalRecord::deviceTrelnet), before.deviceTrelnet);
    EXPECT_NE(settings.get(&LocalRecord::masterMode), before.masterMode);
}

TEST_F(SetupNetworkPage, TheSecondaryIdPageAndTheRefreshKeys)
{
    addWired();
    page->checkChannelInput(0, 290, 0, nullptr);
    EXPECT_EQ(record.count("flip __protectedSecondaryID"), 0u);
    page->checkChannelInput(0, 290, 1, nullptr);
    EXPECT_EQ(record.count("flip __protectedSecondaryID"), 1u);
    record.clear();
    page->checkChannelInput(0, 261, 1, nullptr);
    // Button 261 redraws the page, seen by the text of field 113; the record is cleared before
    // 1043, which must not send that field.
    const size_t refresh = texts(113).size();
    EXPECT_GT(refresh, 0u);
    record.clear();
    page->checkChannelInput(0, 1043, 1, nullptr);
    EXPECT_EQ(texts(113).size(), 0u);
}

TEST_F(SetupNetworkPage, TheSiteSurveyRunsFromItsButtonUntilTheSettingsApply)
{
    // The platform has no Wi-Fi yet, so the button must not start a survey. The same press works
    // once m_wireless is set.
    press(739);
    EXPECT_EQ(page->wireless().siteSurvey(), nullptr);
    phal.m_wireless = true;
    press(739);
    ASSERT_NE(page->wireless().siteSurvey(), nullptr);
    EXPECT_EQ(record.with("flip "), (Lines { "__siteSurvey" }));
    press(754);
    // The apply ends the survey, so the pointer is null afterwards.
    press(71);
    EXPECT_EQ(page->wireless().siteSurvey(), nullptr);
}

TEST_F(SetupNetworkPage, TheSurveysSortAndOrderKeysMarkTheirColumnOnPress)
{
    phal.m_wireless = true;
    press(739);
    ASSERT_NE(page->wireless().siteSurvey(), nullptr);
    // The marks of columns 1 to 4 are 794 to 797, of column 0 798.
    const std::pair<uint16_t, const char*> keys[] = { { 754, "794" }, { 755, "795" }, { 756, "796" }, { 757, "797" },
        { 758, "798" }, { 759, "794" }, { 760, "795" }, { 761, "796" }, { 762, "797" }, { 763, "798" } };
    // Columns are sorted by 754 to 758 and their order turned by 759 to 763, and both keys of a
    // column show the same mark. Clearing the record each round makes the count of one belong to
    // this key.
    for (const auto& [channel, mark] : keys) {
        record.clear();
        page->checkChannelInput(0, channel, 0, nullptr);
        EXPECT_TRUE(record.lines().empty()) << channel;
        page->checkChannelInput(0, channel, 1, nullptr);
        EXPECT_EQ(record.count("cmd ^SHO-" + std::string(mark) + ",1"), 1u) << channel;
    }
    // Ends the survey that the test started.
    press(71);
}

TEST_F(SetupNetworkPage, WithoutWifiSecurityTheSecurityChannelsAreIgnored)
{
    // A security entry, the popup and the save: without security settings each must be passed
    // over, leaving no keyboard, no popup and no restart mark.
    press(631);
    press(354);
    press(736);
    EXPECT_TRUE(host.keyboard.empty());
    EXPECT_EQ(record.count("attach __wirelessSecuritySimple@"), 0u);
    EXPECT_EQ(page->context().transportRestartMask(), 0u);
}

// The namespace's eth0 is the test's own: the apply writes the files under the
// root and sets the address on it, never on the machine's own interfaces.
class SetupNetworkApply : public SetupNetworkPage {
protected:
    void SetUp() override
    {
        SetupNetworkPage::SetUp();
        // Without a namespace the set-up stops here; the tests then skip themselves through
        // NETNS_OR_SKIP.
        if (!ns.ok())
            return;
        // eth0 is one end of a veth pair whose other end stays in the
        // namespace (the kernel here may have no dummy links).
        ASSERT_TRUE(ns.ip({ "link", "add", "eth0", "type", "veth", "peer", "name", "eth0p" }));
        // Both ends must be up, as a veth end has a carrier only while its peer is up too.
        ASSERT_TRUE(ns.ip({ "link", "set", "eth0p", "up" }));
        ASSERT_TRUE(ns.ip({ "link", "set", "eth0", "up" }));
        // The interface starts on DHCP with a name server of its own, so the tests can see both
        // values replaced.
        sysroot.write(c_ifcfg, c_dhcpIfcfg);
        sysroot.write(c_network, "NETWORKING=yes\nHOSTNAME=panel\n");
        sysroot.write(c_resolv, "nameserver 192.168.9.9\n");
    }
    NetNamespace ns;
};

TEST_F(SetupNetworkApply, TypedAddressAndApplyWriteTheFilesAndBounceTheWiredTransportOnce)
{
    NETNS_OR_SKIP(ns);
    addWired();
    // Everything that may touch eth0 runs inside the namespace; the files are read afterwards,
    // outside it.
    ASSERT_TRUE(ns.run([&] {
        page->realize();
        EXPECT_EQ(wired().getIpConfig().dhcp, 1);
        // Turns DHCP off, which gives the typed address a static set-up to go into.
        press(43);
        EXPECT_EQ(wired().getIpConfig().dhcp, 0);
        enter(44, "192.168.001.010");
        enter(48, "192.168.001.001");
        record.clear();
        press(71);
        EXPECT_FALSE(page->wired().interfacesDirty());
        // The mask is exactly 2, the wired transport; Wi-Fi, with bit 4, is not to be restarted.
        EXPECT_EQ(page->context().transportRestartMask(), 2u);
        // The link hears of the change only at the checks: down at the first,
        // up at the second, nothing at the third. The master connection did
        // not change, so the apply hands over only the credentials.
        EXPECT_TRUE(record.with("link down").empty());
        // The first check takes the link down and the second brings it up, so the transport is
        // down for the time between two checks.
        page->periodicCheckNetwork();
        EXPECT_EQ(record.with("link "), (Lines { "user ", "down 2" }));
        page->periodicCheckNetwork();
        EXPECT_EQ(record.with("link ").back(), "up 2");
        page->periodicCheckNetwork();
        // User, down and up make three entries; a fourth would mean a second restart.
        EXPECT_EQ(record.with("link ").size(), 3u);
    }));
    const std::string ifcfg = sysroot.read(c_ifcfg);
    EXPECT_NE(ifcfg.find("BOOTPROTO=static\n"), std::string::npos) << ifcfg;
    EXPECT_NE(ifcfg.find("IPADDR=192.168.1.10\n"), std::string::npos) << ifcfg;
    EXPECT_NE(ifcfg.find("NETMASK=255.255.255.0\n"), std::string::npos) << ifcfg;
    EXPECT_NE(ifcfg.find("GATEWAY=192.168.1.1\n"), std::string::npos) << ifcfg;
    const std::string resolv = sysroot.read(c_resolv);
    EXPECT_NE(resolv.find("nameserver 192.168.1.1"), std::string::npos) << resolv;
    // The old server has to be gone, not merely pushed to a later line.
    EXPECT_EQ(resolv.find("192.168.9.9"), std::string::npos) << resolv;
}

TEST_F(SetupNetworkApply, ADhcpLeaseShowsAfterTheAudit)
{
    NETNS_OR_SKIP(ns);
    if (!std::filesystem::exists("/usr/sbin/dnsmasq") || !std::filesystem::exists("/sbin/udhcpc"))
        GTEST_SKIP() << "dnsmasq or udhcpc is not installed (tools/deps/net.txt)";
    // The panel's eth0 is a veth end this time; dnsmasq serves the other end.
    NetNamespace server;
    NETNS_OR_SKIP(server);
    // Deleting one veth end removes its peer as well. The new pair is then made in the server's
    // namespace with its other end placed into the panel's under the name eth0.
    ASSERT_TRUE(ns.ip({ "link", "del", "eth0" }));
    ASSERT_TRUE(server.ip({ "link", "add", "srv0", "type", "veth", "peer", "name", "eth0", "netns", ns.name() }));
    ASSERT_TRUE(server.ip({ "addr", "add", "192.168.78.1/24", "dev", "srv0" }));
    ASSERT_TRUE(server.ip({ "link", "set", "srv0", "up" }));
    ASSERT_TRUE(ns.ip({ "link", "set", "eth0", "up" }));
    const std::string script = sysroot.path("/tmp/udhcpc.script");
    // udhcpc calls this script with the event as first argument and the lease in its environment.
    // Only bound and renew set the address; other events do nothing.
    sysroot.write("/tmp/udhcpc.script",
        "#!/bin/sh\ncase \"$1\" in bound|renew) /bin/ip addr flush dev \"$interface\"; "
        "/bin/ip addr add \"$ip/$mask\" dev \"$interface\";; esac\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    sysroot.write("/var/dnsmasq.leases", "");
    // Port 0 switches the DNS service off and leaves the DHCP server, which hands out .50 to .60.
    // It stays in the foreground, so kill() ends the server itself.
    std::unique_ptr<KvChildProcess> dnsmasq
        = KvChildProcess::spawn(server.exec({ "/usr/sbin/dnsmasq", "--no-daemon", "--conf-file=/dev/null", "--no-hosts",
            "--no-resolv", "--port=0", "--interface=srv0", "--dhcp-range=192.168.78.50,192.168.78.60,255.255.255.0,1h",
            "--dhcp-leasefile=" + sysroot.path("/var/dnsmasq.leases"), "--pid-file", "--user=root", "--group=root" }));
    ASSERT_TRUE(dnsmasq);
    addWired();
    ASSERT_TRUE(ns.run([&] { page->realize(); }));
    // The field was drawn empty: there is no lease yet, and the page makes up no address.
    EXPECT_EQ(texts(114).back(), "");
    std::unique_ptr<KvChildProcess> udhcpc = KvChildProcess::spawn(ns.exec({ "/sbin/udhcpc", "-f", "-i", "eth0", "-p",
        sysroot.path("/var/udhcpc-eth0.pid"), "-s", script, "-t", "20", "-T", "1" }));
    ASSERT_TRUE(udhcpc);
    std::string shown;
    // A lease takes an unknown time, so the page's own periodic check is repeated every 200 ms for
    // up to 20 seconds and the loop ends at the first address from the range.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        ASSERT_TRUE(ns.run([&] { page->periodicCheckNetwork(); }));
        shown = texts(114).back();
        if (shown.rfind("192.168.78.", 0) == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // Both processes are ended before the checks, so they stop whether or not an address came.
    udhcpc->kill();
    dnsmasq->kill();
    EXPECT_EQ(shown.rfind("192.168.78.", 0), 0u) << shown;
    EXPECT_EQ(texts(116).back(), "255.255.255.0");
}

} // namespace

namespace {

constexpr const char* c_wlanIfcfg = "/etc/sysconfig/network-scripts/ifcfg-wlan0";
// The interface file as the panel ships it: the writer fills its keys.
constexpr const char* c_wlanTemplate = "DEVICE=wlan0\nONBOOT=yes\nBOOTPROTO=dhcp\nIPADDR=\nNETMASK=\nBROADCAST=\n"
                                       "NETWORK=\nGATEWAY=\nESSID=\nAUTH=\nWEP=\nKEY1=\nKEY2=\nKEY3=\nKEY4=\n"
                                       "SEC=\nDEFAULTKEY=\n";

// The platform with Wi-Fi: wlan0 beside the wired port, shared-key WEP.
class WirelessPhal : public NetworkPhal {
public:
    bool supportsSharedWEP() override { return true; }
    // With the panel's layout: its own interface file.
    void addWireless()
    {
        // Uses the panel's own file layout, bound to the interface name, where the wired interface
        // has the Red Hat one.
        auto item = std::make_unique<NetworkInterface>("wlan0", std::make_unique<QELNetworkFiles>("wlan0"), 0);
        item->setPresent(true);
        addNetworkInterface(std::move(item));
    }
};

// Like the page fixture above, but with wlan0 on the platform and security settings from the
// start, for tests where Wi-Fi settings go all the way to the files.
class SetupNetworkWireless : public SysRootTest {
protected:
    void SetUp() override
    {
        // The platform's Wi-Fi figures and interfaces are complete before the page is built on
        // them.
        phal.m_wireless = true;
        phal.m_wirelessName = "wlan0";
        phal.addInterface("eth0", true);
        phal.addWireless();
        PHALKeeper::getInstance()->setPhal(&phal);
        setup = std::make_unique<NetworkSetup>(host, settings, timers);
        page = std::make_unique<SetupNetwork>(*setup, std::make_unique<FakeMasterLink>(record),
            std::make_unique<WirelessSecurity>(&host, settings), meshRadio, timers,
            App::getInstance()->sipUserAgentRef());
        setup->network = page.get();
        security = page->wireless().wirelessSecurity();
        // The temporary root begins without this directory, and files of the running system are to
        // go there.
        std::filesystem::create_directories(sysroot.path("/var/run"));
    }
    void TearDown() override
    {
        page.reset();
        setup.reset();
        PHALKeeper::getInstance()->setPhal(nullptr);
    }
    void press(uint16_t channel)
    {
        page->checkChannelInput(0, channel, 1, nullptr);
        page->checkChannelInput(0, channel, 0, nullptr);
    }
    void enter(uint16_t channel, const char* text)
    {
        press(channel);
        ASSERT_TRUE(host.type(text)) << "no keyboard for " << channel;
    }
    Lines texts(uint32_t address) { return record.with("cmd ^TXT-" + std::to_string(address) + ",0,"); }
    std::string lastText(uint32_t address)
    {
        const Lines all = texts(address);
        // "(none)" tells a field that was not sent from one sent empty.
        return all.empty() ? "(none)" : all.back();
    }
    // The host actions recorded under the root that hold text.
    size_t actions(const std::string& text)
    {
        // Under the system root host commands are written to this log instead of being run, so a
        // test can count them.
        const std::string log = sysroot.read("/var/log/hostActions.log");
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }

    SetupRecord record;
    NetworkTestHost host { record };
    LocalInfo settings;
    WirelessPhal phal;
    TimerManager timers;
    std::unique_ptr<NetworkSetup> setup;
    std::unique_ptr<SetupNetwork> page;
    WirelessSecurity* security = nullptr;

    void linkCheck();
};

TEST(SetupNetworkWep, KeysShowInPairsAndLevelsGiveBars)
{
    // Pairs get colons, while a text that has them already, or is empty, comes back unchanged.
    EXPECT_EQ(WirelessNetworkSetup::formatWepKey("0102030405"), "01:02:03:04:05");
    EXPECT_EQ(
        WirelessNetworkSetup::formatWepKey("0102030405060708090a0b0c0d"), "01:02:03:04:05:06:07:08:09:0a:0b:0c:0d");
    EXPECT_EQ(WirelessNetworkSetup::formatWepKey("01:02"), "01:02");
    EXPECT_EQ(WirelessNetworkSetup::formatWepKey(""), "");
    // The rows sit on the borders: up to 165 one bar, from 166 one more for every ten, and from
    // 206 on six.
    const int table[][2] = { { 0, 1 }, { 165, 1 }, { 166, 2 }, { 175, 2 }, { 176, 3 }, { 186, 4 }, { 196, 5 },
        { 205, 5 }, { 206, 6 }, { 255, 6 } };
    for (const auto& row : table)
        EXPECT_EQ(WirelessNetworkSetup::signalBars(row[0]), row[1]) << row[0];
}

TEST_F(SetupNetworkWireless, SavedWepSettingsAreWrittenToTheInterfaceFileAndBounceTheWifiTransport)
{
    sysroot.write(c_wlanIfcfg, c_wlanTemplate);
    press(354);
    press(356);
    ASSERT_EQ(security->getSimpleMode(), WirelessSecurity::StaticWep);
    // Quotes, a blank and a dollar sign test the escaping in the interface file further down.
    GfString ssid = "Hall \"B\" $x";
    security->setSsid(ssid);
    enter(674, "01:02:03:04:05:06:07:08:09:0a:0b:0c:0d");
    // Steps the transmit key by one. The index counts from 0, so defaultKey 1 means the second
    // key; the next press turns authentication to restricted.
    press(673);
    press(679);
    press(736);
    EXPECT_TRUE(page->wireless().wirelessDirty());
    // A copy of the pending settings: saving the popup fills them, and nothing is in the interface
    // file until the apply.
    const WirelessNetworkSetup::WirelessConfig pending = page->wireless().wirelessConfig();
    EXPECT_STREQ(pending.essid, "Hall \"B\" $x");
    EXPECT_EQ(pending.wepEnabled, 1);
    EXPECT_EQ(pending.authRestricted, 1);
    EXPECT_EQ(pending.defaultKey, 1);
    EXPECT_STREQ(pending.wepKeys[0], "01:02:03:04:05:06:07:08:09:0a:0b:0c:0d");

    press(71);
    EXPECT_FALSE(page->wireless().wirelessDirty());
    EXPECT_EQ(page->context().transportRestartMask() & 4u, 4u);
    EXPECT_STREQ(page->wireless().appliedWirelessConfig().essid, "Hall \"B\" $x");
    const std::string file = sysroot.read(c_wlanIfcfg);
    EXPECT_NE(file.find("DEVICE=wlan0\n"), std::string::npos) << file;
    // The network name is written in double quotes with inner quotes and the dollar sign escaped,
    // so a shell that reads the file gets the name back exactly.
    EXPECT_NE(file.find("ESSID=\"Hall \\\"B\\\" \\$x\"\n"), std::string::npos) << file;
    EXPECT_NE(file.find("AUTH=\"restricted\"\n"), std::string::npos) << file;
    EXPECT_NE(file.find("WEP=on\n"), std::string::npos) << file;
    EXPECT_NE(file.find("KEY1=01:02:03:04:05:06:07:08:09:0a:0b:0c:0d\n"), std::string::npos) << file;
    EXPECT_NE(file.find("SEC=1\n"), std::string::npos) << file;
    EXPECT_NE(file.find("DEFAULTKEY=1\n"), std::string::npos) << file;
    struct stat status { };
    ASSERT_EQ(::stat(sysroot.path(c_wlanIfcfg).c_str(), &status), 0);
    // The file holds the keys in plain form, so only its owner may read or write it.
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // Down at the next check, up at the one after, as the wired one.
    record.clear();
    page->periodicCheckNetwork();
    EXPECT_EQ(record.with("link down "), (Lines { "4" }));
    page->periodicCheckNetwork();
    EXPECT_EQ(record.with("link up "), (Lines { "4" }));
    EXPECT_EQ(page->context().transportRestartMask(), 0u);
}

TEST_F(SetupNetworkWireless, AFailedWriteWarnsAndTheNextGoodOneClearsTheWarningOnce)
{
    // No interface file yet: no keys to fill.
    press(354);
    press(736);
    press(71);
    // The apply shows the warning and must not switch channel 403 off, as that belongs to a write
    // that worked.
    EXPECT_EQ(record.count("cmd ^SHO-240,1"), 1u);
    EXPECT_EQ(record.count("ch 403=0"), 0u);
    sysroot.write(c_wlanIfcfg, c_wlanTemplate);
    // Two good applies follow. The three channels are expected to go off once in total, so the
    // second good write must not clear the warning again.
    press(354);
    press(736);
    press(71);
    press(354);
    press(736);
    press(71);
    for (const char* line : { "ch 403=0", "ch 402=0", "ch 400=0" })
        EXPECT_EQ(record.count(line), 1u) << line;
}

TEST_F(SetupNetworkWireless, TheLinkCheckWaitsForTheRestartThenSendsTheRoamingChoiceOnce)
{
    // The page draws the wireless fields of an interface that is there: the
    // test's own wlan0.
    NetNamespace ns;
    NETNS_OR_SKIP(ns);
    ASSERT_TRUE(ns.ip({ "link", "add", "wlan0", "type", "veth", "peer", "name", "wlan0p" }));
    // The body is a method of its own because the page has to see wlan0, which exists only inside
    // this namespace.
    ASSERT_TRUE(ns.run([&] { linkCheck(); }));
}

void SetupNetworkWireless::linkCheck()
{
    // The kernel's table of wireless links with one line for wlan0; the level -56 is the figure
    // the bars are made from (256 - 56 = 200).
    sysroot.write("/proc/net/wireless",
        "Inter-| sta-|   Quality        |   Discarded packets               | Missed | WE\n"
        " face | tus | link level noise |  nwid  crypt   frag  retry   misc | beacon | 22\n"
        " wlan0: 0000   54.  -56.  -256        0      0      0      0      0        0\n");
    sysroot.write(c_wlanIfcfg, c_wlanTemplate);
    press(354);
    // Saving and applying marks the Wi-Fi transport for a restart, which is what the link check
    // has to wait for.
    press(736);
    press(71);
    press(661);
    EXPECT_TRUE(page->wireless().roamModeChanged());
    EXPECT_EQ(lastText(661), "Enabled for 802.11b/g (1,6,11)");
    record.clear();
    page->updateWiFiLinkStatus();
    // While the Wi-Fi transport waits for its restart the link shows nothing
    // and the choice waits.
    EXPECT_EQ(texts(282), (Lines { "Not Connected" }));
    EXPECT_EQ(record.with("lvl 81="), (Lines { "0" }));
    EXPECT_TRUE(page->wireless().roamModeChanged());
    // Two checks take the transport down and up again, after which no restart is pending.
    page->periodicCheckNetwork();
    page->periodicCheckNetwork();
    ASSERT_EQ(page->context().transportRestartMask(), 0u);

    record.clear();
    page->updateWiFiLinkStatus();
    EXPECT_FALSE(page->wireless().roamModeChanged());
    // With the restart over, the choice is sent to the roaming tool and its mark is cleared.
    EXPECT_EQ(actions("/opt/tools/roam wlan0 1"), 1u) << sysroot.read("/var/log/hostActions.log");
    EXPECT_EQ(lastText(282), "Not Connected");
    EXPECT_EQ(lastText(638), "Open");
    // Level 200 (-56 dBm) gives five bars, then none as the link is down.
    EXPECT_EQ(record.with("lvl 81="), (Lines { "5", "0" }));
    page->updateWiFiLinkStatus();
    // Still one in total: a further check does not send the choice again.
    EXPECT_EQ(actions("/opt/tools/roam "), 1u);
}

TEST_F(SetupNetworkWireless, TheWirelessEntriesOpenOnPressOnly)
{
    const std::pair<uint16_t, const char*> entries[]
        = { { 254, "IP Address" }, { 255, "Wireless Gateway" }, { 256, "Subnet Mask" } };
    for (const auto& [channel, prompt] : entries) {
        host.keyboard.clear();
        page->checkChannelInput(0, channel, 0, nullptr);
        EXPECT_EQ(host.keyboard, "") << channel;
        page->checkChannelInput(0, channel, 1, nullptr);
        EXPECT_EQ(host.keyboard, std::string("__keypadExtend||") + prompt) << channel;
    }
}

TEST_F(SetupNetworkWireless, TheWirelessPageFieldsFollowItsEntriesAndItsDhcpButton)
{
    NetNamespace ns;
    NETNS_OR_SKIP(ns);
    ASSERT_TRUE(ns.ip({ "link", "add", "wlan0", "type", "veth", "peer", "name", "wlan0p" }));
    ASSERT_TRUE(ns.run([&] {
        enter(254, "010.000.000.020");
        EXPECT_EQ(host.keyboard, "__keypadExtend||IP Address");
        // As on the wired page, zeros are dropped and mask and gateway follow from the address.
        EXPECT_EQ(lastText(214), "10.0.0.20");
        EXPECT_EQ(lastText(216), "255.255.255.0");
        EXPECT_EQ(lastText(215), "10.0.0.1");
        record.clear();
        // Switches the interface to DHCP. Field 220 is redrawn with the others but is not among
        // the locked ones.
        press(253);
        EXPECT_EQ(lastText(213), "DHCP");
        // DHCP locks the addressing fields; the host name and the network
        // name are not its.
        for (uint32_t address : { 220u, 214u, 216u, 215u, 218u, 219u, 210u })
            EXPECT_FALSE(texts(address).empty()) << address;
        for (uint32_t address : { 214u, 216u, 215u, 218u, 219u, 210u })
            EXPECT_EQ(record.count("cmd ^ENA-" + std::to_string(address) + ",0"), 1u) << address;
        // The host name and network name get no text at all, so what is shown there stays.
        EXPECT_TRUE(texts(217).empty());
        EXPECT_TRUE(texts(270).empty());
    }));
}

TEST_F(SetupNetworkWireless, ATypedWirelessAddressIsAppliedToItsInterfaceAndBouncesTheWifiTransport)
{
    NetNamespace ns;
    NETNS_OR_SKIP(ns);
    ASSERT_TRUE(ns.ip({ "link", "add", "wlan0", "type", "veth", "peer", "name", "wlan0p" }));
    ASSERT_TRUE(ns.ip({ "link", "set", "wlan0p", "up" }));
    ASSERT_TRUE(ns.ip({ "link", "set", "wlan0", "up" }));
    sysroot.write(c_wlanIfcfg, c_wlanTemplate);
    sysroot.write(c_network, "NETWORKING=yes\nHOSTNAME=panel\n");
    ASSERT_TRUE(ns.run([&] {
        enter(254, "10.0.7.20");
        // The wired part keeps the addressing of both interfaces, so its mark goes up for wlan0
        // too.
        EXPECT_TRUE(page->wired().interfacesDirty());
        press(71);
        EXPECT_FALSE(page->wired().interfacesDirty());
        // Exactly 4: the restart touches the Wi-Fi transport and leaves the wired one, bit 2,
        // alone.
        EXPECT_EQ(page->context().transportRestartMask(), 4u);
    }));
    const std::string file = sysroot.read(c_wlanIfcfg);
    EXPECT_NE(file.find("IPADDR=10.0.7.20\n"), std::string::npos) << file;
    EXPECT_NE(file.find("NETMASK=255.255.255.0\n"), std::string::npos) << file;
    EXPECT_NE(file.find("GATEWAY=10.0.7.1\n"), std::string::npos) << file;
    // Only the wireless interface was changed: the wired transport stays.
    EXPECT_TRUE(record.with("link down ").empty());
    page->periodicCheckNetwork();
    EXPECT_EQ(record.with("link down "), (Lines { "4" }));
}

TEST_F(SetupNetworkWireless, InWepModeTheTransmitKeyIsRefreshedEveryEighthCheck)
{
    sysroot.write(c_wlanIfcfg, c_wlanTemplate);
    press(354);
    press(356);
    // Two presses lead from index 0 to 2, which iwconfig, counting keys from 1, calls [3].
    press(673);
    press(673);
    press(736);
    ASSERT_EQ(security->getWepKeyIndex(), 2);
    // The saved settings' transport restart comes first.
    page->periodicCheckNetwork();
    page->periodicCheckNetwork();
    // Nine checks refresh the key at two of them, eight checks apart; one more than eight is
    // needed to see the second.
    for (int check = 0; check < 9; ++check)
        page->updateWiFiLinkStatus();
    EXPECT_EQ(actions("/sbin/iwconfig wlan0 key [3]"), 2u) << sysroot.read("/var/log/hostActions.log");
    // One more step leads from WEP to WPA-PSK. The count of key commands then has to stay at 2
    // through nine further checks.
    press(354);
    press(356);
    press(736);
    ASSERT_EQ(security->getSimpleMode(), WirelessSecurity::WpaPsk);
    page->periodicCheckNetwork();
    page->periodicCheckNetwork();
    for (int check = 0; check < 9; ++check)
        page->updateWiFiLinkStatus();
    EXPECT_EQ(actions("/sbin/iwconfig wlan0 key"), 2u);
}

TEST_F(SetupNetworkWireless, TheRestartAfterStandbyRunsWithoutWaitingAndRenewsOnlyADhcpLease)
{
    page->restartWiFi();
    // Module, wait and interface start are one shell line, so the four seconds pass in the shell
    // and not in the page.
    EXPECT_EQ(actions("modprobe sdp300;sleep 4;ifup wlan0"), 1u) << sysroot.read("/var/log/hostActions.log");
    // The interface is not on DHCP, the case in which there is no lease to renew.
    EXPECT_FALSE(page->wireless().isWirelessDhcp());
}

// The survey's chosen access point fills the security popup; its save
// writes a supplicant file that a real wpa_supplicant takes.
class SetupNetworkSurveySupplicant : public SetupNetworkWireless {
protected:
    void SetUp() override
    {
        SetupNetworkWireless::SetUp();
        if (!ns.ok())
            return;
        // A wired veth link is enough for the supplicant, which is started with its wired driver;
        // no radio is needed.
        ASSERT_TRUE(ns.ip({ "link", "add", "eth0", "type", "veth", "peer", "name", "eth0p" }));
        ASSERT_TRUE(ns.ip({ "link", "set", "eth0", "up" }));
    }
    // Asks the running supplicant for one value of a network through its control socket, so the
    // test sees what was parsed and not what was written.
    std::string get(int id, const char* key)
    {
        return wpaCliGetNetwork(sysroot, kvSysPath(WirelessSecurity::c_controlDirectory), "eth0", id, key);
    }
    NetNamespace ns;
};

TEST_F(SetupNetworkSurveySupplicant, TheChosenNetworkIsWhatTheSupplicantGets)
{
    NETNS_OR_SKIP(ns);
    if (!std::filesystem::exists("/sbin/wpa_supplicant") || !std::filesystem::exists("/sbin/wpa_cli"))
        GTEST_SKIP() << "wpa_supplicant is not installed (tools/deps/net.txt)";
    std::ifstream recorded(std::string(ZEV_TEST_DATA) + "/scan_results.txt");
    std::stringstream scan;
    scan << recorded.rdbuf();
    // The recorded scan is put where the survey's collector reads its results.
    sysroot.write("/var/run/wpa_scandata", scan.str());
    press(739);
    ASSERT_NE(page->wireless().siteSurvey(), nullptr);
    // The collector's first scan lists the recorded access points.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The collector works in the background, so the list is polled until the 8 recorded access
    // points are there or 60 seconds have passed.
    while (page->wireless().siteSurvey()->elements().size() < 8 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(page->wireless().siteSurvey()->elements().size(), 8u);
    page->wireless().siteSurvey()->updateScreen();
    int row = -1;
    // The order of the list is not assumed. Each row takes five text addresses from 740 on, so row
    // 2 has its name at 750.
    for (int r = 0; r < 10 && row < 0; ++r)
        if (texts(740 + 5 * r).back() == "Home")
            row = r;
    ASSERT_GE(row, 0);
    // As a channel a row takes one number, not five: row 2 is pressed at 742.
    press(static_cast<uint16_t>(740 + row));
    EXPECT_EQ(std::string(page->wireless().siteSurvey()->getSelectedAP().ssid.c_str()), "Home");
    record.clear();
    // Hands the chosen access point to the security popup, which takes over name and mode; just
    // the phrase is left to type.
    press(793);
    EXPECT_EQ(record.count("attach __wirelessSecuritySimple@"), 1u);
    EXPECT_EQ(texts(630).back(), "Home");
    EXPECT_EQ(security->getSimpleMode(), WirelessSecurity::WpaPsk);
    enter(631, "chosen phrase");
    press(736);
    EXPECT_STREQ(page->wireless().wirelessConfig().essid, "Home");

    auto supplicant = KvChildProcess::spawn(ns.exec({ "/sbin/wpa_supplicant", "-D", "wired", "-i", "eth0", "-c",
        sysroot.path(WirelessSecurity::c_configFile), "-f", sysroot.path("/var/log/wpa.log") }));
    ASSERT_TRUE(supplicant);
    // The supplicant makes this socket once it can answer, so its appearance is what the loop
    // waits for.
    const std::string socket = kvSysPath(WirelessSecurity::c_controlDirectory) + "/eth0";
    const auto started = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(socket) && std::chrono::steady_clock::now() < started)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(std::filesystem::exists(socket)) << sysroot.read("/var/log/wpa.log");
    // The supplicant numbers networks from 0 in the order of the file, so 2 is the third block. It
    // returns a name set as text with its quotes.
    EXPECT_EQ(get(2, "ssid"), "\"Home\"");
    EXPECT_EQ(get(2, "key_mgmt"), "WPA-PSK");
    EXPECT_EQ(get(2, "disabled"), "0");
    supplicant->kill();
    page->checkChannelInput(0, 71, 1, nullptr);
    EXPECT_EQ(page->wireless().siteSurvey(), nullptr);
}

} // namespace

// An announced host name and system number, and what should be in the settings after the entry was
// picked.
struct MasterPickRow {
    const char* name;
    const char* host;
    uint32_t systemNumber;
    bool stored;
    const char* masterIp;
};

class SetupNetworkMasterList : public SetupNetworkPage, public testing::WithParamInterface<MasterPickRow> { };

TEST_P(SetupNetworkMasterList, APickedMasterBecomesTheUrlMasterAndClosesTheList)
{
    const MasterPickRow& row = GetParam();
    settings.setMasterIp("10.0.0.9");
    settings.setMasterSystem(7);
    // Mode 0 before the pick, so the change to mode 2, a master given by address, can be seen.
    settings.setMasterMode(0);
    press(1290);
    ASSERT_NE(page->master().masterScan(), nullptr);
    // Entered by hand as if it had been announced, so the test needs no master on the network.
    page->master().masterScan()->addMaster("00:60:9f:00:00:01", row.host, "192.168.1.50", "NX-2200", row.systemNumber);
    record.clear();
    // The first entry of the list. Picking it also ends the scan and closes the popup, seen as a
    // flip without a name.
    press(1301);
    EXPECT_EQ(page->master().masterScan(), nullptr);
    EXPECT_EQ(record.with("flip "), (Lines { "" }));
    const LocalRecord now = settings.snapshot();
    EXPECT_EQ(std::string(now.masterIp.c_str()), row.masterIp);
    // The number is cut to 16 bits: 0x10002 is stored as 2.
    EXPECT_EQ(now.masterSystem, row.stored ? uint16_t(row.systemNumber & 0xFFFF) : 7);
    EXPECT_EQ(now.masterMode, row.stored ? 2 : 0);
    EXPECT_EQ(record.with("link settings ").empty(), !row.stored);
}

// The ending ".invalid" is reserved and resolves nowhere, so that row does not depend on the
// network.
INSTANTIATE_TEST_SUITE_P(Rows, SetupNetworkMasterList,
    // An announced name that does not lead to the master's address gives
    // way to the address: no text from the network becomes the master.
    testing::Values(MasterPickRow { "Address", "192.168.1.50", 1, true, "192.168.1.50" },
        MasterPickRow { "UnresolvedName", "master.invalid", 0x10002, true, "192.168.1.50" },
        MasterPickRow { "CommandInName", "a;reboot", 3, true, "192.168.1.50" },
        MasterPickRow { "LineBreakInName", "m\nreboot", 3, true, "192.168.1.50" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SetupNetworkPage, TheMasterListClosesOnAnEmptyEntryOrTheApply)
{
    settings.setMasterIp("10.0.0.9");
    // With no list open, the key of an entry does nothing.
    press(1305);
    EXPECT_TRUE(record.with("flip ").empty());
    press(1290);
    ASSERT_NE(page->master().masterScan(), nullptr);
    // A key beyond the found masters closes the list and leaves the stored master as it was.
    press(1320);
    EXPECT_EQ(page->master().masterScan(), nullptr);
    EXPECT_EQ(std::string(settings.snapshot().masterIp.c_str()), "10.0.0.9");
    // Pressing the button twice leaves the list open; it does not work as a switch.
    press(1290);
    press(1290);
    ASSERT_NE(page->master().masterScan(), nullptr);
    press(71);
    EXPECT_EQ(page->master().masterScan(), nullptr);
}

TEST_F(SetupNetworkWireless, TheWifiSummaryIsTheWirelessAddressMaskGatewayAndNetworkName)
{
    NetNamespace ns;
    NETNS_OR_SKIP(ns);
    ASSERT_TRUE(ns.ip({ "link", "add", "wlan0", "type", "veth", "peer", "name", "wlan0p" }));
    // The address is set on the interface as well as in the file, so both sources agree.
    ASSERT_TRUE(ns.ip({ "addr", "add", "192.168.5.20/24", "dev", "wlan0" }));
    sysroot.write(c_wlanIfcfg,
        "DEVICE=wlan0\nONBOOT=yes\nBOOTPROTO=static\nIPADDR=192.168.5.20\nNETMASK=255.255.255.0\n"
        "BROADCAST=\nNETWORK=\nGATEWAY=192.168.5.1\nESSID=\nAUTH=\nWEP=\nKEY1=\nKEY2=\nKEY3=\nKEY4=\nSEC=\n"
        "DEFAULTKEY=\n");
    GfString text;
    bool answered = false;
    // Asked through the setup object, inside the namespace where wlan0 has its address.
    ASSERT_TRUE(ns.run([&] { answered = setup->setupApiGetWifiInformation(text); }));
    ASSERT_TRUE(answered);
    const std::string summary = text.c_str();
    // The gateway comes from the routing table, which this namespace lacks.
    EXPECT_EQ(summary.rfind("192.168.5.20,255.255.255.0,", 0), 0u) << summary;
    // Four commas mean five fields: an empty field keeps its place, so a reader can go by
    // position.
    EXPECT_EQ(std::count(summary.begin(), summary.end(), ','), 4) << summary;
}

TEST_F(SetupNetworkPage, WithoutWifiTheSummaryIsEmpty)
{
    addWired();
    GfString text = "kept";
    EXPECT_FALSE(setup->setupApiGetWifiInformation(text));
    // Without Wi-Fi the answer is false and the caller's text is left untouched, not cleared.
    EXPECT_EQ(std::string(text.c_str()), "kept");
}
