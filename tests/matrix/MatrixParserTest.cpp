// The unsolicited packets as events, and what is left for the reply queue.
#include "MatrixEvents.h"
#include "core/MatrixInterface.h"
#include "matrix/MatrixInputHandler.h"
#include "matrix/MatrixProtocolParser.h"
#include "phal/PHALKeeper.h"
#include "phal/PowerManager.h"
#include "support/CategoryLogLines.h"
#include "support/FakePhal.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace {

struct LightCase {
    const char* name;
    uint16_t raw;
    int level;
};

class MatrixLight : public ::testing::TestWithParam<LightCase> { };

INSTANTIATE_TEST_SUITE_P(Levels, MatrixLight,
    ::testing::Values(LightCase { "Dark", 0, 0 }, LightCase { "One", 1, 1 }, LightCase { "LastLinear", 5, 13 },
        LightCase { "FirstLogarithmic", 6, 18 }, LightCase { "FiveHundredIsNinety", 500, 90 },
        LightCase { "FullScaleClamps", 65535, 100 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(MatrixLight, LevelOfRawReading)
{
    EXPECT_EQ(MatrixProtocolParser::lightLevel(GetParam().raw), GetParam().level);
}

// A handler without a line: the parser posts to a fresh application.
class MatrixParser : public SysRootTest {
protected:
    void SetUp() override { App::m_pInstance = &app; }
    void TearDown() override { App::m_pInstance = nullptr; }
    bool parse(std::vector<uint8_t> packet)
    {
        packet.resize(6);
        return handler.parser().parse(packet.data());
    }
    bool parseExtended(const std::vector<uint8_t>& payload)
    {
        std::vector<uint8_t> copy = payload;
        copy.push_back(0);
        return handler.parser().parseExtendedData(copy.data(), payload.size());
    }

    App app;
    MatrixInputHandler handler;
};

TEST_F(MatrixParser, ShortPacketsPostTheirEvents)
{
    EXPECT_TRUE(parse({ 'L', 0x01, 0xF4 }));
    EXPECT_TRUE(parse({ 'M', 7, 9 }));
    EXPECT_TRUE(parse({ 'G', 3, 1 }));
    EXPECT_TRUE(parse({ 'G', 3, 0 }));
    EXPECT_TRUE(parse({ 'C', 2, 44, 1 }));
    EXPECT_TRUE(parse({ 'O', 1 }));
    EXPECT_TRUE(parse({ 'P', 4, 1 }));
    EXPECT_TRUE(parse({ 'A' }));
    EXPECT_EQ(takePosted(app, 7),
        (std::vector<Posted> { { Event::LightSensor, 90, 500 }, { Event::MotionSensor, 7, 9 },
            { Event::ExtButtonPress, 3, 1 }, { Event::ExtButtonRelease, 3, 1 }, { Event::IrCode, 2044, 1 },
            { Event::Connection, 1, 1 }, { Event::Position, 4, 1 } }));
}

TEST_F(MatrixParser, WakeTouchSetsTheFlagAndPostsNothing)
{
    EXPECT_TRUE(parse({ 'E', 2 }));
    EXPECT_TRUE(handler.getTouchedOnWake());
    EXPECT_TRUE(takePosted(app, 0, std::chrono::milliseconds(0)).empty());
    EXPECT_TRUE(parse({ 'E', 0 }));
    EXPECT_FALSE(handler.getTouchedOnWake());
    EXPECT_EQ(takePosted(app, 1), (std::vector<Posted> { { Event::SensorButton, 0, 1 } }));
}

TEST_F(MatrixParser, RepliesAreLeftForTheQueue)
{
    EXPECT_FALSE(parse({ 'i', 1, 2, 3, 4 }));
    EXPECT_FALSE(parse({ 'T', 1 }));
    CategoryLogLines lines("input");
    EXPECT_FALSE(parseExtended({ 0x82, 4, 0, 1, 2 }));
    EXPECT_TRUE(lines.contains("MatrixProtocolParser::parseExtendedData: cmd[0x82]"));
    EXPECT_TRUE(parseExtended({ 0x85, 4, 0 }));
    EXPECT_TRUE(parseExtended({ 0x83, 1 }));
}

// The cradle's reports and the extended record 0x83 reach the platform's power
// manager.
TEST_F(MatrixParser, CradleReportsAndThePowerRecordReachThePowerManager)
{
    struct Recorder : PowerManager {
        std::string calls;
        void dockedNotify() override { calls += "docked "; }
        void undockedNotify() override { calls += "undocked "; }
        void extendedData(const uint8_t* data, size_t length) override
        {
            calls += "data=" + std::string(reinterpret_cast<const char*>(data), length) + " ";
        }
    };
    Recorder power;
    FakePhal board;
    board.m_power = &power;
    PHAL* const previous = PHALKeeper::getInstance()->phal();
    PHALKeeper::getInstance()->setPhal(&board);
    EXPECT_TRUE(parse({ 'O', 1 }));
    EXPECT_TRUE(parse({ 'O', 0 }));
    EXPECT_TRUE(parseExtended({ 0x83, 'x', 'y' }));
    EXPECT_TRUE(parseExtended({ 0x83 }));
    PHALKeeper::getInstance()->setPhal(previous);
    EXPECT_EQ(power.calls, "docked undocked data=xy data= ");
    EXPECT_EQ(takePosted(app, 2), (std::vector<Posted> { { Event::Connection, 1, 1 }, { Event::Connection, 0, 1 } }));
}

TEST_F(MatrixParser, LogTextAndNfcRecords)
{
    CategoryLogLines lines("debug");
    EXPECT_TRUE(parseExtended({ 1, 'h', 'i' }));
    EXPECT_TRUE(lines.contains("MatrixLog: [hi]"));
    EXPECT_TRUE(parseExtended({ 7, 9, 2, 3, 'a', 'b', 'c' }));
    EXPECT_EQ(takePosted(app, 1), (std::vector<Posted> { { Event::Nfc, 9, 2, "abc" } }));
}

TEST_F(MatrixParser, NfcLengthBeyondTheFrameIsRefused)
{
    CategoryLogLines lines("input");
    EXPECT_TRUE(parseExtended({ 7, 9, 2, 200, 'a' }));
    EXPECT_TRUE(parseExtended({ 7, 9 }));
    EXPECT_TRUE(takePosted(app, 0, std::chrono::milliseconds(0)).empty());
    EXPECT_TRUE(lines.contains("MatrixProtocolParser::processNfc: record length 200 does not fit a frame of 5 bytes"));
}

TEST_F(MatrixParser, BaseInterfaceReportsNoComponent)
{
    MatrixInterface none;
    CategoryLogLines lines("input");
    Logger::Instance()->Enable("input");
    EXPECT_EQ(none.setVolume(5), 0);
    EXPECT_EQ(none.getTouchedOnWake(), 0);
    EXPECT_TRUE(lines.contains("MatrixInterface::setVolume Matrix component not found"));
}

} // namespace
