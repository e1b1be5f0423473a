#include "setup/SetupCalibrationDevice.h"

#include "core/App.h"
#include "core/MatrixInterface.h"
#include "phal/NvData.h"
#include "setup/PagedSetup.h"
#include "support/FakePhal.h" // tests/phal
#include "support/MemoryNvStore.h" // tests/phal

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The sensor microcontroller's link as the page uses it.
class RecordingMatrix : public MatrixInterface {
public:
    int endCalibrationData(int pressure, int resistance) override
    {
        sent.push_back(std::to_string(pressure) + "/" + std::to_string(resistance));
        return m_result;
    }
    int requestCalibrationData() override
    {
        ++requests;
        return 1;
    }
    bool isHcs12() const override { return m_hcs12; }
    std::vector<std::string> sent;
    int requests = 0;
    int m_result = 1;
    bool m_hcs12 = true;
};

class SetupCalibrationDeviceTest : public PagedSetupTest<FakePhal> {
protected:
    void SetUp() override
    {
        PagedSetupTest::SetUp();
        phal.m_nv = &nv;
        // App owns the link it is given.
        App::getInstance()->setMatrixInterface(new RecordingMatrix);
    }
    void TearDown() override
    {
        App::getInstance()->setMatrixInterface(nullptr);
        PagedSetupTest::TearDown();
    }
    std::unique_ptr<SetupCalibrationDevice> make() { return std::make_unique<SetupCalibrationDevice>(*setup); }
    std::string stored()
    {
        char text[32] = {};
        return nv.getNv(SetupCalibrationDevice::c_nvName, text, 31) > 0 ? text : "";
    }

    static RecordingMatrix& link() { return static_cast<RecordingMatrix&>(*App::getInstance()->getMatrixInterface()); }

    MemoryNvStore store;
    NvData nv { &store };
};

struct RestoreRow {
    const char* name;
    const char* stored; // null: no entry
    int pressure;
    int resistance;
    Lines sent;
    int requests;
    int newPressure;
    int newResistance;
};

class SetupCalibrationRestore : public SetupCalibrationDeviceTest, public ::testing::WithParamInterface<RestoreRow> { };

TEST_P(SetupCalibrationRestore, AtConstruction)
{
    if (GetParam().stored != nullptr) {
        ASSERT_EQ(nv.setNv(SetupCalibrationDevice::c_nvName, GetParam().stored), 0);
    }
    // The settings' record starts without a calibration (0 and 0).
    if (GetParam().pressure != 0)
        settings.setPressure(GetParam().pressure);
    if (GetParam().resistance != 0)
        settings.setResistance(GetParam().resistance);
    settings.setTolerance(40);
    auto device = make();
    EXPECT_EQ(link().sent, GetParam().sent);
    EXPECT_EQ(link().requests, GetParam().requests);
    EXPECT_EQ(settings.get(&LocalRecord::pressure), GetParam().newPressure);
    EXPECT_EQ(settings.get(&LocalRecord::resistance), GetParam().newResistance);
    EXPECT_EQ(settings.get(&LocalRecord::tolerance), 40);
}

INSTANTIATE_TEST_SUITE_P(Calibration, SetupCalibrationRestore,
    ::testing::Values(RestoreRow { "SettingsHoldOneAndItIsSent", "100 100 4", 300, 600, { "300/600" }, 0, 300, 600 },
        RestoreRow { "NothingStoredAsksTheMicrocontroller", nullptr, 0, 0, {}, 1, 0, 0 },
        RestoreRow { "TheStoredOneIsRestoredAndSent", "250 480 40", 0, 0, { "250/480" }, 0, 250, 480 },
        RestoreRow { "AZeroResistanceRestoresNothing", "250 0 40", 0, 0, {}, 0, 0, 0 },
        RestoreRow { "TextThatIsNoNumbersRestoresNothing", "soft firm", 0, 0, {}, 0, 0, 0 }),
    [](const ::testing::TestParamInfo<RestoreRow>& row) { return std::string(row.param.name); });

TEST_F(SetupCalibrationDeviceTest, WithoutTheMicrocontrollerNothingIsSentOrAsked)
{
    App::getInstance()->setMatrixInterface(nullptr);
    auto device = make();
    EXPECT_FALSE(device->hasMicrocontroller());
    EXPECT_EQ(device->sendCalibration(), 0);
}

