// A firmware kit on a USB drive: the hot-plug scripts name it in the upgrade
// marker file, the setup pages offer it ("Install user kit" and its
// confirmation), and the platform stages it for the upgrade process at the
// next boot; taking the drive out then reboots, recorded under the root.
#include "ZevPanelTest.h"
#include "kv/kvHostAction.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

// A firmware container for the demo board (firmware id 0x100): the magic
// record, the id list and an image, built from the format.
std::string le16(unsigned v)
{
    return { char(v & 0xFF), char(v >> 8 & 0xFF) };
}
std::string section(unsigned tag, unsigned id)
{
    return std::string(1, char(tag)) + le16(8) + le16(id);
}
std::string demoKit()
{
    const std::string magic
        = std::string("\xFE\x01\x00", 3) + std::string("\x07\x63\x13\x33\x78\x1A\x2C\xAF\xB0\x9B\xEB", 11);
    const std::string ids = section(1, 0x101) + std::string(1, '\x09') + le16(0x101) + le16(2) + le16(0) + le16(0x100)
        + section(2, 0x101);
    const std::string image = section(1, 0x102) + std::string(1, '\x08') + le16(0x102) + le16(4096) + le16(0)
        + std::string(4096, 'I') + section(2, 0x102);
    return magic + ids + image;
}

constexpr const char* c_kitOnDrive = "/mnt/user_sdb1/firmware.kit";
// "Install user kit" of "__setupUserPages" and "OK" of the popup
// "__confirmationDialog".
constexpr ZevPanelTest::Area c_installKit { 412, 230, 364, 64 };
constexpr ZevPanelTest::Area c_confirm { 140, 328, 240, 56 };

class ZevFirmwareKit : public ZevPanelTest {
protected:
    void SetUp() override
    {
        ZevPanelTest::SetUp();
        std::filesystem::create_directories(sysroot.path("/var/run"));
        std::filesystem::create_directories(sysroot.path("/opt/upgrade"));
    }
    // Presses the area until the log holds text: a button takes a touch
    // only once it is shown and enabled.
    bool pressUntil(const Area& area, const std::string& text, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            press(area);
            if (waitOutputCount(text, 1, 1000))
                return true;
            if (Clock::now() > end || zev->wait(std::chrono::milliseconds(0)) != -1)
                return false;
        }
    }

    // zev online, the drive mounted with the kit at path named in the marker
    // file, and the kit's install confirmed on "__setupUserPages".
    void installFromDrive(ZevLinkDeadline& deadline, const std::string& path)
    {
        startOnline(deadline);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(waitOutputCount("IMXSetup::realize", 1, testDeadlineMs(30000))) << output();

        // The drive is mounted and its kit named in the marker file.
        std::ofstream(sysroot.path("/var/run/sdb1"), std::ios::app) << "mounted\n";
        sysroot.write("/opt/upgrade/userkitfile.bin", path + "\n");
        ASSERT_TRUE(waitOutputCount("readInput event name=userkitfile.bin", 1, testDeadlineMs(20000))) << output();
        command("PAGE-__setupUserPages");
        // Touched only once the page is the current one: a touch that comes
        // down on the page before would press what that page has there.
        ASSERT_TRUE(waitOutputCount("Panel::switchNavFocusToPage: [__setupUserPages]", 1, testDeadlineMs(20000)))
            << output();
        ASSERT_TRUE(pressUntil(c_installKit, "Panel::attachPopup __confirmationDialog", testDeadlineMs(20000)))
            << output();
        // OK takes a touch once the confirmation's countdown has run out.
        ASSERT_TRUE(pressUntil(c_confirm, "Copy firmware from sd/usb to local storage.", testDeadlineMs(30000)))
            << output();
    }
};

TEST_F(ZevFirmwareKit, AKitOnAUsbDriveIsStagedForTheUpgrade)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    const std::string kit = demoKit();
    sysroot.write(c_kitOnDrive, kit);
    ASSERT_NO_FATAL_FAILURE(installFromDrive(deadline, c_kitOnDrive));
    const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(20000));
    while (sysroot.read("/opt/upgrade/user.kit") != kit && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(sysroot.read("/opt/upgrade/user.kit"), kit) << output();
    EXPECT_EQ(output().find("IMXPHAL::prepareFirmware Refusing"), std::string::npos) << output();

    // The drive goes: the panel reboots into the upgrade (recorded, not done).
    std::filesystem::remove(sysroot.path("/var/run/sdb1"));
    while (sysroot.read(c_kvHostActionLog).find("reboot RB_AUTOBOOT") == std::string::npos && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(sysroot.read(c_kvHostActionLog).find("reboot RB_AUTOBOOT"), std::string::npos) << output();

    // The link and the timers are down for the reboot that did not come.
    zev->signal(SIGKILL);
    zev->wait(std::chrono::milliseconds(testDeadlineMs(10000)));
}

// A folder on the drive that links to the panel's own files: the kit named
// through it is refused, and nothing is staged.
TEST_F(ZevFirmwareKit, AKitThroughAFolderLinkOffTheDriveIsRefused)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    const std::string kit = demoKit();
    sysroot.write("/opt/qel/firmware.kit", kit);
    std::filesystem::create_directories(sysroot.path("/mnt/user_sdb1"));
    std::filesystem::create_directory_symlink(sysroot.path("/opt/qel"), sysroot.path("/mnt/user_sdb1/kits"));
    ASSERT_NO_FATAL_FAILURE(installFromDrive(deadline, "/mnt/user_sdb1/kits/firmware.kit"));
    ASSERT_TRUE(waitOutputCount("Refusing firmware file [/mnt/user_sdb1/kits/firmware.kit]: a link leads off the drive",
        1, testDeadlineMs(20000)))
        << output();
    EXPECT_FALSE(sysroot.exists("/opt/upgrade/user.kit"));
    EXPECT_FALSE(sysroot.exists("/opt/upgrade/user.kit.new"));
    EXPECT_EQ(sysroot.read("/opt/qel/firmware.kit"), kit);
    zev->signal(SIGKILL);
    zev->wait(std::chrono::milliseconds(testDeadlineMs(10000)));
}

} // namespace
