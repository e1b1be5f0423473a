// The settings commands 230 to 240, the passcode slots, the name rules, the
// screen and touch sizes, and the setters that save at once.
#include "SettingsTestSupport.h"

#include <filesystem>
#include <functional>

namespace {

class CommandTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        m_nv = std::make_unique<NvData>(&m_store);
        phal.m_nv = m_nv.get();
    }
    void command(uint32_t id, uint32_t number, const char* text = "", uint32_t slot = 0)
    {
        settings->handleCommand(SettingsCommand { id, number, text, slot });
    }
    std::string nv(const char* name)
    {
        char buffer[64];
        return m_nv->getNv(name, buffer, 63) > 0 ? buffer : "";
    }
    using Refreshes = std::vector<std::string>;

    MemoryNvStore m_store;
    std::unique_ptr<NvData> m_nv;
};

TEST_F(CommandTest, PanelTimeout)
{
    command(230, 22);
    EXPECT_EQ(settings->get(&LocalRecord::panelTimeout), 4) << "22 s is the midpoint of 20 and 25";
    EXPECT_EQ(phal.m_refreshes, Refreshes { "button" });

    command(230, 0);
    EXPECT_EQ(settings->get(&LocalRecord::panelTimeout), 0) << "0 switches the timeout off";

    put(*settings, "panelStandByTimeout", 1);
    command(230, 3600);
    EXPECT_EQ(settings->get(&LocalRecord::panelTimeout), 0) << "an hour does not fit below 15 min standby";

    phal.m_seconds = false;
    put(*settings, "panelStandByTimeout", 0);
    command(230, 600);
    EXPECT_EQ(settings->get(&LocalRecord::panelTimeout), 4) << "10 min on the minutes table";
}

TEST_F(CommandTest, PanelTimeoutIsLeftAloneWhereRequired)
{
    phal.m_timeoutRequired = true;
    put(*settings, "panelTimeout", 6);
    for (uint32_t seconds : { 0u, 900u, 25u }) {
        command(230, seconds);
        EXPECT_EQ(settings->get(&LocalRecord::panelTimeout), 6) << seconds << " s";
    }
    EXPECT_TRUE(phal.m_refreshes.empty());
}

TEST_F(CommandTest, Shutdown)
{
    command(231, 4);
    EXPECT_EQ(settings->get(&LocalRecord::shutdown), 2) << "4 min is the midpoint of 3 and 5";
    command(231, 3);
    EXPECT_EQ(settings->get(&LocalRecord::shutdown), 1);
    EXPECT_EQ(phal.m_refreshes, (Refreshes { "power", "power" }));

    phal.m_days = true;
    command(231, 2 * 1440);
    EXPECT_EQ(settings->get(&LocalRecord::shutdown), 2);

    put(*settings, "panelTimeout", 10); // 7200 s
    command(231, 5);
    EXPECT_EQ(settings->get(&LocalRecord::shutdown), 2) << "a direct choice below the range is refused";
}

TEST_F(CommandTest, LevelsAndPageTracking)
{
    command(232, 55);
    command(232, 101);
    EXPECT_EQ(settings->get(&LocalRecord::brightness), 55);
    command(233, 65);
    EXPECT_EQ(settings->get(&LocalRecord::contrast), 65);
    command(234, 1);
    EXPECT_EQ(settings->get(&LocalRecord::pageTrack), 1);
    EXPECT_EQ(host.m_pageTracking, 1);
    EXPECT_EQ(phal.m_refreshes, (Refreshes { "sensor", "power", "sensor", "power", "button", "screen" }));
    EXPECT_FALSE(std::filesystem::exists(localPath())) << "the caller saves";
    command(240, 0);
    EXPECT_NE(localText().find("<brightness>55</brightness>"), std::string::npos);
    EXPECT_FALSE(settings->isDirty());
}

TEST_F(CommandTest, Passcodes)
{
    command(235, 0, "2468", 2);
    command(235, 0, "1357", 5);
    EXPECT_EQ(settings->getPagePass(2), "2468");
    command(236, 0, "9999");
    EXPECT_EQ(settings->getPagePass(4), "9999");
    command(237, 0);
    EXPECT_EQ(settings->getPagePass(4), c_FactoryPasscode);
    EXPECT_EQ(phal.m_refreshes, (Refreshes { "screen", "screen" }));
    for (int slot : { 0, 1, 3 })
        EXPECT_EQ(settings->getPagePass(slot), c_FactoryPasscode);
}

TEST_F(CommandTest, HiddenScrollIndicatorsLeaveTheRecordUnchanged)
{
    ASSERT_FALSE(settings->isDirty());
    settings->setHideScrollIndicators(true);
    EXPECT_TRUE(settings->get(&LocalRecord::subpageReserved));
    EXPECT_FALSE(settings->isDirty()) << "the flag is not kept in the file";
    settings->setHideScrollIndicators(false);
    EXPECT_FALSE(settings->get(&LocalRecord::subpageReserved));
    EXPECT_FALSE(settings->isDirty());
}

