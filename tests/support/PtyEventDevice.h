// An input event device node under the test's system root that the test
// feeds: a pseudo-terminal in raw mode whose slave is linked as
// "/dev/input/eventN", with a sysfs name (and capabilities) that describe
// it. Records written to the master are what the reader reads; what the
// reader writes (LED events) comes out of the master. Closing the master is
// an unplug: the reader's poll sees the hang-up and its read fails.
#pragma once

#include "input/InputEventRecord.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

struct Ev {
    uint16_t type;
    uint16_t code;
    int32_t value;
};

class PtyEventDevice {
public:
    PtyEventDevice(const TempSysRoot& root, int number, const std::string& name)
        : m_number(number)
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        const char* slave = ::ptsname(m_master);
        if (slave == nullptr)
            return;
        // The slave keeps its raw settings while this end holds it open.
        m_slave = ::open(slave, O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios raw {};
        if (m_slave < 0 || ::tcgetattr(m_slave, &raw) != 0)
            return;
        ::cfmakeraw(&raw);
        ::tcsetattr(m_slave, TCSANOW, &raw);
        ::mkdir(root.path("/dev/input").c_str(), 0755);
        m_link = root.path("/dev/input/event" + std::to_string(number));
        if (::symlink(slave, m_link.c_str()) != 0)
            return;
        if (!name.empty())
            root.write("/sys/class/input/event" + std::to_string(number) + "/device/name", name + "\n");
        m_ok = true;
    }
    ~PtyEventDevice() { unplug(); }

    bool ok() const { return m_ok; }
    int number() const { return m_number; }
    std::string systemPath() const { return "/dev/input/event" + std::to_string(m_number); }

    void write(const std::vector<Ev>& events) const
    {
        std::vector<uint8_t> bytes(events.size() * InputEventRecord::c_size);
        for (size_t i = 0; i < events.size(); ++i) {
            InputEventRecord r;
            r.seconds = 1;
            r.type = events[i].type;
            r.code = events[i].code;
            r.value = events[i].value;
            r.encode(bytes.data() + i * InputEventRecord::c_size);
        }
        ASSERT_EQ(::write(m_master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Records the reader wrote, until count came or the deadline passed.
    std::vector<InputEventRecord> readBack(size_t count, std::chrono::milliseconds deadline) const
    {
        std::vector<uint8_t> bytes;
        auto end = std::chrono::steady_clock::now() + deadline;
        while (bytes.size() < count * InputEventRecord::c_size && std::chrono::steady_clock::now() < end) {
            pollfd p { m_master, POLLIN, 0 };
            if (::poll(&p, 1, 50) <= 0)
                continue;
            uint8_t chunk[256];
            ssize_t n = ::read(m_master, chunk, sizeof chunk);
            if (n <= 0)
                break;
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
        std::vector<InputEventRecord> out;
        for (size_t at = 0; at + InputEventRecord::c_size <= bytes.size(); at += InputEventRecord::c_size)
            out.push_back(InputEventRecord::decode(bytes.data() + at));
        return out;
    }
    void unplug()
    {
        if (!m_link.empty())
            ::unlink(m_link.c_str());
        m_link.clear();
        if (m_slave >= 0)
            ::close(m_slave);
        if (m_master >= 0)
            ::close(m_master);
        m_slave = m_master = -1;
    }

private:
    int m_number;
    int m_master = -1;
    int m_slave = -1;
    std::string m_link;
    bool m_ok = false;
};

} // namespace
