// A button's sound from the touch to the "card": zev runs on the demo's root
// whose doorbell is given a sound for its pressed state, ALSA's
// configuration under the root makes the default PCM a file, and a press on
// the touch device plays the sound into that file as sox decodes it.
#include "support/VorpCodecPeer.h"
#include "ZevLinkSupport.h"
#include "ZevProcess.h"
#include "support/ExamplesRoot.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <linux/input.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<unsigned char>;

constexpr int c_deviceNumber = 10001;
constexpr int c_masterSystem = 1;
constexpr const char* c_settingsFile = "/opt/qel/local.leq";
constexpr const char* c_touchDevice = "/dev/input/event0";
constexpr const char* c_homePage = "/opt/qel/user/QELPanel/home.xml";
constexpr const char* c_sound = "/opt/qel/user/QELPanel/sounds/ding.wav";
constexpr const char* c_played = "/tmp/played.raw";
// The doorbell of the demo's "Home" page.
constexpr int c_doorbellX = 280 + 120;
constexpr int c_doorbellY = 222 + 55;

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

class ZevSound : public SysRootTest {
protected:
    void SetUp() override
    {
        ZevProcess::prepareEnvironment(sysroot);
        // zev finds ALSA's configuration under its root by itself.
        ::unsetenv("ALSA_CONFIG_PATH");
        ASSERT_EQ(installExamples(sysroot), "");
        ASSERT_EQ(::mkdir(sysroot.path("/dev/input").c_str(), 0755), 0);
        ASSERT_EQ(::mkfifo(sysroot.path(c_touchDevice).c_str(), 0600), 0);
        m_device = ::open(sysroot.path(c_touchDevice).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(m_device, 0) << std::strerror(errno);
        sysroot.write("/etc/asound.conf", "pcm.!default {\n type file\n slave.pcm { type null }\n file \""
                                              + sysroot.path(c_played) + "\"\n format \"raw\"\n}\n");
        // The pressed state of the doorbell gets the project's sound.
        std::string page = sysroot.read(c_homePage);
        const std::string marker = "<te>ding dong</te>";
        const std::size_t at = page.find(marker);
        ASSERT_NE(at, std::string::npos);
        page.insert(at, "<sd>ding.wav</sd>\n        ");
        sysroot.write(c_homePage, page);
        const std::string command = "sox -n -r 16000 -c 1 -b 16 '" + sysroot.path(c_sound)
            + "' synth 0.4 sine 660 vol 0.5 >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    void TearDown() override
    {
        if (m_device >= 0)
            ::close(m_device);
    }

    void startOnline(ZevLinkDeadline& deadline)
    {
        master = std::make_unique<VorpCodecPeer>(VORP_MASTER);
        ASSERT_TRUE(master->running());
        const uint16_t port = listenOnLoopback(*master, c_masterSystem);
        ASSERT_NE(port, 0);
        std::string settings = sysroot.read(c_settingsFile);
        setMasterSettings(settings, c_deviceNumber, "127.0.0.1", c_masterSystem, port);
        sysroot.write(c_settingsFile, settings);
        zev = std::make_unique<ZevProcess>(sysroot, std::vector<std::string>{"all"});
        ASSERT_TRUE(zev->started());
        deadline.watch(zev->pid());
        ASSERT_TRUE(waitMaster("phase=online", testDeadlineMs(30000))) << output();
    }

    std::string output() const { return sysroot.read(ZevProcess::c_outputFile); }

    bool waitMaster(const std::string& conditions, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            if (master->ask("net-wait timeout=500 " + conditions).ok)
                return true;
            if (Clock::now() > end || zev->wait(std::chrono::milliseconds(0)) != -1)
                return false;
        }
    }

    void touch(int x, int y, bool down)
    {
        std::vector<input_event> records;
        auto put = [&](uint16_t type, uint16_t code, int32_t value) {
            input_event record{};
            record.type = type;
            record.code = code;
            record.value = value;
            records.push_back(record);
        };
        put(EV_ABS, ABS_MT_SLOT, 0);
        put(EV_ABS, ABS_MT_TRACKING_ID, down ? 1 : -1);
        if (down) {
            put(EV_ABS, ABS_MT_POSITION_X, x);
            put(EV_ABS, ABS_MT_POSITION_Y, y);
            put(EV_ABS, ABS_MT_TOUCH_MAJOR, 10);
        }
        put(EV_SYN, SYN_REPORT, 0);
        const size_t bytes = records.size() * sizeof(input_event);
        ASSERT_EQ(::write(m_device, records.data(), bytes), static_cast<ssize_t>(bytes));
    }

    int m_device = -1;
    std::unique_ptr<VorpCodecPeer> master;
    std::unique_ptr<ZevProcess> zev;
};

TEST_F(ZevSound, ThePressedDoorbellPlaysItsSound)
{
    ZevLinkDeadline deadline(testDeadlineMs(90000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(sysroot.exists(c_played)) << "a sound played before the press";

    touch(c_doorbellX, c_doorbellY, true);
    ASSERT_TRUE(waitMaster("log=rx:InputChannelON_DM", testDeadlineMs(10000))) << output();
    const std::string reference = sysroot.path("/tmp/reference.raw");
    ASSERT_EQ(std::system(("sox '" + sysroot.path(c_sound) + "' -t raw '" + reference + "'").c_str()), 0);
    const Bytes expected = readFile(reference);
    ASSERT_FALSE(expected.empty());
    // The play is over once the file holds the sound and stops growing.
    const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(10000));
    Bytes played;
    for (std::size_t last = 0;; last = played.size()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        played = readFile(sysroot.path(c_played));
        if ((played.size() >= expected.size() && played.size() == last) || Clock::now() > end)
            break;
    }
    ASSERT_GE(played.size(), expected.size()) << output();
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), played.begin()));
    EXPECT_TRUE(std::all_of(played.begin() + static_cast<long>(expected.size()), played.end(),
                            [](unsigned char b) { return b == 0; }))
        << "only silence completes the last period";
    touch(c_doorbellX, c_doorbellY, false);

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

} // namespace