TEST_F(CommandTest, SerialNumberChecked)
{
    command(238, 0, "SN-12345");
    EXPECT_EQ(nv("serial_no"), "SN-12345");
    EXPECT_EQ(settings->get(&LocalRecord::serialNumber), "SN-12345");
    EXPECT_EQ(phal.m_refreshes, Refreshes { "info" });

    for (const char* bad : { "", "SN 1", "a=b", "12345678901234567", "SN\n1", "SN\x80" }) {
        command(238, 0, bad);
        EXPECT_EQ(nv("serial_no"), "SN-12345") << bad;
    }
    m_store.m_fail = true;
    command(238, 0, "SN-999");
    EXPECT_EQ(settings->get(&LocalRecord::serialNumber), "SN-12345") << "a refused write changes nothing";
    EXPECT_EQ(phal.m_refreshes, Refreshes { "info" });
    EXPECT_FALSE(settings->isDirty() && std::filesystem::exists(localPath()));
}

TEST_F(CommandTest, RotationChecked)
{
    command(239, 0, "90");
    EXPECT_EQ(nv("rotate"), "90");
    EXPECT_EQ(settings->get(&LocalRecord::rotation), "90");
    for (const char* bad : { "45", "", "090", "90 ", "rotate=0" }) {
        command(239, 0, bad);
        EXPECT_EQ(nv("rotate"), "90") << bad;
        EXPECT_EQ(settings->get(&LocalRecord::rotation), "90") << bad;
    }
    m_store.m_fail = true;
    command(239, 0, "180");
    EXPECT_EQ(settings->get(&LocalRecord::rotation), "180") << "the block's answer is not waited for";
    EXPECT_EQ(phal.m_refreshes, (Refreshes { "info", "info" }));
}

TEST_F(CommandTest, OtherIdsDoNothing)
{
    command(229, 5);
    command(241, 5);
    EXPECT_FALSE(settings->isDirty());
    EXPECT_TRUE(phal.m_refreshes.empty());
}

TEST_F(CommandTest, PagePassSlots)
{
    settings->setPagePass(2, "___");
    EXPECT_EQ(settings->getPagePass(2), "");
    EXPECT_TRUE(settings->isDirty());
    settings->setPagePass(5, "x");
    settings->setPagePass(-1, "x");
    EXPECT_EQ(settings->getPagePass(5), "");
    settings->setPagePass(3, "");
    EXPECT_EQ(settings->getPagePass(3), "");
    settings->setPagePass(1, "_a_");
    EXPECT_EQ(settings->getPagePass(1), "_a_");
}

struct HostRow {
    const char* name;
    const char* text;
    const char* host;
};

void PrintTo(const HostRow& row, std::ostream* out)
{
    *out << row.name;
}

class HostName : public ::testing::TestWithParam<HostRow> { };

TEST_P(HostName, Sanitised)
{
    EXPECT_EQ(LocalInfo::sanitizeHostName(GetParam().text), GetParam().host);
}

INSTANTIATE_TEST_SUITE_P(Texts, HostName,
    ::testing::Values(HostRow { "DashesAndBlank", "--Panel #3--", "Panel--3" }, HostRow { "Plain", "panel7", "panel7" },
        HostRow { "NoLettersOrDigits", "-- #!", "" }, HostRow { "Empty", "", "" },
        HostRow { "EightBit", "Caf\xc3\xa9", "Caf" }, HostRow { "Dots", "a.b.c", "a-b-c" }),
    [](const auto& info) { return std::string(info.param.name); });

struct IpRow {
    const char* name;
    const char* text;
    std::size_t size;
    const char* out;
};

void PrintTo(const IpRow& row, std::ostream* out)
{
    *out << row.name;
}

class IpAddress : public ::testing::TestWithParam<IpRow> { };

