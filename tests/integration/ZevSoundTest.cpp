// A button's sound from the touch to the "card": zev runs on the demo's root
// whose doorbell is given a sound for its pressed state, ALSA's
// configuration under the root makes the default PCM a file, and a press on
// the touch device plays the sound into that file as sox decodes it.
#include "ZevPanelTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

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

class ZevSound : public ZevPanelTest {
protected:
    void SetUp() override
    {
        ZevPanelTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // zev finds ALSA's configuration under its root by itself.
        ::unsetenv("ALSA_CONFIG_PATH");
        sysroot.write("/etc/asound.conf",
            "pcm.!default {\n type file\n slave.pcm { type null }\n file \"" + sysroot.path(c_played)
                + "\"\n format \"raw\"\n}\n");
        // The pressed state of the doorbell gets the project's sound.
        std::string page = sysroot.read(c_homePage);
        const std::string marker = "<te>ding dong</te>";
        const std::size_t at = page.find(marker);
        ASSERT_NE(at, std::string::npos);
        page.insert(at, "<sd>ding.wav</sd>\n        ");
        sysroot.write(c_homePage, page);
        const std::string command
            = "sox -n -r 16000 -c 1 -b 16 '" + sysroot.path(c_sound) + "' synth 0.4 sine 660 vol 0.5 >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
};

TEST_F(ZevSound, ThePressedDoorbellPlaysItsSound)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(90000));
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
    EXPECT_TRUE(std::all_of(played.begin() + static_cast<long>(expected.size()), played.end(), [](unsigned char b) {
        return b == 0;
    })) << "only silence completes the last period";
    touch(c_doorbellX, c_doorbellY, false);

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

} // namespace
