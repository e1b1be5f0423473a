/*
 * Feeds the information page chosen figures and reads back the texts it sends to the panel's
 * buttons. FiguredInfo overrides the page's queries for memory, storage, bulb time and clock,
 * TurnedPhal supplies rotation and model name, and the fixture fills panel settings and project
 * data. The page is registered with the setup object, so tests can call it directly, through the
 * setup interface or by a channel event. The expectations cover rounding, the order of the fields
 * and what happens once only.
 */
#include "setup/SetupInfo.h"

#include "resources/ProjectInfo.h"
#include "resources/VersionInfo.h"
#include "setup/PagedSetup.h"
#include "support/FakePhal.h" // tests/phal
#include "ui/panel/PanelSetup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
// 64 bits wide, so that products of several gigabytes do not overflow.
constexpr uint64_t c_mb = 1024 * 1024;

class TurnedPhal : public FakePhal {
public:
    int getRotation() override { return m_rotation; }
    const char* getModelName() override { return "QRB-8400i"; }
    int m_rotation = 0;
};

// The information page on figures the test chooses.
class FiguredInfo : public SetupInfo {
public:
    FiguredInfo(Setup& owner, const PanelSetup& panel)
        : SetupInfo(owner, panel)
    {
    }

    // 248 MB is shown as 256 MB; the 5 odd bytes of the free figure below are dropped, leaving 100
    // MB.
    uint64_t m_totalRam = 248 * c_mb;
    uint64_t m_availableRam = 100 * c_mb + 5;
    int64_t m_freeDisk = 300 * c_mb;
    int64_t m_totalDisk = 960 * c_mb;
    // One second short of two hours, which the page shows as 1: hours are cut, not rounded.
    int64_t m_bulbSeconds = 7199;
    bool m_clockSet = true;
    int m_panelStarts = 0;

protected:
    // The page asks for its figures through these virtual methods, so no test depends on the
    // machine it runs on.
    void memoryBytes(uint64_t& total, uint64_t& available) override
    {
        total = m_totalRam;
        available = m_availableRam;
    }
    void storageBytes(int64_t& freeBytes, int64_t& totalBytes) override
    {
        freeBytes = m_freeDisk;
        totalBytes = m_totalDisk;
    }
    int64_t bulbSeconds() override { return m_bulbSeconds; }
    // The answer says whether the clock could be used; on false the page logs no panel start and
    // tries again at its next refresh.
    bool recordResetTime() override { return m_clockSet; }
    GfString resetTimeText() override { return m_clockSet ? "12-27-2026 12:00:00" : ""; }
    void logPanelStart() override { ++m_panelStarts; }
};

class SetupInfoTest : public PagedSetupTest<TurnedPhal> {
protected:
    void SetUp() override
    {
        PagedSetupTest::SetUp();
        panel.screenWidth = 800;
        panel.screenHeight = 480;
        panel.screenRefresh = 60;
        panel.powerUpPage = "Home";
        panel.irEmit38 = 3;
        panel.irEmit455 = 4;
        panel.irUserPorts = { 11, 12, 0, 0, 0, 0, 0, 18 };
        *ProjectInfo::getInstance() = ProjectInfo();
        // The project data is a singleton shared by the tests, hence the reset just before; a
        // comment set by one test would otherwise show up in the next.
        ProjectInfo::getInstance()->jobName = "Lobby";
        auto made = std::make_unique<FiguredInfo>(*setup, panel);
        // The plain pointer is taken before ownership moves to the setup object and is good as
        // long as the page stays registered there.
        info = made.get();
        setup->pages[static_cast<size_t>(SetupPageId::Info)] = std::move(made);
    }
    std::string textOf(int address)
    {
        const std::string prefix = "cmd ^TXT-" + std::to_string(address) + ",0,";
        // A value that no text is expected to have, so "was not sent" differs from "was sent
        // empty". When a field is sent more than once the last text counts.
        std::string found = "<none>";
        for (const std::string& line : record.lines()) {
            if (line.compare(0, prefix.size(), prefix) == 0)
                found = line.substr(prefix.size());
        }
        return found;
    }

    PanelSetup panel;
    FiguredInfo* info = nullptr;
};

struct StorageRow {
    const char* name;
    int64_t totalMb;
    const char* text;
};

class SetupInfoStorage : public SetupInfoTest, public ::testing::WithParamInterface<StorageRow> { };

TEST_P(SetupInfoStorage, TheTotalIsRoundedUpTo64Mb)
{
    // The cast keeps the product signed, as m_totalDisk is.
    info->m_totalDisk = GetParam().totalMb * static_cast<int64_t>(c_mb);
    info->updateFileRam();
    EXPECT_EQ(textOf(29), GetParam().text);
}

