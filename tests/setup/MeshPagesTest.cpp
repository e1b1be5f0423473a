// The mesh settings page and the mesh site survey against a recording radio:
// networks listed per channel, aged after four missed scans, selected,
// sorted and scrolled; a connect that stores the network's own extended PAN
// id; the statistics popup starting and stopping the radio's survey; the
// AES key's use and the keyboard entries; and the network page handing its
// mesh channels on.
#include "setup/MeshInterface.h"

#include "base/TimerManager.h"
#include "core/App.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "setup/NetworkTestHost.h"
#include "setup/Setup.h"
#include "setup/SetupNetwork.h"
#include "setup/SiteSurveyMesh.h"
#include "setup/VorpSetupMasterLink.h"
#include "setup/mesh/MeshRadio.h"
#include "setup/mesh/VorpMeshRadio.h"
#include "support/FakePhal.h" // tests/phal
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

uint64_t stoppedClock()
{
    return 0;
}

// What the radio reports, set by the test; what the pages ask of it goes
// into the record ("radio stats 1", "radio scan", "radio settings 8").
class FakeMeshRadio : public MeshRadio {
public:
    explicit FakeMeshRadio(SetupRecord& record)
        : m_record(record)
    {
    }
    bool hasTransport() override { return transport; }
    bool hasRadio() override { return radio; }
    Status status() override { return values; }
    bool statisticsRunning() override { return statistics; }
    bool networkScanRunning() override { return scanning; }
    void enableStatistics(bool on) override
    {
        statistics = on;
        m_record.add(std::string("radio stats ") + (on ? "1" : "0"));
    }
    void startNetworkScan() override
    {
        networks.clear();
        m_record.add("radio scan");
    }
    bool networkEntry(int index, Network& out) override
    {
        if (index < 0 || index >= static_cast<int>(networks.size()))
            return false;
        out = networks[static_cast<size_t>(index)];
        return true;
    }
    void updateTransportSettings(uint32_t mask) override { m_record.add("radio settings " + std::to_string(mask)); }

    bool transport = true;
    bool radio = true;
    bool statistics = false;
    bool scanning = false;
    Status values;
    std::vector<Network> networks;

private:
    SetupRecord& m_record;
};

class MeshPage : public SysRootTest {
protected:
    void SetUp() override
    {
        setup = std::make_unique<::Setup>(host, settings, timers, SetupServices::of(*App::getInstance()));
        auto fake = std::make_unique<FakeMeshRadio>(record);
        radio = fake.get();
        page = std::make_unique<MeshInterface>(*setup, nullptr, std::move(fake), timers);
    }
    void TearDown() override
    {
        page.reset();
        setup.reset();
    }
    void press(uint16_t channel)
    {
        page->checkChannelInput(0, channel, 1);
        page->checkChannelInput(0, channel, 0);
    }
    SiteSurveyMesh& openSurvey()
    {
        press(788);
        host.m_shownPopups.insert(SiteSurveyMesh::c_popupName);
        return *page->siteSurvey();
    }
    // One finished scan that found these networks.
    void scan(const std::vector<MeshRadio::Network>& found)
    {
        radio->networks = found;
        page->siteSurvey()->timerDone(SiteSurveyMesh::c_updateTimerId);
    }
    Lines texts(uint32_t address) { return record.with("cmd ^TXT-" + std::to_string(address) + ",0,"); }
    std::string lastText(uint32_t address)
    {
        const Lines all = texts(address);
        return all.empty() ? "<none>" : all.back();
    }
    std::string lastEnable(uint32_t address)
    {
        const Lines all = record.with("cmd ^ENA-" + std::to_string(address) + ",");
        return all.empty() ? "<none>" : all.back();
    }
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (const ScanElementMesh& entry : page->siteSurvey()->elements())
            out.push_back(std::string(entry.extPanId.c_str()) + "/" + std::to_string(entry.channel));
        return out;
    }
    // The extended PAN ids of the rows shown by the last drawing.
    std::vector<std::string> rows()
    {
        std::vector<std::string> out;
        for (uint32_t row = 0; row < 10; ++row) {
            const std::string text = lastText(740 + 5 * row);
            if (!text.empty() && text != "<none>")
                out.push_back(text);
        }
        return out;
    }

    SetupRecord record;
    NetworkTestHost host { record };
    LocalInfo settings;
    TimerManager timers { stoppedClock };
    std::unique_ptr<::Setup> setup;
    FakeMeshRadio* radio = nullptr;
    std::unique_ptr<MeshInterface> page;
};

