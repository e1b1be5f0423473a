// zev moving files with the master simulator: the master puts files into the
// panel's user area and gets them back (equal sha256 both ways), works on
// its directories, is refused names that would leave the area, meets the
// free-space bound on a small file system, and sees a stalled transfer end
// with NAK 7 at its deadline.
#include "ZevLinkSupport.h"
#include "ZevProcess.h"
#include "support/ExamplesRoot.h"
#include "support/TempSysRoot.h"
#include "support/VorpCodecPeer.h"

#include <gtest/gtest.h>

#include <openssl/sha.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int c_deviceNumber = 10001;
constexpr int c_masterSystem = 1;
constexpr const char* c_settingsFile = "/opt/qel/local.leq";

std::string sha256(const std::string& bytes)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    return VorpCodecPeer::hex(digest, sizeof digest);
}

std::string randomBytes(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s)
        c = char(gen());
    return s;
}

class ZevFileTransfer : public SysRootTest {
protected:
    void SetUp() override
    {
        ::setenv("GST_REGISTRY", sysroot.path("/tmp/gst-registry.bin").c_str(), 1);
        ::unsetenv("P7_ROOT_DIR");
        ::unsetenv("KV_TIME_SCALE");
        ::setenv("P7_ETH", "lo", 1);
    }

    // The demo's root with the master on loopback; user: called before zev
    // starts, to change the user area.
    void start(ZevLinkDeadline& deadline, const std::function<void()>& user = {})
    {
        master = std::make_unique<VorpCodecPeer>(VORP_MASTER);
        ASSERT_TRUE(master->running());
        const uint16_t port = listenOnLoopback(*master, c_masterSystem);
        ASSERT_NE(port, 0);
        ASSERT_EQ(installExamples(sysroot), "");
        std::string settings = sysroot.read(c_settingsFile);
        setMasterSettings(settings, c_deviceNumber, "127.0.0.1", c_masterSystem, port);
        sysroot.write(c_settingsFile, settings);
        if (user) {
            ASSERT_NO_FATAL_FAILURE(user());
        }
        zev = std::make_unique<ZevProcess>(sysroot, std::vector<std::string> { "all" });
        deadline.watch(zev->pid());
        ASSERT_TRUE(zev->started());
        ASSERT_TRUE(waitOnline(testDeadlineMs(30000)));
        // The master keeps the link alive through the long waits.
        ask("net-keepalive interval=5000");
    }

    void TearDown() override
    {
        if (zev) {
            zev->signal(SIGTERM);
            EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
        }
    }

    bool waitOnline(int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            if (master->ask("net-wait timeout=1000 phase=online").ok)
                return true;
            if (Clock::now() > end || zev->wait(std::chrono::milliseconds(0)) != -1) {
                ADD_FAILURE() << "zev not online\n" << output();
                return false;
            }
        }
    }

    std::string output() const { return sysroot.read(ZevProcess::c_outputFile); }

    VorpCodecPeer::Answer ask(const std::string& request)
    {
        auto answer = master->ask(request);
        EXPECT_TRUE(answer.ok) << request << ": " << answer.error << "\n" << output();
        return answer;
    }

    static std::string name(const std::string& text) { return VorpCodecPeer::hex(text); }
    static std::size_t countOf(const std::string& text, const std::string& part)
    {
        std::size_t n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }

    // An op that may outlast one answer's read limit: run in the background
    // and asked after in short rounds.
    VorpCodecPeer::Answer askLong(const std::string& request, int ms)
    {
        ask(request + " async=1");
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            auto answer = master->ask("ft-done timeout=2000");
            if (answer.ok || answer.error.find("running") == std::string::npos || Clock::now() > end) {
                EXPECT_TRUE(answer.ok) << request << ": " << answer.error << "\n" << output();
                return answer;
            }
        }
    }

    std::string put(const std::string& userName, const std::string& content)
    {
        const std::string local = sysroot.path("/tmp/master-out.bin");
        std::ofstream(local, std::ios::binary) << content;
        return askLong("ft-put name=" + name(userName) + " file=" + local, testDeadlineMs(30000))["result"];
    }

    std::unique_ptr<VorpCodecPeer> master;
    std::unique_ptr<ZevProcess> zev;
};

