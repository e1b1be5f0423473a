// An X server of its own for one test: Xvfb, or TigerVNC's Xvnc with its
// RFB port, on a display number the server picks itself (-displayfd). paint
// gives the root window a fixed picture with flat areas, stripes, small
// blocks, gradients and noise, so that every encoding has work to do, and
// hides the pointer, which a VNC server may draw into its frame.
#pragma once

#include "TestProcess.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

class XDisplay {
public:
    XDisplay(const std::string& program, std::vector<std::string> options)
    {
        std::vector<std::string> args { program, "-displayfd", "3", "-nolisten", "tcp", "-noreset" };
        args.insert(args.end(), options.begin(), options.end());
        m_server = std::make_unique<TestProcess>(args, TestProcess::Pipes { false, false, true });
        const std::string number = m_server->readFd3Line(15000);
        if (!number.empty())
            m_name = ":" + number;
    }

    bool ready() const { return !m_name.empty(); }
    const std::string& name() const { return m_name; }
    TestProcess& server() { return *m_server; }

    // The colour paint gives the pixel at x, y of a w x h screen.
    static uint32_t patternAt(int x, int y, int w, int h);
    // Xlib lives in its own source: its macros clash with GoogleTest's.
    bool paint();
    // The name of the first keysym the server maps keycode to now, from a
    // fresh connection; empty when it maps none.
    std::string keysymName(int keycode);

private:
    std::unique_ptr<TestProcess> m_server;
    std::string m_name;
};
