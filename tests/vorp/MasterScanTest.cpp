// The master-scan list: list positions, updates in place, keys, the blank
// element, the host-name check, cleaned texts, and the scanner it keeps
// running.
#include "VorpPanelTestServices.h"
#include "support/TempSysRoot.h"

#include "kv/kvHost.h"
#include "vorp/MasterScan.h"
#include "vorp/ScanEvent.h"
#include "vorp/VORPManager.h"
#include "vorp/VorpScanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unistd.h>

namespace {

class MasterScanTest : public SysRootTest {
protected:
    void SetUp() override
    {
        // A port of its own, so the scanner's socket meets no other test's.
        services.localInfo.setMasterPort(uint16_t(20000 + ::getpid() % 20000));
        manager = std::make_unique<VORPManager>(services);
        scan = std::make_unique<MasterScan>(this, services, manager.get());
        // Building the list draws every row, so the log is emptied before the test begins.
        services.log.take();
    }
    // The list works on the manager's scanner until it is destroyed, so it has to go before the
    // manager.
    void TearDown() override
    {
        scan.reset();
        manager.reset();
    }

    std::vector<std::string> panel() { return services.log.starting("panel"); }
    // Takes the texts in the order mac, host, ip, while the event wants ip, mac, host. All are
    // plain strings, so a mix-up would still compile.
    void found(const char* mac, const char* host, const char* ip, const char* model, uint16_t system)
    {
        ScanEvent event(ScanEvent::ScanStatusMasterFound, system, ip, mac, host, model);
        scan->event(&event);
    }

    TestPanelServices services;
    std::unique_ptr<VORPManager> manager;
    std::unique_ptr<MasterScan> scan;
};

TEST(MasterScanDisplay, OpensWithAClearedListAndTheScannerRunning)
{
    TempSysRoot root;
    TestPanelServices services;
    // One above the port of the fixture's tests, wrapped into 20000 to 39999: process id 19999
    // gives them 39999 and this test 20000.
    services.localInfo.setMasterPort(uint16_t(20000 + (::getpid() + 1) % 20000));
    VORPManager manager(services);
    CallLog channels;
    ElementRecorder element(channels);
    services.channelDispatcher.setChannelCount(0, 1320);
    services.channelDispatcher.registerElement(&element, 0, 1301);
    // The channel is switched on beforehand, so that the list's clearing of it can be seen below.
    services.channelDispatcher.setChannelState(0, 1301, 1);
    {
        // The inner block ends the list while the manager lives on, so the scanner's thread can be
        // checked afterwards.
        MasterScan scan(nullptr, services, &manager);
        const auto commands = services.log.starting("panel");
        // Every row emptied, then the first says that none is found yet.
        ASSERT_EQ(commands.size(), 21u);
        // Twenty rows, 1301 to 1320, and one more text for the first make 21 commands. Index 19 is
        // therefore row 1320.
        EXPECT_EQ(commands.front(), "panel 0 ^TXT-1301,0,");
        EXPECT_EQ(commands[19], "panel 0 ^TXT-1320,0,");
        EXPECT_EQ(commands.back(), "panel 0 ^TXT-1301,0,No master found yet");
        EXPECT_EQ(channels.starting("channel").back(), "channel 0 1301 0");
        ASSERT_NE(manager.getScanner(), nullptr);
        EXPECT_TRUE(manager.getScanner()->hasThread());
    }
    EXPECT_FALSE(manager.getScanner()->hasThread()) << "the scanner outlived its list";
}

TEST_F(MasterScanTest, MastersTakeTheNextPositions)
{
    found("00:11:22:33:44:55", "hostA", "10.0.0.5", "NX-1", 1);
    found("00:11:22:33:44:66", "hostB", "10.0.0.6", "NX-2", 2);
    const auto commands = panel();
    ASSERT_EQ(commands.size(), 2u);
    // The row shows the host name as it was announced, although "hostA" does not resolve here. The
    // check of the name shows only in getScanElement.
    EXPECT_EQ(commands[0], "panel 0 ^TXT-1301,0,   1     NX-1\n00:11:22:33:44:55     10.0.0.5            hostA");
    EXPECT_EQ(commands[1].rfind("panel 0 ^TXT-1302,0,   2     NX-2\n", 0), 0u);
    EXPECT_TRUE(scan->hasMasterAt(1302));
    EXPECT_FALSE(scan->hasMasterAt(1303));
    // One below the first position must be refused as well, not only the free ones above.
    EXPECT_FALSE(scan->hasMasterAt(1300));
}

TEST_F(MasterScanTest, TheSameMasterAgainIsUpdatedInPlace)
{
    found("00:11:22:33:44:55", "hostA", "10.0.0.5", "NX-1", 1);
    services.log.take();
    found("00:11:22:33:44:55", "hostA", "10.0.0.5", "NX-1", 1);
    // The mac is already in the list and no text differs, so nothing is sent to the panel.
    EXPECT_TRUE(panel().empty()) << "an unchanged master was drawn again";
    // Same mac with another host name: row 1301 is drawn again and no second entry appears.
    found("00:11:22:33:44:55", "hostC", "10.0.0.5", "NX-1", 1);
    const auto commands = panel();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].rfind("panel 0 ^TXT-1301,0,", 0), 0u);
    EXPECT_NE(commands[0].find("hostC"), std::string::npos);
    EXPECT_EQ(scan->masterCount(), 1u);
}