TEST_P(IpAddress, Normalised)
{
    char buffer[32];
    std::memset(buffer, 'x', sizeof buffer);
    LocalInfo::normalizeIpAddress(GetParam().text, buffer, GetParam().size);
    EXPECT_EQ(std::string(buffer), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Texts, IpAddress,
    ::testing::Values(IpRow { "LeadingZeros", "010.001.002.003", 32, "10.1.2.3" },
        IpRow { "ThreeGroupsCopied", "1.2.3", 32, "1.2.3" }, IpRow { "AboveByteCopied", "256.1.1.1", 32, "256.1.1.1" },
        IpRow { "NameCopied", "master.local", 32, "master.local" }, IpRow { "Trailing", "1.2.3.4x", 32, "1.2.3.4x" },
        IpRow { "CutToBuffer", "192.168.100.200", 8, "192.168" }, IpRow { "NullText", nullptr, 32, "" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandTest, Names)
{
    settings->setDeviceNumber(10001, false);
    EXPECT_EQ(settings->getDeviceUnifiedName(), "Device 10001");

    settings->setWebName("  Lobby #2\t");
    EXPECT_EQ(settings->get(&LocalRecord::webName), "Lobby -2-");
    settings->setRqtDeviceName(GfString(200, 'n'));
    EXPECT_EQ(settings->get(&LocalRecord::rqtDeviceName), GfString(128, 'n'));

    settings->setDeviceUnifiedName("Lobby, East");
    EXPECT_EQ(settings->getDeviceUnifiedName(), "Lobby East");
    EXPECT_NE(localText().find("<deviceUnifiedName>Lobby East</deviceUnifiedName>"), std::string::npos) << "saved";
    std::filesystem::remove(localPath());
    settings->setDeviceUnifiedName("Lobby, East");
    EXPECT_FALSE(std::filesystem::exists(localPath())) << "the same name again saves nothing";
}

TEST_F(CommandTest, ScreenAndTouch)
{
    settings->setScreen(800, 480, 60, nullptr);
    EXPECT_TRUE(settings->isDirty());
    settings->updateLocalFile();
    settings->setScreen(800, 480, 60, nullptr);
    settings->setScreen(800, 480, 60, "");
    EXPECT_FALSE(settings->isDirty()) << "the same size and description";
    settings->setScreen(800, 480, 60, "WVGA a very long description of the mode");
    EXPECT_EQ(settings->get(&LocalRecord::screenDescription), "WVGA a very long description of the mode");
    EXPECT_TRUE(settings->isDirty());
    settings->updateLocalFile();
    settings->setTouch(0, 0);
    EXPECT_FALSE(settings->isDirty());
    settings->setTouch(4096, 4096);
    EXPECT_EQ(settings->get(&LocalRecord::touchWidth), 4096);
    EXPECT_TRUE(settings->isDirty());
}

struct SaveRow {
    const char* name;
    std::function<void(LocalInfo&)> act;
    const char* line; // expected in the saved file; null: nothing saved
};

void PrintTo(const SaveRow& row, std::ostream* out)
{
    *out << row.name;
}

class SavedAtOnce : public SettingsTest, public ::testing::WithParamInterface<SaveRow> { };

TEST_P(SavedAtOnce, Saves)
{
    GetParam().act(*settings);
    if (GetParam().line) {
        EXPECT_NE(localText().find(GetParam().line), std::string::npos) << localText();
        EXPECT_FALSE(settings->isDirty());
    } else {
        EXPECT_FALSE(std::filesystem::exists(localPath()));
    }
}

#define ACT(call) [](LocalInfo& s) { s.call; }

INSTANTIATE_TEST_SUITE_P(Setters, SavedAtOnce,
    ::testing::Values(SaveRow { "SetupPowerupPage", ACT(setSetupPowerupPage(1)), "<setupPowerupPage>1<" },
        SaveRow { "SetupPowerupPageSame", ACT(setSetupPowerupPage(0)), nullptr },
        SaveRow { "SafeMode", ACT(setSafeMode(1)), "<safeMode>1<" },
        SaveRow { "SafeModeSame", ACT(setSafeMode(0)), nullptr },
        SaveRow { "ClearFirstRun", ACT(clearFirstRun()), "<firstRun>0<" },
        SaveRow { "FirstRunAlways", ACT(setFirstRun(1)), "<firstRun>1<" },
        SaveRow { "DeviceNameSyncAlways", ACT(setDeviceNameSync(0)), "<deviceNameSync>0<" },
        SaveRow { "EnhPowerMode", ACT(setEnhPowerMode(2)), "<enhPowerMode>2<" },
        SaveRow { "HeadphonesAlways", ACT(setHeadphones(false)), "<headphones>0<" },
        SaveRow { "MeshUseAESKeyOn", ACT(setMeshUseAESKey(true)), "<meshUseAESKey>1<" },
        SaveRow { "MeshUseAESKeyAlreadyOn",
            [](LocalInfo& s) {
                s.setParameter(102, "1", nullptr);
                s.setMeshUseAESKey(true);
            },
            nullptr },
        SaveRow { "TouchCalibration", ACT(setTouchCalibration("1 2 3")), "<TouchCalibration>1 2 3<" },
        SaveRow { "CountrySame", ACT(setCountry("US")), nullptr },
        SaveRow { "Country", ACT(setCountry("FR")), "<country>FR<" },
        SaveRow { "MeshAESKey", ACT(setMeshAESKey("00:11")), "<meshAESKey>00:11<" },
        SaveRow { "RqtMasterIp", ACT(setRqtMasterIp("10.0.0.9")), "<rqtMasterIp>10.0.0.9<" },
        SaveRow { "MasterMacAddr", ACT(setMasterMacAddr("00:60:9f:00:00:01")), "<masterMacAddr>00:60:9f:00:00:01<" },
        SaveRow { "MeshExtPanId", ACT(setMeshExtPanId("0A0B0C0D")), "<meshExtPanId>0A0B0C0D<" },
        SaveRow { "DeviceUnifiedName", ACT(setDeviceUnifiedName("Hall")), "<deviceUnifiedName>Hall<" },
        SaveRow { "DirtyOnlyTextsWait", ACT(setMasterIp("10.0.0.1")), nullptr }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
