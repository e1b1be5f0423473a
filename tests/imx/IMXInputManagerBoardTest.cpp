// The board's side of the input manager: the backlight held at 80 % on
// battery unless the settings forbid the dimming, the board id read once from
// the revision file, and the touch controller's tuning in its driver's files.
#include "imx/IMXInputManagerBoard.h"
#include "phal/PHALKeeper.h"
#include "phal/PowerManager.h"
#include "settings/LocalInfo.h"
#include "support/CategoryLogLines.h"
#include "support/ImxPhalFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace imxphaltest;

class Mains : public PowerManager {
public:
    explicit Mains(bool on)
        : m_on(on)
    {
    }
    bool isOnExternalPower() override { return m_on; }

private:
    bool m_on;
};

// A board whose power comes from the mains or a battery.
class PoweredPhal : public IMXPHAL {
public:
    PoweredPhal(IMXPHALServices& services, bool external)
        : IMXPHAL(services)
        , m_power(external)
    {
    }
    PowerManager* getPowerManager() override { return &m_power; }

private:
    Mains m_power;
};

// The keeper holds the platform while it lives, and what it held before after.
class Kept {
public:
    explicit Kept(PHAL* platform)
        : m_previous(PHALKeeper::getInstance()->phal())
    {
        PHALKeeper::getInstance()->setPhal(platform);
    }
    ~Kept() { PHALKeeper::getInstance()->setPhal(m_previous); }
    Kept(const Kept&) = delete;
    Kept& operator=(const Kept&) = delete;

private:
    PHAL* m_previous;
};

struct BacklightCase {
    const char* name;
    bool external;
    uint16_t dimDisable;
    int level;
    const char* written; // the percentage as the platform scales it
};

class BoardBacklight : public ImxPhalTest, public ::testing::WithParamInterface<BacklightCase> { };

TEST_P(BoardBacklight, TheLevelReachesTheScreenCappedOnBattery)
{
    const BacklightCase& c = GetParam();
    phal = std::make_unique<PoweredPhal>(services, c.external);
    host.m_brightness = 30;
    phal->screenOn();
    Kept kept(phal.get());
    LocalInfo settings;
    settings.setBatDimDisable(c.dimDisable);
    IMXInputManagerBoard board(*PHALKeeper::getInstance(), settings);
    EXPECT_EQ(board.setBackLightIntensity(c.level), 1);
    EXPECT_EQ(sysroot.read(IMXPHAL::c_backlightPath), c.written);
}

INSTANTIATE_TEST_SUITE_P(Power, BoardBacklight,
    ::testing::Values(BacklightCase { "BatteryDims95To80", false, 0, 95, "204" },
        BacklightCase { "BatteryDims80To80", false, 0, 80, "204" },
        BacklightCase { "BatteryKeeps70", false, 0, 70, "178" },
        BacklightCase { "BatteryWithDimmingOffKeeps95", false, 1, 95, "242" },
        BacklightCase { "MainsKeeps95", true, 0, 95, "242" }),
    [](const auto& info) { return std::string(info.param.name); });

// The program takes the platform out of the keeper before it deletes it; the
// board asks the keeper at each call, so it reaches no platform after that.
TEST_F(ImxPhalTest, TheBacklightGoesToThePlatformTheKeeperHoldsNow)
{
    IMXPHAL& p = make();
    host.m_brightness = 30;
    p.screenOn();
    LocalInfo settings;
    IMXInputManagerBoard board(*PHALKeeper::getInstance(), settings);
    {
        Kept kept(&p);
        EXPECT_EQ(board.setBackLightIntensity(95), 1);
        EXPECT_EQ(sysroot.read(IMXPHAL::c_backlightPath), "242");
    }
    Kept none(nullptr);
    EXPECT_EQ(board.setBackLightIntensity(50), 0);
    EXPECT_EQ(sysroot.read(IMXPHAL::c_backlightPath), "242");
}

// A board that keeps what its LEDs were told.
class LedPhal : public IMXPHAL {
public:
    explicit LedPhal(IMXPHALServices& services)
        : IMXPHAL(services)
    {
    }
    void setExternalLedState(int ledId, int value, int spare, uint8_t mode) override
    {
        leds.push_back(std::to_string(ledId) + "," + std::to_string(value) + "," + std::to_string(spare) + ","
            + std::to_string(mode));
    }
    std::vector<std::string> leds;
};

