// A peer program (tests/peers/) started for one test: spawned from the build's
// bin folder, ready once it prints "ready", stopped with SIGTERM (SIGKILL
// after a grace) and collected when the object goes.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class ReadyPeer {
public:
    ReadyPeer(const std::string& program, const std::vector<std::string>& args);
    ~ReadyPeer();
    ReadyPeer(const ReadyPeer&) = delete;
    ReadyPeer& operator=(const ReadyPeer&) = delete;

    bool ready() const { return m_ready; }
    void stop();

private:
    pid_t m_pid = -1;
    bool m_ready = false;
};
