// The master simulator of the tests (tests/peers/master/vorp_master.py) in
// its line-server mode, as a benchmark's control system: one request, one
// answer line.
#pragma once

#include <cstdio>
#include <string>
#include <sys/types.h>

class MasterSimulator {
public:
    // The simulator's own messages go to the file errors. Throws when it
    // cannot be started.
    MasterSimulator(const std::string& errors, int device, int system);
    ~MasterSimulator();
    MasterSimulator(const MasterSimulator&) = delete;
    MasterSimulator& operator=(const MasterSimulator&) = delete;

    std::string ask(const std::string& request);
    bool ok(const std::string& request) { return ask(request).rfind("ok", 0) == 0; }
    // A message of the master to the panel's port 1 (net-send); throws when
    // it cannot go.
    void send(const std::string& name, const std::string& fields);
    // Listens on a free loopback port for the panel; the port, 0 when none.
    int listen();

private:
    pid_t m_pid = -1;
    FILE* m_to = nullptr;
    FILE* m_from = nullptr;
    int m_device;
    int m_system;
};