// The setup pages' cradle LED and any other LED frame light LED 3 while the
// on time is not 0.
TEST_F(ImxPhalTest, AnLedFrameLightsLed3WhileItsOnTimeIsNotZero)
{
    LedPhal p(services);
    LocalInfo settings;
    IMXInputManagerBoard board(*PHALKeeper::getInstance(), settings);
    {
        Kept kept(&p);
        EXPECT_EQ(board.controlLed(128, 40, 0, 0, 0), 1);
        EXPECT_EQ(board.controlLed(5, 0, 0, 0, 0), 1);
    }
    EXPECT_EQ(p.leds, (std::vector<std::string> { "3,0,0,1", "3,0,0,0" }));
    Kept none(nullptr);
    EXPECT_EQ(board.controlLed(128, 40, 0, 0, 0), 0);
}

TEST_F(ImxPhalTest, TheBoardIdIsTheRevisionFilesLastWordReadOnce)
{
    LocalInfo settings;
    IMXInputManagerBoard board(*PHALKeeper::getInstance(), settings);
    EXPECT_EQ(board.getHardwareId(), 0) << "no file yet";
    sysroot.write(IMXInputManagerBoard::c_revisionFile, "rev 3 1a\n");
    EXPECT_EQ(board.getHardwareId(), 0x1a) << "an unread id is read again";
    sysroot.write(IMXInputManagerBoard::c_revisionFile, "7f\n");
    EXPECT_EQ(board.getHardwareId(), 0x1a) << "a known id is not read again";
    EXPECT_FALSE(lines.with("Board ID is 0x1a").empty());

    IMXInputManagerBoard wide(*PHALKeeper::getInstance(), settings);
    sysroot.write(IMXInputManagerBoard::c_revisionFile, "0x12c\n");
    EXPECT_EQ(wide.getHardwareId(), 0x2c) << "its low eight bits";
    EXPECT_FALSE(wide.isHcs12());
}

TEST_F(ImxPhalTest, TuningValuesGoToTheTouchDriversFiles)
{
    for (const char* path : { IMXInputManagerBoard::c_pressureFile, IMXInputManagerBoard::c_resistanceFile,
             IMXInputManagerBoard::c_medianFile })
        sysroot.write(path, "");
    LocalInfo settings;
    IMXInputManagerBoard board(*PHALKeeper::getInstance(), settings);
    EXPECT_EQ(board.endCalibrationData(310, 1200, 5), 1);
    EXPECT_EQ(sysroot.read(IMXInputManagerBoard::c_pressureFile), "310");
    EXPECT_EQ(sysroot.read(IMXInputManagerBoard::c_resistanceFile), "1200");
    EXPECT_EQ(sysroot.read(IMXInputManagerBoard::c_medianFile), "5");
    EXPECT_FALSE(lines.with("IMXInputManager:endCalibrationData  310 1200 5").empty());

    // Through the interface the setup pages use: no median, its file stays.
    MatrixInterface& matrix = board;
    EXPECT_EQ(matrix.endCalibrationData(280, 900), 1);
    EXPECT_EQ(sysroot.read(IMXInputManagerBoard::c_pressureFile), "280");
    EXPECT_EQ(sysroot.read(IMXInputManagerBoard::c_medianFile), "5");
    EXPECT_EQ(matrix.requestCalibrationData(), 1);

    EXPECT_EQ(matrix.setContrast(40), 1);
    EXPECT_EQ(matrix.setContrast(40), 1);
    EXPECT_EQ(board.contrast(), 40);
}

// Both are detail of the board, logged at the lowest level.
TEST_F(ImxPhalTest, TheContrastAndBoardIdAreLoggedAsDetail)
{
    sysroot.write(IMXInputManagerBoard::c_revisionFile, "1a\n");
    LocalInfo settings;
    IMXInputManagerBoard board(*PHALKeeper::getInstance(), settings);
    {
        CategoryLogLines input("input");
        board.setContrast(40);
        EXPECT_TRUE(input.contains("(zev.input/debug) IMXInputManager::setContrast 40")) << input.text();
    }
    CategoryLogLines phal("phal");
    board.getHardwareId();
    EXPECT_TRUE(phal.contains("(zev.phal/debug) Board ID is 0x1a")) << phal.text();
}

} // namespace
