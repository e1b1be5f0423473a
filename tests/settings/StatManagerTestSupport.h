// What the statistics tests share: a machine whose wall clock follows the
// fake timer clock and whose shell only records the lines it is given, and a
// fixture that runs a registry on both under a fresh system root, in UTC.
#pragma once

#include "base/TimerManager.h"
#include "settings/StatManager.h"
#include "settings/StatManagerSystem.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace stattest {

// Wall-clock seconds at fake time 0.
inline constexpr std::time_t c_wallAtStart = 1798400000; // 12-27-2026 SUN 19:33:20 UTC

inline std::atomic<uint64_t> g_nowMs { 0 };

inline uint64_t fakeClock()
{
    return g_nowMs.load();
}

class FakeStatSystem : public StatManagerSystem {
public:
    std::time_t now() override { return wallAtStart + std::time_t(g_nowMs.load() / 1000); }
    int runCommand(const char* line) override
    {
        commands.push_back(line);
        // As the shell would: "> file" writes the tool's output, following
        // a link that stands there.
        const std::string text(line);
        const std::size_t redirect = text.rfind(" > ");
        if (output && redirect != std::string::npos)
            std::ofstream(text.substr(redirect + 3), std::ios::trunc) << output;
        return result;
    }
    // The report is the fixture the test left in the file, unless the
    // kernel's is asked for.
    void writeInterfaceReport(const GfString& interface, const std::string& path) override
    {
        commands.push_back("report " + std::string(interface) + " > " + path);
        if (kernelReport)
            StatManagerSystem::writeInterfaceReport(interface, path);
    }
    GfString primaryInterface() override { return primary; }
    GfString wiredInterface() override { return wired; }
    bool supportsWireless() override { return wireless; }

    std::time_t wallAtStart = c_wallAtStart;
    int result = 0;
    // The tool's output for a redirecting command; null: the file is left
    // as it is.
    const char* output = nullptr;
    GfString primary = "eth0";
    GfString wired = "eth0";
    bool wireless = false;
    bool kernelReport = false;
    std::vector<std::string> commands;
};

class StatManagerTest : public SysRootTest {
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        m_hadTz = tz != nullptr;
        if (tz)
            m_tz = tz;
        setenv("TZ", "UTC0", 1);
        tzset();
        g_nowMs.store(0);
        stats = std::make_unique<StatManager>(timers, machine);
    }
    void TearDown() override
    {
        stats.reset();
        if (m_hadTz)
            setenv("TZ", m_tz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // Runs the fake clock on to the second, firing the windows when due.
    void runTo(int seconds)
    {
        while (g_nowMs.load() < uint64_t(seconds) * 1000) {
            g_nowMs.fetch_add(1000);
            while (timers.slowThread().fireNext() || timers.fastThread().fireNext()) { }
        }
    }

    // What a writer to a descriptor printed.
    template <class Write> static std::string captured(Write write)
    {
        int ends[2];
        if (pipe(ends) != 0)
            return "pipe failed";
        write(ends[1]);
        close(ends[1]);
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, size_t(n));
        close(ends[0]);
        return text;
    }

    TimerManager timers { fakeClock };
    FakeStatSystem machine;
    std::unique_ptr<StatManager> stats;

private:
    bool m_hadTz = false;
    std::string m_tz;
};

} // namespace stattest