MeshRadio::Network net(const char* id, int channel, bool flag = false)
{
    return MeshRadio::Network { id, channel, flag };
}

TEST_F(MeshPage, ANetworkOnTwoChannelsIsListedTwice)
{
    openSurvey();
    scan({ net("RBV00001", 11), net("RBV00001", 15), net("RBV00002", 11) });
    EXPECT_EQ(names(), (std::vector<std::string> { "RBV00001/11", "RBV00001/15", "RBV00002/11" }));
    // The rows show the id alone, never the key's channel byte.
    EXPECT_EQ(rows(), (std::vector<std::string> { "RBV00001", "RBV00001", "RBV00002" }));
    EXPECT_EQ(lastText(741), "11");
    EXPECT_EQ(lastText(746), "15");
}

// The scan that finds a network ages it too: it leaves with the third scan
// after that one that misses it.
TEST_F(MeshPage, ANetworkMissingFromThreeFurtherScansLeavesAndComesBackFresh)
{
    openSurvey();
    scan({ net("RBV00001", 11), net("RBV00002", 12) });
    for (int missed = 1; missed <= 2; ++missed) {
        scan({ net("RBV00002", 12) });
        ASSERT_EQ(names().size(), 2u) << "after " << missed << " missed scans";
    }
    scan({ net("RBV00002", 12) });
    EXPECT_EQ(names(), (std::vector<std::string> { "RBV00002/12" }));
    scan({ net("RBV00001", 11) });
    const std::vector<ScanElementMesh> list = page->siteSurvey()->elements();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].lifetime, 3) << "aged once by the scan that found it again";
}

TEST_F(MeshPage, ARunningScanIsReadOnAndNotRestarted)
{
    openSurvey();
    radio->scanning = true;
    radio->networks = { net("RBV00001", 11) };
    record.clear();
    page->siteSurvey()->timerDone(SiteSurveyMesh::c_updateTimerId);
    radio->networks.push_back(net("RBV00002", 12));
    page->siteSurvey()->timerDone(SiteSurveyMesh::c_updateTimerId);
    EXPECT_EQ(record.count("radio scan"), 0u);
    EXPECT_EQ(names().size(), 2u);
}

TEST_F(MeshPage, TheSurveyStopsOnceItsPopupIsClosed)
{
    SiteSurveyMesh& survey = openSurvey();
    EXPECT_TRUE(survey.isTimerRunning(SiteSurveyMesh::c_updateTimerId));
    host.m_shownPopups.clear();
    survey.timerDone(SiteSurveyMesh::c_updateTimerId);
    EXPECT_FALSE(survey.isTimerRunning(SiteSurveyMesh::c_updateTimerId));
    EXPECT_EQ(record.count("radio scan"), 0u);
}

TEST_F(MeshPage, WithoutATransportTheSurveyOnlyRedraws)
{
    openSurvey();
    radio->transport = false;
    scan({ net("RBV00001", 11) });
    EXPECT_TRUE(names().empty());
    EXPECT_EQ(record.count("radio scan"), 0u);
}

struct SelectRow {
    const char* name;
    std::vector<uint16_t> presses;
    const char* selected; // "" for none
};

class MeshSelect : public MeshPage, public testing::WithParamInterface<SelectRow> { };

