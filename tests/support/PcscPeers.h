// The PC/SC peers of the smart-card tests: pcscd in a mount namespace of its
// own (its /run is a folder of the test's, so the machine's /run stays
// untouched) with one reader of vsmartcard's vpcd driver on a free loopback
// port, and the virtual PIV card of tests/peers/smartcard in that reader.
// Clients reach the daemon through PCSCLITE_CSOCK_NAME, set by runFolder().
#pragma once

#include "support/Eventually.h"
#include "support/HttpPeers.h"
#include "support/LoopbackPort.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pcsctest {

// The client library names its socket once a process: one folder for all.
inline const std::string& runFolder()
{
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/zev-pcsc-" + std::to_string(::getpid());
        std::filesystem::create_directories(path + "/run");
        ::setenv("PCSCLITE_CSOCK_NAME", (path + "/run/pcscd/pcscd.comm").c_str(), 1);
        return path;
    }();
    return folder;
}

// A port for vpcd, which listens on every address: below the kernel's
// ephemeral range, so that no outgoing connection of a test running at the
// same time can take it between this check and vpcd's bind (the reader then
// never comes).
inline uint16_t vpcdPort()
{
    static unsigned next = static_cast<unsigned>(::getpid()) * 7919u;
    constexpr unsigned c_first = 20000, c_count = 12000;
    for (unsigned tries = 0; tries < c_count; ++tries) {
        const auto port = static_cast<uint16_t>(c_first + next++ % c_count);
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return 0;
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = htons(port);
        const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (free)
            return port;
    }
    return 0;
}

// pcscd with one vpcd reader on a free loopback port; /run is the test's.
class Pcscd {
public:
    Pcscd()
        : m_port(vpcdPort())
    {
        const std::string conf = runFolder() + "/conf";
        std::filesystem::remove_all(conf);
        std::filesystem::create_directories(conf);
        std::filesystem::remove_all(runFolder() + "/run/pcscd");
        char channel[16];
        std::snprintf(channel, sizeof channel, "0x%04X", m_port);
        std::ofstream(conf + "/vpcd") << "FRIENDLYNAME \"Virtual PCD\"\nDEVICENAME /dev/null:" << channel
                                      << "\nLIBPATH /usr/lib/pcsc/drivers/serial/libifdvpcd.so\nCHANNELID " << channel
                                      << "\n";
        m_child = std::make_unique<httptest::Child>(
            std::vector<std::string> { "unshare", "--mount", "--propagation", "private", "sh", "-c",
                "mount --bind '" + runFolder()
                    + "/run' /run && exec pcscd "
                      "--foreground -c '"
                    + conf + "' >/dev/null 2>&1" },
            false);
        eventually([&] { return ready(); }, std::chrono::seconds(10), std::chrono::milliseconds(20));
    }
    bool ready() const { return std::filesystem::exists(runFolder() + "/run/pcscd/pcscd.comm"); }
    uint16_t port() const { return m_port; }

private:
    uint16_t m_port;
    std::unique_ptr<httptest::Child> m_child;
};

// The virtual card in the reader while it lives.
class Card {
public:
    Card(const char* script, uint16_t port, const std::string& mode, const std::string& data = "")
        : m_child({ "python3", script, std::to_string(port), mode, data }, true)
    {
    }

private:
    httptest::Child m_child;
};

} // namespace pcsctest
