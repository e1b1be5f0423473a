// The console's host on the panel: what it asks of the platform and of the
// application's zero-configuration service.
#include "AppServices.h"
#include "core/App.h"
#include "core/ZeroConfInterface.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "support/FakePhal.h"
#include "support/TempSysRoot.h"
#include "telnet/TelnetPanelHost.h"

#include <gtest/gtest.h>

namespace {

class SensorPhal : public FakePhal {
public:
    bool hasLightSensor() override { return light; }
    bool hasMotionSensor() override { return motion; }
    bool light = false;
    bool motion = false;
};

TEST(TelnetPanelHost, SensorsAreThePlatformsOwn)
{
    SensorPhal phal;
    PHALKeeper::getInstance()->setPhal(&phal);
    TelnetPanelHost host(*LocalInfo::getInstance(), appServices());
    for (bool light : { false, true })
        for (bool motion : { false, true }) {
            phal.light = light;
            phal.motion = motion;
            EXPECT_EQ(host.hasLightSensor(), light);
            EXPECT_EQ(host.hasMotionSensor(), motion);
        }
    PHALKeeper::getInstance()->setPhal(nullptr);
    EXPECT_FALSE(host.hasLightSensor());
    EXPECT_FALSE(host.hasMotionSensor());
}

class CountingZeroConf : public ZeroConfInterface {
public:
    CountingZeroConf(int& starts, int& stops, bool& stopRefused)
        : m_starts(starts)
        , m_stops(stops)
        , m_stopRefused(stopRefused)
    {
    }
    void start() override { ++m_starts; }
    bool stop() override
    {
        ++m_stops;
        return !m_stopRefused;
    }

private:
    int& m_starts;
    int& m_stops;
    bool& m_stopRefused;
};

// As the setup page's switch: the service starts or stops and the setting
// follows, unless the service would not stop.
TEST(TelnetPanelHost, ZeroConfSwitchDrivesTheServiceAndItsSetting)
{
    TempSysRoot sysroot;
    LocalInfo settings;
    TelnetPanelHost host(settings, appServices());
    EXPECT_FALSE(host.setZeroConf(true)); // no service
    int starts = 0;
    int stops = 0;
    bool stopRefused = false;
    App::getInstance()->setZeroConf(new CountingZeroConf(starts, stops, stopRefused));
    EXPECT_TRUE(host.setZeroConf(true));
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(host.zeroConfEnabled());
    stopRefused = true;
    EXPECT_FALSE(host.setZeroConf(false));
    EXPECT_TRUE(host.zeroConfEnabled());
    stopRefused = false;
    EXPECT_TRUE(host.setZeroConf(false));
    EXPECT_EQ(stops, 2);
    EXPECT_FALSE(host.zeroConfEnabled());
    App::getInstance()->setZeroConf(nullptr);
}

} // namespace
