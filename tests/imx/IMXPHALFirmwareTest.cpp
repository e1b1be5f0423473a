// Firmware staging, factory restore, the user's pages, reboot and shutdown.
#include "support/ImxPhalFixture.h"

#include "core/App.h"
#include "core/PhalAppPlatform.h"
#include "support/HexText.h"
#include "support/ReadyPeer.h"

#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace imxphaltest;
namespace fs = std::filesystem;

namespace {

// Firmware container records, built from the format.
std::string le16(unsigned v)
{
    // The low byte comes first whatever the machine's byte order: 0x1a2 becomes A2 01.
    return { char(v & 0xFF), char(v >> 8 & 0xFF) };
}
// The low half comes first, so 5000, which is 0x1388, becomes 88 13 00 00.
std::string le32(unsigned v)
{
    return le16(v & 0xFFFF) + le16(v >> 16);
}
// The lengths are given explicitly because the first literal contains a zero byte, at which a
// plain conversion to std::string would stop.
std::string magic()
{
    return std::string("\xFE\x01\x00", 3) + std::string("\x07\x63\x13\x33\x78\x1A\x2C\xAF\xB0\x9B\xEB", 11);
}
// Builds a five-byte marker: the tag, a fixed 16-bit word and the section's id. Tag 1 opens a
// section and tag 2 closes it, so a complete section needs both with the same id.
std::string section(unsigned tag, unsigned id)
{
    return std::string(1, char(tag)) + le16(8) + le16(id);
}
// Wraps a list of 16-bit board ids in its section. The length in front of the list counts bytes,
// not ids: 0x77 and 0x1a2 become 77 00 A2 01 with a length of 4.
std::string ids(std::initializer_list<unsigned> words)
{
    std::string value;
    for (unsigned w : words)
        value += le16(w);
    return section(1, 0x101) + std::string(1, '\x09') + le16(0x101) + le32(unsigned(value.size())) + value
        + section(2, 0x101);
}
// Wraps filler bytes in an image section. A declared size other than 0 replaces the true one in
// the header, so image(100, 5000) promises 5000 bytes and delivers 100.
std::string image(size_t bytes, size_t declared = 0)
{
    return section(1, 0x102) + std::string(1, '\x08') + le16(0x102) + le32(unsigned(declared ? declared : bytes))
        + std::string(bytes, 'I') + section(2, 0x102);
}

// One kit and its expected fate. The refusal text has a default because all refused rows but one
// are logged with the same line.
struct KitRow {
    const char* name;
    std::string content;
    bool accepted;
    // The line a refused kit is logged with: an empty one is no copy at all.
    const char* refusal = "IMXPHAL::prepareFirmware Refusing";
};

class ImxPhalKits : public ImxPhalTest, public ::testing::WithParamInterface<KitRow> { };

TEST_P(ImxPhalKits, AKitFromTheMediumIsStagedOnlyWhenItChecksOut)
{
    const KitRow& row = GetParam();
    sysroot.write("/mnt/user_sda1/firmware.kit", row.content);
    // An older kit is already staged. After a refusal it must read back empty, so a refused kit
    // can never leave the previous one to be installed in its place.
    sysroot.write("/opt/upgrade/user.kit", "an older kit");
    services.firmwarePath = "/mnt/user_sda1/firmware.kit";
    IMXPHAL& p = make();
    EXPECT_EQ(p.prepareFirmware(), row.accepted);
    EXPECT_EQ(sysroot.read("/opt/upgrade/user.kit"), row.accepted ? row.content : "");
    // The kit is written under a second name first. That name must be gone after success and
    // failure alike.
    EXPECT_FALSE(sysroot.exists("/opt/upgrade/user.kit.new"));
    // Checks both directions at once: the line must appear for a refused kit and must not appear
    // for an accepted one.
    EXPECT_EQ(lines.with(row.refusal).empty(), row.accepted);
}

// The accepted row lists this board's id, 0x1a2, second, so every id in the list has to be
// compared, not just the first. The rows after it each spoil one thing: the id, the magic, the
// order of sections, a length or the end. The unclosed one keeps 18 of 27 bytes, which are 12 of
// header and 6 of the 10 data bytes.
INSTANTIATE_TEST_SUITE_P(Rows, ImxPhalKits,
    ::testing::Values(KitRow { "WholeKitForThisBoard", magic() + ids({ 0x77, 0x1a2 }) + image(1000), true },
        KitRow { "KitForAnotherBoard", magic() + ids({ 0x77 }) + image(1000), false },
        KitRow { "NoMagic", ids({ 0x1a2 }) + image(1000), false },
        KitRow { "ImageBeforeIds", magic() + image(1000) + ids({ 0x1a2 }), false },
        KitRow { "TruncatedImage", magic() + ids({ 0x1a2 }) + image(100, 5000), false },
        KitRow { "NoImage", magic() + ids({ 0x1a2 }), false },
        KitRow { "UnclosedSection", magic() + ids({ 0x1a2 }) + image(10).substr(0, 18), false },
        KitRow { "ArrayOfStrings", magic() + ids({ 0x1a2 }) + std::string("\x0E\x01\x00", 3) + image(10), false },
        KitRow { "TooSmall", "tiny", false },
        KitRow { "Empty", "", false, "IMXPHAL::prepareFirmware Failed to save firmware file" }),
    [](const auto& info) { return std::string(info.param.name); });

// Only a regular file that lies on the drive, after every link, is taken:
// a link of the file or of a folder on it (or the drive's folder itself)
// that leads to the panel's own files is refused with its reason.
TEST_F(ImxPhalTest, OnlyAPlainFileOnARemovableMediumIsTaken)
{
    // The kit is valid for this board, so each refusal below can only come from where the file
    // lies.
    std::string kit = magic() + ids({ 0x1a2 }) + image(64);
    sysroot.write("/opt/qel/private.kit", kit);
    sysroot.write("/mnt/user_sda1/real.kit", kit);
    sysroot.write("/mnt/user_sda1/kits/inner.kit", kit);
    sysroot.write("/mnt/private.kit", kit);
    // Three links lead off the drive at different levels: the file itself, a folder on the way to
    // it, and the drive's own folder.
    ASSERT_EQ(
        symlink(sysroot.path("/opt/qel/private.kit").c_str(), sysroot.path("/mnt/user_sda1/link.kit").c_str()), 0);
    ASSERT_EQ(symlink(sysroot.path("/opt/qel").c_str(), sysroot.path("/mnt/user_sda1/folder").c_str()), 0);
    ASSERT_EQ(symlink(sysroot.path("/opt/qel").c_str(), sysroot.path("/mnt/user_sdb1").c_str()), 0);
    // A relative target is resolved from the folder that holds the link, so this one ends at
    // kits/inner.kit on the same drive and must be accepted.
    ASSERT_EQ(symlink("kits/inner.kit", sysroot.path("/mnt/user_sda1/inside.kit").c_str()), 0);
    IMXPHAL& p = make();
    struct Refused {
        const char* path;
        const char* why;
    };
    // The second row begins like a path on a drive but climbs out of it with "..", so comparing
    // the beginning of the text is not enough. The third lies under /mnt but in no drive's folder,
    // and an empty path is on no medium either.
    for (const Refused& row : { Refused { "/opt/qel/private.kit", "not on a removable medium" },
             Refused { "/mnt/user_sda1/../../opt/qel/private.kit", "not on a removable medium" },
             Refused { "/mnt/private.kit", "not on a removable medium" },
             Refused { "/mnt/user_sda1/link.kit", "a link leads off the drive" },
             Refused { "/mnt/user_sda1/folder/private.kit", "a link leads off the drive" },
             Refused { "/mnt/user_sdb1/private.kit", "the drive's folder is not a plain folder" },
             Refused { "/mnt/user_sda1/kits", "not a regular file" },
             Refused { "/mnt/user_sda1/missing.kit", "not a regular file" },
             Refused { "", "not on a removable medium" } }) {
        // The same platform object serves all rows, so it has to ask the services for the path at
        // each call.
        services.firmwarePath = row.path;
        EXPECT_FALSE(p.prepareFirmware()) << row.path;
        EXPECT_FALSE(sysroot.exists("/opt/upgrade/user.kit")) << row.path;
        // The line includes the path, so the count of one belongs to this row alone, although the
        // log grows with each row.
        EXPECT_EQ(lines.with(std::string("Refusing firmware file [") + row.path + "]: " + row.why).size(), 1u)
            << row.path;
    }
    EXPECT_EQ(sysroot.read("/opt/qel/private.kit"), kit);
    // A link that stays on the drive leads to a file of it.
    for (const char* path :
        { "/mnt/user_sda1/real.kit", "/mnt/user_sda1/kits/inner.kit", "/mnt/user_sda1/inside.kit" }) {
        services.firmwarePath = path;
        EXPECT_TRUE(p.prepareFirmware()) << path;
        EXPECT_EQ(sysroot.read("/opt/upgrade/user.kit"), kit) << path;
        // The staged copy is removed so that the next path has to produce its own. Otherwise an
        // earlier success could hide a failure.
        fs::remove(sysroot.path("/opt/upgrade/user.kit"));
    }
    p.finishFirmware();
    EXPECT_TRUE(services.log.has("setFirmwareStaged"));
}

TEST_F(ImxPhalTest, FactoryFirmwareMountsCopiesAndUnmountsWithoutTouchingTheMachine)
{
    // The recovery files are placed in the mount point beforehand, because under a system root the
    // mount is only recorded and brings no files of its own.
    sysroot.write("/mnt/recovery/rootfs.bin", "root");
    sysroot.write("/mnt/recovery/zImage.bin", "kernel");
    sysroot.write("/opt/upgrade/stale.bin", "stale");
    IMXPHAL& p = make();
    EXPECT_TRUE(p.factoryFirmware());
    EXPECT_EQ(sysroot.read("/opt/upgrade/rootfs.bin"), "root");
    EXPECT_EQ(sysroot.read("/opt/upgrade/zImage.bin"), "kernel");
    // The upgrade directory is emptied before the copy, so files of an older upgrade cannot mix
    // with the restored ones.
    EXPECT_FALSE(sysroot.exists("/opt/upgrade/stale.bin"));
    std::string actions = hostActions();
    EXPECT_NE(actions.find("mount /mnt/recovery"), std::string::npos) << actions;
    EXPECT_NE(actions.find("umount /mnt/recovery"), std::string::npos) << actions;
}

TEST_F(ImxPhalTest, AFailedFactoryCopyStillUnmountsAndLeavesNoHalfFirmware)
{
    // No recovery files at all: the copy fails.
    sysroot.write("/opt/upgrade/stale.bin", "stale");
    IMXPHAL& p = make();
    EXPECT_FALSE(p.factoryFirmware());
    // The stale file is gone as well, so a failed copy leaves nothing to install. The directory
    // itself must remain, since is_empty throws for a path that does not exist.
    EXPECT_TRUE(fs::is_empty(sysroot.path("/opt/upgrade")));
    EXPECT_NE(hostActions().find("umount /mnt/recovery"), std::string::npos);
    EXPECT_FALSE(lines.with("IMXPHAL::factoryFirmware Failed to save firmware files").empty());
}

// The system-call helper refuses the mount: nothing is copied, nothing is
// unmounted, and nothing ran on this machine.
TEST_F(ImxPhalTest, AFailedMountTouchesNoFirmwareAndUnmountsNothing)
{
    fastTime(0.01);
    sysroot.write("/mnt/recovery/rootfs.bin", "root");
    sysroot.write("/opt/upgrade/kept.bin", "kept");
    std::string record = sysroot.path("/var/log/helper-requests.log");
    // The helper answers each request with result 1, which counts as a refused mount, and records
    // what it was asked in a file the test can read.
    ReadyPeer helper("peer_syscallhelper", { "--root", sysroot.root(), "--record", record, "--step", "result=1" });
    ASSERT_TRUE(helper.ready());
    IMXPHAL& p = make();
    EXPECT_FALSE(p.factoryFirmware());
    // The old firmware survives here, unlike after a failed copy: the directory may be emptied
    // only once the mount has succeeded.
    EXPECT_EQ(sysroot.read("/opt/upgrade/kept.bin"), "kept");
    EXPECT_FALSE(sysroot.exists("/opt/upgrade/rootfs.bin"));
    std::istringstream requests(sysroot.read("/var/log/helper-requests.log"));
    // This local list hides the fixture's log collector of the same name for the rest of the test.
    std::vector<std::string> lines;
    for (std::string line; std::getline(requests, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u) << "no unmount after a failed mount";
    // The helper's record holds the command as hexadecimal text, so the search text has to be
    // converted in the same way.
    EXPECT_NE(lines[0].find(hexOf("mount /mnt/recovery")), std::string::npos) << lines[0];
    EXPECT_EQ(hostActions(), "");
}

// The application's reboot runs the platform's preparation and then the
// machine's reboot, which under a system root is only recorded.
TEST_F(ImxPhalTest, TheApplicationsRebootReachesThePlatformAndIsRecordedNotRun)
{
    fastTime(0.001);
    IMXPHAL& p = make();
    // A rotation is set so that the value found in the NV data afterwards can only have been
    // stored by this reboot.
    p.setRotation(270);
    PhalAppPlatform platform(&p);
    App app;
    app.setPlatform(&platform);
    app.rebootSystem(1);
    EXPECT_EQ(sysroot.read(IMXPHAL::c_backlightPath), "0") << "the screen went off first";
    EXPECT_TRUE(services.log.has("saveSettings"));
    char rotation[33] = "";
    // getNv() returns the length of the value, so a result above 0 means that the entry exists.
    // The buffer has one byte more than the 32 requested, and it starts out zeroed.
    EXPECT_GT(p.getNvData()->getNv("rotate", rotation, 32), 0);
    EXPECT_STREQ(rotation, "270") << "the rotation was stored";
    EXPECT_NE(hostActions().find("reboot RB_AUTOBOOT"), std::string::npos) << hostActions();
}

TEST_F(ImxPhalTest, PreviousFirmwareReplacesTheUpgradeDirectory)
{
    // The previous firmware lies inside the directory it replaces, so it has to survive the
    // clearing of that directory.
    sysroot.write("/opt/upgrade/.previous.d/upgrade_type", "2.1\n");
    sysroot.write("/opt/upgrade/.previous.d/rootfs.bin", "previous root");
    IMXPHAL& p = make();
    EXPECT_TRUE(p.previousFirmware());
    EXPECT_EQ(sysroot.read("/opt/upgrade/rootfs.bin"), "previous root");
}

class ImxPhalRestore : public ImxPhalTest {
protected:
    void SetUp() override
    {
        ImxPhalTest::SetUp();
        // Each factory copy contains its own path, so a copy that landed in the wrong file would
        // be noticed. The file phal.leq alone gets no factory copy and provides the failing case.
        for (const char* path : m_files) {
            sysroot.write(path, "changed");
            if (std::string(path) != "/opt/qel/phal.leq")
                sysroot.write(std::string(path) + ".def", std::string("factory ") + path);
        }
        sysroot.write("/opt/etc/motd.standard", "standard banner\n");
        sysroot.write("/opt/bluetooth/paired/AA_BB", "key");
        sysroot.write("/opt/bluetooth/config", "cfg");
        sysroot.write("/opt/keep/secret", "outside");
        // The link leads from the folder that will be emptied to one that must survive. Following
        // it while deleting would destroy the secret file.
        ASSERT_EQ(symlink(sysroot.path("/opt/keep").c_str(), sysroot.path("/opt/bluetooth/escape").c_str()), 0);
    }

    const std::vector<const char*> m_files = { "/opt/qel/local.leq", "/opt/qel/phal.leq",
        "/opt/etc/sysconfig/network-scripts/ifcfg-eth0", "/opt/etc/sysconfig/network", "/opt/etc/resolv.conf",
        "/opt/qel/passcode.leq", "/opt/etc/inetd.conf", "/opt/etc/services" };
};

TEST_F(ImxPhalRestore, AMissingFactoryCopyFailsAloneAndTheRestIsRestored)
{
    IMXPHAL& p = make();
    p.restoreDefaultSettings();
    // All files are checked, including those after phal.leq in the list, to show that the restore
    // carries on past the failure.
    for (const char* path : m_files)
        EXPECT_EQ(
            sysroot.read(path), std::string(path) == "/opt/qel/phal.leq" ? "changed" : std::string("factory ") + path)
            << path;
    EXPECT_EQ(lines.with("IMXPHAL::restoreDefaultSettings Failed to restore settings").size(), 1u);
    EXPECT_EQ(sysroot.read("/opt/etc/motd"), "standard banner\n");
    // The pairings and the configuration are gone, but the folder itself has to remain, because
    // is_empty would throw if it were missing.
    EXPECT_TRUE(fs::is_empty(sysroot.path("/opt/bluetooth")));
    EXPECT_EQ(sysroot.read("/opt/keep/secret"), "outside") << "a link is removed, not followed";
    EXPECT_FALSE(services.log.has("activateDefaultProfile")) << "the default profile stays";
}

// An empty factory copy restores an empty file, and the restore says it
// failed for that file: copying nothing is no copy.
TEST_F(ImxPhalRestore, AnEmptyFactoryCopyIsReportedAsAFailedRestore)
{
    sysroot.write("/opt/etc/services.def", "");
    IMXPHAL& p = make();
    p.restoreDefaultSettings();
    EXPECT_EQ(sysroot.read("/opt/etc/services"), "");
    // The search names both paths because the missing copy of phal.leq logs a failure of its own
    // in this test. The shorter text would match both lines.
    EXPECT_EQ(lines
                  .with("IMXPHAL::restoreDefaultSettings Failed to restore settings; (copy /opt/etc/services.def to "
                        "/opt/etc/services)")
                  .size(),
        1u);
    EXPECT_EQ(sysroot.read("/opt/etc/inetd.conf"), "factory /opt/etc/inetd.conf");
}

TEST_F(ImxPhalRestore, TheManufacturingProfileGivesWayToTheDefault)
{
    // With this flag set the default profile must be activated; the earlier restore test covers
    // the opposite case, where it stays untouched.
    services.mfgProfile = true;
    make().restoreDefaultSettings();
    EXPECT_TRUE(services.log.has("activateDefaultProfile"));
}

class ImxPhalUserPages : public ImxPhalTest {
protected:
    void SetUp() override
    {
        ImxPhalTest::SetUp();
        sysroot.write("/opt/qel/user/Tempfile.dat", "temp");
        sysroot.write("/opt/qel/user/other.txt", "kept");
        sysroot.write("/outside/precious.xml", "not ours");
    }
    // The target is stored exactly as given and is not checked. A relative one counts from
    // /opt/qel/user, where the link lies.
    void link(const std::string& target)
    {
        ASSERT_EQ(symlink(target.c_str(), sysroot.path("/opt/qel/user/QELPanel").c_str()), 0);
    }
    // lstat looks at the link itself. A call that follows links would report a link with a missing
    // target as absent, and the tests could not tell it from a deleted one.
    bool linkThere() const
    {
        struct stat info;
        return lstat(sysroot.path("/opt/qel/user/QELPanel").c_str(), &info) == 0;
    }
};

TEST_F(ImxPhalUserPages, TheActiveProfilesPagesGoWithTheirLink)
{
    // Two profiles exist but the link names only p1, so p2 shows that the deletion stays within
    // the active profile.
    sysroot.write("/opt/qel/user/profiles/p1/pages/main.xml", "page");
    sysroot.write("/opt/qel/user/profiles/p2/pages/main.xml", "other profile");
    // A link inside the pages that leads out is removed as a link.
    ASSERT_EQ(symlink(sysroot.path("/outside").c_str(), sysroot.path("/opt/qel/user/profiles/p1/out").c_str()), 0);
    link("profiles/p1");
    make().deleteUserPages();
    EXPECT_FALSE(sysroot.exists("/opt/qel/user/profiles/p1"));
    EXPECT_FALSE(linkThere());
    EXPECT_EQ(sysroot.read("/opt/qel/user/profiles/p2/pages/main.xml"), "other profile");
    EXPECT_EQ(sysroot.read("/outside/precious.xml"), "not ours");
    EXPECT_EQ(sysroot.read("/opt/qel/user/other.txt"), "kept");
    EXPECT_FALSE(sysroot.exists("/opt/qel/user/Tempfile.dat"));
    EXPECT_FALSE(lines.with("IMXPHAL::deleteUserPages Successfully deleted").empty());
}

TEST_F(ImxPhalUserPages, ALinkOutOfTheUserAreaIsNeverFollowed)
{
    // The three targets lead out in different ways: the full path on this machine, a relative path
    // that climbs from /opt/qel/user to the root, and an absolute path as the panel itself would
    // see it.
    for (const std::string& target :
        { sysroot.path("/outside"), std::string("../../../outside"), std::string("/outside") }) {
        // Creating the link again works only because the round before removed it; symlink fails if
        // the name already exists.
        link(target);
        make().deleteUserPages();
        // The platform is destroyed before the next round builds a new one.
        phal.reset();
        EXPECT_EQ(sysroot.read("/outside/precious.xml"), "not ours") << target;
        EXPECT_FALSE(linkThere()) << target;
    }
    EXPECT_EQ(lines.with("leads out of the user area; not followed").size(), 3u);
}

TEST_F(ImxPhalUserPages, ALinkToTheUserAreaItselfLeavesTheAreaAlone)
{
    // The target is inside the user area in the strict sense, but it is the area itself. Deleting
    // what it points to would take every profile, so only the link may go.
    link(".");
    make().deleteUserPages();
    EXPECT_EQ(sysroot.read("/opt/qel/user/other.txt"), "kept");
    EXPECT_FALSE(linkThere());
}

TEST_F(ImxPhalUserPages, ALinkTooLongToReadDeletesTheLinkItself)
{
    // "profiles/" has 9 characters, and 246 more make 255. A target cut short would name a
    // different path, so nothing it seems to point to may be deleted, and the file beside it must
    // remain.
    std::string longName = "profiles/" + std::string(246, 'p');
    ASSERT_EQ(longName.size(), 255u);
    fs::create_directories(sysroot.path("/opt/qel/user/profiles"));
    sysroot.write("/opt/qel/user/profiles/keep.xml", "kept");
    link(longName);
    make().deleteUserPages();
    EXPECT_FALSE(linkThere());
    EXPECT_EQ(sysroot.read("/opt/qel/user/profiles/keep.xml"), "kept");
    EXPECT_FALSE(lines.with("buffer too small").empty());
}

TEST_F(ImxPhalTest, RebootSavesOnlyWhenAskedAndEndsCallsAndTheLink)
{
    services.sip = true;
    services.intercom = true;
    sysroot.write("/opt/upgrade/userkitfile.bin", "kit\n");
    IMXPHAL& p = make();
    p.startVorpManager(2);
    p.setRotation(90);
    // A reboot under a system root returns to the caller, so one platform can go through it twice.
    // The call without saving has to come first: the log keeps its entries, and after the second
    // call the absence of saveSettings could no longer be shown.
    EXPECT_TRUE(p.rebootSystem(false));
    char value[33] = "";
    // Length 0 means that there is no stored rotation, so the 90 set above has stayed in memory.
    EXPECT_EQ(p.getNvData()->getNv("rotate", value, 32), 0) << "not stored without saving";
    EXPECT_FALSE(services.log.has("saveSettings"));
    EXPECT_TRUE(services.log.has("endAllCalls"));
    EXPECT_TRUE(services.log.has("sipDisconnect"));
    // 4294967295 is 0xFFFFFFFF, a mask with all 32 bits set, so all transports are addressed at
    // once and switched to 0.
    EXPECT_TRUE(services.log.has("link.enableTransports 4294967295 0"));
    EXPECT_TRUE(services.log.has("deleteTelnetKeeper"));
    // The user's kit file is removed even by a reboot that saves nothing.
    EXPECT_FALSE(sysroot.exists("/opt/upgrade/userkitfile.bin"));

    EXPECT_TRUE(p.rebootSystem(true));
    EXPECT_TRUE(services.log.has("saveSettings"));
    EXPECT_GT(p.getNvData()->getNv("rotate", value, 32), 0);
    EXPECT_STREQ(value, "90");
}

TEST_F(ImxPhalTest, ShutdownIsRecordedNotRun)
{
    fastTime(0.001);
    IMXPHAL& p = make();
    p.panelShutdownFast();
    EXPECT_TRUE(services.log.has("sendShutdownString"));
    // The file lies under the temporary root, so the value can be read back while the machine's
    // own /sys is left alone.
    EXPECT_EQ(sysroot.read("/sys/power/shutdown"), "12");
    EXPECT_EQ(sysroot.read(IMXPHAL::c_backlightPath), "0");
    std::string actions = hostActions();
    EXPECT_NE(actions.find("init 0"), std::string::npos) << actions;
}

} // namespace