TEST_P(MeshSelect, RowPressesMoveTheSelection)
{
    SiteSurveyMesh& survey = openSurvey();
    scan({ net("RBV00001", 11), net("RBV00002", 12), net("RBV00003", 13) });
    for (uint16_t channel : GetParam().presses)
        press(channel);
    const ScanElementMesh selected = survey.getSelectedNetwork();
    EXPECT_EQ(std::string(selected.extPanId.c_str()), GetParam().selected);
    int marked = 0;
    for (const ScanElementMesh& entry : survey.elements())
        marked += entry.selected ? 1 : 0;
    EXPECT_EQ(marked, *GetParam().selected ? 1 : 0);
    EXPECT_EQ(lastEnable(793), *GetParam().selected ? "1" : "0");
}

INSTANTIATE_TEST_SUITE_P(Rows, MeshSelect,
    testing::Values(SelectRow { "First", { 740 }, "RBV00001" }, SelectRow { "SameTwice", { 741, 741 }, "" },
        SelectRow { "Moves", { 740, 742 }, "RBV00003" }, SelectRow { "BackAgain", { 740, 742, 740 }, "RBV00001" },
        SelectRow { "EmptyRow", { 745 }, "" }),
    [](const auto& info) { return std::string(info.param.name); });

struct SortRow {
    const char* name;
    std::vector<uint16_t> presses;
    std::vector<std::string> order;
    const char* indicator; // the shown sort indicator
};

class MeshSort : public MeshPage, public testing::WithParamInterface<SortRow> { };

TEST_P(MeshSort, ColumnsSortAndReverse)
{
    SiteSurveyMesh& survey = openSurvey();
    scan({ net("RBV00002", 25, true), net("RBV00003", 11, false), net("RBV00001", 18, true) });
    for (int i = 0; i < 3; ++i)
        scan({ net("RBV00002", 25, true), net("RBV00003", 11, false), net("RBV00001", 18, true) });
    press(751);
    for (uint16_t channel : GetParam().presses)
        press(channel);
    EXPECT_EQ(survey.firstRow(), 0) << "a sort returns to the first row";
    EXPECT_EQ(rows(), GetParam().order);
    EXPECT_EQ(record.with("cmd ^SHO-").back(), GetParam().indicator);
}

INSTANTIATE_TEST_SUITE_P(Columns, MeshSort,
    testing::Values(SortRow { "Name", { 754 }, { "RBV00003", "RBV00002", "RBV00001" }, "794,1" },
        SortRow { "Channel", { 755 }, { "RBV00003", "RBV00001", "RBV00002" }, "795,1" },
        SortRow { "ChannelTwice", { 760, 760 }, { "RBV00002", "RBV00001", "RBV00003" }, "795,1" },
        SortRow { "Flag", { 756 }, { "RBV00003", "RBV00001", "RBV00002" }, "796,1" },
        SortRow { "FlagTwice", { 761, 761 }, { "RBV00002", "RBV00001", "RBV00003" }, "796,1" },
        SortRow { "NewColumnAscends", { 754, 755 }, { "RBV00003", "RBV00001", "RBV00002" }, "795,1" }),
    [](const auto& info) { return std::string(info.param.name); });

struct ScrollRow {
    const char* name;
    int downs;
    int ups;
    const char* down; // 791
    const char* up; // 790
};

class MeshScroll : public MeshPage, public testing::WithParamInterface<ScrollRow> { };

TEST_P(MeshScroll, TwelveNetworksEnableTheButtons)
{
    openSurvey();
    std::vector<MeshRadio::Network> found;
    for (int i = 0; i < 12; ++i)
        found.push_back(net(("RBV000" + std::to_string(10 + i)).c_str(), 11));
    scan(found);
    for (int i = 0; i < GetParam().downs; ++i)
        press(751);
    for (int i = 0; i < GetParam().ups; ++i)
        press(750);
    EXPECT_EQ(lastEnable(791), GetParam().down);
    EXPECT_EQ(lastEnable(790), GetParam().up);
}

