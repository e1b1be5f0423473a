// A keyboard made by the kernel's uinput where the machine has it, linked
// as "/dev/input/eventN" under the test's system root: the node the kernel
// made for this one device, and nothing else of the machine's. ok() is false
// when /dev/uinput cannot be used; the tests then skip.
#pragma once

#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <linux/uinput.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

class UinputKeyboard {
public:
    UinputKeyboard(const TempSysRoot& root, int number)
    {
        m_fd = ::open("/dev/uinput", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0)
            return;
        ::ioctl(m_fd, UI_SET_EVBIT, EV_KEY);
        ::ioctl(m_fd, UI_SET_EVBIT, EV_LED);
        for (int key = 1; key < 128; ++key)
            ::ioctl(m_fd, UI_SET_KEYBIT, key);
        ::ioctl(m_fd, UI_SET_LEDBIT, LED_CAPSL);
        uinput_setup setup {};
        setup.id.bustype = BUS_USB;
        std::strcpy(setup.name, "zev test keyboard");
        if (::ioctl(m_fd, UI_DEV_SETUP, &setup) != 0 || ::ioctl(m_fd, UI_DEV_CREATE) != 0)
            return;
        char name[64] = {};
        if (::ioctl(m_fd, UI_GET_SYSNAME(sizeof name), name) < 0)
            return;
        // The node the kernel made for this device, and nothing else.
        std::string node;
        for (int i = 0; i < 100 && node.empty(); ++i) {
            for (int n = 0; n < 64; ++n) {
                std::string dir = std::string("/sys/devices/virtual/input/") + name + "/event" + std::to_string(n);
                if (::access(dir.c_str(), F_OK) == 0)
                    node = "/dev/input/event" + std::to_string(n);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::mkdir(root.path("/dev/input").c_str(), 0755);
        m_ok = !node.empty()
            && ::symlink(node.c_str(), root.path("/dev/input/event" + std::to_string(number)).c_str()) == 0;
    }
    ~UinputKeyboard()
    {
        if (m_fd >= 0) {
            ::ioctl(m_fd, UI_DEV_DESTROY);
            ::close(m_fd);
        }
    }
    bool ok() const { return m_ok; }
    void key(int code, int value)
    {
        input_event ev[2] {};
        ev[0].type = EV_KEY, ev[0].code = static_cast<uint16_t>(code), ev[0].value = value;
        ev[1].type = EV_SYN, ev[1].code = SYN_REPORT;
        ASSERT_EQ(::write(m_fd, ev, sizeof ev), static_cast<ssize_t>(sizeof ev));
    }

private:
    int m_fd = -1;
    bool m_ok = false;
};

} // namespace