// 961 MB goes up to 1024 (16 × 64) and 1025 to 1088 (17 × 64), while 1024 stays. 960 is 15 × 64
// already and still shows 1024, so it needs more than plain rounding. Zero stays zero instead of
// taking the first step.
INSTANTIATE_TEST_SUITE_P(Info, SetupInfoStorage,
    ::testing::Values(StorageRow { "ShortCardShowsItsFullSize", 960, "300 MB free of 1024 MB" },
        StorageRow { "JustAboveRoundsUp", 961, "300 MB free of 1024 MB" },
        StorageRow { "AWholeGigabyteStays", 1024, "300 MB free of 1024 MB" },
        StorageRow { "OneAboveTakesTheNextStep", 1025, "300 MB free of 1088 MB" },
        StorageRow { "AFailedQueryShowsZero", 0, "300 MB free of 0 MB" }),
    [](const ::testing::TestParamInfo<StorageRow>& row) { return std::string(row.param.name); });

TEST_F(SetupInfoTest, MemoryRoundsTheTotalButNeverTheFreeFigure)
{
    info->updateFileRam();
    EXPECT_EQ(textOf(28), "100 MB free of 256 MB");
    // Both figures are above 4 GB, so a byte count narrowed to 32 bits would show here. 6144 is a
    // multiple of 64 and stays as it is.
    info->m_totalRam = 6ull * 1024 * c_mb;
    info->m_availableRam = 5ull * 1024 * c_mb;
    info->updateFileRam();
    EXPECT_EQ(textOf(28), "5120 MB free of 6144 MB");
}

TEST_F(SetupInfoTest, AFailedFileSystemQueryShowsZeros)
{
    info->m_freeDisk = 0;
    info->m_totalDisk = 0;
    info->updateFileRam();
    // Total and free are both sent even when the query gave nothing, which replaces older figures.
    EXPECT_EQ(textOf(29), "0 MB free of 0 MB");
}

struct RotationRow {
    const char* name;
    int rotation;
    const char* width;
    const char* height;
    const char* text;
};

class SetupInfoRotation : public SetupInfoTest, public ::testing::WithParamInterface<RotationRow> { };

TEST_P(SetupInfoRotation, TurnedScreensSwapWidthAndHeight)
{
    phal.m_rotation = GetParam().rotation;
    info->updatePanelInfo();
    // The configured screen is 800 by 480; at 90 and 270 degrees the two change places, at 180
    // they do not.
    EXPECT_EQ(textOf(66), GetParam().width);
    EXPECT_EQ(textOf(67), GetParam().height);
    EXPECT_EQ(textOf(69), GetParam().text);
}

// \xB0 is the degree sign as a single byte. The blank after it also ends the escape, which would
// otherwise take in following hex digits.
INSTANTIATE_TEST_SUITE_P(Info, SetupInfoRotation,
    ::testing::Values(RotationRow { "Landscape", 0, "800", "480", "0\xB0 - Landscape" },
        RotationRow { "Portrait", 90, "480", "800", "90\xB0 - Portrait" },
        RotationRow { "UpsideDownHasNoWord", 180, "800", "480", "180\xB0" },
        RotationRow { "PortraitTheOtherWay", 270, "480", "800", "270\xB0 - Portrait" }),
    [](const ::testing::TestParamInfo<RotationRow>& row) { return std::string(row.param.name); });

TEST_F(SetupInfoTest, ThePanelGroupInItsOrder)
{
    info->updatePanelInfo();
    Lines addresses;
    for (const std::string& line : record.with("cmd ^TXT-"))
        addresses.push_back(line.substr(0, line.find(',')));
    // The list is compared whole, so a new field has to be entered at its place. The order is that
    // of sending, not of the numbers: 74 comes between 70 and 72.
    EXPECT_EQ(addresses,
        (Lines { "36", "61", "62", "63", "64", "65", "66", "67", "68", "69", "101", "102", "103", "104", "105", "106",
            "31", "70", "74", "72", "30" }));
    EXPECT_EQ(textOf(70), "38k: 3, 455k: 4");
    EXPECT_EQ(textOf(72), "11, 12, 0, 0, 0, 0, 0, 18");
    EXPECT_EQ(textOf(101), "Home");
    EXPECT_EQ(textOf(106), "SHUTDOWN");
}

TEST_F(SetupInfoTest, ThePanelStartIsLoggedOnceWithARealClock)
{
    info->updatePanelInfo();
    info->updatePanelInfo();
    // The page remembers that it logged the start; the second refresh sends the texts again but
    // logs nothing.
    EXPECT_EQ(info->m_panelStarts, 1);
    EXPECT_EQ(textOf(30), "12-27-2026 12:00:00");
}