INSTANTIATE_TEST_SUITE_P(Scrolls, MeshScroll,
    testing::Values(ScrollRow { "Top", 0, 0, "1", "0" }, ScrollRow { "OneDown", 1, 0, "1", "1" },
        ScrollRow { "TwoDown", 2, 0, "0", "1" }, ScrollRow { "BackUp", 2, 2, "1", "0" },
        ScrollRow { "UpAtTopStays", 0, 3, "1", "0" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeshPage, ConnectStoresTheCleanExtendedPanId)
{
    settings.setMeshUseAESKey(true);
    settings.setMeshAESKey("01:02:03:04:05:06:07:08:09:0A:0B:0C:0D:0E:0F:10");
    openSurvey();
    scan({ net("RBV00007", 20) });
    press(740);
    record.clear();
    press(753);
    const LocalRecord stored = settings.snapshot();
    EXPECT_EQ(std::string(stored.meshExtPanId.c_str()), "RBV00007");
    EXPECT_EQ(stored.meshExtPanId.size(), 8u) << "no channel byte";
    EXPECT_FALSE(stored.meshUseAESKey);
    EXPECT_TRUE(stored.meshAESKey.empty());
    EXPECT_EQ(record.count("radio settings 8"), 1u);
    EXPECT_EQ(record.count("hide __siteSurveyMesh"), 1u);
}

TEST_F(MeshPage, ConnectWithoutASelectionDoesNothing)
{
    settings.setMeshExtPanId("RBV00001");
    openSurvey();
    scan({ net("RBV00007", 20) });
    record.clear();
    press(753);
    EXPECT_EQ(std::string(settings.snapshot().meshExtPanId.c_str()), "RBV00001");
    EXPECT_TRUE(record.lines().empty());
}

TEST_F(MeshPage, SurveyChannelsWithoutASurveyDoNothing)
{
    for (uint16_t channel : { 740, 749, 750, 751, 752, 753, 754, 755, 756, 759, 760, 761, 789 })
        press(channel);
    EXPECT_TRUE(record.lines().empty());
}

TEST_F(MeshPage, OpeningTheSurveyReplacesTheOldOne)
{
    openSurvey();
    scan({ net("RBV00007", 20) });
    record.clear();
    press(739);
    EXPECT_TRUE(page->siteSurvey()->elements().empty());
    EXPECT_EQ(record.count("cmd ^SHO-792,0"), 1u);
    EXPECT_EQ(record.count("attach __siteSurveyMesh@"), 1u);
}

TEST_F(MeshPage, TheStatisticsPopupRunsTheRadiosSurvey)
{
    radio->values.channel = 15;
    radio->values.parentId = 0x1a2b;
    radio->values.latency = 42;
    radio->values.parentLink = 200;
    radio->values.gatewayLink = 180;
    radio->values.gatewayLinkSamples = 70;
    host.m_shownPopups.insert(MeshInterface::c_statisticsPopup);
    page->timerDone(MeshInterface::c_statisticsTimerId);
    EXPECT_EQ(record.count("radio stats 1"), 1u);
    EXPECT_EQ(lastText(453), "15");
    EXPECT_EQ(lastText(454), "1A2B");
    EXPECT_EQ(lastText(455), "42");
    EXPECT_EQ(record.with("lvl 130=").back(), "200");
    EXPECT_EQ(record.with("lvl 131=").back(), "180");
    EXPECT_EQ(record.with("lvl 132=").back(), "24") << "4 x 70 modulo 256";
    page->timerDone(MeshInterface::c_statisticsTimerId);
    EXPECT_EQ(record.count("radio stats 1"), 1u) << "a running survey is not started again";
    host.m_shownPopups.clear();
    page->timerDone(MeshInterface::c_statisticsTimerId);
    EXPECT_EQ(record.count("radio stats 0"), 1u);
}

TEST_F(MeshPage, ClosedStatisticsLeaveARunningNetworkScanAlone)
{
    radio->scanning = true;
    page->timerDone(MeshInterface::c_statisticsTimerId);
    EXPECT_TRUE(record.with("radio stats").empty());
}

struct AesUseRow {
    const char* name;
    int toggles;
    bool used;
};

class MeshAesUse : public MeshPage, public testing::WithParamInterface<AesUseRow> { };

TEST_P(MeshAesUse, TogglingEnablesTheKeyFieldAndReapplies)
{
    for (int i = 0; i < GetParam().toggles; ++i)
        press(786);
    EXPECT_EQ(settings.snapshot().meshUseAESKey, GetParam().used);
    EXPECT_EQ(lastEnable(451), GetParam().used ? "1" : "0");
    EXPECT_EQ(record.with("ch 786=").back(), GetParam().used ? "1" : "0");
    EXPECT_EQ(record.count("radio settings 8"), static_cast<size_t>(GetParam().toggles));
}

INSTANTIATE_TEST_SUITE_P(Toggles, MeshAesUse,
    testing::Values(AesUseRow { "On", 1, true }, AesUseRow { "Off", 2, false }, AesUseRow { "OnAgain", 3, true }),
    [](const auto& info) { return std::string(info.param.name); });

struct EntryRow {
    const char* name;
    uint16_t channel;
    const char* mask;
    const char* keyboard;
    const char* typed;
    const char* extPanId;
    const char* aesKey;
};

class MeshEntry : public MeshPage, public testing::WithParamInterface<EntryRow> { };

TEST_P(MeshEntry, KeyboardsStoreWhatIsTyped)
{
    settings.setMeshExtPanId("RBV00001");
    const EntryRow& row = GetParam();
    press(row.channel);
    EXPECT_EQ(record.with("cmd ^BIM-5,").back(), row.mask);
    EXPECT_EQ(host.keyboard, row.keyboard);
    record.clear();
    ASSERT_TRUE(host.type(row.typed));
    const LocalRecord stored = settings.snapshot();
    EXPECT_EQ(std::string(stored.meshExtPanId.c_str()), row.extPanId);
    EXPECT_EQ(std::string(stored.meshAESKey.c_str()), row.aesKey);
    // The key is never drawn.
    for (const std::string& line : record.lines())
        EXPECT_EQ(line.find("01:02"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Entries, MeshEntry,
    testing::Values(
        EntryRow { "ExtPanId", 791, "RBV00000", "__keyboard|RBV00001|Extended Pan Id", "RBV00042", "RBV00042", "" },
        EntryRow { "ExtPanIdControlBytes", 791, "RBV00000", "__keyboard|RBV00001|Extended Pan Id",
            "RBV\n0\x01"
            "0042X",
            "RBV00042", "" },
        EntryRow { "AesKey", 787, "00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00", "__keyboardPrivate||Mesh AES Key",
            "01:02:03:04:05:06:07:08:09:0A:0B:0C:0D:0E:0F:10", "RBV00001",
            "01:02:03:04:05:06:07:08:09:0A:0B:0C:0D:0E:0F:10" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeshPage, ThePageShowsTheRadioAndMasksTheKey)
{
    settings.setMeshExtPanId("RBV00009");
    settings.setMeshAESKey("01:02:03:04:05:06:07:08:09:0A:0B:0C:0D:0E:0F:10");
    radio->values.channel = 20;
    radio->values.panId = 0xbeef;
    radio->values.gatewayIp = "10.1.2.3";
    radio->values.firmwareVersion = "4.7.2";
    page->update(0);
    EXPECT_EQ(lastText(453), "20");
    EXPECT_EQ(lastText(456), "BEEF");
    EXPECT_EQ(lastText(484), "10.1.2.3");
    EXPECT_EQ(lastText(452), "RBV00009");
    EXPECT_EQ(lastText(451), "********");
    EXPECT_EQ(lastText(450), "4.7.2");
    EXPECT_EQ(lastText(457), "00:00:00:00:00:00:00:00");
    EXPECT_EQ(record.count("radio settings 8"), 1u);
    record.clear();
    page->update(787);
    EXPECT_EQ(record.count("radio settings 8"), 0u) << "only 0, 790 and 791 re-apply";
}

TEST(MeshRadioText, ExtendedPanIdKeepsPrintableCharactersUpToTheNul)
{
    const char raw[8] = { 'R', 'B', 'V', '\x01', '0', ' ', '7', '\0' };
    EXPECT_EQ(VorpMeshRadio::cleanExtPanId(raw, sizeof raw), "RBV07");
    const char full[8] = { 'R', 'B', 'V', '0', '0', '0', '0', '1' };
    EXPECT_EQ(VorpMeshRadio::cleanExtPanId(full, sizeof full), "RBV00001");
    EXPECT_EQ(VorpMeshRadio::cleanExtPanId(nullptr, 8), "");
}

// The control link's mesh radio, as the program's.
std::unique_ptr<MeshRadio> meshRadio()
{
    return std::make_unique<VorpMeshRadio>();
}

// The network page on a platform with a mesh radio.
class MeshPhal : public FakePhal {
public:
    bool supportsZigbee() override { return true; }
};

class MeshNetworkPage : public SysRootTest {
protected:
    void SetUp() override
    {
        PHALKeeper::getInstance()->setPhal(&phal);
        setup = std::make_unique<::Setup>(host, settings, timers, SetupServices::of(*App::getInstance()));
        page = std::make_unique<SetupNetwork>(*setup, std::make_unique<VorpSetupMasterLink>(linkServices), nullptr,
            meshRadio, timers, App::getInstance()->sipUserAgentRef());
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

    SetupRecord record;
    NetworkTestHost host { record };
    LocalInfo settings;
    MeshPhal phal;
    VorpPanelServices linkServices;
    TimerManager timers { stoppedClock };
    std::unique_ptr<::Setup> setup;
    std::unique_ptr<SetupNetwork> page;
};

TEST_F(MeshNetworkPage, TheMeshChannelsReachTheMeshPage)
{
    ASSERT_NE(page->meshInterface(), nullptr);
    press(788);
    EXPECT_EQ(record.count("attach __siteSurveyMesh@"), 1u);
    ASSERT_NE(page->meshInterface()->siteSurvey(), nullptr);
    press(786);
    EXPECT_TRUE(settings.snapshot().meshUseAESKey) << "toggled once for press and release";
    press(791);
    EXPECT_EQ(host.keyboard, "__keyboard||Extended Pan Id");
    ASSERT_TRUE(host.type("RBV00005"));
    EXPECT_EQ(std::string(settings.snapshot().meshExtPanId.c_str()), "RBV00005");
}

TEST_F(MeshNetworkPage, ThePageShowsTheMeshSurveyKey)
{
    page->updateScreen(0);
    EXPECT_GE(record.count("cmd ^SHO-799,1"), 1u);
    EXPECT_EQ(record.count("cmd ^SHO-799,0"), 0u);
}

TEST(MeshNetworkPageless, NoRadioNoMeshPage)
{
    TempSysRoot root;
    FakePhal phal;
    PHALKeeper::getInstance()->setPhal(&phal);
    SetupRecord record;
    NetworkTestHost host { record };
    LocalInfo settings;
    VorpPanelServices linkServices;
    TimerManager timers { stoppedClock };
    {
        ::Setup setup(host, settings, timers, SetupServices::of(*App::getInstance()));
        SetupNetwork page(setup, std::make_unique<VorpSetupMasterLink>(linkServices), nullptr, meshRadio, timers,
            App::getInstance()->sipUserAgentRef());
        EXPECT_EQ(page.meshInterface(), nullptr);
        // Nor a key that would open its survey.
        page.updateScreen(0);
        EXPECT_GE(record.count("cmd ^SHO-799,0"), 1u);
        EXPECT_EQ(record.count("cmd ^SHO-799,1"), 0u);
    }
    PHALKeeper::getInstance()->setPhal(nullptr);
}

} // namespace
