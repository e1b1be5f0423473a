// What the tests that run zev against the master simulator share: a deadline
// that kills zev before the binary aborts, the edits of "local.leq", and the
// simulator listening on loopback.
#pragma once

#include "ZevProcess.h"
#include "support/LoopbackPort.h"
#include "support/TestDeadline.h"
#include "support/VorpCodecPeer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>

namespace {

// When a step hangs past the deadline, zev is killed before the binary
// aborts (the simulator ends with its input); a zev left running would keep
// its sockets and threads after the test.
class ZevLinkDeadline {
public:
    explicit ZevLinkDeadline(std::chrono::milliseconds limit)
        : m_deadline(limit, [this] {
            if (pid_t pid = m_zev.load(); pid > 0)
                ::kill(pid, SIGKILL);
        })
    {
    }

    void watch(pid_t zev) { m_zev.store(zev); }

private:
    std::atomic<pid_t> m_zev { -1 };
    TestDeadline m_deadline;
};

// The key's element of a "local.leq" text gets the value; a key the file
// lacks is added.
[[maybe_unused]] void setLocalKey(std::string& settings, const std::string& key, const std::string& value)
{
    const std::string open = "<" + key + ">", close = "</" + key + ">";
    const std::size_t at = settings.find(open);
    if (at == std::string::npos) {
        settings.insert(settings.find("</localInfo>"), open + value + close);
        return;
    }
    const std::size_t start = at + open.size();
    settings.replace(start, settings.find(close, start) - start, value);
}

// The master-connection settings: connection mode 2 is the URL mode, in
// which the panel connects to the master's address and port.
[[maybe_unused]] void setMasterSettings(
    std::string& settings, int device, const std::string& masterIp, int system, uint16_t masterPort)
{
    setLocalKey(settings, "deviceNumber", std::to_string(device));
    setLocalKey(settings, "masterMode", "2");
    setLocalKey(settings, "masterIp", masterIp);
    setLocalKey(settings, "masterSystem", std::to_string(system));
    setLocalKey(settings, "masterPort", std::to_string(masterPort));
}

// The master simulator, reset for the system, listening on a free loopback
// port: that port, or 0 when it cannot.
[[maybe_unused]] uint16_t listenOnLoopback(VorpCodecPeer& master, int system, const std::string& host = "127.0.0.1")
{
    if (!master.ask("master-reset system=" + std::to_string(system) + " assign=10").ok)
        return 0;
    // A port found free may be taken by a test beside this one before the
    // master listens on it: another one then.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const uint16_t port = freeLoopbackTcpPort();
        if (port != 0 && master.ask("net-tcp-listen addr=" + host + " port=" + std::to_string(port)).ok)
            return port;
    }
    return 0;
}

// True once zev's output holds the text, false after ms.
[[maybe_unused]] bool waitZevOutput(const TempSysRoot& root, const std::string& text, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (root.read(ZevProcess::c_outputFile).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The master's state once its conditions hold; asked in short rounds so
// that no single answer outlasts the peer's read limit. A zev that ends
// first fails the wait; output gives zev's log for the failure.
[[maybe_unused]] VorpCodecPeer::Answer waitMasterState(VorpCodecPeer& master, ZevProcess& zev,
    const std::function<std::string()>& output, const std::string& conditions, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        auto answer = master.ask("net-wait timeout=1000 " + conditions);
        if (answer.ok || std::chrono::steady_clock::now() > end) {
            EXPECT_TRUE(answer.ok) << conditions << ": " << answer.error << "\n" << output();
            return answer;
        }
        if (zev.wait(std::chrono::milliseconds(0)) != -1) {
            ADD_FAILURE() << "zev ended while waiting for " << conditions << "\n" << output();
            return answer;
        }
    }
}

} // namespace