TEST_F(ZevFileTransfer, FilesGoBothWaysWithEqualDigests)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(200000));
    ASSERT_NO_FATAL_FAILURE(start(deadline));
    const std::string back = sysroot.path("/tmp/master-in.bin");
    for (size_t size : { size_t(0), size_t(1), size_t(1400), size_t(1401), size_t(3 << 20) }) {
        SCOPED_TRACE(size);
        const std::string content = randomBytes(size, unsigned(size));
        const std::string userName = "xfer/f" + std::to_string(size) + ".bin";
        const std::string local = sysroot.path("/tmp/master-out.bin");
        std::ofstream(local, std::ios::binary) << content;
        auto answer = askLong("ft-put name=" + name(userName) + " file=" + local, testDeadlineMs(60000));
        EXPECT_EQ(answer["result"], "eotr");
        EXPECT_EQ(answer["sha256"], sha256(content));
        EXPECT_EQ(sha256(sysroot.read("/opt/qel/user/" + userName)), sha256(content));
        auto got = askLong("ft-get name=" + name(userName) + " file=" + back, testDeadlineMs(60000));
        EXPECT_EQ(got["result"], "eot");
        EXPECT_EQ(got["sha256"], sha256(content));
        EXPECT_EQ(got.number("size"), long(size));
    }
    EXPECT_FALSE(sysroot.exists("/opt/qel/user/Tempfile.dat"));
}

// A batch of files takes the room of the image cache's flash copy, once.
TEST_F(ZevFileTransfer, ABatchTakesTheRoomOfTheImageCachesFlashCopy)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(90000));
    ASSERT_NO_FATAL_FAILURE(start(deadline));
    const std::string purge = "GfImageCacheManager::purgeCache purging image NV cache";
    const std::size_t before = countOf(output(), purge);
    ask("ft-send type=4 function=6 data=0002");
    EXPECT_EQ(put("batch/a.txt", "a"), "eotr");
    ask("ft-send type=4 function=6 data=0001");
    EXPECT_EQ(put("batch/b.txt", "b"), "eotr");
    EXPECT_EQ(countOf(output(), purge), before + 1) << output();
}

TEST_F(ZevFileTransfer, DirectoriesAndEscapes)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(90000));
    ASSERT_NO_FATAL_FAILURE(start(deadline, [&] {
        sysroot.write("/outside/secret", "secret");
        ASSERT_EQ(::symlink(sysroot.path("/outside").c_str(), sysroot.path("/opt/qel/user/out").c_str()), 0);
    }));
    EXPECT_EQ(ask("ft-dir op=create name=" + name("d"))["result"], "ack");
    EXPECT_EQ(ask("ft-dir op=create name=" + name("d"))["result"], "nak:16");
    auto empty = ask("ft-list name=" + name("d"));
    EXPECT_EQ(empty["result"], "done");
    EXPECT_EQ(empty.number("count"), 2);
    EXPECT_EQ(put("d/a.txt", "abc"), "eotr");
    auto list = ask("ft-list name=" + name("/d/") + " recursive=1");
    EXPECT_EQ(list.number("count"), 3);
    EXPECT_NE(list["names"].find(name("d/a.txt")), std::string::npos) << list["names"];
    EXPECT_EQ(ask("ft-dir op=remove name=" + name("d"))["result"], "nak:13");
    EXPECT_EQ(ask("ft-dir op=delete name=" + name("d/a.txt"))["result"], "ack");
    EXPECT_EQ(ask("ft-dir op=delete name=" + name("d/a.txt"))["result"], "nak:15");
    EXPECT_EQ(ask("ft-dir op=remove name=" + name("d"))["result"], "ack");
    EXPECT_FALSE(sysroot.exists("/opt/qel/user/d"));

    for (const char* escape : { "../outside/secret", "/../../outside/secret", "out/secret", "out" }) {
        SCOPED_TRACE(escape);
        EXPECT_EQ(put(escape, "pwned"), "nak:5");
        EXPECT_EQ(ask("ft-get name=" + name(escape) + " file=" + sysroot.path("/tmp/x"))["result"], "nak:5");
        EXPECT_EQ(ask("ft-dir op=delete name=" + name(escape))["result"], "nak:15");
        EXPECT_EQ(ask("ft-list name=" + name(escape))["result"], "nak:15");
    }
    EXPECT_EQ(sysroot.read("/outside/secret"), "secret");
    // An absolute name stays inside the user area.
    EXPECT_EQ(put("/etc/hostname", "inside"), "eotr");
    EXPECT_EQ(sysroot.read("/opt/qel/user/etc/hostname"), "inside");
    EXPECT_FALSE(sysroot.exists("/etc/hostname"));
}

