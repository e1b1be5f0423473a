/*
 * Sends a firmware image over XMODEM to a real receiver program and compares the file it writes
 * with the image. socat makes a pseudo terminal under the system root and runs rx behind it, while
 * the radio interface opens the other end as its serial port. The order matters: the terminal's
 * link must exist before the port is opened, and the receiver must have exited before its file is
 * read.
 */
#include "kv/kvSysRoot.h"
#include "support/Eventually.h"
#include "vorp/VorpZigBeeTty.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

// Handed to posix_spawn so that the shell can find socat and rx through the inherited PATH.
extern char** environ;

namespace {

// lrzsz's receiver behind a pty under the system root, standing in for the
// module's bootloader.
class XmodemReceiver {
public:
    // rx refuses paths outside its working directory, so it runs in dir.
    XmodemReceiver(const std::string& link, const std::string& dir, const std::string& file)
    {
        // exec replaces the shell by socat, so m_pid is socat's own process and the destructor's
        // SIGTERM reaches it. Raw mode without echo keeps the terminal from altering binary bytes
        // or sending them back.
        const std::string command
            = "cd '" + dir + "' && exec socat PTY,link='" + link + "',raw,echo=0 EXEC:'rx -c " + file + "' 2>/dev/null";
        const char* argv[] = { "/bin/sh", "-c", command.c_str(), nullptr };
        if (posix_spawn(&m_pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            m_pid = -1;
    }
    ~XmodemReceiver()
    {
        // A child that was already reaped is not signalled, since its process id may belong to
        // another process by then.
        if (m_pid > 0 && !exited()) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool exited()
    {
        // A reaped child can't be waited for a second time, so the first success is remembered.
        if (m_done)
            return true;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid)
            m_done = true;
        return m_done;
    }

private:
    pid_t m_pid = -1;
    bool m_done = false;
};

} // namespace

TEST(ZigBeeXmodem, ImageLoadsIntoTheBootloaderByteForByte)
{
    namespace fs = std::filesystem;
    const fs::path dev = kvSysPath("/dev");
    fs::create_directories(dev);
    const std::string link = (dev / "ttyZB0").string();
    const std::string out = kvSysPath("/tmp/zigbee_image.bin");
    fs::create_directories(fs::path(out).parent_path());
    // A file left by an earlier run could otherwise pass for this run's result.
    fs::remove(out);

    // Exactly 24 XMODEM blocks of 128 bytes, 3072 in all. A partly filled last block would be
    // padded, and the received file would then be longer than the image.
    std::vector<uint8_t> image(128 * 24);
    // The fixed seed gives the same image on every run.
    std::mt19937 rng(46);
    for (auto& b : image)
        b = uint8_t(rng());

    XmodemReceiver receiver(link, fs::path(out).parent_path().string(), fs::path(out).filename().string());
    ASSERT_TRUE(eventually([&] { return fs::exists(link); }, std::chrono::seconds(60), std::chrono::milliseconds(20)))
        << "socat made no pty";

    VorpZigBeeTty radio("/dev/ttyZB0");
    ASSERT_TRUE(radio.isOpen());
    radio.meshDownload(image.data(), int(image.size()));
    radio.startDownload();
    int accepted = 0;
    char buffer[256];
    // Each look takes the packets of 50 ms.
    eventually(
        [&] {
            if (receiver.exited())
                return true;
            if (radio.getPacket(buffer, sizeof buffer, 50) == VorpZigBeeInterface::XmodemBlockAccepted)
                ++accepted;
            return false;
        },
        std::chrono::seconds(60), std::chrono::milliseconds(0));
    ASSERT_TRUE(receiver.exited()) << "the receiver did not finish in time";
    // Acceptances may still be waiting when the receiver exits. They are collected without a wait,
    // so that the count does not depend on timing.
    while (radio.getPacket(buffer, sizeof buffer, 0) == VorpZigBeeInterface::XmodemBlockAccepted)
        ++accepted;
    EXPECT_EQ(accepted, 24);
    std::ifstream in(out, std::ios::binary);
    const std::vector<uint8_t> got { std::istreambuf_iterator<char>(in), {} };
    EXPECT_EQ(got, image);
    EXPECT_FALSE(radio.getStatus() & VorpZigBeeInterface::StXmodem) << "the interface leaves XMODEM mode at the end";
    fs::remove(out);
    fs::remove(link);
}
