// The power page of a panel with batteries: zev on a root whose kernel
// power-supply class holds the cradle's charger and four packs, and a project
// that names its battery level and cradle channel. The battery page shows each
// pack's level and reading as the root's files give them, and the project's
// addresses, and follows a pack whose charge changes.
#include "ZevPanelTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

constexpr const char* c_project = "/opt/qel/user/QELPanel/prj.leq";
constexpr const char* c_supplies = "/sys/class/power_supply/";
// The row of the third pack's level on the 800x480 battery page.
constexpr ZevPanelTest::Area c_thirdBatteryRow { 24, 188, 368, 44 };
constexpr ZevPanelTest::Area c_wholeScreen { 0, 0, 800, 480 };

class ZevPower : public ZevPanelTest {
protected:
    void pack(const std::string& name, int capacity, long microvolts)
    {
        const std::string folder = std::string(c_supplies) + name + "/";
        sysroot.write(folder + "type", "Battery\n");
        sysroot.write(folder + "present", "1\n");
        sysroot.write(folder + "status", "Charging\n");
        sysroot.write(folder + "capacity", std::to_string(capacity) + "\n");
        sysroot.write(folder + "voltage_now", std::to_string(microvolts) + "\n");
    }
};

TEST_F(ZevPower, TheBatteryPageShowsEachPackAndTheProjectsAddresses)
{
    // Two packs beside the root's two, and the project's addresses.
    pack("BAT2", 40, 7600000);
    pack("BAT3", 25, 7200000);
    std::string text = sysroot.read(c_project);
    const std::string setup = "<panelSetup>";
    const std::size_t at = text.find(setup);
    ASSERT_NE(at, std::string::npos);
    text.insert(at + setup.size(),
        "\n    <batteryLevelPort>3</batteryLevelPort>\n    <batteryLevelCode>41</batteryLevelCode>"
        "\n    <cradleChannelPort>4</cradleChannelPort>\n    <cradleChannelCode>42</cradleChannelCode>");
    sysroot.write(c_project, text);

    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    command("PAGE-__setupPowerBattery");
    // The charge is the packs' mean (52 %), the levels and readings (tenths
    // of a volt) each pack's, the addresses the project's.
    EXPECT_TRUE(restsShowing("integration/setup_power_battery.png", c_wholeScreen, testDeadlineMs(30000))) << output();

    // The third pack runs down: its row follows at the next check.
    sysroot.write(std::string(c_supplies) + "BAT2/capacity", "10\n");
    EXPECT_TRUE(restsShowing("integration/setup_power_battery_third.png", c_thirdBatteryRow, testDeadlineMs(30000)))
        << output();

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::seconds(30)), 0) << output();
}

} // namespace
