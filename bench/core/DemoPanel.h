// zev of this build on a fresh demo system root (tools/demo-root), watched
// from outside for a benchmark: registered with the master simulator on
// loopback, touched through its touch device (a FIFO at "/dev/input/event0"
// that takes the kernel's input_event records), and its screen read from
// the emulated frame buffer ("/dev/fb0" at the pan offset of "/dev/fb0.var",
// which is rewritten by rename on every pan). Ended with the object.
#pragma once

#include "MasterSimulator.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

struct ScreenArea {
    int left, top, width, height;
};

class DemoPanel {
public:
    // Throws when the root, the master or the program cannot be had, or the
    // program does not register within 30 s.
    DemoPanel(int device, int system);
    ~DemoPanel();
    DemoPanel(const DemoPanel&) = delete;
    DemoPanel& operator=(const DemoPanel&) = delete;

    MasterSimulator& master() { return *m_master; }
    // The loopback port of the program's web-control (VNC-type) server.
    int webPort() const { return m_webPort; }

    // One contact of the multi-touch protocol with slots: down at (x, y), or up.
    void touch(int x, int y, bool down);
    // The area's pixels (no alpha) on the page shown now; empty before the first pan.
    std::vector<uint32_t> shown(const ScreenArea& area) const;
    // Waits for a pan (or 2 ms) and gives the area then; throws when zev ended.
    std::vector<uint32_t> next(const ScreenArea& area);
    // The area once it stayed the same for quiet; throws after limit.
    std::vector<uint32_t> settle(const ScreenArea& area, std::chrono::milliseconds quiet, std::chrono::seconds limit);
    // When the display panned (a frame shown) from now until window has passed.
    std::vector<std::chrono::steady_clock::time_point> pans(std::chrono::milliseconds window);
    // The program's step marks (ZEV_STEP_TRACE) written since the last call:
    // the step's name and when the program reached it.
    std::vector<std::pair<std::string, std::chrono::steady_clock::time_point>> steps();

private:
    void configure(int port, int device, int system);
    bool mapScreen(size_t length) const;
    void unmapScreen() const;
    void start();

    std::string m_scratch;
    std::string m_root;
    int m_touch = -1;
    int m_webPort = 0;
    int m_inotify = -1;
    // The device file mapped for reading, remapped when it grows.
    mutable const unsigned char* m_screen = nullptr;
    mutable size_t m_screenLength = 0;
    pid_t m_pid = -1;
    std::size_t m_stepsRead = 0;
    std::unique_ptr<MasterSimulator> m_master;
};