// A link that is no HCS12 (the board's touch driver standing in) is no
// microcontroller: neither a stored calibration nor one of the settings is
// sent at construction, and nothing is asked.
TEST_F(SetupCalibrationDeviceTest, ALinkThatIsNoHcs12GetsNothingAtConstruction)
{
    link().m_hcs12 = false;
    ASSERT_EQ(nv.setNv(SetupCalibrationDevice::c_nvName, "250 480 40"), 0);
    for (int pressure : { 0, 300 }) {
        settings.setPressure(pressure);
        settings.setResistance(pressure == 0 ? 0 : 600);
        auto device = make();
        EXPECT_FALSE(device->hasMicrocontroller());
        EXPECT_TRUE(link().sent.empty()) << pressure;
        EXPECT_EQ(link().requests, 0) << pressure;
        EXPECT_EQ(settings.get(&LocalRecord::pressure), pressure);
    }
}

TEST_F(SetupCalibrationDeviceTest, WritesTheSensitivityAsThreeNumbers)
{
    auto device = make();
    device->writeSensitivity(300, 600, 40);
    EXPECT_EQ(stored(), "300 600 40");
}

TEST_F(SetupCalibrationDeviceTest, TheConsoleReachesItThroughTheSetupInterface)
{
    setup->pages[static_cast<size_t>(SetupPageId::CalibrationDevice)] = make();
    SetupInterface& api = *setup;
    api.setupApiSetTouchCalibration(300, 600, 40);
    EXPECT_EQ(stored(), "300 600 40");
    api.setupApiSetTouchCalibration(0, 0, 0);
    EXPECT_EQ(stored(), "0 0 0");
}

TEST_F(SetupCalibrationDeviceTest, AFailedWriteLeavesTheSettings)
{
    settings.setPressure(300);
    auto device = make();
    store.m_fail = true;
    device->writeSensitivity(500, 600, 40);
    EXPECT_EQ(settings.get(&LocalRecord::pressure), 300);
}

TEST_F(SetupCalibrationDeviceTest, KeepThenRevertRestoresTheKeptValues)
{
    settings.setPressure(300);
    settings.setResistance(600);
    settings.setTolerance(40);
    auto device = make();
    settings.incPressure();
    device->keepCurrent();
    settings.incPressure();
    settings.decResistance();
    record.clear();
    device->revert();
    EXPECT_EQ(settings.get(&LocalRecord::pressure), 310);
    EXPECT_EQ(settings.get(&LocalRecord::resistance), 600);
    EXPECT_EQ(record.with("cmd "), (Lines { "^TXT-584,0,310", "^TXT-583,0,600", "^TXT-591,0,40" }));
}

TEST_F(SetupCalibrationDeviceTest, RevertRightAfterConstructionIgnoresASavedZero)
{
    App::getInstance()->setMatrixInterface(nullptr);
    auto device = make();
    settings.setPressure(200);
    device->revert();
    EXPECT_EQ(settings.get(&LocalRecord::pressure), 200);
}

TEST_F(SetupCalibrationDeviceTest, TheTestStates)
{
    settings.setPressure(300);
    settings.setResistance(600);
    settings.setTolerance(40);
    auto device = make();
    link().sent.clear();
    record.clear();
    device->startTest();
    device->startTest();
    EXPECT_TRUE(device->isTestRunning());
    EXPECT_EQ(link().sent, (Lines { "300/600", "300/600" }));
    EXPECT_EQ(record.with("lvl "), (Lines { "99=1", "99=1" }));
    record.clear();
    device->stopTest();
    EXPECT_FALSE(device->isTestRunning());
    EXPECT_EQ(record.lines(),
        (Lines { "cmd ^ENA-585,1", "cmd ^ENA-586,1", "lvl 99=2", "cmd ^ENA-580,1", "cmd ^ENA-581,1", "cmd ^ENA-588,1",
            "cmd ^ENA-587,1", "cmd ^ENA-589,1", "cmd ^ENA-590,1" }));
    record.clear();
    device->refresh();
    EXPECT_EQ(record.lines(),
        (Lines { "cmd ^TXT-584,0,300", "cmd ^TXT-583,0,600", "cmd ^TXT-591,0,40", "cmd ^ENA-585,1", "cmd ^ENA-586,0",
            "lvl 99=0", "cmd ^ENA-580,1", "cmd ^ENA-581,1", "cmd ^ENA-588,1", "cmd ^ENA-587,1", "cmd ^ENA-589,1",
            "cmd ^ENA-590,1" }));
}

TEST_F(SetupCalibrationDeviceTest, AFailedTestGoesBackToTheSavedValuesAndSendsThem)
{
    settings.setPressure(300);
    settings.setResistance(600);
    auto device = make();
    device->startTest();
    settings.setPressure(900);
    link().sent.clear();
    device->setTestFailed();
    EXPECT_FALSE(device->isTestRunning());
    EXPECT_EQ(settings.get(&LocalRecord::pressure), 300);
    EXPECT_EQ(link().sent, (Lines { "300/600" }));
    EXPECT_EQ(record.with("lvl ").back(), "99=3");
}

} // namespace