TEST_F(ZevFileTransfer, NoSpaceOnASmallFileSystem)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a tmpfs needs root";
    // A mount namespace of this test's own: the tmpfs is seen by this
    // process and by zev, never by the machine.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "no mount namespace";
    ZevLinkDeadline deadline(std::chrono::milliseconds(90000));
    ASSERT_NO_FATAL_FAILURE(start(deadline, [&] {
        namespace fs = std::filesystem;
        const fs::path user = sysroot.path("/opt/qel/user");
        const fs::path saved = sysroot.path("/opt/qel/user.demo");
        fs::rename(user, saved);
        fs::create_directory(user);
        ASSERT_EQ(::mount("tmpfs", user.c_str(), "tmpfs", 0, "size=1m"), 0);
        // The demo project only; the system files stay beside it.
        fs::copy(saved / "QELPanel", user / "QELPanel", fs::copy_options::recursive);
        ASSERT_EQ(::symlink((saved / "__system").c_str(), (user / "__system").c_str()), 0);
    }));
    const std::string userDir = sysroot.path("/opt/qel/user");
    EXPECT_EQ(put("big.bin", randomBytes(1 << 20, 1)), "nak:1");
    EXPECT_FALSE(sysroot.exists("/opt/qel/user/big.bin"));
    EXPECT_EQ(put("small.bin", randomBytes(100 << 10, 2)), "eotr");
    EXPECT_EQ(sysroot.read("/opt/qel/user/small.bin").size(), size_t(100 << 10));
    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
    zev.reset();
    ::umount2(userDir.c_str(), MNT_DETACH);
}

// The project folder is the active profile's, reached through a link in the
// user area: a master puts a project file into it and gets it back.
TEST_F(ZevFileTransfer, TheProjectFolderTakesAndGivesFilesThroughTheProfilesLink)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(90000));
    ASSERT_NO_FATAL_FAILURE(start(deadline));
    struct stat info { };
    ASSERT_EQ(::lstat(sysroot.path("/opt/qel/user/QELPanel").c_str(), &info), 0);
    ASSERT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(put("QELPanel/manifest.leq", "manifest"), "eotr");
    EXPECT_EQ(sysroot.read("/opt/qel/user/QELPanel/manifest.leq"), "manifest");
    const std::string back = sysroot.path("/tmp/master-in.bin");
    auto got = ask("ft-get name=" + name("QELPanel/manifest.leq") + " file=" + back);
    EXPECT_EQ(got["result"], "eot");
    EXPECT_EQ(got["sha256"], sha256("manifest"));
}

// A refused send shows the panel's transfer warning, but a master asking a
// panel without a project for its manifest is refused without one: the
// requests are handled in turn, so the warning of the file asked for after
// the manifest is the first that comes.
TEST_F(ZevFileTransfer, AMissingManifestIsRefusedWithoutAWarningOnThePanel)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(90000));
    ASSERT_NO_FATAL_FAILURE(start(deadline));
    ASSERT_FALSE(sysroot.exists("/opt/qel/user/QELPanel/manifest.leq"));
    const std::string warning = "Panel::attachPopup __warningMessage";
    const std::size_t before = countOf(output(), warning);
    const std::string back = sysroot.path("/tmp/master-in.bin");
    EXPECT_EQ(ask("ft-get name=" + name("QELPanel/manifest.leq") + " file=" + back)["result"], "nak:5");
    EXPECT_EQ(ask("ft-get name=" + name("QELPanel/missing.leq") + " file=" + back)["result"], "nak:5");
    const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(10000));
    while (countOf(output(), warning) == before && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(countOf(output(), warning), before + 1) << output();
}

// The program's time scale shrinks the 50 s to 10 s; the accept still
// announces the nominal 50 s (0x0000C350) to the master.
TEST_F(ZevFileTransfer, StalledReceiveEndsWithNak7AtItsDeadline)
{
    ::setenv("KV_TIME_SCALE", "0.2", 1);
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    ASSERT_NO_FATAL_FAILURE(start(deadline));
    // Receive request: 10 bytes, no time-out of its own, then silence.
    ask("ft-flush");
    ask("ft-send type=4 function=258 data=0000000a00000000" + name("stall.bin") + "00");
    const auto asked = Clock::now();
    auto accepted = ask("ft-wait timeout=10000");
    EXPECT_EQ(accepted["data"].substr(0, 8), "00040103") << accepted["data"];
    EXPECT_NE(accepted["data"].find("0000c350"), std::string::npos) << accepted["data"];
    auto nak = askLong("ft-wait timeout=40000", 45000);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count();
    ASSERT_TRUE(nak.ok) << output();
    EXPECT_EQ(nak["data"], "000400010007");
    // Never before the scaled deadline, armed after the request was sent.
    EXPECT_GE(waited, 10000);
    EXPECT_FALSE(sysroot.exists("/opt/qel/user/Tempfile.dat"));
    // The panel takes the next transfer.
    EXPECT_EQ(put("after.bin", "x"), "eotr");
}

