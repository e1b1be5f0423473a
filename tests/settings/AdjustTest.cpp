// The adjustment rules of the settings: ranges, one-step adjusters, the
// battery levels, keyboard count, flash cache, touch pressure values, serial
// speed, cycles and the connection type.
#include "SettingsTestSupport.h"

#include <termios.h>

#include <functional>

namespace {

using Act = std::function<void(LocalInfo&)>;

struct AdjustRow {
    const char* name;
    const char* key; // the field looked at
    long before; // put in place first; -1 keeps the default
    Act act;
    long after;
    bool dirty;
};

void PrintTo(const AdjustRow& row, std::ostream* out)
{
    *out << row.name;
}

class Adjust : public SettingsTest, public ::testing::WithParamInterface<AdjustRow> { };

long fieldValue(const LocalInfo& settings, const char* key)
{
    const LocalKey* row = LocalKeys::byId(XmlParser::lookupTag(LocalKeys::tagTable(), key));
    long value = -1;
    LocalRecord record = settings.snapshot();
    std::visit(LocalKeys::Overloaded {
                   [](std::monostate) {},
                   [](GfString LocalRecord::*) {},
                   [&](auto LocalRecord::*field) { value = static_cast<long>(record.*field); },
               },
        row->field);
    return value;
}

TEST_P(Adjust, Rule)
{
    const AdjustRow& row = GetParam();
    if (row.before >= 0)
        put(*settings, row.key, row.before);
    ASSERT_FALSE(settings->isDirty());
    row.act(*settings);
    EXPECT_EQ(fieldValue(*settings, row.key), row.after);
    EXPECT_EQ(settings->isDirty(), row.dirty);
}

#define ACT(call) [](LocalInfo& s) { s.call; }

INSTANTIATE_TEST_SUITE_P(Ranges, Adjust,
    ::testing::Values(AdjustRow { "BrightnessAbove100Ignored", "brightness", 40, ACT(setBrightness(101)), 40, false },
        AdjustRow { "BrightnessSameStaysClean", "brightness", 40, ACT(setBrightness(40)), 40, false },
        AdjustRow { "BrightnessTop", "brightness", 40, ACT(setBrightness(100)), 100, true },
        AdjustRow { "NegativeIgnored", "volume", 30, ACT(setVolume(-1)), 30, false },
        AdjustRow { "LightDimOnlyZero", "lightDim", 3, ACT(setLightDim(5)), 3, false },
        AdjustRow { "LightDimZero", "lightDim", 3, ACT(setLightDim(0)), 0, true },
        AdjustRow { "LightDimMinOnlyZero", "lightDimMin", 3, ACT(setLightDimMin(1)), 3, false },
        AdjustRow { "PressureBelow10", "pressure", 100, ACT(setPressure(9)), 100, false },
        AdjustRow { "PressureTop", "pressure", 100, ACT(setPressure(2000)), 2000, true },
        AdjustRow { "ResistanceAbove2000", "resistance", 100, ACT(setResistance(2001)), 100, false },
        AdjustRow { "ToleranceAbove140", "tolerance", 20, ACT(setTolerance(141)), 20, false },
        AdjustRow { "ToleranceBottom", "tolerance", 20, ACT(setTolerance(2)), 2, true },
        AdjustRow { "PlainSetterAnyValue", "securityProfile", 0, ACT(setSecurityProfile(65535)), 65535, true },
        AdjustRow { "PlainSetterSameClean", "webEnable", 1, ACT(setWebEnable(1)), 1, false },
        AdjustRow { "LampHours32Bits", "lampHours", 0, ACT(setLampHours(4000000000u)), 4000000000L, true },
        AdjustRow { "WebPortChanged", "webPort", -1, ACT(setWebPort(5901)), 5901, true },
        AdjustRow { "TemporaryDeviceNumberClean", "deviceNumber", 7, ACT(setDeviceNumber(9, true)), 7, false },
        AdjustRow { "StoredDeviceNumber", "deviceNumber", 7, ACT(setDeviceNumber(9, false)), 9, true }),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Steps, Adjust,
    ::testing::Values(AdjustRow { "IncAt100", "brightness", 100, ACT(incBrightness()), 100, false },
        AdjustRow { "IncBelow100", "contrast", 99, ACT(incContrast()), 100, true },
        AdjustRow { "DecAt0", "volume", 0, ACT(decVolume()), 0, false },
        AdjustRow { "DecAbove100", "micVolume", 250, ACT(decMicVolume()), 249, true },
        AdjustRow { "IncFromOutsideRange", "lineVolume", 250, ACT(incLineVolume()), 250, false },
        AdjustRow { "PanelIdleTop", "panelIdle", 10, ACT(incPanelIdle()), 10, false },
        AdjustRow { "PanelIdleUp", "panelIdle", 9, ACT(incPanelIdle()), 10, true },
        AdjustRow { "WebMaxTimeoutTop", "webMaxTimeout", 9, ACT(incWebMaxTimeout()), 9, false },
        AdjustRow { "CacheExpireTop", "cacheExpire", 5, ACT(incCacheExpire()), 5, false },
        AdjustRow { "CacheExpireDown", "cacheExpire", 5, ACT(decCacheExpire()), 4, true },
        AdjustRow { "ChargeLedTop", "chargeLed", -1, ACT(incChargeLed()), 100, false },
        AdjustRow { "LightDimIncDoesNothing", "lightDim", 0, ACT(incLightDim()), 0, false },
        AdjustRow { "LightDimDec", "lightDim", 2, ACT(decLightDim()), 1, true },
        AdjustRow { "LightDimMinIncDoesNothing", "lightDimMin", 0, ACT(incLightDimMin()), 0, false }),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Limits, Adjust,
    ::testing::Values(AdjustRow { "KeyboardAbove7IncSets7Clean", "keyboard", 9, ACT(incKeyboard()), 7, false },
        AdjustRow { "KeyboardAbove7DecSets6", "keyboard", 9, ACT(decKeyboard()), 6, true },
        AdjustRow { "KeyboardAt7", "keyboard", 7, ACT(incKeyboard()), 7, false },
        AdjustRow { "KeyboardUp", "keyboard", 3, ACT(incKeyboard()), 4, true },
        AdjustRow { "KeyboardDownAt0", "keyboard", 0, ACT(decKeyboard()), 0, false },
        AdjustRow { "CacheUpToMultiple", "nvCacheSize", 40, ACT(incNvCacheSize(100, 16)), 48, true },
        AdjustRow { "CacheUpBeyondMaximum", "nvCacheSize", 96, ACT(incNvCacheSize(100, 16)), 96, false },
        AdjustRow { "CacheDownToMultiple", "nvCacheSize", 40, ACT(decNvCacheSize(16)), 32, true },
        AdjustRow { "CacheAboveMaximumDownToMultiple", "nvCacheSize", 98, ACT(incNvCacheSize(95, 5)), 95, true },
        AdjustRow { "CacheAtMaximumClean", "nvCacheSize", 95, ACT(incNvCacheSize(95, 5)), 95, false },
        AdjustRow { "CacheDownOneStep", "nvCacheSize", 32, ACT(decNvCacheSize(16)), 16, true },
        AdjustRow { "CacheDownAtZero", "nvCacheSize", 0, ACT(decNvCacheSize(16)), 0, false },
        AdjustRow { "CacheIncStepZero", "nvCacheSize", 40, ACT(incNvCacheSize(100, 0)), 40, false },
        AdjustRow { "CacheDecStepZero", "nvCacheSize", 40, ACT(decNvCacheSize(0)), 40, false },
        AdjustRow {
            "CacheNoOverflow", "nvCacheSize", 4294967280L, ACT(incNvCacheSize(4294967295u, 16)), 4294967280L, false }),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Pressure, Adjust,
    ::testing::Values(AdjustRow { "DecTolerance5To2", "tolerance", 5, ACT(decTolerance()), 2, true },
        AdjustRow { "DecTolerance13To3", "tolerance", 13, ACT(decTolerance()), 3, true },
        AdjustRow { "DecToleranceBelow2To2", "tolerance", 1, ACT(decTolerance()), 2, true },
        AdjustRow { "DecToleranceAbove140Stays", "tolerance", 150, ACT(decTolerance()), 150, true },
        AdjustRow { "IncTolerance135To140", "tolerance", 135, ACT(incTolerance()), 140, true },
        AdjustRow { "IncToleranceBelow2Stays", "tolerance", 1, ACT(incTolerance()), 1, true },
        AdjustRow { "DecPressure12To10", "pressure", 12, ACT(decPressure()), 10, true },
        AdjustRow { "DecPressure10Stays10", "pressure", 10, ACT(decPressure()), 10, true },
        AdjustRow { "DecPressureAbove2000Stays", "pressure", 2500, ACT(decPressure()), 2500, true },
        AdjustRow { "IncPressureBelow10Stays", "pressure", 5, ACT(incPressure()), 5, true },
        AdjustRow { "IncPressure1995To2000", "pressure", 1995, ACT(incPressure()), 2000, true },
        AdjustRow { "IncResistanceAbove2000To2000", "resistance", 2500, ACT(incResistance()), 2000, true },
        AdjustRow { "DecResistanceBelow10To10", "resistance", 4, ACT(decResistance()), 10, true },
        AdjustRow { "DecResistance500", "resistance", 500, ACT(decResistance()), 490, true }),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Battery, Adjust,
    ::testing::Values(AdjustRow { "VeryLowNotUpToLow", "batVeryLow", 3,
                          [](LocalInfo& s) { put(s, "batLow", 0), s.incBatVeryLow(); }, 3, false },
        AdjustRow { "LowNotDownToVeryLow", "batLow", 0, [](LocalInfo& s) { put(s, "batVeryLow", 3), s.decBatLow(); }, 0,
            false },
        AdjustRow {
            "VeryLowUp", "batVeryLow", 1, [](LocalInfo& s) { put(s, "batLow", 2), s.incBatVeryLow(); }, 2, true },
        AdjustRow { "VeryLowStaysBelowLow", "batVeryLow", 3,
            [](LocalInfo& s) { put(s, "batLow", 1), s.incBatVeryLow(); }, 3, false },
        AdjustRow { "LowDown", "batLow", 4, [](LocalInfo& s) { put(s, "batVeryLow", 0), s.decBatLow(); }, 3, true },
        AdjustRow { "LowUpWithoutCheck", "batLow", 3, ACT(incBatLow()), 4, true },
        AdjustRow { "LowTop", "batLow", 4, ACT(incBatLow()), 4, false },
        AdjustRow { "VeryLowDownWithoutCheck", "batVeryLow", 1, ACT(decBatVeryLow()), 0, true },
        AdjustRow { "IndexOutsideTableReadsLast", "batVeryLow", 3,
            [](LocalInfo& s) { put(s, "batLow", 9), s.incBatVeryLow(); }, 4, true }),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Cycles, Adjust,
    ::testing::Values(AdjustRow { "MasterMode1To2", "masterMode", 1, ACT(cycleMasterMode()), 2, true },
        AdjustRow { "MasterMode3To1", "masterMode", 3, ACT(cycleMasterMode()), 1, true },
        AdjustRow { "MasterMode5To1", "masterMode", 5, ACT(cycleMasterMode()), 1, true },
        AdjustRow { "Ethernet4To0", "ethernetMode", 4, ACT(cycleEthernetMode()), 0, true },
        AdjustRow { "Ethernet2To3", "ethernetMode", 2, ACT(cycleEthernetMode()), 3, true },
        AdjustRow { "WebType1To0", "webType", 1, ACT(cycleWebType()), 0, true },
        AdjustRow { "WebMaxConnect4To1", "webMaxConnect", 4, ACT(cycleWebMaxConnect()), 1, true },
        AdjustRow { "WebMaxConnect0To1", "webMaxConnect", 0, ACT(cycleWebMaxConnect()), 1, true },
        AdjustRow { "Roaming1To2", "roamingSelect", 1, ACT(cycleRoamingSelect()), 2, true },
        AdjustRow { "Roaming2To0", "roamingSelect", 2, ACT(cycleRoamingSelect()), 0, true }),
    [](const auto& info) { return std::string(info.param.name); });

class AdjustTest : public SettingsTest { };

TEST_F(AdjustTest, CacheStepsReturnTheOldSizeInSteps)
{
    put(*settings, "nvCacheSize", 40);
    EXPECT_EQ(settings->incNvCacheSize(100, 16), 2u);
    EXPECT_EQ(settings->get(&LocalRecord::nvCacheSize), 48u);
    EXPECT_EQ(settings->decNvCacheSize(16), 3u);
    EXPECT_EQ(settings->incNvCacheSize(100, 0), 0u);
    EXPECT_EQ(settings->decNvCacheSize(0), 0u);
}

TEST_F(AdjustTest, RoamingWithoutTheThirdChoice)
{
    phal.m_roamingA = false;
    put(*settings, "roamingSelect", 1);
    EXPECT_EQ(settings->cycleRoamingSelect(), 0);
    EXPECT_EQ(settings->cycleRoamingSelect(), 1);
}

TEST_F(AdjustTest, SerialSpeedCodes)
{
    put(*settings, "baudRate", 9);
    EXPECT_EQ(settings->getBaudRate(), static_cast<uint32_t>(B38400));
    put(*settings, "baudRate", 3);
    EXPECT_EQ(settings->getBaudRate(), static_cast<uint32_t>(B9600));

    settings->setBaudRate(6);
    EXPECT_EQ(settings->getBaudRate(), static_cast<uint32_t>(B115200));
    settings->incBaudRate(); // already at the top
    settings->setBaudRate(7); // no such speed
    settings->setBaudRate(6); // unchanged
    settings->decBaudRate();
    EXPECT_EQ(settings->get(&LocalRecord::baudRate), 5);
    EXPECT_EQ(host.m_speeds, (std::vector<uint32_t> { B115200, B38400 })) << "the telnet keeper hears each change";
}

TEST_F(AdjustTest, SerialSpeedBeyondTheTableStepsDown)
{
    put(*settings, "baudRate", 9);
    settings->incBaudRate();
    EXPECT_EQ(settings->get(&LocalRecord::baudRate), 9) << "no step up from beyond the last speed";
    settings->decBaudRate();
    settings->decBaudRate();
    settings->decBaudRate();
    EXPECT_EQ(settings->get(&LocalRecord::baudRate), 6);
    EXPECT_EQ(host.m_speeds, (std::vector<uint32_t> { B38400, B38400, B115200 }));
}

struct TrelnetRow {
    const char* name;
    std::set<int> valid;
    int start;
    int masterMode;
    int type;
    int mode;
};

void PrintTo(const TrelnetRow& row, std::ostream* out)
{
    *out << row.name;
}

class NextTrelnet : public SettingsTest, public ::testing::WithParamInterface<TrelnetRow> { };

TEST_P(NextTrelnet, Walks)
{
    const TrelnetRow& row = GetParam();
    phal.m_trelnet = row.valid;
    put(*settings, "masterMode", row.masterMode);
    {
        // The value as stored, before the walk.
        std::set<int> all;
        std::swap(all, phal.m_trelnet);
        put(*settings, "deviceTrelnet", row.start);
        std::swap(all, phal.m_trelnet);
    }
    EXPECT_EQ(settings->nextValidDeviceTrelnet(), row.type);
    EXPECT_EQ(settings->get(&LocalRecord::masterMode), row.mode);
    EXPECT_TRUE(settings->isDirty());
}

INSTANTIATE_TEST_SUITE_P(Types, NextTrelnet,
    ::testing::Values(TrelnetRow { "WrapsTo2", { 2 }, 3, 5, 2, 5 }, TrelnetRow { "From0", { 2 }, 0, 1, 2, 1 },
        TrelnetRow { "BackAtStartStays", { 2 }, 2, 4, 2, 4 }, TrelnetRow { "NoneValidStays", { 9 }, 4, 4, 4, 2 },
        TrelnetRow { "Mode5To1AwayFrom2", { 3 }, 1, 5, 3, 1 }, TrelnetRow { "Mode4To2AwayFrom2", { 5 }, 1, 4, 5, 2 }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