TEST_F(SetupInfoTest, AClockIn1970ShowsNoResetTimeAndLogsNoStart)
{
    info->m_clockSet = false;
    info->updatePanelInfo();
    EXPECT_EQ(textOf(30), "");
    EXPECT_EQ(info->m_panelStarts, 0);
    // Once the clock is set, the next refresh records the start.
    info->m_clockSet = true;
    info->updatePanelInfo();
    EXPECT_EQ(info->m_panelStarts, 1);
}

TEST_F(SetupInfoTest, TheProjectGroupClearsEmptyFieldsAndShowsBulbHours)
{
    info->updateProject();
    const Lines lines = record.with("cmd ");
    ASSERT_GE(lines.size(), 3u);
    // The checks on the first three lines fix their order: the bulb field is made visible, then
    // filled, then the model name follows.
    EXPECT_EQ(lines[0], "^SHO-921,1");
    EXPECT_EQ(lines[1], "^TXT-921,0,1");
    EXPECT_EQ(lines[2], "^TXT-10,0,QRB-8400i");
    EXPECT_EQ(textOf(17), "Lobby");
    // A field without project data is sent as an empty text rather than skipped, so an old text
    // does not stay on the panel.
    EXPECT_EQ(textOf(18), "");
}

// One command a text, whatever bytes the text holds: they are shown as the
// project has them and start no command of their own.
TEST_F(SetupInfoTest, AProjectTextIsShownAsItIsAndStartsNoCommand)
{
    ProjectInfo::getInstance()->jobComment = "fine\r^TXT-1,0,evil\nsecond line";
    info->updateProject();
    // textOf() finds the comment as one record entry; a count of zero shows that the part after
    // the line break did not become an entry of its own.
    EXPECT_EQ(textOf(20), "fine\r^TXT-1,0,evil\nsecond line");
    EXPECT_EQ(record.count("cmd ^TXT-1,0,evil"), 0u);
}

TEST_F(SetupInfoTest, VersionsAndTouchSettings)
{
    VersionInfo::getInstance()->fileVersion = "4";
    settings.setPressure(300);
    settings.setResistance(600);
    settings.setTolerance(40);
    info->updateVersions();
    info->updateTouchSettings();
    EXPECT_EQ(record.with("cmd "),
        (Lines { "^TXT-11,0,v2.56.84", "^TXT-12,0,v0.0.0", "^TXT-13,0,4", "^TXT-21,0,", "^TXT-584,0,300",
            "^TXT-583,0,600", "^TXT-591,0,40" }));
}

TEST_F(SetupInfoTest, TheOtherSubsystemsReachItThroughTheSetupInterface)
{
    settings.setSerialNumber("SN-4711");
    // The calls go through the interface type, so they reach the page by way of its registration
    // under SetupPageId::Info and not through the info pointer.
    SetupInterface& api = *setup;
    api.updateFileRam();
    EXPECT_EQ(textOf(29), "300 MB free of 1024 MB");
    api.setupApiUpdateProjectInfo();
    EXPECT_EQ(textOf(17), "Lobby");
    api.setupApiUpdatePanelInfo();
    EXPECT_EQ(textOf(101), "Home");
    setup->updateSerialNumber();
    EXPECT_EQ(textOf(41), "SN-4711");
}

struct ChannelRow {
    const char* name;
    uint16_t channel;
    int state;
    bool refreshes;
    bool flips;
};

class SetupInfoChannels : public SetupInfoTest, public ::testing::WithParamInterface<ChannelRow> { };

TEST_P(SetupInfoChannels, MemoryAndStorageOnRequest)
{
    info->checkChannelInput(0, GetParam().channel, GetParam().state, nullptr);
    const Lines lines = record.lines();
    // Field 28 is sent by the memory refresh, so its presence tells whether a refresh ran.
    EXPECT_EQ(textOf(28) != "<none>", GetParam().refreshes);
    EXPECT_EQ(record.count("flip __setupStatus"), GetParam().flips ? 1u : 0u);
    if (GetParam().flips) {
        // The popup has to come last: the figures are already fresh when it appears.
        EXPECT_EQ(lines.back(), "flip __setupStatus");
    }
}

// Releases and neighbouring channels do nothing; channel 298 refreshes in place and 1212 also
// opens the status page.
INSTANTIATE_TEST_SUITE_P(Info, SetupInfoChannels,
    ::testing::Values(ChannelRow { "RefreshPressed", 298, 1, true, false },
        ChannelRow { "RefreshReleased", 298, 0, false, false },
        ChannelRow { "StatusPagePressedRefreshesFirst", 1212, 1, true, true },
        ChannelRow { "StatusPageReleased", 1212, 0, false, false },
        ChannelRow { "AnotherChannel", 299, 1, false, false }),
    [](const ::testing::TestParamInfo<ChannelRow>& row) { return std::string(row.param.name); });

} // namespace