// Firmware containers built by the master's script, sent in blocks of
// random sizes: a container whose ids hold the board's id for the root file
// system installs "/opt/upgrade/rootfs.bin" with mode 0700; a wrong id is
// refused with NAK 9 and one with its sections out of order at its end,
// both leaving the old file in place.
TEST_F(ZevFileTransfer, FirmwareInstallsIntoTheUpgradeDirectory)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    ASSERT_NO_FATAL_FAILURE(start(deadline, [&] { sysroot.write("/opt/upgrade/rootfs.bin", "old"); }));
    const std::string desc = sysroot.read("/proc/qel_board_id/0/3/desc");
    const unsigned long rootfsId = std::strtoul(desc.c_str(), nullptr, 16);
    ASSERT_GT(rootfsId, 0ul) << desc;
    const std::string image = randomBytes(300000, 3);
    const std::string imageFile = sysroot.path("/tmp/rootfs.img");
    std::ofstream(imageFile, std::ios::binary) << image;
    const std::string container = sysroot.path("/tmp/rootfs.uff");
    auto send = [&](const std::string& ids, const std::string& order, int seed) {
        ask("ft-uff file=" + container + " image=" + imageFile + " ids=" + ids + " order=" + order);
        return askLong("ft-firmware object=3 file=" + container + " seed=" + std::to_string(seed),
            testDeadlineMs(60000))["result"];
    };
    const std::string right = "7," + std::to_string(rootfsId);
    EXPECT_EQ(send("7," + std::to_string(rootfsId + 1), "normal", 1), "nak:9");
    EXPECT_EQ(sysroot.read("/opt/upgrade/rootfs.bin"), "old");
    EXPECT_EQ(send(right, "swapped", 2), "nak:0");
    EXPECT_EQ(sysroot.read("/opt/upgrade/rootfs.bin"), "old");
    EXPECT_EQ(send(right, "normal", 3), "eotr");
    EXPECT_EQ(sha256(sysroot.read("/opt/upgrade/rootfs.bin")), sha256(image));
    struct stat st { };
    ASSERT_EQ(::stat(sysroot.path("/opt/upgrade/rootfs.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // An object the panel does not serve, and the expansion box's package
    // while the box is switched off.
    EXPECT_EQ(askLong("ft-firmware object=11 file=" + container, testDeadlineMs(10000))["result"], "nak:4");
    EXPECT_EQ(askLong("ft-firmware object=9 file=" + container, testDeadlineMs(10000))["result"], "nak:4");
}

} // namespace

namespace {

// The sensor board's firmware on a board whose sensor microcontroller is
// absent (the demo board has no line to one): nothing takes it, so the
// install fails and the log says why instead of reporting it taken; the
// file stays in the upgrade directory as the transfer left it.
TEST_F(ZevFileTransfer, SensorFirmwareWithoutTheMicrocontrollerIsRefused)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    ASSERT_NO_FATAL_FAILURE(start(deadline));
    const unsigned long sensorId = std::strtoul(sysroot.read("/proc/qel_board_id/0/7/desc").c_str(), nullptr, 16);
    ASSERT_GT(sensorId, 0ul);
    const std::string image = randomBytes(4096, 7);
    const std::string imageFile = sysroot.path("/tmp/sensor.img");
    std::ofstream(imageFile, std::ios::binary) << image;
    const std::string container = sysroot.path("/tmp/sensor.uff");
    ask("ft-uff file=" + container + " image=" + imageFile + " ids=7," + std::to_string(sensorId) + " order=normal");
    const std::string result
        = askLong("ft-firmware object=7 file=" + container + " seed=4", testDeadlineMs(60000))["result"];
    EXPECT_NE(result, "eotr");
    EXPECT_EQ(result.rfind("nak:", 0), 0u) << result;
    EXPECT_EQ(countOf(output(), "this board has no sensor microcontroller"), 1u) << output();
    EXPECT_EQ(output().find("the sensor microcontroller took its firmware"), std::string::npos) << output();
    EXPECT_EQ(sha256(sysroot.read("/opt/upgrade/sensor.hex")), sha256(image));
}

} // namespace