// With the mac "Unknown" the address is the key. The full record from the same address has a mac
// of its own, so it becomes a second entry and is not merged.
TEST_F(MasterScanTest, APlainBlinkIsKeyedByItsAddress)
{
    found("Unknown", "Unknown", "10.0.0.5", "Unknown", 1);
    found("00:11:22:33:44:55", "hostA", "10.0.0.5", "NX-1", 1);
    EXPECT_EQ(scan->masterCount(), 2u);
    EXPECT_TRUE(scan->hasMasterAt(1302));
}

TEST_F(MasterScanTest, TwentyMastersAtMost)
{
    for (int i = 0; i < 21; ++i) {
        // The endings run from 10 to 30, which makes 21 different keys. The last one finds the
        // list full and is neither stored nor drawn.
        const std::string mac = "00:00:00:00:00:" + std::to_string(10 + i);
        found(mac.c_str(), "h", "10.0.0.1", "m", uint16_t(i));
    }
    EXPECT_EQ(scan->masterCount(), 20u);
    EXPECT_EQ(panel().size(), 20u);
    EXPECT_TRUE(scan->hasMasterAt(1320));
}

TEST_F(MasterScanTest, AnEmptyPositionGivesTheBlankElement)
{
    found("00:11:22:33:44:55", "hostA", "10.0.0.5", "NX-1", 1);
    found("00:11:22:33:44:66", "hostB", "10.0.0.6", "NX-2", 2);
    // Two masters fill 1301 and 1302, so 1305 is free and gives the "blank" texts with both
    // numbers 0.
    const MsScanElementTypeStruct e = scan->getScanElement(1305);
    EXPECT_EQ(e.mac, "blank");
    EXPECT_EQ(e.host, "blank");
    EXPECT_EQ(e.ip, "blank");
    EXPECT_EQ(e.model, "blank");
    EXPECT_EQ(e.systemNumber, 0u);
    EXPECT_EQ(e.listAddress, 0u);
}

// A null resolvesTo leaves the name out of the host table, so the lookup fails.
struct HostCase {
    const char* name;
    const char* resolvesTo;
    const char* host;
};

class HostCheck : public MasterScanTest, public ::testing::WithParamInterface<HostCase> { };

TEST_P(HostCheck, TheHostAlwaysLeadsToTheMasterThatBlinked)
{
    const auto& c = GetParam();
    if (c.resolvesTo)
        services.hosts["hostA"] = kvInetAddr(c.resolvesTo);
    found("00:11:22:33:44:55", "hostA", "10.0.0.5", "NX-1", 3);
    const MsScanElementTypeStruct e = scan->getScanElement(1301);
    EXPECT_EQ(e.host, c.host);
    EXPECT_EQ(e.ip, "10.0.0.5");
    EXPECT_EQ(e.systemNumber, 3u);
    EXPECT_EQ(e.listAddress, 1301u);
}

INSTANTIATE_TEST_SUITE_P(MasterScan, HostCheck,
    ::testing::Values(HostCase { "ResolvesToItsAddress", "10.0.0.5", "hostA" },
        HostCase { "DoesNotResolve", nullptr, "10.0.0.5" }, HostCase { "ResolvesElsewhere", "10.0.0.99", "10.0.0.5" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MasterScanTest, TextsFromTheNetworkAreCleaned)
{
    found("00:11:22:33:44:55", "evil|^TXT-1,0,x\x01", "10.0.0.5", "model\n2", 1);
    const auto commands = panel();
    ASSERT_EQ(commands.size(), 1u);
    // Cuts off the command's own head, so that only the text built from the event is examined.
    const std::string text = commands[0].substr(std::string("panel 0 ^TXT-1301,0,").size());
    EXPECT_EQ(text.find('|'), std::string::npos);
    EXPECT_EQ(text.find('\x01'), std::string::npos);
    // The line break inside the model text must be gone, which leaves the one between the row's
    // two lines.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << "only the list's own line break";
    // The bar and the control character each become a question mark, while the caret and the
    // commas stay.
    EXPECT_NE(text.find("evil?^TXT-1,0,x?"), std::string::npos) << text;
    EXPECT_LE(text.size(), 119u);
}

TEST_F(MasterScanTest, OtherEventsChangeNothing)
{
    // The event is complete apart from its status, so only the status can keep it out of the list.
    ScanEvent error(ScanEvent::ScanStatusError, 1, "10.0.0.5", "00:11:22:33:44:55", "h", "m");
    scan->event(&error);
    ScanEvent odd(9, 1, "10.0.0.5", "00:11:22:33:44:55", "h", "m");
    scan->event(&odd);
    // Not a scan event at all: the list has to look at the kind before it reads any scan fields.
    ExtendedEvent media(Event::Extended, ExtendedEvent::MediaEvent);
    scan->event(&media);
    EXPECT_EQ(scan->masterCount(), 0u);
    EXPECT_TRUE(panel().empty());
}

} // namespace
