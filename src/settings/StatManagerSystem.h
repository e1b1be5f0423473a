// What the statistics registry asks of the machine: the wall clock of its
// windows and reset time, the shell lines of its network snapshots (through
// the system-call helper, 30 s at most), the wired snapshot's report (read
// from the kernel, in the interface tool's words) and the platform's
// interface answers.
// The defaults go to time(), KvSystemCallProxyInterface and PHALKeeper's
// platform; tests derive, so that windows run on a fake clock and snapshots
// read fixture files.
#pragma once

#include "base/GfString.h"

#include <ctime>
#include <string>

class StatManagerSystem {
public:
    static constexpr long c_commandLimitSeconds = 30;

    StatManagerSystem() = default;
    virtual ~StatManagerSystem() = default;
    StatManagerSystem(const StatManagerSystem&) = delete;
    StatManagerSystem& operator=(const StatManagerSystem&) = delete;

    virtual std::time_t now();
    // The helper's result: -1 or -2 when the line could not be run.
    virtual int runCommand(const char* line);
    // Writes what "ifconfig <interface> > <path>" would: the tool's report,
    // or an empty file for no such interface.
    virtual void writeInterfaceReport(const GfString& interface, const std::string& path);
    // Empty without a platform.
    virtual GfString primaryInterface();
    // "eth0" without a platform.
    virtual GfString wiredInterface();
    virtual bool supportsWireless();
};
